/*
 * Drives clsDDSSerialIF against simulated serial ports and checks what it does to DTR, RTS and the
 * break line. The simulator records line changes with their times; Lines turns that record into
 * text, and Join, ChipBits and I2CByte build the text a correct frame must give, so a frame is
 * checked by one string comparison. Most frame tests open a port, initialise the transport, empty
 * the record, make a call and read the record back. The later tests cover the port's life: poll
 * and event mode, failures to open, stored settings and release on destruction.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "frame/core/Convert.h"
#include "frame/modTiming.h"
#include "hardware/clsDDSSerialIF.h"
#include "hardware/tests/ReceiverTestFixture.h"
#include "platform/serial/MSComm.h"
#include "platform/serial/SerialSim.h"
#include "platform/ui/MsgBox.h"

namespace {

namespace Sim = plat::SerialSim;
// Port number N is the device ttyS(N-1): 1 is this one, 2 is /dev/ttyS1, 5 is /dev/ttyS4. Tests
// that never call LetPortNo work on this device.
constexpr const char* Com1 = "/dev/ttyS0";

// The record of a simulated port as text: "DTR+" sets DTR, "RTS-" clears RTS, "BRK+" holds
// TXD in break.
std::string Lines(const std::vector<Sim::LineChange>& Changes) {
    // The record also holds writes that leave a line at its level: a byte 0xFF shows "RTS-" eight
    // times, once per bit. Expected texts must therefore repeat a level rather than drop it.
    std::string Text;
    for (const auto& C : Changes) {
        if (!Text.empty()) Text += ' ';
        Text += C.Which == Sim::Line::DTR ? "DTR" : C.Which == Sim::Line::RTS ? "RTS" : "BRK";
        Text += C.Level ? '+' : '-';
    }
    return Text;
}

// Empty parts are skipped so that no doubled or leading blank appears; the builders below start
// from an empty Text, and the tests compare whole strings.
std::string Join(std::initializer_list<std::string> Parts) {
    std::string Text;
    for (const auto& P : Parts) {
        if (P.empty()) continue;
        if (!Text.empty()) Text += ' ';
        Text += P;
    }
    return Text;
}

// The chip's data bits, most significant first: a 1 clears RTS, then one clock pulse on the
// break line.
std::string ChipBits(uint32_t Value, int Bits) {
    std::string Text;
    // Bits above the asked width are ignored. For 0x96 in 8 bits (10010110) the text starts "RTS-
    // BRK+ BRK- RTS+ BRK+ BRK-": three changes per bit, 24 for a byte. With 32 bits the largest
    // shift is 31, which is still defined for uint32_t.
    for (int Bit = Bits - 1; Bit >= 0; --Bit)
        Text = Join({Text, ((Value >> Bit) & 1U) != 0 ? "RTS-" : "RTS+", "BRK+ BRK-"});
    return Text;
}

// One I2C byte (SDA on DTR, SCL on RTS, 1 = set) with its acknowledge clock.
std::string I2CByte(uint8_t Value) {
    std::string Text;
    for (int Bit = 7; Bit >= 0; --Bit) Text = Join({Text, ((Value >> Bit) & 1) != 0 ? "DTR+" : "DTR-", "RTS+ RTS-"});
    // For the ninth clock SDA is released high, whatever the last data bit was, so that a device
    // could pull it low. A byte is thus 9 clocks of three changes, 27 in all.
    return Join({Text, "DTR+ RTS+ RTS-"});
}

class SerialTransportTest : public ReceiverTest {
protected:
    void SetUp() override {
        ReceiverTest::SetUp();
        Sim::Reset();
    }
    // The pump goes first because a test's lambda refers to that test's locals, which no longer
    // exist here. The transport goes before the simulator and the base fixture because its
    // destructor closes the port and, once initialised, saves its settings.
    void TearDown() override {
        modTiming::SetMessagePump({});
        T.reset();
        Sim::Reset();
        ReceiverTest::TearDown();
    }
    // Port COM1 opened directly, the lines idle, the record emptied.
    void OpenAndInitialise(double WaitSeconds = 1e-7) {
        // The bit period is set before Initialise, which may replace it with a stored one. The
        // default of 0.1 us keeps frames quick and stays far below the 500 us from which waits run
        // the message pump.
        T->LetWaitTime(WaitSeconds);
        ASSERT_GT(T->OpenPort(false).Value(), 0);
        // Initialise itself moves the lines (RTS+ DTR+ BRK-), so the record is emptied after it
        // and not before.
        T->Initialise();
        Sim::ClearLineChanges(Com1);
    }
    std::string Recorded() const { return Lines(Sim::LineChanges(Com1)); }

    // Declared before T, so the simulation is switched on before the transport is constructed.
    testsupport::ScopedEnv SimEnv{"ORVIKSDR_SIMULATE", "serial,parport"};
    std::unique_ptr<clsDDSSerialIF> T = std::make_unique<clsDDSSerialIF>();
};

// The table fixes how integers become levels, and the rule differs by line. IOUPD takes values
// above zero as on; sData takes any nonzero value; SCLCK looks at the lowest bit, so 2 is off
// while 3 and -1 are on. IOUPD and sData are inverted on their lines, whereas the clock on break
// and both I2C lines are not.
TEST_F(SerialTransportTest, ChipLinesAreDrivenWithTheirInversions) {
    OpenAndInitialise();
    const struct {
        const char* Call;
        std::function<void(clsDDSSerialIF&)> Run;
        const char* Want;
    } Cases[] = {
        {"IOUPD 1", [](clsDDSSerialIF& S) { S.IOUPD(1); }, "DTR-"},
        {"IOUPD 2", [](clsDDSSerialIF& S) { S.IOUPD(2); }, "DTR-"},
        {"IOUPD 0", [](clsDDSSerialIF& S) { S.IOUPD(0); }, "DTR+"},
        {"IOUPD -1", [](clsDDSSerialIF& S) { S.IOUPD(-1); }, "DTR+"},
        {"IOUPDNoWait 1", [](clsDDSSerialIF& S) { S.IOUPDNoWait(1); }, "DTR-"},
        {"SCLCK 1", [](clsDDSSerialIF& S) { S.SCLCK(1); }, "BRK+"},
        {"SCLCK 2", [](clsDDSSerialIF& S) { S.SCLCK(2); }, "BRK-"},
        {"SCLCK 3", [](clsDDSSerialIF& S) { S.SCLCK(3); }, "BRK+"},
        {"SCLCK -1", [](clsDDSSerialIF& S) { S.SCLCK(-1); }, "BRK+"},
        {"SCLCKNoWait 0", [](clsDDSSerialIF& S) { S.SCLCKNoWait(0); }, "BRK-"},
        {"sData 1", [](clsDDSSerialIF& S) { S.sData(1); }, "RTS-"},
        {"sData 8", [](clsDDSSerialIF& S) { S.sData(8); }, "RTS-"},
        {"sData -1", [](clsDDSSerialIF& S) { S.sData(-1); }, "RTS-"},
        {"sData 0", [](clsDDSSerialIF& S) { S.sData(0); }, "RTS+"},
        {"StartSequence", [](clsDDSSerialIF& S) { S.StartSequence(); }, "DTR+"},
        {"EndSequence", [](clsDDSSerialIF& S) { S.EndSequence(); }, "DTR-"},
        {"I2CSCL 1", [](clsDDSSerialIF& S) { S.LetI2CSCL(1); }, "RTS+"},
        {"I2CSCL 0", [](clsDDSSerialIF& S) { S.LetI2CSCL(0); }, "RTS-"},
        {"I2CSDA 1", [](clsDDSSerialIF& S) { S.LetI2CSDA(1); }, "DTR+"},
        {"I2CSDA -1", [](clsDDSSerialIF& S) { S.LetI2CSDA(-1); }, "DTR-"},
    };
    for (const auto& C : Cases) {
        Sim::ClearLineChanges(Com1);
        C.Run(*T);
        EXPECT_EQ(Recorded(), C.Want) << C.Call;
    }
    // The property gives back the number it was set to, not the line's level as 0 or 1.
    T->LetI2CSCL(5);
    EXPECT_EQ(T->I2CSCL().Value(), 5);
}

TEST_F(SerialTransportTest, FramesClockTheirBitsMostSignificantFirst) {
    OpenAndInitialise();
    const std::array<uint8_t, 2> Bytes = {0xA5, 0x3C};
    // Out8 and Send leave DTR alone, while the other frames are bracketed by DTR+ and DTR-. Out16
    // sends the low 16 bits of its argument, so 0x7FFF8001 goes out as 0x8001. The Out32 value is
    // negative as an int32_t and must still clock out its top bit first.
    const struct {
        const char* Frame;
        std::function<void(clsDDSSerialIF&)> Run;
        std::string Want;
    } Cases[] = {
        {"SendSeqMSB", [&](clsDDSSerialIF& S) { EXPECT_EQ(S.SendSeqMSB(Bytes, 2).Value(), 0); },
         Join({"DTR+ BRK-", ChipBits(0xA53C, 16), "DTR-"})},
        {"SendSeqMSB empty", [&](clsDDSSerialIF& S) { EXPECT_EQ(S.SendSeqMSB(Bytes, 0).Value(), 0); },
         "DTR+ BRK- DTR-"},
        {"Out8", [](clsDDSSerialIF& S) { S.Out8(0x96); }, Join({"BRK-", ChipBits(0x96, 8)})},
        {"Send", [](clsDDSSerialIF& S) { EXPECT_EQ(S.Send(0x01).Value(), 0); }, Join({"BRK-", ChipBits(0x01, 8)})},
        {"Out16", [](clsDDSSerialIF& S) { S.Out16(0x1234); }, Join({"DTR+ BRK-", ChipBits(0x1234, 16), "DTR-"})},
        {"Out16 high bits", [](clsDDSSerialIF& S) { S.Out16(0x7FFF8001); },
         Join({"DTR+ BRK-", ChipBits(0x8001, 16), "DTR-"})},
        {"Out32", [](clsDDSSerialIF& S) { S.Out32(static_cast<int32_t>(0x80000001U)); },
         Join({"DTR+ BRK-", ChipBits(0x80000001U, 32), "DTR-"})},
    };
    for (const auto& C : Cases) {
        Sim::ClearLineChanges(Com1);
        C.Run(*T);
        EXPECT_EQ(Recorded(), C.Want) << C.Frame;
    }
}

TEST_F(SerialTransportTest, SequencesNeedInitialisationAndAnOpenPortForSend) {
    const std::array<uint8_t, 1> Byte = {0xFF};
    ASSERT_GT(T->OpenPort(false).Value(), 0);
    Sim::ClearLineChanges(Com1);
    EXPECT_EQ(T->SendSeqMSB(Byte, 1).Value(), 0);  // not initialised: nothing sent
    EXPECT_EQ(Recorded(), "");
    T->ClosePort();
    // A closed port makes Send return 1. SendSeqMSB above returned 0 although nothing was sent, so
    // its 0 alone does not prove that a frame went out.
    EXPECT_EQ(T->Send(0x55).Value(), 1);
    // A count beyond the buffer is refused and leaves the sender usable.
    T->LetWaitTime(1e-7);
    T->OpenPort(false);
    T->Initialise();
    Sim::ClearLineChanges(Com1);
    // The count is checked before any line moves, hence the empty record. The good frame that
    // follows would be refused if the failed calls had left the sender marked as busy.
    EXPECT_TRUE(T->SendSeqMSB(Byte, 2).Failed());
    EXPECT_TRUE(T->I2CSendSeq(Byte, 2).Failed());
    EXPECT_EQ(Recorded(), "");
    EXPECT_EQ(T->SendSeqMSB(Byte, 1).Value(), 0);
    EXPECT_EQ(Recorded(), Join({"DTR+ BRK-", ChipBits(0xFF, 8), "DTR-"}));
}

TEST_F(SerialTransportTest, ASequenceStartedFromTheMessagePumpIsRefused) {
    // Bit periods over 500 us run the message pump, where a timer may start another frame.
    OpenAndInitialise(0.0006);
    const std::array<uint8_t, 1> Byte = {0x80};
    std::vector<int32_t> Nested;
    modTiming::SetMessagePump([&] {
        // The size check limits the pump to one nested attempt, although it runs at many waits of
        // the outer frame. The size of 1 asserted below also proves that the pump ran at all.
        if (Nested.empty()) Nested.push_back(T->SendSeqMSB(Byte, 1).Value());
    });
    EXPECT_EQ(T->SendSeqMSB(Byte, 1).Value(), 0);
    ASSERT_EQ(Nested.size(), 1u);
    // The refusal has a value of its own, distinct from the 0 of a sent frame and of a transport
    // not yet initialised.
    EXPECT_EQ(Nested[0], -32767);
    EXPECT_EQ(Recorded(), Join({"DTR+ BRK-", ChipBits(0x80, 8), "DTR-"}));  // one frame only
    modTiming::SetMessagePump({});
    EXPECT_EQ(T->SendSeqMSB(Byte, 1).Value(), 0);  // the flag is clear again
}

TEST_F(SerialTransportTest, EachWaitedStepHoldsItsLineForTheBitPeriod) {
    constexpr double WaitUs = 50.0;
    // The counter runs at 10 MHz: a wait can end up to one tick early.
    constexpr double ToleranceUs = 0.1;
    OpenAndInitialise(WaitUs / 1e6);
    const std::array<uint8_t, 1> Byte = {0x5A};
    T->SendSeqMSB(Byte, 1);
    auto Changes = Sim::LineChanges(Com1);
    // Two opening changes (DTR+ BRK-), three for each of the 8 bits, and the closing DTR-.
    ASSERT_EQ(Changes.size(), 2u + 24u + 1u);
    for (size_t I = 1; I < Changes.size(); ++I)
        EXPECT_GE(Changes[I].TimeUs - Changes[I - 1].TimeUs, WaitUs - ToleranceUs) << I;

    // Out16's strobe and first clock edge go without a wait; every bit step waits.
    Sim::ClearLineChanges(Com1);
    T->Out16(0x00FF);
    Changes = Sim::LineChanges(Com1);
    ASSERT_EQ(Changes.size(), 2u + 48u + 1u);
    // Entries 0 and 1 are the strobe and the first clock edge, so the gaps after them (I = 1 and
    // 2) may be short. The gap at I = 3 follows the first data bit and is the first that must last
    // 49.9 us or more.
    for (size_t I = 3; I < Changes.size(); ++I)
        EXPECT_GE(Changes[I].TimeUs - Changes[I - 1].TimeUs, WaitUs - ToleranceUs) << I;
}

TEST_F(SerialTransportTest, I2CTransfersDriveStartBytesAcknowledgesAndStop) {
    OpenAndInitialise();
    const std::array<uint8_t, 3> Sequ = {0xD2, 0x10, 0x55};
    EXPECT_EQ(T->I2CSendSeq(Sequ, 3).Value(), 0);  // no device acknowledges; it completes
    // Start is SDA falling while SCL is high, stop is SDA rising while SCL is high; the pairs
    // before them bring the lines to a level from which that edge can be made. Four changes of
    // start, 3 x 27 of data and four of stop make the 89 counted below.
    const std::string Want =
        Join({"RTS+ DTR+", "DTR- RTS-", I2CByte(0xD2), I2CByte(0x10), I2CByte(0x55), "RTS- DTR- RTS+ DTR+"});
    EXPECT_EQ(Recorded(), Want);
    EXPECT_EQ(Sim::LineChanges(Com1).size(), 89u);

    Sim::ClearLineChanges(Com1);
    // With no bytes the stop follows the start directly, which leaves "RTS-" in the record twice.
    EXPECT_EQ(T->I2CSendSeq(Sequ, 0).Value(), 0);
    EXPECT_EQ(Recorded(), "RTS+ DTR+ DTR- RTS- RTS- DTR- RTS+ DTR+");
    EXPECT_EQ(T->I2COutByte(0x00).Value(), 0);
    EXPECT_EQ(T->CTS().Value(), 1);
}

TEST_F(SerialTransportTest, EncoderBitsAreTheModemStatus) {
    EXPECT_EQ(T->GetEncoderBits().Value(), 0);  // closed
    ASSERT_GT(T->OpenPort(false).Value(), 0);
    Sim::SetModemStatus(Com1, plat::MS_CTS_ON | plat::MS_DSR_ON | plat::MS_RLSD_ON);
    // The bits keep their modem status positions: CTS 16, DSR 32 and RLSD 128. GetEncoderB1 and
    // GetEncoderB0 stay 0 even with all three set.
    EXPECT_EQ(T->GetEncoderBits().Value(), 16 | 32 | 128);
    EXPECT_EQ(T->GetEncoderB1().Value(), 0);
    EXPECT_EQ(T->GetEncoderB0().Value(), 0);
    T->ClosePort();
    EXPECT_EQ(T->GetEncoderBits().Value(), 0);
}

TEST_F(SerialTransportTest, PollModeOpensAt9600WithTheLinesLowAndClosesAgain) {
    T->LetPortNo(2);
    const int32_t Handle = T->OpenPort(false).Value();
    ASSERT_GT(Handle, 0);
    EXPECT_EQ(T->hComm().Value(), Handle);
    const auto Mode = Sim::Mode("/dev/ttyS1");
    ASSERT_TRUE(Mode.has_value());
    EXPECT_EQ(Mode->BaudRate, 9600);
    EXPECT_EQ(Mode->Parity, 'N');
    EXPECT_EQ(Mode->DataBits, 8);
    EXPECT_EQ(Mode->StopBits, 1);
    EXPECT_FALSE(Mode->RtsCtsFlow || Mode->XonXoff);
    // Both lines are still low because Initialise, which raises them, has not been called.
    EXPECT_FALSE(Sim::Levels("/dev/ttyS1").Dtr);
    EXPECT_FALSE(Sim::Levels("/dev/ttyS1").Rts);
    // In poll mode 1 means that an open port was closed; a second call finds nothing open and
    // returns 0. Event mode returns 0 even when it does close the port.
    EXPECT_EQ(T->ClosePort().Value(), 1);
    EXPECT_EQ(T->hComm().Value(), 0);
    EXPECT_FALSE(Sim::IsOpen("/dev/ttyS1"));
    EXPECT_EQ(T->ClosePort().Value(), 0);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(SerialTransportTest, ReopeningInTheOtherModeKeepsThePortAndItsMode) {
    // The port stays open in the mode it was opened in, so ClosePort still releases it.
    MSComm Control;
    T->LetMSCommCtl(&Control);
    const int32_t Handle = T->OpenPort(false).Value();
    ASSERT_GT(Handle, 0);
    EXPECT_EQ(T->OpenPort(true).Value(), Handle);
    EXPECT_FALSE(T->EventMode().Value());
    EXPECT_FALSE(Control.PortOpen());
    // The 1 shows that the poll mode close ran, although event mode was asked for in between.
    EXPECT_EQ(T->ClosePort().Value(), 1);
    EXPECT_FALSE(Sim::IsOpen(Com1));
    // The same port opens again: nothing was left holding it.
    EXPECT_GT(T->OpenPort(false).Value(), 0);
}

TEST_F(SerialTransportTest, EventModeOpensThroughTheControlAndFeedsItsEvents) {
    MSComm Control;
    std::vector<int32_t> BitsSeen;
    std::vector<int16_t> EventsSeen;
    Control.OnComm = [&] {
        EventsSeen.push_back(Control.CommEvent());
        // The bits are read inside the handler, which shows that the new status is already
        // readable when the event is delivered.
        BitsSeen.push_back(T->GetEncoderBits().Value());
    };
    T->LetMSCommCtl(&Control);
    T->LetPortNo(3);
    const int32_t Handle = T->OpenPort(true).Value();
    ASSERT_GT(Handle, 0);
    EXPECT_TRUE(T->EventMode().Value());
    EXPECT_EQ(Handle, Control.CommID());
    EXPECT_EQ(Control.CommPort(), 3);
    EXPECT_EQ(Control.Settings(), "1200,n,8,1");
    EXPECT_EQ(Control.InputMode(), MSComm::comInputModeBinary);
    EXPECT_EQ(Control.Handshaking(), MSComm::comNone);
    EXPECT_FALSE(Control.DTREnable() || Control.RTSEnable() || Control.EOFEnable());
    ASSERT_TRUE(Sim::Mode("/dev/ttyS2").has_value());
    EXPECT_EQ(Sim::Mode("/dev/ttyS2")->BaudRate, 1200);

    // The chip lines go through the control's port.
    EXPECT_EQ(Lines(Sim::LineChanges("/dev/ttyS2")), "DTR- RTS-");  // as the control opened it
    Sim::ClearLineChanges("/dev/ttyS2");
    T->Initialise();
    EXPECT_EQ(Lines(Sim::LineChanges("/dev/ttyS2")), "RTS+ DTR+ BRK-");

    // An encoder step from another thread reaches the handler on the GUI thread.
    std::thread([] { Sim::SetModemStatus("/dev/ttyS2", plat::MS_CTS_ON); }).join();
    // The change was made on a thread that has already ended, but the handler runs only when this
    // thread processes events. The loop stops at the first event and gives up after 5 s.
    QElapsedTimer Clock;
    Clock.start();
    while (EventsSeen.empty() && Clock.elapsed() < 5000) QCoreApplication::processEvents();
    ASSERT_EQ(EventsSeen.size(), 1u);
    EXPECT_EQ(EventsSeen[0], MSComm::comEvCTS);
    EXPECT_EQ(BitsSeen[0], 16);

    EXPECT_EQ(T->ClosePort().Value(), 0);
    EXPECT_FALSE(Control.PortOpen());
    EXPECT_FALSE(Sim::IsOpen("/dev/ttyS2"));
}

// A port that will not open is told once per port and run, from the event loop and only once
// the main window's load is over, with the port's device, the reason and what still works;
// the transport's own words head the box.
TEST_F(SerialTransportTest, APortThatWillNotOpenIsToldOncePerPortWithItsReason) {
    // Runs the event loop for the full 400 ms instead of stopping at the first box, so that a
    // surplus box is counted too.
    auto Settle = [&] {
        QElapsedTimer Clock;
        Clock.start();
        while (Clock.elapsed() < 400) QCoreApplication::processEvents();
        return Boxes.size();
    };
    auto Has = [](const std::string& Prompt, const std::vector<std::string>& Parts) {
        for (const std::string& Part : Parts) EXPECT_NE(Prompt.find(Part), std::string::npos) << Part << " in: " << Prompt;
    };
    const std::string Works = "sound, the display and recording work as before";
    const std::string Hint = "Please Set valid COM port in Configuration, then Close and Restart.";

    // Poll mode, no such port, failing during the main window's load.
    Sim::SetAbsent(Com1, true);
    {
        const ui::NoticeHold Loading;  // as the main window's load holds posted boxes back
        EXPECT_EQ(T->OpenPort(false).Value(), 0);
        EXPECT_EQ(Settle(), 0u) << "not while the window loads";
    }
    ASSERT_EQ(Settle(), 1u);
    EXPECT_EQ(Boxes[0].Prompt.rfind("clsDDSSerialIF:clsDDSSerialIF:OpenPort : PollMode : Unable to Open COM1\n", 0), 0u)
        << Boxes[0].Prompt;
    Has(Boxes[0].Prompt, {"the serial port COM1 (/dev/ttyS0) cannot be used (/dev/ttyS0 is not there", Works, Hint});
    EXPECT_EQ(T->OpenPort(false).Value(), 0);
    EXPECT_EQ(Settle(), 1u) << "told once per port";

    // Event mode, the port held by another program.
    MSComm Control;
    T->LetMSCommCtl(&Control);
    T->LetPortNo(4);
    Sim::SetBusy("/dev/ttyS3", true);
    EXPECT_EQ(T->OpenPort(true).Value(), 0);
    ASSERT_EQ(Settle(), 2u);
    EXPECT_EQ(Boxes[1].Prompt.rfind("clsDDSSerialIF:clsDDSSerialIF:OpenPort : Unable to Open COM4\n", 0), 0u)
        << Boxes[1].Prompt;
    const std::string Tail = Hint + "\nclsDDSSerialIF:clsDDSSerialIF:OpenPort:";
    const size_t At = Boxes[1].Prompt.find(Tail);
    ASSERT_NE(At, std::string::npos) << Boxes[1].Prompt;
    // Takes everything after the tail, so the digits-only check also proves that the box ends with
    // this number.
    const std::string LineNo = Boxes[1].Prompt.substr(At + Tail.size());
    EXPECT_FALSE(LineNo.empty());
    EXPECT_EQ(LineNo.find_first_not_of("0123456789"), std::string::npos) << LineNo;
    Has(Boxes[1].Prompt, {"the serial port COM4 (/dev/ttyS3) cannot be used (another program holds it", Works, Hint});

    // Without a control there is nothing to open through; the same port is not told again.
    T->LetMSCommCtl(nullptr);
    // Port 4 has had its box, so the count stays at 2 although the cause of the failure is now a
    // different one.
    EXPECT_EQ(T->OpenPort(true).Value(), 0);
    EXPECT_EQ(Settle(), 2u);
    EXPECT_EQ(T->hComm().Value(), 0);

    // A device node of a group the user is not in.
    testsupport::ScopedEnv Denied{"ORVIKSDR_SIMULATE", "serial:denied"};
    T->LetPortNo(5);
    EXPECT_EQ(T->OpenPort(false).Value(), 0);
    ASSERT_EQ(Settle(), 3u);
    Has(Boxes[2].Prompt, {"the serial port COM5 (/dev/ttyS4) cannot be used (no permission to open /dev/ttyS4",
                          "member of the group dialout", Works, Hint});
}

TEST_F(SerialTransportTest, AControlGoneBeforeTheTransportIsLeftAlone) {
    auto Control = std::make_unique<MSComm>();
    T->LetMSCommCtl(Control.get());
    ASSERT_GT(T->OpenPort(true).Value(), 0);
    // The transport was given a plain pointer and does not own the control. From here on its calls
    // must not reach through that pointer; they answer 0, as for a closed port.
    Control.reset();  // closes its port
    EXPECT_FALSE(Sim::IsOpen(Com1));
    EXPECT_EQ(T->ClosePort().Value(), 0);
    EXPECT_EQ(T->hComm().Value(), 0);
    EXPECT_EQ(T->GetEncoderBits().Value(), 0);
}

TEST_F(SerialTransportTest, SettingsRestoreThePortAndTheBitPeriod) {
    const struct {
        const char* PortNo;
        // Numbers below 1 become 1, unreadable text keeps the 2 set beforehand, and halves round
        // to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
        int32_t Want;
    } Ports[] = {{"4", 4}, {"0", 1}, {"-3", 1}, {"x", 2}, {"2.5", 2}, {"3.5", 4}};
    for (const auto& P : Ports) {
        clsDDSSerialIF S;
        S.LetPortNo(2);
        S.LetRxName("RXModel.Test");
        plat::SaveSetting("OrvikSDR", "RXModel.Test", "PortNo", P.PortNo);
        S.RestoreSettings();
        EXPECT_EQ(S.PortNo().Value(), P.Want) << P.PortNo;
    }

    // A stored bit period wins over the model's.
    plat::SaveSetting("OrvikSDR", "RXModel.Test", "SerialWaitTime", "0.0001");
    // The name selects the settings section, so it must be set before Initialise reads the stored
    // period. The 5 us set next is then replaced by the stored 100 us.
    T->LetRxName("RXModel.Test");
    T->LetWaitTime(0.000005);
    T->Initialise();
    EXPECT_NEAR(T->WaitTime().Value(), 0.0001, 1e-15);
    EXPECT_TRUE(T->Initialised().Value());
}

TEST_F(SerialTransportTest, SettingsAreSavedOnlyOnceInitialised) {
    {
        clsDDSSerialIF S;
        S.LetRxName("RXModel.A");
        S.LetPortNo(5);
        // Neither this explicit save nor the destructor at the end of the block may write, because
        // Initialise was never called.
        S.SaveSettings();
    }
    EXPECT_EQ(plat::GetSetting("OrvikSDR", "RXModel.A", "PortNo", "none"), "none");
    {
        clsDDSSerialIF S;
        S.LetRxName("RXModel.A");
        S.LetPortNo(5);
        S.LetWaitTime(0.00002);
        S.Initialise();
        // Changed after Initialise, so the stored "6" proves that the number is taken when saving,
        // not when initialising.
        S.LetPortNo(6);
    }  // destruction saves
    EXPECT_EQ(plat::GetSetting("OrvikSDR", "RXModel.A", "PortNo", "none"), "6");
    EXPECT_EQ(ToDouble(plat::GetSetting("OrvikSDR", "RXModel.A", "SerialWaitTime", "")).value_or(0), 0.00002);
}

TEST_F(SerialTransportTest, DestructionReleasesThePort) {
    ASSERT_GT(T->OpenPort(false).Value(), 0);
    EXPECT_TRUE(Sim::IsOpen(Com1));
    T.reset();
    EXPECT_FALSE(Sim::IsOpen(Com1));
}

}  // namespace
