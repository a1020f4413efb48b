#pragma once
// The answer script and the log shared by message boxes and common dialogs (MsgBox.h and
// CommonDialogs.h describe how they are used).
//
// ORVIKSDR_MSGBOX_ANSWERS holds answers separated by commas; blanks around each are ignored.
// Words match in any letter case.
//  - message boxes: "ok", "cancel", "abort", "retry", "ignore", "yes", "no" (or 1..7);
//  - file dialogs: "cancel"; "ok" takes the offered name in the offered folder (cancel when no
//    name is offered); "file:NAME" chooses NAME, several names separated by "|" for a multiple
//    selection; a name without a folder is taken in the offered folder, and one without an
//    extension gets the default extension. Names cannot hold "," or "|";
//  - colour dialog: "cancel"; "ok" takes the initial colour; "colour:N" (or "color:N") chooses
//    N, decimal or 0x-prefixed hexadecimal 0x00BBGGRR;
//  - folder chooser: "cancel"; "ok" takes the offered folder (cancel when none is offered);
//    "folder:PATH" chooses PATH, taken in the offered folder when it is relative;
//  - anywhere: "default" or an empty entry gives the default answer: the box's default button,
//    or cancel for a dialog.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/CommonDialogs.h"
#include "platform/ui/MsgBox.h"

namespace ui {

// The answers of a script, trimmed, in order. An empty text holds no answers.
std::vector<std::string> ParseAnswerScript(std::string_view Text);

// The results a box of these Buttons offers, in the order shown.
std::vector<int> MsgBoxButtonsOffered(int Buttons);
// Its default button: the first, or the one vbDefaultButton2/3 names when it exists.
int MsgBoxDefaultResult(int Buttons);
// vbOK..vbNo for an answer word or number; 0 for anything else.
int MsgBoxResultFromAnswer(std::string_view Answer);
// "ok".."no"; "" for anything else.
std::string_view MsgBoxResultName(int Result);

// Text as a JSON string, quotes included.
std::string JsonQuote(std::string_view Text);

// Log lines, without the line end.
std::string MsgBoxRecord(const MsgBoxRequest& Shown, int Result, std::string_view Source);
std::string FileDialogRecord(const FileDialogRequest& Request, const FileDialogResult& Result,
                             std::string_view Source);
std::string ColourDialogRecord(const ColourDialogRequest& Request, const ColourDialogResult& Result,
                               std::string_view Source);

std::string FolderDialogRecord(const FolderDialogRequest& Request, const FolderDialogResult& Result,
                               std::string_view Source);

// Starts the script again from its first answer at the next box.
void ResetAnswerScript();

namespace detail {

struct ScriptAnswer {
    bool Active = false;  // a script is set
    bool Exhausted = false;
    std::string Answer;
};
// Consumes the next answer of the script.
ScriptAnswer NextScriptAnswer();
// An empty answer or "default".
bool IsDefaultAnswer(std::string_view Answer);
// Answer starts with Prefix (any letter case); Rest receives what follows it.
bool HasPrefix(std::string_view Answer, std::string_view Prefix, std::string_view& Rest);
// Appends one record and a line end to ORVIKSDR_MSGBOX_LOG, when set.
void AppendToLog(std::string_view Record);
// The message-box responder now installed (pop-up menus ask it too); empty when none.
MsgBoxResponder MenuResponder();
// True once CloseMessageBoxesForExit has run: nobody is asked any more.
bool ClosingForExit();
// Undoes CloseMessageBoxesForExit (tests only: a real process never comes back from it).
void ResetClosingForExit();

}  // namespace detail

}  // namespace ui
