// The main window's periodic timers and the start of the DRM decoder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <thread>

#include "controls/modBandPlan.h"
#include "config/frmConfig.h"
#include "frame/DreamCommand.h"
#include "frame/core/PublicConstants.h"
#include "hardware/ShaftEncoder.h"
#include "hardware/clsTinySCR.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "platform/process/AppPaths.h"
#include "platform/process/Process.h"
#include "platform/profile/Profile.h"
#include "receive/OrvikDX8.h"
#include "spectrum/MouseOverS.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/clsSpectrumAnalyser.h"

namespace {

using namespace std::chrono_literals;

using MainTimers = StartedProgramFixture;

TEST_F(MainTimers, TuneTimerAppliesOnePendingStepAndTurnsTheDial) {
    Open(0);
    clsVFO& V = *ReceiverObjects::VFO;
    // Frequencies of the oscillator count 0.1 Hz: 70000000 is 7 MHz, and the step of 1000
    // requested below moves it by 100 Hz.
    V.LetTunedFrequency(70000000);
    const int32_t Start = V.TunedFrequency();
    const int Dial = K().Readouts.dialtuner.Value();
    DialMovedByWheel = false;
    K().tmrTune.SetInterval(50);  // as the load leaves it
    TuneRequestStep = 1000;
    TuneUpRequest = true;
    Main.tmrTune_Timer();
    EXPECT_EQ(V.TunedFrequency(), Start + 1000);
    EXPECT_FALSE(TuneUpRequest);
    // The dial has 101 positions, 0 to 100, so a step up from 100 comes round to 0.
    EXPECT_EQ(K().Readouts.dialtuner.Value(), (Dial + 1) % 101);
    EXPECT_FALSE(DialMovedByWheel) << "the dial's handler took the mark and did not tune again";
    EXPECT_EQ(K().tmrTune.Interval(), 21);
    EXPECT_TRUE(K().tmrTune.Enabled());
    TuneDownRequest = true;
    Main.tmrTune_Timer();
    EXPECT_EQ(V.TunedFrequency(), Start);
    // The step is shared by both directions. Had the down-step stored it negated, the up request
    // that follows would tune down instead of returning to Start + 1000.
    EXPECT_GT(TuneRequestStep, 0) << "a down-step never turns the shared step round";
    TuneUpRequest = true;
    Main.tmrTune_Timer();
    EXPECT_EQ(V.TunedFrequency(), Start + 1000);
}

TEST_F(MainTimers, DisplayShowsTheRITFrequencyOnlyWithATunableOscillator) {
    Open(2);  // a DDS receiver
    ASSERT_TRUE(VFOControl);
    // AddToReadout takes an increment, so the present value is subtracted to land on exactly 1000
    // whatever the load left there.
    MouseOverS::AddToReadout(lblBFOIndex, 1000.0 - CtlArray[lblBFOIndex].Value);  // "RIT" +1000 Hz
    // RITOffset counts whole Hz on a base of 12000, hence 12000 + 1000. The displayed frequency
    // counts 0.1 Hz, so the same 1000 Hz adds 10000 there.
    EXPECT_EQ(RITOffset, 13000);
    Main.tmrTune_Timer();
    EXPECT_EQ(Main.DisplayedFrequency(), ReceiverObjects::VFO->TunedFrequency() + 10000);
    Main.Unload();
    // The receiver objects are built anew between the two windows, so the test asks
    // ReceiverObjects::VFO each time and keeps no reference across this call.
    ReceiverObjects::Create();
    Open(13);  // a crystal receiver: its "RIT" is off and takes no step
    ASSERT_FALSE(VFOControl);
    const int32_t Bfo = BFOOffset;
    MouseOverS::AddToReadout(lblBFOIndex, 1000.0);
    EXPECT_EQ(BFOOffset, Bfo);
    Main.tmrTune_Timer();
    EXPECT_EQ(Main.DisplayedFrequency(), ReceiverObjects::VFO->TunedFrequency());
    Main.tmrClock_Timer();
    EXPECT_FALSE(K().Readouts.lblBFO.Enabled());
}

// A radio whose LO lies off the one asked for moves the RIT line onto the station; the digits
// show the tuned frequency and the user's BFO only, and only the user's RIT is stored.
TEST_F(MainTimers, TheLOCorrectionIsNoPartOfTheShownFrequencyOrTheStoredRIT) {
    Open(2);  // a DDS receiver
    ASSERT_TRUE(VFOControl);
    // One state of the radio and what the digits should add to the tuned frequency. BFO is in Hz
    // and ShownOffset in 0.1 Hz, so 500 becomes 5000, while Correction must not show up at all.
    struct Case {
        bool HiSide;
        int32_t Correction;
        float BFO;
        int32_t ShownOffset;  // 0.1 Hz
    };
    // On I/Q the RIT moves what is heard up on either LO side: the low side's stations lie in
    // the upper half, which the chain takes.
    const Case Cases[] = {{true, 6390, 0, 0}, {true, -9000, 0, 0}, {false, 6390, 500, 5000}, {true, 6390, 500, 5000}};
    for (const Case& C : Cases) {
        HiSideLoFlag = C.HiSide;
        LOCorrection = C.Correction;
        // Writing the value alone runs no handler; the wheel handler called next carries it into
        // the offsets that the timer tick displays.
        CtlArray[lblBFOIndex].Value = C.BFO;
        MouseOverS::lblBFO_Wheel();
        Main.tmrTune_Timer();
        EXPECT_EQ(Main.DisplayedFrequency(), ReceiverObjects::VFO->TunedFrequency() + C.ShownOffset) << C.Correction;
    }
    Main.Unload();
    // The last case leaves a BFO of 500 and a correction of 6390. The stored 12500 is 12000 + 500,
    // so the correction stayed out of it.
    EXPECT_EQ(Stored("RITSetting"), "12500");
    // These are globals that outlive the window, so they are put back for the tests that follow.
    LOCorrection = 0;
    HiSideLoFlag = true;
    CtlArray[lblBFOIndex].Value = 0;
}

TEST_F(MainTimers, ClockShowsUtcAndTheElektorInputFollowsTheBand) {
    Open(0);
    Main.tmrClock_Timer();
    EXPECT_TRUE(std::regex_match(K().lblClock.Caption(), std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
        << K().lblClock.Caption();
    clsVFO& V = *ReceiverObjects::VFO;
    // 20000000 is exactly 2 MHz, the lowest frequency that counts as SW; 19999999, a tenth of a
    // hertz less, must already select MW.
    V.LetTunedFrequency(20000000);
    ASSERT_EQ(V.TunedFrequency(), 20000000);
    Main.tmrClock_Timer();
    EXPECT_TRUE(K().optRFInSel.Item(2).Value()) << "2 MHz is SW";
    V.LetTunedFrequency(19999999);
    ASSERT_EQ(V.TunedFrequency(), 19999999);
    Main.tmrClock_Timer();
    EXPECT_TRUE(K().optRFInSel.Item(1).Value()) << "below 2 MHz is MW";
    // Option 0 is a choice the clock must respect: at 3 MHz a band-following input would be option
    // 2.
    K().optRFInSel.Item(0).SetValue(true);  // "Wide" stays
    V.LetTunedFrequency(30000000);
    Main.tmrClock_Timer();
    EXPECT_TRUE(K().optRFInSel.Item(0).Value());
}

TEST(FenwaBands, FilterWordByModelAndFrequency) {
    struct Case {
        const char* Section;
        int32_t Tuned;  // 0.1 Hz
        uint8_t Word;   // 0: nothing written
    };
    // The word depends on the model as well as the frequency: 500 kHz gives 120 on the L and 112
    // on the H. Zero covers a frequency the model has no filter word for and a receiver of another
    // make.
    const Case Cases[] = {
        {"RXModel.Fenwa-L", 10000000, 168},  {"RXModel.Fenwa-L", 80000000, 0},  {"RXModel.Fenwa-L", 5000000, 120},
        {"RXModel.FENWA-M", 300000000, 0},   {"RXModel.Fenwa-M", 60000000, 208}, {"RXModel.Fenwa-H", 4000000, 0},
        {"RXModel.Fenwa-H", 700000000, 0},   {"RXModel.Fenwa-H", 12000000, 240}, {"RXModel.Fenwa-H", 5000000, 112},
        {"RXModel.Soft Rock 40-7.055MHz", 70000000, 0},
    };
    for (const Case& C : Cases) EXPECT_EQ(frmMain::FenwaBandFilter(C.Section, C.Tuned), C.Word) << C.Section << " " << C.Tuned;
}

TEST(EncoderLines, GrayCodeTransitionsGiveTheDirection) {
    // 0 -> 1 -> 3 -> 2 -> 0 turns one way, the reverse the other; a jump of two is no step.
    const int Down[][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    // The same four transitions as in Down, each with its two states swapped, so the sign must
    // turn round.
    const int Up[][2] = {{0, 2}, {2, 3}, {3, 1}, {1, 0}};
    for (const auto& T : Down) EXPECT_EQ(frmMain::EncoderDirection(T[0], T[1]), -1) << T[0] << "->" << T[1];
    for (const auto& T : Up) EXPECT_EQ(frmMain::EncoderDirection(T[0], T[1]), 1) << T[0] << "->" << T[1];
    // From 0 to 3 and from 1 to 2 both lines change at once, which fits either direction, so the
    // answer is 0 and not a guess. 2 to 2 is no movement.
    for (const auto& T : {std::pair{0, 3}, std::pair{1, 2}, std::pair{2, 2}}) EXPECT_EQ(frmMain::EncoderDirection(T.first, T.second), 0);
}

TEST_F(MainTimers, ClockHandsThePreselectorTheFrequency) {
    Open(13);
    ASSERT_NE(ReceiverObjects::TinySCR, nullptr);
    Main.tmrClock_Timer();
    // The tick is what passes the frequency on; control 30 then carries the capacitance the
    // preselector worked out. The comparison allows for float rounding.
    EXPECT_FLOAT_EQ(CtlArray[30].Value, ReceiverObjects::TinySCR->CapPF());
}

// A plan with one sub-band whose preset 2 is active at 7,055,000 Hz.
class SubBandTick : public MainTimers {
protected:
    void SetUp() override {
        MainTimers::SetUp();
        RegisterPlan("HF_Bands");
        Open(0);  // a tunable receiver
        BandPlan& Plan = modBandPlan::BandPlans[0];
        // Sized for indices 0 to 18 before Sub is taken: growing the vector later could move its
        // elements and leave Sub pointing at freed memory.
        Plan.SubBands.resize(19);
        for (SubBand& S : Plan.SubBands) S.Presets.resize(19);
        Plan.ActiveSubBand = 0;
        Sub = &Plan.SubBands[0];
        Sub->ActivePreset = 2;
        Sub->Presets[2].Active = true;
        Sub->Presets[2].Settings.FreqCurrent = 7055000;
        CurrentMainBandIndex = 0;
        K().optPreset.Item(2).SetValue(true);
        Sub->Settings.Changed = false;  // the load's own tuning-step choice went into it
    }
    // Takes Hz and hands the oscillator 0.1 Hz, so Hz must stay below about 214.7 million for the
    // product to fit 32 bits. A failed ASSERT leaves just this helper; the calling test goes on.
    void TuneTo(int32_t Hz) {
        ReceiverObjects::VFO->LetTunedFrequency(Hz * 10);
        ASSERT_EQ(ReceiverObjects::VFO->TunedFrequency(), Hz * 10);
    }
    SubBand* Sub = nullptr;
};

TEST_F(SubBandTick, PresetStaysWithin500HzAndIsReleasedBeyond) {
    // Exactly 500 Hz above the preset's 7055000 is still inside; one hertz more, below, releases
    // it.
    TuneTo(7055500);
    Main.tmrSubBands_Timer();
    EXPECT_TRUE(Sub->Presets[2].Active);
    TuneTo(7055501);
    Main.tmrSubBands_Timer();
    EXPECT_FALSE(Sub->Presets[2].Active);
    EXPECT_FALSE(K().optPreset.Item(2).Value());
    EXPECT_EQ(K().optPreset.Item(2).ForeColor(), 0xC0C000u);
    EXPECT_TRUE(Sub->Settings.Changed) << "the live state goes into the sub-band instead";
    // The sub-band keeps its frequency in whole Hz, unlike the oscillator, which would give
    // 70555010 here.
    EXPECT_EQ(Sub->Settings.FreqCurrent, 7055501);
}

TEST_F(SubBandTick, ActivePresetFollowsTheModeOnlyWithTracking) {
    // 200 Hz off the preset: near enough to keep it active, yet different enough to show that the
    // capture leaves the preset's own frequency alone.
    TuneTo(7055200);
    AutoTrackPresets = true;
    // Set directly and not through the mode buttons, so the tick itself has to notice the new
    // mode.
    CurDemodMode = 1;
    Main.tmrSubBands_Timer();
    EXPECT_EQ(Sub->Presets[2].Settings.DemodMode, 1);
    EXPECT_EQ(Sub->Presets[2].Settings.FreqCurrent, 7055000) << "its frequency is kept";
    AutoTrackPresets = false;
    CurDemodMode = 2;
    Main.tmrSubBands_Timer();
    EXPECT_EQ(Sub->Presets[2].Settings.DemodMode, 1) << "nothing captured without tracking";
    // Both globals go back to the values the other tests expect.
    AutoTrackPresets = true;
    CurDemodMode = 0;
}

TEST_F(SubBandTick, BusyFlagsHoldEverythingButTheTrackLog) {
    // 5 kHz off the preset, so a tick that was not held back would release it and mark the
    // sub-band as changed.
    TuneTo(7060000);
    // Each flag is raised by itself, which shows that any one of the three is enough to hold the
    // tick, and is lowered again straight after it.
    for (bool* Flag : {&DreamStarting, &ApplyingRadioSettings, &BandPlanLoading}) {
        *Flag = true;
        Main.tmrSubBands_Timer();
        *Flag = false;
        EXPECT_TRUE(Sub->Presets[2].Active);
        EXPECT_FALSE(Sub->Settings.Changed);
    }
}

TEST_F(MainTimers, OscillatorRefreshOnlyWithAutoUpdateAndANewInterval) {
    Open(13);
    clsVFO& V = *ReceiverObjects::VFO;
    V.AutoUpdate = false;
    Main.tmrVFOUpdate_Timer();
    EXPECT_EQ(K().tmrVFOUpdate.Interval(), 1000);
    V.AutoUpdate = true;
    // The new interval is checked by its range and not by one value, so the tick is repeated to
    // try several of them.
    for (int I = 0; I < 20; ++I) {
        Main.tmrVFOUpdate_Timer();
        EXPECT_GE(K().tmrVFOUpdate.Interval(), 1500);
        EXPECT_LE(K().tmrVFOUpdate.Interval(), 3000);
    }
}

TEST_F(MainTimers, ShaftTimerStepsOnlyForTheSerialEncoder) {
    Open(0);  // the serial DDS receiver
    clsVFO& V = *ReceiverObjects::VFO;
    V.LetTunedFrequency(70000000);
    const int32_t Start = V.TunedFrequency();
    EnableShaftEncoder = true;
    ShaftStepsUp = 1;
    // Transport is checked before it is asked for its name, so a receiver without one fails the
    // ASSERT below instead of crashing the test.
    const bool Serial = modSetupRX::Transport && modSetupRX::Transport->Name().Value() == "DDSInterface.Serial";
    ASSERT_TRUE(Serial);
    Main.tmrShaft_Timer();
    // One pending step moves the oscillator by one tuning step. The tick then clears both counters
    // and switches its own timer off, so the same step is not applied twice.
    EXPECT_EQ(V.TunedFrequency(), Start + static_cast<int32_t>(V.TuneStep()));
    EXPECT_EQ(ShaftStepsUp, 0);
    EXPECT_EQ(ShaftStepsDown, 0);
    EXPECT_FALSE(K().tmrShaft.Enabled());
    EnableShaftEncoder = false;
    ShaftStepsUp = 1;
    Main.tmrShaft_Timer();
    EXPECT_EQ(ShaftStepsUp, 1) << "encoder off: nothing";
    // The step was left pending on purpose, and the counter is a global, so it is cleared by hand.
    ShaftStepsUp = 0;
}

TEST_F(MainTimers, ResetTimerRequestsOneReset) {
    Open(13);
    K().tmrRxReset.SetEnabled(true);
    Main.tmrRxReset_Timer();
    // The timer switches itself off in its first tick, so one start yields one request; the tick
    // leaves that request as a flag on the oscillator.
    EXPECT_FALSE(K().tmrRxReset.Enabled());
    EXPECT_TRUE(ReceiverObjects::VFO->DoRxReset);
}

TEST_F(MainTimers, SpectrumTimerRedrawsFrozenOrOnceLive) {
    Open(13);
    K().tmrSpectrumDisplay.SetEnabled(true);
    // While frozen the timer stays on and goes on redrawing. Once live again it does one more tick
    // and stops itself.
    SpectrumAnalyser->Freeze = true;
    Main.tmrSpectrumDisplay_Timer();
    EXPECT_TRUE(K().tmrSpectrumDisplay.Enabled());
    SpectrumAnalyser->Freeze = false;
    Main.tmrSpectrumDisplay_Timer();
    EXPECT_FALSE(K().tmrSpectrumDisplay.Enabled());
}

// ---- The DRM decoder ----

TEST(DreamCommandLine, ArgumentsAndTheirText) {
    struct Case {
        DreamCommand::Input In;
        std::vector<std::string> Args;
    };
    DreamCommand::Input Base;
    Base.IQInput = true;
    // Changes a copy of Base, so a case differs from the plain I/q command line in just the fields
    // it names.
    auto With = [&](auto Change) {
        DreamCommand::Input I = Base;
        Change(I);
        return I;
    };
    // Capture device 4 becomes "-I 2", so the decoder's number is not the program's own. Flipped
    // I/Q turns "-c 4" into "-c 3", and plain audio has no "-c" at all.
    const Case Cases[] = {
        {Base, {"-M", "0", "-I", "0", "-O", "0", "-c", "4"}},
        {With([](auto& I) { I.CaptureDevice = 4; }), {"-M", "0", "-I", "2", "-O", "0", "-c", "4"}},
        {With([](auto& I) { I.FlipIQ = true; }), {"-M", "0", "-I", "0", "-O", "0", "-c", "3"}},
        {With([](auto& I) { I.IQInput = false; }), {"-M", "0", "-I", "0", "-O", "0"}},
        {With([](auto& I) {
             I.UserArguments = "-f %curfreq%";
             I.TunedFrequency = 154400000;
         }),
         {"-M", "0", "-I", "0", "-O", "0", "-c", "4", "-f", "15440"}},
        {With([](auto& I) {
             // The placeholder is matched in either letter case and replaced by whole kHz, cut and
             // not rounded: 9999000 is 999.9 kHz and gives 999.
             I.UserArguments = "%CurFreq%";
             I.TunedFrequency = 9999000;
         }),
         {"-M", "0", "-I", "0", "-O", "0", "-c", "4", "999"}},
        {With([](auto& I) { I.UserArguments = "a \"b c\";$(x)"; }),
         {"-M", "0", "-I", "0", "-O", "0", "-c", "4", "a", "b c;$(x)"}},
    };
    for (const Case& C : Cases) EXPECT_EQ(DreamCommand::Arguments(C.In), C.Args) << C.In.UserArguments;
    // Text joins the words into one string, where the blanks count too: with no user arguments the
    // two separating blanks remain at the end. OwnText stops before them.
    EXPECT_EQ(DreamCommand::Text(Base), " -M 0 -I 0 -O 0 -c 4  ");
    EXPECT_EQ(DreamCommand::OwnText(Base), " -M 0 -I 0 -O 0 -c 4") << "the program's own part alone";
    DreamCommand::Input Plain = Base;
    Plain.IQInput = false;
    Plain.UserArguments = "-x";
    EXPECT_EQ(DreamCommand::Text(Plain), " -M 0 -I 0 -O 0   -x") << "three blanks for plain audio";
}

class DreamLaunch : public MainTimers {
protected:
    void SetUp() override {
        MainTimers::SetUp();
        Open(13);
        RunDreamOnDRM = true;
        DreamProcessId = 0;
        // A stand-in decoder, in a folder with a blank, that records its arguments and waits.
        std::filesystem::create_directories(Home.Path() / "my dream");
        Decoder = Home.Path() / "my dream" / "stand-in";
        // Writes one argument to a line, so an argument holding a blank can be told from two. The
        // loop keeps it alive until TERM; a shell runs its trap after the current command ends, so
        // the short sleep lets it leave within about 20 ms.
        testsupport::WriteFile(Decoder, "#!/bin/sh\n"
                                        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
                                        "trap 'exit 0' TERM\n"
                                        "while :; do sleep 0.02; done\n");
        ::chmod(Decoder.c_str(), 0755);
        PathToDream = Decoder.string();
        DreamProgArgs = "-x \"two words\"";
    }
    void TearDown() override {
        for (int32_t Pid : plat::LiveChildren()) {
            plat::RequestCloseChild(Pid);
        }
        std::this_thread::sleep_for(50ms);
        plat::ReapChildren();
        RunDreamOnDRM = false;
        PathToDream.clear();
        DreamProgArgs.clear();
        DreamProcessId = 0;
        MainTimers::TearDown();
    }
    std::vector<std::string> RecordedArgs() {
        const auto File = std::filesystem::path(Decoder.string() + ".args");
        // The child runs beside the test, so its file may not be there yet. The wait ends after
        // 200 rounds of 10 ms, about two seconds.
        for (int I = 0; I < 200 && !std::filesystem::exists(File); ++I) std::this_thread::sleep_for(10ms);
        return testsupport::SplitLines(testsupport::ReadFile(File));
    }
    std::filesystem::path Decoder;
};

TEST_F(DreamLaunch, StartsWithoutAShellAndWritesItsTwoIniKeys) {
    const std::filesystem::path Ini = plat::DataDir() / "Dream.ini";
    // A section of somebody else's making is there first, so the test can show that writing the
    // two keys leaves it in place.
    testsupport::WriteFile(Ini, "[other]\r\nkeep=1\r\n");
    HiSideLoFlag = true;
    Main.RunDREAM();
    EXPECT_FALSE(DreamStarting);
    EXPECT_GT(DreamProcessId, 0);
    EXPECT_TRUE(plat::IsLiveChild(DreamProcessId));
    // The user's quoted "two words" arrives as one argument with the quotes taken off.
    const std::vector<std::string> Want = {"-M", "0", "-I", "0", "-O", "0", "-c", "4", "-x", "two words"};
    EXPECT_EQ(RecordedArgs(), Want);
    EXPECT_EQ(plat::GetPrivateProfileString("window geometry", "analdemvis", "?", Ini), "0");
    EXPECT_EQ(plat::GetPrivateProfileString("receiver", "flipspectrum", "?", Ini), "0");
    EXPECT_EQ(plat::GetPrivateProfileString("other", "keep", "?", Ini), "1");

    // A second choice while it runs starts nothing.
    const int32_t First = DreamProcessId;
    // The process number must stay the same and no box may appear: a decoder that is still running
    // makes the second call end quietly.
    Main.RunDREAM();
    EXPECT_EQ(DreamProcessId, First);
    EXPECT_TRUE(Boxes.empty());
}

// Path and arguments typed into the configuration window reach the decoder word for word:
// nothing in them is a shell's to act on.
TEST_F(DreamLaunch, WordsTypedInTheConfigurationWindowReachTheDecoderAsTyped) {
    // Emptied so that the path and arguments used below have to come from the configuration
    // window.
    PathToDream.clear();
    DreamProgArgs.clear();
    frmConfig& ConfigWindow = frmConfig::Instance();
    K().cmdConfig.OnClick();
    ASSERT_TRUE(ConfigWindow.IsLoaded());
    ConfigWindow.txtPathToDream.SetText(Decoder.string());
    // Only the double quotes group words. Semicolon, dollar sign, single quotes and backticks are
    // ordinary characters, so "$(touch Made)" is split at its blank into two arguments.
    ConfigWindow.txtDreamProgArgs.SetText("a;b $(touch Made) \"c d\" 'e' `id`");
    ConfigWindow.cmdOK_Click();
    ASSERT_FALSE(ConfigWindow.IsLoaded());
    Main.RunDREAM();
    const std::vector<std::string> Want = {"-M", "0",       "-I",    "0",     "-O",  "0",    "-c",
                                           "4",  "a;b",     "$(touch", "Made)", "c d", "'e'", "`id`"};
    EXPECT_EQ(RecordedArgs(), Want);
    // A shell acting on the text would have created Made in its working folder, so both likely
    // folders are looked at.
    EXPECT_FALSE(std::filesystem::exists(Home.Path() / "Made"));
    EXPECT_FALSE(std::filesystem::exists(Decoder.parent_path() / "Made"));
}

TEST_F(DreamLaunch, NothingWithoutTheOptionOrAPathAndAMessageForABadPath) {
    const std::filesystem::path Ini = plat::DataDir() / "Dream.ini";
    // Removed first, so that its absence further down proves that neither call got as far as
    // writing the two keys.
    std::filesystem::remove(Ini);
    RunDreamOnDRM = false;
    Main.RunDREAM();
    EXPECT_TRUE(Boxes.empty());
    RunDreamOnDRM = true;
    PathToDream.clear();
    Main.RunDREAM();
    EXPECT_FALSE(std::filesystem::exists(Ini));
    EXPECT_EQ(DreamProcessId, 0);
    ASSERT_EQ(Boxes.size(), 1u) << "the option without a program is told";
    // rfind with position 0 can match at the start alone, so this checks how the message begins.
    EXPECT_EQ(Boxes[0].rfind("DRM is chosen and \"Run DREAM.EXE on DRM\" is ticked, but no DREAM program is set", 0), 0u)
        << Boxes[0];
    EXPECT_NE(Boxes[0].find("\"DREAM\" tab"), std::string::npos) << Boxes[0];

    // Each refusal to run the program says why.
    const std::filesystem::path Text = Home.Path() / "notes.txt";
    testsupport::WriteFile(Text, "not a program\n");
    std::filesystem::permissions(Text, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::pair<std::filesystem::path, const char*> Bad[] = {
        {Home.Path() / "no such decoder", "no such file"},
        {Home.Path(), "is a folder, not a program"},
        {Text, "is not executable (no execute permission)"},
    };
    for (const auto& [Path, Why] : Bad) {
        Boxes.clear();
        PathToDream = Path.string();
        Main.RunDREAM();
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0], "DREAM program located at : " + PathToDream + "\r\n failed to execute: " + Why);
        // After a refusal the starting flag is down and no process number is kept, so the next
        // choice of DRM can try again.
        EXPECT_FALSE(DreamStarting);
        EXPECT_EQ(DreamProcessId, 0);
    }
}

// Somebody else's decoder holds the name: ours is not started, and the box says so.
TEST_F(DreamLaunch, ARunningDreamOfSomebodyElseIsTold) {
    const testsupport::TempDir Proc("orvik-proc");
    std::filesystem::create_directories(Proc.Path() / "4242");
    // The last field is the parent, process 1, so this dream is not a child of the test program.
    testsupport::WriteFile(Proc.Path() / "4242" / "stat", "4242 (dream) S 1\n");
    testsupport::WriteFile(Proc.Path() / "4242" / "comm", "dream\n");
    // The length is given because the text holds null bytes: 5 letters, a null, 2 characters and a
    // null make 9. Without it the string would end after "dream".
    testsupport::WriteFile(Proc.Path() / "4242" / "cmdline", std::string("dream\0-c\0", 9));
    plat::SetProcRoot(Proc.Path());
    Main.RunDREAM();
    // Put back before the checks, since a failed ASSERT leaves the test at once and would pass the
    // false process list on to later tests.
    plat::SetProcRoot({});
    EXPECT_EQ(DreamProcessId, 0);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "A program called dream is already running, so " + PathToDream +
                            " was not started.\r\nClose the running one and choose DRM again to start it from here.");
}

TEST_F(DreamLaunch, AnUnreadableProcessListIsToldAndStartsNothing) {
    // A folder that does not exist makes the listing itself fail, which must not be taken for a
    // list without a dream in it.
    plat::SetProcRoot(Home.Path() / "no proc here");
    Main.RunDREAM();
    plat::SetProcRoot({});
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "System Error checking for process DREAM.EXE - Please report Problem to Orvik");
    EXPECT_EQ(DreamProcessId, 0);
}

TEST_F(DreamLaunch, UnwritableIniIsToldAndTheDecoderStillStarts) {
    // A folder in the file's place cannot be opened for writing, whatever the permissions of the
    // user running the test.
    std::filesystem::create_directories(plat::DataDir() / "Dream.ini");  // a folder of that name
    Main.RunDREAM();
    // How many boxes appear is left open; the first one must name the failed save.
    ASSERT_FALSE(Boxes.empty());
    EXPECT_EQ(Boxes[0].rfind("ProfileSaveItem: ", 0), 0u) << Boxes[0];
    EXPECT_GT(DreamProcessId, 0);
    std::filesystem::remove_all(plat::DataDir() / "Dream.ini");
}

TEST_F(DreamLaunch, AnEndedDecoderIsForgottenAndNeverSignalled) {
    Main.RunDREAM();
    const int32_t Pid = DreamProcessId;
    ASSERT_GT(Pid, 0);
    ::kill(Pid, SIGKILL);
    // A killed child may take a moment to end, so this waits up to one second before the clock
    // tick.
    for (int I = 0; I < 100 && plat::IsLiveChild(Pid); ++I) std::this_thread::sleep_for(10ms);
    Main.tmrClock_Timer();  // reaps it
    EXPECT_FALSE(plat::IsLiveChild(Pid));
    // Once a child is reaped the system may give its number to another process, so a close request
    // for it has to be refused.
    EXPECT_FALSE(plat::RequestCloseChild(Pid)) << "an ended child is never signalled";
}

}  // namespace
