/*
 * Runs the open, save, folder and colour dialogs and keeps what the user chose. For files, the
 * setters fill the record Ofn, ShowFileDialog completes it, and GetFileName shows the dialog and
 * writes the choice back as zero-separated text, which ShowFileDialog then splits into names,
 * titles, folder and extension. The folder chosen last is where the next dialog starts, unless
 * SetDirectory has named another. The custom colours are read from the settings at construction
 * and saved after a colour dialog.
 */
#include "frame/clsComDlg.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cctype>

#include "frame/core/Convert.h"
#include "frame/core/OrvikText.h"
#include "platform/settings/Settings.h"
#include "platform/ui/CommonDialogs.h"

namespace {

constexpr const char* ProductName = "OrvikSDR";
constexpr int32_t White = 16777215;
constexpr int32_t StructSize = 76;
constexpr int32_t FileTitleBuffer = 261;
// The length is given because a plain "\0" literal would make an empty view.
constexpr std::string_view Nul("\0", 1);

std::string CustomColourKey(size_t Index) { return "CustomColour(" + std::to_string(Index) + ")"; }

std::string Lower(std::string Text) {
    // Taking unsigned char keeps bytes above 127 from reaching tolower as negative numbers, for
    // which it is undefined.
    std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return Text;
}

// Reads pairs of description and pattern, each closed by a zero: "Wave\0*.wav\0" gives one filter.
// An empty description ends the list, and a last pattern without its closing zero is still taken.
std::vector<ui::FileFilter> FiltersOf(const std::string& Filter) {
    std::vector<ui::FileFilter> Out;
    size_t Pos = 0;
    while (Pos < Filter.size()) {
        const size_t DescEnd = Filter.find('\0', Pos);
        if (DescEnd == std::string::npos || DescEnd == Pos) break;
        const size_t PatEnd = Filter.find('\0', DescEnd + 1);
        const size_t End = PatEnd == std::string::npos ? Filter.size() : PatEnd;
        ui::FileFilter F{Filter.substr(Pos, DescEnd - Pos), Filter.substr(DescEnd + 1, End - DescEnd - 1)};
        F.ExecutablesOnly = Lower(F.Description) == "executables";
        Out.push_back(std::move(F));
        Pos = End + 1;
    }
    return Out;
}

// The root keeps its slash: "/a.wav" gives "/", "/x/a.wav" gives "/x", and a path without a slash
// gives an empty text.
std::string FolderOf(const std::string& Path) {
    const size_t Slash = Path.rfind('/');
    if (Slash == std::string::npos) return {};
    return Slash == 0 ? std::string("/") : Path.substr(0, Slash);
}

// The common-dialog library's part: shows the dialog the record describes and writes the
// choice back into the record as that library does. 0 when cancelled, or when the choice
// does not fit the file buffer.
int32_t GetFileName(clsComDlg::OpenFileName& Ofn, bool Save) {
    ui::FileDialogRequest R;
    R.Kind = Save ? ui::FileDialogKind::Save : ui::FileDialogKind::Open;
    R.Title = Ofn.lpstrTitle;
    R.InitialFolder = Ofn.lpstrInitialDir;
    R.InitialName = Ofn.lpstrFile.substr(0, Ofn.lpstrFile.find('\0'));
    R.Filters = FiltersOf(Ofn.lpstrFilter);
    // The record counts filters from 1 and the request from 0. The inner max holds the upper bound
    // at 0 when there are no filters, because clamp needs its bounds in order.
    R.SelectedFilter = std::clamp(Ofn.nFilterIndex - 1, 0, std::max(0, static_cast<int>(R.Filters.size()) - 1));
    R.DefaultExtension = Ofn.lpstrDefExt;
    R.AllowMultiSelect = (Ofn.Flags & clsComDlg::OFN_ALLOWMULTISELECT) != 0;
    R.PathMustExist = (Ofn.Flags & clsComDlg::OFN_PATHMUSTEXIST) != 0;
    R.FileMustExist = (Ofn.Flags & clsComDlg::OFN_FILEMUSTEXIST) != 0;
    R.CreatePrompt = (Ofn.Flags & clsComDlg::OFN_CREATEPROMPT) != 0;
    R.OverwritePrompt = (Ofn.Flags & clsComDlg::OFN_OVERWRITEPROMPT) != 0;
    R.ShowReadOnly = (Ofn.Flags & clsComDlg::OFN_HIDEREADONLY) == 0;
    R.ReadOnlyChecked = (Ofn.Flags & clsComDlg::OFN_READONLY) != 0;
    R.Owner = Ofn.hwndOwner;

    const ui::FileDialogResult Res = ui::ShowFileDialog(R);
    if (!Res.Accepted || Res.Files.empty()) return 0;

    std::string Buffer, Title;
    size_t FileOffset = 0, ExtensionOffset = 0;
    if (Res.Files.size() == 1) {
        const std::string& Path = Res.Files.front();
        const size_t Slash = Path.rfind('/');
        // For "/x/a.wav" the name starts at offset 3, the title is "a.wav", and the extension
        // offset becomes 3 + 1 + 1 = 5.
        FileOffset = Slash == std::string::npos ? 0 : Slash + 1;
        Title = Path.substr(FileOffset);
        const size_t Dot = Title.rfind('.');
        // No extension: the offset of the closing zero; a name ending in "." gives 0.
        ExtensionOffset = Dot == std::string::npos ? Path.size() : (Dot + 1 == Title.size() ? 0 : FileOffset + Dot + 1);
        Buffer = Path + '\0';
    } else {
        // Title stays empty for several files, which is how ShowFileDialog recognises a list.
        const std::string Folder = FolderOf(Res.Files.front());
        Buffer = Folder + '\0';
        FileOffset = Buffer.size();
        for (const std::string& Path : Res.Files) {
            // A file from another folder keeps its full path, so that it is not joined to the
            // wrong folder later.
            Buffer += FolderOf(Path) == Folder ? Path.substr(Path.rfind('/') + 1) : Path;
            Buffer += '\0';
        }
    }
    // With the zero already there this makes a pair, by which ShowFileDialog finds the end of the
    // text.
    Buffer += '\0';
    // Tested before anything is written, so a choice that does not fit leaves the record as it
    // was. The title also needs room for its closing zero, hence the >=.
    if (Buffer.size() > static_cast<size_t>(Ofn.nMaxFile) || Title.size() >= static_cast<size_t>(Ofn.nMaxFileTitle))
        return 0;  // the buffer is too small for the choice
    if (Buffer.size() < static_cast<size_t>(Ofn.nMaxFile)) Buffer.resize(static_cast<size_t>(Ofn.nMaxFile), '\0');
    Ofn.lpstrFile = Buffer;
    Ofn.lpstrFileTitle = Title;
    Ofn.lpstrFileTitle.resize(static_cast<size_t>(Ofn.nMaxFileTitle), '\0');
    Ofn.nFileOffset = static_cast<uint16_t>(FileOffset);
    Ofn.nFileExtension = static_cast<uint16_t>(ExtensionOffset);
    if (!R.Filters.empty()) Ofn.nFilterIndex = Res.SelectedFilter + 1;
    // The read-only state is taken over only if its box was shown; otherwise the flag stays as the
    // caller set it.
    if (R.ShowReadOnly) {
        if (Res.ReadOnlyChecked) Ofn.Flags |= clsComDlg::OFN_READONLY;
        else Ofn.Flags &= ~clsComDlg::OFN_READONLY;
    }
    return 1;
}

}  // namespace

clsComDlg::clsComDlg() {
    Ofn.Flags |= OFN_HIDEREADONLY | OFN_EXPLORER | OFN_LONGNAMES;
    for (size_t I = 0; I < Custom.size(); ++I) {
        Custom[I] = White;
        const std::string Stored = plat::GetSetting(ProductName, SectionName, CustomColourKey(I), std::to_string(White));
        // A stored text that is not a number leaves this colour white.
        if (const auto Value = ToLong(Stored)) Custom[I] = *Value;
    }
}

clsComDlg& clsComDlg::Shared() {
    // Made at the first call and never deleted, so no destructor runs for it at exit.
    static auto* Dlg = new clsComDlg;
    return *Dlg;
}

void clsComDlg::StoreCustomColours() const {
    for (size_t I = 0; I < Custom.size(); ++I)
        plat::SaveSetting(ProductName, SectionName, CustomColourKey(I), std::to_string(Custom[I]));
}

void clsComDlg::SetFlag(int32_t Flag, bool Value) {
    if (Value) Ofn.Flags |= Flag;
    else Ofn.Flags &= ~Flag;
}

void clsComDlg::SetAllowMultiSelect(bool Value) { SetFlag(OFN_ALLOWMULTISELECT, Value); }
void clsComDlg::SetDialogTitle(std::string_view Title) { Ofn.lpstrTitle = Title; }
void clsComDlg::SetExistFlags(int32_t Flags) { Ofn.Flags |= Flags; }
void clsComDlg::ClearExistFlags(int32_t Flags) { Ofn.Flags &= ~Flags; }
// Holds for one dialog only: the next file or folder dialog uses it up, even if cancelled.
void clsComDlg::SetDirectory(std::string_view Folder) { RequestedFolder = Folder; }
void clsComDlg::SetRestoreCurDir(bool Value) { SetFlag(OFN_NOCHANGEDIR, Value); }
void clsComDlg::SetReadOnlyIsVisible(bool Value) { SetFlag(OFN_HIDEREADONLY, !Value); }
void clsComDlg::SetReadOnly(bool Value) { SetFlag(OFN_READONLY, Value); }

void clsComDlg::SetExtension(std::string_view Text) {
    // "*" goes too: callers pass patterns such as "*.wav", which must give "wav".
    std::string Ext = Orvik::ReplaceAll(Orvik::ReplaceAll(Text, ".", ""), "*", "");
    // No more than three characters are kept: "*.JPEG" ends up as "jpe".
    Ext = Ext.substr(0, 3);
    std::transform(Ext.begin(), Ext.end(), Ext.begin(), [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    Ofn.lpstrDefExt = Ext;
}

void clsComDlg::SetFileName(std::string_view Name) {
    // An overlong name is ignored, and the earlier InitialName stays in force.
    if (Name.size() > MaxFileName) return;
    InitialName = Name;
}

std::string clsComDlg::Filter() const {
    if (Ofn.nFilterIndex <= 0 || Ofn.lpstrFilter.empty()) return {};
    const std::vector<std::string> Parts = Orvik::SplitToArray(Ofn.lpstrFilter, Nul);
    // The index counts pairs from 1: index 2 gives First = 2, so the parts at 2 and 3 are joined.
    // The next test covers an index beyond the list.
    const size_t First = static_cast<size_t>(Ofn.nFilterIndex - 1) * 2;
    if (First + 1 >= Parts.size()) return {};
    return Parts[First] + "|" + Parts[First + 1];
}

// Turns "Wave|*.wav" into "Wave\0*.wav\0", the form that FiltersOf and Filter split again.
void clsComDlg::SetFilter(std::string_view Text) { Ofn.lpstrFilter = Orvik::ReplaceAll(Text, "|", Nul) + '\0'; }

bool clsComDlg::ShowOpen() { return ShowFileDialog(false); }

bool clsComDlg::ShowSave() {
    // This flag change and the one below stay in Ofn after the dialog, so a later open dialog for
    // several files needs SetAllowMultiSelect again.
    SetFlag(OFN_ALLOWMULTISELECT, false);
    Ofn.Flags |= OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    return ShowFileDialog(true);
}

bool clsComDlg::ShowFileDialog(bool Save) {
    Ofn.lStructSize = StructSize;
    // activeWindow needs a QApplication; with a plain core application, or none, the dialog has no
    // owner.
    Ofn.hwndOwner = qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activeWindow() : nullptr;
    if (Ofn.Flags & OFN_READONLY) Ofn.Flags &= ~OFN_HIDEREADONLY;  // show the box that shows the state
    Ofn.nMaxFile = (Ofn.Flags & OFN_ALLOWMULTISELECT) ? MultiFileBuffer : SingleFileBuffer;
    Ofn.lpstrFile = InitialName;
    Ofn.lpstrFile.resize(static_cast<size_t>(Ofn.nMaxFile - 1), '\0');
    Ofn.nMaxFileTitle = FileTitleBuffer;
    Ofn.lpstrFileTitle.assign(FileTitleBuffer - 1, '\0');
    // A folder set for this dialog wins over the folder of the last choice.
    Ofn.lpstrInitialDir = RequestedFolder.empty() ? ChosenFolder : RequestedFolder;
    RequestedFolder.clear();

    if (GetFileName(Ofn, Save) == 0) return false;

    const std::string Buffer = Ofn.lpstrFile + '\0';
    // Single zeros only separate names, so the first pair marks the end of the choice.
    const size_t Pair = Buffer.find(std::string_view("\0\0", 2));
    if (Pair == std::string::npos) return true;
    ChosenName = Buffer.substr(0, Pair);
    ChosenTitle = Ofn.lpstrFileTitle.substr(0, Ofn.lpstrFileTitle.find('\0'));
    // Leaves out the separator before the name: for "/x/a.wav" the offset 3 gives the two
    // characters "/x". A single file in the root gives an empty folder here, which the end of the
    // method turns into "/".
    ChosenFolder = ChosenName.substr(0, Ofn.nFileOffset > 0 ? Ofn.nFileOffset - 1u : 0u);
    // A name without a dot has its offset at the very end of the text, so its extension comes out
    // empty.
    if (Ofn.nFileExtension != 0) ChosenExtension = ChosenName.substr(std::min<size_t>(Ofn.nFileExtension, ChosenName.size()));

    if (!ChosenTitle.empty()) {
        Titles.push_back(ChosenName.substr(std::min<size_t>(Ofn.nFileOffset, ChosenName.size())));
        Names.push_back(ChosenName);
    } else {
        // Several files: the folder, then each name, separated by zeros.
        const std::vector<std::string> Parts = Orvik::SplitToArray(ChosenName, Nul);
        if (Parts.size() > 1) {
            if (ChosenFolder == "/") ChosenFolder.clear();  // the root: names become "/" + name
            for (size_t I = 1; I < Parts.size(); ++I) {
                Titles.push_back(Parts[I]);
                // "/x", "a.wav" and "b.wav" become "/x/a.wav" and "/x/b.wav"; a part with a slash
                // is already a full path.
                Names.push_back(Parts[I].find('/') != std::string::npos ? Parts[I] : ChosenFolder + "/" + Parts[I]);
            }
            // With several files there is no single name, so callers find the paths in Names.
            ChosenName.clear();
        }
    }
    if (ChosenFolder.empty()) ChosenFolder = "/";  // the root, read back with its "/"
    return true;
}

// Shares the title and the starting folder with the file dialogs. Cancelling returns false and
// leaves ChosenFolder alone.
bool clsComDlg::ShowFolder() {
    ui::FolderDialogRequest R;
    R.Title = Ofn.lpstrTitle;
    R.InitialFolder = RequestedFolder.empty() ? ChosenFolder : RequestedFolder;
    RequestedFolder.clear();
    R.Owner = qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activeWindow() : nullptr;
    const ui::FolderDialogResult Res = ui::ShowFolderDialog(R);
    if (!Res.Accepted || Res.Folder.empty()) return false;
    ChosenFolder = Res.Folder;
    return true;
}

int32_t clsComDlg::SelectColour(QWidget* hWndParent, int32_t DefColour, bool ShowExpDlg) {
    ui::ColourDialogRequest R;
    R.Owner = hWndParent;
    R.Initial = static_cast<uint32_t>(DefColour);
    for (size_t I = 0; I < Custom.size(); ++I) R.CustomColours[I] = static_cast<uint32_t>(Custom[I]);
    R.FullOpen = ShowExpDlg;
    const ui::ColourDialogResult Res = ui::ShowColourDialog(R);
    // Does not depend on Accepted: custom colours the dialog hands back are kept even if no colour
    // was chosen.
    if (Res.CustomColours) {
        for (size_t I = 0; I < Custom.size(); ++I) Custom[I] = static_cast<int32_t>((*Res.CustomColours)[I]);
        // Kept at once, while the settings are there to take them.
        StoreCustomColours();
    }
    // Callers must test for -1, which means that the dialog was cancelled, before using the result
    // as a colour.
    return Res.Accepted ? static_cast<int32_t>(Res.Colour) : -1;
}
