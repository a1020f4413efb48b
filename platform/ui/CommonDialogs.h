#pragma once
// The open-file, save-file and colour dialogs, behind the same service as MsgBox: a test
// responder, the environment's answer script (ORVIKSDR_MSGBOX_ANSWERS, shared with the
// message boxes, see DialogScript.h) or the real Qt dialog, in that order. Every dialog is
// logged to ORVIKSDR_MSGBOX_LOG like a message box, one JSON object per line:
//   {"kind":"open","title":"Select Filename","folder":"/rec","name":"*.wav",
//    "answer":"ok","files":["/rec/a.wav"],"source":"script"}
//   {"kind":"save",...same fields...}
//   {"kind":"colour","title":"","initial":255,"answer":"cancel","colour":-1,"source":"responder"}
//   {"kind":"folder","title":"Select Path","folder":"/rec","answer":"ok","chosen":"/rec/new",
//    "source":"script"}
// folder and name are the initial folder and file name offered; files the full names chosen
// (empty when cancelled); colour the chosen 0x00BBGGRR value as a decimal number, -1 when
// cancelled; chosen the folder chosen ("" when cancelled). source takes the values listed in
// MsgBox.h.
//
// The real file dialog is Qt's own (not the desktop's), so that it looks and behaves the same
// everywhere and can carry the read-only check box. It never changes the current folder.
// Checks that the real dialog makes (path/file must exist, create and overwrite prompts) ask
// through MsgBox; answers from a responder or the script are taken as the final choice.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace ui {

enum class FileDialogKind { Open, Save };

struct FileFilter {
    std::string Description;  // "Sound Files (*.wav)"
    std::string Pattern;      // "*.wav", several separated by ";"
    bool ExecutablesOnly = false;  // of the files matching Pattern, only those the user may run
};

struct FileDialogRequest {
    FileDialogKind Kind = FileDialogKind::Open;
    std::string Title;            // empty: the dialog's own title
    std::string InitialFolder;    // empty: the current folder
    std::string InitialName;      // shown in the name box; a wildcard name is not shown
    std::vector<FileFilter> Filters;
    int SelectedFilter = 0;       // index into Filters
    std::string DefaultExtension; // without the point; added to a typed name without one
    bool AllowMultiSelect = false;
    bool PathMustExist = false;
    bool FileMustExist = false;
    bool CreatePrompt = false;    // open only: ask before accepting a file that does not exist
    bool OverwritePrompt = false; // save only: ask before accepting a file that exists
    bool ShowReadOnly = false;    // show the read-only check box
    bool ReadOnlyChecked = false; // its initial state
    QWidget* Owner = nullptr;     // null: the application's active window
};

struct FileDialogResult {
    bool Accepted = false;
    std::vector<std::string> Files;  // full names, all in one folder for a multiple selection
    int SelectedFilter = 0;
    bool ReadOnlyChecked = false;
};

struct ColourDialogRequest {
    std::string Title;
    uint32_t Initial = 0;                    // 0x00BBGGRR
    std::array<uint32_t, 16> CustomColours{};
    bool FullOpen = false;                   // Qt's dialog always shows its custom part
    QWidget* Owner = nullptr;
};

struct ColourDialogResult {
    bool Accepted = false;
    uint32_t Colour = 0;                                    // 0x00BBGGRR when accepted
    std::optional<std::array<uint32_t, 16>> CustomColours;  // as left in the dialog; none: unchanged
};

struct FolderDialogRequest {
    std::string Title;
    std::string InitialFolder;  // empty: the current folder
    QWidget* Owner = nullptr;   // null: the application's active window
};

struct FolderDialogResult {
    bool Accepted = false;  // false: cancelled, no choice
    std::string Folder;     // the full path of the chosen folder, without a closing "/" but for the root
};

using FileDialogResponder = std::function<FileDialogResult(const FileDialogRequest&)>;
using ColourDialogResponder = std::function<ColourDialogResult(const ColourDialogRequest&)>;
using FolderDialogResponder = std::function<FolderDialogResult(const FolderDialogRequest&)>;

FileDialogResult ShowFileDialog(const FileDialogRequest& Request);
ColourDialogResult ShowColourDialog(const ColourDialogRequest& Request);
// A folder chooser; only existing folders can be chosen in the real dialog.
FolderDialogResult ShowFolderDialog(const FolderDialogRequest& Request);

// Tests answer the dialogs here; an empty responder restores the script or the real dialog.
void SetFileDialogResponder(FileDialogResponder Responder);
void SetColourDialogResponder(ColourDialogResponder Responder);
void SetFolderDialogResponder(FolderDialogResponder Responder);

}  // namespace ui
