#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame/core/Convert.h"
#include "frame/core/SharedVars.h"
#include "frame/modTiming.h"
#include "hardware/clsDDSParallelIF.h"
#include "hardware/tests/ReceiverTestFixture.h"
#include "platform/parport/Parport.h"
#include "platform/parport/ParportSim.h"

namespace {

namespace Sim = plat::ParportSim;

std::vector<uint8_t> Bytes() {
    std::vector<uint8_t> Out;
    for (const auto& W : Sim::Writes()) Out.push_back(W.Value);
    return Out;
}

// The port bytes of a frame, worked out from the line assignment: each step changes one
// bit of the port byte and writes it.
class PortModel {
public:
    PortModel(uint8_t Start, bool Inverting) : State(Start), Invert(Inverting) {}
    PortModel& Set(uint8_t Mask, bool Level) {
        if (Level != Invert) State |= Mask;
        else State &= static_cast<uint8_t>(~Mask);
        Out.push_back(State);
        return *this;
    }
    PortModel& Bits(uint32_t Value, int Count, bool LsbFirst, uint8_t Data, uint8_t Clock) {
        for (int I = 0; I < Count; ++I) {
            const int Bit = LsbFirst ? I : Count - 1 - I;
            Set(Data, ((Value >> Bit) & 1U) != 0).Set(Clock, true).Set(Clock, false);
        }
        return *this;
    }
    uint8_t State;
    bool Invert;
    std::vector<uint8_t> Out;
};

constexpr uint8_t Data = 1, Clock = 2, Strobe = 4;  // default bits 0, 1, 2

class ParallelTransportTest : public ReceiverTest {
protected:
    void SetUp() override {
        ReceiverTest::SetUp();
        plat::CloseParallelPorts();
        Sim::Reset();
        T.LetWaitTime(1e-7);
    }
    void TearDown() override {
        modTiming::SetMessagePump({});
        plat::CloseParallelPorts();
        Sim::Reset();
        ReceiverTest::TearDown();
    }
    void Initialise() {
        T.Initialise();
        Sim::Reset();
    }

    testsupport::ScopedEnv SimEnv{"ORVIKSDR_SIMULATE", "serial,parport"};
    clsDDSParallelIF T;
};

TEST_F(ParallelTransportTest, InitialiseIdlesTheLinesOnPort378) {
    T.Initialise();
    EXPECT_EQ(Bytes(), (std::vector<uint8_t>{0x04, 0x04, 0x06}));  // IOUPD 1, sData 0, SCLCK 1
    ASSERT_FALSE(Sim::Writes().empty());
    EXPECT_EQ(Sim::Writes()[0].Address, 888);
    EXPECT_EQ(Sim::Writes()[0].Device, "/dev/parport0");
    EXPECT_TRUE(T.Initialised().Value());
    EXPECT_EQ(T.OpenPort(true).Value(), 1);
    EXPECT_EQ(T.ClosePort().Value(), 0);
}

TEST_F(ParallelTransportTest, SignalsSetTheirBitsWithOrWithoutInversion) {
    const struct {
        const char* Call;
        bool Inverting;
        uint8_t Start;
        std::function<void(clsDDSParallelIF&)> Run;
        uint8_t Want;
    } Cases[] = {
        {"IOUPD 1", false, 0x00, [](clsDDSParallelIF& P) { P.IOUPD(1); }, 0x04},
        {"IOUPD 2", false, 0x00, [](clsDDSParallelIF& P) { P.IOUPD(2); }, 0x04},
        {"IOUPD 0", false, 0xFF, [](clsDDSParallelIF& P) { P.IOUPD(0); }, 0xFB},
        {"IOUPD -1", false, 0xFF, [](clsDDSParallelIF& P) { P.IOUPD(-1); }, 0xFB},
        {"SCLCK 1", false, 0x00, [](clsDDSParallelIF& P) { P.SCLCK(1); }, 0x02},
        {"SCLCK -1", false, 0xFF, [](clsDDSParallelIF& P) { P.SCLCK(-1); }, 0xFD},
        {"sData 8", false, 0x00, [](clsDDSParallelIF& P) { P.sData(8); }, 0x01},
        {"sData -1", false, 0x00, [](clsDDSParallelIF& P) { P.sData(-1); }, 0x01},
        {"sData 0", false, 0xFF, [](clsDDSParallelIF& P) { P.sData(0); }, 0xFE},
        {"inverted IOUPD 1", true, 0xFF, [](clsDDSParallelIF& P) { P.IOUPD(1); }, 0xFB},
        {"inverted IOUPD 0", true, 0x00, [](clsDDSParallelIF& P) { P.IOUPD(0); }, 0x04},
        {"inverted SCLCK 1", true, 0xFF, [](clsDDSParallelIF& P) { P.SCLCK(1); }, 0xFD},
        {"inverted sData 0", true, 0x00, [](clsDDSParallelIF& P) { P.sData(0); }, 0x01},
        // Bits placed in the port byte by the main window ride along with every change.
        {"options kept", false, 0xA0, [](clsDDSParallelIF& P) { P.sData(1); }, 0xA1},
    };
    for (const auto& C : Cases) {
        Sim::Reset();
        T.LetInverting(C.Inverting);
        T.LetPortState(C.Start);
        C.Run(T);
        EXPECT_EQ(Bytes(), std::vector<uint8_t>{C.Want}) << C.Call;
        EXPECT_EQ(T.PortState().Value(), C.Want) << C.Call;
    }
}

TEST_F(ParallelTransportTest, BitNumbersChooseTheLines) {
    T.LetSDATABitNo(9);  // kept AND 7
    T.LetSCLCKBitNo(6);
    T.LetIOUPDBitNo(7);
    EXPECT_EQ(T.SDATABitNo().Value(), 1);
    EXPECT_EQ(T.SCLCKBitNo().Value(), 6);
    EXPECT_EQ(T.IOUPDBitNo().Value(), 7);
    Initialise();
    const std::array<uint8_t, 1> Byte = {0xC3};
    ASSERT_EQ(T.SendSeqMSB(Byte, 1).Value(), 0);
    PortModel Want(0x80 | 0x40, false);  // after Initialise: IOUPD and SCLCK high
    Want.Set(0x80, false).Set(0x40, false).Bits(0xC3, 8, false, 0x02, 0x40).Set(0x80, true);
    EXPECT_EQ(Bytes(), Want.Out);
}

TEST_F(ParallelTransportTest, FramesClockTheirBitsInTheirOrder) {
    Initialise();
    const std::array<uint8_t, 2> Buffer = {0x01, 0xB4};
    const struct {
        const char* Frame;
        bool Inverting;
        std::function<void(clsDDSParallelIF&)> Run;
        std::function<void(PortModel&)> Want;
    } Cases[] = {
        {"SendSeqMSB", false, [&](clsDDSParallelIF& P) { EXPECT_EQ(P.SendSeqMSB(Buffer, 2).Value(), 0); },
         [](PortModel& M) { M.Set(Strobe, false).Set(Clock, false).Bits(0x01B4, 16, false, Data, Clock).Set(Strobe, true); }},
        // Bytes in index order, each least significant bit first.
        {"SendSeqLSB", false, [&](clsDDSParallelIF& P) { EXPECT_EQ(P.SendSeqLSB(Buffer, 2).Value(), 0); },
         [](PortModel& M) {
             M.Set(Strobe, false).Set(Clock, false).Bits(0x01, 8, true, Data, Clock).Bits(0xB4, 8, true, Data, Clock);
             M.Set(Strobe, true);
         }},
        {"SendSeqLSB inverted", true, [&](clsDDSParallelIF& P) { EXPECT_EQ(P.SendSeqLSB(Buffer, 1).Value(), 0); },
         [](PortModel& M) { M.Set(Strobe, false).Set(Clock, false).Bits(0x01, 8, true, Data, Clock).Set(Strobe, true); }},
        {"SendSeqMSB empty", false, [&](clsDDSParallelIF& P) { EXPECT_EQ(P.SendSeqMSB(Buffer, 0).Value(), 0); },
         [](PortModel& M) { M.Set(Strobe, false).Set(Clock, false).Set(Strobe, true); }},
        {"Out8", false, [](clsDDSParallelIF& P) { P.Out8(0x96); },
         [](PortModel& M) { M.Set(Clock, false).Bits(0x96, 8, false, Data, Clock); }},
        {"Out8LSB", false, [](clsDDSParallelIF& P) { P.Out8LSB(0x96); },
         [](PortModel& M) { M.Set(Clock, false).Bits(0x96, 8, true, Data, Clock); }},
        {"Send", false, [](clsDDSParallelIF& P) { EXPECT_EQ(P.Send(0x0F).Value(), 0); },
         [](PortModel& M) { M.Set(Clock, false).Bits(0x0F, 8, false, Data, Clock); }},
        {"Out16", false, [](clsDDSParallelIF& P) { P.Out16(0x12345678); },
         [](PortModel& M) { M.Set(Strobe, false).Set(Clock, false).Bits(0x5678, 16, false, Data, Clock).Set(Strobe, true); }},
    };
    for (const auto& C : Cases) {
        T.LetInverting(C.Inverting);
        T.LetPortState(0x20);
        Sim::Reset();
        PortModel Want(0x20, C.Inverting);
        C.Run(T);
        C.Want(Want);
        EXPECT_EQ(Bytes(), Want.Out) << C.Frame;
    }
}

TEST_F(ParallelTransportTest, LsbFrameOfOneSendsTheDataBitOnTheFirstClockOnly) {
    Initialise();
    const std::array<uint8_t, 1> One = {1};
    T.SendSeqLSB(One, 1);
    const auto Out = Bytes();
    ASSERT_EQ(Out.size(), 2u + 24u + 1u);
    std::vector<bool> DataAtRisingClock;
    for (size_t I = 1; I < Out.size(); ++I)
        if ((Out[I] & Clock) != 0 && (Out[I - 1] & Clock) == 0) DataAtRisingClock.push_back((Out[I] & Data) != 0);
    EXPECT_EQ(DataAtRisingClock, (std::vector<bool>{true, false, false, false, false, false, false, false}));
}

TEST_F(ParallelTransportTest, SequencesNeedInitialisationAndRefuseReentry) {
    const std::array<uint8_t, 1> Byte = {0x80};
    EXPECT_EQ(T.SendSeqMSB(Byte, 1).Value(), 0);
    EXPECT_EQ(T.SendSeqLSB(Byte, 1).Value(), 0);
    EXPECT_TRUE(Sim::Writes().empty());  // not initialised: nothing sent

    T.LetWaitTime(0.0006);  // long enough to run the message pump
    Initialise();
    std::vector<int32_t> Nested;
    modTiming::SetMessagePump([&] {
        if (!Nested.empty()) return;
        Nested.push_back(T.SendSeqMSB(Byte, 0).Value());
        Nested.push_back(T.SendSeqLSB(Byte, 0).Value());  // its own flag: it runs
    });
    EXPECT_EQ(T.SendSeqMSB(Byte, 1).Value(), 0);
    EXPECT_EQ(Nested, (std::vector<int32_t>{-32767, 0}));
    modTiming::SetMessagePump({});
    T.LetWaitTime(1e-7);
    EXPECT_EQ(T.SendSeqMSB(Byte, 1).Value(), 0);

    // A count beyond the buffer is refused and leaves the sender usable.
    Sim::Reset();
    EXPECT_TRUE(T.SendSeqLSB(Byte, 2).Failed());
    EXPECT_TRUE(Sim::Writes().empty());
    EXPECT_EQ(T.SendSeqLSB(Byte, 1).Value(), 0);
}

TEST_F(ParallelTransportTest, EachStepHoldsTheByteForTheBitPeriod) {
    constexpr double WaitUs = 50.0;
    constexpr double ToleranceUs = 0.1;  // the 10 MHz counter can end a wait one tick early
    T.LetWaitTime(WaitUs / 1e6);
    T.Out8(0x3C);
    const auto Writes = Sim::Writes();
    ASSERT_EQ(Writes.size(), 25u);
    for (size_t I = 1; I < Writes.size(); ++I)
        EXPECT_GE(Writes[I].TimeUs - Writes[I - 1].TimeUs, WaitUs - ToleranceUs) << I;
}

TEST_F(ParallelTransportTest, ResetPulsesBitFourForThreeMillisecondsEachWay) {
    constexpr double PhaseUs = 3000.0, ToleranceUs = 0.1;
    for (const bool Inverting : {false, true}) {
        SCOPED_TRACE(Inverting ? "inverting" : "not inverting");
        T.LetInverting(Inverting);
        T.LetRESETBitNo(7);  // the pulse stays on bit 4
        T.LetPortState(0x03);
        Sim::Reset();
        const auto Start = std::chrono::steady_clock::now();
        EXPECT_EQ(T.ResetDevice().Value(), 0);
        const double TookUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - Start).count();
        const auto Writes = Sim::Writes();
        ASSERT_EQ(Writes.size(), 2u);
        const std::vector<uint8_t> Want = Inverting ? std::vector<uint8_t>{0x03, 0x13} : std::vector<uint8_t>{0x13, 0x03};
        EXPECT_EQ(Bytes(), Want);
        EXPECT_GE(Writes[1].TimeUs - Writes[0].TimeUs, PhaseUs - ToleranceUs);
        EXPECT_GE(TookUs, 2 * PhaseUs - ToleranceUs);  // the wait after the second edge too
        EXPECT_EQ(T.PortState().Value() & 0x10, Inverting ? 0x10 : 0x00);
    }
}

TEST_F(ParallelTransportTest, AnAddressWithoutAPortIsTracedOnce) {
    TraceOn = true;
    auto Out32Lines = [] {
        int Count = 0;
        for (const auto& L : TraceLines())
            if (L.find("clsDDSParallelIF.Out32: ") == 0) ++Count;
        return Count;
    };
    T.LetPortAddress(0x2F8);
    T.Out8(0x55);
    EXPECT_TRUE(Sim::Writes().empty());
    EXPECT_EQ(Out32Lines(), 1);
    T.LetPortAddress(888);
    T.Out8(0x55);
    EXPECT_EQ(Sim::Writes().size(), 25u);
    EXPECT_EQ(Out32Lines(), 1);
    plat::SaveSetting("OrvikSDR", "ParallelPorts", "0x2F8", "/dev/parport3");
    T.LetPortAddress(0x2F8);
    T.sData(1);
    EXPECT_EQ(Sim::Writes().back().Device, "/dev/parport3");
    EXPECT_EQ(Out32Lines(), 1);
}

TEST_F(ParallelTransportTest, SettingsRestoreAndSaveTheSixKeys) {
    const char* Section = "RXModel.Parallel";
    auto Store = [Section](const char* Key, const char* Value) { plat::SaveSetting("OrvikSDR", Section, Key, Value); };
    Store("PortAddress", "632");
    Store("ParallelWaitTime", "0.00001");
    Store("Inverting", "True");
    Store("IOUPDBitNo", "9");
    Store("SDATABitNo", "5");
    Store("SCLCKBitNo", "x");  // not a number: the current value stays
    {
        clsDDSParallelIF P;
        P.LetRxName(Section);
        P.RestoreSettings();
        EXPECT_EQ(P.PortAddress().Value(), 632);
        EXPECT_NEAR(P.WaitTime().Value(), 0.00001, 1e-18);
        EXPECT_TRUE(P.Inverting().Value());
        EXPECT_EQ(P.IOUPDBitNo().Value(), 1);
        EXPECT_EQ(P.SDATABitNo().Value(), 5);
        EXPECT_EQ(P.SCLCKBitNo().Value(), 1);
        P.SaveSettings();  // not initialised: nothing written
        EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "SCLCKBitNo", "x"), "x");
        P.LetSCLCKBitNo(3);
        P.Initialise();  // restores again, then idles the lines
        P.LetSCLCKBitNo(6);
    }  // destruction saves
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "PortAddress", ""), "632");
    EXPECT_EQ(ToDouble(plat::GetSetting("OrvikSDR", Section, "ParallelWaitTime", "")).value_or(0), 0.00001);
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "Inverting", ""), "True");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "IOUPDBitNo", ""), "1");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "SDATABitNo", ""), "5");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "SCLCKBitNo", ""), "6");
}

}  // namespace
