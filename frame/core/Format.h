#pragma once
// Number formatting with display patterns, independent of the locale ("." and "," always).
//
// Pattern characters:
//   "0"  a digit always shown
//   "#"  a digit shown only when significant (leading integer zeros and trailing decimal zeros
//        at "#" places are left out; "####" shows 0 as "")
//   "."  the decimal point (the first one); always shown when the pattern has it
//   ","  in the integer part: thousands grouping with ","; never copied itself
//   "%"  multiplies the value by 100 and is copied
//   any other character is copied unchanged, also among digit places ("#0 000 000 Hz").
// Integer digits fill the integer places from the right; digits beyond the places go before the
// first place, so a number never loses digits; with no integer places at all ("%", ".00") the
// integer digits stand at the start. As many integer digits are shown as there are
// places from the first "0" on. With grouping, the grouped digits stand at the first place.
//
// Rounding: the value is taken to 15 significant digits (what a double reliably holds), then
// rounded to the pattern's decimals half away from zero: Format(2.5, "0") = "3",
// Format(-2.5, "0") = "-3", Format(2.675, "0.00") = "2.68".
// A minus stands in front of the whole text for a negative value, but not when every shown
// digit is zero: Format(-0.01, "0") = "0".
// An empty pattern gives Str(Value). Not a number gives "NaN"; infinities give "Infinity"
// and "-Infinity".
#include <string>
#include <string_view>

std::string Format(double Value, std::string_view Pattern);
