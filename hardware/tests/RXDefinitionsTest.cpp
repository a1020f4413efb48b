/*
 * Pins down the receiver model table: what a build puts in each row, which row a model number
 * selects, and how stored settings overlay a row. A build reads the global sample rate and IF
 * offset at the moment it runs, so the tests set those two globals first, call Initialise next and
 * only then read the table. The expected rows are written out as literals for one fixed pair of
 * these values. The table, its IsInitialised flag and the two globals are shared by the whole
 * process, which is why the fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "hardware/RXDefinitions.h"
#include "hardware/tests/ReceiverTestFixture.h"

namespace {

// One expected table row. The rows are filled by position, so the order of the members is the
// order of the columns: swapping two int32_t members would still compile and compare the wrong
// values, and a value left off the end of a row would silently become zero or false. A new member
// needs a column in each row and its own check in the first test.
struct ModelRow {
    int32_t Index;
    const char* Name;
    const char* PluginFile;
    int32_t DDSChip;
    const char* DDSChipName;
    // XtalFrequency is -1 in the rows whose DDSChip is not 0. In the DDSChip 0 rows it determines
    // TunedFrequency: a quarter of the crystal minus the IF offset, so row 4 has 12340000 / 4 -
    // 12000 = 3073000.
    int32_t DDSClock, OscMultiplier, PLLMultiplier, XtalFrequency, IFCount, LOOffset;
    int32_t TunedFrequency, TuneStep, RXMinFreq, RXMaxFreq, TuneResolution, DDSInterfaceType;
    bool IQMode, VFOControl, LowSideLOOption, CanDoHWReset;
    int IOUPDBitNo, SCLCKBitNo, SDATABitNo;
    bool Inverting;
};

// The factory rows with a 48000 Hz sample rate and a 12000 Hz IF offset.
const ModelRow Expected[] = {
    {0, "Sat Schneider DRT1", "", 9951, "AD9951", 360096000, 1, 1, -1, 2, 45000000,
     10000000, 100, 10000, 30000000, 0, 0, false, true, false, false, 2, 1, 0, true},
    {1, "Elektor DRM - Halden", "", 9835, "AD9835", 50000000, 1, 1, -1, 2, 455000,
     10000000, 100, 0, 30000000, 0, 0, false, true, true, false, 2, 1, 0, true},
    {2, "IQ,AD9850 DDS", "", 9850, "AD9850", 100000000, 4, 1, -1, 1, 12000,
     10000000, 100, 10000, 30000000, 0, 1, true, true, false, false, 2, 1, 0, false},
    {3, "IQ,AD9851 DDS", "", 9851, "AD9851", 180000000, 4, 1, -1, 1, 12000,
     10000000, 100, 10000, 30000000, 0, 1, true, true, false, false, 2, 1, 0, false},
    {4, "IQ,Crystal Controlled", "", 0, "SoftDDS", 48000, 4, 1, 12340000, 1, 12000,
     3073000, 100, 10000, 30000000, 0, 3, true, false, false, false, 2, 1, 0, false},
    {5, "IQ,AD9835 DDS", "", 9835, "AD9835", 50000000, 1, 2, -1, 1, 12000,
     7083000, 100, 10000, 30000000, 0, 0, true, true, false, false, 2, 1, 0, true},
    {6, "FunkAmateur IQ-SDR4080-7076", "", 0, "SoftDDS", 48000, 4, 1, 28304000, 1, 12000,
     7064000, 100, 10000, 30000000, 0, 3, true, false, false, false, 2, 1, 0, false},
    {7, "FunkAmateur IQ-SDR4080-3750", "", 0, "SoftDDS", 48000, 4, 1, 15000000, 1, 12000,
     3738000, 100, 10000, 30000000, 0, 3, true, false, false, false, 2, 1, 0, false},
    {8, "FunkAmateur IQ-SDR4080-3500", "", 0, "SoftDDS", 48000, 4, 1, 14000000, 1, 12000,
     3488000, 100, 10000, 30000000, 0, 3, true, false, false, false, 2, 1, 0, false},
    {9, "FunkAmateur IQ-SDR4080-3579", "", 0, "SoftDDS", 48000, 4, 1, 14318000, 1, 12000,
     3567500, 100, 10000, 30000000, 0, 3, true, false, false, false, 2, 1, 0, false},
    {10, "FunkAmateur IQ-SDR4080-3686", "", 0, "SoftDDS", 48000, 4, 1, 14747000, 1, 12000,
     3674750, 100, 10000, 30000000, 0, 3, true, false, false, false, 2, 1, 0, false},
    {11, "Soft Rock 160-1.845MHz", "", 0, "SoftDDS", 48000, 4, 1, 7380000, 1, 12000,
     1833000, 100, 10000, 30000000, 0, 3, true, false, false, false, 2, 1, 0, false},
    {12, "Soft Rock 80-3.527MHz", "", 0, "SoftDDS", 48000, 4, 1, 14108000, 1, 12000,
     3515000, 100, 10000, 30000000, 0, 3, true, false, false, false, 2, 1, 0, false},
    {13, "Soft Rock 40-7.055MHz", "", 0, "SoftDDS", 48000, 4, 1, 28220000, 1, 12000,
     7043000, 100, 10000, 30000000, 0, 3, true, false, false, false, 2, 1, 0, false},
    {14, "Soft Rock 30-10.125MHz", "", 0, "SoftDDS", 48000, 4, 1, 40500000, 1, 12000,
     10113000, 100, 10000, 30000000, 0, 3, true, false, false, false, 2, 1, 0, false},
    {15, "NTI DRB 30", "", 9951, "AD9951", 360080000, 1, 1, -1, 2, 44998000,
     10000000, 100, 10000, 30000000, 0, 1, false, true, false, false, 1, 2, 3, false},
    {16, "IQ,AD9951 DDS", "", 9951, "AD9951", 300000000, 4, 1, -1, 1, 12000,
     10000000, 100, 10000, 30000000, 0, 0, true, true, false, false, 2, 1, 0, false},
    {17, "IQ,CY27EE16 Clock Gen", "", 273316, "CY27EE16", 300000000, 4, 1, -1, 1, 12000,
     3995000, 1000, 100000, 30000000, 0, 0, true, true, false, false, 2, 1, 0, false},
    {18, "Hamlib", "", 1, "HamLib", 360096000, 1, 1, -1, 2, 0,
     10000000, 100, 10000, 30000000, 0, 3, false, true, false, false, 2, 1, 0, true},
    {19, "Elektor 2007-05 IQ SDR", "", 273316, "CY27EE16", 300000000, 4, 1, -1, 1, 12000,
     3995000, 1000, 20000, 30000000, 1000, 6, true, true, false, false, 2, 1, 0, false},
    {20, "NTI DRB 32", "", 9951, "AD9951", 360096000, 1, 1, -1, 2, 45000000,
     10000000, 100, 10000, 60000000, 0, 1, false, true, false, true, 1, 2, 3, false},
    {21, "AD9835 Single-Ended", "", 9835, "AD9835", 50000000, 1, 1, -1, 2, 455000,
     10000000, 100, 10000, 30000000, 0, 0, false, true, true, false, 2, 1, 0, true},
    {22, "AD9850 Single-Ended", "", 9850, "AD9850", 100000000, 1, 1, -1, 3, 45000000,
     10000000, 100, 10000, 60000000, 0, 1, false, true, false, false, 1, 2, 3, false},
    {23, "AD9851 Single-Ended", "", 9851, "AD9851", 180000000, 1, 1, -1, 3, 45000000,
     10000000, 100, 10000, 30000000, 0, 1, false, true, false, false, 1, 2, 3, false},
    {24, "Corvel V1(EXTIO)", "EXTIO_Corvel.dll", 2, "EXTIO", 300000000, 1, 1, -1, 1, 12000,
     10000000, 1000, 10000, 120000000, 1000, 3, true, true, false, false, 4, 2, 0, false},
    {25, "PMSDR V2.1(EXTIO)", "EXTIO_PMSDR.dll", 2, "EXTIO", 300000000, 1, 1, -1, 1, 12000,
     10000000, 1000, 10000, 120000000, 1, 3, true, true, false, false, 4, 2, 0, false},
    {26, "Fenwa-M", "", 9834, "AD9834", 75000000, 4, 4, -1, 1, 12000,
     3995000, 1000, 20000, 30000000, 1, 7, true, true, false, false, 2, 1, 0, false},
    {27, "Fenwa-L(Untested)", "", 9834, "AD9834", 75000000, 4, 4, -1, 1, 12000,
     3995000, 1000, 20000, 30000000, 1, 7, true, true, false, false, 2, 1, 0, false},
    {28, "Fenwa-H(Untested)", "", 9834, "AD9834", 75000000, 4, 8, -1, 1, 12000,
     3995000, 1000, 20000, 90000000, 1, 7, true, true, false, false, 2, 1, 0, false},
    {29, "Corvel V2(EXTIO)", "ExtIO_corvel2.dll", 2, "EXTIO", 300000000, 1, 1, -1, 1, 12000,
     10000000, 1000, 10000, 120000000, 1, 3, true, true, false, false, 4, 2, 0, false},
    {30, "FenwaD(EXTIO)", "EXTIO_FenwaD.dll", 2, "EXTIO", 300000000, 1, 1, -1, 1, 12000,
     10000000, 1000, 10000, 120000000, 1, 3, true, true, false, false, 4, 2, 0, false},
    {31, "FenwaH(EXTIO)", "EXTIO_FenwaH.dll", 2, "EXTIO", 300000000, 1, 1, -1, 1, 12000,
     10000000, 1000, 10000, 120000000, 1, 3, true, true, false, false, 4, 2, 0, false},
    {32, "Quillon TZ4(EXTIO)", "EXTIO_TZ4.dll", 2, "EXTIO", 300000000, 1, 1, -1, 1, 12000,
     10000000, 1000, 10000, 120000000, 1, 3, true, true, false, false, 4, 2, 0, false},
    {33, "EXTIO_Generic.dll", "EXTIO_Generic.dll", 2, "EXTIO", 300000000, 1, 1, -1, 1, 12000,
     10000000, 1000, 10000, 120000000, 1, 3, true, true, false, false, 4, 2, 0, false},
    {34, "EXTIO_SI570.dll", "EXTIO_SI570.dll", 2, "EXTIO", 300000000, 1, 1, -1, 1, 12000,
     10000000, 1000, 10000, 120000000, 1, 3, true, true, false, false, 4, 2, 0, false},
};

// Fixes the two globals that the expected rows depend on, and restores them and the table
// afterwards. SetUp does not build the table, so a test can change the globals, the trace switch
// or the initialised flag before its own call to Initialise.
class ModelTableTest : public ReceiverTest {
protected:
    void SetUp() override {
        ReceiverTest::SetUp();
        // Both values are saved before they are overwritten; TearDown has no other source for
        // them.
        SavedRate = PublicConstants::SampleRate;
        SavedOffset = CurrentIFOffset;
        PublicConstants::SampleRate = 48000;
        CurrentIFOffset = 12000;
    }
    void TearDown() override {
        // The globals go back before the rebuild below, because the rebuild reads them. In the
        // other order the table would keep clocks and offsets made from this test's values.
        PublicConstants::SampleRate = SavedRate;
        CurrentIFOffset = SavedOffset;
        // Other tests of this binary find the table as start-up leaves it.
        RXDefinitions::Initialise();
        // Runs last so that trace lines written by the rebuild, when a test left TraceOn set, are
        // cleared together with the log.
        ReceiverTest::TearDown();
    }
    int32_t SavedRate = 0, SavedOffset = 0;
};

// Compares the built table with the literals field by field. Each row is fetched by its expected
// Index and then asked for its own, so a row in the wrong position fails even if its contents are
// right.
TEST_F(ModelTableTest, HoldsTheThirtyFiveFactoryModels) {
    RXDefinitions::Initialise();
    // Fatal on a mismatch, since the loop below indexes the table by the expected rows and would
    // read past the end of a shorter one.
    ASSERT_EQ(RXDefinitions::Table.size(), std::size(Expected));
    EXPECT_EQ(RXDefinitions::LastIndex, 34);
    EXPECT_TRUE(RXDefinitions::IsInitialised);
    for (const ModelRow& E : Expected) {
        const RxDefinition& R = RXDefinitions::Table[static_cast<size_t>(E.Index)];
        // The checks below print only the two values; this adds the model's name to a failure.
        SCOPED_TRACE(E.Name);
        EXPECT_EQ(R.Index, E.Index);
        EXPECT_EQ(R.Name, E.Name);
        EXPECT_EQ(R.PluginFile, E.PluginFile);
        EXPECT_EQ(R.DDSChip, E.DDSChip);
        EXPECT_EQ(R.DDSChipName, E.DDSChipName);
        EXPECT_EQ(R.DDSClock, E.DDSClock);
        EXPECT_EQ(R.OscMultiplier, E.OscMultiplier);
        EXPECT_EQ(R.PLLMultiplier, E.PLLMultiplier);
        EXPECT_EQ(R.XtalFrequency, E.XtalFrequency);
        EXPECT_EQ(R.IFCount, E.IFCount);
        EXPECT_EQ(R.LOOffset, E.LOOffset);
        EXPECT_EQ(R.TunedFrequency, E.TunedFrequency);
        EXPECT_EQ(R.TuneStep, E.TuneStep);
        EXPECT_EQ(R.RXMinFreq, E.RXMinFreq);
        EXPECT_EQ(R.RXMaxFreq, E.RXMaxFreq);
        EXPECT_EQ(R.TuneResolution, E.TuneResolution);
        EXPECT_EQ(R.DDSInterfaceType, E.DDSInterfaceType);
        EXPECT_EQ(R.IQMode, E.IQMode);
        EXPECT_EQ(R.VFOControl, E.VFOControl);
        EXPECT_EQ(R.LowSideLOOption, E.LowSideLOOption);
        EXPECT_EQ(R.CanDoHWReset, E.CanDoHWReset);
        EXPECT_EQ(R.IOUPDBitNo, E.IOUPDBitNo);
        EXPECT_EQ(R.SCLCKBitNo, E.SCLCKBitNo);
        EXPECT_EQ(R.SDATABitNo, E.SDATABitNo);
        EXPECT_EQ(R.Inverting, E.Inverting);
    }
}

// Searches the built rows, not the literals, for a lower limit of 0. The name check catches a
// wrong row, and the count catches both a missing row and a second one.
TEST_F(ModelTableTest, OnlyTheHaldenReceiverStartsAtZeroHertz) {
    RXDefinitions::Initialise();
    int Count = 0;
    for (const RxDefinition& R : RXDefinitions::Table) {
        if (R.RXMinFreq == 0) {
            ++Count;
            EXPECT_EQ(R.Name, "Elektor DRM - Halden");
        }
    }
    EXPECT_EQ(Count, 1);
}

// Uses values that differ from the fixture's 48000 and 12000, so a figure fixed in the table, or
// read earlier than the build, would show up here.
TEST_F(ModelTableTest, SampleRateAndIFOffsetAreReadWhenBuilt) {
    PublicConstants::SampleRate = 96000;
    CurrentIFOffset = 10000;
    RXDefinitions::Initialise();
    for (const ModelRow& E : Expected) {
        const RxDefinition& R = RXDefinitions::Table[static_cast<size_t>(E.Index)];
        SCOPED_TRACE(E.Name);
        // DDSChip 0 marks the crystal rows, 4 and 6 to 14. Only these take the sample rate as
        // their DDSClock; the others keep their own clock.
        const bool Crystal = E.DDSChip == 0;
        EXPECT_EQ(R.DDSClock, Crystal ? 96000 : E.DDSClock);
        // The IQ rows follow the IF offset. The rest keep a fixed LOOffset, such as 455000 in row
        // 1.
        EXPECT_EQ(R.LOOffset, E.IQMode ? 10000 : E.LOOffset);
        if (Crystal) {
            // Row 4 gives 12340000 / 4 - 10000 = 3075000, against 3073000 at the fixture's offset.
            // The crystals in the list all divide evenly by 4, so the rounding changes none of
            // these results.
            EXPECT_EQ(R.TunedFrequency, static_cast<int32_t>(std::nearbyint(E.XtalFrequency / 4.0 - 10000)));
        } else {
            EXPECT_EQ(R.TunedFrequency, E.TunedFrequency);
        }
    }
}

// A second build must replace the rows, not append to them: 35 rows, not 70, with Index still
// equal to the position.
TEST_F(ModelTableTest, BuildingAgainStartsFromScratch) {
    RXDefinitions::Initialise();
    RXDefinitions::Initialise();
    ASSERT_EQ(RXDefinitions::Table.size(), 35u);
    for (size_t I = 0; I < RXDefinitions::Table.size(); ++I) EXPECT_EQ(RXDefinitions::Table[I].Index, static_cast<int32_t>(I));
}

TEST_F(ModelTableTest, BuildingIsTracedFromStartToEnd) {
    // Switched on just before the build. The base fixture has emptied the log and turned tracing
    // off, so the exact comparison below sees this one build, and an extra line would fail it.
    TraceOn = true;
    RXDefinitions::Initialise();
    const std::vector<std::string> Want = {"RxDefinitions.Initialise:Start", "RxDefinitions.Initialise:End"};
    EXPECT_EQ(TraceLines(), Want);
}

// ModelNo is the number asked for, Row the Index expected in the answer.
struct ClampCase {
    int32_t ModelNo;
    int32_t Row;  // -1: none
};

// Numbers past the end are clamped to the last row, whereas a negative number yields no row at
// all. Callers therefore still have to check for null.
TEST_F(ModelTableTest, ModelNumberAboveTheLastSelectsTheLast) {
    // Cleared by hand because an earlier test's teardown leaves the table built. Rows may still be
    // present at this point, so the null answer has to come from the flag.
    RXDefinitions::IsInitialised = false;
    EXPECT_EQ(RXDefinitions::Model(3), nullptr) << "an unbuilt table has no rows to give";
    RXDefinitions::Initialise();
    // 34 is the last row and 35 the first number beyond it; INT32_MAX checks the far end of the
    // range.
    const ClampCase Cases[] = {{0, 0}, {13, 13}, {34, 34}, {35, 34}, {40, 34}, {INT32_MAX, 34}, {-1, -1}};
    for (const ClampCase& C : Cases) {
        const RxDefinition* Row = RXDefinitions::Model(C.ModelNo);
        if (C.Row < 0) {
            EXPECT_EQ(Row, nullptr) << C.ModelNo;
        } else {
            ASSERT_NE(Row, nullptr) << C.ModelNo;
            EXPECT_EQ(Row->Index, C.Row) << C.ModelNo;
        }
    }
    EXPECT_EQ(RXDefinitions::Model(40)->Name, "EXTIO_SI570.dll");
}

// Stores good, unreadable and out-of-range values for row 13 and one value for its neighbour, then
// checks the merged copies. A bad value affects only its own key; the good ones beside it still
// apply.
TEST_F(ModelTableTest, StoredSettingsOverrideTheRowOfTheirModelOnly) {
    RXDefinitions::Initialise();
    // Refers to the row inside the table, so the table must not be built again while this is in
    // use.
    const RxDefinition& SoftRock40 = *RXDefinitions::Model(13);
    const std::string Section = RXDefinitions::SectionName(SoftRock40);
    EXPECT_EQ(Section, "RXModel.Soft Rock 40-7.055MHz");
    plat::SaveSetting("OrvikSDR", Section, "TunedFrequency", "7050000");
    plat::SaveSetting("OrvikSDR", Section, "IQMode", "False");
    plat::SaveSetting("OrvikSDR", Section, "DDSChipName", "Other");
    plat::SaveSetting("OrvikSDR", Section, "SDATABitNo", "5");
    plat::SaveSetting("OrvikSDR", "rxmodel.soft rock 40-7.055mhz", "tunestep", "250");  // any letter case
    plat::SaveSetting("OrvikSDR", Section, "DDSClock", "fast");   // unreadable: the row's value stays
    plat::SaveSetting("OrvikSDR", Section, "IOUPDBitNo", "300");  // no byte: the row's value stays
    // Belongs to row 12. It must not show up in row 13's result, and is read back through its own
    // row at the end.
    plat::SaveSetting("OrvikSDR", "RXModel.Soft Rock 80-3.527MHz", "TunedFrequency", "1");

    // The merged row is a separate object, which lets the test compare it with the unchanged table
    // row below.
    const RxDefinition E = RXDefinitions::Effective(SoftRock40);
    EXPECT_EQ(E.TunedFrequency, 7050000);
    EXPECT_FALSE(E.IQMode);
    EXPECT_EQ(E.DDSChipName, "Other");
    EXPECT_EQ(E.SDATABitNo, 5);
    EXPECT_EQ(E.TuneStep, 250);
    EXPECT_EQ(E.DDSClock, 48000);
    EXPECT_EQ(E.IOUPDBitNo, 2);
    // Untouched keys keep the factory values; identity is never read from the store.
    EXPECT_EQ(E.Index, 13);
    EXPECT_EQ(E.Name, SoftRock40.Name);
    EXPECT_EQ(E.XtalFrequency, 28220000);
    EXPECT_TRUE(E.LowSideLOOption == false && E.VFOControl == false);
    // The table itself is not changed.
    EXPECT_EQ(RXDefinitions::Model(13)->TunedFrequency, 7043000);
    // The stored 1 is returned although the row's RXMinFreq is 10000: the overlay does not limit a
    // frequency to the model's range.
    EXPECT_EQ(RXDefinitions::Effective(*RXDefinitions::Model(12)).TunedFrequency, 1);
    EXPECT_EQ(RXDefinitions::Effective(*RXDefinitions::Model(14)).TunedFrequency, 10113000);
}

}  // namespace
