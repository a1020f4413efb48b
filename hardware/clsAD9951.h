#pragma once
// The AD9951 oscillator: instruction bytes and register contents shifted in most significant
// bit first, taken into effect by the I/O-update line. Initialising resets the chip and writes
// its control registers CFR1 and CFR2; a frequency goes into FTW0. Frequencies in 0.1 Hz
// unless marked Hz.
#include <cstdint>
#include <optional>

#include "hardware/DDSChipOscillator.h"

class clsAD9951 : public DDSChipOscillator {
public:
    clsAD9951();

    // Stored only (the main window's calibration input).
    Reply<bool> CalibMode() const override { return Member::Done(CalibMode_); }
    Reply<> LetCalibMode(bool Value) override;
    // A negative value is stored as 0.
    Reply<> LetMinFreq(double Value) override;
    // Lines at rest, then InitialiseChip. The settings are restored by the first Initialise
    // after a set-up names the section, not by later ones: Refresh runs Initialise every few
    // seconds and would undo a clock applied since. Failed when the transport lacks or fails
    // a member; a nested call returns at once.
    Reply<> Initialise() override;
    // ResetDevice, CFR1, UpdateDevice, CFR2, UpdateDevice.
    Reply<> InitialiseChip() override;
    // Initialise, then the last requested frequency again; CMDOutActive is not involved.
    Reply<> Refresh() override;
    // Last byte of CFR2 for a clock: the VCO's high range (250 to 400 MHz) above 250 MHz.
    static uint8_t CFR2LastByte(double ClockHz);

protected:
    // Both limits recomputed around BaseFrequency; a value that does not fit leaves its limit.
    bool ClockLimits() override;
    bool BaseLimits() override;
    // SetFrequency clamps to the range both ways; this writes FTW0 (a failing transport call
    // is skipped) and gives F.
    Reply<std::optional<int32_t>> Write(int32_t F) override;

private:
    bool CalibMode_ = false;
};
