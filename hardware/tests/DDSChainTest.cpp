// From a tuning request to the simulated device: the receiver set-up wires a model's tuning
// core, DDS oscillator and transport, and the frame the chip would latch is read back from
// what the simulated port or adapter recorded.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/modSetupRX.h"
#include "hardware/tests/ReceiverObjectsFixture.h"
#include "platform/ftdi/SimulatedFtdi.h"
#include "platform/parport/Parport.h"
#include "platform/parport/ParportSim.h"
#include "platform/serial/SerialSim.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/TestSupport.h"

namespace {

using Bits = std::vector<int>;
using Frames = std::vector<Bits>;
using Bytes = std::vector<uint8_t>;

constexpr int32_t SatSchneiderDRT1 = 0;  // AD9951, serial port
constexpr int32_t ElektorHalden = 1;     // AD9835, serial port
constexpr int32_t IQAD9850 = 2;          // parallel port
constexpr int32_t IQAD9851 = 3;          // parallel port
constexpr int32_t FenwaM = 26;           // AD9834, FTDI USB adapter

// The chip's side of a serial load: while the update (or FSYNC) line is low, each rising
// clock edge takes the data line; the update line rising ends the frame. Frames without bits
// are left out.
class FrameReader {
public:
    void Levels(bool Update, bool Clock, bool Data) {
        if (!Update && Clock && !LastClock) Current.push_back(Data ? 1 : 0);
        if (Update && !LastUpdate && !Current.empty()) {
            Read.push_back(Current);
            Current.clear();
        }
        LastUpdate = Update;
        LastClock = Clock;
    }
    Frames Read;

private:
    Bits Current;
    bool LastUpdate = true, LastClock = false;
};

// A frame as bytes, each byte's bits least (or most) significant first.
Bytes Pack(const Bits& B, bool LsbFirst) {
    Bytes Out(B.size() / 8, 0);
    for (size_t I = 0; I < Out.size() * 8; ++I) {
        if (B[I] == 0) continue;
        const int Bit = LsbFirst ? static_cast<int>(I % 8) : 7 - static_cast<int>(I % 8);
        Out[I / 8] = static_cast<uint8_t>(Out[I / 8] | (1 << Bit));
    }
    return Out;
}

std::vector<Bytes> PackAll(const Frames& F, bool LsbFirst) {
    std::vector<Bytes> Out;
    for (const auto& B : F) Out.push_back(Pack(B, LsbFirst));
    return Out;
}

// Parallel port at the transport's bits of creation: data 0, clock 1, update 2.
Frames ParallelFrames() {
    FrameReader Reader;
    for (const auto& W : plat::ParportSim::Writes()) Reader.Levels(W.Value & 4, W.Value & 2, W.Value & 1);
    return Reader.Read;
}

// Serial port: a logical 1 clears DTR (update) and RTS (data) and sets the break (clock).
Frames SerialFrames(const std::string& Device) {
    FrameReader Reader;
    plat::SerialSim::LineLevels L;
    L.Dtr = false;  // at rest: update high
    for (const auto& C : plat::SerialSim::LineChanges(Device)) {
        switch (C.Which) {
        case plat::SerialSim::Line::DTR: L.Dtr = C.Level; break;
        case plat::SerialSim::Line::RTS: L.Rts = C.Level; break;
        case plat::SerialSim::Line::Break: L.Break = C.Level; break;
        }
        Reader.Levels(!L.Dtr, L.Break, !L.Rts);
    }
    return Reader.Read;
}

// FT245R pins with the oscillator's bits of creation: clock 0, data 1, FSYNC 2; the chip
// takes a bit at each falling clock edge while FSYNC is low.
std::vector<uint16_t> AD9834Words(const Bytes& Stream) {
    std::vector<uint16_t> Out;
    uint8_t Last = 0x05;
    uint32_t Word = 0;
    int Count = 0;
    for (uint8_t B : Stream) {
        if ((B & 4) == 0 && (Last & 1) != 0 && (B & 1) == 0) {
            Word = (Word << 1) | ((B >> 1) & 1U);
            ++Count;
        }
        if ((B & 4) != 0 && (Last & 4) == 0) {
            Out.push_back(Count == 16 ? static_cast<uint16_t>(Word) : uint16_t{0xFFFF});
            Word = 0;
            Count = 0;
        }
        Last = B;
    }
    return Out;
}

class DDSChainTest : public ReceiverSetupFixture {
protected:
    DDSChainTest() : ReceiverSetupFixture("ddschain") {}
    void BeforeObjects() override {
        plat::CloseParallelPorts();
        plat::ParportSim::Reset();
        plat::SerialSim::Reset();
        Ftdi = &plat::UseSimulatedFtdi();
    }
    void AfterRelease() override {
        plat::CloseParallelPorts();
        plat::ParportSim::Reset();
        plat::SerialSim::Reset();
        plat::SetFtdiDriver(nullptr);
    }
    // The model set up, then one tuning request (0.1 Hz).
    void SetUpAndTune(int32_t Model, int32_t Tuned, const std::function<void()>& ClearRecords) {
        ASSERT_TRUE(modSetupRX::InitialiseRX(Model));
        EXPECT_TRUE(Boxes.empty()) << Boxes.front();
        InitialFrames = Capture();
        ClearRecords();
        ReceiverObjects::VFO->LetTunedFrequency(Tuned);
    }

    testsupport::ScopedEnv Simulate{"ORVIKSDR_SIMULATE", "serial,parport,ftdi"};
    plat::SimulatedFtdi* Ftdi = nullptr;
    std::function<Frames()> Capture = [] { return Frames{}; };
    Frames InitialFrames;
};

TEST_F(DDSChainTest, AD9850OnTheParallelPort) {
    // OscOut = 4 x (1.738 MHz + 12 kHz IF) = 7 MHz.
    Capture = ParallelFrames;
    SetUpAndTune(IQAD9850, 17380000, [] { plat::ParportSim::Reset(); });
    EXPECT_EQ(ReceiverObjects::VFO->OscOut(), 70000000);
    EXPECT_TRUE(InitialFrames.empty());  // the first Initialise writes no frequency
    EXPECT_EQ(PackAll(ParallelFrames(), true), (std::vector<Bytes>{{0x1F, 0x85, 0xEB, 0x11, 0x00}}));
}

TEST_F(DDSChainTest, AD9851OnTheParallelPort) {
    Capture = ParallelFrames;
    SetUpAndTune(IQAD9851, 17380000, [] { plat::ParportSim::Reset(); });
    EXPECT_EQ(PackAll(ParallelFrames(), true), (std::vector<Bytes>{{0x4A, 0x9F, 0xF4, 0x09, 0x01}}));
}

TEST_F(DDSChainTest, AD9951OnTheSerialPort) {
    // OscOut = 10 MHz + 45 MHz IF: W = 656000626 = 0x2719C672.
    Capture = [] { return SerialFrames("/dev/ttyS0"); };
    SetUpAndTune(SatSchneiderDRT1, 100000000, [] { plat::SerialSim::ClearLineChanges("/dev/ttyS0"); });
    EXPECT_EQ(PackAll(InitialFrames, false),
              (std::vector<Bytes>{{0x00, 0x00, 0x00, 0x02, 0x02}, {0x01, 0x00, 0x00, 0x47}}));
    EXPECT_EQ(PackAll(SerialFrames("/dev/ttyS0"), false), (std::vector<Bytes>{{0x04, 0x27, 0x19, 0xC6, 0x72}}));
}

TEST_F(DDSChainTest, AD9835OnTheSerialPort) {
    // OscOut = 4.095 MHz + 455 kHz IF = 4.55 MHz.
    Capture = [] { return SerialFrames("/dev/ttyS0"); };
    SetUpAndTune(ElektorHalden, 40950000, [] { plat::SerialSim::ClearLineChanges("/dev/ttyS0"); });
    EXPECT_EQ(PackAll(InitialFrames, false), (std::vector<Bytes>{{0xF8, 0x00}, {0xC0, 0x00}, {0x80, 0x00}}));
    EXPECT_EQ(PackAll(SerialFrames("/dev/ttyS0"), false),
              (std::vector<Bytes>{{0x80, 0x00}, {0xC0, 0x00}, {0x33, 0x17}, {0x22, 0x4B}, {0x31, 0xC6}, {0x20, 0xA8}}));
}

TEST_F(DDSChainTest, AD9834OnTheFTDIAdapter) {
    // OscOut = 7.076 MHz + 12 kHz IF = 7.088 MHz.
    ASSERT_TRUE(modSetupRX::InitialiseRX(FenwaM));
    EXPECT_TRUE(Boxes.empty());
    ASSERT_FALSE(Ftdi->Writes().empty());
    EXPECT_EQ(Ftdi->Writes().back().Device, "FT245R USB FIFO");
    EXPECT_EQ(Ftdi->Writes().back().Bytes.size(), 176u);
    EXPECT_EQ(AD9834Words(Ftdi->Writes().back().Bytes), (std::vector<uint16_t>{0x2138, 0xC000, 0xE000, 0x2038}));

    Ftdi->ClearRecords();
    ReceiverObjects::VFO->LetTunedFrequency(70760000);
    ASSERT_EQ(Ftdi->Writes().size(), 1u);
    EXPECT_EQ(Ftdi->Writes()[0].Bytes.size(), 134u);
    EXPECT_EQ(AD9834Words(Ftdi->Writes()[0].Bytes), (std::vector<uint16_t>{0x2038, 0x596C, 0x460C}));
}

}  // namespace
