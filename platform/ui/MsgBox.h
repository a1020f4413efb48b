#pragma once
// Message boxes and the test hook that answers them.
//
// Who answers a box, first match wins:
//  1. the responder installed with SetMsgBoxResponder (unit tests);
//  2. the answer script in ORVIKSDR_MSGBOX_ANSWERS (whole-program tests run as a child
//     process): comma-separated answers consumed in order, one per box or common dialog
//     (see DialogScript.h for the words); no window is shown. An exhausted script, an empty
//     entry or "default" gives the box's default button (the first one, unless
//     vbDefaultButton2/3 says otherwise); a word the box does not offer gives the default too.
//     The value is read at every box; a changed value starts again from its first answer;
//  3. once the process is closing (CloseMessageBoxesForExit): nobody is asked; the box's
//     Cancel button when it has one, else its default button (source "closing");
//  4. a real modal QMessageBox (its own event loop runs timers and notifications meanwhile).
//     Without an application object no box can be shown: the default button is returned.
//
// ORVIKSDR_MSGBOX_LOG, when set, names a file to which every box (and every common dialog,
// see CommonDialogs.h) is appended as it is answered, whoever answered it: one line per box,
// ended by "\n", holding one JSON object with the fields in this order:
//   {"kind":"msgbox","title":"OrvikSDR","buttons":4,"prompt":"Line 1\nLine 2",
//    "answer":"yes","result":6,"source":"script"}
// title is the title shown (an empty title shows as "OrvikSDR"); prompt is the text exactly as
// the caller passed it; strings are JSON strings (\" \\ \n \r \t and \u00XX for other control
// characters; other bytes, UTF-8 included, as they are). answer is "ok", "cancel", "abort",
// "retry", "ignore", "yes" or "no"; result the matching vbOK..vbNo value. source is
// "responder", "script", "script-default" (script exhausted, empty entry or "default"),
// "script-invalid" (an answer the box does not offer; the default was used), "dialog" (a
// person answered), "closing" (closed or skipped for the end of the process) or
// "no-application".
#include <functional>
#include <string>
#include <string_view>

class QObject;

namespace ui {

// Button sets and icons, combined by addition as the program's callers write them.
enum MsgBoxStyle : int {
    vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4, vbRetryCancel = 5,
    vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
    vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512,
};

enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

struct MsgBoxRequest {
    std::string Prompt;
    int Buttons = vbOKOnly;
    std::string Title;
};

using MsgBoxResponder = std::function<int(const MsgBoxRequest&)>;

// Shows a modal message box and returns the button pressed. An empty title shows the
// application name. Line breaks in Prompt ("\n" or "\r\n") start new lines.
int MsgBox(std::string_view Prompt, int Buttons = vbOKOnly, std::string_view Title = {});

// Tests answer message boxes here instead of a person. The responder sees the title as
// shown ("OrvikSDR" for an empty one). An empty responder restores the real dialog (or the
// environment's script, see above).
void SetMsgBoxResponder(MsgBoxResponder Responder);

// Shows a box later, from the GUI thread's event loop, and only once no NoticeHold lives: a
// box's own event loop runs timers and notifications, which must not find a change half made.
// Callable from any thread; without an application object the box is answered at once.
// Context, when given, owns the wait: a box whose context is gone is dropped. BeforeShowing
// runs just before the box shows.
void PostMsgBox(std::string Prompt, int Buttons = vbOKOnly, std::string Title = {}, QObject* Context = nullptr,
                std::function<void()> BeforeShowing = {});

// Runs before every posted box shows (the main window puts the state the box speaks of on
// the screen first); empty, nothing runs.
void SetBeforePostedBoxes(std::function<void()> Hook);

// Held while a change that a box's event loop must not see half made is under way (a
// retune); posted boxes wait until the last hold has gone. GUI thread only.
class NoticeHold {
public:
    NoticeHold();
    ~NoticeHold();
    NoticeHold(const NoticeHold&) = delete;
    NoticeHold& operator=(const NoticeHold&) = delete;
    static bool Held();
};

// The process is ending (a termination signal): every open box is closed with its Cancel
// button, or its default button when it has no Cancel, every open common dialog is
// cancelled, and later boxes and dialogs get those answers at once without being shown.
// Each open box's or dialog's call returns as soon as control is back in its event loop.
void CloseMessageBoxesForExit();
// Real boxes and modal dialogs on screen now (nested ones count each).
int OpenModalDialogs();

}  // namespace ui
