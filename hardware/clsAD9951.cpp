/*
 * Drives the oscillator chip by sending register frames through the transport and following them
 * with an update. Initialise settles the lines and then has InitialiseChip reset the chip and load
 * its control registers; Write sends the tuning word that the base class left in
 * CurrentTuningWord_. Refresh runs both in that order, because the reset comes before the
 * frequency.
 */
#include "hardware/clsAD9951.h"

#include <array>

#include "frame/core/Convert.h"

clsAD9951::clsAD9951()
    : DDSChipOscillator({"clsAD9951", 360096000, 4294967296.0, LimitType::Int32, false, ClampType::BothWays, true}) {}

clsAD9951::Reply<> clsAD9951::LetCalibMode(bool Value) {
    CalibMode_ = Value;
    return Member::Done();
}

clsAD9951::Reply<> clsAD9951::LetMinFreq(double Value) {
    return DDSChipOscillator::LetMinFreq(Value < 0 ? 0.0 : Value);
}

bool clsAD9951::ClockLimits() {
    BaseLimits();
    return true;
}

// HalfSpan and BaseFrequency_ are in Hz, so the factor 10 gives limits in 0.1 Hz. With a base of 0
// the lower limit comes out negative, and LetMinFreq stores it as 0.
bool clsAD9951::BaseLimits() {
    const double H = HalfSpan();
    StoreMaxFreq((H + BaseFrequency_) * 10);
    if (const auto Min = CLng((BaseFrequency_ - H) * 10)) LetMinFreq(*Min);
    return true;
}

uint8_t clsAD9951::CFR2LastByte(double ClockHz) {
    // Multiplier 8 (bits 7-3), charge pump current 3 (bits 1-0), VCO range (bit 2).
    constexpr double VCOHighRangeFrom = 250000000;  // Hz
    // 0x47 is 01000 1 11 in bits: multiplier 8, high range, current 3. 0x43 differs in bit 2
    // alone, and exactly 250 MHz still gets it.
    return ClockHz > VCOHighRangeFrom ? 0x47 : 0x43;
}

clsAD9951::Reply<> clsAD9951::Initialise() {
    if (Initialising_) return Member::Done();
    BusyFlag Guard(Initialising_);
    if (TakeRestorePending()) RestoreSettings();
    clsDDSInterface* T = IFHandler_;
    if (T == nullptr || !T->sData(0) || !T->SCLCK(0) || !T->IOUPD(1)) {
        Trace("Initialise", "the transport did not take the lines");
        return Member::Failed();
    }
    // On failure Initialised_ keeps its earlier value.
    if (!InitialiseChip()) return Member::Failed();
    Initialised_ = true;
    return Member::Done();
}

clsAD9951::Reply<> clsAD9951::InitialiseChip() {
    clsDDSInterface* T = IFHandler_;
    // Instruction 00 writes CFR1, 01 writes CFR2.
    const std::array<uint8_t, 5> CFR1 = {0x00, 0x00, 0x00, 0x02, 0x02};
    const std::array<uint8_t, 4> CFR2 = {0x01, 0x00, 0x00, CFR2LastByte(ClkIn().Value())};
    if (T == nullptr || !T->ResetDevice() || !T->SendSeqMSB(CFR1, static_cast<int32_t>(CFR1.size())) ||
        !T->UpdateDevice() || !T->SendSeqMSB(CFR2, static_cast<int32_t>(CFR2.size())) || !T->UpdateDevice()) {
        Trace("InitialiseChip", "the transport did not take the control registers");
        return Member::Failed();
    }
    return Member::Done();
}

clsAD9951::Reply<> clsAD9951::Refresh() {
    if (!Initialise()) return Member::Failed();
    return SetFrequency(LastRequested_).Failed() ? Member::Failed() : Member::Done();
}

clsAD9951::Reply<std::optional<int32_t>> clsAD9951::Write(int32_t F) {
    // The unsigned copy keeps the bit pattern of words above 0x7FFFFFFF, which are negative as
    // int32_t. The word 0x12345678 goes out as 04 12 34 56 78.
    const auto U = static_cast<uint32_t>(CurrentTuningWord_);
    // Instruction 04 writes FTW0, most significant byte first.
    const std::array<uint8_t, 5> FTW0 = {0x04, static_cast<uint8_t>(U >> 24), static_cast<uint8_t>(U >> 16),
                                         static_cast<uint8_t>(U >> 8), static_cast<uint8_t>(U)};
    clsDDSInterface* T = IFHandler_;
    const bool Sent = T != nullptr && T->SendSeqMSB(FTW0, static_cast<int32_t>(FTW0.size())).Ok();
    const bool Updated = T != nullptr && T->UpdateDevice().Ok();
    if (!Sent || !Updated) Trace("SetFrequency", "the transport did not take the frequency word");
    return Member::Done(std::optional<int32_t>(F));
}
