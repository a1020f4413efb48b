#pragma once
// The AD9850 oscillator, and the design it shares with the AD9851: a 32-bit tuning word and
// one control byte, 40 bits shifted in least significant bit first and taken over by the
// rising edge of the frequency-update line (IOUPD). Frequencies in 0.1 Hz unless marked Hz.
#include <cstdint>
#include <optional>

#include "hardware/DDSChipOscillator.h"

class AD985xOscillator : public DDSChipOscillator {
public:
    // Kept with the settings only.
    Reply<bool> AutoRefresh() const override { return Member::Done(AutoRefresh_); }
    Reply<> LetAutoRefresh(bool Value) override;
    // Sends CurrentTuningWord again: its bytes and the control byte through Out8LSB, then
    // IOUPD 1, 0, 1. Nothing while CMDOutActive; nothing without a transport.
    Reply<> Refresh() override;
    // Lines at rest and one pulse on the update line, then the frequency 0 (written from the
    // second call on). Restores the settings first: the AD9851 every time, the AD9850 once per
    // set-up, so a clock applied since (a calibration try) outlives a hardware reset. Failed
    // when the transport lacks or fails a member; a nested call returns at once.
    Reply<> Initialise() override;

protected:
    AD985xOscillator(const ChipTraits& Traits, uint8_t ControlByte, bool RestoresEveryInitialise);

    // SetFrequency clamps to MaxFreq only; this writes the word through SendSeqLSB. Failed
    // when the transport did not take the frame.
    Reply<std::optional<int32_t>> Write(int32_t F) override;

private:
    uint8_t ControlByte_;
    bool RestoresEveryInitialise_;
};

class clsAD9850 : public AD985xOscillator {
public:
    clsAD9850();
};
