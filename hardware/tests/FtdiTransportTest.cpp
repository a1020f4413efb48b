/*
 * Checks three FTDI line transports against a simulated adapter by comparing pin images, driver
 * calls and trace lines with worked-out values. Line and byte calls append one-byte pin images to
 * a pending buffer; UpdateDevice sends them in one write and leaves the buffer empty, also in the
 * failing cases tried here. The classes differ in how long they hold the adapter: US232C keeps it
 * open between updates, DRB30 closes it after each update, and USB keeps it open after a stream or
 * port burst but closes it after UpdateDevice. Records and trace lines pile up within a test, so
 * they are cleared or marked before the step under test. Transports are locals, so their
 * destructors reach the simulator before the fixture's TearDown takes it away.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hardware/FTDILineTransport.h"
#include "hardware/clsFTDIDRB30.h"
#include "hardware/clsFTDIUS232C.h"
#include "hardware/clsFTDIUSB.h"
#include "hardware/tests/FtdiTestFixture.h"
#include "platform/settings/Settings.h"

namespace {

using plat::FtdiCall;
using FtdiTransportTest = FtdiTest;

// One class of line transport as the tests see it: how to make one, and its wiring.
struct LineClass {
    const char* Name;
    std::function<std::unique_ptr<FTDILineTransport>()> Make;
    const char* Description;  // the adapter it opens
    // Bit positions within a pin image, not masks: pin 4 shows as 0x10 in the byte written.
    int SData, SClock, IOUpd;  // pin numbers
    // The number of pin images the pending buffer takes before further ones are dropped.
    size_t Capacity;
};

// Tests that loop over this table take pins, description and capacity from the row, so a row must
// agree with its class. With US232C a data 1 is 0x04, the clock 0x01 and the strobe 0x10; with the
// other two they are 0x02, 0x04 and 0x01.
const LineClass Classes[] = {
    {"clsFTDIUS232C", [] { return std::make_unique<clsFTDIUS232C>(); }, "US232C", 2, 0, 4, 65537},
    {"clsFTDIDRB30", [] { return std::make_unique<clsFTDIDRB30>(); }, "DRB USB ADP", 1, 2, 0, 65537},
    {"clsFTDIUSB",
     [] {
         // This class is told which adapter to open, and the name must equal the Description of
         // the row, which the missing-adapter test expects in the trace.
         auto T = std::make_unique<clsFTDIUSB>();
         T->LetUSB_Device_Name("FT245R USB FIFO");
         return T;
     },
     "FT245R USB FIFO", 1, 2, 0, 1025},
};

// The levels of one line through a stream of pin images.
std::vector<int> Levels(const std::vector<uint8_t>& Images, int Pin) {
    // One entry for each image, in order, so front() is the line at the first image and back() the
    // level it is left at.
    std::vector<int> Out;
    for (uint8_t B : Images) Out.push_back((B >> Pin) & 1);
    return Out;
}

// The data bits that the chip clocks in: the data line at each rising clock edge.
std::vector<int> ClockedBits(const std::vector<uint8_t>& Images, int DataPin, int ClockPin) {
    std::vector<int> Bits;
    // The clock counts as low before the first image, so a stream that begins with the clock high
    // yields a bit at once.
    int Clock = 0;
    for (uint8_t B : Images) {
        const int Now = (B >> ClockPin) & 1;
        // Data is taken from the same image that shows the edge. With data pin 2 and clock pin 0,
        // the images 0x04, 0x05, 0x04 give a single 1: the edge is at 0x05, and the third image
        // only brings the clock down.
        if (Now == 1 && Clock == 0) Bits.push_back((B >> DataPin) & 1);
        Clock = Now;
    }
    return Bits;
}

// Gives the order in which the LSB senders put bits on the line: 0x1F becomes 1, 1, 1, 1, 1, 0, 0,
// 0, and the bytes keep their order.
std::vector<int> BitsLsbFirst(const std::vector<uint8_t>& Bytes) {
    std::vector<int> Bits;
    for (uint8_t B : Bytes)
        for (int I = 0; I < 8; ++I) Bits.push_back((B >> I) & 1);
    return Bits;
}

// Everything the transport has pending, written out through a successful UpdateDevice.
std::vector<uint8_t> Flush(FTDILineTransport& T, plat::SimulatedFtdi& Sim) {
    // Drops what was written earlier, such as the burst the USB transport sends from LetPortState,
    // so the result holds this update's bytes alone.
    Sim.ClearRecords();
    T.UpdateDevice();
    return Sim.WrittenBytes();
}

// Reading the wiring and state must not touch the driver: OpenCount is still 0 after all three
// classes were made and asked.
TEST_F(FtdiTransportTest, CreatedWithTheirWiringAndNothingOpen) {
    for (const auto& C : Classes) {
        SCOPED_TRACE(C.Name);
        auto T = C.Make();
        EXPECT_EQ(T->Name().Value(), C.Name);
        EXPECT_EQ(T->SDATABitNo().Value(), C.SData);
        EXPECT_EQ(T->SCLCKBitNo().Value(), C.SClock);
        EXPECT_EQ(T->IOUPDBitNo().Value(), C.IOUpd);
        EXPECT_EQ(T->PortState().Value(), 0);
        EXPECT_FALSE(T->Initialised().Value());
        EXPECT_EQ(T->OpenPort(true).Value(), 1);
        EXPECT_EQ(T->GetEncoderB1().Value(), 0);
        EXPECT_EQ(T->GetEncoderB0().Value(), 0);
    }
    EXPECT_EQ(Sim->OpenCount(), 0U);
    EXPECT_EQ(clsFTDIDRB30().GetEncoderBits().Value(), 0);
}

// The US232C frame of an AD9850 word: opened, put in bit-bang mode, given its rate, and the
// whole frame written in one transfer.
TEST_F(FtdiTransportTest, US232CFrameIsOneWriteAfterOpenModeAndBaud) {
    clsFTDIUS232C T;
    T.Initialise();
    const std::vector<uint8_t> Word = {0x1F, 0x85, 0xEB, 0x11, 0x00};
    EXPECT_EQ(T.SendSeqLSB(Word, 5).Value(), 0);
    // Two images come first (strobe low, clock low), then 24 for each byte (three for each bit),
    // then one for the strobe going high: 2 + 5 * 24 + 1 = 123.
    EXPECT_EQ(T.PendingCount(), 123);
    EXPECT_EQ(T.UpdateDevice().Value(), 0);
    // The mode mask 0x15 is the three line pins as outputs: 1 << 0, 1 << 2 and 1 << 4. The mode
    // and the rate are set once after opening, before the first write.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OpenEx US232C -> 0", "SetBitMode 0x15 1 -> 0", "SetBaudRate 38400 -> 0",
                                                 "Write 123 -> 0"}));
    ASSERT_EQ(Sim->Writes().size(), 1U);
    const auto& Frame = Sim->Writes()[0].Bytes;
    // Compares the bits as the chip would clock them in, so the check does not depend on how many
    // images each bit takes.
    EXPECT_EQ(ClockedBits(Frame, 2, 0), BitsLsbFirst(Word));
    const auto Update = Levels(Frame, 4);
    EXPECT_EQ(Update.front(), 0);
    EXPECT_EQ(Update[Update.size() - 2], 0);
    EXPECT_EQ(Update.back(), 1);  // the strobe rises after the last bit
    // Only the three output pins ever move.
    for (uint8_t B : Frame) EXPECT_EQ(B & ~0x15, 0);
    EXPECT_EQ(T.PendingCount(), 0);

    // The adapter stays open: the next frame goes straight out.
    Sim->ClearRecords();
    T.SendSeqLSB(Word, 5);
    T.UpdateDevice();
    EXPECT_EQ(Calls(), std::vector<std::string>{"Write 123 -> 0"});
}

// One leading image puts the clock low, then each bit takes three: data set, clock high, clock
// low. That makes 1 + 8 * 3 = 25, with no strobe image, since the strobe belongs to the frame
// senders.
TEST_F(FtdiTransportTest, Out8IsTwentyFiveImagesMostSignificantBitFirst) {
    clsFTDIUS232C T;  // data pin 2 (0x04), clock pin 0 (0x01)
    T.Out8(0xA0);
    const std::vector<uint8_t> Expected = {0x00,                    // clock 0
                                           0x04, 0x05, 0x04,        // 1
                                           0x00, 0x01, 0x00,        // 0
                                           0x04, 0x05, 0x04,        // 1
                                           0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00,
                                           0x00, 0x01, 0x00, 0x00, 0x01, 0x00};
    EXPECT_EQ(Flush(T, *Sim), Expected);
    // 0x81 reads the same from both ends, so this checks the bits but not their order; the 0xA0
    // above settles the order.
    T.Send(0x81);
    EXPECT_EQ(ClockedBits(Flush(T, *Sim), 2, 0), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 1}));
    // The argument is 0x01. Its single set bit comes out first, which tells LSB-first from
    // MSB-first.
    T.Out8LSB(0x81 ^ 0x80);
    EXPECT_EQ(ClockedBits(Flush(T, *Sim), 2, 0), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(FtdiTransportTest, FramesOnEveryLineClass) {
    for (const auto& C : Classes) {
        SCOPED_TRACE(C.Name);
        Sim->ClearRecords();
        auto T = C.Make();
        T->Initialise();
        // Set after Initialise and before the frames. On the USB transport this change is written
        // out at once as a burst, which Flush leaves out of the frame.
        T->LetPortState(0x80);  // a receiver option pin, carried through every frame

        T->Out16(0x8000);
        auto Frame = Flush(*T, *Sim);
        // Out16 sends a whole frame, strobe included: 2 + 2 * 24 + 1 = 51 images. Out8 would give
        // bare bits.
        ASSERT_EQ(Frame.size(), 51U);
        std::vector<int> Want(16, 0);
        Want[0] = 1;
        EXPECT_EQ(ClockedBits(Frame, C.SData, C.SClock), Want);
        EXPECT_EQ(Levels(Frame, C.IOUpd).front(), 0);
        EXPECT_EQ(Levels(Frame, C.IOUpd).back(), 1);
        EXPECT_EQ(Levels(Frame, 7), std::vector<int>(51, 1));

        // No bytes: strobe low, clock low, strobe high.
        T->SendSeqMSB({}, 0);
        // The shift binds tighter than the OR, so this is 0x80 | (1 << pin): 0x90 for US232C and
        // 0x81 for the other two.
        const uint8_t Up = static_cast<uint8_t>(0x80 | 1 << C.IOUpd);
        EXPECT_EQ(Flush(*T, *Sim), (std::vector<uint8_t>{0x80, 0x80, Up}));

        // A frame ending on a data 1 leaves the data line high in PortState; the frame's own
        // images still carry each bit.
        const std::vector<uint8_t> Word = {0x80, 0x01};
        T->SendSeqMSB(Word, 2);
        Frame = Flush(*T, *Sim);
        EXPECT_EQ(Frame.size(), 3U + 24 * 2);
        std::vector<int> Msb(16, 0);
        // The first and the last bit are 1, so a bit lost at either end of the frame would show.
        Msb[0] = Msb[15] = 1;
        EXPECT_EQ(ClockedBits(Frame, C.SData, C.SClock), Msb);
        EXPECT_EQ(Levels(Frame, C.IOUpd).front(), 0);

        // A line set to the level it has still adds a step.
        T->sData(0);
        T->sData(0);
        EXPECT_EQ(T->PendingCount(), 2);
        Flush(*T, *Sim);
    }
}

// With inversion on, a line asked to go high is driven low and the other way round. From 0x80:
// data 1 and clock 1 leave their bits clear (0x80 twice), strobe 0 sets bit 0 (0x81), and data 0
// sets bit 1 (0x83). Setting PortState itself appends no image.
TEST_F(FtdiTransportTest, InvertingFlipsTheThreeLines) {
    clsFTDIDRB30 T;  // data 1, clock 2, strobe 0
    T.Initialise();
    T.LetInverting(true);
    T.LetPortState(0x80);  // a receiver pin, not a line: never inverted
    T.sData(1);
    T.SCLCK(1);
    T.IOUPD(0);
    T.sData(0);
    EXPECT_EQ(Flush(T, *Sim), (std::vector<uint8_t>{0x80, 0x80, 0x81, 0x83}));
}

TEST_F(FtdiTransportTest, SequencesWaitForInitialiseAndRefuseReentry) {
    clsFTDIUSB T;
    const std::vector<uint8_t> Word = {0x12, 0x34};
    // Before Initialise the senders return 0 as on success, so the pending count is what shows
    // that nothing was queued.
    EXPECT_EQ(T.SendSeqMSB(Word, 2).Value(), 0);
    EXPECT_EQ(T.SendSeqLSB(Word, 2).Value(), 0);
    EXPECT_EQ(T.PendingCount(), 0);

    // A transport whose data line calls back into the senders, as a message pump could.
    class Reentering : public clsFTDIUS232C {
    public:
        std::vector<int32_t> Inner;
        Reply<> sData(int32_t State) override {
            // Runs the inner sends once. The refused MSB call returns before it reaches sData, and
            // its result is stored before the LSB call, so the data steps of the inner LSB frame
            // find Inner filled and go straight to the base class. Without that order the override
            // would call itself again.
            if (Inner.empty()) {
                const std::array<uint8_t, 1> One = {1};
                Inner.push_back(SendSeqMSB(One, 1).Value());
                Inner.push_back(SendSeqLSB(One, 1).Value());
            }
            return clsFTDIUS232C::sData(State);
        }
    } R;
    R.Initialise();
    EXPECT_EQ(R.SendSeqMSB(Word, 2).Value(), 0);
    // The MSB sender is busy; the LSB one is free and sends its own frame.
    ASSERT_EQ(R.Inner.size(), 2U);
    // The value a sender returns when it is entered while already busy. The busy state is kept for
    // each sender, not shared, or the LSB result would be the same.
    EXPECT_EQ(R.Inner[0], -32767);
    EXPECT_EQ(R.Inner[1], 0);
    // The outer two-byte frame has 51 images; the inner one-byte frame adds 2 + 24 + 1 = 27 in the
    // middle of it.
    EXPECT_EQ(R.PendingCount(), 51 + 27);

    // A count beyond the buffer fails before anything is appended, and leaves no sender busy.
    R.Initialise();
    const int32_t Before = R.PendingCount();
    // Word holds two bytes, so a count of 3 is refused. The one-byte send below returns 0 rather
    // than -32767, which proves that the failure released the sender.
    EXPECT_TRUE(R.SendSeqMSB(Word, 3).Failed());
    EXPECT_EQ(R.PendingCount(), Before);
    EXPECT_EQ(R.SendSeqMSB(Word, 1).Value(), 0);
}

TEST_F(FtdiTransportTest, MissingAdapterCostsTheFrameAndLeavesTwoLines) {
    // No adapter is attached, so opening fails for each class whatever description it asks for.
    Sim->AttachOnly({});
    for (const auto& C : Classes) {
        SCOPED_TRACE(C.Name);
        auto T = C.Make();
        T->Initialise();
        T->Out8(0x55);
        ForgetSoFar();
        EXPECT_EQ(T->UpdateDevice().Value(), 2);
        EXPECT_EQ(T->PendingCount(), 0);
        // The failed open is followed by a close with no handle, and that fails as well, hence two
        // lines. The returned status is still 2, that of the open.
        EXPECT_EQ(NewTraceLines(),
                  (std::vector<std::string>{
                      std::string(".FT_Error_Report Open_USB_Device_By_Device_Description. Device=") + C.Description +
                          " - Device not found...",
                      ".FT_Error_Report FT_Close - Invalid handle..."}));
        EXPECT_TRUE(Sim->Writes().empty());
    }
}

// The adapter opens and then refuses one setup call. The transport closes it again and returns the
// status of the refused call, not the 0 of the close that follows. The pending images go too, so a
// caller that wants the frame must build it again.
TEST_F(FtdiTransportTest, FailedModeOrBaudClosesAndReturnsItsStatus) {
    struct Case {
        FtdiCall Call;
        int32_t Status;
        const char* Line;
    };
    const Case Cases[] = {{FtdiCall::SetBitMode, 4, ".FT_Error_Report FT_SetBitMode  - General IO error..."},
                          {FtdiCall::SetBaudRate, 7, ".FT_Error_Report FT_SetBaudRate   - Invalid baud rate..."}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Line);
        clsFTDIUS232C T;
        T.Initialise();
        T.Out8(1);
        // Armed just before the update, which makes the first call of that kind since.
        Sim->FailNext(C.Call, C.Status);
        ForgetSoFar();
        EXPECT_EQ(T.UpdateDevice().Value(), C.Status);
        EXPECT_EQ(T.PendingCount(), 0);
        EXPECT_EQ(NewTraceLines(), std::vector<std::string>{C.Line});
        EXPECT_EQ(Calls().back(), "Close -> 0");
        EXPECT_FALSE(Sim->IsOpen("US232C"));
    }
}

TEST_F(FtdiTransportTest, US232CReopensOnlyAfterAFailedWrite) {
    clsFTDIUS232C T;
    T.Initialise();
    T.Out8(1);
    Sim->FailNext(FtdiCall::Write, 4);
    EXPECT_EQ(T.UpdateDevice().Value(), 4);
    EXPECT_FALSE(Sim->IsOpen("US232C"));
    EXPECT_EQ(T.PendingCount(), 0);  // dropped all the same
    EXPECT_EQ(TraceLines().back(), ".FT_Error_Report FT_Write   - General IO error...");

    Sim->ClearRecords();
    T.Out8(2);
    EXPECT_EQ(T.UpdateDevice().Value(), 0);
    EXPECT_EQ(Calls().front(), "OpenEx US232C -> 0");
    EXPECT_TRUE(Sim->IsOpen("US232C"));

    // A short write is a failed one: the adapter is closed and opened again next time.
    Sim->ShortWriteNext(3);
    T.Out8(3);
    // The short write comes back as status 4, the same value as the failed write at the start.
    EXPECT_EQ(T.UpdateDevice().Value(), 4);
    EXPECT_FALSE(Sim->IsOpen("US232C"));
}

TEST_F(FtdiTransportTest, DRB30ResetBurstHoldsPin3HighFor1001Images) {
    clsFTDIDRB30 T;
    T.Initialise();
    T.Out8(0xFF);  // dropped by the reset
    // Replaces the whole port state, including the data line that Out8(0xFF) left high; otherwise
    // the burst would rest on 0x42 instead of 0x40.
    T.LetPortState(0x40);
    Sim->ClearRecords();
    EXPECT_EQ(T.ResetDevice().Value(), 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OpenEx DRB USB ADP -> 0", "SetBitMode 0xFF 1 -> 0",
                                                 "SetBaudRate 38400 -> 0", "Write 1201 -> 0", "Close -> 0"}));
    ASSERT_EQ(Sim->Writes().size(), 1U);
    const auto& Burst = Sim->Writes()[0].Bytes;
    ASSERT_EQ(Burst.size(), 1201U);
    for (size_t I = 0; I < Burst.size(); ++I) {
        // The pulse is framed by 100 quiet images on each side: 100 + 1001 + 100 = 1201. Bit 3 is
        // the one that moves, so 0x40 becomes 0x48 and goes back.
        const bool High = I >= 100 && I < 1101;
        ASSERT_EQ(Burst[I], High ? 0x48 : 0x40) << I;
    }
    EXPECT_EQ(T.PortState().Value(), 0x40);
    EXPECT_EQ(T.PendingCount(), 0);
}

// The mode is active low: false sets bit 4 (0x10) and true clears it. Setting it changes PortState
// but queues no image, so the pin does not move until a line step carries it out. With the mode
// off, data 1 gives 0x10 | 0x02 = 0x12.
TEST_F(FtdiTransportTest, DRB30HighIPModeDrivesPin4LowWithTheNextFrame) {
    clsFTDIDRB30 T;
    T.Initialise();
    T.LetHighIPMode(false);
    EXPECT_EQ(T.PortState().Value(), 0x10);
    T.LetHighIPMode(true);
    EXPECT_EQ(T.PortState().Value(), 0x00);
    EXPECT_TRUE(T.HighIPMode().Value());
    EXPECT_EQ(T.PendingCount(), 0);
    T.LetHighIPMode(false);
    T.sData(1);
    EXPECT_EQ(Flush(T, *Sim), std::vector<uint8_t>{0x12});
    // Open only for the length of each update.
    EXPECT_EQ(Calls().back(), "Close -> 0");
    EXPECT_EQ(Sim->OpenCount(), 0U);
}

TEST_F(FtdiTransportTest, USBPortStateBurstOnlyOnChange) {
    clsFTDIUSB T;
    T.LetUSB_Device_Name("FT245R USB FIFO");
    T.Initialise();
    // The port state is 0 already, so this is no change and the adapter is not even opened.
    T.LetPortState(0);
    EXPECT_TRUE(Calls().empty());

    T.LetPortState(0x20);
    ASSERT_EQ(Sim->Writes().size(), 1U);
    // A change is written out at once as 15 equal images, without UpdateDevice and without passing
    // through the pending buffer.
    EXPECT_EQ(Sim->Writes()[0].Bytes, std::vector<uint8_t>(15, 0x20));
    EXPECT_EQ(Sim->Writes()[0].Device, "FT245R USB FIFO");

    Sim->ClearRecords();
    T.LetPortState(0x20);
    EXPECT_TRUE(Calls().empty());

    // The last byte of a stream stays in the next burst; the stream itself carries PortState.
    const std::vector<uint8_t> Stream = {0x01, 0x03, 0x06};
    EXPECT_EQ(T.UpdateDeviceEX(Stream, 3).Value(), 0);
    // Each stream byte is ORed with the port state on its way out: 0x01, 0x03 and 0x06 with 0x20
    // give 0x21, 0x23 and 0x26.
    EXPECT_EQ(Sim->Writes().back().Bytes, (std::vector<uint8_t>{0x21, 0x23, 0x26}));
    T.LetPortState(0x40);
    // What is kept is the last byte as it was sent, port state included: 0x26 | 0x40 = 0x66, not
    // 0x46.
    EXPECT_EQ(Sim->Writes().back().Bytes, std::vector<uint8_t>(15, 0x66));
    EXPECT_EQ(T.PendingCount(), 0);
}

TEST_F(FtdiTransportTest, USBStreamLeavesTheAdapterOpenForTheNextUpdate) {
    clsFTDIUSB T;
    T.LetUSB_Device_Name("FT245R USB FIFO");
    T.Initialise();
    T.LetPortState(0x80);  // its burst opens the adapter and leaves it open
    EXPECT_TRUE(Sim->IsOpen("FT245R USB FIFO"));
    Sim->ClearRecords();
    const std::vector<uint8_t> Stream = {0x02, 0x04};
    EXPECT_EQ(T.UpdateDeviceEX(Stream, 2).Value(), 0);
    T.sData(1);
    EXPECT_EQ(T.UpdateDevice().Value(), 0);
    // No open comes first, because the burst left the adapter ready. The stream leaves it open as
    // well, and the one-image UpdateDevice closes it.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Write 2 -> 0", "Write 1 -> 0", "Close -> 0"}));
    // The line step builds on PortState alone, 0x80 | 0x02; the last stream byte, 0x04, plays no
    // part in it.
    EXPECT_EQ(Sim->Writes().back().Bytes, std::vector<uint8_t>{0x82});
    Sim->ClearRecords();
    EXPECT_EQ(T.UpdateDeviceEX(Stream, 2).Value(), 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OpenEx FT245R USB FIFO -> 0", "SetBitMode 0xFF 1 -> 0",
                                                 "SetBaudRate 38400 -> 0", "Write 2 -> 0"}));

    // Closed after every stream when asked.
    T.LetCloseUSBPortAlways(true);
    Sim->ClearRecords();
    EXPECT_EQ(T.UpdateDeviceEX(Stream, 2).Value(), 0);
    EXPECT_EQ(Calls().back(), "Close -> 0");
    EXPECT_EQ(Sim->OpenCount(), 0U);

    // A count outside the buffer sends nothing.
    Sim->ClearRecords();
    // Stream holds two bytes, so 3 is too many, and 0 is refused too. Both fail before any driver
    // call.
    EXPECT_TRUE(T.UpdateDeviceEX(Stream, 3).Failed());
    EXPECT_TRUE(T.UpdateDeviceEX(Stream, 0).Failed());
    EXPECT_TRUE(Calls().empty());
}

// The byte kept for later bursts changes only when its stream was written. 0x01 went out and 0x04
// failed, so the burst for port state 0x10 is 0x11 and not 0x14. Neither streams nor bursts wait
// for Initialise.
TEST_F(FtdiTransportTest, USBStreamFailureClosesAndKeepsTheLastByte) {
    clsFTDIUSB T;
    T.LetUSB_Device_Name("FT245R USB FIFO");
    const std::vector<uint8_t> Good = {0x01}, Bad = {0x04};
    T.UpdateDeviceEX(Good, 1);
    Sim->FailNext(FtdiCall::Write, 4);
    EXPECT_EQ(T.UpdateDeviceEX(Bad, 1).Value(), 4);
    EXPECT_FALSE(Sim->IsOpen("FT245R USB FIFO"));
    T.LetPortState(0x10);
    EXPECT_EQ(Sim->Writes().back().Bytes, std::vector<uint8_t>(15, 0x11));
}

// Reading the pins opens the adapter, asks once and closes again, so no handle is left behind,
// also when the read fails.
TEST_F(FtdiTransportTest, US232CEncoderPinsThroughTheProgramWideHandle) {
    clsFTDIUS232C T;
    Sim->ScriptPins({0x28});
    EXPECT_EQ(T.GetEncoderBits().Value(), 0x28);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OpenEx US232C -> 0", "GetBitMode -> 0", "Close -> 0"}));
    EXPECT_EQ(modD2XX::DeviceHandle(), 0U);
    Sim->ScriptPins({0x08});
    Sim->FailNext(FtdiCall::GetBitMode, 4);
    // The scripted pins are 0x08, so this 0 comes from the failed read and not from the pins.
    EXPECT_EQ(T.GetEncoderBits().Value(), 0);
    EXPECT_EQ(Sim->OpenCount(), 0U);
}

TEST_F(FtdiTransportTest, US232CDriverAccessActsOnItsOwnAdapter) {
    clsFTDIUS232C T;
    T.Initialise();
    T.LetFT_Error_Report(true);
    EXPECT_TRUE(T.FT_Error_Report().Value());
    int32_t Queued = -1;
    EXPECT_EQ(T.Get_USB_Device_Queue_Status(Queued).Value(), 1);  // nothing open yet
    // Nothing is pending, but an update opens the adapter all the same, and US232C then keeps it
    // open for the queue calls below.
    T.UpdateDevice();
    const std::vector<uint8_t> In = {0x20, 0x28};
    Sim->Receive(In);
    EXPECT_EQ(T.Get_USB_Device_Queue_Status(Queued).Value(), 0);
    EXPECT_EQ(Queued, 2);
    std::vector<uint8_t> Buffer(4);
    int32_t Read = 0;
    // Queued is how many bytes to ask for and Read how many came; the buffer may be larger than
    // both.
    EXPECT_EQ(T.Read_USB_Device(Buffer, Queued, Read).Value(), 0);
    EXPECT_EQ(Read, 2);
    EXPECT_EQ(Buffer[1], 0x28);

    // ClosePort closes the program-wide handle; the transport's adapter stays open.
    ASSERT_EQ(modD2XX::OpenByDescription("other"), 0);
    EXPECT_EQ(T.ClosePort().Value(), 0);
    EXPECT_EQ(modD2XX::DeviceHandle(), 0U);
    EXPECT_FALSE(Sim->IsOpen("other"));
    EXPECT_TRUE(Sim->IsOpen("US232C"));
}

TEST_F(FtdiTransportTest, ReleasingATransportReleasesItsAdapter) {
    {
        clsFTDIUS232C T;
        T.UpdateDevice();
        EXPECT_TRUE(Sim->IsOpen("US232C"));
    }
    EXPECT_EQ(Sim->OpenCount(), 0U);
    // The USB transport closes even with nothing open: with its report on (it has opened
    // before) that failure is in the trace.
    ForgetSoFar();
    {
        clsFTDIUSB T;
        T.LetUSB_Device_Name("FT245R USB FIFO");
        T.UpdateDevice();
        EXPECT_EQ(Sim->OpenCount(), 0U);
    }
    EXPECT_EQ(NewTraceLines(), std::vector<std::string>{".FT_Error_Report FT_Close - Invalid handle..."});
}

TEST_F(FtdiTransportTest, PendingImagesStopAtCapacityWithOneTraceLine) {
    for (const auto& C : Classes) {
        SCOPED_TRACE(C.Name);
        auto T = C.Make();
        T->LetName(std::string("DDSInterface.") + C.Name);
        ForgetSoFar();
        // Each call appends the current port state as one image, changed or not. The last ten find
        // the buffer full and are dropped, with one trace line for the lot.
        for (size_t I = 0; I < C.Capacity + 10; ++I) T->UpdatePortState();
        EXPECT_EQ(static_cast<size_t>(T->PendingCount()), C.Capacity);
        EXPECT_EQ(NewTraceLines(), std::vector<std::string>{std::string("DDSInterface.") + C.Name +
                                                            ".UpdatePortState pending buffer full (" +
                                                            std::to_string(C.Capacity) +
                                                            " bytes), further pin images dropped"});
        T->UpdateDevice();
        EXPECT_EQ(Sim->Writes().back().Bytes.size(), C.Capacity);
        // Emptied: a new overflow is told again.
        ForgetSoFar();
        // One more than fits, the smallest overflow. Its line shows that the update re-armed the
        // message.
        for (size_t I = 0; I < C.Capacity + 1; ++I) T->UpdatePortState();
        EXPECT_EQ(NewTraceLines().size(), 1U);
        T->UpdateDevice();
    }
}

TEST_F(FtdiTransportTest, SettingsRoundTripWithTheLinePinsFixed) {
    const std::string Section = "RXModel.Test FTDI";
    ASSERT_TRUE(plat::SaveSetting("OrvikSDR", Section, "IOUPDBitNo", "7"));
    ASSERT_TRUE(plat::SaveSetting("OrvikSDR", Section, "Inverting", "True"));
    ASSERT_TRUE(plat::SaveSetting("OrvikSDR", Section, "PortAddress", "632"));
    ASSERT_TRUE(plat::SaveSetting("OrvikSDR", Section, "ParallelWaitTime", "0.00001"));
    ASSERT_TRUE(plat::SaveSetting("OrvikSDR", Section, "SDATABitNo", "not a number"));
    {
        clsFTDIUS232C T;
        T.LetRxName(Section);
        // Reads the section but holds the wiring to that of the class: the stored strobe pin 7,
        // the unreadable data pin and the inversion give way to 4, 2 and False, while the port
        // address and the wait time are taken over.
        T.Initialise();
        EXPECT_EQ(T.IOUPDBitNo().Value(), 4);
        EXPECT_EQ(T.SDATABitNo().Value(), 2);
        EXPECT_FALSE(T.Inverting().Value());
        EXPECT_EQ(T.PortAddress().Value(), 632);
        EXPECT_NEAR(T.WaitTime().Value(), 1e-5, 1e-18);
    }
    // T has just gone out of scope, and its destructor stored the section; nothing here calls
    // SaveSettings. The fixed pins therefore replace the stored ones.
    plat::ReloadSettings();
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "IOUPDBitNo", ""), "4");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "SDATABitNo", ""), "2");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "Inverting", ""), "False");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "ParallelWaitTime", ""), "1e-05");

    // The USB transport keeps its close option too.
    {
        clsFTDIUSB T;
        T.LetRxName(Section);
        T.Initialise();
        EXPECT_FALSE(T.CloseUSBPortAlways().Value());
        // Set after Initialise has read the section, and stored when T is destroyed at the end of
        // this block.
        T.LetCloseUSBPortAlways(true);
    }
    clsFTDIUSB Again;
    Again.LetRxName(Section);
    Again.Initialise();
    EXPECT_TRUE(Again.CloseUSBPortAlways().Value());

    // Not initialised, or no section: nothing is stored.
    const std::string Other = "RXModel.Untouched";
    {
        clsFTDIDRB30 T;
        T.LetRxName(Other);
        // Neither this explicit save nor the destructor stores anything, as Initialise was never
        // called; the lookup below therefore returns its default, "none".
        T.SaveSettings();
    }
    plat::ReloadSettings();
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Other, "PortAddress", "none"), "none");
}

}  // namespace
