// Every caption of the main window, the configuration window and the dialogs shows whole in
// the fonts we ship: here at the screen's dpi (96 offscreen), and at 144 dpi in a second run
// of this binary on a screen of that dpi.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "config/frmConfig.h"
#include "controls/PresetsPanel.h"
#include "controls/frmEditUserPreset.h"
#include "controls/frmPresetDesc.h"
#include "frame/frmSplash1.h"
#include "hardware/frmCalibrate.h"
#include "recorder/frmRecordFileError.h"
#include "frame/core/Format.h"
#include "mainwindow/StatisticsTimer.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "platform/ui/InputBox.h"
#include "spectrum/ReadoutTable.h"
#include "tests/support/CaptionFit.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/XServer.h"

namespace {

class CaptionsFit : public StartedProgramFixture {
protected:
    void SetUp() override {
        StartedProgramFixture::SetUp();
        const char* Dpi = std::getenv("QT_FONT_DPI");
        ASSERT_DOUBLE_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInchX(), Dpi ? std::atof(Dpi) : 96.0);
    }
    void TearDown() override {
        if (Config.IsLoaded()) Config.Unload();
        ConfigOpen = false;
        StartedProgramFixture::TearDown();
    }
    static std::string DpiNote() {
        return " at " + std::to_string(static_cast<int>(QGuiApplication::primaryScreen()->logicalDotsPerInchX())) + " dpi";
    }
    frmConfig& Config = frmConfig::Instance();
};

// The main window as each kind of receiver lays it out, with its changing labels at the
// widest they get: the statistics at the edges of their ranges, every readout at its least
// and greatest value, the recorder's counters at a whole wave file.
TEST_F(CaptionsFit, MainWindow) {
    const auto Cut = [&] { return testsupport::CutCaptions(Main); };
    // The shipped band plan's sub-band buttons (a copy: the window may store the plan again),
    // with presets at the highest frequency the tuning core holds and at an HF one.
    testsupport::WriteFile(Home.Path() / "HF_Bands.bpl",
                           testsupport::ReadFile(testsupport::ShippedFile("HF_Bands.bpl")) +
                               "\r\n[Preset.1.3]\r\nDescription=Top\r\nFreqCurrent=214748364\r\n"
                               "[Preset.1.4]\r\nDescription=20 m\r\nFreqCurrent=14230000\r\n");
    modBandPlan::RegisterBandPlan((Home.Path() / "HF_Bands.bpl").string(), "HF_Bands.bpl");
    for (const int Model : {13, 20, 0}) {
        Open(Model);
        int16_t Full = 3;
        Main.optDisplaySize_Click(Full);
        QCoreApplication::processEvents();
        EXPECT_EQ(Cut(), std::vector<std::string>{}) << "model " << Model << DpiNote();
        Main.Unload();
        ReceiverObjects::Create();
    }

    Open();
    ui::LabelArray& Stats = K().lblStatsVal;
    struct StatsCase {
        float Peak, Gain;
        double Oscillator;
        float Load, Microseconds;
    };
    for (const StatsCase& S : {StatsCase{0, 0, 0, 0, 0}, StatsCase{1, 0.001f, 7100000, 0.5f, 999},
                               StatsCase{9999, 100, 29999999, 1, 42667}, StatsCase{32767, 16383, 214748364, 9.99f, 99999},
                               StatsCase{99999, 1, 144000000, 0.05f, 123}, StatsCase{10362, 1, 0, 0, 0}}) {
        for (int I : {0, 1}) Stats.Item(I).SetCaption(StatisticsTimer::PeakCaption(S.Peak));
        Stats.Item(2).SetCaption(StatisticsTimer::GainCaption(S.Gain));
        Stats.Item(3).SetCaption(StatisticsTimer::OscillatorCaption(S.Oscillator));
        Stats.Item(4).SetCaption(StatisticsTimer::LoadCaption(S.Load));
        Stats.Item(5).SetCaption(StatisticsTimer::TimeCaption(S.Microseconds));
        EXPECT_EQ(Cut(), std::vector<std::string>{}) << Stats.Item(0).Caption() << " / " << Stats.Item(3).Caption() << DpiNote();
    }
    for (int I = 0; I <= 5; ++I) Stats.Item(I).SetCaption("");

    for (int Index = 0; Index < CtlArrayCount; ++Index) {
        CtlArrayEntry& E = CtlArray[static_cast<size_t>(Index)];
        if (!E.Control || E.Control == &K().Readouts.Label1 || E.Max <= E.Min) continue;
        const float Before = E.Value;
        for (const float V : {E.Min, E.Max}) {
            E.Value = V;
            if (E.Handler) E.Handler();
            if (E.ShowCaption) E.Control->SetCaption(Format(V, E.Format));
            EXPECT_EQ(Cut(), std::vector<std::string>{}) << "readout " << Index << " at " << V << DpiNote();
        }
        E.Value = Before;
        if (E.Handler) E.Handler();
    }

    K().lblRecordSize.SetCaption(Format(2147483647.0, "#,##0"));
    K().lblRecordTime.SetCaption(frmMain::SecondsToHMS(99 * 3600 + 59 * 60 + 59));
    K().lblRecordMBytesPerHr.SetCaption("330");
    EXPECT_EQ(Cut(), std::vector<std::string>{}) << "recorder" << DpiNote();
}

TEST_F(CaptionsFit, ConfigurationWindow) {
    Open();
    K().cmdConfig.OnClick();
    ASSERT_TRUE(Config.IsLoaded());
    for (int Tab = 1; Tab <= frmConfig::TabCount; ++Tab) {
        Config.TabStrip1.SetSelectedItem(Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(testsupport::CutCaptions(Config), std::vector<std::string>{}) << "tab " << Tab << DpiNote();
    }
}

TEST_F(CaptionsFit, Dialogs) {
    Open();
    std::vector<std::unique_ptr<ui::Form>> Own;
    Own.push_back(std::make_unique<frmCalibrate>(ReceiverObjects::VFO.get()));
    Own.push_back(std::make_unique<frmEditUserPreset>());
    std::vector<ui::Form*> Forms = {&frmPresetDesc::Instance(), &frmRecordFileError::Instance(), &frmLog::Instance(),
                                    &frmSplash1::Instance()};
    for (auto& F : Own) Forms.push_back(F.get());
    // The description pop-up with the shipped plan's longest sub-band description and a
    // preset's longest lines (a description of the user's own may be longer and wrap).
    frmPresetDesc& Popup = frmPresetDesc::Instance();
    Popup.lblCaption.SetCaption("Medium wave broadcast");
    Popup.lblPresetDesc.SetCaption("Frequency=214.748 MHz\r\nModulation=&USB\r\nFilter=2.4 KHz\r\nDate=2004/12/25\r\n"
                                   "Time=23:45");
    TraceOn = true;  // the log is shown only then, laid out for it
    for (ui::Form* F : Forms) {
        F->Show();
        ASSERT_TRUE(F->IsLoaded()) << F->Name();
        QCoreApplication::processEvents();
        EXPECT_EQ(testsupport::CutCaptions(*F), std::vector<std::string>{}) << F->Name() << DpiNote();
        F->Unload();
    }
}

// Sub-band buttons the user renamed, each as the rename shows it and as the next start does.
TEST_F(CaptionsFit, RenamedSubBands) {
    testsupport::WriteFile(Home.Path() / "HF_Bands.bpl", testsupport::ReadFile(testsupport::ShippedFile("HF_Bands.bpl")));
    modBandPlan::RegisterBandPlan((Home.Path() / "HF_Bands.bpl").string(), "HF_Bands.bpl");
    const char* const Names[] = {"Ten Metres Band", "WWWWWWWWWW", "M", "Mittelwelle \xC3\x9C", "160m DX window"};
    Open(13);
    for (int I = 0; I < 5; ++I) {
        ui::SetMsgBoxResponder([&](const ui::MsgBoxRequest&) {
            ui::TypeIntoInputBox(Names[I]);
            return static_cast<int>(ui::vbOK);
        });
        PresetsPanel::optSubBand_MouseDown(I, 2, 0);
    }
    ui::SetMsgBoxResponder([](const ui::MsgBoxRequest&) { return static_cast<int>(ui::vbOK); });
    EXPECT_EQ(testsupport::CutCaptions(Main), std::vector<std::string>{}) << "renamed" << DpiNote();
    Main.Unload();
    modBandPlan::BandPlans.clear();
    modBandPlan::RegisterBandPlan((Home.Path() / "HF_Bands.bpl").string(), "HF_Bands.bpl");
    ReceiverObjects::Create();
    Open(13);
    EXPECT_EQ(modBandPlan::BandPlans[0].SubBands[0].Caption, Names[0]);
    EXPECT_EQ(testsupport::CutCaptions(Main), std::vector<std::string>{}) << "after a restart" << DpiNote();
}

// The same checks on a screen of 144 dpi, where text grows a little more than the twips do.
TEST(CaptionsFitAt144Dpi, AsAt96) {
    testsupport::TempDir Scratch{"orvik-captions"};
    testsupport::ScopedEnv Scaling{"QT_ENABLE_HIGHDPI_SCALING", "0"};
    testsupport::ScopedEnv Dpi{"QT_FONT_DPI", "144"};
    const pid_t Child = testsupport::Spawn(
        {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=CaptionsFit.*"}, Scratch / "out.txt");
    ASSERT_GT(Child, 0);
    const std::optional<int> Exit = testsupport::WaitForExit(Child, std::chrono::minutes(2));
    if (!Exit) testsupport::KillAndReap(Child);
    EXPECT_EQ(Exit, 0) << testsupport::ReadFile(Scratch / "out.txt");
}

}  // namespace
