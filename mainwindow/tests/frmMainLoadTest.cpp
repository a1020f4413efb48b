// The main window's load, power switch, shutdown and settings, and a picture of the window
// at each display size.
#include <gtest/gtest.h>

#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <map>

#include "controls/FilterRebuild.h"
#include "frame/FiltersChanged.h"
#include "hardware/BFOReadout.h"
#include "hardware/modEncoder.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "platform/process/AppPaths.h"
#include "receive/OrvikDX8.h"
#include "receive/ReceiveChain.h"
#include "receive/ReceiveWork.h"
#include "recorder/clsWavFile.h"
#include "spectrum/MouseOverS.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/clsSpectrumAnalyser.h"
#include "spectrum/frmUpDateScopeDisplay.h"
#include "tests/support/WindowPicture.h"

namespace {

// Takes the main window through its whole life: load, power switch, display sizes and unload. The
// tests first put settings in the store, then call Main.Show(), whose load reads them, and look
// for the result in the window's controls and in the program's globals. Main.Unload() writes the
// settings back and releases the receiver objects, so a test that loads the window again first
// calls ReceiverObjects::Create(). Where order matters, TraceOn is set and the logged lines are
// compared by position or count.
constexpr const char* Load = "frmMain.frm:frmMain:Form_Load";

class MainWindowTest : public StartedProgramFixture {
protected:
    // Gives the index of the first line that equals Line exactly, or -1 if there is none. With the
    // load's start at index 0, a missing later step gives -1 and breaks the chain of comparisons
    // that the load test makes.
    static std::ptrdiff_t Find(const std::vector<std::string>& Lines, const std::string& Line) {
        const auto It = std::find(Lines.begin(), Lines.end(), Line);
        return It == Lines.end() ? -1 : It - Lines.begin();
    }
    // The terms are joined by &&, so one hook left unset is enough to fail. A hook newly set by
    // the load is covered only once it has a term here.
    static bool HooksInstalled() {
        return PublicVars::MakeFiltersHook && PublicVars::UpdateShpScopeTuneHook && modEncoder::ShaftTimerHook &&
               modEncoder::Display7SegInt32Hook && modEncoder::RITSettingHook && BFOReadout::SetValue &&
               BFOReadout::lblBFO_Wheel && MouseOverS::MainControls.SetDialNB && MouseOverS::MainControls.LMSPanelTag &&
               frmUpDateScopeDisplay::MainWindowMinimised && ReceiveChain::FilePlayingHook && ReceiveChain::SAMLockHook &&
               modSetupRX::MSComm1 != nullptr;
    }
    // Not written as !HooksInstalled(), which would already hold when a single hook was gone. Here
    // each listed hook must be empty by itself, because these globals outlive the window they call
    // into.
    static bool HooksCleared() {
        return !PublicVars::MakeFiltersHook && !PublicVars::UpdateShpScopeTuneHook && !modEncoder::ShaftTimerHook &&
               !modEncoder::Display7SegInt32Hook && !modEncoder::RITSettingHook && !BFOReadout::SetValue &&
               !BFOReadout::lblBFO_Wheel && !MouseOverS::MainControls.SetDialNB && !frmUpDateScopeDisplay::MainWindowMinimised &&
               !ReceiveChain::FilePlayingHook && !ReceiveChain::SAMLockHook && modSetupRX::MSComm1 == nullptr;
    }
};

TEST_F(MainWindowTest, LoadRunsItsStepsInOrderAndArmsTheTimers) {
    RegisterPlan("HF_Bands");
    Store("SDRModelNo", "13");
    Store("CurrentMainBandIndex", "1");  // one past the last plan
    TraceOn = true;
    frmLog::Reset();
    // A nested load from the pump of the load itself changes nothing.
    const float* WorkBefore = nullptr;
    // Both addresses start as null and would compare equal if the lambda never got through, which
    // is why NestedRan is asserted before they are compared.
    const float* WorkInNested = nullptr;
    bool NestedRan = false;
    // Queued before Show(), so it fires when the load first pumps messages. If it fires outside
    // the load, the guard returns and NestedRan stays false, which fails the test instead of
    // passing it without a nested call.
    QTimer::singleShot(0, [&] {
        if (!Main.IsLoaded() || !FormLoading) return;
        WorkBefore = ReceiveWork::SamplesI.data();
        Main.Form_Load();
        WorkInNested = ReceiveWork::SamplesI.data();
        NestedRan = true;
    });
    Main.Show();
    const auto Lines = TraceLines();
    TraceOn = false;

    ASSERT_TRUE(NestedRan);
    EXPECT_EQ(WorkBefore, WorkInNested) << "a nested load resized the chain's work arrays";
    // The outer and the nested call each log a start, but only the outer one reaches its end line:
    // two starts and one end show that the nested call turned back early.
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), std::string(Load) + ":Start"), 2);
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), std::string(Load) + ":End"), 1);

    const auto Start = Find(Lines, std::string(Load) + ":Start");
    const auto RxStart = Find(Lines, "frmMain.InitialiseRX:Start");
    const auto RxEnd = Find(Lines, "frmMain.InitialiseRX:End");
    const auto RestoreStart = Find(Lines, "RestoreSettings : Start");
    const auto RestoreEnd = Find(Lines, "RestoreSettings : End");
    const auto End = Find(Lines, std::string(Load) + ":End");
    // The log was reset just before Show(), so the load's own start line has to be the first one
    // in it.
    EXPECT_EQ(Start, 0);
    EXPECT_TRUE(Start < RxStart && RxStart < RxEnd && RxEnd < RestoreStart && RestoreStart < RestoreEnd && RestoreEnd < End)
        << Start << " " << RxStart << " " << RxEnd << " " << RestoreStart << " " << RestoreEnd << " " << End;
    EXPECT_LT(Find(Lines, std::string(Load) + ":Initialising CtlArray(2)"), RxStart) << "readouts before the set-up";

    EXPECT_EQ(Main.Caption(), "OrvikSDR - Soft Rock 40-7.055MHz");
    EXPECT_EQ(K().lblVer.Caption(), "1.0.256");
    const char* Captions[] = {"5.0 KHz", "400 Hz", "2.4 KHz", "3.2 KHz", "4.0 KHz"};
    for (int I = 0; I < 5; ++I) EXPECT_EQ(K().optFilter.Item(I).Caption(), Captions[I]);

    struct Armed {
        // A reference, so the loop below reads the state of the window's own timers and not of
        // copies.
        ui::Timer& T;
        int Ms;
    };
    // The handlers the load runs last may pump messages: by then tmrTune may have ticked once
    // and gone over to half the block period.
    EXPECT_TRUE(K().tmrTune.Enabled());
    EXPECT_TRUE(K().tmrTune.Interval() == 50 || K().tmrTune.Interval() == 21) << K().tmrTune.Interval();
    for (const Armed& A : {Armed{K().tmrVFOUpdate, 1000}, Armed{K().tmrShaft, 50},
                           Armed{K().tmrClock, 500}, Armed{K().tmrSubBands, 300}, Armed{K().tmrSpectrumDisplay, 100}}) {
        EXPECT_TRUE(A.T.Enabled()) << A.T.Name();
        EXPECT_EQ(A.T.Interval(), A.Ms) << A.T.Name();
    }
    EXPECT_TRUE(frmUpDateScopeDisplay::TimerPending());
    EXPECT_TRUE(modEncoder::EncoderTimerRunning());
    EXPECT_EQ(modEncoder::EncoderTimerInterval, 10);
    EXPECT_FALSE(K().tmrRxReset.Enabled());
    EXPECT_FALSE(FormLoading);
    EXPECT_FALSE(ReceiverRunning);

    EXPECT_EQ(K().cboBandSelect.ListCount(), 1);
    EXPECT_EQ(K().cboBandSelect.ListIndex(), 0) << "an index past the list selects the first plan";
    EXPECT_EQ(CurrentMainBandIndex, 0);
    EXPECT_TRUE(modBandPlan::BandPlans[0].Active);

    // Two rows of nine buttons, as wide as the first preset button, with their anchors.
    const int W = K().optPreset.Item(0).Width();
    EXPECT_EQ(K().optSubBand.Item(1).Left(), W);
    EXPECT_EQ(K().optSubBand.Item(9).Left(), 0);
    // With nine buttons a row counted from 0, index 17 is in the second row at column 17 - 9 = 8,
    // hence 8 * W. Captions count from 1, which makes it S18. Index 9 opens that row at 0.
    EXPECT_EQ(K().optSubBand.Item(17).Left(), 8 * W);
    EXPECT_EQ(K().optSubBand.Item(17).Caption(), "S18");
    EXPECT_EQ(K().optPreset.Item(10).Top(), K().optPreset.Item(9).Top());
    ASSERT_EQ(Main.SubBandAnchors().size(), 18u);
    ASSERT_EQ(Main.PresetAnchors().size(), 18u);
    // An anchor is measured from the window, while Left() is measured from the button's container.
    // The lefts of the picture box and of the frame around it are therefore added to the button's
    // own W.
    EXPECT_FLOAT_EQ(Main.SubBandAnchors()[1].X,
                    static_cast<float>(W + K().picSubBands.Left() + K().frFreqCtl.Left()));

    // The recorder's buttons sit in the middle of their strip.
    const ui::CommandButton& Record = K().cmdWavCtls.Item(0);
    EXPECT_NEAR(Record.Top() + Record.Height() / 2.0, K().picRecorder.Height() / 2.0, 15);
    EXPECT_TRUE(Record.Enabled() && K().cmdWavCtls.Item(7).Enabled() && !K().cmdWavCtls.Item(1).Enabled());

    // Checked on both sides of Unload(): the hooks and the encoder timer must work while the
    // window is loaded and be gone afterwards, or they would call into a window that has been
    // taken down.
    EXPECT_TRUE(HooksInstalled());
    Main.Unload();
    EXPECT_TRUE(HooksCleared());
    EXPECT_FALSE(modEncoder::EncoderTimerRunning());
}

// One row of the caption test: the model's index, at most one setting for that model's section,
// and the exact title expected.
struct ModelCase {
    int Model;
    const char* Extra;  // key=value of the model's section, or ""
    const char* Caption;
};

class ModelCaption : public MainWindowTest, public testing::WithParamInterface<ModelCase> {};

TEST_P(ModelCaption, NamesTheModelAndTheHamlibRig) {
    const ModelCase& M = GetParam();
    Store("SDRModelNo", std::to_string(M.Model));
    if (*M.Extra) {
        const std::string KV = M.Extra;
        // Splits at the first '=': for "RigNo=1" Eq is 5, giving the key "RigNo" and the value
        // "1". A non-empty Extra therefore has to contain an '='.
        const auto Eq = KV.find('=');
        const RxDefinition* Row = RXDefinitions::Model(M.Model);
        ASSERT_NE(Row, nullptr);
        // Goes into the model's own section, not the window's, and has to be there before Show(),
        // since the load builds the title from it.
        plat::SaveSetting("OrvikSDR", RXDefinitions::SectionName(*Row), KV.substr(0, Eq), KV.substr(Eq + 1));
    }
    Main.Show();
    EXPECT_EQ(Main.Caption(), M.Caption);
}

// Rig 1 puts its name in the parentheses, rig 102 leaves them empty, and a model that is not
// Hamlib has no parentheses at all.
INSTANTIATE_TEST_SUITE_P(Models, ModelCaption,
                         testing::Values(ModelCase{18, "RigNo=1", "OrvikSDR - Hamlib (Hamlib:Dummy)"},
                                         ModelCase{18, "RigNo=102", "OrvikSDR - Hamlib ()"},
                                         ModelCase{13, "", "OrvikSDR - Soft Rock 40-7.055MHz"}));

TEST_F(MainWindowTest, AResettableModelArmsItsResetTimer) {
    Store("SDRModelNo", "20");
    // This setting is what arms the timer: the box is ticked and tmrRxReset runs at 10000 ms,
    // whereas the load test finds the same timer disabled for model 13.
    plat::SaveSetting("OrvikSDR", "RXModel.NTI DRB 32", "CanDoRxHWReset", "True");
    Main.Show();
    EXPECT_EQ(Main.Caption(), "OrvikSDR - NTI DRB 32");
    EXPECT_EQ(K().chkHWResetOnFrequChange.Value(), ui::CheckBox::vbChecked);
    EXPECT_TRUE(K().tmrRxReset.Enabled());
    EXPECT_EQ(K().tmrRxReset.Interval(), 10000);
    ASSERT_NE(ReceiverObjects::VFO, nullptr);
    ASSERT_NE(ReceiverObjects::VFO->RXResetTimer, nullptr);
    ReceiverObjects::VFO->RXResetTimer->SetInterval(1234);  // through the window's timer
    EXPECT_EQ(K().tmrRxReset.Interval(), 1234);
}

// Model 13's LO is fixed: the side is the one the tuned frequency lies on (7,043,000 Hz is
// below the 7,055,000 Hz LO, so the LO is above it), whatever was stored, and the box shows it.
TEST_F(MainWindowTest, LowSideLOBoxFollowsTheTuningCoreAndKeepsItsSide) {
    for (const char* HiSide : {"True", "False"}) {
        Store("SDRModelNo", "13");
        plat::SaveSetting("OrvikSDR", "RXModel.Soft Rock 40-7.055MHz", "HiSideLo", HiSide);
        Main.Show();
        ASSERT_NE(ReceiverObjects::VFO, nullptr);
        const bool High = ReceiverObjects::VFO->HiSideLo;
        EXPECT_TRUE(High) << HiSide;
        // The box stands for the low side, so it is ticked exactly when HiSideLo is false. Here it
        // stays clear in both rounds, even when "False" was stored.
        EXPECT_EQ(K().chkTuneLo.Value() == ui::CheckBox::vbChecked, !High) << HiSide;
        EXPECT_EQ(HiSideLoFlag, High);
        Main.Unload();
        ReceiverObjects::Create();  // the unload released them, as at exit
    }
}

TEST_F(MainWindowTest, PowerSwitchSetsRangeColoursAndRunningFlagInOrder) {
    struct Case {
        int Model;
        float Range;
    };
    // Two models with different limits, so that a range fixed for all models would fail one of the
    // rounds: ±24000 for model 13 and ±12000 for model 0.
    for (const Case M : {Case{13, 24000}, Case{0, 12000}}) {
        Store("SDRModelNo", std::to_string(M.Model));
        TraceOn = true;
        frmLog::Reset();
        Main.Show();
        // Taken after the load, which may build filters itself, so that the checks below count
        // only the rebuilds caused by the power switch.
        const int Rebuilds = Main.MakeFiltersCount();
        K().optPwr.Item(0).SetValue(true);
        EXPECT_TRUE(ReceiverRunning);
        EXPECT_FLOAT_EQ(CtlArray[lblBFOIndex].Max, M.Range) << M.Model;
        EXPECT_FLOAT_EQ(CtlArray[lblBFOIndex].Min, -M.Range) << M.Model;
        // The chosen button takes the C0 shade of its colour and the other one the FF shade. After
        // "Off" the two are exchanged, as checked further down.
        EXPECT_EQ(K().optPwr.Item(0).ForeColor(), 0x00C000u);
        EXPECT_EQ(K().optPwr.Item(1).ForeColor(), 0x0000FFu);
        EXPECT_FALSE(K().optPwr.Item(2).Visible());
        EXPECT_FALSE(SpectrumAnalyser->Freeze);
        // The load armed this timer at 100 ms; switching on has to stop it.
        EXPECT_FALSE(K().tmrSpectrumDisplay.Enabled());
        EXPECT_EQ(Main.MakeFiltersCount(), Rebuilds + 1);
        ASSERT_NE(Main.Sound(), nullptr);
        EXPECT_TRUE(Main.Sound()->InAction());

        // "On" again: the filters again, the sound left running.
        K().optPwr.Item(0).SetValue(false);
        K().optPwr.Item(0).SetValue(true);
        // Clearing the button first lets the second "On" count as a change. Clearing it raises no
        // click of its own: the trace below holds just two starts with Arg=0, and the filters are
        // rebuilt once more, not twice.
        EXPECT_EQ(Main.MakeFiltersCount(), Rebuilds + 2);
        EXPECT_TRUE(Main.Sound()->InAction());

        K().optPwr.Item(1).SetValue(true);
        EXPECT_FALSE(ReceiverRunning);
        EXPECT_TRUE(SpectrumAnalyser->Freeze);
        EXPECT_TRUE(K().optPwr.Item(2).Visible());
        EXPECT_EQ(K().optPwr.Item(0).ForeColor(), 0x00FF00u);
        EXPECT_EQ(K().optPwr.Item(1).ForeColor(), 0x0000C0u);
        const auto Lines = TraceLines();
        TraceOn = false;
        EXPECT_EQ(std::count(Lines.begin(), Lines.end(), "optPwr_click : Start Arg=0"), 2);
        EXPECT_EQ(std::count(Lines.begin(), Lines.end(), "optPwr_click : Start Arg=1"), 1);
        // Two "On" and one "Off" make 2 + 1 = 3 starts, and three ends mean that no handler
        // returned early. The trace runs from before Show(), so it also proves that the load does
        // not click the switch.
        EXPECT_EQ(std::count(Lines.begin(), Lines.end(), "optPwr_click : End"), 3);
        // Boxes.front() is evaluated only when the expectation fails, because the macro skips the
        // streamed message on success. It is therefore never called on an empty list.
        EXPECT_TRUE(Boxes.empty()) << Boxes.front();
        Main.Unload();
        ReceiverObjects::Create();
    }
}

TEST_F(MainWindowTest, OffBeforeAnyOnFreezesAndOffersClose) {
    Store("SDRModelNo", "13");
    Main.Show();
    // No "On" has come before, so the handler has to manage with sound that was never started. The
    // sound object already exists by then, since the load creates it.
    K().optPwr.Item(1).SetValue(true);
    EXPECT_FALSE(ReceiverRunning);
    EXPECT_FALSE(Main.Sound()->InAction());
    EXPECT_TRUE(SpectrumAnalyser->Freeze);
    EXPECT_TRUE(K().optPwr.Item(2).Visible());
    EXPECT_TRUE(frmUpDateScopeDisplay::TimerPending());
    EXPECT_FALSE(K().tmrPerfStats.Enabled());
}

TEST_F(MainWindowTest, TitleBarOffWhileReceivingOnlyWhenAsked) {
    for (bool Off : {false, true}) {
        Store("SDRModelNo", "13");
        Store("FormCaptionOffOnPwrOn", Off ? "True" : "False");
        Main.Show();
        // Measured before switching on, as the reference for the round in which the title bar
        // stays. With the bar hidden the height is not compared.
        const int Height = Main.Height();
        EXPECT_TRUE(Main.TitleBar()) << "the power is off at start";
        K().optPwr.Item(0).SetValue(true);
        EXPECT_EQ(TitleBarHidden, Off);
        EXPECT_EQ(Main.TitleBar(), !Off);
        if (!Off) {
            EXPECT_EQ(Main.Height(), Height) << "no layout change";
        }
        K().optPwr.Item(1).SetValue(true);
        EXPECT_FALSE(TitleBarHidden);
        EXPECT_TRUE(Main.TitleBar()) << "\"Off\" shows it again";
        Main.Unload();
        ReceiverObjects::Create();
    }
}

// The test stores nothing but the model number, so the values below are the ones a user gets on a
// first start. Changing a default in the load means changing it here too.
TEST_F(MainWindowTest, EmptyStoreGivesTheFirstStartValues) {
    Store("SDRModelNo", "13");
    Main.Show();
    EXPECT_EQ(DisplayMode, 2);
    EXPECT_EQ(SpectrumSource, 0);
    EXPECT_EQ(RunPriority, 256);
    EXPECT_EQ(DreamWindowStyle, 1);
    EXPECT_TRUE(DreamCloseOnExit);
    EXPECT_TRUE(AutoTrackPresets);
    EXPECT_EQ(SaveRecordingsPath, plat::DataDir().string());
    EXPECT_EQ(SoundcardCorrectionAmpBalance, 0.0);
    EXPECT_EQ(RITOffset, 12000);
    EXPECT_FLOAT_EQ(NoiseFloor, 10.0f);
    EXPECT_FLOAT_EQ(CtlArray[30].Value, 127.5f);
    ASSERT_NE(Main.Recorder(), nullptr);
    EXPECT_EQ(Main.Recorder()->TempFileName, plat::DataDir().string() + "/~OrvikWAV.TMP");
}

TEST_F(MainWindowTest, StoredTextsConvertOrLeaveTheirValue) {
    struct Case {
        const char* Key;
        const char* Text;
        // Called after the load and reads the globals at that moment, so the table can be built
        // before any window is shown.
        std::function<bool()> Holds;
    };
    // Numbers are read from the front of the text, so "3 ab" gives 3. NoiseFloor is stored in
    // units of 1/100000: 250000 becomes 2.5. RITSetting is held to 0..48000, so 99999 gives 48000
    // and the most negative integer gives 0, while 1e308, too large for an integer, leaves 12000.
    // Model number 99 ends as 34. Texts that give no usable number, such as "much", "x", an empty
    // one or "nan", leave the default.
    const Case Cases[] = {
        {"SDRModelNo", "99", [] { return SDRModelNo == 34; }},
        {"ScopeSource", "3 ab", [] { return SpectrumSource == 3; }},
        {"NoiseFloor", "250000", [] { return std::fabs(NoiseFloor - 2.5f) < 1e-6f; }},
        {"NoiseFloor", "much", [] { return NoiseFloor == 10.0f; }},
        {"DisplayMode", "x", [] { return DisplayMode == 2; }},
        {"RITSetting", "-2147483648", [] { return RITOffset == 0; }},
        {"RITSetting", "1e308", [] { return RITOffset == 12000; }},
        {"RITSetting", "99999", [] { return RITOffset == 48000; }},
        {"RunPriority", "", [] { return RunPriority == 256; }},
        {"RunPriority", "7", [] { return RunPriority == 7 && Stored("RunPriority") == "7"; }},
        {"SoundcardCorrection", "nan", [] { return SoundcardCorrection == 0.0; }},
    };
    for (const Case& T : Cases) {
        Store(T.Key, T.Text);
        Main.Show();
        EXPECT_TRUE(T.Holds()) << T.Key << "=" << T.Text;
        Main.Unload();
        ReceiverObjects::Create();
        // Has to follow Unload(), which writes the settings out again; deleted any earlier, the
        // key would come back and reach the next row.
        plat::DeleteSetting("OrvikSDR", "frmMain", T.Key);
        // The global outlives the window. Without this, the row "much" could find the 2.5 left by
        // the row before it instead of the 10 it expects.
        NoiseFloor = 10.0f;
    }
}

TEST_F(MainWindowTest, EveryKeyRoundTripsAndAll48AreWritten) {
    const std::map<std::string, std::string> Values = {
        {"SDRModelNo", "13"},
        {"CurrentMainBandIndex", "1"},
        {"NoiseFloor", "1234567"},
        {"DisplayMode", "3"},
        {"ScopeSource", "2"},
        {"PerfStatsOn", "True"},
        {"ShaftAutoRate", "True"},
        {"EnableShaftEncoder", "True"},
        {"ScrollWheelEnableOverScope", "True"},
        {"CurrentPlaybackDevice", "2"},
        {"CurrentCaptureDevice", "2"},
        {"MuteAf", "True"},
        {"NBOn", "True"},
        {"NROn", "True"},
        {"NRLevel", "2"},
        {"MouseOverS.HiLiteBorder", "True"},
        {"DRM.RunDreamOnDRM", "True"},
        {"DRM.MuteAFOnDRM", "True"},
        {"DRM.CloseSoundcardOnDRM", "True"},
        {"DRM.PathToDream", "/opt/dream/dream"},
        {"DRM.DreamProgArgs", "-c 3"},
        {"DRM.DreamWindowStyle", "2"},
        {"DRM.DreamCloseOnExit", "False"},
        {"DRM.DreamCloseOnModeChange", "True"},
        {"KBDSupport", "True"},
        {"AutoTrackPresets", "False"},
        {"FormCaptionOffOnPwrOn", "True"},
        {"SaveRecordingsPath", "/srv/recordings"},
        {"PhaseBitCorrection", "True"},
        {"FlipIQ", "True"},
        {"SoundcardCorrection", "0.05"},
        {"SoundcardCorrectionAmpBalance", "0.1"},
        {"RunPriority", "32"},
        {"RITSetting", "12000"},  // model 13's LO is fixed: it keeps no RIT of its own
        {"TinySCR.CapPF", "100"},
        {"ConfigLastTabShown", "3"},
        {"SDRBackgroundColour", "1"},
        {"SDRLabelColour", "2"},
        {"SDRTuningColour", "3"},
        {"SDRFrameNormalColour", "4"},
        {"SDRFrameFocusColour", "5"},
        {"ScrollableLabelNormalColour", "6"},
        {"ScrollableLabelFocusColour", "7"},
    };
    // Two plans make the stored index 1 valid. With a single plan the load would fall back to
    // index 0, as in the load test, and the key would not come back unchanged.
    RegisterPlan("A");
    RegisterPlan("B");
    // The load applies plan B's active sub-band: one that holds the stored preselector and
    // keeps the noise reducer's strength in use (-1).
    testsupport::WriteFile(Home / "B.bpl", "[MainBand]\r\nNumSubBands=0\r\n[SubBand.0]\r\nFreqMin=1\r\n"
                                           "CapPF=100\r\nLMSNRStrength=-1\r\n");
    for (const auto& [Key, Value] : Values) Store(Key.c_str(), Value);
    Main.Show();
    Main.Unload();
    // Compared as text, so the way a number is written has to survive as well: "0.05" must not
    // return in another notation.
    for (const auto& [Key, Value] : Values) EXPECT_EQ(Stored(Key.c_str()), Value) << Key;
    for (const char* Key : {"UseSPL", "NB", "AutoStartSDR"}) EXPECT_NE(Stored(Key), "<none>") << Key;
    EXPECT_EQ(Stored("AutoDDSRefresh"), "False");
    EXPECT_EQ(Stored("DDSIFType"), "0");
    // The table has 43 keys and five more are checked just above: 43 + 5 = 48. A key added to
    // either group changes this sum.
    EXPECT_EQ(Values.size() + 5, 48u);
}

TEST_F(MainWindowTest, TinyNoiseFloorIsSavedAsOneUnit) {
    Store("SDRModelNo", "13");
    Main.Show();
    // Set after the load, which would otherwise overwrite it. In stored units it is 0.0000123 *
    // 100000 = 1.23, which is written as the whole number 1.
    NoiseFloor = 0.0000123f;
    Main.Unload();
    EXPECT_EQ(Stored("NoiseFloor"), "1");
}

TEST_F(MainWindowTest, ShutdownSavesAndClosesInOrder) {
    RegisterPlan("First");
    RegisterPlan("Second");
    Store("SDRModelNo", "13");
    TraceOn = true;
    Main.Show();
    K().optPwr.Item(0).SetValue(true);
    // Fetched while the interface still exists, because the unload releases the receiver objects
    // and the name is needed for the expected step.
    const std::string Parallel = ReceiverObjects::DDSParallelIF->Name().Value();
    // Drops the lines of the load and of the power switch, leaving only what the unload logs.
    frmLog::Reset();
    Main.Unload();
    const auto Lines = TraceLines();
    TraceOn = false;
    std::vector<std::string> Steps;
    // rfind with position 0 matches only at the start of the line. The prefix is 20 characters
    // long, so substr(20) leaves the bare step name; the two have to be changed together.
    for (const std::string& L : Lines)
        if (L.rfind("frmMain.Form_Unload:", 0) == 0) Steps.push_back(L.substr(20));
    const std::vector<std::string> Want = {
        "Start",
        "StopSound",
        "SaveBandPlan First",
        "SaveBandPlan Second",
        "SaveSettings",
        "ClosePort " + Parallel,
    };
    // An assertion, not an expectation, because the next line takes six elements from the front
    // and would run past the end of a shorter list.
    ASSERT_GE(Steps.size(), Want.size());
    EXPECT_EQ(std::vector<std::string>(Steps.begin(), Steps.begin() + 6), Want);
    EXPECT_EQ(Steps.back(), "End");
    // The seven include the parallel port already matched above, so six more ports are closed
    // after it.
    EXPECT_EQ(std::count_if(Steps.begin(), Steps.end(), [](const std::string& S) { return S.rfind("ClosePort", 0) == 0; }), 7);
    EXPECT_EQ(SoundCard, nullptr);
    EXPECT_EQ(SpectrumAnalyser, nullptr);
    EXPECT_EQ(ReceiverObjects::DDSSerialIF, nullptr);
    EXPECT_EQ(Stored("SDRModelNo"), "13");
}

TEST_F(MainWindowTest, AnAnalyserStuckDrawingDoesNotHoldTheUnload) {
    Store("SDRModelNo", "13");
    Main.Show();
    // DisplayWaitRounds is static and shared by later tests, so its value is kept here and put
    // back after the unload. Fifty rounds keep the wait short, since InDisplay is never cleared in
    // this test.
    const int32_t Rounds = frmMain::DisplayWaitRounds;
    frmMain::DisplayWaitRounds = 50;
    SpectrumAnalyser->InDisplay = true;
    EXPECT_TRUE(Main.Unload());
    frmMain::DisplayWaitRounds = Rounds;
    EXPECT_EQ(Stored("SDRModelNo"), "13") << "everything still saved";
}

TEST_F(MainWindowTest, PluginReceiverIsStoppedAndClosedAtShutdown) {
    testsupport::ScopedEnv Calls("ORVIK_EXTIO_TEST_LOG", (Config.Path() / "calls.log").string());
    // The library has to be in place under this name before Show(), as the load of model 33 opens
    // it. The environment variable set above names the file in which it logs its calls.
    std::filesystem::copy_file(testsupport::BuildProgramDir() / "ExtIO_Test.so", Home.Path() / "EXTIO_Generic.so");
    Store("SDRModelNo", "33");
    Main.Show();
    Main.Unload();
    const auto Log = testsupport::SplitLines(testsupport::ReadFile(Config.Path() / "calls.log"));
    std::vector<std::string> Last;
    // Only the closing calls are kept. They may also occur earlier in the run, so the comparison
    // takes the last three; the size check keeps end() - 3 inside the list.
    for (const std::string& L : Log)
        if (L == "StopHW" || L == "CloseHW" || L == "HideGUI") Last.push_back(L);
    ASSERT_GE(Last.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(Last.end() - 3, Last.end()), (std::vector<std::string>{"StopHW", "CloseHW", "HideGUI"}));
}

// A picture of the window at each display size, for a person to look at.
TEST_F(MainWindowTest, PicturesOfEachDisplaySize) {
    RegisterPlan("HF_Bands");
    Store("SDRModelNo", "13");
    Main.Show();
    const char* Names[] = {"Comp", "Std", "Ext", "Full"};
    int LastHeight = 0;
    for (int16_t Size = 0; Size < 4; ++Size) {
        // A separate variable goes to the handler, so whatever it does with its argument, the loop
        // counter stays as it is.
        int16_t I = Size;
        Main.optDisplaySize_Click(I);
        // Lets pending layout work finish before the height is read and the picture taken.
        QCoreApplication::processEvents();
        EXPECT_GT(Main.Height(), LastHeight) << Names[Size];
        LastHeight = Main.Height();
        EXPECT_EQ(Main.ScaleWidth(), frmMainControls::ClientWidth);
        const std::filesystem::path File =
            testsupport::ScreenshotDir() / (std::string("MainWindow_") + Names[Size] + ".png");
        ASSERT_TRUE(Main.Widget()->grab().save(QString::fromStdString(File.string()), "PNG")) << File;
    }
    // "Comp" and "Std" end at their band bottoms.
    int16_t Std = 1;
    // The loop ended at the largest size, so this step also covers shrinking the window.
    Main.optDisplaySize_Click(Std);
    EXPECT_FLOAT_EQ(LayoutHeight, static_cast<float>(frmMainControls::NormalBottom + WindowBorderWidth + TitleBarHeight));
    EXPECT_NEAR(Main.Height(), LayoutHeight, 15) << "within a pixel";
    // The width counts the border twice, once for each side, while the height above counts it once
    // and adds the title bar.
    EXPECT_FLOAT_EQ(LayoutWidth, static_cast<float>(12345 + 120 + 2 * WindowBorderWidth));
}

}  // namespace
