#pragma once
// What every plug-in with windows, boxes or timed device writes needs of its surroundings.
//
// A plug-in lives inside someone else's process: its host may have no QApplication at all,
// or call an export from a thread of its own. Widgets are made only where GuiThread() holds;
// everywhere else a plug-in works windowless. Prompts and pauses go through here so tests can
// answer the one and record the other instead of waiting.
//
// Each plug-in links its own copy of these routines (hidden in its library), so hooks set in
// one plug-in or test binary do not reach another.
#include <functional>
#include <string>

namespace extio {

// True when a QApplication exists and the calling thread is its thread: only then may a
// plug-in create, show or destroy widgets.
bool GuiThread();

enum class PromptButtons { Ok, OkCancel, RetryCancel, YesNo, YesNoCancel };
enum class PromptAnswer { Ok, Cancel, Retry, Yes, No };
enum class PromptIcon { None, Information, Warning, Critical, Question };

struct PromptRequest {
    std::string Caption;  // UTF-8
    std::string Text;     // UTF-8; "\n" starts a new line
    PromptButtons Buttons = PromptButtons::Ok;
    PromptIcon Icon = PromptIcon::None;
    // The answer given where nobody can be asked; also the box's preselected button.
    PromptAnswer Default = PromptAnswer::Ok;
};

// Asks the user and returns the button pressed. On the GUI thread: our own program's box
// service when the host is our program (its answer script and its close on termination reach
// the box; see platform/ui/PluginDialogs.h), else a modal QMessageBox without owner (its event
// loop runs the host's timers meanwhile). Anywhere else: one line
// "Caption: Text" on stderr, line breaks turned into blanks, and the Default answer.
// A responder installed by a test answers first, on any thread, and nothing is shown.
PromptAnswer Prompt(const PromptRequest& Request);

// Ends every prompt box now open on the GUI thread as if it had been closed without a button
// (its Cancel, else No, else OK): a plug-in being closed by its host while a box waits. The
// Prompt calls return as soon as control is back in their boxes' event loops.
void CancelOpenPrompts();

// Before a plug-in shows a modal choice of its own (OK/Cancel) on the GUI thread: 1 when our
// host's answer script takes the preselected entry, 0 when it (or the host's closing) cancels
// the dialog, -1 when the dialog is to be shown.
int ScriptedChoice(const std::string& Title);

using PromptResponder = std::function<PromptAnswer(const PromptRequest&)>;
// Tests answer prompts here; an empty responder restores the box (or the stderr line).
void SetPromptResponder(PromptResponder Responder);

// Blocks the calling thread for Milliseconds (device settling times between writes).
void Pause(int Milliseconds);

using PauseHook = std::function<void(int Milliseconds)>;
// Tests record pauses here instead of sleeping; an empty hook restores the real sleep.
void SetPauseHook(PauseHook Hook);

// "Ok", "Cancel", "Retry", "Yes", "No": for logs and test messages.
const char* PromptAnswerName(PromptAnswer Answer);

}  // namespace extio
