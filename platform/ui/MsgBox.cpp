/*
 * Answers message boxes from a responder, the answer script, the closing state, a real dialog or
 * the default, in that order, and logs the result. Real boxes are listed in OpenBoxes while they
 * run, so code handling an exit or a plug-in's cancel can click a button on them from outside.
 * PostMsgBox defers a box to the event loop and waits while a NoticeHold exists. Plug-ins reach
 * the same machinery through a table of function pointers stored on the application object. The
 * shared state is unsynchronised, so the work stays on the GUI thread and PostMsgBox moves there
 * when called elsewhere.
 */
#include "platform/ui/MsgBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "platform/ui/DialogScript.h"
#include "platform/ui/PluginDialogs.h"

namespace ui {

namespace {

constexpr const char* ApplicationTitle = "OrvikSDR";

MsgBoxResponder& Responder() {
    static MsgBoxResponder R;
    return R;
}

struct ButtonMap {
    int Result;
    QMessageBox::StandardButton Button;
};
// One table serves both directions. An unknown result maps to NoButton and an unknown button to 0,
// which ShowRealBox reads as no choice made.
constexpr ButtonMap Buttons[] = {
    {vbOK, QMessageBox::Ok},       {vbCancel, QMessageBox::Cancel}, {vbAbort, QMessageBox::Abort},
    {vbRetry, QMessageBox::Retry}, {vbIgnore, QMessageBox::Ignore}, {vbYes, QMessageBox::Yes},
    {vbNo, QMessageBox::No},
};

QMessageBox::StandardButton ToButton(int Result) {
    for (const ButtonMap& B : Buttons)
        if (B.Result == Result) return B.Button;
    return QMessageBox::NoButton;
}

int FromButton(QMessageBox::StandardButton Button) {
    for (const ButtonMap& B : Buttons)
        if (B.Button == Button) return B.Result;
    return 0;
}

QMessageBox::Icon ToIcon(int Style) {
    // The icon is one number held in these three bits, not separate flags, so it is compared
    // whole: 0x124 & 0x70 leaves 0x20.
    switch (Style & 0x70) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Once set, it stays set until ResetClosingForExit, and boxes without a responder or script are
// answered without being shown.
bool Closing = false;
std::vector<QMessageBox*> OpenBoxes;
bool AskedByPlugin = false;  // the box being made is a plug-in's

// The answer of a box closed because the process ends.
int ClosingAnswer(int Style) {
    // A box that offers Cancel gets Cancel even when another button is its default; a Yes/No box
    // gets its default.
    const std::vector<int> Offered = MsgBoxButtonsOffered(Style);
    if (std::find(Offered.begin(), Offered.end(), vbCancel) != Offered.end()) return vbCancel;
    return MsgBoxDefaultResult(Style);
}

void CloseForExit(QMessageBox& Box, int Style) {
    // A click, unlike a plain close, ends exec() with clickedButton() set, so ShowRealBox reads
    // this answer just as it reads the user's.
    if (QAbstractButton* B = Box.button(ToButton(ClosingAnswer(Style)))) B->click();
}

// Lists a box while it is on screen, so a termination signal can close it.
class OpenBox {
public:
    explicit OpenBox(QMessageBox& Box) : Shown(&Box) { OpenBoxes.push_back(Shown); }
    ~OpenBox() { std::erase(OpenBoxes, Shown); }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;

private:
    QMessageBox* Shown;
};

int ShowRealBox(const MsgBoxRequest& R) {
    QString Text = QString::fromStdString(R.Prompt);
    // Pairs go first: replacing lone carriage returns before them would turn "a\r\nb" into a text
    // with an empty line between a and b.
    Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox Box(ToIcon(R.Buttons), QString::fromStdString(R.Title), Text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Prompts that contain markup are shown literally; the default format would guess and might
    // render them as rich text.
    Box.setTextFormat(Qt::PlainText);
    const std::vector<int> Offered = MsgBoxButtonsOffered(R.Buttons);
    for (const int Result : Offered) Box.addButton(ToButton(Result));
    Box.setDefaultButton(ToButton(MsgBoxDefaultResult(R.Buttons)));
    // Code that closes a box from outside has just its pointer, so the style needed to work out
    // the answer is kept on the box.
    Box.setProperty("OrvikButtons", R.Buttons);
    Box.setProperty("OrvikPluginBox", AskedByPlugin);
    AskedByPlugin = false;  // a box its handlers open meanwhile is the host's own
    // Declared after Box and therefore destroyed before it, so OpenBoxes does not keep a pointer
    // to a destroyed box.
    OpenBox Registered(Box);
    Box.exec();
    const int Chosen = FromButton(Box.standardButton(Box.clickedButton()));
    // Closed without a button (no escape button in the set): the default, as Enter would give.
    return Chosen ? Chosen : MsgBoxDefaultResult(R.Buttons);
}

}  // namespace

int MsgBox(std::string_view Prompt, int Buttons, std::string_view Title) {
    MsgBoxRequest Shown{std::string(Prompt), Buttons, Title.empty() ? std::string(ApplicationTitle) : std::string(Title)};
    int Result = 0;
    std::string_view Source;
    const int Default = MsgBoxDefaultResult(Buttons);
    // Tested before Closing, so a responder or an active script still decides while the process is
    // ending.
    if (Responder()) {
        const MsgBoxResponder Answer = Responder();  // the responder may replace itself
        Result = Answer(Shown);
        Source = "responder";
    } else if (const detail::ScriptAnswer S = detail::NextScriptAnswer(); S.Active) {
        const std::vector<int> Offered = MsgBoxButtonsOffered(Buttons);
        const int Given = MsgBoxResultFromAnswer(S.Answer);
        if (S.Exhausted || detail::IsDefaultAnswer(S.Answer)) {
            Result = Default;
            Source = "script-default";
        } else if (Given != 0 && std::find(Offered.begin(), Offered.end(), Given) != Offered.end()) {
            Result = Given;
            // The answer counts only if this box offers it: a Yes given to a box with just OK
            // falls to the branch below, which returns the default but logs "script-invalid".
            Source = "script";
        } else {
            Result = Default;
            Source = "script-invalid";
        }
    } else if (Closing) {
        Result = ClosingAnswer(Buttons);
        Source = "closing";
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        Result = ShowRealBox(Shown);
        // Read again after the box ends, because closing may have begun while it was open and
        // clicked its button.
        Source = Closing ? "closing" : "dialog";
    } else {
        Result = Default;
        Source = "no-application";
    }
    detail::AppendToLog(MsgBoxRecord(Shown, Result, Source));
    return Result;
}

void SetMsgBoxResponder(MsgBoxResponder NewResponder) { Responder() = std::move(NewResponder); }

// Modal dialogs on screen other than our message boxes: the common dialogs.
static std::vector<QDialog*> OpenCommonDialogs() {
    std::vector<QDialog*> Found;
    // Hidden and non-modal dialogs are passed over, and message boxes are left out because
    // OpenBoxes already tracks ours.
    for (QWidget* W : QApplication::topLevelWidgets()) {
        auto* Dialog = qobject_cast<QDialog*>(W);
        if (Dialog != nullptr && Dialog->isVisible() && Dialog->isModal() && qobject_cast<QMessageBox*>(W) == nullptr)
            Found.push_back(Dialog);
    }
    return Found;
}

void CloseMessageBoxesForExit() {
    // Set before anything is closed, so a box that a handler tries to open meanwhile is answered
    // at once instead of appearing.
    Closing = true;
    // Walks a copy, since a click can run handlers that change OpenBoxes.
    for (QMessageBox* Box : std::vector<QMessageBox*>(OpenBoxes)) CloseForExit(*Box, Box->property("OrvikButtons").toInt());
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (QDialog* Dialog : OpenCommonDialogs()) Dialog->reject();
}

namespace {

// A count, so holds may nest; posted boxes wait until the last one is gone.
int NoticeHolds = 0;
std::function<void()>& BeforePostedBoxes() {
    static std::function<void()> Hook;
    return Hook;
}

struct PostedBox {
    std::string Prompt;
    int Buttons = vbOKOnly;
    std::string Title;
    QPointer<QObject> Context;
    // Tells a box posted without a context from one whose context was destroyed, as Context is
    // null in both cases.
    bool HasContext = false;
    std::function<void()> BeforeShowing;
};

void ShowWhenFree(PostedBox Box, int Delay = 0) {
    QCoreApplication* App = QCoreApplication::instance();
    // With no event loop to wait for, the box is answered immediately, without regard to holds or
    // the BeforePostedBoxes hook.
    if (App == nullptr) {
        if (Box.BeforeShowing) Box.BeforeShowing();
        MsgBox(Box.Prompt, Box.Buttons, Box.Title);
        return;
    }
    QObject* Receiver = Box.HasContext ? Box.Context.data() : App;
    if (Receiver == nullptr) return;  // its context has gone
    // Even a delay of 0 waits for the event loop. Qt drops the call if Receiver is destroyed first
    // and runs it in Receiver's thread, so a context must live on the GUI thread.
    QTimer::singleShot(Delay, Receiver, [Box = std::move(Box)]() mutable {
        // A hold is released within the same pass of the event loop that made it; one still
        // held lives lower on the stack, under this event loop: look again shortly.
        if (NoticeHolds > 0) {
            // The 20 ms pause keeps a long hold from spinning the event loop, and each retry
            // checks the context again.
            ShowWhenFree(std::move(Box), 20);
            return;
        }
        // The hook is copied first, so it may replace itself while running. It comes before the
        // box's own BeforeShowing.
        if (const std::function<void()> Before = BeforePostedBoxes()) Before();
        if (Box.BeforeShowing) Box.BeforeShowing();
        MsgBox(Box.Prompt, Box.Buttons, Box.Title);
    });
}

}  // namespace

void SetBeforePostedBoxes(std::function<void()> Hook) { BeforePostedBoxes() = std::move(Hook); }

NoticeHold::NoticeHold() { ++NoticeHolds; }
NoticeHold::~NoticeHold() { --NoticeHolds; }
bool NoticeHold::Held() { return NoticeHolds > 0; }

void PostMsgBox(std::string Prompt, int Buttons, std::string Title, QObject* Context, std::function<void()> BeforeShowing) {
    PostedBox Box{std::move(Prompt), Buttons, std::move(Title), Context, Context != nullptr, std::move(BeforeShowing)};
    QCoreApplication* App = QCoreApplication::instance();
    if (App != nullptr && QThread::currentThread() != App->thread()) {
        // A worker thread may have no event loop to run a timer, so the box is handed to the
        // application's thread and scheduled there.
        QMetaObject::invokeMethod(App, [Box = std::move(Box)]() mutable { ShowWhenFree(std::move(Box)); }, Qt::QueuedConnection);
        return;
    }
    ShowWhenFree(std::move(Box));
}

int OpenModalDialogs() {
    const size_t Dialogs = qobject_cast<QApplication*>(QCoreApplication::instance()) ? OpenCommonDialogs().size() : 0;
    // The two groups do not overlap, so no box is counted twice.
    return static_cast<int>(OpenBoxes.size() + Dialogs);
}

namespace {

int PluginMsgBox(const char* Prompt, int Style, const char* Title) {
    AskedByPlugin = true;
    // Null strings become empty ones, and an empty title then shows the application's.
    const int Result = MsgBox(Prompt != nullptr ? Prompt : "", Style, Title != nullptr ? Title : "");
    // ShowRealBox clears the flag itself, but a box answered by a responder, a script or closing
    // never gets there and would leave it set for the next box.
    AskedByPlugin = false;
    return Result;
}

void CancelPluginBoxes() {
    for (QMessageBox* Box : std::vector<QMessageBox*>(OpenBoxes))
        if (Box->property("OrvikPluginBox").toBool()) CloseForExit(*Box, Box->property("OrvikButtons").toInt());
}

// Returns 1 to accept and 0 to cancel. With no active script and no closing under way it returns
// -1 and logs nothing, leaving the choice to the caller. The message-box responder is not
// consulted.
int PluginScriptedChoice(const char* Title) {
    std::string_view Source;
    bool Take = false;
    if (const detail::ScriptAnswer S = detail::NextScriptAnswer(); S.Active) {
        Take = !S.Exhausted && MsgBoxResultFromAnswer(S.Answer) == vbOK;
        Source = S.Exhausted || detail::IsDefaultAnswer(S.Answer) ? "script-default" : "script";
    } else if (Closing) {
        Source = "closing";
    } else {
        return -1;
    }
    detail::AppendToLog(std::string(R"({"kind":"choice","title":)") + JsonQuote(Title != nullptr ? Title : "") +
                        R"(,"answer":")" + (Take ? "ok" : "cancel") + R"(","source":")" + std::string(Source) + "\"}");
    return Take ? 1 : 0;
}

// Static storage keeps the table's address valid for as long as plug-ins may hold it.
const PluginDialogService PluginService{1, PluginMsgBox, CancelPluginBoxes, PluginScriptedChoice};

// Plug-ins find the service on the application object as soon as there is one.
void OfferServiceToPlugins() {
    // The address travels as an integer, so a reader has to cast it back to a pointer to this same
    // const type.
    QCoreApplication::instance()->setProperty(PluginDialogProperty,
                                              QVariant::fromValue(reinterpret_cast<quintptr>(&PluginService)));
}

}  // namespace

// Qt runs this while the application object is being constructed, when instance() is already set.
Q_COREAPP_STARTUP_FUNCTION(OfferServiceToPlugins)

MsgBoxResponder detail::MenuResponder() { return Responder(); }

// Lets InputBox follow the same closing state as the message boxes.
bool detail::ClosingForExit() { return Closing; }

void detail::ResetClosingForExit() { Closing = false; }

}  // namespace ui
