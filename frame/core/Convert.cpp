#include "frame/core/Convert.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

std::string_view TrimBlanks(std::string_view Text) {
    while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
    return Text;
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Checks the number grammar before handing the text to from_chars, which on its own would
// also take "inf", "nan" and hexadecimal forms.
bool IsPlainNumber(std::string_view Text) {
    // At least one digit is needed on either side of the point: "5." and ".5" pass, "." does not.
    std::size_t I = 0;
    bool Digits = false;
    while (I < Text.size() && IsDigit(Text[I])) { ++I; Digits = true; }
    if (I < Text.size() && Text[I] == '.') {
        ++I;
        while (I < Text.size() && IsDigit(Text[I])) { ++I; Digits = true; }
    }
    if (!Digits) return false;
    if (I < Text.size() && (Text[I] == 'e' || Text[I] == 'E')) {
        ++I;
        if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) ++I;
        bool ExponentDigits = false;
        while (I < Text.size() && IsDigit(Text[I])) { ++I; ExponentDigits = true; }
        // An exponent mark without digits, as in "2e" or "2e+", makes the whole text no number.
        if (!ExponentDigits) return false;
    }
    return I == Text.size();
}

// to_chars, unlike printf, writes "." whatever the process locale is.
std::string NumberText(double Value, int Precision) {
    if (Value == 0.0) return "0";  // also for -0
    char Buffer[48];
    const auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, Value,
                                            std::chars_format::general, Precision);
    if (Error != std::errc{}) return "0";
    return std::string(Buffer, End);
}

}  // namespace

std::optional<double> ToDouble(std::string_view Text) {
    Text = TrimBlanks(Text);
    bool Negative = false;
    // from_chars takes no leading "+", so the sign is removed here and applied at the end. Only
    // one is removed, so "+-5" fails the grammar check.
    if (!Text.empty() && (Text.front() == '+' || Text.front() == '-')) {
        Negative = Text.front() == '-';
        Text.remove_prefix(1);
    }
    if (!IsPlainNumber(Text)) return std::nullopt;
    double Value = 0.0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    // Out of range (beyond about 1e308 or below 1e-308) is no number a setting holds.
    if (Error != std::errc{} || End != Text.data() + Text.size()) return std::nullopt;
    return Negative ? -Value : Value;
}

std::optional<int32_t> ToLong(std::string_view Text) {
    const std::optional<double> Value = ToDouble(Text);
    if (!Value) return std::nullopt;
    return CLng(*Value);
}

std::optional<int16_t> ToInteger(std::string_view Text) {
    const std::optional<int32_t> Value = ToLong(Text);
    // The range is checked after rounding: "32767.4" gives 32767, while "32767.5" rounds to 32768
    // and is refused.
    if (!Value || *Value < std::numeric_limits<int16_t>::min() ||
        *Value > std::numeric_limits<int16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int16_t>(*Value);
}

std::optional<bool> ToBool(std::string_view Text) {
    const std::string_view Trimmed = TrimBlanks(Text);
    // Only the text is folded to lower case, so Word has to be passed in lower case.
    auto Equals = [Trimmed](std::string_view Word) {
        if (Trimmed.size() != Word.size()) return false;
        for (std::size_t I = 0; I < Word.size(); ++I) {
            char C = Trimmed[I];
            if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
            if (C != Word[I]) return false;
        }
        return true;
    };
    if (Equals("true")) return true;
    if (Equals("false")) return false;
    const std::optional<double> Value = ToDouble(Trimmed);
    if (!Value) return std::nullopt;
    // The number is not rounded first, so "0.4" is true.
    return *Value != 0.0;
}

std::string BoolText(bool Value) { return Value ? "True" : "False"; }

std::optional<int32_t> CLng(double Value) {
    if (std::isnan(Value)) return std::nullopt;
    const double Rounded = std::nearbyint(Value);
    // Casting an out-of-range double to an integer is undefined, so the limits, both exact as
    // doubles, are compared first.
    if (Rounded < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
        Rounded > static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<int32_t>(Rounded);
}

int32_t IntFloor(double Value) {
    // NaN compares false with both limits and would otherwise reach the cast.
    if (std::isnan(Value)) return 0;
    const double Floor = std::floor(Value);
    if (Floor <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    if (Floor >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(Floor);
}

std::string Str(double Value) { return NumberText(Value, 15); }

// Seven digits hide the noise of widening: 0.1f is about 0.100000001490116 as a double and still
// reads "0.1".
std::string Str(float Value) { return NumberText(static_cast<double>(Value), 7); }
