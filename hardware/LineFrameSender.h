#pragma once
// The frame senders of the transports that clock control words into a chip over three lines:
// serial data (sData), serial clock (SCLCK) and the I/O-update strobe (IOUPD). Each transport
// drives the lines its own way (port byte, pin image, modem-control line or nothing); the
// order of the line changes is the same for all and is written here once, over the virtual
// line members. Each transport keeps its own set of public members and forwards those it
// offers to the helpers below.
#include <cstdint>
#include <span>

#include "hardware/clsTransport.h"

// How a transport's sequence senders differ from the common frame.
struct LineFrameRules {
    // Before Initialise a sender answers 0 and sends nothing.
    bool NeedsInitialise = true;
    // A further clock-low after each byte of a sequence.
    bool ClockLowAfterByte = false;
};

class LineFrameSender : public clsDDSInterface {
protected:
    LineFrameSender() = default;
    explicit LineFrameSender(const LineFrameRules& Given) : Rules(Given) {}

    // The low Bits bits of Data, most or least significant first: for each, sData with the
    // masked bit, then a clock pulse.
    void ShiftOut(uint32_t Data, int Bits, bool LsbFirst);
    // Clock low, then the 8 bits.
    Reply<> FrameOut8(uint8_t Data, bool LsbFirst);
    // Strobe low, clock low, the low 16 bits most significant first, strobe high.
    Reply<> FrameOut16(int32_t Data);
    // Out8, then 0.
    Reply<int32_t> FrameSend(uint8_t ByteToSend);
    // NumBytes bytes of Buffer between strobe low and strobe high: 0, or -32767 when the same
    // sender is re-entered. A count beyond the buffer fails and sends nothing.
    Reply<int32_t> SendSequence(std::span<const uint8_t> Buffer, int32_t NumBytes, bool LsbFirst);

private:
    LineFrameRules Rules;
    bool SendSeqMSBBusy = false;
    bool SendSeqLSBBusy = false;
};
