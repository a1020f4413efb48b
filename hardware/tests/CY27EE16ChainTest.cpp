// From a tuning request to the clock generator's bus: the receiver set-up wires one of the two
// CY27EE16 models to its I2C transport, and the register writes are read back as the chip
// would see them, from the line switches of the simulated serial port or the pin images the
// simulated FT232R adapter took. The part of a request below the tuning resolution must reach
// the receive chain as the LO error of the chip's setting, leaving the user's RIT alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cy27ee16/clsCY27EE16.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "hardware/BFOReadout.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/modSetupRX.h"
#include "hardware/tests/ReceiverObjectsFixture.h"
#include "platform/ftdi/SimulatedFtdi.h"
#include "platform/serial/SerialSim.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/TestSupport.h"

namespace {

using Transfers = std::vector<std::string>;

constexpr const char* SerialDevice = "/dev/ttyS0";  // port 1
constexpr const char* AdapterName = "FT232R USB UART";

// The chip's side of the bus. A bit counts when SCL falls after a high phase in which SDA
// held still; SDA falling while SCL is high starts a transfer and SDA rising ends it. Each
// transfer is nine clocks per byte: eight data bits, most significant first, and the
// acknowledge clock, for which the master must release SDA (nothing here pulls it low).
class I2CReader {
public:
    I2CReader(bool Sda, bool Scl) : LastSda(Sda), LastScl(Scl) {}

    void Levels(bool Sda, bool Scl) {
        if (Sda == LastSda && Scl == LastScl) return;
        if (Sda != LastSda && Scl != LastScl) {
            Faults.push_back("SDA and SCL switched together");
        } else if (Sda != LastSda && Scl) {
            BitValid = false;  // a start or stop is no data bit
            if (!Sda) {
                if (InTransfer) Faults.push_back("start inside a transfer");
                InTransfer = true;
                Bits.clear();
            } else if (InTransfer) {
                EndTransfer();
            }
        } else if (Scl) {
            Bit = Sda;
            BitValid = InTransfer;
        } else if (!Scl && BitValid) {
            Bits.push_back(Bit);
            BitValid = false;
        }
        LastSda = Sda;
        LastScl = Scl;
    }

    // True when the bus was left idle: both lines high, no transfer open.
    bool Idle() const { return LastSda && LastScl && !InTransfer; }
    bool Sda() const { return LastSda; }
    bool Scl() const { return LastScl; }

    Transfers Read;
    std::vector<std::string> Faults;

private:
    void EndTransfer() {
        InTransfer = false;
        if (Bits.size() % 9 != 0) Faults.push_back("transfer of " + std::to_string(Bits.size()) + " clocks");
        std::string Text;
        for (size_t B = 0; B + 9 <= Bits.size(); B += 9) {
            unsigned Value = 0;
            for (size_t I = 0; I < 8; ++I) Value = (Value << 1) | (Bits[B + I] ? 1U : 0U);
            if (!Bits[B + 8]) Faults.push_back("SDA held low at an acknowledge clock");
            char Hex[4];
            std::snprintf(Hex, sizeof Hex, "%02X", Value);
            Text += (Text.empty() ? "" : " ") + std::string(Hex);
        }
        Read.push_back(Text);
    }

    bool LastSda, LastScl;
    bool InTransfer = false;
    bool Bit = false, BitValid = false;
    std::vector<bool> Bits;
};

enum class Bus { SerialLines, FT232R };

struct ChainModel {
    const char* Name;
    int32_t Model;
    Bus Via;
};

void PrintTo(const ChainModel& M, std::ostream* Os) { *Os << M.Name; }

// The two models on the clock generator.
const ChainModel Models[] = {
    {"IQ,CY27EE16 Clock Gen", 17, Bus::SerialLines},
    {"Elektor 2007-05 IQ SDR", 19, Bus::FT232R},
};

class CY27EE16ChainTest : public ::testing::TestWithParam<ChainModel> {
protected:
    void SetUp() override {
        PublicConstants::InitConstants();
        CurrentIFOffset = PublicConstants::IFOffset;
        plat::ReloadSettings();
        plat::SerialSim::Reset();
        Ftdi = &plat::UseSimulatedFtdi();
        RXDefinitions::IsInitialised = false;
        modSetupRX::CurrentModelNo = 0;
        SDRModelNo = 0;
        EnableShaftEncoder = false;
        ReceiverObjects::Create([] {
            CY27EE16 = std::make_unique<clsCY27EE16>();
            return CY27EE16.get();
        });
        InstallReadouts();
        ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
            Boxes.push_back(R.Prompt);
            return ui::vbOK;
        });
    }
    void TearDown() override {
        modSetupRX::ReleaseRX();
        ReceiverObjects::Release();
        CY27EE16.reset();
        UninstallReadouts();
        plat::SerialSim::Reset();
        plat::SetFtdiDriver(nullptr);
        ui::SetMsgBoxResponder(nullptr);
        frmLog::Reset();
        TraceOn = false;
        IQInput = false;
        TuneResolution = 0;
        std::filesystem::current_path(StartDir);
        plat::ReloadSettings();
    }

    // The BFO readout, whose handler applies the LO correction; its value is the user's RIT,
    // which the clock generator must leave alone.
    void InstallReadouts() {
        CY27EE16Hooks::Trace = [this](std::string_view Text) { Traces.emplace_back(Text); };
        BFOReadout::SetValue = [this](float Value) { BFO.push_back(Value); };
        BFOReadout::lblBFO_Wheel = [this] {
            ++WheelRuns;
            Corrections.push_back(LOCorrection);
        };
    }
    static void UninstallReadouts() {
        CY27EE16Hooks::Trace = nullptr;
        BFOReadout::SetValue = nullptr;
        BFOReadout::lblBFO_Wheel = nullptr;
        LOError = LOCorrection = ReportedLO = 0;
    }

    // SDA and SCL as the bus carries them now.
    I2CReader Reader() const {
        if (GetParam().Via == Bus::SerialLines) {
            // SDA on DTR, SCL on RTS, a set line high.
            const auto L = plat::SerialSim::Levels(SerialDevice);
            return I2CReader(L.Dtr, L.Rts);
        }
        // SDA on pin 0, SCL on pin 1.
        const auto Bytes = Ftdi->WrittenBytes();
        const uint8_t Pins = Bytes.empty() ? LastPins : Bytes.back();
        return I2CReader((Pins & 1) != 0, (Pins & 2) != 0);
    }
    void ClearRecords() {
        if (const auto Bytes = Ftdi->WrittenBytes(); !Bytes.empty()) LastPins = Bytes.back();
        plat::SerialSim::ClearLineChanges(SerialDevice);
        Ftdi->ClearRecords();
    }
    // Replays what the bus recorded since ClearRecords into R.
    void Replay(I2CReader& R) const {
        if (GetParam().Via == Bus::SerialLines) {
            bool Sda = R.Sda(), Scl = R.Scl();
            for (const auto& C : plat::SerialSim::LineChanges(SerialDevice)) {
                if (C.Which == plat::SerialSim::Line::DTR) Sda = C.Level;
                if (C.Which == plat::SerialSim::Line::RTS) Scl = C.Level;
                if (C.Which == plat::SerialSim::Line::Break) R.Faults.push_back("break switched on the I2C port");
                R.Levels(Sda, Scl);
            }
            return;
        }
        for (const auto& W : Ftdi->Writes()) {
            EXPECT_EQ(W.Device, AdapterName);
            for (uint8_t Pins : W.Bytes) R.Levels((Pins & 1) != 0, (Pins & 2) != 0);
        }
    }
    // Sets the model up; the bus records start empty afterwards.
    void SetUpModel() {
        I2CReader R = Reader();
        ASSERT_TRUE(modSetupRX::InitialiseRX(GetParam().Model));
        EXPECT_TRUE(Boxes.empty()) << Boxes.front();
        EXPECT_EQ(modSetupRX::RxSection, std::string("RXModel.") + GetParam().Name);
        ASSERT_EQ(modSetupRX::Oscillator, CY27EE16.get());
        Replay(R);
        SetUpTransfers = R.Read;
        SetUpFaults = R.Faults;
        SetUpIdle = R.Idle();
        ClearRecords();
    }

    testsupport::TempDir Config{"orvik-cy27ee16chain"};
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Config.Path().string()};
    testsupport::TempDir Home{"orvik-cy27ee16chain-home"};
    testsupport::ScopedEnv HomeEnv{"ORVIKSDR_HOME", Home.Path().string()};
    testsupport::ScopedEnv Simulate{"ORVIKSDR_SIMULATE", "serial,ftdi"};
    std::filesystem::path StartDir = std::filesystem::current_path();
    plat::SimulatedFtdi* Ftdi = nullptr;
    uint8_t LastPins = 0;  // the adapter's pins as the last write before ClearRecords left them
    std::vector<std::string> Boxes;
    std::vector<std::string> Traces;
    std::vector<float> BFO;
    std::vector<int32_t> Corrections;
    int WheelRuns = 0;
    Transfers SetUpTransfers;
    std::vector<std::string> SetUpFaults;
    bool SetUpIdle = false;
};

TEST_P(CY27EE16ChainTest, SetUpReleasesTheBusAndWritesTheCrystalLoad) {
    SetUpModel();
    EXPECT_TRUE(SetUpFaults.empty()) << SetUpFaults.front();
    EXPECT_EQ(SetUpTransfers, (Transfers{"D2 13 00"}));
    EXPECT_TRUE(SetUpIdle);
    EXPECT_TRUE(::CY27EE16->Initialised().Value());
    // A model with the chip on the serial port's lines opens the port; the other the adapter.
    if (GetParam().Via == Bus::SerialLines) {
        EXPECT_TRUE(plat::SerialSim::IsOpen(SerialDevice));
    } else {
        EXPECT_TRUE(Ftdi->IsOpen(AdapterName));
    }
}

struct TuneCase {
    const char* What;
    int32_t Tuned;   // 0.1 Hz
    int32_t OscOut;  // 0.1 Hz: four times tuned plus the 12 kHz IF
    Transfers Writes;
    int32_t LOError;  // Hz: the chip's LO less the one asked for
};

// A whole retune: the tuning core's request reaches the chip as the register writes of one
// group, and the part below 1 kHz of the quarter frequency reaches the chain as the LO
// error, the RIT offset and the BFO readout untouched.
TEST_P(CY27EE16ChainTest, TuningCoreReachesTheChip) {
    const TuneCase Cases[] = {
        {"7.000 MHz: oscillator 28.048 MHz, table entry 6900", 70000000, 280480000,
         {"D2 09 20", "D2 40 D3 68 FB", "D2 0C 05", "D2 45 8E 47", "D2 44 02", "D2 47 80"}, 0},
        {"250 Hz higher: the same chip setting, 250 Hz for the chain", 70002500, 280490000,
         {"D2 09 20", "D2 40 D3 68 FB", "D2 0C 05", "D2 45 8E 47", "D2 44 02", "D2 47 80"}, -250},
        {"1.988 MHz: oscillator 8 MHz, the formula's last setting", 19880000, 80000000,
         {"D2 09 20", "D2 40 D3 E4 30", "D2 0C 32", "D2 45 8E 47", "D2 44 02", "D2 47 80"}, 0},
    };
    SetUpModel();
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        RITOffset = 12345;
        BFO.clear();
        Corrections.clear();
        Traces.clear();
        const int32_t Before = LOCorrection;
        I2CReader R = Reader();
        ClearRecords();

        ReceiverObjects::VFO->LetTunedFrequency(C.Tuned);
        EXPECT_EQ(ReceiverObjects::VFO->OscOut(), C.OscOut);
        Replay(R);
        EXPECT_TRUE(R.Faults.empty()) << R.Faults.front();
        EXPECT_EQ(R.Read, C.Writes);
        EXPECT_TRUE(R.Idle());
        // The adapter takes the whole group in one USB transfer.
        if (GetParam().Via == Bus::FT232R) {
            EXPECT_EQ(Ftdi->Writes().size(), 1u);
        }
        EXPECT_EQ(LOError, C.LOError);
        EXPECT_EQ(LOCorrection, C.LOError);
        EXPECT_EQ(ReportedLO, (C.OscOut - C.OscOut % 40000) / 10) << "the chip makes its step exactly";
        // The chain is rebuilt once for a new correction, and not for the same one.
        EXPECT_EQ(Corrections, C.LOError == Before ? std::vector<int32_t>{} : std::vector<int32_t>{C.LOError});
        EXPECT_EQ(RITOffset, 12345);
        EXPECT_TRUE(BFO.empty());
        EXPECT_TRUE(Traces.empty()) << Traces.front();
    }
}

// A model set up after the clock generator starts without its LO error.
TEST_P(CY27EE16ChainTest, TheNextModelDoesNotKeepTheLOError) {
    SetUpModel();
    ReceiverObjects::VFO->LetTunedFrequency(70002500);
    ASSERT_EQ(LOCorrection, -250);
    Corrections.clear();
    ASSERT_TRUE(modSetupRX::InitialiseRX(0));  // the plain sound-card receiver
    EXPECT_EQ(LOError, 0);
    EXPECT_EQ(LOCorrection, 0);
    EXPECT_EQ(ReportedLO, 0);
    EXPECT_EQ(Corrections, (std::vector<int32_t>{0})) << "the chain was not told";
}

INSTANTIATE_TEST_SUITE_P(Models, CY27EE16ChainTest, ::testing::ValuesIn(Models),
                         [](const ::testing::TestParamInfo<ChainModel>& Info) {
                             return Info.param.Via == Bus::SerialLines ? std::string("SerialLines")
                                                                       : std::string("FT232R");
                         });

}  // namespace
