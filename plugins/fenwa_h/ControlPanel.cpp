/*
 * Keeps the frequency text, the track bar and the filter choice in step with each other and with
 * the oscillator chip. New text runs a handler that moves the bar, and a moved bar runs a handler
 * that rewrites the text and tunes the chip. This circle ends because each setter stores its value
 * before running its handler and returns at once when given the value it already holds. Results of
 * chip writes are ignored, so the panel's state moves on without a device.
 */
#include "plugins/fenwa_h/ControlPanel.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace fenwah {

// Blanks are skipped only in front, and a sign may come before the hexadecimal prefix: "-$10"
// gives -16, while "12 " gives nullopt.
std::optional<int32_t> StrToInt(std::string_view Text) {
    size_t At = 0;
    while (At < Text.size() && Text[At] == ' ') ++At;
    bool Negative = false;
    if (At < Text.size() && (Text[At] == '-' || Text[At] == '+')) Negative = Text[At++] == '-';
    int Base = 10;
    if (At < Text.size() && Text[At] == '$') {
        Base = 16;
        ++At;
    } else if (At + 1 < Text.size() && Text[At] == '0' && (Text[At + 1] == 'x' || Text[At + 1] == 'X')) {
        Base = 16;
        At += 2;
    }
    // Catches the empty text, a lone sign and a bare "$" or "0x".
    if (At == Text.size()) return std::nullopt;
    int64_t Value = 0;
    for (; At < Text.size(); ++At) {
        const unsigned char C = static_cast<unsigned char>(Text[At]);
        int Digit;
        if (std::isdigit(C)) Digit = C - '0';
        else if (Base == 16 && std::isxdigit(C)) Digit = std::tolower(C) - 'a' + 10;
        else return std::nullopt;
        Value = Value * Base + Digit;
        // Checked at every digit, so Value cannot overflow however long the text is. The bound is
        // 2147483648, one above the maximum, to let -2147483648 through; without the minus sign
        // the check after the loop rejects it.
        if (Value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
    }
    if (Negative) Value = -Value;
    if (Value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(Value);
}

TGuiControlPanel::TGuiControlPanel(Dss& Chip, const FenwaEdition& Edition)
    : Chip_(Chip), Edition_(Edition), TrackMaximum_(Chip.DssMaxFrequency()), FilterItem_(Edition.InitialFilterItem) {}

void TGuiControlPanel::ShowFrequency(int32_t Hz) {
    SetEditText(std::to_string(static_cast<uint32_t>(Hz)));
    SetTrackPosition(Hz);
    Notify();
}

void TGuiControlPanel::SetEditText(std::string Text) {
    if (Text == EditText_) return;
    EditText_ = std::move(Text);
    FrequencyEditChange();
    Notify();
}

void TGuiControlPanel::SetTrackPosition(int64_t Position) {
    const auto Clamped = static_cast<int32_t>(std::clamp<int64_t>(Position, 0, TrackMaximum_));
    if (Clamped == TrackPosition_) return;
    TrackPosition_ = Clamped;
    FrequencyTrackBarChange();
    Notify();
}

void TGuiControlPanel::FrequencyTrackBarChange() {
    const int32_t P = TrackPosition_;
    SetEditText(std::to_string(P));
    Chip_.DssSetFrequency(0, P);
    Chip_.DssSetFrequency(1, P);
    // The host hears of each bar move, those it caused through ShowFrequency included. Both
    // registers have been sent by then.
    if (HostCallback) HostCallback(-1, EXTIO_STATUS_LO_CHANGED, 0.0f, nullptr);
    if (AutoFilter_) {
        const int32_t Code = Chip_.DssFilterForFrequency(P);
        Chip_.DssSelectFilter(static_cast<uint8_t>(Code));
        FilterItem_ = Code;
    }
}

// Text that is no number leaves bar and chip alone, so half-typed input can stand. With a top
// frequency of 75000000, typing 80000000 moves the bar to 75000000 and the text follows.
void TGuiControlPanel::FrequencyEditChange() {
    const auto Number = StrToInt(EditText_);
    if (!Number) return;
    const int64_t Wanted = *Number;
    const int64_t Limited = std::min<int64_t>(Wanted, Chip_.DssMaxFrequency());
    SetTrackPosition(Limited);
    // A clamped number with the bar already at its limit changes no position; the text would
    // then keep showing a frequency the chip is not set to.
    if (Wanted != std::clamp<int64_t>(Wanted, 0, TrackMaximum_)) SetEditText(std::to_string(TrackPosition_));
}

void TGuiControlPanel::UserClicksArrow(bool Up) {
    UpDownPosition_ = std::clamp(UpDownPosition_ + (Up ? 5 : -5), 0, 100);
    const bool Upward = UpDownPosition_ >= 50;
    // Back to the middle at once: an arrow left off it by a failed click would read the next
    // click's direction wrongly.
    UpDownPosition_ = 50;
    // The step starts from the text, not the bar.
    const auto Number = StrToInt(EditText_);
    if (!Number) {
        if (InvalidInteger) InvalidInteger("'" + EditText_ + "' is not a valid integer value.");
        return;
    }
    const int64_t N = std::clamp<int64_t>(int64_t{*Number} + (Upward ? 1 : -1), 0, Chip_.DssMaxFrequency());
    SetEditText(std::to_string(N));
    SetTrackPosition(N);
}

// Index doubles as the filter code. Picks are ignored while automatic selection keeps the list
// disabled.
void TGuiControlPanel::UserPicksFilter(int Index) {
    if (!FilterListEnabled_ || Index < 0 || Index > 7) return;
    FilterItem_ = Index;
    FilterComboBoxChange();
    Notify();
}

void TGuiControlPanel::FilterComboBoxChange() { Chip_.DssSelectFilter(static_cast<uint8_t>(FilterItem_)); }

// Checking the box picks the filter for the present frequency at once; clearing it keeps that
// filter and only opens the list.
void TGuiControlPanel::UserSetsAutoFilter(bool Checked) {
    AutoFilter_ = Checked;
    if (Checked) {
        const int32_t Code = Chip_.DssFilterForFrequency(TrackPosition_);
        Chip_.DssSelectFilter(static_cast<uint8_t>(Code));
        FilterItem_ = Code;
        FilterListEnabled_ = false;
    } else {
        FilterListEnabled_ = true;
    }
    Notify();
}

void TGuiControlPanel::UserSetsDac(bool Checked) {
    Dac_ = Checked;
    Chip_.DssSetDacOutput(Checked);
    Notify();
}

void TGuiControlPanel::UserSetsStayOnTop(bool Checked) {
    StayOnTop_ = Checked;
    Notify();
}

void TGuiControlPanel::UserMovesAlphaBar(int Position) {
    Alpha_ = std::clamp(Position, 32, 255);
    Notify();
}

}  // namespace fenwah
