/*
 * Renders a number through a display pattern in two stages. Format splits the pattern at its first
 * point, counts the decimal places and has RoundedDigits turn the absolute value into two plain
 * digit strings. IntegerPart and FractionPart then merge those strings with the pattern's places
 * and literal characters. Rounding is finished before any layout begins, so the layout functions
 * only choose and place digits, and the minus depends on the rounded digits as well as on the
 * value.
 */
#include "frame/core/Format.h"

#include "frame/core/Convert.h"

#include <charconv>
#include <cmath>

namespace {

constexpr int SignificantDigits = 15;

bool IsPlace(char C) { return C == '0' || C == '#'; }

// |Value| rounded half away from zero to Decimals decimals, as integer digits (no leading
// zeros, "" for zero) and exactly Decimals fraction digits.
void RoundedDigits(double Value, int Decimals, std::string& IntDigits, std::string& FracDigits) {
    // to_chars writes "." whatever the process locale: d.dddddddddddddde[+-]xx
    char Buffer[64];
    // One digit stands before the point, so 14 decimals make 15 significant digits. This first
    // rounding turns the double nearest 2.675, which lies slightly below it, into
    // 2.67500000000000, so that the second one can take it up to 2.68.
    const auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, std::fabs(Value),
                                            std::chars_format::scientific, SignificantDigits - 1);
    const char* const Stop = Error == std::errc{} ? End : Buffer;
    std::string Mantissa;
    const char* P = Buffer;
    for (; P != Stop && *P != 'e'; ++P) {
        if (*P != '.') Mantissa.push_back(*P);
    }
    int Exponent = 0;
    // from_chars accepts a minus but not a plus, so a plus is stepped over.
    if (P != Stop) std::from_chars(P + (P[1] == '+' ? 2 : 1), Stop, Exponent);
    if (Mantissa.empty()) Mantissa.push_back('0');

    // Mantissa holds 0.Mantissa x 10^(Exponent + 1); keep the digits down to 10^-Decimals.
    const long Keep = static_cast<long>(Exponent) + 1 + Decimals;
    std::string Digits;  // the value x 10^Decimals as an integer
    // With Keep below 0 the value is under a tenth of the last place and no digit is left: 0.001
    // without decimals has Keep -2. With Keep 0 the first mantissa digit alone decides: 0.5
    // without decimals becomes "1".
    if (Keep >= 0) {
        for (long I = 0; I < Keep; ++I) {
            const auto Index = static_cast<std::size_t>(I);
            Digits.push_back(Index < Mantissa.size() ? Mantissa[Index] : '0');
        }
        const char Next = Keep < static_cast<long>(Mantissa.size())
                              ? Mantissa[static_cast<std::size_t>(Keep)]
                              : '0';
        if (Next >= '5') {
            std::size_t I = Digits.size();
            for (;;) {
                // The carry ran through nines only: 9.99 at one decimal goes from "99" to "00" and
                // then "100", which splits into "10" and "0".
                if (I == 0) {
                    Digits.insert(Digits.begin(), '1');
                    break;
                }
                --I;
                if (Digits[I] == '9') {
                    Digits[I] = '0';
                } else {
                    ++Digits[I];
                    break;
                }
            }
        }
    }
    // Small values need leading zeros to fill the fraction: 0.05 at two decimals yields "5",
    // padded to "05".
    if (Digits.size() < static_cast<std::size_t>(Decimals)) {
        Digits.insert(0, static_cast<std::size_t>(Decimals) - Digits.size(), '0');
    }
    const std::size_t IntLength = Digits.size() - static_cast<std::size_t>(Decimals);
    IntDigits = Digits.substr(0, IntLength);
    FracDigits = Digits.substr(IntLength);
    const auto FirstNonZero = IntDigits.find_first_not_of('0');
    IntDigits.erase(0, FirstNonZero == std::string::npos ? IntDigits.size() : FirstNonZero);
}

std::string Grouped(const std::string& Digits) {
    std::string Result;
    for (std::size_t I = 0; I < Digits.size(); ++I) {
        // A comma goes in wherever a multiple of three digits is still to come; I > 0 prevents one
        // at the front of "123".
        if (I > 0 && (Digits.size() - I) % 3 == 0) Result.push_back(',');
        Result.push_back(Digits[I]);
    }
    return Result;
}

std::string IntegerPart(std::string_view Pattern, const std::string& IntDigits) {
    bool Grouping = false;
    std::size_t Places = 0;
    std::size_t MinDigits = 0;
    for (const char C : Pattern) {
        if (C == ',') Grouping = true;
        if (!IsPlace(C)) continue;
        ++Places;
        if (C == '0' && MinDigits == 0) MinDigits = 1;  // from the first "0" on
        else if (MinDigits > 0) ++MinDigits;
    }
    std::string Digits = IntDigits;
    // For "#0 000" MinDigits is 4, so 5 becomes "0005" and shows as "0 005".
    if (Digits.size() < MinDigits) Digits.insert(0, MinDigits - Digits.size(), '0');

    std::string Result;
    if (Places == 0) {
        // No digit places at all ("%", ".00"): the digits still show, at the start.
        Result = Digits;
        for (const char C : Pattern) {
            if (C != ',') Result.push_back(C);
        }
        return Result;
    }
    // Grouped digits vary in length, so they go out whole at the first place and the remaining
    // places yield nothing; other literals stay where they stand.
    if (Grouping) {
        bool Placed = false;
        for (const char C : Pattern) {
            if (IsPlace(C)) {
                if (!Placed) Result.append(Grouped(Digits));
                Placed = true;
            } else if (C != ',') {
                Result.push_back(C);
            }
        }
        return Result;
    }

    // Place k, counted from the right from 0, shows digit k of Digits counted from the right.
    std::size_t Place = Places;
    for (const char C : Pattern) {
        if (C == ',') continue;
        if (!IsPlace(C)) {
            Result.push_back(C);
            continue;
        }
        --Place;
        if (Place + 1 == Places && Digits.size() > Places) {
            Result.append(Digits, 0, Digits.size() - Places);  // digits beyond the places
        }
        if (Place < Digits.size()) Result.push_back(Digits[Digits.size() - 1 - Place]);
    }
    return Result;
}

std::string FractionPart(std::string_view Pattern, const std::string& FracDigits) {
    // Trailing zero digits at "#" places are left out, from the right until a "0" place or a
    // non-zero digit.
    std::size_t Shown = FracDigits.size();
    {
        std::size_t Place = 0;
        std::size_t LastRequired = 0;  // places up to this one (1-based) are always shown
        for (const char C : Pattern) {
            if (!IsPlace(C)) continue;
            ++Place;
            if (C == '0') LastRequired = Place;
        }
        while (Shown > LastRequired && FracDigits[Shown - 1] == '0') --Shown;
    }
    // For the places "0##" and the digits "500", LastRequired is 1, so Shown drops from 3 to 1 and
    // only "5" is written.
    std::string Result;
    std::size_t Place = 0;
    for (const char C : Pattern) {
        if (IsPlace(C)) {
            if (Place < Shown) Result.push_back(FracDigits[Place]);
            ++Place;
        } else if (C != ',') {
            Result.push_back(C);
        }
    }
    return Result;
}

}  // namespace

std::string Format(double Value, std::string_view Pattern) {
    if (std::isnan(Value)) return "NaN";
    if (std::isinf(Value)) return Value < 0 ? "-Infinity" : "Infinity";
    if (Pattern.empty()) return Str(Value);

    const std::size_t Point = Pattern.find('.');
    const std::string_view IntPattern = Pattern.substr(0, Point);
    const std::string_view FracPattern =
        Point == std::string_view::npos ? std::string_view{} : Pattern.substr(Point + 1);

    // Scaling comes before rounding, so the decimals belong to the percentage: 0.1234 with "0.0%"
    // gives "12.3%".
    if (Pattern.find('%') != std::string_view::npos) Value *= 100.0;

    int Decimals = 0;
    for (const char C : FracPattern) {
        if (IsPlace(C)) ++Decimals;
    }

    std::string IntDigits, FracDigits;
    RoundedDigits(Value, Decimals, IntDigits, FracDigits);
    // Tested on the rounded digits, so -0.004 with "0.00" gives "0.00" without a minus.
    const bool AllZero =
        IntDigits.empty() && FracDigits.find_first_not_of('0') == std::string::npos;

    std::string Result;
    if (Value < 0 && !AllZero) Result.push_back('-');
    Result.append(IntegerPart(IntPattern, IntDigits));
    if (Point != std::string_view::npos) {
        Result.push_back('.');
        Result.append(FractionPart(FracPattern, FracDigits));
    }
    return Result;
}
