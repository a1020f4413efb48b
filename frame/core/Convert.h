#pragma once
// Checked conversions for stored settings and user text, and plain number text.
// Texts use "." as the decimal point whatever the locale. Conversions to integers round to
// nearest, ties to even; a result outside the target type, or a text that is not a number,
// gives nullopt instead of an error.
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A number: optional blanks (spaces, tabs), an optional sign, digits with an optional "." and
// fraction (at least one digit in all), an optional exponent ("e" or "E", optional sign, digits),
// optional blanks. Nothing else: "", "abc", "1,5", "inf", "0x10" give nullopt.
std::optional<double> ToDouble(std::string_view Text);

// ToDouble rounded half to even into 32 bits: "2.5" -> 2, "3.5" -> 4, "-1.5" -> -2.
std::optional<int32_t> ToLong(std::string_view Text);

// ToDouble rounded half to even into 16 bits.
std::optional<int16_t> ToInteger(std::string_view Text);

// "True" / "False" in any letter case (blanks around allowed), or a number: 0 false, other true.
std::optional<bool> ToBool(std::string_view Text);

// "True" or "False", as settings store Booleans.
std::string BoolText(bool Value);

// Value rounded half to even; nullopt for NaN and for results outside 32 bits.
std::optional<int32_t> CLng(double Value);

// The largest integer not above Value ("Int"); saturates at the 32-bit limits, NaN gives 0.
int32_t IntFloor(double Value);

// Plain decimal text without a leading blank: integers in full; doubles with up to 15
// significant digits and singles with up to 7, switching to an exponent ("1e+15", "1e-05")
// only for very large or small values. Negative zero shows as "0". ToDouble reads it back.
std::string Str(double Value);
std::string Str(float Value);
template <std::integral T>
std::string Str(T Value) {
    return std::to_string(Value);
}
