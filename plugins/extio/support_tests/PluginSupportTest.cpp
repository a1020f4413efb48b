// The plug-in support routines: where widgets may be made, prompts with and without a GUI
// thread, and pauses that tests record instead of sleeping.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "plugins/extio/PluginSupport.h"

namespace {

using extio::PromptAnswer;
using extio::PromptButtons;

// Runs Work on a new thread and joins it, so reference captures outlive the thread and the result
// is complete before it is read.
template <typename T>
T OnOtherThread(const std::function<T()>& Work) {
    std::optional<T> Result;
    std::thread Worker([&] { Result = Work(); });
    Worker.join();
    return *Result;
}

// Runs Act on the first modal box once it is up (from the box's own event loop).
void WhenBoxShows(std::function<void(QMessageBox&)> Act) {
    // Must be set up before the blocking Prompt call, whose event loop then drives the timer. It
    // lives on the heap because this function returns before it fires.
    auto* Poll = new QTimer;
    QObject::connect(Poll, &QTimer::timeout, [Poll, Act] {
        if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Stopped before Act runs, so a nested event loop cannot trigger it again. Deletion is
            // deferred because this lambda belongs to the timer's connection and is still running.
            Poll->stop();
            Poll->deleteLater();
            Act(*Box);
        }
    });
    Poll->start(10);
}

// Needs a QApplication created on the thread that runs the tests.
TEST(PluginSupport, WidgetsOnlyOnTheApplicationThread) {
    EXPECT_TRUE(extio::GuiThread());
    EXPECT_FALSE(OnOtherThread<bool>([] { return extio::GuiThread(); }));
}

struct WindowlessCase {
    PromptButtons Buttons;
    PromptAnswer Default;
};

// The three cases use different defaults, so a fixed answer could not pass.
TEST(PluginSupport, WindowlessPromptWritesOneLineAndGivesTheDefault) {
    for (const WindowlessCase& C : {WindowlessCase{PromptButtons::RetryCancel, PromptAnswer::Cancel},
                                    WindowlessCase{PromptButtons::Ok, PromptAnswer::Ok},
                                    WindowlessCase{PromptButtons::YesNo, PromptAnswer::No}}) {
        testing::internal::CaptureStderr();
        const PromptAnswer Answer = OnOtherThread<PromptAnswer>([&] {
            return extio::Prompt({"Error", "Device not found.  \nCheck the cable", C.Buttons,
                                  extio::PromptIcon::Critical, C.Default});
        });
        const std::string Line = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Answer, C.Default) << extio::PromptAnswerName(C.Default);
        // The text already has two blanks before its line break, and the break becomes the third.
        EXPECT_EQ(Line, "Error: Device not found.   Check the cable\n");
    }
}

TEST(PluginSupport, BoxOnTheGuiThreadShowsTextButtonsAndDefault) {
    // Copied out while the box is up, because it no longer exists once Prompt returns.
    struct Seen {
        QString Title, Text;
        QMessageBox::StandardButtons Buttons;
        QMessageBox::StandardButton Default = QMessageBox::NoButton;
    } Shown;
    WhenBoxShows([&](QMessageBox& Box) {
        Shown = {Box.windowTitle(), Box.text(), Box.standardButtons(),
                 Box.standardButton(Box.defaultButton())};
        // Retry differs from the Default, so the answer must come from this click, which also ends
        // the box's loop.
        Box.button(QMessageBox::Retry)->click();
    });
    const PromptAnswer Answer = extio::Prompt({"Error", "Not found.\nTry again", PromptButtons::RetryCancel,
                                               extio::PromptIcon::Critical, PromptAnswer::Cancel});
    EXPECT_EQ(Answer, PromptAnswer::Retry);
    EXPECT_EQ(Shown.Title, "Error");
    EXPECT_EQ(Shown.Text, "Not found.\nTry again");
    EXPECT_EQ(Shown.Buttons, QMessageBox::Retry | QMessageBox::Cancel);
    EXPECT_EQ(Shown.Default, QMessageBox::Cancel);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Default is Retry, so an answer of Cancel can only come from the escape path.
TEST(PluginSupport, BoxClosedWithEscapeAnswersCancel) {
    WhenBoxShows([](QMessageBox& Box) {
        // Sent straight to the box, so the test does not depend on which window has keyboard
        // focus.
        QKeyEvent Escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&Box, &Escape);
    });
    EXPECT_EQ(extio::Prompt({"Q", "Go on?", PromptButtons::RetryCancel, extio::PromptIcon::None,
                             PromptAnswer::Retry}),
              PromptAnswer::Cancel);
}

// A host closing the plug-in from a timer while its box waits for the user.
TEST(PluginSupport, OpenBoxesAreCancelledOnRequest) {
    // Runs inside the waiting box's event loop, while Prompt still has its entry in the list of
    // open boxes.
    WhenBoxShows([](QMessageBox&) { extio::CancelOpenPrompts(); });
    EXPECT_EQ(extio::Prompt({"Error", "Not found", PromptButtons::RetryCancel, {}, PromptAnswer::Retry}),
              PromptAnswer::Cancel);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    extio::CancelOpenPrompts();  // none open: nothing to do
    // A cancel must not carry over: the flag belongs to one Prompt call, so this later box answers
    // with its own click.
    WhenBoxShows([](QMessageBox& Box) { Box.button(QMessageBox::Yes)->click(); });
    EXPECT_EQ(extio::Prompt({"Q", "Sure?", PromptButtons::YesNo, {}, PromptAnswer::No}), PromptAnswer::Yes);
}

TEST(PluginSupport, ResponderAnswersOnAnyThreadAndNothingIsShown) {
    std::vector<std::string> Asked;
    // Asked needs no lock although a worker also fills it, since OnOtherThread joins that worker
    // before the test goes on.
    extio::SetPromptResponder([&](const extio::PromptRequest& R) {
        Asked.push_back(R.Caption + "|" + R.Text);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        return PromptAnswer::Retry;
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(extio::Prompt({"A", "gui", PromptButtons::RetryCancel, {}, PromptAnswer::Cancel}),
              PromptAnswer::Retry);
    EXPECT_EQ(OnOtherThread<PromptAnswer>([] {
                  return extio::Prompt({"B", "worker", PromptButtons::RetryCancel, {}, PromptAnswer::Cancel});
              }),
              PromptAnswer::Retry);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The responder holds a reference to Asked, so it must be gone before this test returns or
    // later prompts would use a dead vector.
    extio::SetPromptResponder({});
    EXPECT_EQ(Asked, (std::vector<std::string>{"A|gui", "B|worker"}));
}

TEST(PluginSupport, PausesAreRecordedByTheHookOrSlept) {
    std::vector<int> Recorded;
    extio::SetPauseHook([&](int Ms) { Recorded.push_back(Ms); });
    const auto Start = std::chrono::steady_clock::now();
    extio::Pause(50);
    extio::Pause(10000);
    // A real sleep would take over ten seconds, so staying under five shows the long pause was
    // only recorded.
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5));
    EXPECT_EQ(Recorded, (std::vector<int>{50, 10000}));

    extio::SetPauseHook({});
    const auto Slept = std::chrono::steady_clock::now();
    extio::Pause(20);
    // Only a lower bound is checked, because a sleep may last longer than asked on a busy machine.
    EXPECT_GE(std::chrono::steady_clock::now() - Slept, std::chrono::milliseconds(20));
    // Still the two earlier entries: the real sleep must not reach the removed hook.
    EXPECT_EQ(Recorded.size(), 2u);
}

}  // namespace
