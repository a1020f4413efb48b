// The window's key preview, characters of key strokes, double-clicks, the combo box's keys
// and focus, pop-up menus and the dial that goes round.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDial>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/DialogScript.h"
#include "platform/ui/Form.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/InputBox.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextControls.h"
#include "platform/ui/Units.h"
#include "tests/support/TestSupport.h"

namespace {

// Sends made-up events straight to a widget, so the tests need neither the keyboard focus nor a
// real mouse.
class KeyPreview : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(F.Load()); }
    void TearDown() override {
        F.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // sendEvent is synchronous: the handlers have run when it returns. With the default empty text
    // the character has to be worked out from the key and modifiers.
    static void Key(QWidget* W, int QtKey, Qt::KeyboardModifiers Mods, const QString& Text = {}) {
        QKeyEvent E(QEvent::KeyPress, QtKey, Mods, Text);
        QCoreApplication::sendEvent(W, &E);
    }
    static void Mouse(QWidget* W, QEvent::Type Type) {
        const QPointF At(3, 3);
        QMouseEvent E(Type, At, W->mapToGlobal(At), Qt::LeftButton,
                      Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(W, &E);
    }
    ui::Form F{"frmKeys"};
};

TEST_F(KeyPreview, EachStrokeGoesToWindowThenControlDownThenPress) {
    ui::Frame Fr(F, "frAGC");
    ui::PictureBox P(Fr, "picFreqDisp");
    // One log shared by the window, frame and picture, so the order between them is checked as
    // well as the content.
    std::vector<std::string> Seen;
    F.SetKeyPreview(true);
    F.OnKeyDown = [&](int Code, int Shift) { Seen.push_back("form down " + std::to_string(Code) + "/" + std::to_string(Shift)); };
    F.OnKeyPress = [&](int Ch) { Seen.push_back("form press " + std::to_string(Ch)); };
    P.OnKeyDown = [&](int Code, int) { Seen.push_back("pic down " + std::to_string(Code)); };
    P.OnKeyPress = [&](int Ch) { Seen.push_back("pic press " + std::to_string(Ch)); };
    // Qt offers a key event that a widget does not accept to its parent, so the frame would appear
    // in the log if the stroke leaked upwards.
    Fr.OnKeyDown = [&](int, int) { Seen.push_back("frame down"); };
    Key(P.Widget(), Qt::Key_A, Qt::NoModifier, "a");
    Key(P.Widget(), Qt::Key_Up, Qt::NoModifier);
    // No text is passed, so the 6 comes from F being the sixth letter. The 2 in the window's entry
    // is the Ctrl bit.
    Key(P.Widget(), Qt::Key_F, Qt::ControlModifier);
    const std::vector<std::string> Want = {
        "form down 65/0", "pic down 65", "form press 97", "pic press 97",  // a letter
        "form down 38/0", "pic down 38",                                    // no character
        "form down 70/2", "pic down 70", "form press 6",  "pic press 6",    // Ctrl+F
    };
    EXPECT_EQ(Seen, Want) << "the frame the stroke passes up through sees nothing";
    Seen.clear();
    F.SetKeyPreview(false);
    Key(P.Widget(), Qt::Key_B, Qt::NoModifier, "b");
    // Guards the two reads below. Entries after the second are left open.
    ASSERT_GE(Seen.size(), 2u);
    EXPECT_EQ(Seen[0], "pic down 66") << "without preview the window sees nothing";
    EXPECT_EQ(Seen[1], "pic press 98");
}

TEST_F(KeyPreview, AWindowHandlerMayCloseTheWindow) {
    ui::PictureBox P(F, "picScope");
    int ControlKeys = 0;
    F.SetKeyPreview(true);
    // The form loses its widgets while the stroke is still being delivered, so delivery must stop
    // there and not go on to the picture.
    F.OnKeyDown = [&](int, int) { F.Unload(); };
    P.OnKeyDown = [&](int, int) { ++ControlKeys; };
    Key(P.Widget(), Qt::Key_Q, Qt::NoModifier, "q");
    EXPECT_EQ(ControlKeys, 0);
    EXPECT_FALSE(F.IsLoaded());
}

TEST(KeyCharacter, LettersControlsAndTypedText) {
    // Shift holds bit 1 for Shift and bit 2 for Ctrl, so 3 is both. Want is 0 where a stroke makes
    // no character.
    struct Case {
        int QtKey;
        int Shift;
        const char* Text;
        int Want;
    };
    // Typed text decides when it is there: key 2 with a quote mark as text gives the quote. With
    // empty text the key decides: Z gives 'z', Ctrl+N gives 14 for the fourteenth letter, and
    // arrows, function keys and Shift alone give 0.
    const Case Cases[] = {
        {Qt::Key_A, 0, "a", 'a'},       {Qt::Key_A, 1, "A", 'A'},     {Qt::Key_Z, 0, "", 'z'},
        {Qt::Key_F, 2, "\x06", 6},      {Qt::Key_N, 2, "", 14},       {Qt::Key_V, 3, "", 22},
        {Qt::Key_Return, 0, "\r", 13},  {Qt::Key_Enter, 0, "", 13},   {Qt::Key_Escape, 0, "", 27},
        {Qt::Key_Backspace, 0, "", 8},  {Qt::Key_Space, 0, " ", 32},  {Qt::Key_7, 0, "7", '7'},
        {Qt::Key_7, 0, "", '7'},        {Qt::Key_Period, 0, "", '.'}, {Qt::Key_Up, 0, "", 0},
        {Qt::Key_F5, 0, "", 0},         {Qt::Key_Shift, 1, "", 0},    {Qt::Key_2, 1, "\"", '"'},
    };
    for (const Case& C : Cases) EXPECT_EQ(ui::KeyCharacter(C.QtKey, C.Shift, C.Text), C.Want) << C.QtKey << "/" << C.Shift;
}

TEST_F(KeyPreview, DoubleClickIsOneClickThenADoubleClick) {
    ui::Label L(F, "lbl7Seg");
    ui::PictureBox Image(F, "imgTuneStepLock");
    std::vector<std::string> Seen;
    L.OnClick = [&] { Seen.push_back("click"); };
    L.OnDblClick = [&] { Seen.push_back("double"); };
    Image.OnDblClick = [&] { Seen.push_back("image double"); };
    // These are the four events Qt sends for a double-click: its second press arrives as a
    // double-click event. The release after that must not count as another click.
    for (QWidget* W : {L.Widget(), Image.Widget()}) {
        Mouse(W, QEvent::MouseButtonPress);
        Mouse(W, QEvent::MouseButtonRelease);
        Mouse(W, QEvent::MouseButtonDblClick);
        Mouse(W, QEvent::MouseButtonRelease);
    }
    // A plain click afterwards must work again, so the double-click may leave no state behind that
    // swallows a release.
    Mouse(L.Widget(), QEvent::MouseButtonPress);
    Mouse(L.Widget(), QEvent::MouseButtonRelease);
    EXPECT_EQ(Seen, (std::vector<std::string>{"click", "double", "image double", "click"}));
}

TEST_F(KeyPreview, ComboBoxReportsKeysAndLosingTheFocus) {
    ui::ComboBox Box(F, "cboTuningSteps");
    ui::PictureBox Other(F, "picFreqDisp");
    F.Show();
    std::vector<int> Keys;
    int Lost = 0;
    Box.OnKeyPress = [&](int Ch) { Keys.push_back(Ch); };
    Box.OnLostFocus = [&] { ++Lost; };
    // No text is sent, so the 27 is derived from the Escape key itself.
    Key(Box.Widget(), Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(Keys, std::vector<int>{27});
    // Sent by hand, so the result does not depend on the desktop giving this window the focus.
    QFocusEvent Out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(Box.Widget(), &Out);
    EXPECT_EQ(Lost, 1);
}

TEST(PopupMenu, ChosenByResponderOrScriptAndLogged) {
    testsupport::TempDir Dir{"orvik-menu"};
    const std::string Log = (Dir.Path() / "boxes.log").string();
    // Set before the first menu so that each answer below is logged, and put back when the test
    // ends.
    testsupport::ScopedEnv LogEnv{"ORVIKSDR_MSGBOX_LOG", Log};
    const std::vector<std::string> Entries = {"Cancel", "-", "Set Tuning Rate", "Lock Tune Rate"};
    ui::MsgBoxRequest Asked;
    // The responder stands in for the user and keeps the request for the checks below. Its answer
    // counts entries from 1, while PopupMenu returns an index from 0, so 4 comes back as 3.
    ui::SetMsgBoxResponder([&](const ui::MsgBoxRequest& R) {
        Asked = R;
        return 4;
    });
    EXPECT_EQ(ui::PopupMenu("mnuVFOControl", Entries), 3);
    EXPECT_EQ(Asked.Buttons, ui::vbPopupMenu);
    EXPECT_EQ(Asked.Title, "mnuVFOControl");
    EXPECT_EQ(Asked.Prompt, "Cancel\n-\nSet Tuning Rate\nLock Tune Rate");
    // Answer 2 is index 1, the "-" entry, which gives the same -1 as choosing nothing.
    ui::SetMsgBoxResponder([](const ui::MsgBoxRequest&) { return 2; });
    EXPECT_EQ(ui::PopupMenu("mnuVFOControl", Entries), -1) << "a separator is never chosen";
    ui::SetMsgBoxResponder([](const ui::MsgBoxRequest&) { return 4; });
    // The flags run parallel to the entries, and the false one belongs to index 3, the entry
    // chosen by answer 4.
    EXPECT_EQ(ui::PopupMenu("mnuVFOControl", Entries, {true, true, true, false}), -1) << "a disabled entry";
    // Two flags for four entries: index 3 has no flag and can still be chosen.
    EXPECT_EQ(ui::PopupMenu("mnuVFOControl", Entries, {true, true}), 3) << "missing flags are enabled";
    ui::SetMsgBoxResponder(nullptr);
    {
        // Each call uses up one answer in order. Unlike the responder, "menu:2" names the index
        // from 0, so it returns 2; index 9 is past the four entries and gives -1.
        testsupport::ScopedEnv Script{"ORVIKSDR_MSGBOX_ANSWERS", "menu:2, cancel, menu:9"};
        // Must come after the variable is set, so that the answers are taken from the new script.
        ui::ResetAnswerScript();
        EXPECT_EQ(ui::PopupMenu("mnuVFOControl", Entries), 2);
        EXPECT_EQ(ui::PopupMenu("mnuVFOControl", Entries), -1);
        EXPECT_EQ(ui::PopupMenu("mnuVFOControl", Entries), -1) << "no such entry";
    }
    // Runs after the variable has been restored, so no script state from this test carries over to
    // the next.
    ui::ResetAnswerScript();
    const std::string Text = testsupport::ReadFile(Log);
    // The line breaks of the prompt are written as escapes, which keeps each record on one line.
    // The logged result is the returned index 3, not the responder's 4.
    EXPECT_NE(Text.find("{\"kind\":\"menu\",\"title\":\"mnuVFOControl\",\"prompt\":\"Cancel\\n-\\nSet Tuning Rate\\nLock "
                        "Tune Rate\",\"result\":3,\"source\":\"responder\"}\n"),
              std::string::npos)
        << Text;
    EXPECT_NE(Text.find("\"result\":2,\"source\":\"script\"}"), std::string::npos) << Text;
}

TEST(InputBox, TypedByResponderOrScriptAndLogged) {
    testsupport::TempDir Dir{"orvik-input"};
    const std::string Log = (Dir.Path() / "boxes.log").string();
    testsupport::ScopedEnv LogEnv{"ORVIKSDR_MSGBOX_LOG", Log};
    ui::MsgBoxRequest Asked;
    ui::SetMsgBoxResponder([&](const ui::MsgBoxRequest& R) {
        Asked = R;
        // The text is handed over while the box is being answered; the return value then says
        // whether it is accepted.
        ui::TypeIntoInputBox("Broadcast");
        return static_cast<int>(ui::vbOK);
    });
    EXPECT_EQ(ui::InputBox("Enter SubBand Name"), "Broadcast");
    EXPECT_EQ(Asked.Buttons, ui::vbInputBox);
    // No title was passed, so the box falls back to the program's own name.
    EXPECT_EQ(Asked.Title, "OrvikSDR");
    EXPECT_EQ(Asked.Prompt, "Enter SubBand Name");
    ui::SetMsgBoxResponder([](const ui::MsgBoxRequest&) { return static_cast<int>(ui::vbOK); });
    EXPECT_EQ(ui::InputBox("Name", "T", "kept"), "kept") << "nothing typed: the default";
    // Cancel wins over both the typed text and the default, and the result is empty.
    ui::SetMsgBoxResponder([](const ui::MsgBoxRequest&) {
        ui::TypeIntoInputBox("typed");
        return static_cast<int>(ui::vbCancel);
    });
    EXPECT_EQ(ui::InputBox("Name", "T", "kept"), "") << "cancelled";
    ui::SetMsgBoxResponder(nullptr);
    {
        // "text:" types and accepts in one answer, "ok" accepts the default, and "cancel" gives an
        // empty string even though a default was passed.
        testsupport::ScopedEnv Script{"ORVIKSDR_MSGBOX_ANSWERS", "text:Top Band, ok, cancel"};
        ui::ResetAnswerScript();
        EXPECT_EQ(ui::InputBox("Name"), "Top Band");
        EXPECT_EQ(ui::InputBox("Name", "", "given"), "given");
        EXPECT_EQ(ui::InputBox("Name", "", "given"), "");
    }
    ui::ResetAnswerScript();
    const std::string Text = testsupport::ReadFile(Log);
    // An input box logs the resulting text in quotes, where a menu logs a bare number.
    EXPECT_NE(Text.find("{\"kind\":\"input\",\"title\":\"OrvikSDR\",\"prompt\":\"Enter SubBand Name\",\"result\":"
                        "\"Broadcast\",\"source\":\"responder\"}\n"),
              std::string::npos)
        << Text;
    EXPECT_NE(Text.find("\"result\":\"Top Band\",\"source\":\"script\"}"), std::string::npos) << Text;
}

TEST_F(KeyPreview, DialGoesRoundOnlyWhenTheUserTurnsIt) {
    ui::Dial D(F, "dialtuner");
    D.SetMax(100);
    D.SetMin(0);
    D.SetWrapping(true);
    auto* W = static_cast<QDial*>(D.Widget());
    EXPECT_TRUE(W->wrapping());
    int Changes = 0;
    D.OnChange = [&] { ++Changes; };
    // The first call changes the value to 100. The second is clamped to the same 100, so it raises
    // no event and Changes stays at 1.
    D.SetValue(100);
    D.SetValue(150);
    EXPECT_EQ(D.Value(), 100) << "code still clamps";
    EXPECT_EQ(Changes, 1);
    // Steps the widget as a user's turn would. With wrapping on, the step past 100 lands near 0;
    // the check allows anything below 5, so the exact landing value is left open.
    W->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // the user's turn past the end
    EXPECT_LT(D.Value(), 5) << "on from the start";
    EXPECT_EQ(Changes, 2);
}

}  // namespace
