#pragma once
// The fifteen swatch colours and where they live while the program runs: the main window's
// colour scheme (SDRColourSchemes) and the spectrum analyser's colour properties.
#include "config/ColourTheme.h"

class clsSpectrumAnalyser;

namespace LiveColours {

// The colours in force: the scheme's seven and the analyser's eight (those stay 0 without an
// analyser).
ColourTheme::Colours Current(const clsSpectrumAnalyser* Analyser);

// The seven scheme swatches into SDRColourSchemes.
void ToScheme(const ColourTheme::Colours& C);

// The display's colours, in the order the configuration window has always set them: scope
// background, graticule, both trace bases, the focused and normal scroll-label colours, notch,
// filter curve, X and Y text. The drawn trace colours follow only at SetChannelBrightness.
void ToAnalyser(clsSpectrumAnalyser& A, const ColourTheme::Colours& C);

// The readouts that belong to the display (channel gains and shifts, X centre and width, the
// trace brightnesses, smoothing) take the analyser's normal and focused scroll-label colours.
void ColourDisplayReadouts(const clsSpectrumAnalyser& A);

}  // namespace LiveColours
