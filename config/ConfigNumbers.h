#pragma once
// How the configuration window writes numbers into its boxes and reads them back. Both
// directions use "." whatever the locale, so every box reads back what the window wrote.
//
//  - LeadingNumber: blanks, tabs and line ends anywhere are ignored; the longest leading part
//    that forms a number (sign, digits, one ".", exponent, or "&H" and hexadecimal digits) is
//    taken; no leading number reads 0. It never fails, but the result may be infinite
//    ("1e999"), which the callers treat as out of range.
//  - StrictNumber: the whole text must be a number (blanks only around it), decimal or "&H"
//    and hexadecimal digits; nullopt otherwise, and for results that are not finite.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ConfigNumbers {

double LeadingNumber(std::string_view Text);
std::optional<double> StrictNumber(std::string_view Text);

// Value rounded half to even into 32 bits; nullopt when not finite or out of range.
std::optional<int32_t> ToInt32(double Value);

// Whole hertz in groups of three, at least seven digits: 455000 -> "0 455 000".
std::string FrequencyText(double Hz);
// Seconds with nine decimals: 5e-6 -> "0.000005000".
std::string BitPeriodText(double Seconds);
// "&H" and the upper-case hexadecimal address: 888 -> "&H378".
std::string PortAddressText(int32_t Address);

// The list position of a power-of-two multiplier: the rounded base-2 logarithm, -1 when the
// value is 0 or less or the position lies beyond Last.
int MultiplierPosition(double Value, int Last);

}  // namespace ConfigNumbers
