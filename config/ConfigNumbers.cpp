/*
 * Turns box text into numbers and numbers into box text, keeping no state between calls. Both
 * readers share one hexadecimal scanner that reports how far it got: the lenient reader ignores
 * what follows the number, while the strict one refuses the text unless the scan reached its end.
 * Numbers read this way can then be narrowed to 32 bits by ToInt32, which passes on a failure as
 * nullopt rather than a substitute value.
 */
#include "config/ConfigNumbers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "frame/core/Convert.h"
#include "frame/core/Format.h"

namespace ConfigNumbers {

namespace {

bool IsHexPrefix(std::string_view T) { return T.size() >= 2 && T[0] == '&' && (T[1] == 'H' || T[1] == 'h'); }

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// "&H" and hexadecimal digits at the start of T; nullopt when no digit follows.
std::optional<double> Hex(std::string_view T, size_t& Used) {
    Used = 2;
    double V = 0;
    bool Any = false;
    while (Used < T.size() && std::isxdigit(static_cast<unsigned char>(T[Used]))) {
        const char C = static_cast<char>(std::toupper(static_cast<unsigned char>(T[Used])));
        // For "&H378" V runs 3, 55, 888. A double does not wrap on a long digit string, it only
        // loses low digits.
        V = V * 16 + (IsDigit(C) ? C - '0' : C - 'A' + 10);
        Any = true;
        ++Used;
    }
    if (!Any) return std::nullopt;
    return V;
}

}  // namespace

double LeadingNumber(std::string_view Text) {
    std::string T;
    for (char C : Text)
        if (C != ' ' && C != '\t' && C != '\n' && C != '\r') T += C;
    if (IsHexPrefix(T)) {
        size_t Used = 0;
        return Hex(T, Used).value_or(0.0);
    }
    // The longest leading decimal number: sign, digits, one point, then an exponent only
    // when digits follow it.
    size_t I = 0;
    if (I < T.size() && (T[I] == '+' || T[I] == '-')) ++I;
    size_t Digits = 0;
    while (I < T.size() && IsDigit(T[I])) ++I, ++Digits;
    if (I < T.size() && T[I] == '.') {
        ++I;
        while (I < T.size() && IsDigit(T[I])) ++I, ++Digits;
    }
    if (Digits == 0) return 0.0;
    size_t End = I;
    // End moves past the exponent only once a digit is seen, so "2e3x" gives 2000 but "2e+" gives
    // 2.
    if (I < T.size() && (T[I] == 'e' || T[I] == 'E')) {
        size_t J = I + 1;
        if (J < T.size() && (T[J] == '+' || T[J] == '-')) ++J;
        if (J < T.size() && IsDigit(T[J])) {
            while (J < T.size() && IsDigit(T[J])) ++J;
            End = J;
        }
    }
    return std::strtod(T.substr(0, End).c_str(), nullptr);
}

std::optional<double> StrictNumber(std::string_view Text) {
    size_t B = 0, E = Text.size();
    while (B < E && (Text[B] == ' ' || Text[B] == '\t')) ++B;
    while (E > B && (Text[E - 1] == ' ' || Text[E - 1] == '\t')) --E;
    const std::string_view T = Text.substr(B, E - B);
    std::optional<double> V;
    if (IsHexPrefix(T)) {
        size_t Used = 0;
        V = Hex(T, Used);
        // "&H37G" stops at G with Used 4 of 5, so the whole text is refused.
        if (Used != T.size()) V.reset();
    } else {
        V = ToDouble(T);
    }
    if (V && !std::isfinite(*V)) V.reset();
    return V;
}

std::optional<int32_t> ToInt32(double Value) {
    if (!std::isfinite(Value)) return std::nullopt;
    return CLng(Value);
}

std::string FrequencyText(double Hz) { return Format(std::fabs(Hz), "#0 000 000"); }

std::string BitPeriodText(double Seconds) { return Format(Seconds, "0.000000000"); }

std::string PortAddressText(int32_t Address) {
    char Buf[16];
    // The cast prints a negative address as its 32-bit pattern: -1 becomes "&HFFFFFFFF".
    std::snprintf(Buf, sizeof Buf, "%X", static_cast<uint32_t>(Address));
    return std::string("&H") + Buf;
}

int MultiplierPosition(double Value, int Last) {
    // Written as a negation so that NaN is refused too.
    if (!(Value > 0)) return -1;
    // 8 gives position 3, and 6 (logarithm about 2.58) also gives 3; 0.5 gives -1 and is refused
    // below.
    const double K = std::nearbyint(std::log2(Value));  // halves to even
    if (K < 0 || K > Last) return -1;
    return static_cast<int>(K);
}

}  // namespace ConfigNumbers
