#pragma once
// The text-command oscillator, for a receiver tuned by a command line instead of a
// synthesiser chip: each frequency goes to the transport as "FRQ ", the frequency in whole
// hertz and CR LF, one byte at a time through Send. It offers the members of the AD9851
// oscillator so a tuning core can drive it like any other; no receiver model selects it.
// Frequencies in 0.1 Hz unless marked Hz.
#include <cstdint>
#include <optional>
#include <string>

#include "hardware/DDSChipOscillator.h"

class clsWJ8712 : public DDSChipOscillator {
public:
    clsWJ8712();

    // Kept with the settings only.
    Reply<bool> AutoRefresh() const override { return Member::Done(AutoRefresh_); }
    Reply<> LetAutoRefresh(bool Value) override;
    // Sends the last command again: a text receiver has no tuning word to repeat. Nothing
    // while CMDOutActive or before the first command.
    Reply<> Refresh() override;
    // Restores the settings, rests the lines (where the transport has them) and sets the
    // frequency 0 (sent from the second call on). A nested call returns at once.
    Reply<> Initialise() override;

    // The command for a frequency in 0.1 Hz: the fraction of a hertz is dropped.
    static std::string Command(int32_t Frequency);

protected:
    // SetFrequency clamps to MaxFreq only and leaves the word alone; this sends the command.
    // Failed when the transport lacks Send or did not take a byte.
    Reply<std::optional<int32_t>> Write(int32_t F) override;

private:
    bool SendText(const std::string& Text);

    std::string LastCommand_;
};
