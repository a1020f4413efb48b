// The oscillator object: the members it offers, its start-up values, the range it derives,
// its settings, Initialise and the guards that keep transfers whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cy27ee16/tests/CY27EE16Fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Offered is separate from success: a member that is present but reports Failed still counts. That
// lets the Initialise row hold although the probe's object has no transport and the call fails.
template <class R>
bool On(const R& Reply) {
    return Reply.Offered();
}

// The oscillator interface as the tuning core and the set-up call it by member name.
TEST_F(CY27EE16Test, OffersItsMembersOfTheOscillatorInterface) {
    struct Row {
        const char* Member;
        bool Offered;
        // Returns one flag per call made, so a property yields one for its getter and one for its
        // setter and a half-present pair shows up.
        std::function<std::vector<bool>(clsOscillator&)> Probe;
    };
    using O = clsOscillator;
    // The setters get harmless values, and MaxFreq and MinFreq get back what they just returned.
    // The rows marked false are members of the shared interface that this oscillator does not take
    // up.
    const Row Rows[] = {
        {"RxName", true, [](O& X) { return std::vector{On(X.RxName()), On(X.LetRxName(""))}; }},
        {"Initialised", true, [](O& X) { return std::vector{On(X.Initialised())}; }},
        {"Parent", true, [](O& X) { return std::vector{On(X.Parent()), On(X.LetParent(nullptr))}; }},
        {"FreqScaling", true, [](O& X) { return std::vector{On(X.FreqScaling()), On(X.LetFreqScaling(1.0f))}; }},
        {"AutoRefresh", true, [](O& X) { return std::vector{On(X.AutoRefresh()), On(X.LetAutoRefresh(false))}; }},
        {"CurrentTuningWord", true,
         [](O& X) { return std::vector{On(X.CurrentTuningWord()), On(X.LetCurrentTuningWord(0))}; }},
        {"Refresh", true, [](O& X) { return std::vector{On(X.Refresh())}; }},
        {"OscOut", true, [](O& X) { return std::vector{On(X.OscOut()), On(X.LetOscOut(0))}; }},
        {"Name", true, [](O& X) { return std::vector{On(X.Name()), On(X.LetName("x"))}; }},
        {"IFHandler", true, [](O& X) { return std::vector{On(X.IFHandler()), On(X.LetIFHandler(nullptr))}; }},
        {"ClkIn", true, [](O& X) { return std::vector{On(X.ClkIn()), On(X.LetClkIn(100000000))}; }},
        {"BaseFrequency", true, [](O& X) { return std::vector{On(X.BaseFrequency()), On(X.LetBaseFrequency(0))}; }},
        {"MaxFreq", true, [](O& X) { return std::vector{On(X.MaxFreq()), On(X.LetMaxFreq(X.MaxFreq().Value()))}; }},
        {"MinFreq", true, [](O& X) { return std::vector{On(X.MinFreq()), On(X.LetMinFreq(X.MinFreq().Value()))}; }},
        {"Initialise", true, [](O& X) { return std::vector{On(X.Initialise())}; }},
        {"SetFrequency", true, [](O& X) { return std::vector{On(X.SetFrequency(100000000))}; }},
        {"SaveSettings", true, [](O& X) { return std::vector{On(X.SaveSettings())}; }},
        {"RestoreSettings", true, [](O& X) { return std::vector{On(X.RestoreSettings())}; }},
        {"CMDOutActive", true, [](O& X) { return std::vector{On(X.CMDOutActive()), On(X.LetCMDOutActive(false))}; }},
        {"CalibMode", true, [](O& X) { return std::vector{On(X.CalibMode()), On(X.LetCalibMode(false))}; }},
        {"XtalCap", true, [](O& X) { return std::vector{On(X.XtalCap()), On(X.LetXtalCap(0))}; }},
        {"SetXtalCap", true, [](O& X) { return std::vector{On(X.SetXtalCap(0))}; }},
        {"TuneHz", true, [](O& X) { return std::vector{On(X.TuneHz(0))}; }},
        {"SetFrequency_OLD", true, [](O& X) { return std::vector{On(X.SetFrequency_OLD(0))}; }},
        {"InitialiseChip", false, [](O& X) { return std::vector{On(X.InitialiseChip())}; }},
        {"RigNo", false, [](O& X) { return std::vector{On(X.RigNo()), On(X.LetRigNo(1))}; }},
        {"RigDesc", false, [](O& X) { return std::vector{On(X.RigDesc()), On(X.LetRigDesc("x"))}; }},
        {"LibraryName", false, [](O& X) { return std::vector{On(X.LibraryName()), On(X.LetLibraryName(""))}; }},
        {"Terminate", false, [](O& X) { return std::vector{On(X.Terminate())}; }},
        {"ShowGui", false, [](O& X) { return std::vector{On(X.ShowGui())}; }},
        {"HideGUI", false, [](O& X) { return std::vector{On(X.HideGUI())}; }},
        {"SDATABitNo", false, [](O& X) { return std::vector{On(X.SDATABitNo()), On(X.LetSDATABitNo(0))}; }},
        {"FSyncBitNo", false, [](O& X) { return std::vector{On(X.FSyncBitNo()), On(X.LetFSyncBitNo(0))}; }},
        {"SCLKBitNo", false, [](O& X) { return std::vector{On(X.SCLKBitNo()), On(X.LetSCLKBitNo(0))}; }},
        {"PortState", false, [](O& X) { return std::vector{On(X.PortState()), On(X.LetPortState(0))}; }},
        {"FSYNC", false, [](O& X) { return std::vector{On(X.FSYNC(0))}; }},
        {"SCLK", false, [](O& X) { return std::vector{On(X.SCLK(0))}; }},
        {"sData", false, [](O& X) { return std::vector{On(X.sData(0))}; }},
        {"UpdatePortState", false, [](O& X) { return std::vector{On(X.UpdatePortState())}; }},
    };
    // Each row gets its own object, so values set by one probe cannot reach the next. None of them
    // has a transport, so none becomes initialised and the destructor saves no settings.
    for (const auto& R : Rows) {
        clsCY27EE16 Osc;
        for (bool Got : R.Probe(Osc)) EXPECT_EQ(Got, R.Offered) << R.Member;
    }
}

// The inner scope makes the destructor run before the checks on the bus and on the settings store.
TEST_F(CY27EE16Test, ConstructionSendsNothingAndKeepsItsDefaults) {
    {
        clsCY27EE16 Osc;
        EXPECT_EQ(Osc.Name().Value(), "clsCY27EE16");
        EXPECT_EQ(Osc.FreqScaling().Value(), 1.0f);
        // The clock is held as 1000000000 in units of 0.1 Hz and ClkIn divides by ten, hence 100
        // MHz. MaxFreq stays in 0.1 Hz, so its 500000000 is half that clock, 50 MHz.
        EXPECT_EQ(Osc.ClkIn().Value(), 100000000.0);
        EXPECT_EQ(Osc.MaxFreq().Value(), 500000000.0);
        EXPECT_EQ(Osc.MinFreq().Value(), 0.0);
        EXPECT_FALSE(Osc.CMDOutActive().Value());
        EXPECT_FALSE(Osc.Initialised().Value());
        EXPECT_EQ(Osc.RxName().Value(), "");
        EXPECT_EQ(Osc.XtalCap().Value(), 0);
        EXPECT_EQ(Osc.BaseFrequency().Value(), 0);
        EXPECT_EQ(Osc.IFHandler().Value(), nullptr);
        EXPECT_EQ(Osc.TableEntries(), 0);
        // With a transport and a section name in place, the silence checked below can come only
        // from the missing Initialise, not from a null pointer or an empty RxName.
        Osc.LetIFHandler(&Bus);
        Osc.LetRxName(Section);
    }
    // Never initialised: nothing on the bus, no settings written on the way out.
    EXPECT_TRUE(Bus.Calls.empty());
    // Getting the caller's default back shows that the key was never written.
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "CLKIn", "none"), "none");
}

// Steps runs on a fresh object; MaxFreq and MinFreq are the limits expected afterwards, in 0.1 Hz.
struct RangeCase {
    const char* What;
    std::function<void(clsCY27EE16&)> Steps;
    double MaxFreq, MinFreq;
};

// MaxFreq and MinFreq follow the last ClkIn or BaseFrequency, in single precision.
TEST_F(CY27EE16Test, RangeFollowsClockAndCrystal) {
    // LetBaseFrequency sets both limits, LetClkIn only the upper one, so the order of the calls
    // decides the result. In the last case the default 100 MHz clock gives a half width of 50 MHz:
    // (50 + 10) MHz is 6.0e8 and (10 - 50) MHz is -4.0e8 in 0.1 Hz.
    const RangeCase Cases[] = {
        {"the models' wiring", [](clsCY27EE16& O) {
             O.LetFreqScaling(4.0f);
             O.LetClkIn(300000000);
             O.LetBaseFrequency(-1);
         }, 6.0e9, -6.0e9},
        {"then a clock of 300 MHz applied", [](clsCY27EE16& O) {
             O.LetFreqScaling(4.0f);
             O.LetClkIn(300000000);
             O.LetBaseFrequency(-1);
             // The second clock call replaces only the upper limit: 300 MHz is 3.0e9 in 0.1 Hz,
             // and half of it is 1.5e9. The lower limit keeps what the crystal call made.
             O.LetClkIn(300000000);
         }, 1.5e9, -6.0e9},
        {"clock alone", [](clsCY27EE16& O) { O.LetClkIn(300000000); }, 1.5e9, 0},
        {"scaling alone is only stored", [](clsCY27EE16& O) { O.LetFreqScaling(4.0f); }, 5.0e8, 0},
        {"crystal 10 MHz, scaling 1", [](clsCY27EE16& O) { O.LetBaseFrequency(10000000); }, 6.0e8, -4.0e8},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        clsCY27EE16 Osc;
        C.Steps(Osc);
        EXPECT_EQ(Osc.MaxFreq().Value(), C.MaxFreq);
        EXPECT_EQ(Osc.MinFreq().Value(), C.MinFreq);
    }
    clsCY27EE16 Osc;
    // The crystal of -1 Hz gives (600000000 - 1) * 10 = 5999999990, but neighbouring singles are
    // 512 apart at this size, so the limit comes out as exactly 6.0e9.
    EXPECT_EQ(static_cast<float>(5999999990.0), 6.0e9f);  // what the single holds
    // The clock is stored with its fraction, as 1000000004 in 0.1 Hz; only the read-back rounds to
    // whole hertz.
    EXPECT_TRUE(Osc.LetClkIn(100000000.4).Ok());
    EXPECT_EQ(Osc.ClkIn().Value(), 100000000.0);
    // A clock whose half lies beyond single precision changes nothing.
    EXPECT_TRUE(Osc.LetClkIn(1e300).Failed());
    // LetClkIn checks the new limit before it assigns anything, so the clock and the range cannot
    // drift apart on a refused value.
    EXPECT_EQ(Osc.ClkIn().Value(), 100000000.0);
}

TEST_F(CY27EE16Test, InitialiseReleasesTheBusAndWritesTheCrystalCapacitance) {
    clsCY27EE16 Osc;
    Osc.LetIFHandler(&Bus);
    EXPECT_TRUE(Osc.LetXtalCap(77).Ok());  // stored only
    EXPECT_TRUE(Bus.Calls.empty());
    // RxName is empty here, so the restore inside Initialise returns early and the stored 77
    // survives. With a section name and nothing stored it would have become 0.
    EXPECT_TRUE(Osc.Initialise().Ok());
    EXPECT_TRUE(Osc.Initialised().Value());
    // The bus is released and updated before the first register write; 77 is 0x4D.
    EXPECT_EQ(Bus.Calls, (Lines{"Init", "Update", "D2 13 4D", "Update"}));
    // Initialise programs no frequency; Refresh then sends the frequency 0.
    Bus.Clear();
    Osc.Refresh();
    // A request of 0 gives coarse step 0, below the lowest PLL setting of 20, so the PLL and
    // divider writes (0x40, 0x0C, 0x45) are left out while the other three registers are still
    // written.
    EXPECT_EQ(Bus.Writes(), (Lines{"D2 09 20", "D2 44 02", "D2 47 80"}));
    EXPECT_EQ(Osc.LastFrequencyToSet(), 0);
}

TEST_F(CY27EE16Test, NothingReachesTheChipBeforeInitialise) {
    clsCY27EE16 Osc;
    Osc.LetIFHandler(&Bus);
    Osc.LetXtalCap(12);
    Osc.SetXtalCap(13);
    Osc.SetFrequency(280480000);
    // Refresh goes through SetFrequency and so meets the same check for Initialise.
    Osc.Refresh();
    Osc.SetFrequency_OLD(280480000);
    EXPECT_TRUE(Bus.Calls.empty());
    EXPECT_EQ(Readouts.WheelRuns, 0);
    EXPECT_TRUE(Readouts.Events.empty());
    // The refused request is not remembered either: SetFrequency returns before it stores the
    // value, so a later Refresh would not replay it.
    EXPECT_EQ(Osc.LastFrequencyToSet(), 0);
    // LetXtalCap keeps its value even before Initialise, while SetXtalCap never touches the stored
    // one, so 12 stays and not 13.
    EXPECT_EQ(Osc.XtalCap().Value(), 12);
}

TEST_F(CY27EE16Test, CrystalCodeIsWrittenAsItsLowByteAndKeptWhole) {
    clsCY27EE16 Osc;
    Wire(Osc, &Bus);
    EXPECT_TRUE(Osc.LetXtalCap(300).Ok());
    EXPECT_EQ(Bus.Calls, (Lines{"D2 13 2C", "Update"}));  // 300 AND 0xFF = 44
    EXPECT_EQ(Osc.XtalCap().Value(), 300);
    Bus.Clear();
    Osc.SetXtalCap(5);
    EXPECT_EQ(Bus.Calls, (Lines{"D2 13 05", "Update"}));
    EXPECT_EQ(Osc.XtalCap().Value(), 300);  // SetXtalCap only writes
}

TEST_F(CY27EE16Test, FailedInitialiseCanBeRetried) {
    clsCY27EE16 Osc;
    Osc.LetRxName(Section);
    // The guard object in Initialise clears the re-entry flag on this failing path too. If the
    // flag stayed set, the later attempts would return Ok at once without doing anything.
    EXPECT_TRUE(Osc.Initialise().Failed());  // no transport
    NoI2CTransport Null;
    Osc.LetIFHandler(&Null);
    EXPECT_TRUE(Osc.Initialise().Failed());  // no I2C bus
    EXPECT_FALSE(Osc.Initialised().Value());
    // One line for each failed attempt. The restore that runs first in both adds none, because its
    // default texts are readable.
    EXPECT_EQ(TraceLines.size(), 2u);
    Osc.SetFrequency(280480000);
    EXPECT_TRUE(Null.Calls.empty());

    Osc.LetIFHandler(&Bus);
    EXPECT_TRUE(Osc.Initialise().Ok());
    EXPECT_TRUE(Osc.Initialised().Value());
    // The capacitance byte is 00 because the restore, with no stored XtalCap, sets the code to 0.
    EXPECT_EQ(Bus.Calls, (Lines{"Init", "Update", "D2 13 00", "Update"}));
}

// The serial transport's waits run the message pump; a handler can then call back in while a
// group of writes is on the bus.
TEST_F(CY27EE16Test, NestedCallsDuringATransferKeepItWhole) {
    clsCY27EE16 Osc;
    Wire(Osc, &Bus);

    // A retune arriving mid-group does nothing at all.
    Bus.OnSend = [&] { Osc.SetFrequency(80000000); };
    // In oscillator terms this is 28048800 Hz: coarse step 7012, or 28048000 Hz, and a remainder
    // of 800 Hz, which is 200 Hz once divided by the scaling of 4.
    Osc.SetFrequency(280488000);  // 200 Hz above an exact step
    // The bytes D3 68 FB decode to P = 2 * (872 + 4) + 1 = 1753 and Q = 123 + 2 = 125. With
    // divider 5 the 10 MHz reference gives 10 MHz * 1753 / 625 = 28048000 Hz, exactly the coarse
    // step. A divider above 3 selects the 8E 47 pair.
    EXPECT_EQ(Bus.Writes(), (Lines{"D2 09 20", "D2 40 D3 68 FB", "D2 0C 05", "D2 45 8E 47", "D2 44 02", "D2 47 80"}));
    EXPECT_EQ(Osc.LastFrequencyToSet(), 280488000);
    // The chip makes 28048000 Hz against 28048800 Hz asked, so the error is -800 Hz, or -200 Hz
    // after the scaling of 4.
    EXPECT_EQ(LOError, -200);
    // The refused retune returns before it reports an LO error, so the readout's handler runs for
    // the outer request alone.
    EXPECT_EQ(Readouts.WheelRuns, 1);

    // A crystal write arriving mid-group follows the group's UpdateDevice.
    Bus.Clear();
    // The new code is stored at once but its write is parked, since the bus is busy. EndTransfer
    // drops the busy flag before sending it; otherwise the write would only be parked again.
    Bus.OnSend = [&] { Osc.LetXtalCap(200); };
    Osc.SetFrequency(280480000);
    // The crystal write, 200 being 0xC8, forms a group of its own with its own Update, after the
    // frequency group has finished.
    const Lines Want = {"D2 09 20", "D2 40 D3 68 FB", "D2 0C 05", "D2 45 8E 47", "D2 44 02",
                        "D2 47 80", "Update", "D2 13 C8", "Update"};
    EXPECT_EQ(Bus.Calls, Want);
    EXPECT_EQ(Osc.XtalCap().Value(), 200);

    // A retune arriving during a crystal write does nothing either.
    Bus.Clear();
    Bus.OnSend = [&] { Osc.SetFrequency(80000000); };
    // Frequency and crystal groups share one busy flag, so each shuts out the other. Only a
    // crystal write is kept for later; a retune is dropped.
    Osc.SetXtalCap(1);
    EXPECT_EQ(Bus.Calls, (Lines{"D2 13 01", "Update"}));
    // Still the request from the step before, whose exact coarse step also explains the LO error
    // of 0 below.
    EXPECT_EQ(Osc.LastFrequencyToSet(), 280480000);
    EXPECT_EQ(LOError, 0);
}

TEST_F(CY27EE16Test, NestedInitialiseReturnsAtOnce) {
    clsCY27EE16 Osc;
    Osc.LetIFHandler(&Bus);
    int Nested = 0;
    Bus.OnInit = [&] {
        // This runs inside I2CInit, while the outer Initialise still holds the re-entry flag. The
        // nested call reports Ok although the object is not initialised yet.
        ++Nested;
        EXPECT_TRUE(Osc.Initialise().Ok());
    };
    EXPECT_TRUE(Osc.Initialise().Ok());
    EXPECT_EQ(Nested, 1);
    EXPECT_EQ(Bus.Calls, (Lines{"Init", "Update", "D2 13 00", "Update"}));
}

TEST_F(CY27EE16Test, SettingsRoundTripUnderOneClockKey) {
    {
        clsCY27EE16 Osc;
        Wire(Osc, &Bus);
        // Saving goes through ClkIn, which rounds to whole hertz, so the 0.4 Hz is gone from the
        // stored text.
        Osc.LetClkIn(100000000.4);
        Osc.LetAutoRefresh(true);
        Osc.LetXtalCap(42);
    }  // initialised: saves on the way out
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "CLKIn", ""), "100000000");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "BaseFrequency", ""), "-1");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "AutoRefresh", ""), "True");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "XtalCap", ""), "42");

    plat::ReloadSettings();
    clsCY27EE16 Osc;
    // The scaling is not among the saved settings, yet BaseFrequency uses it to work out the
    // range, so it has to be set before the restore.
    Osc.LetFreqScaling(4.0f);
    Osc.LetRxName(Section);
    Osc.RestoreSettings();  // reads "ClkIn": the store matches keys in any letter case
    EXPECT_EQ(Osc.ClkIn().Value(), 100000000.0);
    EXPECT_TRUE(Osc.AutoRefresh().Value());
    EXPECT_EQ(Osc.BaseFrequency().Value(), -1);
    EXPECT_EQ(Osc.XtalCap().Value(), 42);
    // BaseFrequency is read after the clock, so the range comes from both.
    EXPECT_EQ(Osc.MaxFreq().Value(), static_cast<double>(static_cast<float>((1e8 / 2 * 4 - 1) * 10)));
    // The half width is 100 MHz / 2 * 4 = 200 MHz. The offset of 1 Hz is lost in single precision,
    // leaving 2.0e9 and -2.0e9.
    EXPECT_EQ(Osc.MinFreq().Value(), static_cast<double>(static_cast<float>((-1 - 1e8 / 2 * 4) * 10)));

    // Written in a third spelling: the value must replace the one saved as CLKIn, or the restore
    // would find 100 MHz again.
    plat::SaveSetting("OrvikSDR", Section, "clkin", "250000000");
    plat::ReloadSettings();
    Osc.RestoreSettings();
    EXPECT_EQ(Osc.ClkIn().Value(), 250000000.0);
}

TEST_F(CY27EE16Test, RestoreWithNothingStoredKeepsTheValuesButTheCrystal) {
    clsCY27EE16 Osc;
    Osc.LetRxName(Section);
    Osc.LetClkIn(300000000);
    Osc.LetAutoRefresh(true);
    Osc.LetBaseFrequency(7000000);
    Osc.LetXtalCap(9);
    // For the clock, AutoRefresh and BaseFrequency the default handed to the store is the object's
    // present value, so a missing key brings that value back.
    Osc.RestoreSettings();
    EXPECT_EQ(Osc.ClkIn().Value(), 300000000.0);
    EXPECT_TRUE(Osc.AutoRefresh().Value());
    EXPECT_EQ(Osc.BaseFrequency().Value(), 7000000);
    // The crystal code is the exception: its default is a fixed 0, not the 9 set above.
    EXPECT_EQ(Osc.XtalCap().Value(), 0);
    EXPECT_TRUE(TraceLines.empty());
}

// One unreadable text must not leave the receiver untuned: that key gets its default and the
// rest of the restore, and Initialise, go on.
TEST_F(CY27EE16Test, UnreadableStoredValueGivesWayToItsDefault) {
    plat::SaveSetting("OrvikSDR", Section, "ClkIn", "300000000");
    plat::SaveSetting("OrvikSDR", Section, "AutoRefresh", "maybe");
    plat::SaveSetting("OrvikSDR", Section, "BaseFrequency", "12,5");
    plat::SaveSetting("OrvikSDR", Section, "XtalCap", "33");
    plat::ReloadSettings();
    clsCY27EE16 Osc;
    Osc.LetRxName(Section);
    Osc.LetIFHandler(&Bus);
    // The default for an unreadable BaseFrequency is the value held when the restore starts, so
    // -1, unlike the initial 0, shows that it was kept.
    Osc.LetBaseFrequency(-1);
    EXPECT_TRUE(Osc.Initialise().Ok());
    EXPECT_TRUE(Osc.Initialised().Value());
    EXPECT_EQ(Osc.ClkIn().Value(), 300000000.0);
    EXPECT_FALSE(Osc.AutoRefresh().Value());
    EXPECT_EQ(Osc.BaseFrequency().Value(), -1);
    // XtalCap is read last, after both unreadable keys, so its 33 shows that the restore ran to
    // the end.
    EXPECT_EQ(Osc.XtalCap().Value(), 33);
    // The lines follow the order in which the keys are read: ClkIn, AutoRefresh, BaseFrequency,
    // XtalCap.
    ASSERT_EQ(TraceLines.size(), 2u);
    EXPECT_NE(TraceLines[0].find("AutoRefresh \"maybe\""), std::string::npos);
    EXPECT_NE(TraceLines[1].find("BaseFrequency \"12,5\""), std::string::npos);
}

TEST_F(CY27EE16Test, EmptySectionNameStoresAndReadsNothing) {
    clsCY27EE16 Osc;
    Osc.LetXtalCap(9);
    EXPECT_TRUE(Osc.RestoreSettings().Ok());
    // A restore that ran would have reset the code to 0, so the 9 shows that it returned early.
    EXPECT_EQ(Osc.XtalCap().Value(), 9);
    EXPECT_TRUE(Osc.SaveSettings().Ok());
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "XtalCap", "none"), "none");
}

// The DDS-style routine goes through the byte members, which the I2C transports lack.
TEST_F(CY27EE16Test, OldTuningWordRoutineUsesTheByteMembers) {
    NoI2CTransport Lines8;
    clsCY27EE16 Osc;
    // Initialise needs an I2C bus, so the object is set up on the recording one and the byte-wide
    // transport is swapped in afterwards.
    Wire(Osc, &Bus);
    Osc.LetIFHandler(&Lines8);
    Lines8.Calls.clear();
    Osc.SetFrequency_OLD(750000000);  // a quarter of the 300 MHz clock: word 0x40000000
    // 750000000 * 2^32 / 3000000000 is 2^30, with both frequencies in 0.1 Hz.
    EXPECT_EQ(Osc.CurrentTuningWord().Value(), 0x40000000);
    // The top byte 0x40, 64 in decimal, goes out first; the word takes effect with the IOUPD
    // pulse, so that must follow all four bytes.
    EXPECT_EQ(Lines8.Calls, (std::vector<std::string>{"Out8LSB 64", "Out8LSB 0", "Out8LSB 0", "Out8LSB 0",
                                                      "IOUPD 1", "IOUPD 0"}));
    // The flag is up only while the word is being sent.
    EXPECT_FALSE(Osc.CMDOutActive().Value());
}

}  // namespace
