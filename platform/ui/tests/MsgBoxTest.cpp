/*
 * Tests message boxes that can be answered by a responder function, by a script in an environment
 * variable, by a shutdown in progress or by a person at a real dialog. Each call to MsgBox returns
 * the chosen button's number and adds one JSON line to a log, whose "source" field tells which of
 * these gave the answer. The responder, the script position and the closing state outlast a single
 * call, so the tests reset them to stay independent.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <sstream>

#include "platform/ui/DialogScript.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/TestSupport.h"

namespace {

std::vector<std::string> Lines(const std::string& Text) { return testsupport::SplitLines(Text); }

// Every test starts with no responder, no script and a log in a fresh folder.
class MsgBoxTest : public testing::Test {
protected:
    void SetUp() override {
        ui::SetMsgBoxResponder({});
        ui::ResetAnswerScript();
    }
    void TearDown() override {
        ui::SetMsgBoxResponder({});
        ui::ResetAnswerScript();
    }
    // The log path below is built from Dir, so Dir has to be declared before Log: members are
    // initialised in the order of declaration.
    testsupport::TempDir Dir{"orvik-msgbox"};
    testsupport::ScopedEnv Answers{"ORVIKSDR_MSGBOX_ANSWERS", std::nullopt};
    testsupport::ScopedEnv Log{"ORVIKSDR_MSGBOX_LOG", (Dir / "boxes.log").string()};
    std::vector<std::string> LogLines() const { return Lines(testsupport::ReadFile(Dir / "boxes.log")); }
};

TEST_F(MsgBoxTest, ResponderSeesTheBoxAsShownAndAnswersIt) {
    std::vector<ui::MsgBoxRequest> Seen;
    ui::SetMsgBoxResponder([&](const ui::MsgBoxRequest& R) {
        Seen.push_back(R);
        return static_cast<int>(ui::vbNo);
    });
    EXPECT_EQ(ui::MsgBox("Continue anyway ?", ui::vbYesNo, "frmSupervisor.Initialise"), ui::vbNo);
    // This box offers only OK, yet the responder's No comes back unchanged: its answer isn't
    // checked against the buttons, unlike a script's.
    EXPECT_EQ(ui::MsgBox("Hello"), ui::vbNo);
    ASSERT_EQ(Seen.size(), 2u);
    EXPECT_EQ(Seen[0].Title, "frmSupervisor.Initialise");
    EXPECT_EQ(Seen[0].Buttons, ui::vbYesNo);
    EXPECT_EQ(Seen[1].Title, "OrvikSDR");
    EXPECT_EQ(Seen[1].Buttons, ui::vbOKOnly);
    const auto L = LogLines();
    ASSERT_EQ(L.size(), 2u);
    EXPECT_EQ(L[0], R"({"kind":"msgbox","title":"frmSupervisor.Initialise","buttons":4,)"
                    R"("prompt":"Continue anyway ?","answer":"no","result":7,"source":"responder"})");
}

// Each comma separates two answers, so "," holds two empty ones, while an empty text holds none.
// Only the ends of an answer are trimmed: the blank inside "/x y/" stays, and so does the letter
// case.
TEST(AnswerScript, ParsesCommaSeparatedTrimmedAnswers) {
    struct Case {
        std::string Text;
        std::vector<std::string> Answers;
    };
    const Case Cases[] = {
        {"", {}},
        {"yes", {"yes"}},
        {" yes , NO,ok ", {"yes", "NO", "ok"}},
        {"a,,b", {"a", "", "b"}},
        {"file:/x y/z.wav|b.wav,cancel", {"file:/x y/z.wav|b.wav", "cancel"}},
        {",", {"", ""}},
    };
    for (const Case& C : Cases) EXPECT_EQ(ui::ParseAnswerScript(C.Text), C.Answers) << C.Text;
}

TEST(AnswerScript, AnswerWordsAndDefaults) {
    struct WordCase {
        const char* Answer;
        int Result;
    };
    // A result of 0 means "not an answer". Words match in either case but only whole, so "yess"
    // fails, and the number 7 is taken as a button while 8 is beyond the last one.
    for (const WordCase C : {WordCase{"ok", ui::vbOK}, WordCase{"Yes", ui::vbYes}, WordCase{"NO", ui::vbNo},
                             WordCase{"cancel", ui::vbCancel}, WordCase{"abort", ui::vbAbort},
                             WordCase{"retry", ui::vbRetry}, WordCase{"ignore", ui::vbIgnore},
                             WordCase{"7", ui::vbNo}, WordCase{"0", 0}, WordCase{"8", 0}, WordCase{"maybe", 0},
                             WordCase{"", 0}, WordCase{"yess", 0}})
        EXPECT_EQ(ui::MsgBoxResultFromAnswer(C.Answer), C.Result) << C.Answer;

    struct DefaultCase {
        int Buttons;
        int Default;
    };
    // The default-button flag picks by position in the set: the second of Yes and No is No. When
    // the position doesn't exist, as with the third button of an OK-only box, the result falls
    // back to the first.
    for (const DefaultCase C :
         {DefaultCase{ui::vbOKOnly, ui::vbOK}, DefaultCase{ui::vbYesNo + ui::vbQuestion, ui::vbYes},
          DefaultCase{ui::vbYesNo + ui::vbDefaultButton2, ui::vbNo},
          DefaultCase{ui::vbOKOnly + ui::vbDefaultButton3, ui::vbOK},
          DefaultCase{ui::vbAbortRetryIgnore + ui::vbDefaultButton3, ui::vbIgnore},
          DefaultCase{ui::vbRetryCancel + ui::vbCritical, ui::vbRetry}})
        EXPECT_EQ(ui::MsgBoxDefaultResult(C.Buttons), C.Default) << C.Buttons;
}

TEST(AnswerScript, RecordsAreOneJsonLine) {
    EXPECT_EQ(ui::JsonQuote("plain"), "\"plain\"");
    EXPECT_EQ(ui::JsonQuote("a\"b\\c"), R"("a\"b\\c")");
    EXPECT_EQ(ui::JsonQuote("l1\r\nl2\t."), R"("l1\r\nl2\t.")");
    EXPECT_EQ(ui::JsonQuote(std::string("\x01\x1f", 2)), R"("\u0001\u001f")");
    // Characters beyond ASCII pass through as UTF-8; only quotes, backslashes and control
    // characters are escaped.
    EXPECT_EQ(ui::JsonQuote("Zürich"), "\"Zürich\"");

    const ui::MsgBoxRequest R{"No Bandplan found\nPlease \"re-install\"", 16, "OrvikSDR - No Bandplan found"};
    EXPECT_EQ(ui::MsgBoxRecord(R, ui::vbOK, "script-default"),
              R"({"kind":"msgbox","title":"OrvikSDR - No Bandplan found","buttons":16,)"
              R"("prompt":"No Bandplan found\nPlease \"re-install\"","answer":"ok","result":1,)"
              R"("source":"script-default"})");
}

TEST_F(MsgBoxTest, ScriptAnswersInOrderThenDefaults) {
    testsupport::ScopedEnv Script("ORVIKSDR_MSGBOX_ANSWERS", "no, YES ,maybe,,default");
    EXPECT_EQ(ui::MsgBox("1", ui::vbYesNo), ui::vbNo);
    EXPECT_EQ(ui::MsgBox("2", ui::vbYesNoCancel), ui::vbYes);
    // An unknown word still uses up its place in the script, and the box gives its default, here
    // the second button.
    EXPECT_EQ(ui::MsgBox("3", ui::vbOKCancel + ui::vbDefaultButton2), ui::vbCancel);  // "maybe"
    EXPECT_EQ(ui::MsgBox("4", ui::vbYesNo), ui::vbYes);                               // ""
    EXPECT_EQ(ui::MsgBox("5", ui::vbRetryCancel), ui::vbRetry);                       // "default"
    EXPECT_EQ(ui::MsgBox("6", ui::vbOKCancel), ui::vbOK);                             // exhausted
    const auto L = LogLines();
    ASSERT_EQ(L.size(), 6u);
    // Only an unknown word is logged as invalid. An empty answer, the word "default" and a used-up
    // script all count as a plain default.
    const char* Sources[] = {"script", "script", "script-invalid", "script-default", "script-default", "script-default"};
    for (size_t I = 0; I < L.size(); ++I)
        EXPECT_NE(L[I].find(std::string("\"source\":\"") + Sources[I] + "\""), std::string::npos) << L[I];
    EXPECT_EQ(L[0], R"({"kind":"msgbox","title":"OrvikSDR","buttons":4,"prompt":"1","answer":"no","result":7,"source":"script"})");
}

TEST_F(MsgBoxTest, AnswerTheBoxDoesNotOfferGivesItsDefault) {
    testsupport::ScopedEnv Script("ORVIKSDR_MSGBOX_ANSWERS", "yes,cancel");
    // "yes" is a valid word but this box has no Yes button, so it gives OK. The answer is spent
    // all the same, and the next box reads "cancel".
    EXPECT_EQ(ui::MsgBox("only OK"), ui::vbOK);
    EXPECT_EQ(ui::MsgBox("no cancel here", ui::vbYesNo), ui::vbYes);
}

TEST_F(MsgBoxTest, ChangedScriptStartsAgain) {
    {
        testsupport::ScopedEnv Script("ORVIKSDR_MSGBOX_ANSWERS", "no");
        EXPECT_EQ(ui::MsgBox("a", ui::vbYesNo), ui::vbNo);
        // The single answer is spent, so this box gets its default, Yes. Once the variable's text
        // differs, reading starts again at the first answer.
        EXPECT_EQ(ui::MsgBox("b", ui::vbYesNo), ui::vbYes);
    }
    testsupport::ScopedEnv Script("ORVIKSDR_MSGBOX_ANSWERS", "no,no");
    EXPECT_EQ(ui::MsgBox("c", ui::vbYesNo), ui::vbNo);
}

TEST_F(MsgBoxTest, ResponderGoesBeforeTheScript) {
    testsupport::ScopedEnv Script("ORVIKSDR_MSGBOX_ANSWERS", "no");
    ui::SetMsgBoxResponder([](const ui::MsgBoxRequest&) { return static_cast<int>(ui::vbCancel); });
    EXPECT_EQ(ui::MsgBox("a", ui::vbYesNoCancel), ui::vbCancel);
    ui::SetMsgBoxResponder({});
    EXPECT_EQ(ui::MsgBox("b", ui::vbYesNoCancel), ui::vbNo);  // the script's first answer is still there
}

TEST_F(MsgBoxTest, RealBoxShowsTheButtonSetAndReturnsTheButtonPressed) {
    QStringList Texts;
    QString Title, Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    // MsgBox blocks until the box is answered, so the check is queued beforehand and runs inside
    // the dialog's own event loop. It has to press a button, or the call below would not return.
    QTimer::singleShot(0, [&] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(Box, nullptr);
        for (QAbstractButton* B : Box->buttons()) Texts << QString::number(Box->standardButton(B));
        Title = Box->windowTitle();
        Text = Box->text();
        Icon = Box->icon();
        EXPECT_EQ(static_cast<QAbstractButton*>(Box->defaultButton()), Box->button(QMessageBox::No));
        Box->button(QMessageBox::Cancel)->click();
    });
    // The flags add up to the 307 seen in the log: 3 for the button set, 48 for the icon and 256
    // for the default button. The empty title is replaced by the standard one.
    const int Result = ui::MsgBox("Line 1\r\nLine 2", ui::vbYesNoCancel + ui::vbExclamation + ui::vbDefaultButton2, "");
    EXPECT_EQ(Result, ui::vbCancel);
    EXPECT_EQ(Texts.size(), 3);
    EXPECT_EQ(Title.toStdString(), "OrvikSDR");
    // The dialog shows the CR LF pair as one line feed, while the log record keeps the prompt as
    // it was passed.
    EXPECT_EQ(Text.toStdString(), "Line 1\nLine 2");
    EXPECT_EQ(Icon, QMessageBox::Warning);
    const auto L = LogLines();
    ASSERT_EQ(L.size(), 1u);
    EXPECT_EQ(L[0], R"({"kind":"msgbox","title":"OrvikSDR","buttons":307,"prompt":"Line 1\r\nLine 2",)"
                    R"("answer":"cancel","result":2,"source":"dialog"})");
}

// A termination signal while a box waits for a person: the box goes with its Cancel (or,
// without one, its default) answer, and later boxes are not shown at all.
TEST_F(MsgBoxTest, ClosingForExitAnswersOpenAndLaterBoxes) {
    // Stays -1 if the queued call never runs, which the check for 1 below would reveal.
    int OpenWhenClosed = -1;
    QTimer::singleShot(0, [&] {
        OpenWhenClosed = ui::OpenModalDialogs();
        ui::CloseMessageBoxesForExit();
    });
    EXPECT_EQ(ui::MsgBox("Save?", ui::vbYesNoCancel), ui::vbCancel);
    EXPECT_EQ(OpenWhenClosed, 1);
    EXPECT_EQ(ui::OpenModalDialogs(), 0);
    // There is no Cancel here, so the default decides, and the flag makes that No. The next box
    // has a Cancel, which wins over its default, Retry.
    EXPECT_EQ(ui::MsgBox("Continue anyway ?", ui::vbYesNo + ui::vbDefaultButton2), ui::vbNo);
    EXPECT_EQ(ui::MsgBox("Retry?", ui::vbRetryCancel), ui::vbCancel);
    EXPECT_EQ(ui::MsgBox("Note"), ui::vbOK);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const auto L = LogLines();
    ASSERT_EQ(L.size(), 4u);
    for (const auto& Line : L) EXPECT_NE(Line.find(R"("source":"closing")"), std::string::npos) << Line;
    // The closing state holds for later boxes too, and the fixture's SetUp and TearDown don't
    // clear it. Left on, it would answer the boxes of tests that run after this one.
    ui::detail::ResetClosingForExit();
}

}  // namespace
