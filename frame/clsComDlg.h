#pragma once
// The program's common dialogs: open a file, save a file, choose a colour. One object is
// shared by every caller (Shared()), so flags, the last results and the custom colours carry
// over from one use to the next. The file dialogs keep the dialog record of the original
// desktop (flags, file buffer, name and extension offsets, the multiple-selection buffer of
// folder and zero-separated names) and read their results from it.
//
// Paths use "/". The root folder "/" plays the part of a drive's root: a file chosen in it
// reads back with Directory "/", and names chosen there together are built as "/" + name.
//
// The 16 custom colours of the colour dialog live in the settings store (application
// "OrvikSDR", section Name, keys "CustomColour(0)".."CustomColour(15)", decimal, default white):
// read at creation, written after each colour dialog and at destruction.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

class clsComDlg {
public:
    // Flag values of the file-dialog record.
    static constexpr int32_t OFN_READONLY = 0x1;
    static constexpr int32_t OFN_OVERWRITEPROMPT = 0x2;
    static constexpr int32_t OFN_HIDEREADONLY = 0x4;
    static constexpr int32_t OFN_NOCHANGEDIR = 0x8;
    static constexpr int32_t OFN_ALLOWMULTISELECT = 0x200;
    static constexpr int32_t OFN_PATHMUSTEXIST = 0x800;
    static constexpr int32_t OFN_FILEMUSTEXIST = 0x1000;
    static constexpr int32_t OFN_CREATEPROMPT = 0x2000;
    static constexpr int32_t OFN_EXPLORER = 0x80000;
    static constexpr int32_t OFN_LONGNAMES = 0x200000;

    static constexpr size_t MaxFileName = 260;   // longest initial file name taken
    static constexpr int32_t SingleFileBuffer = 261;
    static constexpr int32_t MultiFileBuffer = 13001;

    // The file-dialog record: text buffers hold their zero characters.
    struct OpenFileName {
        int32_t lStructSize = 0;
        QWidget* hwndOwner = nullptr;
        std::string lpstrFilter;     // description, zero, pattern, zero, ...
        std::string lpstrCustomFilter;
        int32_t nMaxCustFilter = 0;
        int32_t nFilterIndex = 0;    // from 1; the dialog writes back the entry chosen
        std::string lpstrFile;       // in: initial name, zeros; out: the choice
        int32_t nMaxFile = 0;
        std::string lpstrFileTitle;  // out: the name without folder of a single file
        int32_t nMaxFileTitle = 0;
        std::string lpstrInitialDir;
        std::string lpstrTitle;
        int32_t Flags = 0;
        uint16_t nFileOffset = 0;     // where the (first) name starts in lpstrFile
        uint16_t nFileExtension = 0;  // where the extension starts; 0 for several files
        std::string lpstrDefExt;
    };

    clsComDlg();
    // Stores nothing: the custom colours are kept when the colour dialog closes, since the
    // shared object outlives the settings it would write to.
    ~clsComDlg() = default;
    clsComDlg(const clsComDlg&) = delete;
    clsComDlg& operator=(const clsComDlg&) = delete;

    // The program's one object, made on first use.
    static clsComDlg& Shared();

    const std::string& Name() const { return SectionName; }
    void SetName(std::string_view Value) { SectionName = Value; }

    void SetAllowMultiSelect(bool Value);
    void SetDialogTitle(std::string_view Title);
    // Adds flags; nothing is cleared.
    void SetExistFlags(int32_t Flags);
    // Takes flags away: the one shared object would otherwise make a save dialog after an
    // open one demand a file that already exists.
    void ClearExistFlags(int32_t Flags);

    // The folder of the last choice, without a closing "/" except for the root.
    const std::string& Directory() const { return ChosenFolder; }
    // The folder the next file dialog opens in (otherwise the folder of the last choice).
    void SetDirectory(std::string_view Folder);

    // The extension of the last single choice, without the point.
    const std::string& Extension() const { return ChosenExtension; }
    // The default extension: the text without any "." or "*", its first three characters,
    // in lower case (".WAV" and "*.wav" both give "wav").
    void SetExtension(std::string_view Text);

    // The full name of the last single choice; empty after a multiple choice.
    const std::string& FileName() const { return ChosenName; }
    // The name offered in the next file dialog; ignored when longer than 260 characters.
    void SetFileName(std::string_view Name);
    const std::string& FileTitle() const { return ChosenTitle; }
    // Every choice so far, appended by each successful dialog.
    const std::vector<std::string>& FileNames() const { return Names; }
    const std::vector<std::string>& FileTitles() const { return Titles; }

    void SetRestoreCurDir(bool Value);

    // "Description|pattern" of the entry FilterIndex selects; empty for FilterIndex 0 or
    // an index past the entries.
    std::string Filter() const;
    // Pairs of description and pattern separated by "|". An entry described as "Executables"
    // (any letter case) lists only the matching files the user may run.
    void SetFilter(std::string_view Text);
    int32_t FilterIndex() const { return Ofn.nFilterIndex; }
    void SetFilterIndex(int32_t Index) { Ofn.nFilterIndex = Index; }

    void SetReadOnlyIsVisible(bool Value);
    bool ReadOnly() const { return (Ofn.Flags & OFN_READONLY) != 0; }
    void SetReadOnly(bool Value);

    // True when the user chose a file; a cancelled dialog changes no result.
    bool ShowOpen();
    // Single selection, path must exist and overwrite prompt (these stay set), then the save
    // dialog.
    bool ShowSave();

    // A folder chooser titled DialogTitle, opening in the folder set with SetDirectory (else
    // the folder of the last choice). True when a folder was chosen: Directory() then gives
    // it; file names and flags stay as they were. A cancel changes nothing.
    bool ShowFolder();

    // The colour chosen (0x00BBGGRR), or -1 when cancelled. ShowExpDlg asks for the dialog's
    // custom-colour part. hWndParent null: the active window.
    int32_t SelectColour(QWidget* hWndParent, int32_t DefColour, bool ShowExpDlg);

    int32_t Flags() const { return Ofn.Flags; }
    const OpenFileName& Record() const { return Ofn; }
    // Custom colour 0..15; -1 for another index.
    int32_t CustomColour(int Index) const {
        return Index >= 0 && Index < 16 ? Custom[static_cast<size_t>(Index)] : -1;
    }

private:
    bool ShowFileDialog(bool Save);
    void SetFlag(int32_t Flag, bool Value);
    void StoreCustomColours() const;

    OpenFileName Ofn;
    std::string SectionName = "ComDlg";
    std::string InitialName;
    std::string RequestedFolder;
    std::string ChosenName, ChosenTitle, ChosenFolder, ChosenExtension;
    std::vector<std::string> Names, Titles;
    std::array<int32_t, 16> Custom{};
};
