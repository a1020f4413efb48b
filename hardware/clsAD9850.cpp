#include "hardware/clsAD9850.h"

#include <array>

clsAD9850::clsAD9850()
    : AD985xOscillator({"clsAD9850", 100000000, 4294967296.0, LimitType::Int32, true, ClampType::MaxOnly, true}, 0,
                       false) {}

AD985xOscillator::AD985xOscillator(const ChipTraits& Traits, uint8_t ControlByte, bool RestoresEveryInitialise)
    : DDSChipOscillator(Traits), ControlByte_(ControlByte), RestoresEveryInitialise_(RestoresEveryInitialise) {}

AD985xOscillator::Reply<> AD985xOscillator::LetAutoRefresh(bool Value) {
    AutoRefresh_ = Value;
    return Member::Done();
}

namespace {

// The word least significant byte first, then the control byte (power up, phase 0).
std::array<uint8_t, 5> Frame(int32_t Word, uint8_t ControlByte) {
    const auto W = static_cast<uint32_t>(Word);
    return {static_cast<uint8_t>(W), static_cast<uint8_t>(W >> 8), static_cast<uint8_t>(W >> 16),
            static_cast<uint8_t>(W >> 24), ControlByte};
}

}  // namespace

AD985xOscillator::Reply<> AD985xOscillator::Refresh() {
    if (CMDOutActive_) return Member::Done();
    BusyFlag Active(CMDOutActive_);
    clsDDSInterface* T = IFHandler_;
    if (T == nullptr) return Member::Done();
    for (uint8_t Byte : Frame(CurrentTuningWord_, ControlByte_)) {
        if (!T->Out8LSB(Byte)) {
            Trace("Refresh", "the transport did not take the word");
            return Member::Failed();
        }
    }
    // The rise after the low step loads the word; the line is left high.
    if (!T->IOUPD(1) || !T->IOUPD(0) || !T->IOUPD(1)) {
        Trace("Refresh", "the transport did not take the update pulse");
        return Member::Failed();
    }
    return Member::Done();
}

AD985xOscillator::Reply<> AD985xOscillator::Initialise() {
    if (Initialising_) return Member::Done();
    BusyFlag Guard(Initialising_);
    if (TakeRestorePending() || RestoresEveryInitialise_) RestoreSettings();
    clsDDSInterface* T = IFHandler_;
    if (T == nullptr || !T->sData(0) || !T->SCLCK(0) || !T->IOUPD(0) || !T->IOUPD(1) || !T->IOUPD(0)) {
        Trace("Initialise", "the transport did not take the lines");
        return Member::Failed();
    }
    // Once initialised, the chip keeps the word it has: a word of 0 would stop its output until
    // the caller's next frequency, which follows at once anyway.
    if (Initialised_) {
        if (Write(0).Failed()) return Member::Failed();
    } else if (SetFrequency(0).Failed()) {
        return Member::Failed();
    }
    Initialised_ = true;
    return Member::Done();
}

AD985xOscillator::Reply<std::optional<int32_t>> AD985xOscillator::Write(int32_t F) {
    const auto Bytes = Frame(CurrentTuningWord_, ControlByte_);
    if (IFHandler_ == nullptr || !IFHandler_->SendSeqLSB(Bytes, static_cast<int32_t>(Bytes.size()))) {
        Trace("SetFrequency", "the transport did not take the frame");
        return Member::Failed();
    }
    return Member::Done(std::optional<int32_t>(F));
}
