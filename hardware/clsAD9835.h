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
    Reply<> Refresh() override { return RefreshFromTuningCore(); }
    // Restores the settings, brings the lines to rest and writes the three control words
    // (reset, run, FREQ0 and PHASE0 selected). Failed when the transport lacks or fails a
    // member; a nested call returns at once.
    Reply<> Initialise() override;

protected:
    // SetFrequency clamps to the range both ways; this writes FREQ0. Empty without a
    // transport and when a transport call fails; the calls after a failing one are not made.
    Reply<std::optional<int32_t>> Write(int32_t F) override;
};
