#pragma once
// Small stateless helpers: darkening a colour, right-aligning text in a fixed width.
#include <cstdint>
#include <string>
#include <string_view>

namespace PublicFuncs {

// Colour (0x00BBGGRR) with each of red, green and blue scaled by Percent / 100, rounded to
// the nearest integer (ties to even) and cut to its low 8 bits. Percent 100 returns any
// colour below 0x1000000 unchanged.
int32_t ShadeColour(int32_t Colour, int16_t Percent);

// Text without leading and trailing blanks, preceded by (Width - its length) copies of the
// first character of PadChar. A Width shorter than the trimmed text, or an empty PadChar,
// pads nothing: the trimmed text comes back whole.
std::string PadLeft(std::string_view Text, int32_t Width, std::string_view PadChar);

// PadLeft of the absolute value of Value written as plain decimal text (see Str).
std::string PadLeftNumber(double Value, int32_t Width, std::string_view PadChar);

}  // namespace PublicFuncs
