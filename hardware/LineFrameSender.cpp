/*
 * Clocks control words out bit by bit through the virtual line members, so each transport decides
 * what a line change does. ShiftOut sets the data line before it raises the clock. The frame
 * functions build on it, setting the clock's starting level and, for 16-bit words and sequences,
 * holding the strobe low until the last bit is out.
 */
#include "hardware/LineFrameSender.h"

void LineFrameSender::ShiftOut(uint32_t Data, int Bits, bool LsbFirst) {
    for (int Step = 0; Step < Bits; ++Step) {
        // For 8 bits the masks run from 128 down to 1, or from 1 up to 128 with LsbFirst. sData
        // gets the masked value itself, so a set bit can arrive as 128 rather than 1.
        const uint32_t Mask = 1U << (LsbFirst ? Step : Bits - 1 - Step);
        sData(static_cast<int32_t>(Data & Mask));
        SCLCK(1);
        SCLCK(0);
    }
}

LineFrameSender::Reply<> LineFrameSender::FrameOut8(uint8_t Data, bool LsbFirst) {
    SCLCK(0);
    ShiftOut(Data, 8, LsbFirst);
    return Member::Done();
}

LineFrameSender::Reply<> LineFrameSender::FrameOut16(int32_t Data) {
    IOUPD(0);
    SCLCK(0);
    ShiftOut(static_cast<uint32_t>(Data), 16, false);
    IOUPD(1);
    return Member::Done();
}

LineFrameSender::Reply<int32_t> LineFrameSender::FrameSend(uint8_t ByteToSend) {
    Out8(ByteToSend);
    return Member::Done(0);
}

LineFrameSender::Reply<int32_t> LineFrameSender::SendSequence(std::span<const uint8_t> Buffer, int32_t NumBytes,
                                                              bool LsbFirst) {
    if (Rules.NeedsInitialise && !Initialised().Value()) return Member::Done(0);
    bool& Busy = LsbFirst ? SendSeqLSBBusy : SendSeqMSBBusy;
    // Long bit periods run the message pump, which can call in here again.
    if (Busy) return Member::Done(-32767);
    // Checked before the busy flag is set, so a bad count cannot leave the sender locked.
    if (NumBytes > 0 && static_cast<size_t>(NumBytes) > Buffer.size()) return Member::Failed();
    Busy = true;
    IOUPD(0);
    SCLCK(0);
    for (int32_t Index = 0; Index < NumBytes; ++Index) {
        ShiftOut(Buffer[static_cast<size_t>(Index)], 8, LsbFirst);
        if (Rules.ClockLowAfterByte) SCLCK(0);
    }
    IOUPD(1);
    Busy = false;
    return Member::Done(0);
}
