/*
 * Checks how clsFT232IF turns I2C operations into a series of pin images, one byte per step, and
 * how UpdateDevice sends them to a simulated USB adapter. The I2C members only append to a pending
 * buffer; UpdateDevice opens and sets up the adapter when needed, writes the whole buffer at once
 * and leaves it empty. Decode plays the slave and turns the written images back into starts, stops
 * and bits, which are compared with the bits Framed expects. Further tests cover failing driver
 * calls, the limit of the pending buffer and the pin levels kept in the settings.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hardware/clsFT232IF.h"
#include "hardware/tests/FtdiTestFixture.h"
#include "platform/settings/Settings.h"

namespace {

using plat::FtdiCall;
using FT232I2CTest = FtdiTest;

// What an I2C slave sees on SDA (pin 0) and SCL (pin 1): start and stop conditions and, for
// each transfer, the bits clocked in (eight data bits, then the acknowledge slot). A bit is
// sampled when SCL rises and counts when SCL falls again; an SDA change while SCL is high is
// a start or stop instead.
struct BusEvents {
    int Starts = 0, Stops = 0;
    std::vector<std::vector<int>> Transfers;  // per start: every clocked bit
};

// The lines start where the first image puts them; a stop counts only after a start.
BusEvents Decode(const std::vector<uint8_t>& Images) {
    BusEvents E;
    // Without this return the next line would read the first element of an empty vector.
    if (Images.empty()) return E;
    int Scl = (Images[0] >> 1) & 1, Sda = Images[0] & 1;
    // -1 means that no bit is waiting; 0 or 1 is a level sampled at the last rise of SCL and not
    // yet counted.
    int Sampled = -1;
    for (uint8_t B : Images) {
        const int NewScl = (B >> 1) & 1, NewSda = B & 1;
        // SDA moved while SCL stayed high. The pending sample is dropped because that clock pulse
        // carried no data: in 0x00, 0x02, 0x03 a 0 is sampled at the second image, and the third
        // turns the pulse into a stop.
        if (Scl == 1 && NewScl == 1 && Sda != NewSda) {
            Sampled = -1;
            if (NewSda == 0) {
                ++E.Starts;
                E.Transfers.emplace_back();
            } else if (E.Starts > E.Stops) {
                // In the opening images 0x02, 0x03, SDA rises while SCL is high before any start
                // has been seen. The condition above keeps this idle step from counting as a stop.
                ++E.Stops;
            }
        }
        if (Scl == 0 && NewScl == 1) Sampled = NewSda;
        // The first fall of SCL after a start finds no sample, since the start cleared it, and so
        // adds no bit.
        if (Scl == 1 && NewScl == 0 && Sampled >= 0 && !E.Transfers.empty()) {
            E.Transfers.back().push_back(Sampled);
            Sampled = -1;
        }
        Scl = NewScl;
        Sda = NewSda;
    }
    return E;
}

// Gives nine bits per byte, highest bit first: 0xD2 becomes 1 1 0 1 0 0 1 0 and then 1. Three
// bytes therefore give 27 bits.
std::vector<int> Framed(const std::vector<uint8_t>& Bytes) {
    std::vector<int> Bits;
    for (uint8_t B : Bytes) {
        for (int I = 7; I >= 0; --I) Bits.push_back((B >> I) & 1);
        Bits.push_back(1);  // released for the acknowledge
    }
    return Bits;
}

std::vector<uint8_t> Written(plat::SimulatedFtdi& Sim) { return Sim.WrittenBytes(); }

TEST_F(FT232I2CTest, CreatedWithItsAdapterAndPins) {
    clsFT232IF T;
    EXPECT_EQ(T.Name().Value(), "clsFT232IF");
    EXPECT_EQ(T.USB_Device_Name().Value(), "FT232R USB UART");
    EXPECT_EQ(T.SCLBitNo().Value(), 1);
    EXPECT_EQ(T.SDABitNo().Value(), 0);
    EXPECT_NEAR(T.WaitTime().Value(), 1.0 / 230400, 1e-18);
    EXPECT_FALSE(T.CloseUSBPortAlways().Value());
    EXPECT_EQ(T.OpenPort(true).Value(), 0);
    EXPECT_EQ(T.StartSequence().Value(), 0);
    EXPECT_EQ(T.ResetDevice().Value(), 0);
    EXPECT_EQ(T.PendingCount(), 0);
    // The clock pin cannot be moved: setting it to 9 leaves it at 1.
    T.LetSCLBitNo(9);
    EXPECT_EQ(T.SCLBitNo().Value(), 1);
    // Not even OpenPort, StartSequence or ResetDevice reached the driver; they return 0 without
    // any call.
    EXPECT_TRUE(Calls().empty());
}

TEST_F(FT232I2CTest, ThreeByteSequenceIs89StepsOfOneTransfer) {
    clsFT232IF T;
    const std::vector<uint8_t> Sequ = {0xD2, 0x40, 0x9C};
    EXPECT_EQ(T.I2CSendSeq(Sequ, 3).Value(), 0);
    // Each byte takes 27 steps, three for each of its nine bits, and the idle, start and stop take
    // 8 more: 3 * 27 + 8 = 89.
    EXPECT_EQ(T.PendingCount(), 89);
    EXPECT_EQ(T.UpdateDevice().Value(), 0);
    ASSERT_EQ(Sim->Writes().size(), 1U);
    const auto& Images = Sim->Writes()[0].Bytes;
    // Idle, start; and the stop after the acknowledge slot left SDA released: SCL low, SDA
    // low, SCL high, SDA high.
    EXPECT_EQ((std::vector<uint8_t>(Images.begin(), Images.begin() + 4)), (std::vector<uint8_t>{0x02, 0x03, 0x02, 0x00}));
    EXPECT_EQ((std::vector<uint8_t>(Images.end() - 4, Images.end())), (std::vector<uint8_t>{0x01, 0x00, 0x02, 0x03}));
    const BusEvents E = Decode(Images);
    EXPECT_EQ(E.Starts, 1);
    EXPECT_EQ(E.Stops, 1);
    ASSERT_EQ(E.Transfers.size(), 1U);
    EXPECT_EQ(E.Transfers[0], Framed(Sequ));
    // Between the start and the stop, SDA changes only while SCL is low.
    for (size_t I = 3; I + 1 < Images.size(); ++I) {
        // Bit 1 is SCL, so only pairs where the clock stays high are compared. The loop begins
        // with the pair at 2 and 3 and ends before the last pair, which leaves out the SDA changes
        // of idle, start and stop.
        if ((Images[I - 1] & 2) != 0 && (Images[I] & 2) != 0) {
            EXPECT_EQ(Images[I - 1] & 1, Images[I] & 1) << I;
        }
    }
}

TEST_F(FT232I2CTest, EmptySequenceIsIdleStartAndStop) {
    clsFT232IF T;
    T.I2CSendSeq({}, 0);
    // These are the 8 framing steps alone. The stop begins with 0x00 here, not 0x01 as after a
    // byte, because no acknowledge slot has released SDA.
    EXPECT_EQ(T.PendingCount(), 8);
    T.UpdateDevice();
    EXPECT_EQ(Written(*Sim), (std::vector<uint8_t>{0x02, 0x03, 0x02, 0x00, 0x00, 0x00, 0x02, 0x03}));
    // A count beyond the buffer appends nothing.
    const std::vector<uint8_t> Two = {1, 2};
    // Asks for three bytes from a buffer of two. The call fails as a whole; not even the start is
    // queued.
    EXPECT_TRUE(T.I2CSendSeq(Two, 3).Failed());
    EXPECT_EQ(T.PendingCount(), 0);
}

TEST_F(FT232I2CTest, ReceiverPinsRideOnEveryStep) {
    clsFT232IF T;
    // 0x24 sets pins 2 and 5, which are apart from SDA and SCL on pins 0 and 1.
    T.LetPortState(0x24);
    EXPECT_EQ(T.PendingCount(), 0);  // setting it appends nothing
    const std::vector<uint8_t> Sequ = {0xA5, 0x5A, 0xFF, 0x00, 0x81};
    T.I2CSendSeq(Sequ, 5);
    EXPECT_EQ(T.PendingCount(), 143);
    T.UpdateDevice();
    const auto Images = Written(*Sim);
    ASSERT_EQ(Images.size(), 143U);
    // Masking out the two bus lines must leave 0x24 in each image; a single step without it would
    // make the other pins flicker during a transfer.
    for (uint8_t B : Images) EXPECT_EQ(B & ~0x03, 0x24);
    EXPECT_EQ(Decode(Images).Transfers[0], Framed(Sequ));
}

TEST_F(FT232I2CTest, LineSettersAppendOneStepEach) {
    clsFT232IF T;
    T.LetI2CSCL(1);
    // Repeating a level still appends an image. Dropping the repeat would shorten the time the
    // line is held.
    T.LetI2CSCL(1);
    EXPECT_EQ(T.I2CSCL().Value(), 1);
    // A nonzero value drives the line high, so 5 gives the image 0x03.
    T.LetI2CSDA(5);
    EXPECT_EQ(T.I2CSDA().Value(), 0);  // cannot be read back
    T.I2CWait();
    T.UpdatePortState();
    T.UpdateDevice();
    // Five calls leave four images: two from SCL, one from SDA, and a single one from I2CWait and
    // UpdatePortState together.
    EXPECT_EQ(Written(*Sim), (std::vector<uint8_t>{0x02, 0x02, 0x03, 0x03}));
    // Every byte counts as acknowledged.
    EXPECT_EQ(T.I2COutByte(0x12).Value(), 1);
    // One byte adds nine bits of three steps each and no start or stop.
    EXPECT_EQ(T.PendingCount(), 27);
}

TEST_F(FT232I2CTest, UpdateDeviceTracesItsStepsAndKeepsTheAdapterOpen) {
    clsFT232IF T;
    T.LetName("DDSInterface.DDSFTDIFT232IF");
    T.I2CInit();
    EXPECT_EQ(T.UpdateDevice().Value(), 0);
    const std::string P = "DDSInterface.DDSFTDIFT232IF.UpdateDevice";
    EXPECT_EQ(TraceLines(), (std::vector<std::string>{P + " Entry, USB Device=FT232R USB UART", P + " Device Open ",
                                                      P + " Setting Async Bit Bang Mode", P + " Setting Baud Rate=38400",
                                                      P + " Writing Buffer to Device=2 Bytes"}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OpenEx FT232R USB UART -> 0", "SetBitMode 0xFF 1 -> 0",
                                                 "SetBaudRate 38400 -> 0", "Write 2 -> 0"}));
    // Also clears the simulator's records, so the first write seen below is the one of 178 bytes.
    ForgetSoFar();
    const std::vector<uint8_t> Sequ = {0xD2, 0x09, 0x28};
    T.I2CSendSeq(Sequ, 3);
    T.I2CSendSeq(Sequ, 3);
    // The adapter is still open, so neither bit mode nor baud rate is set again. Both sequences
    // leave in one write of 2 * 89 = 178 bytes.
    EXPECT_EQ(T.UpdateDevice().Value(), 0);
    EXPECT_EQ(NewTraceLines(), (std::vector<std::string>{P + " Entry, USB Device=FT232R USB UART",
                                                         P + " Writing Buffer to Device=178 Bytes"}));
    EXPECT_EQ(Calls(), std::vector<std::string>{"Write 178 -> 0"});
    EXPECT_EQ(Decode(Sim->Writes()[0].Bytes).Transfers.size(), 2U);

    // ClosePort closes it; the next update opens it again.
    T.ClosePort();
    EXPECT_FALSE(Sim->IsOpen("FT232R USB UART"));
    Sim->ClearRecords();
    // Nothing is pending at this point, and the update opens the adapter all the same.
    T.UpdateDevice();
    EXPECT_EQ(Calls().front(), "OpenEx FT232R USB UART -> 0");
}

TEST_F(FT232I2CTest, CloseAlwaysClosesAfterEachWrite) {
    clsFT232IF T;
    T.LetCloseUSBPortAlways(true);
    T.I2CInit();
    T.UpdateDevice();
    T.I2CInit();
    T.UpdateDevice();
    // Bit mode and baud rate are set anew after each opening; they are not assumed to outlast a
    // close.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OpenEx FT232R USB UART -> 0", "SetBitMode 0xFF 1 -> 0",
                                                 "SetBaudRate 38400 -> 0", "Write 2 -> 0", "Close -> 0",
                                                 "OpenEx FT232R USB UART -> 0", "SetBitMode 0xFF 1 -> 0",
                                                 "SetBaudRate 38400 -> 0", "Write 2 -> 0", "Close -> 0"}));
}

TEST_F(FT232I2CTest, FailedStepClosesDropsTheRetuneAndSaysWhich) {
    const std::string P = "clsFT232IF.UpdateDevice";
    const std::string R = "FT232IF_USB.FT_Error_Report ";
    struct Case {
        FtdiCall Call;
        int32_t Status;
        std::vector<std::string> Tail;  // the lines after the entry line
    };
    // Each case fails one step later than the one before, so its lines begin with those of the
    // steps that succeeded. A failed open still goes through the close, which has no handle to
    // work with and therefore reports an invalid one.
    const Case Cases[] = {
        {FtdiCall::OpenEx, 2,
         {P + " Device Open ", R + "Open_USB_Device_By_Device_Description. Device=FT232R USB UART - Device not found...",
          R + "FT_Close - Invalid handle...", P + " Open Failed"}},
        {FtdiCall::SetBitMode, 4,
         {P + " Device Open ", P + " Setting Async Bit Bang Mode", R + "FT_SetBitMode  - General IO error...",
          P + " Mode Set Failed"}},
        {FtdiCall::SetBaudRate, 7,
         {P + " Device Open ", P + " Setting Async Bit Bang Mode", P + " Setting Baud Rate=38400",
          R + "FT_SetBaudRate   - Invalid baud rate...", P + " Setting Baud Failed"}},
        {FtdiCall::Write, 4,
         {P + " Device Open ", P + " Setting Async Bit Bang Mode", P + " Setting Baud Rate=38400",
          P + " Writing Buffer to Device=89 Bytes", R + "FT_Write   - General IO error...", P + " Buffer Write Failure"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Status);
        clsFT232IF T;
        const std::vector<uint8_t> Sequ = {1, 2, 3};
        T.I2CSendSeq(Sequ, 3);
        // Makes just the next driver call of this kind fail, which is why the second update
        // further down succeeds without a reset.
        Sim->FailNext(C.Call, C.Status);
        ForgetSoFar();
        EXPECT_EQ(T.UpdateDevice().Value(), C.Status);
        // The 89 queued steps are discarded rather than kept for a retry, so a later update cannot
        // send an outdated sequence ahead of its own.
        EXPECT_EQ(T.PendingCount(), 0);
        EXPECT_FALSE(Sim->IsOpen("FT232R USB UART"));
        std::vector<std::string> Want = {P + " Entry, USB Device=FT232R USB UART"};
        Want.insert(Want.end(), C.Tail.begin(), C.Tail.end());
        EXPECT_EQ(NewTraceLines(), Want);
        // The next retune opens the adapter again.
        Sim->ClearRecords();
        T.I2CInit();
        EXPECT_EQ(T.UpdateDevice().Value(), 0);
        EXPECT_EQ(Calls().front(), "OpenEx FT232R USB UART -> 0");
    }
}

TEST_F(FT232I2CTest, PendingStepsStopAt1025WithOneTraceLine) {
    clsFT232IF T;
    const std::vector<uint8_t> Sequ = {1, 2, 3, 4, 5};
    // Seven sequences make 1001 steps, so the eighth has room for 24 and its other 119 are
    // dropped. The trace still gets one line, not 119.
    for (int I = 0; I < 8; ++I) T.I2CSendSeq(Sequ, 5);  // 8 x 143 steps
    EXPECT_EQ(T.PendingCount(), 1025);
    EXPECT_EQ(TraceLines(), std::vector<std::string>{
                                "clsFT232IF.UpdatePortState pending buffer full (1025 bytes), further pin images dropped"});
    T.UpdateDevice();
    // The truncated buffer is sent as it stands; reaching the limit does not make the update fail.
    EXPECT_EQ(Sim->Writes().back().Bytes.size(), 1025U);
}

TEST_F(FT232I2CTest, PinLevelsOfTheReceiverSurviveARestart) {
    const std::string Section = "RXModel.Elektor 2007-05 IQ SDR";
    {
        clsFT232IF T;
        // The receiver name selects the settings section, so it has to be set before Initialise
        // reads from there.
        T.LetRxName(Section);
        T.Initialise();
        T.LetPortState(0x4C);
        T.LetWaitTime(1e-5);
        T.LetCloseUSBPortAlways(true);
    }
    // The object above stored its values when its scope ended. Reloading makes the checks read
    // what was saved.
    plat::ReloadSettings();
    // The level is stored as a decimal number: 0x4C is 4 * 16 + 12 = 76.
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "PortState", ""), "76");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "SerialWaitTime", ""), "1e-05");
    // The default "none" comes back, which shows that this property is not stored although it was
    // changed.
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "CloseUSBPortAlways", "none"), "none");
    clsFT232IF Again;
    Again.LetRxName(Section);
    Again.LetSDABitNo(3);
    Again.Initialise();
    EXPECT_EQ(Again.PortState().Value(), 0x4C);
    EXPECT_NEAR(Again.WaitTime().Value(), 1e-5, 1e-18);
    // The data pin is neither movable nor stored: it reads 0 in spite of the 3 set above.
    EXPECT_EQ(Again.SDABitNo().Value(), 0);

    // A stored level that is no byte keeps the present one.
    ASSERT_TRUE(plat::SaveSetting("OrvikSDR", Section, "PortState", "300"));
    clsFT232IF Third;
    Third.LetRxName(Section);
    // Gives the object a level of its own, so that refusing the stored 300, which exceeds 255, can
    // be told from a reset to zero.
    Third.LetPortState(0x10);
    Third.Initialise();
    EXPECT_EQ(Third.PortState().Value(), 0x10);

    // Not initialised: nothing stored.
    const std::string Other = "RXModel.Untouched";
    { clsFT232IF T; T.LetRxName(Other); }
    plat::ReloadSettings();
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Other, "PortState", "none"), "none");
}

}  // namespace
