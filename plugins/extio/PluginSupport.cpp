/*
 * Routes a plug-in's questions and waits to whatever can handle them in the current process. A
 * question goes first to an installed responder; failing that, a caller off the GUI thread gets a
 * stderr line and the default answer, and one on it gets the host's box service or else a
 * QMessageBox. The mapping functions translate between this interface's enums and Qt's buttons or
 * the host's numbers. Boxes on screen are listed while they wait, which lets a cancel request made
 * from their event loops reach them.
 */
#include "plugins/extio/PluginSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/PluginDialogs.h"

namespace extio {

namespace {

// Hooks are set by tests while a plug-in may be pausing on another thread.
std::mutex HookLock;
PromptResponder Responder;
PauseHook PauseRecorder;

// Boxes on screen now, innermost last (GUI thread only). Box is null for one the host shows.
struct OpenBox {
    QPointer<QMessageBox> Box;
    // Set by CancelOpenPrompts and read by Prompt once its box has returned; it overrides whatever
    // result the box gave.
    bool Cancelled = false;
};
// Points at locals of running Prompt calls, so each entry must be removed before its call returns.
// It needs no lock because it is touched only after a GuiThread() check.
std::vector<OpenBox*> OpenBoxes;

QMessageBox::StandardButton ButtonOf(PromptAnswer Answer) {
    switch (Answer) {
    case PromptAnswer::Ok: return QMessageBox::Ok;
    case PromptAnswer::Cancel: return QMessageBox::Cancel;
    case PromptAnswer::Retry: return QMessageBox::Retry;
    case PromptAnswer::Yes: return QMessageBox::Yes;
    case PromptAnswer::No: return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

QMessageBox::StandardButtons ButtonsOf(PromptButtons Buttons) {
    switch (Buttons) {
    case PromptButtons::Ok: return QMessageBox::Ok;
    case PromptButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case PromptButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon IconOf(PromptIcon Icon) {
    switch (Icon) {
    case PromptIcon::None: return QMessageBox::NoIcon;
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Critical: return QMessageBox::Critical;
    case PromptIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

PromptAnswer AnswerOf(int Button, PromptAnswer Fallback) {
    switch (Button) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Cancel: return PromptAnswer::Cancel;
    case QMessageBox::Retry: return PromptAnswer::Retry;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    default: return Fallback;  // closed some other way
    }
}

// The answer a box gives when it is closed without a button: its Cancel (or No), else Default.
PromptAnswer EscapeAnswer(const PromptRequest& Request) {
    switch (Request.Buttons) {
    case PromptButtons::OkCancel:
    case PromptButtons::RetryCancel:
    case PromptButtons::YesNoCancel: return PromptAnswer::Cancel;
    case PromptButtons::YesNo: return PromptAnswer::No;
    case PromptButtons::Ok: return PromptAnswer::Ok;
    }
    return Request.Default;
}

// The host's box styles (vbOKOnly.., vbCritical.., vbDefaultButton2/3), as its service takes them.
int HostStyleOf(const PromptRequest& Request) {
    struct Set {
        PromptButtons Buttons;
        int Style;
        PromptAnswer Shown[3];
        // Keeps the search below off the unused tail of Shown, whose zero-initialised entries
        // equal PromptAnswer::Ok and could match by mistake.
        int Count;
    };
    static constexpr Set Sets[] = {
        {PromptButtons::Ok, 0, {PromptAnswer::Ok}, 1},
        {PromptButtons::OkCancel, 1, {PromptAnswer::Ok, PromptAnswer::Cancel}, 2},
        {PromptButtons::YesNoCancel, 3, {PromptAnswer::Yes, PromptAnswer::No, PromptAnswer::Cancel}, 3},
        {PromptButtons::YesNo, 4, {PromptAnswer::Yes, PromptAnswer::No}, 2},
        {PromptButtons::RetryCancel, 5, {PromptAnswer::Retry, PromptAnswer::Cancel}, 2},
    };
    int Style = 0;
    for (const Set& S : Sets) {
        if (S.Buttons != Request.Buttons) continue;
        Style = S.Style;
        // The first button needs no offset, so the search starts at 1. YesNoCancel with Default No
        // gives 3 + 256 = 259, with Cancel 3 + 512 = 515. A Default outside the set adds nothing.
        for (int I = 1; I < S.Count; ++I)
            if (S.Shown[I] == Request.Default) Style += 256 * I;  // vbDefaultButton2, 3
    }
    // Icon values fall between the button sets (0 to 5) and the default offsets (256, 512), so the
    // sums stay distinct: RetryCancel, Default Cancel, Critical is 5 + 256 + 16 = 277.
    switch (Request.Icon) {
    case PromptIcon::Critical: return Style + 16;
    case PromptIcon::Question: return Style + 32;
    case PromptIcon::Warning: return Style + 48;
    case PromptIcon::Information: return Style + 64;
    case PromptIcon::None: break;
    }
    return Style;
}

// Result follows the MsgBox numbering. Its 3 (Abort) and 5 (Ignore) have no PromptAnswer and take
// Fallback like any other number.
PromptAnswer AnswerOfHost(int Result, PromptAnswer Fallback) {
    switch (Result) {
    case 1: return PromptAnswer::Ok;
    case 2: return PromptAnswer::Cancel;
    case 4: return PromptAnswer::Retry;
    case 6: return PromptAnswer::Yes;
    case 7: return PromptAnswer::No;
    default: return Fallback;
    }
}

std::string OneLine(std::string Text) {
    for (char& C : Text)
        if (C == '\n' || C == '\r') C = ' ';
    return Text;
}

}  // namespace

// The cast rejects a plain QCoreApplication, which cannot carry widgets; with no application at
// all the null test ends the check first.
bool GuiThread() {
    const QCoreApplication* App = QCoreApplication::instance();
    return App && qobject_cast<const QApplication*>(App) && QThread::currentThread() == App->thread();
}

PromptAnswer Prompt(const PromptRequest& Request) {
    PromptResponder Answerer;
    {
        // The responder is copied here and called after the lock is released, so it may itself
        // call Prompt or SetPromptResponder without deadlocking.
        std::lock_guard Guard(HookLock);
        Answerer = Responder;
    }
    if (Answerer) return Answerer(Request);
    if (!GuiThread()) {
        std::fprintf(stderr, "%s: %s\n", Request.Caption.c_str(), OneLine(Request.Text).c_str());
        std::fflush(stderr);
        return Request.Default;
    }
    // Our own program's box service answers it: its script, its log, and its close on a
    // termination signal reach this box too.
    if (const ui::PluginDialogService* Host = ui::HostPluginDialogs()) {
        // Box stays null, which tells CancelOpenPrompts to end this one through the host's
        // service.
        OpenBox Shown;
        OpenBoxes.push_back(&Shown);
        const int Result = Host->MsgBox(Request.Text.c_str(), HostStyleOf(Request), Request.Caption.c_str());
        std::erase(OpenBoxes, &Shown);
        if (Shown.Cancelled) return EscapeAnswer(Request);
        return AnswerOfHost(Result, EscapeAnswer(Request));
    }
    QMessageBox Box(IconOf(Request.Icon), QString::fromStdString(Request.Caption),
                    QString::fromStdString(Request.Text), ButtonsOf(Request.Buttons));
    // button() gives null when Default is not in the button set; the choice is then left to Qt.
    if (QAbstractButton* Preselected = Box.button(ButtonOf(Request.Default)))
        Box.setDefaultButton(qobject_cast<QPushButton*>(Preselected));
    OpenBox Shown{&Box};
    OpenBoxes.push_back(&Shown);
    const int Button = Box.exec();
    std::erase(OpenBoxes, &Shown);
    // reject() ends the box without a click, so the flag decides here and not Button.
    if (Shown.Cancelled) return EscapeAnswer(Request);
    return AnswerOf(Button, EscapeAnswer(Request));
}

// Only asks the boxes to end. Their entries stay listed until each Prompt call resumes and removes
// its own.
void CancelOpenPrompts() {
    if (!GuiThread()) return;
    bool HostBoxes = false;
    for (OpenBox* Shown : OpenBoxes) {
        Shown->Cancelled = true;
        if (Shown->Box) Shown->Box->reject();
        else HostBoxes = true;
    }
    if (HostBoxes)
        if (const ui::PluginDialogService* Host = ui::HostPluginDialogs()) Host->CancelPluginBoxes();
}

// Off the GUI thread or without a host service there is no script to ask, which also gives -1.
int ScriptedChoice(const std::string& Title) {
    if (!GuiThread()) return -1;
    const ui::PluginDialogService* Host = ui::HostPluginDialogs();
    return Host != nullptr ? Host->ScriptedChoice(Title.c_str()) : -1;
}

void SetPromptResponder(PromptResponder NewResponder) {
    std::lock_guard Guard(HookLock);
    Responder = std::move(NewResponder);
}

void Pause(int Milliseconds) {
    // Neither the hook nor the sleep runs under HookLock, so a long pause does not hold up other
    // threads.
    PauseHook Recorder;
    {
        std::lock_guard Guard(HookLock);
        Recorder = PauseRecorder;
    }
    if (Recorder) {
        Recorder(Milliseconds);
        return;
    }
    if (Milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

void SetPauseHook(PauseHook Hook) {
    std::lock_guard Guard(HookLock);
    PauseRecorder = std::move(Hook);
}

const char* PromptAnswerName(PromptAnswer Answer) {
    switch (Answer) {
    case PromptAnswer::Ok: return "Ok";
    case PromptAnswer::Cancel: return "Cancel";
    case PromptAnswer::Retry: return "Retry";
    case PromptAnswer::Yes: return "Yes";
    case PromptAnswer::No: return "No";
    }
    return "?";
}

}  // namespace extio
