/*
 * Gives the shared colours and the tuning-step table their start-up contents. Both functions write
 * globals whose earlier contents are lost, so anything restored from storage must be applied after
 * them, not before.
 */
#include "frame/core/PublicVars.h"

#include "frame/core/PublicFuncs.h"

#include <array>

namespace PublicVars {

void SetDefaultColours() {
    constexpr int32_t Black = 0x000000;
    constexpr int32_t Cyan = 0xFFFF00;
    constexpr int32_t Red = 0x0000FF;
    constexpr int16_t Shade = 75;  // percent: the unfocused variants are a darker cyan

    SDRColourSchemes.Background = Black;
    // Each full channel is 255 * 0.75 = 191.25, rounded to 191 (0xBF), which gives 0xBFBF00.
    SDRColourSchemes.Label = PublicFuncs::ShadeColour(Cyan, Shade);
    SDRColourSchemes.FrameFocus = Cyan;
    // Reads FrameFocus back, so it has to follow that assignment.
    SDRColourSchemes.FrameNormal = PublicFuncs::ShadeColour(SDRColourSchemes.FrameFocus, Shade);
    SDRColourSchemes.Tuning = Red;
    SDRColourSchemes.ScrollableLabelNormal = PublicFuncs::ShadeColour(Cyan, Shade);
    SDRColourSchemes.ScrollableLabelFocus = Red;
}

}  // namespace PublicVars

void BuildTuningStepArray() {
    constexpr std::array<int32_t, 18> Steps{100000, 90000, 50000, 30000, 25000, 10000,
                                            5000,   2500,  1000,  500,   250,   100,
                                            50,     25,    10,    5,     2,     1};
    TuningStepArray.clear();
    for (const int32_t Step : Steps) TuningStepArray.push_back(Step);
}
