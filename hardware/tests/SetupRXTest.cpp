#include <gtest/gtest.h>

#include "platform/serial/SerialSim.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/core/Convert.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "hardware/BFOReadout.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/modSetupRX.h"
#include "hardware/tests/ReceiverObjectsFixture.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int32_t SoftRock40 = 13;  // "Soft Rock 40-7.055MHz"
constexpr int32_t IQAD9850 = 2;     // "IQ,AD9850 DDS"

// The receiver objects as start-up makes them, and an empty settings store.
class SetupRXTest : public ReceiverSetupFixture {
protected:
    SetupRXTest() : ReceiverSetupFixture("setup") {}
    void AfterObjects() override {
        BFOReadout::SetValue = [this](float V) { BFOValue = V; };
        BFOReadout::lblBFO_Wheel = [this] { ++BFOHandlerRuns; };
    }
    void AfterRelease() override {
        BFOReadout::SetValue = nullptr;
        BFOReadout::lblBFO_Wheel = nullptr;
    }
    static void Store(const std::string& Section, const char* Key, const char* Value) {
        plat::SaveSetting("OrvikSDR", Section, Key, Value);
    }

    float BFOValue = -99999.0f;
    int BFOHandlerRuns = 0;
};

TEST_F(SetupRXTest, CrystalModelFromAnEmptyStore) {
    ASSERT_TRUE(modSetupRX::InitialiseRX(SoftRock40));
    auto& VFO = *ReceiverObjects::VFO;
    auto& Dds = *ReceiverObjects::SoftDDS;
    auto* Null = ReceiverObjects::DDSNullIF.get();

    EXPECT_EQ(modSetupRX::RxSection, "RXModel.Soft Rock 40-7.055MHz");
    EXPECT_EQ(modSetupRX::Oscillator, &Dds);
    EXPECT_EQ(modSetupRX::Transport, Null);
    EXPECT_TRUE(IQInput);
    EXPECT_FALSE(VFOControl);
    EXPECT_TRUE(Boxes.empty());

    EXPECT_EQ(VFO.Name, "RXModel.Soft Rock 40-7.055MHz");
    EXPECT_EQ(VFO.OscType, &Dds);
    EXPECT_EQ(VFO.TunedFrequency(), 70430000);  // 28220000 / 4 - 12000 Hz
    EXPECT_EQ(VFO.IFFrequency(), 12000);
    EXPECT_EQ(VFO.OscMultiplier(), 4);
    EXPECT_EQ(VFO.TuneStep(), 100);
    EXPECT_TRUE(VFO.HiSideLo);
    EXPECT_FALSE(VFO.AutoUpdate);

    EXPECT_EQ(Dds.Name().Value(), "DDSChip.SoftDDS");
    EXPECT_EQ(Dds.RxName().Value(), "RXModel.Soft Rock 40-7.055MHz");
    EXPECT_EQ(Dds.Parent().Value(), &VFO);
    EXPECT_EQ(Dds.IFHandler().Value(), Null);
    EXPECT_FLOAT_EQ(Dds.FreqScaling().Value(), 4.0f);
    EXPECT_EQ(Dds.ClkIn().Value(), 48000);
    EXPECT_EQ(Dds.BaseFrequency().Value(), 28220000);
    EXPECT_EQ(Dds.MaxFreq().Value(), 282680000);
    EXPECT_EQ(Dds.MinFreq().Value(), 281720000);
    EXPECT_TRUE(Dds.Initialised().Value());
    EXPECT_EQ(Null->Name().Value(), "DDSInterface.Null");
    EXPECT_EQ(Null->RxName().Value(), "RXModel.Soft Rock 40-7.055MHz");
    EXPECT_DOUBLE_EQ(Null->WaitTime().Value(), 0.000005);

    // The set-up names the frequency but sends nothing: the readout has not moved.
    EXPECT_EQ(BFOHandlerRuns, 0);
}

TEST_F(SetupRXTest, TuningTheCrystalModelMovesTheBFOReadout) {
    ASSERT_TRUE(modSetupRX::InitialiseRX(SoftRock40));
    auto& VFO = *ReceiverObjects::VFO;
    struct TuneCase {
        int32_t Tuned;      // 0.1 Hz
        float BFO;          // Hz
        int32_t TunedAfter; // 0.1 Hz
    };
    const TuneCase Cases[] = {
        {70430000, 0, 70430000},         // the crystal's own frequency lands on the IF
        {70480000, 5000, 70480000},      // 5 kHz up
        {70340000, -9000, 70340000},     // 9 kHz down
        {70550000, -12000, 70550000},    // onto the LO from below: the LO on the low side
        {70610000, -6000, 70610000},     // above the LO: tuned with the LO on the low side
        {71000000, 12000, 70790000},     // beyond the upper side: held at its edge
        {69000000, -12000, 70310000},    // below: held at the lower edge
    };
    for (const auto& C : Cases) {
        const int Runs = BFOHandlerRuns;
        VFO.LetTunedFrequency(C.Tuned);
        EXPECT_EQ(BFOHandlerRuns, Runs + 1) << C.Tuned;
        EXPECT_EQ(BFOValue, C.BFO) << C.Tuned;
        EXPECT_EQ(VFO.TunedFrequency(), C.TunedAfter) << C.Tuned;
    }
}

TEST_F(SetupRXTest, EffectiveModelIsTheRowOverriddenByItsSection) {
    const std::string Section = "RXModel.IQ,AD9850 DDS";
    Store(Section, "LOOffset", "15000");
    Store(Section, "HiSideLo", "False");
    Store(Section, "TuneStep", "500");
    Store(Section, "DDSInterfaceType", "3");
    Store(Section, "XtalFrequency", "-1");
    Store(Section, "RXMaxFreq", "20000000");
    Store(Section, "DDSChipName", "AD9850B");
    Store(Section, "WaitTime", "0.00002");
    Store(Section, "TuneResolution", "10");
    ASSERT_TRUE(modSetupRX::SetRx(IQAD9850));

    // Stored keys win ...
    EXPECT_EQ(modSetupRX::LOOffset, 15000);
    EXPECT_FALSE(modSetupRX::HiSideLo);
    EXPECT_EQ(modSetupRX::TuneStep, 500);
    EXPECT_EQ(modSetupRX::DDSInterfaceType, 3);
    EXPECT_EQ(modSetupRX::DDSInterfaceName, "DDSInterface.Null");
    EXPECT_EQ(modSetupRX::Transport, ReceiverObjects::DDSNullIF.get());
    EXPECT_EQ(modSetupRX::XtalFrequency, 0);  // no crystal
    EXPECT_EQ(modSetupRX::RXMaxFreq, 20000000);
    EXPECT_EQ(modSetupRX::OscillatorName, "DDSChip.AD9850B");
    EXPECT_DOUBLE_EQ(modSetupRX::WaitTime, 0.00002);
    EXPECT_EQ(TuneResolution, 10);
    // ... the row fills the rest.
    EXPECT_EQ(modSetupRX::TunedFrequency, 100000000);
    EXPECT_EQ(modSetupRX::DDSChip, 9850);
    EXPECT_EQ(modSetupRX::Oscillator, ReceiverObjects::AD9850.get());
    EXPECT_EQ(modSetupRX::DDSClock, 100000000);
    EXPECT_EQ(modSetupRX::OscMultiplier, 4);
    EXPECT_EQ(modSetupRX::PLLMultiplier, 1);
    EXPECT_EQ(modSetupRX::RXMinFreq, 10000);
    EXPECT_TRUE(modSetupRX::IQMode);
    EXPECT_TRUE(VFOControl);
    EXPECT_FALSE(modSetupRX::AutoUpdate);
    EXPECT_EQ(modSetupRX::CalibOffset, 0);
    EXPECT_EQ(IFCount, 1);
}

TEST_F(SetupRXTest, TransportByInterfaceCode) {
    struct TransportCase {
        const char* Code;
        clsDDSInterface* Expected;
        const char* Name;
    };
    using namespace ReceiverObjects;
    const TransportCase Cases[] = {
        {"0", DDSSerialIF.get(), "DDSInterface.Serial"},
        {"1", DDSParallelIF.get(), "DDSInterface.Parallel"},
        {"2", DDSNullIF.get(), "DDSInterface.Null"},
        {"3", DDSNullIF.get(), "DDSInterface.Null"},
        {"4", FTDIDRB30.get(), "DDSInterface.NTIUSB"},
        {"5", FTDIUS232C.get(), "DDSInterface.DDSFTDIUS232C"},
        {"6", FT232IF.get(), "DDSInterface.DDSFTDIFT232IF"},
        {"7", FTDIUSB.get(), "DDSInterface.DDSFTDIUSB"},
        {"12", DDSNullIF.get(), "DDSInterface.Null"},
    };
    for (const auto& C : Cases) {
        Store("RXModel.IQ,AD9850 DDS", "DDSInterfaceType", C.Code);
        ASSERT_TRUE(modSetupRX::SetRx(IQAD9850));
        EXPECT_EQ(modSetupRX::Transport, C.Expected) << C.Code;
        EXPECT_EQ(modSetupRX::DDSInterfaceName, C.Name) << C.Code;
    }
}

// The parallel transport is one object for every parallel-port model: each set-up wires it
// as its own row says unless the model's section stores other lines, whichever model was
// wired before.
TEST_F(SetupRXTest, ParallelPortModelsDriveTheirRowsLines) {
    Store("RXModel.AD9851 Single-Ended", "SDATABitNo", "6");
    Store("RXModel.AD9851 Single-Ended", "Inverting", "True");
    struct WiringCase {
        int32_t Model;
        uint8_t IOUPD, SCLCK, SDATA;
        bool Inverting;
    };
    const WiringCase Cases[] = {
        {15, 1, 2, 3, false},  // "NTI DRB 30"
        {IQAD9850, 2, 1, 0, false},
        {22, 1, 2, 3, false},  // "AD9850 Single-Ended"
        {23, 1, 2, 6, true},   // "AD9851 Single-Ended", with its stored data line and polarity
        {20, 1, 2, 3, false},  // "NTI DRB 32"
        {3, 2, 1, 0, false},   // "IQ,AD9851 DDS"
    };
    const auto& Port = *ReceiverObjects::DDSParallelIF;
    for (const auto& C : Cases) {
        ASSERT_TRUE(modSetupRX::InitialiseRX(C.Model));
        ASSERT_EQ(modSetupRX::Transport, &Port) << C.Model;
        EXPECT_EQ(Port.IOUPDBitNo().Value(), C.IOUPD) << C.Model;
        EXPECT_EQ(Port.SCLCKBitNo().Value(), C.SCLCK) << C.Model;
        EXPECT_EQ(Port.SDATABitNo().Value(), C.SDATA) << C.Model;
        EXPECT_EQ(Port.Inverting().Value(), C.Inverting) << C.Model;
    }
}

TEST_F(SetupRXTest, ModelNumberIsClampedOrKept) {
    SDRModelNo = 40;
    ASSERT_TRUE(modSetupRX::InitialiseRX(-1));
    EXPECT_EQ(modSetupRX::CurrentModelNo, 34);
    EXPECT_EQ(modSetupRX::RxSection, "RXModel.EXTIO_SI570.dll");

    ASSERT_TRUE(modSetupRX::SetRx(IQAD9850));
    ASSERT_TRUE(modSetupRX::SetRx(-5));  // a negative number keeps the current model
    EXPECT_EQ(modSetupRX::CurrentModelNo, IQAD9850);
    EXPECT_EQ(modSetupRX::TunedFrequency, 100000000);  // 10 MHz
}

TEST_F(SetupRXTest, UnknownChipFallsBackToTheSoftwareOscillator) {
    frmLog::Reset();
    TraceOn = true;
    Store("RXModel.IQ,AD9850 DDS", "DDSChip", "1234");
    ASSERT_TRUE(modSetupRX::SetRx(IQAD9850));
    EXPECT_EQ(Boxes, std::vector<std::string>{"Unknown DDSChip"});
    EXPECT_EQ(modSetupRX::Oscillator, ReceiverObjects::SoftDDS.get());
    // The trace says what was stored where, so the user knows which key to mend.
    const std::string Log = testsupport::ReadFile(Home / "OrvikSDR_256.log");
    EXPECT_NE(Log.find("modSetupRx.SetRx: Unknown DDSChip 1234 stored in RXModel.IQ,AD9850 DDS (model " + Str(IQAD9850) + ")"),
              std::string::npos)
        << Log;
}

// A model clock stored beyond what the chip's word serves: the row's clock is used and
// stored, with one message, and the set-up does not wait on it.
TEST_F(SetupRXTest, AStoredModelClockBeyondTheChipTakesTheRowsClock) {
    const std::string Section = "RXModel.IQ,AD9850 DDS";
    Store(Section, "DDSClock", "1000000000");
    const auto Begin = std::chrono::steady_clock::now();
    modSetupRX::InitialiseRX(IQAD9850);
    EXPECT_LT(std::chrono::steady_clock::now() - Begin, std::chrono::seconds(5));
    EXPECT_EQ(modSetupRX::Oscillator->ClkIn().Value(), 100000000.0);
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "DDSClock", ""), "100000000");
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].find("1000000000 Hz for \"IQ,AD9850 DDS\""), std::string::npos) << Boxes[0];
    modSetupRX::InitialiseRX(IQAD9850);
    EXPECT_EQ(Boxes.size(), 1u) << "told once";
}

// A model clock the chip cannot work from, below its range as above it: the row's clock is used
// and stored, with one message naming what was stored, and the next set-up is quiet. The model
// ("IQ,AD9850 DDS": LO four times 10 kHz + 12 kHz at the bottom) needs more than 176 kHz; a
// clock above that is the user's to choose.
TEST_F(SetupRXTest, AStoredModelClockTheChipCannotUseTakesTheRowsClock) {
    struct Case {
        const char* Stored;
        double Used;
        const char* Told;  // nullptr: taken without a word
    };
    const Case Cases[] = {
        {"0", 100000000, "of 0 Hz for \"IQ,AD9850 DDS\" is less than the AD9850 chip needs here (176001 to 429496729 Hz)"},
        {"-100000000", 100000000, "of -100000000 Hz for \"IQ,AD9850 DDS\" is less than"},
        {"176000", 100000000, "of 176000 Hz for \"IQ,AD9850 DDS\" is less than"},
        {"3600960000", 100000000, "of 3600960000 Hz for \"IQ,AD9850 DDS\" is more than the AD9850 chip can be clocked at here"},
        {"fast", 100000000, "\"fast\" for \"IQ,AD9850 DDS\" is no number of hertz"},
        {"176001", 176001, nullptr},
        {"125000000", 125000000, nullptr},
    };
    const std::string Section = "RXModel.IQ,AD9850 DDS";
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Stored);
        Boxes.clear();
        Store(Section, "DDSClock", C.Stored);
        modSetupRX::InitialiseRX(IQAD9850);
        EXPECT_EQ(modSetupRX::Oscillator->ClkIn().Value(), C.Used);
        EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "DDSClock", ""), C.Told ? "100000000" : C.Stored);
        if (C.Told) {
            ASSERT_EQ(Boxes.size(), 1u);
            EXPECT_NE(Boxes[0].find(C.Told), std::string::npos) << Boxes[0];
            EXPECT_NE(Boxes[0].find("The model's clock of 100000000 Hz is used and stored"), std::string::npos)
                << Boxes[0];
        } else {
            EXPECT_TRUE(Boxes.empty());
        }
        modSetupRX::InitialiseRX(IQAD9850);
        EXPECT_EQ(Boxes.size(), C.Told ? 1u : 0u) << "told once";
    }
}

// A bit period typed in the wrong unit or damaged would make every line change a long busy
// wait; it is held to the range the models need, with a trace of what was stored.
TEST_F(SetupRXTest, StoredWaitTimesAreHeldToASaneRange) {
    struct Case {
        const char* Stored;
        double Held;
        bool Traced;
    };
    const Case Cases[] = {
        {"0.00002", 0.00002, false}, {"1", 0.001, true},     {"1e308", 0.001, true}, {"2147483648", 0.001, true},
        {"-1", 0.0, true},           {"0", 0.0, false},
    };
    const std::string Section = "RXModel.IQ,AD9850 DDS";
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Stored);
        frmLog::Reset();
        TraceOn = true;
        std::filesystem::remove(Home / "OrvikSDR_256.log");
        Store(Section, "WaitTime", C.Stored);
        Store(Section, "ParallelWaitTime", C.Stored);
        const auto Begin = std::chrono::steady_clock::now();
        ASSERT_TRUE(modSetupRX::InitialiseRX(IQAD9850));  // the parallel transport
        EXPECT_LT(std::chrono::steady_clock::now() - Begin, std::chrono::seconds(5)) << "a stored wait was kept";
        EXPECT_DOUBLE_EQ(modSetupRX::WaitTime, C.Held);
        EXPECT_DOUBLE_EQ(ReceiverObjects::DDSParallelIF->WaitTime().Value(), C.Held);
        const std::string Log = testsupport::ReadFile(Home / "OrvikSDR_256.log");
        EXPECT_EQ(Log.find(Section + ".WaitTime: stored wait") != std::string::npos, C.Traced) << Log;
        EXPECT_EQ(Log.find(Section + ".ParallelWaitTime: stored wait") != std::string::npos, C.Traced) << Log;
        ReceiverObjects::VFO = std::make_unique<clsVFO>();
    }
}

TEST_F(SetupRXTest, UnreadableKeyTakesItsDefaultAndTheSetUpFinishes) {
    frmLog::Reset();
    TraceOn = true;
    const std::string Section = "RXModel.Soft Rock 40-7.055MHz";
    Store(Section, "TuneStep", "ten");
    Store(Section, "XtalFrequency", "28.22 MHz");
    Store(Section, "TunedFrequency", "7 MHz");  // read by the set-up and by the tuning core

    EXPECT_FALSE(modSetupRX::InitialiseRX(SoftRock40));  // reported, but finished
    auto& Dds = *ReceiverObjects::SoftDDS;
    EXPECT_EQ(modSetupRX::TuneStep, 100);
    EXPECT_EQ(modSetupRX::XtalFrequency, 28220000);
    EXPECT_EQ(ReceiverObjects::VFO->TunedFrequency(), 70430000);
    EXPECT_EQ(Dds.IFHandler().Value(), ReceiverObjects::DDSNullIF.get());
    EXPECT_EQ(ReceiverObjects::DDSNullIF->Name().Value(), "DDSInterface.Null");
    EXPECT_TRUE(Dds.Initialised().Value());

    const std::string Log = testsupport::ReadFile(Home / "OrvikSDR_256.log");
    EXPECT_NE(Log.find("Soft Rock 40-7.055MHz.TuneStep"), std::string::npos) << Log;
    EXPECT_NE(Log.find("Soft Rock 40-7.055MHz.XtalFrequency"), std::string::npos) << Log;
    EXPECT_NE(Log.find("modSetupRx.InitialiseRX:End"), std::string::npos) << Log;
}

TEST_F(SetupRXTest, ReusedOscillatorGetsNothingBeforeItIsRewired) {
    // First a plain AD9850 model on the parallel port, then the same chip on the null
    // transport: the new model's frequency must not reach the old transport.
    ASSERT_TRUE(modSetupRX::InitialiseRX(IQAD9850));
    auto& Chip = *ReceiverObjects::AD9850;
    EXPECT_EQ(Chip.IFHandler().Value(), ReceiverObjects::DDSParallelIF.get());
    ReceiverObjects::VFO = std::make_unique<clsVFO>();
    Store("RXModel.IQ,AD9850 DDS", "DDSInterfaceType", "3");
    ASSERT_TRUE(modSetupRX::InitialiseRX(IQAD9850));
    EXPECT_EQ(Chip.IFHandler().Value(), ReceiverObjects::DDSNullIF.get());
    EXPECT_EQ(ReceiverObjects::VFO->OscType, &Chip);
    EXPECT_EQ(Chip.OscOut().Value(), 0);  // nothing was handed over during the set-up
}

TEST_F(SetupRXTest, SerialPortThatWillNotOpenIsReported) {
    // "Sat Schneider DRT1" drives its chip over the serial port; here COM1 does not exist.
    plat::SerialSim::SetAbsent("/dev/ttyS0", true);
    ASSERT_TRUE(modSetupRX::InitialiseRX(0));
    plat::SerialSim::Reset();
    auto* Serial = ReceiverObjects::DDSSerialIF.get();
    EXPECT_EQ(Serial->Name().Value(), "DDSInterface.Serial");
    EXPECT_TRUE(ReceiverObjects::AD9951->Initialised().Value());  // the set-up carried on
    // The transport's own report only, from the event loop: a second box could say nothing
    // but "Error Code=0".
    EXPECT_TRUE(Boxes.empty()) << "not from inside the set-up";
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < 500) QCoreApplication::processEvents();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].find("Unable to Open COM1"), std::string::npos) << Boxes[0];
    EXPECT_NE(Boxes[0].find("/dev/ttyS0 is not there"), std::string::npos) << Boxes[0];
}

TEST_F(SetupRXTest, PluginModelLoadsItsLibrary) {
    // The recording test plug-in stands in for the model's library in the program folder.
    constexpr int32_t QuillonTZ4 = 32;
    std::filesystem::copy_file(testsupport::BuildProgramDir() / "ExtIO_Test.so", Home / "EXTIO_TZ4.so");
    testsupport::TempDir Work{"orvik-setup-extio"};
    testsupport::ScopedEnv CallLog{"ORVIK_EXTIO_TEST_LOG", (Work / "calls.log").string()};

    EXPECT_TRUE(modSetupRX::InitialiseRX(QuillonTZ4));
    EXPECT_EQ(modSetupRX::Oscillator, ReceiverObjects::EXTIODDS.get());
    EXPECT_EQ(ReceiverObjects::EXTIODDS->LibraryName().Value(), "EXTIO_TZ4.dll");
    const auto Calls = testsupport::SplitLines(testsupport::ReadFile(Work / "calls.log"));
    ASSERT_FALSE(Calls.empty());
    EXPECT_EQ(Calls.front().rfind("InitHW", 0), 0u) << Calls.front();
    ReceiverObjects::EXTIODDS.reset();  // stops and closes the plug-in while its log still exists
}

TEST_F(SetupRXTest, WithoutATuningCoreNothingIsWired) {
    ReceiverObjects::VFO.reset();
    EXPECT_FALSE(modSetupRX::InitialiseRX(SoftRock40));
    EXPECT_EQ(ReceiverObjects::SoftDDS->IFHandler().Value(), nullptr);
}

TEST_F(SetupRXTest, ReleaseDropsTheChosenObjects) {
    ASSERT_TRUE(modSetupRX::SetRx(SoftRock40));
    modSetupRX::ReleaseRX();
    EXPECT_EQ(modSetupRX::Oscillator, nullptr);
    EXPECT_EQ(modSetupRX::Transport, nullptr);
}

}  // namespace
