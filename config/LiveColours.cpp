/*
 * Carries colours between a Colours set, indexed by the ColourTheme names, and the places that
 * hold them: the shared PublicVars::SDRColourSchemes and a spectrum analyser. Current gathers a
 * set, while ToScheme and ToAnalyser each write back their own part of it. ColourDisplayReadouts
 * reads the analyser rather than a set, so it has to run after ToAnalyser to pick up new colours.
 */
#include "config/LiveColours.h"

#include "frame/core/PublicVars.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/clsSpectrumAnalyser.h"

namespace LiveColours {

using namespace ColourTheme;

Colours Current(const clsSpectrumAnalyser* Analyser) {
    const auto& S = PublicVars::SDRColourSchemes;
    // Value-initialised so that the eight analyser entries hold a defined default when Analyser is
    // null. Passing such a set to ToAnalyser would overwrite the analyser's colours with those
    // defaults.
    Colours C{};
    C[Background] = S.Background;
    C[Label] = S.Label;
    C[Tuning] = S.Tuning;
    C[FrameNormal] = S.FrameNormal;
    C[FrameFocus] = S.FrameFocus;
    C[ScrollLabelNormal] = S.ScrollableLabelNormal;
    C[ScrollLabelFocus] = S.ScrollableLabelFocus;
    if (Analyser) {
        C[ScopeBack] = Analyser->ScopeBackColour();
        C[Graticule] = Analyser->GraticuleColour();
        C[Y1] = Analyser->Y1BaseColour();
        C[Y2] = Analyser->Y2BaseColour();
        C[FilterCurve] = Analyser->FilterCurveColour();
        C[NotchFilter] = Analyser->NotchFilterColour();
        C[XText] = Analyser->XTextColour();
        C[YText] = Analyser->YTextColour();
    }
    return C;
}

void ToScheme(const Colours& C) {
    auto& S = PublicVars::SDRColourSchemes;
    S.Background = C[Background];
    S.Label = C[Label];
    S.Tuning = C[Tuning];
    S.ScrollableLabelNormal = C[ScrollLabelNormal];
    S.ScrollableLabelFocus = C[ScrollLabelFocus];
    S.FrameNormal = C[FrameNormal];
    S.FrameFocus = C[FrameFocus];
}

void ToAnalyser(clsSpectrumAnalyser& A, const Colours& C) {
    A.LetScopeBackColour(C[ScopeBack]);
    A.LetGraticuleColour(C[Graticule]);
    A.LetY1BaseColour(C[Y1]);
    A.LetY2BaseColour(C[Y2]);
    // This pair is also stored by ToScheme, and Current reads it back only from there, so changing
    // it here alone leaves Current returning the old values.
    A.ControlColourFocused = C[ScrollLabelFocus];
    A.ControlColourNormal = C[ScrollLabelNormal];
    A.LetNotchFilterColour(C[NotchFilter]);
    A.LetFilterCurveColour(C[FilterCurve]);
    A.LetXTextColour(C[XText]);
    A.LetYTextColour(C[YText]);
}

void ColourDisplayReadouts(const clsSpectrumAnalyser& A) {
    constexpr int16_t DisplayReadouts[] = {lblScopeChn1GainIndex, lblScopeChn1ShiftIndex, lblScopeChn2GainIndex,
                                           lblScopeChn2ShiftIndex, lblScopeXCentreIndex,   lblScopeXWidthIndex,
                                           lblY1BrightIndex,       lblY2BrightIndex,       lblSpectrumSmoothIndex};
    for (const int16_t I : DisplayReadouts) {
        // A negative index would turn into a huge one in this cast, so the listed constants must
        // be valid CtlArray positions.
        CtlArrayEntry& E = CtlArray[static_cast<size_t>(I)];
        E.NormalColour = A.ControlColourNormal;
        E.FocusColour = A.ControlColourFocused;
    }
}

}  // namespace LiveColours
