// Details a person meets in the window: the caption after "OK" in Config, the folder the
// recording's save dialog offers and what the open dialog's filter reads and lists.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QListView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/frmConfig.h"
#include "frame/core/SharedVars.h"
#include "hardware/RXDefinitions.h"
#include "mainwindow/MainControls.h"
#include "mainwindow/xtests/MainWindowOnX.h"
#include "platform/ui/CommonDialogs.h"
#include "recorder/clsWavFile.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

int ModelNamed(const std::string& Name) {
    for (const RxDefinition& R : RXDefinitions::Table)
        if (R.Name == Name) return R.Index;
    return -1;
}

class WindowDetailsOnX : public MainWindowOnX {
protected:
    void TearDown() override {
        ui::SetFileDialogResponder(nullptr);
        MainWindowOnX::TearDown();
    }
    std::string Title() { return Main.Widget()->windowTitle().toStdString(); }
    frmConfig& Config = frmConfig::Instance();
};

// The caption names the Hamlib rig the same way after "OK" in Config as at the start.
TEST_F(WindowDetailsOnX, TheHamlibCaptionStaysTheSameAfterOKInConfig) {
    ShowMain(ModelNamed("Hamlib"));
    ChooseDisplaySize(3);  // "Config" is in the last band
    const std::string AtStart = Title();
    EXPECT_EQ(AtStart, "OrvikSDR - Hamlib (Hamlib:Dummy)");
    Click(K().cmdConfig);
    ASSERT_TRUE(PumpUntil([&] { return Config.IsLoaded() && Config.Widget() != nullptr && Config.Widget()->isVisible(); }));
    Pump(300);
    Click(Config.cmdOK);
    ASSERT_TRUE(PumpUntil([&] { return !Config.IsLoaded(); }, 10s));
    Pump(300);
    EXPECT_EQ(Title(), AtStart);
}

// A recording's save dialog opens in the recordings folder chosen in Config.
TEST_F(WindowDetailsOnX, TheSaveDialogOpensInTheRecordingsFolder) {
    const fs::path Recordings = Home.Path() / "recordings";
    fs::create_directories(Recordings);
    Store("SaveRecordingsPath", Recordings.string());
    ShowMain();
    ASSERT_EQ(SaveRecordingsPath, Recordings.string());
    std::vector<ui::FileDialogRequest> Asked;
    ui::SetFileDialogResponder([&](const ui::FileDialogRequest& R) {
        Asked.push_back(R);
        return ui::FileDialogResult{};  // cancelled: the recording stays in its temporary file
    });
    PowerOn();
    Click(K().cmdWavCtls.Item(0));  // record
    ASSERT_TRUE(PumpUntil([&] { return Main.Recorder()->IsRecording; })) << "a click on record did not record";
    Pump(500);
    Click(K().cmdWavCtls.Item(3));  // stop
    Pump(200);
    Click(K().cmdWavCtls.Item(8));  // save
    ASSERT_TRUE(PumpUntil([&] { return !Asked.empty(); })) << "no save dialog";
    EXPECT_EQ(Asked[0].Kind, ui::FileDialogKind::Save);
    EXPECT_EQ(fs::path(Asked[0].InitialFolder), Recordings);
}

// The real open dialog: its filter reads as one filter with its pattern, and it lists the
// sound files whatever the case of their extension.
TEST_F(WindowDetailsOnX, TheOpenDialogsFilterReadsOnceAndMatchesAnyCase) {
    const fs::path Folder = Home.Path() / "sounds";
    fs::create_directories(Folder);
    for (const char* Name : {"lower.wav", "UPPER.WAV", "Mixed.Wav", "notes.txt"}) std::ofstream(Folder / Name) << "x";
    ShowMain();
    std::vector<std::string> Filters, Listed;
    bool Seen = false;
    QTimer Poll;
    Poll.setInterval(100);
    QElapsedTimer Since;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        QFileDialog* Dialog = nullptr;
        for (QWidget* W : QApplication::topLevelWidgets())
            if (auto* D = qobject_cast<QFileDialog*>(W); D && D->isVisible()) Dialog = D;
        if (!Dialog) return;
        if (!Seen) {
            Seen = true;
            Since.start();
            Dialog->setDirectory(QString::fromStdString(Folder.string()));
            return;
        }
        auto* View = Dialog->findChild<QListView*>(QStringLiteral("listView"));
        if (!View || !View->model()) return;
        const QModelIndex Root = View->rootIndex();
        std::vector<std::string> Now;
        for (int R = 0; R < View->model()->rowCount(Root); ++R)
            Now.push_back(View->model()->index(R, 0, Root).data().toString().toStdString());
        // The folder is read in the background: wait until it is listed, or 3 s.
        if (Now.size() < 3 && Since.elapsed() < 3000) return;
        Listed = Now;
        for (const QString& F : Dialog->nameFilters()) Filters.push_back(F.toStdString());
        SavePicture(Grab(Dialog), "open-dialog");
        Poll.stop();
        Dialog->reject();
    });
    Poll.start();
    Click(K().cmdWavCtls.Item(7));  // open
    ASSERT_TRUE(PumpUntil([&] { return Seen && !Poll.isActive(); }, 10s)) << "no open dialog";
    EXPECT_EQ(Filters, std::vector<std::string>{"Sound Files (*.wav)"});
    std::sort(Listed.begin(), Listed.end());
    EXPECT_EQ(Listed, (std::vector<std::string>{"Mixed.Wav", "UPPER.WAV", "lower.wav"}));
}

// At "Std" the window ends just below the small frames beside the presets: each shows its
// whole bottom border, which nothing inside it covers.
TEST_F(WindowDetailsOnX, TheSmallFramesShowTheirBottomBorderAtStd) {
    ShowMain();
    ChooseDisplaySize(1);
    std::vector<std::string> Covered;
    for (const ui::Control* C : K().frFreqCtl.Controls()) {
        const auto* Frame = dynamic_cast<const ui::Frame*>(C);
        if (!Frame || !Frame->Widget() || !Frame->Widget()->isVisible()) continue;
        // The border's two rows at the bottom of the frame.
        const int BorderTop = Frame->Widget()->height() - 2;
        for (const ui::Control* Inside : Frame->Controls()) {
            QWidget* W = Inside->Widget();
            if (W && W->isVisible() && W->geometry().bottom() >= BorderTop)
                Covered.push_back(Frame->Caption() + ": " + Inside->Name() + " down to " + std::to_string(W->geometry().bottom()) +
                                  " of " + std::to_string(Frame->Widget()->height()));
        }
    }
    EXPECT_EQ(Covered, std::vector<std::string>{});
    SavePicture(Grab(K().frFreqCtl), "small-frames-std");
}

}  // namespace
