#pragma once
// The AD9835 oscillator: 16-bit words, most significant bit first, each framed by FSYNC held
// low; the transport's update line serves as FSYNC. A frequency is written into FREQ0 with
// six words through the chip's defer register. Frequencies in 0.1 Hz unless marked Hz.
#include <cstdint>
#include <optional>

#include "hardware/DDSChipOscillator.h"

class clsAD9835 : public DDSChipOscillator {
public:
    clsAD9835();

    // Writes the tuning core's current oscillator frequency again. Nothing while CMDOutActive
    // or without a tuning core.
    Reply<> Refresh() override;
    // Restores the settings, brings the lines to rest and writes the three control words
    // (reset, run, FREQ0 and PHASE0 selected). Failed when the transport lacks or fails a
    // member; a nested call returns at once.
    Reply<> Initialise() override;
    // Clamps to the range and writes FREQ0. Empty before Initialise, without a transport, when
    // the word does not fit (half the clock or more) and when a transport call fails; the
    // transport calls after a failing one are not made. A nested call returns its argument.
    Reply<std::optional<int32_t>> SetFrequency(int32_t FrequencyToSet) override;

private:
    bool Initialising = false;
    bool Setting = false;
};
