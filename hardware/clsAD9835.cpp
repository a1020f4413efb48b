#include "hardware/clsAD9835.h"

#include <array>

clsAD9835::clsAD9835()
    : DDSChipOscillator({"clsAD9835", 5000000, 4294967296.0, LimitType::Int32, false, ClampType::BothWays, true}) {}

clsAD9835::Reply<> clsAD9835::Initialise() {
    if (Initialising_) return Member::Done();
    BusyFlag Guard(Initialising_);
    RestoreSettings();
    clsDDSInterface* T = IFHandler_;
    // Lines low, one FSYNC pulse, clock left high.
    bool Ok = T != nullptr && T->sData(0) && T->SCLCK(0) && T->IOUPD(0) && T->IOUPD(1) && T->sData(0) &&
              T->SCLCK(1);
    // Sleep, reset and clear all set; all cleared (the chip runs); SYNC and SELSRC cleared.
    for (uint8_t Command : std::array<uint8_t, 3>{0xF8, 0xC0, 0x80}) {
        Ok = Ok && T->IOUPD(0) && T->Out8(Command) && T->Out8(0) && T->IOUPD(1);
    }
    if (!Ok) {
        Trace("Initialise", "the transport did not take the control words");
        return Member::Failed();
    }
    Initialised_ = true;
    return Member::Done();
}

clsAD9835::Reply<std::optional<int32_t>> clsAD9835::Write(int32_t F) {
    clsDDSInterface* T = IFHandler_;
    if (T == nullptr) return Member::Done(std::optional<int32_t>());
    const auto U = static_cast<uint32_t>(CurrentTuningWord_);
    // Command 3 parks a byte in the defer register, command 2 writes it with the next byte
    // into FREQ0: addresses 3 and 2 take the upper half, 1 and 0 the lower.
    const std::array<int32_t, 6> Words = {
        0x8000, 0xC000,
        static_cast<int32_t>(0x3300 | (U >> 24)), static_cast<int32_t>(0x2200 | ((U >> 16) & 0xFF)),
        static_cast<int32_t>(0x3100 | ((U >> 8) & 0xFF)), static_cast<int32_t>(0x2000 | (U & 0xFF)),
    };
    bool Ok = true;
    for (int32_t Data : Words) Ok = Ok && T->Out16(Data);
    if (!Ok || !T->UpdateDevice()) {
        Trace("SetFrequency", "the transport did not take the frequency words");
        return Member::Done(std::optional<int32_t>());
    }
    return Member::Done(std::optional<int32_t>(F));
}
