/*
 * Answers requests for a file, a colour or a folder, by showing a Qt dialog or by taking the reply
 * from elsewhere. Each public Show function hands its request, a parser for scripted answers and a
 * function for the real dialog to the Answer template, which picks one of them and names the
 * source. The Show function then logs the outcome, whichever way it came about. A scripted answer
 * that makes no sense counts as cancelled, with the source "script-invalid". The installed
 * responders are shared by the whole process.
 */
#include "platform/ui/CommonDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/ui/DialogScript.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Units.h"

namespace ui {

namespace {

// Returned by reference so that the setter can assign to it. The static is built on first use, and
// an empty function means that no responder is installed.
FileDialogResponder& FileResponder() {
    static FileDialogResponder R;
    return R;
}

ColourDialogResponder& ColourResponder() {
    static ColourDialogResponder R;
    return R;
}

FolderDialogResponder& FolderResponder() {
    static FolderDialogResponder R;
    return R;
}

// A bare QCoreApplication does not count, since widgets need a QApplication; the cast also gives
// null when there is no instance at all.
bool HasApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

bool IsWildcard(std::string_view Name) { return Name.find_first_of("*?") != std::string_view::npos; }

// The result is a view into the caller's text and must not outlive it. Text made only of blanks
// and tabs comes back empty.
std::string_view Trim(std::string_view Text) {
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
    return Text;
}

// A typed name as the dialog would take it: in the offered folder, with the default extension
// when it has none.
std::string ResolveTypedName(const FileDialogRequest& R, std::string_view Name) {
    // With folder "/rec" and extension "wav", "take1" becomes "/rec/take1.wav" and "../a.mp3"
    // becomes "/a.mp3". An absolute name ignores the folder.
    std::filesystem::path P(Name);
    if (!P.is_absolute()) {
        // The overload with an error code gives an empty path instead of throwing when the current
        // folder cannot be read.
        std::error_code Ec;
        const std::filesystem::path Folder =
            R.InitialFolder.empty() ? std::filesystem::current_path(Ec) : std::filesystem::path(R.InitialFolder);
        P = Folder / P;
    }
    // Only the last part of the path is looked at, so the point in "/rec.old/take1" is no
    // extension. A name that merely begins with a point, such as ".take", has none either.
    if (!R.DefaultExtension.empty() && !P.filename().has_extension()) P += "." + R.DefaultExtension;
    // Works on the text alone: links are not followed, and the file need not exist.
    return P.lexically_normal().string();
}

// Res starts out as a cancelled result that keeps the caller's filter and read-only choice, so
// each early return is complete as it stands. Accepted is set only at the very end, once the names
// are known to be usable.
FileDialogResult ScriptedFileAnswer(const FileDialogRequest& R, std::string_view Answer, std::string_view& Source) {
    FileDialogResult Res;
    Res.SelectedFilter = R.SelectedFilter;
    Res.ReadOnlyChecked = R.ReadOnlyChecked;
    Source = "script";
    std::string_view Names;
    if (MsgBoxResultFromAnswer(Answer) == vbCancel) return Res;
    if (MsgBoxResultFromAnswer(Answer) == vbOK) {
        // OK confirms the offered name, so there must be one that names a single file; "*.wav"
        // does not.
        if (R.InitialName.empty() || IsWildcard(R.InitialName)) {
            Source = "script-invalid";
            return Res;
        }
        Res.Files.push_back(ResolveTypedName(R, R.InitialName));
    } else if (detail::HasPrefix(Answer, "file:", Names)) {
        // For "a.wav | b.wav" the first bar is at 6: "a.wav" is taken, seven characters are
        // dropped, and " b.wav" is trimmed and taken as the last name, because no further bar is
        // found.
        for (;;) {
            const size_t Bar = Names.find('|');
            const std::string_view One = Trim(Names.substr(0, Bar));
            // One empty part, as in "a.wav||b.wav" or after a closing bar, voids the whole answer.
            // The emptied list is what the check below the loop recognises.
            if (One.empty()) {
                Res.Files.clear();
                break;
            }
            Res.Files.push_back(ResolveTypedName(R, One));
            if (Bar == std::string_view::npos) break;
            Names.remove_prefix(Bar + 1);
        }
        if (Res.Files.empty() || (Res.Files.size() > 1 && !R.AllowMultiSelect)) {
            // Drops the names when there were too many, so that a result that is not accepted
            // carries no files.
            Res.Files.clear();
            Source = "script-invalid";
            return Res;
        }
    } else {
        Source = "script-invalid";
        return Res;
    }
    Res.Accepted = true;
    return Res;
}

// Pattern "*.wav;*.mp3" with description "Sound" gives "Sound (*.wav *.mp3)", since Qt separates
// patterns by blanks. simplified() removes the double blanks that "; " would leave.
QString NameFilterText(const FileFilter& F) {
    QString Patterns = QString::fromStdString(F.Pattern);
    Patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    Patterns = Patterns.simplified();
    const QString Description = QString::fromStdString(F.Description);
    // Qt reads the patterns from the last bracketed part; do not repeat one already there.
    if (Description.endsWith(QStringLiteral("(") + Patterns + QStringLiteral(")"))) return Description;
    return Description + QStringLiteral(" (") + Patterns + QStringLiteral(")");
}

// True when the chosen names pass the request's checks; asks the user where a check asks.
bool ChoiceAccepted(const FileDialogRequest& R, const QStringList& Files) {
    // The first file that fails a check, or that the user declines, rejects the whole selection.
    // RealFileDialog then shows its dialog again.
    const int Icon = vbExclamation;
    for (const QString& File : Files) {
        const QFileInfo Info(File);
        const std::string Name = File.toStdString();
        // FileMustExist includes this check, so a missing folder is reported as such and not as a
        // missing file.
        if ((R.PathMustExist || R.FileMustExist) && !Info.absoluteDir().exists()) {
            MsgBox(Name + "\nPath does not exist.\nCheck the path and try again.", vbOKOnly + Icon, R.Title);
            return false;
        }
        if (R.Kind == FileDialogKind::Open && !Info.exists()) {
            // Takes precedence over CreatePrompt: the user is told, not asked. With neither set, a
            // missing file is accepted without a word.
            if (R.FileMustExist) {
                MsgBox(Name + "\nFile not found.\nCheck the file name and try again.", vbOKOnly + Icon, R.Title);
                return false;
            }
            if (R.CreatePrompt &&
                MsgBox(Name + "\nThis file does not exist.\nDo you want to create it?", vbYesNo + Icon, R.Title) != vbYes)
                return false;
        }
        if (R.Kind == FileDialogKind::Save && R.OverwritePrompt && Info.exists() &&
            MsgBox(Name + " already exists.\nDo you want to replace it?", vbYesNo + Icon, R.Title) != vbYes)
            return false;
    }
    return true;
}

// Shows one dialog object again and again until the choice passes ChoiceAccepted or the user
// cancels. Reusing the object keeps the folder, the filter and the dialog's other state between
// the rounds.
FileDialogResult RealFileDialog(const FileDialogRequest& R) {
    FileDialogResult Res;
    Res.SelectedFilter = R.SelectedFilter;
    Res.ReadOnlyChecked = R.ReadOnlyChecked;
    QWidget* Owner = R.Owner ? R.Owner : QApplication::activeWindow();
    QFileDialog Dlg(Owner, QString::fromStdString(R.Title), QString::fromStdString(R.InitialFolder));
    // Needed for the read-only box as well: it is added to the dialog's own grid layout, which a
    // native dialog does not offer.
    Dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    Dlg.setOption(QFileDialog::DontConfirmOverwrite, true);  // asked through MsgBox below
    if (R.Kind == FileDialogKind::Save) {
        Dlg.setAcceptMode(QFileDialog::AcceptSave);
        Dlg.setFileMode(QFileDialog::AnyFile);
    } else {
        Dlg.setAcceptMode(QFileDialog::AcceptOpen);
        // AnyFile lets the user type a name that does not exist yet, without which CreatePrompt
        // could not be reached. A multiple selection takes existing files only, whatever
        // FileMustExist says.
        Dlg.setFileMode(R.AllowMultiSelect ? QFileDialog::ExistingFiles
                                           : (R.FileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
    }
    // Has the same order and length as R.Filters, so an index into one is valid for the other.
    // ListFor and the returned SelectedFilter depend on this.
    QStringList Filters;
    for (const FileFilter& F : R.Filters) Filters << NameFilterText(F);
    // The folder view lists runnable files only while such a filter is chosen. Patterns match
    // names in any case: "*.wav" also lists "TAKE1.WAV".
    const QDir::Filters Listed = Dlg.filter() & ~QDir::CaseSensitive;
    Dlg.setFilter(Listed);
    // Starts from Listed each time and not from the current filter, so that the Executable flag
    // goes away again when another filter is chosen. A text that is not found gives -1 and is
    // treated as an ordinary filter.
    const auto ListFor = [&Dlg, &R, &Filters, Listed](const QString& Chosen) {
        const qsizetype I = Filters.indexOf(Chosen);
        const bool Runnable = I >= 0 && R.Filters[static_cast<size_t>(I)].ExecutablesOnly;
        Dlg.setFilter(Runnable ? (Listed | QDir::Executable) : Listed);
    };
    if (!Filters.isEmpty()) {
        Dlg.setNameFilters(Filters);
        if (R.SelectedFilter >= 0 && R.SelectedFilter < Filters.size()) Dlg.selectNameFilter(Filters[R.SelectedFilter]);
        // Sets up the filter that the dialog opens with; the connection below serves later
        // choices.
        ListFor(Dlg.selectedNameFilter());
        QObject::connect(&Dlg, &QFileDialog::filterSelected, &Dlg, ListFor);
    }
    if (!R.DefaultExtension.empty()) Dlg.setDefaultSuffix(QString::fromStdString(R.DefaultExtension));
    if (!R.InitialName.empty() && !IsWildcard(R.InitialName)) Dlg.selectFile(QString::fromStdString(R.InitialName));
    // Stays null when no box was asked for or the layout is no grid; the result then keeps the
    // request's ReadOnlyChecked.
    QCheckBox* ReadOnly = nullptr;
    if (R.ShowReadOnly) {
        if (auto* Grid = qobject_cast<QGridLayout*>(Dlg.layout())) {
            ReadOnly = new QCheckBox(QStringLiteral("Open as &read-only"), &Dlg);
            ReadOnly->setChecked(R.ReadOnlyChecked);
            // Goes into a new row below the last one; the span of -1 stretches it to the right
            // edge.
            Grid->addWidget(ReadOnly, Grid->rowCount(), 0, 1, -1);
        }
    }
    for (;;) {
        if (Dlg.exec() != QDialog::Accepted) return Res;
        const QStringList Files = Dlg.selectedFiles();
        if (Files.isEmpty()) return Res;
        if (!ChoiceAccepted(R, Files)) continue;
        // Filled only after the checks have passed, so cancelling after a rejected round still
        // returns no files.
        for (const QString& F : Files) Res.Files.push_back(QDir::cleanPath(F).toStdString());
        break;
    }
    Res.Accepted = true;
    // indexOf gives -1 when the text is not in the list, and max turns that into the first filter.
    if (!Filters.isEmpty()) Res.SelectedFilter = std::max(0, static_cast<int>(Filters.indexOf(Dlg.selectedNameFilter())));
    if (ReadOnly) Res.ReadOnlyChecked = ReadOnly->isChecked();
    return Res;
}

ColourDialogResult ScriptedColourAnswer(const ColourDialogRequest& R, std::string_view Answer, std::string_view& Source) {
    ColourDialogResult Res;
    Source = "script";
    std::string_view Number;
    if (MsgBoxResultFromAnswer(Answer) == vbCancel) return Res;
    if (MsgBoxResultFromAnswer(Answer) == vbOK) {
        Res.Accepted = true;
        Res.Colour = R.Initial;
        return Res;
    }
    if (detail::HasPrefix(Answer, "colour:", Number) || detail::HasPrefix(Answer, "color:", Number)) {
        // A copy, because strtoll needs a closing null character, which a string_view does not
        // promise.
        const std::string Text(Trim(Number));
        char* End = nullptr;
        // strtoll sets errno on overflow but never clears it, so an older error would reject a
        // good number.
        errno = 0;
        // Base 0 reads the prefix: "255", "0xFF" and "0377" all give 255.
        const long long Value = std::strtoll(Text.c_str(), &End, 0);
        // The whole text must be a number within 24 bits: "12x", "-1" and "0x1000000" are refused.
        if (!Text.empty() && End && *End == '\0' && errno == 0 && Value >= 0 && Value <= 0xFFFFFF) {
            Res.Accepted = true;
            Res.Colour = static_cast<uint32_t>(Value);
            return Res;
        }
    }
    Source = "script-invalid";
    return Res;
}

// A folder path as the chooser reports it: absolute, normalised, no closing "/" but the root.
std::string CleanFolder(const FolderDialogRequest& R, std::string_view Name) {
    // "/rec/sub/../new/" becomes "/rec/new". The size test in the loop keeps a lone "/" from
    // becoming empty.
    std::filesystem::path P(Name);
    if (!P.is_absolute()) {
        std::error_code Ec;
        const std::filesystem::path Folder =
            R.InitialFolder.empty() ? std::filesystem::current_path(Ec) : std::filesystem::path(R.InitialFolder);
        P = Folder / P;
    }
    std::string Out = P.lexically_normal().string();
    while (Out.size() > 1 && Out.back() == '/') Out.pop_back();
    return Out;
}

FolderDialogResult ScriptedFolderAnswer(const FolderDialogRequest& R, std::string_view Answer, std::string_view& Source) {
    FolderDialogResult Res;
    Source = "script";
    std::string_view Name;
    if (MsgBoxResultFromAnswer(Answer) == vbCancel) return Res;
    if (MsgBoxResultFromAnswer(Answer) == vbOK) {
        // OK confirms the offered folder, so without one the answer is invalid; the current folder
        // does not stand in for it.
        if (R.InitialFolder.empty()) {
            Source = "script-invalid";
            return Res;
        }
        Res.Folder = CleanFolder(R, R.InitialFolder);
    } else if (detail::HasPrefix(Answer, "folder:", Name) && !Trim(Name).empty()) {
        // A relative name starts from the request's initial folder.
        Res.Folder = CleanFolder(R, Trim(Name));
    } else {
        Source = "script-invalid";
        return Res;
    }
    Res.Accepted = true;
    return Res;
}

FolderDialogResult RealFolderDialog(const FolderDialogRequest& R) {
    FolderDialogResult Res;
    QWidget* Owner = R.Owner ? R.Owner : QApplication::activeWindow();
    QFileDialog Dlg(Owner, QString::fromStdString(R.Title), QString::fromStdString(R.InitialFolder));
    Dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    Dlg.setOption(QFileDialog::ShowDirsOnly, true);
    Dlg.setFileMode(QFileDialog::Directory);
    Dlg.setAcceptMode(QFileDialog::AcceptOpen);
    if (Dlg.exec() != QDialog::Accepted) return Res;
    const QStringList Chosen = Dlg.selectedFiles();
    if (Chosen.isEmpty()) return Res;
    Res.Accepted = true;
    // Passes through the same function as scripted answers, so both report a folder in the same
    // form.
    Res.Folder = CleanFolder(R, QDir::cleanPath(Chosen.front()).toStdString());
    return Res;
}

ColourDialogResult RealColourDialog(const ColourDialogRequest& R) {
    ColourDialogResult Res;
    QWidget* Owner = R.Owner ? R.Owner : QApplication::activeWindow();
    // Qt's custom colours are static and shared by all its colour dialogs: they are loaded before
    // the dialog is built and read back after it closes. Count keeps the index within both the
    // request's array and Qt's slots.
    const int Count = std::min(static_cast<int>(R.CustomColours.size()), QColorDialog::customCount());
    for (int I = 0; I < Count; ++I) QColorDialog::setCustomColor(I, ToQColor(R.CustomColours[static_cast<size_t>(I)]));
    QColorDialog Dlg(ToQColor(R.Initial), Owner);
    if (!R.Title.empty()) Dlg.setWindowTitle(QString::fromStdString(R.Title));
    Dlg.setOption(QColorDialog::DontUseNativeDialog, true);
    const bool Accepted = Dlg.exec() == QDialog::Accepted;
    // Starts from the request, so entries beyond Qt's slots come back as they were.
    std::array<uint32_t, 16> Custom = R.CustomColours;
    for (int I = 0; I < Count; ++I) Custom[static_cast<size_t>(I)] = FromQColor(QColorDialog::customColor(I));
    // Handed back after a cancel too, so custom colours that the user defined are not lost with
    // the choice.
    Res.CustomColours = Custom;
    if (Accepted) {
        Res.Accepted = true;
        Res.Colour = FromQColor(Dlg.selectedColor());
    }
    return Res;
}

// Who answers a dialog, first that applies: a test's responder, the dialog script, nobody while
// the program closes, the real dialog, nobody without an application. Source names which.
template <class Result, class Request, class Responder, class Scripted, class Real>
Result Answer(const Request& R, const Responder& Installed, const Result& ScriptDefault, Scripted FromScript,
              Real FromDialog, std::string_view& Source) {
    // Returns before NextScriptAnswer is called, so a dialog answered by a responder takes nothing
    // from the script.
    if (Installed) {
        const Responder Call = Installed;  // a copy: the responder may replace itself
        Source = "responder";
        return Call(R);
    }
    // An active script has the last word even when it has run out: it then gives the default
    // answer, and no real dialog opens to wait for a user.
    if (const detail::ScriptAnswer S = detail::NextScriptAnswer(); S.Active) {
        if (!S.Exhausted && !detail::IsDefaultAnswer(S.Answer)) return FromScript(R, S.Answer, Source);
        Source = "script-default";
        return ScriptDefault;
    }
    if (detail::ClosingForExit()) {
        Source = "closing";
        // Accepted starts as false, so a default result means cancelled.
        return Result{};
    }
    if (HasApplication()) {
        Result Res = FromDialog(R);
        // Asked again because the program may have begun to close while the dialog was open.
        Source = detail::ClosingForExit() ? "closing" : "dialog";
        return Res;
    }
    Source = "no-application";
    return Result{};
}

}  // namespace

FileDialogResult ShowFileDialog(const FileDialogRequest& Request) {
    // Set on every path through Answer, or by the scripted parser it calls, before the record is
    // written. It views string literals, so it stays valid.
    std::string_view Source;
    FileDialogResult KeepChoices;  // the script's default answer: cancelled, with the choices as they were
    KeepChoices.SelectedFilter = Request.SelectedFilter;
    KeepChoices.ReadOnlyChecked = Request.ReadOnlyChecked;
    FileDialogResult Res = Answer(Request, FileResponder(), KeepChoices, ScriptedFileAnswer, RealFileDialog, Source);
    detail::AppendToLog(FileDialogRecord(Request, Res, Source));
    return Res;
}

ColourDialogResult ShowColourDialog(const ColourDialogRequest& Request) {
    std::string_view Source;
    ColourDialogResult Res = Answer(Request, ColourResponder(), ColourDialogResult{}, ScriptedColourAnswer,
                                    RealColourDialog, Source);
    detail::AppendToLog(ColourDialogRecord(Request, Res, Source));
    return Res;
}

FolderDialogResult ShowFolderDialog(const FolderDialogRequest& Request) {
    std::string_view Source;
    FolderDialogResult Res = Answer(Request, FolderResponder(), FolderDialogResult{}, ScriptedFolderAnswer,
                                    RealFolderDialog, Source);
    // A responder may fill in Folder and leave Accepted false; clearing it first gives the caller
    // and the log the same empty folder.
    if (!Res.Accepted) Res.Folder.clear();
    detail::AppendToLog(FolderDialogRecord(Request, Res, Source));
    return Res;
}

void SetFileDialogResponder(FileDialogResponder Responder) { FileResponder() = std::move(Responder); }
void SetColourDialogResponder(ColourDialogResponder Responder) { ColourResponder() = std::move(Responder); }
void SetFolderDialogResponder(FolderDialogResponder Responder) { FolderResponder() = std::move(Responder); }

}  // namespace ui
