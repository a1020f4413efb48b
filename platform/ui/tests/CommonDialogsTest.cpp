/*
 * Checks the file, colour and folder dialogs along each way an answer can reach them: a script in
 * an environment variable, a responder function, a real Qt dialog worked by a timer, and closing
 * for exit. Most scripted cases run as tables, each with a fresh script. The log file is read back
 * to see what was answered and by which source. Responders, script position and the closing state
 * outlive a single dialog, so they are reset between tests.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QTimer>
#include <sstream>

#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DialogScript.h"
#include "tests/support/TestSupport.h"

namespace {

std::vector<std::string> Lines(const std::string& Text) { return testsupport::SplitLines(Text); }

// The members are built before SetUp runs, so the environment is already in place when the script
// is reset. Dir must stay declared ahead of Log, whose path is made from it.
class CommonDialogsTest : public testing::Test {
protected:
    void SetUp() override {
        ui::SetFileDialogResponder({});
        ui::SetColourDialogResponder({});
        ui::SetFolderDialogResponder({});
        ui::ResetAnswerScript();
    }
    // Responders are cleared afterwards as well, because one may hold references to the locals of
    // a test that has ended.
    void TearDown() override { SetUp(); }
    testsupport::TempDir Dir{"orvik-dialogs"};
    // No answers by default: the tests with real dialogs depend on that, and the scripted ones set
    // their own.
    testsupport::ScopedEnv Answers{"ORVIKSDR_MSGBOX_ANSWERS", std::nullopt};
    testsupport::ScopedEnv Log{"ORVIKSDR_MSGBOX_LOG", (Dir / "boxes.log").string()};
    std::vector<std::string> LogLines() const { return Lines(testsupport::ReadFile(Dir / "boxes.log")); }
};

// A save request whose folder, name and extension all matter to the answers: "ok" takes
// /rec/untitled.wav, and a bare "take1" becomes /rec/take1.wav.
ui::FileDialogRequest SaveRecording() {
    ui::FileDialogRequest R;
    R.Kind = ui::FileDialogKind::Save;
    R.Title = "Select Filename to Save Recording";
    R.InitialFolder = "/rec";
    R.InitialName = "untitled.wav";
    R.Filters = {{"Sound Files (*.wav)", "*.wav"}};
    R.DefaultExtension = "wav";
    return R;
}

TEST_F(CommonDialogsTest, ScriptedFileAnswers) {
    struct Case {
        const char* Answer;
        bool Multi;
        std::string InitialName;
        bool Accepted;
        std::vector<std::string> Files;
    };
    // "ok" accepts the offered name unless it is a wildcard. After "file:", a relative name is
    // joined to the initial folder, an absolute one is kept as it is, and a missing extension is
    // added. "|" separates several files, which are refused without multi-selection. An empty
    // name, or an answer meant for another kind of box, counts as a cancel.
    const Case Cases[] = {
        {"cancel", false, "untitled.wav", false, {}},
        {"ok", false, "untitled.wav", true, {"/rec/untitled.wav"}},
        {"OK", false, "*.wav", false, {}},  // nothing to take
        {"file:take1", false, "", true, {"/rec/take1.wav"}},
        {"file:/elsewhere/B.WAV", false, "", true, {"/elsewhere/B.WAV"}},
        {"file:sub/x.wav", false, "", true, {"/rec/sub/x.wav"}},
        {"file:a.wav|b.wav", true, "", true, {"/rec/a.wav", "/rec/b.wav"}},
        {"file:a.wav|b.wav", false, "", false, {}},  // one file only
        {"file:", false, "", false, {}},
        {"yes", false, "untitled.wav", false, {}},
        {"default", false, "untitled.wav", false, {}},
    };
    for (const Case& C : Cases) {
        testsupport::ScopedEnv Script("ORVIKSDR_MSGBOX_ANSWERS", C.Answer);
        // Done after the variable is set, so that the dialog below starts with the first answer of
        // this case.
        ui::ResetAnswerScript();
        ui::FileDialogRequest R = SaveRecording();
        R.AllowMultiSelect = C.Multi;
        R.InitialName = C.InitialName;
        const ui::FileDialogResult Res = ui::ShowFileDialog(R);
        // The answer is added to the message because the line number is the same for every case.
        EXPECT_EQ(Res.Accepted, C.Accepted) << C.Answer;
        EXPECT_EQ(Res.Files, C.Files) << C.Answer;
    }
}

TEST_F(CommonDialogsTest, ScriptedColourAnswers) {
    struct Case {
        const char* Answer;
        bool Accepted;
        uint32_t Colour;
    };
    // "ok" returns the initial colour. A number may be decimal or hexadecimal, with either
    // spelling of the prefix and a space before it. 16777216 is one more than 0xFFFFFF and so no
    // longer a 24-bit colour; it is refused, as are -1 and text that is not a number.
    for (const Case C : {Case{"cancel", false, 0}, Case{"ok", true, 0x8080FF}, Case{"colour:255", true, 255},
                         Case{"Color: 0x00FF00", true, 0x00FF00}, Case{"colour:zz", false, 0},
                         Case{"colour:16777216", false, 0}, Case{"colour:-1", false, 0}}) {
        testsupport::ScopedEnv Script("ORVIKSDR_MSGBOX_ANSWERS", C.Answer);
        ui::ResetAnswerScript();
        ui::ColourDialogRequest R;
        R.Initial = 0x8080FF;
        const ui::ColourDialogResult Res = ui::ShowColourDialog(R);
        EXPECT_EQ(Res.Accepted, C.Accepted) << C.Answer;
        if (C.Accepted) {
            EXPECT_EQ(Res.Colour, C.Colour) << C.Answer;
        }
        // A script cannot edit the custom colours, so none are reported, even when the dialog is
        // accepted.
        EXPECT_FALSE(Res.CustomColours.has_value());
    }
}

TEST_F(CommonDialogsTest, ScriptedFolderAnswersAndTheirLog) {
    struct Case {
        const char* Answer;
        std::string Offered;
        bool Accepted;
        std::string Folder;
    };
    // A closing slash is dropped, except from the root itself. A relative folder is joined to the
    // offered one and then tidied: "sub/../night" under /rec gives /rec/night. "ok" needs an
    // offered folder, and an answer for a file dialog is refused.
    const Case Cases[] = {
        {"cancel", "/rec", false, ""},
        {"ok", "/rec/", true, "/rec"},
        {"ok", "", false, ""},  // nothing offered to take
        {"folder:/data/takes/", "/rec", true, "/data/takes"},
        {"folder:sub/../night", "/rec", true, "/rec/night"},
        {"folder:/", "/rec", true, "/"},
        {"folder:", "/rec", false, ""},
        {"file:x.wav", "/rec", false, ""},
        {"default", "/rec", false, ""},
    };
    for (const Case& C : Cases) {
        testsupport::ScopedEnv Script("ORVIKSDR_MSGBOX_ANSWERS", C.Answer);
        ui::ResetAnswerScript();
        ui::FolderDialogRequest R;
        R.Title = "Select Path";
        R.InitialFolder = C.Offered;
        const ui::FolderDialogResult Res = ui::ShowFolderDialog(R);
        EXPECT_EQ(Res.Accepted, C.Accepted) << C.Answer;
        EXPECT_EQ(Res.Folder, C.Folder) << C.Answer;
    }
    const auto L = LogLines();
    // Refused answers are logged too, one line per dialog in the order of the cases, so L[3]
    // belongs to "folder:/data/takes/".
    ASSERT_EQ(L.size(), std::size(Cases));
    // The log gives the outcome "ok" and the tidied folder, not the words of the script.
    EXPECT_EQ(L[3], R"({"kind":"folder","title":"Select Path","folder":"/rec","answer":"ok","chosen":"/data/takes",)"
                    R"("source":"script"})");
    EXPECT_EQ(L[0], R"({"kind":"folder","title":"Select Path","folder":"/rec","answer":"cancel","chosen":"",)"
                    R"("source":"script"})");
}

TEST_F(CommonDialogsTest, DialogsAndBoxesShareTheScriptAndTheLog) {
    // One list serves dialogs of different kinds in turn: the file dialog uses up "file:take1" and
    // leaves "cancel" to the colour dialog.
    testsupport::ScopedEnv Script("ORVIKSDR_MSGBOX_ANSWERS", "file:take1,cancel");
    EXPECT_TRUE(ui::ShowFileDialog(SaveRecording()).Accepted);
    ui::ColourDialogRequest C;
    C.Initial = 255;
    EXPECT_FALSE(ui::ShowColourDialog(C).Accepted);
    const auto L = LogLines();
    ASSERT_EQ(L.size(), 2u);
    EXPECT_EQ(L[0], R"({"kind":"save","title":"Select Filename to Save Recording","folder":"/rec",)"
                    R"("name":"untitled.wav","answer":"ok","files":["/rec/take1.wav"],"source":"script"})");
    // A cancelled colour dialog logs -1, which cannot be mistaken for black, whose value is 0.
    EXPECT_EQ(L[1], R"({"kind":"colour","title":"","initial":255,"answer":"cancel","colour":-1,"source":"script"})");
}

TEST_F(CommonDialogsTest, ResponderGetsTheRequest) {
    ui::FileDialogRequest Seen;
    ui::SetFileDialogResponder([&](const ui::FileDialogRequest& R) {
        Seen = R;
        ui::FileDialogResult Res;
        Res.Accepted = true;
        Res.Files = {"/a/b.wav"};
        return Res;
    });
    // The script says "cancel", yet the result is accepted: a responder goes before the script.
    testsupport::ScopedEnv Script("ORVIKSDR_MSGBOX_ANSWERS", "cancel");
    const auto Res = ui::ShowFileDialog(SaveRecording());
    EXPECT_TRUE(Res.Accepted);
    EXPECT_EQ(Seen.Title, "Select Filename to Save Recording");
    EXPECT_EQ(Seen.Filters.size(), 1u);
    EXPECT_NE(LogLines().at(0).find("\"source\":\"responder\""), std::string::npos);
}

TEST_F(CommonDialogsTest, RealOpenDialogReturnsTheChosenFileAndReadOnlyBox) {
    testsupport::WriteFile(Dir / "a.wav", "x");
    ui::FileDialogRequest R;
    R.Title = "Select Filename";
    R.InitialFolder = Dir.Path().string();
    R.Filters = {{"Sound Files (*.wav)", "*.wav"}, {"All (*.*)", "*.*"}};
    R.SelectedFilter = 1;
    R.FileMustExist = true;
    R.ShowReadOnly = true;
    // ShowFileDialog does not return until the dialog closes. The timer, set beforehand, fires
    // inside the dialog's own event loop and plays the part of the user.
    QTimer::singleShot(0, [&] {
        auto* D = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(D, nullptr);
        EXPECT_EQ(D->windowTitle().toStdString(), "Select Filename");
        // SelectedFilter counts from 0, so 1 is the second filter.
        EXPECT_EQ(D->selectedNameFilter().toStdString(), "All (*.*)");
        auto* Box = D->findChild<QCheckBox*>();
        ASSERT_NE(Box, nullptr);
        Box->setChecked(true);
        D->selectFile(QString::fromStdString((Dir / "a.wav").string()));
        // QFileDialog declares accept as protected, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(D, "accept");
    });
    const ui::FileDialogResult Res = ui::ShowFileDialog(R);
    ASSERT_TRUE(Res.Accepted);
    EXPECT_EQ(Res.Files, (std::vector<std::string>{(Dir / "a.wav").string()}));
    EXPECT_EQ(Res.SelectedFilter, 1);
    EXPECT_TRUE(Res.ReadOnlyChecked);
}

// Under an "executables only" filter the folder view lists the runnable files alone; the
// other filter lists every file again.
TEST_F(CommonDialogsTest, RealOpenDialogListsRunnableFilesUnderAnExecutablesFilter) {
    // Of the two files only this one gets the execute permission. The checks below read the
    // dialog's filter flags and not the list of files itself.
    testsupport::WriteFile(Dir / "dream", "#!/bin/sh\n");
    testsupport::WriteFile(Dir / "notes", "x");
    std::filesystem::permissions(Dir / "dream", std::filesystem::perms::owner_all);
    ui::FileDialogRequest R;
    R.InitialFolder = Dir.Path().string();
    R.Filters = {{"Executables", "*", true}, {"All Files", "*"}};
    QDir::Filters UnderExecutables, UnderAll;
    QTimer::singleShot(0, [&] {
        auto* D = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(D, nullptr);
        UnderExecutables = D->filter();
        D->selectNameFilter(D->nameFilters().at(1));
        // selectNameFilter does not send this signal when called from code, so it is sent by hand,
        // as a choice by the user would do.
        emit D->filterSelected(D->nameFilters().at(1));
        UnderAll = D->filter();
        D->reject();
    });
    EXPECT_FALSE(ui::ShowFileDialog(R).Accepted);
    EXPECT_TRUE(UnderExecutables.testFlag(QDir::Executable));
    EXPECT_TRUE(UnderExecutables.testFlag(QDir::AllDirs)) << "folders stay to move through";
    EXPECT_FALSE(UnderAll.testFlag(QDir::Executable));
}

TEST_F(CommonDialogsTest, RealColourDialogKeepsTheCustomColours) {
    ui::ColourDialogRequest R;
    // Red is in the low byte, so 0x0000FF has to appear in the dialog as QColor(255, 0, 0).
    R.Initial = 0x0000FF;
    R.CustomColours.fill(0xFFFFFF);
    // Three slots tell the directions apart: 3 is set going in, 5 is changed while the dialog is
    // open, and 0 is left alone and must come back white. The bytes of 0x123456 all differ, so a
    // swap of red and blue would show.
    R.CustomColours[3] = 0x123456;
    QTimer::singleShot(0, [&] {
        auto* D = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(D, nullptr);
        EXPECT_EQ(D->currentColor(), QColor(255, 0, 0));
        EXPECT_EQ(QColorDialog::customColor(3), QColor(0x56, 0x34, 0x12));
        QColorDialog::setCustomColor(5, QColor(1, 2, 3));
        D->setCurrentColor(QColor(0, 255, 0));
        D->accept();
    });
    const ui::ColourDialogResult Res = ui::ShowColourDialog(R);
    ASSERT_TRUE(Res.Accepted);
    EXPECT_EQ(Res.Colour, 0x00FF00u);
    ASSERT_TRUE(Res.CustomColours.has_value());
    EXPECT_EQ((*Res.CustomColours)[3], 0x123456u);
    // QColor(1, 2, 3) has its blue in the high byte here, hence 0x030201.
    EXPECT_EQ((*Res.CustomColours)[5], 0x030201u);
    EXPECT_EQ((*Res.CustomColours)[0], 0xFFFFFFu);
}

TEST_F(CommonDialogsTest, RealFolderDialogOffersFoldersAndReportsACancel) {
    std::filesystem::create_directories(Dir / "takes");
    ui::FolderDialogRequest R;
    R.Title = "Select Path for Saving Recordings";
    R.InitialFolder = Dir.Path().string();
    QTimer::singleShot(0, [&] {
        auto* D = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(D, nullptr);
        EXPECT_EQ(D->windowTitle().toStdString(), "Select Path for Saving Recordings");
        EXPECT_EQ(D->fileMode(), QFileDialog::Directory);
        EXPECT_EQ(D->directory().absolutePath().toStdString(), Dir.Path().string());
        // A subfolder is chosen, so the result cannot be confused with the folder the dialog
        // opened in.
        D->selectFile(QString::fromStdString((Dir / "takes").string()));
        QMetaObject::invokeMethod(D, "accept");
    });
    const ui::FolderDialogResult Res = ui::ShowFolderDialog(R);
    EXPECT_TRUE(Res.Accepted);
    EXPECT_EQ(Res.Folder, (Dir / "takes").string());

    // The same request again, this time cancelled: the folder must be empty, not the initial one
    // or the one chosen before.
    QTimer::singleShot(0, [] {
        if (auto* D = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) D->reject();
    });
    const ui::FolderDialogResult Cancelled = ui::ShowFolderDialog(R);
    EXPECT_FALSE(Cancelled.Accepted);
    EXPECT_EQ(Cancelled.Folder, "");
}

// A termination signal while a dialog waits for a person: the dialog is cancelled, and later
// dialogs are cancelled without being shown.
TEST_F(CommonDialogsTest, ClosingForExitCancelsOpenAndLaterDialogs) {
    // Stays -1 if the timer never runs, which then fails the comparison with 1 below.
    int OpenWhenClosed = -1;
    QTimer::singleShot(0, [&] {
        OpenWhenClosed = ui::OpenModalDialogs();
        ui::CloseMessageBoxesForExit();
    });
    // This dialog is open and waiting when the timer fires, and it returns only because the
    // timer's call cancels it.
    EXPECT_FALSE(ui::ShowColourDialog(ui::ColourDialogRequest{}).Accepted);
    EXPECT_EQ(OpenWhenClosed, 1);
    ui::FileDialogRequest Save;
    Save.Kind = ui::FileDialogKind::Save;
    Save.InitialName = "rec.wav";
    // No timer is set for this one; it has to return by itself, since the program is still marked
    // as closing.
    EXPECT_FALSE(ui::ShowFileDialog(Save).Accepted);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const auto L = LogLines();
    ASSERT_EQ(L.size(), 2u);
    // Both the dialog that was open and the one never shown are logged, with "closing" as the
    // source of the answer.
    for (const auto& Line : L) EXPECT_NE(Line.find(R"("source":"closing")"), std::string::npos) << Line;
    // The fixture does not reset this state, and left on it would cancel the dialogs of the tests
    // that follow.
    ui::detail::ResetClosingForExit();
}

}  // namespace
