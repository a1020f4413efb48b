/*
 * Scales packed colours by a percentage and right-aligns text to a width. ShadeColour takes a
 * colour apart, scales each component through ShadeComponent and packs the results again.
 * PadLeftNumber is PadLeft applied to the text of the absolute value.
 */
#include "frame/core/PublicFuncs.h"

#include "frame/core/Convert.h"

#include <cmath>

namespace PublicFuncs {

namespace {

int64_t ShadeComponent(int64_t Component, double Factor) {
    const double Scaled = std::nearbyint(static_cast<double>(Component) * Factor);
    // Low 8 bits of the two's-complement value, also for a negative percentage.
    return static_cast<int64_t>(Scaled) & 0xFF;
}

}  // namespace

int32_t ShadeColour(int32_t Colour, int16_t Percent) {
    const double Factor = Percent / 100.0;
    const int64_t Value = Colour;
    const int64_t Blue = Value / 65536;  // truncates toward zero
    const int64_t Green = (Value / 256) % 256;
    const int64_t Red = Value % 256;
    // Each component is held to 8 bits, so none spills into its neighbour: 0x204060 at 50 percent
    // gives 0x102030.
    return static_cast<int32_t>(ShadeComponent(Red, Factor) + ShadeComponent(Green, Factor) * 256 +
                                ShadeComponent(Blue, Factor) * 65536);
}

std::string PadLeft(std::string_view Text, int32_t Width, std::string_view PadChar) {
    const auto First = Text.find_first_not_of(' ');
    std::string_view Trimmed;
    if (First != std::string_view::npos) {
        Trimmed = Text.substr(First, Text.find_last_not_of(' ') - First + 1);
    }
    std::string Result;
    const auto Length = static_cast<int64_t>(Trimmed.size());
    // Text already as wide as Width is not cut, and only the first character of PadChar is used:
    // "7" to width 3 with "0" gives "007".
    if (!PadChar.empty() && Width > Length) {
        Result.assign(static_cast<std::size_t>(Width - Length), PadChar.front());
    }
    Result.append(Trimmed);
    return Result;
}

std::string PadLeftNumber(double Value, int32_t Width, std::string_view PadChar) {
    return PadLeft(Str(std::fabs(Value)), Width, PadChar);
}

}  // namespace PublicFuncs
