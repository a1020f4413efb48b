/*
 * Builds the chip's serial frames as port images in one shared byte buffer and passes them to the
 * transport in a single call. Initialise and Write each restart the buffer, append words separated
 * by idle gaps, then send what was filled. The single-line setters append to the same buffer
 * without sending, so either of those calls discards their images.
 */
#include "hardware/clsAD9834.h"

#include <span>

namespace {

constexpr int32_t ResetBit = 0x0100;
constexpr uint16_t Phase0Zero = 0xC000;
constexpr uint16_t Phase1Zero = 0xE000;
constexpr uint16_t Freq0 = 0x4000;
constexpr int32_t HalfMask = 0x3FFF;  // 14 bits of the frequency word per write
// FSYNC and clock high, data low, with the bits of creation.
constexpr uint8_t GapByte = 0x05;
constexpr int GapBytes = 8;

// Wraps the number to 0..7, so 9 gives bit 1 and mask 0x02, matching the stored bit number.
uint8_t BitMask(int32_t BitNo) { return static_cast<uint8_t>(1U << (BitNo & 7)); }

}  // namespace

clsAD9834::clsAD9834()
    : DDSChipOscillator({"clsAD9834", 75000000, 268435456.0, LimitType::Int32, false, ClampType::BothWays, true}) {}

clsAD9834::Reply<> clsAD9834::LetSDATABitNo(int32_t Value) {
    SDATABitNo_ = Value & 7;
    SDATAMask_ = BitMask(Value);
    return Member::Done();
}

clsAD9834::Reply<> clsAD9834::LetFSyncBitNo(int32_t Value) {
    FSyncBitNo_ = Value & 7;
    FSyncMask_ = BitMask(Value);
    return Member::Done();
}

clsAD9834::Reply<> clsAD9834::LetSCLKBitNo(int32_t Value) {
    SCLKBitNo_ = Value & 7;
    SCLKMask_ = BitMask(Value);
    return Member::Done();
}

clsAD9834::Reply<> clsAD9834::LetPortState(uint8_t Value) {
    PortState_ = Value;
    return Member::Done();
}

clsAD9834::Reply<> clsAD9834::SetLine(uint8_t Mask, int32_t State) {
    // PortState_ keeps the new level even when the buffer is full and the call returns Failed.
    if (State != 0) PortState_ |= Mask;
    else PortState_ &= static_cast<uint8_t>(~Mask);
    return UpdatePortState();
}

clsAD9834::Reply<> clsAD9834::FSYNC(int32_t State) { return SetLine(FSyncMask_, State); }
clsAD9834::Reply<> clsAD9834::SCLK(int32_t State) { return SetLine(SCLKMask_, State); }
clsAD9834::Reply<> clsAD9834::sData(int32_t State) { return SetLine(SDATAMask_, State); }

clsAD9834::Reply<> clsAD9834::UpdatePortState() {
    if (Count_ >= static_cast<int32_t>(Buffer_.size())) {
        Trace("UpdatePortState", "the byte buffer is full; the line image is dropped");
        return Member::Failed();
    }
    Append(PortState_);
    return Member::Done();
}

void clsAD9834::StartSequence() {
    Count_ = 0;
    Buffer_.fill(0);
}

// Every sequence built here is far below the buffer's size (176 bytes at most).
void clsAD9834::Append(uint8_t Byte) {
    if (Count_ < static_cast<int32_t>(Buffer_.size())) Buffer_[static_cast<size_t>(Count_++)] = Byte;
}

void clsAD9834::AppendGap() {
    for (int I = 0; I < GapBytes; ++I) Append(GapByte);
}

// Appends 34 bytes: one to open the frame, two per bit with the highest bit first, one to close
// it.
void clsAD9834::AppendWord(uint16_t Word) {
    Append(SCLKMask_);  // FSYNC falls, clock high
    for (int Bit = 15; Bit >= 0; --Bit) {
        const bool One = ((Word >> Bit) & 1) != 0;
        // The clock falls with the data held: that edge is where the chip takes the bit.
        Append(One ? static_cast<uint8_t>(SCLKMask_ | SDATAMask_) : SCLKMask_);
        Append(One ? SDATAMask_ : uint8_t{0});
    }
    Append(static_cast<uint8_t>(FSyncMask_ | SCLKMask_));  // FSYNC rises: the word ends
}

bool clsAD9834::SendSequence() {
    // The span covers only the Count_ bytes filled, not the whole array.
    return IFHandler_->UpdateDeviceEX(std::span<const uint8_t>(Buffer_.data(), static_cast<size_t>(Count_)), Count_)
        .Ok();
}

clsAD9834::Reply<> clsAD9834::Initialise() {
    // A nested call reports Done without sending anything.
    if (Initialising_) return Member::Done();
    BusyFlag Guard(Initialising_);
    RestoreSettings();
    if (IFHandler_ == nullptr || !IFHandler_->LetUSB_Device_Name("FT245R USB FIFO")) {
        Trace("Initialise", "the transport has no adapter to name");
        return Member::Failed();
    }
    StartSequence();
    AppendGap();
    AppendWord(static_cast<uint16_t>(ControlWord_));
    AppendGap();
    AppendWord(Phase0Zero);
    AppendGap();
    AppendWord(Phase1Zero);
    AppendGap();
    // Clears RESET only after both phase registers are written: 0x2138 becomes 0x2038.
    AppendWord(static_cast<uint16_t>(ControlWord_ & ~ResetBit));
    AppendGap();
    if (!SendSequence()) {
        Trace("Initialise", "the transport did not take the start-up sequence");
        return Member::Failed();
    }
    // Reached only once the transport has accepted the sequence; a failure leaves the flag as it
    // was.
    Initialised_ = true;
    return Member::Done();
}

clsAD9834::Reply<std::optional<int32_t>> clsAD9834::Write(int32_t F) {
    // Failure is told by an empty value inside a Done reply, not by Failed.
    if (IFHandler_ == nullptr) return Member::Done(std::optional<int32_t>());
    // The word sent comes from CurrentTuningWord_, which must already match F; F itself is only
    // handed back as the result.
    const int32_t W = CurrentTuningWord_;
    // Least significant half first, as B28 requires.
    StartSequence();
    AppendGap();
    AppendWord(static_cast<uint16_t>(ControlWord_ & ~ResetBit));
    AppendGap();
    // For W = 0x12345 the low 14 bits are 0x2345, sent as 0x6345; the upper half is 4, sent as
    // 0x4004.
    AppendWord(static_cast<uint16_t>(Freq0 | (W & HalfMask)));
    AppendGap();
    AppendWord(static_cast<uint16_t>(Freq0 | ((W >> 14) & HalfMask)));
    AppendGap();
    if (!SendSequence()) {
        Trace("SetFrequency", "the transport did not take the frequency sequence");
        return Member::Done(std::optional<int32_t>());
    }
    return Member::Done(std::optional<int32_t>(F));
}
