#pragma once
// Shared receiver variables of the frame: the main window's colours, the output level and the
// tuning-step table. Only the user-interface thread touches them.
#include <cstdint>
#include <vector>

namespace PublicVars {

// Colours of the main window, 0x00BBGGRR each.
struct SDRColourSchemesRecord {
    int32_t Background = 0;
    int32_t Label = 0;
    int32_t FrameFocus = 0;
    int32_t FrameNormal = 0;
    int32_t Tuning = 0;
    int32_t ScrollableLabelNormal = 0;
    int32_t ScrollableLabelFocus = 0;
};

inline SDRColourSchemesRecord SDRColourSchemes;
inline float OutputAttenuation = 0.0f;  // output level, set by the output-volume readout

// The start-up colours, in field order; the main window's load then restores the stored ones.
void SetDefaultColours();

}  // namespace PublicVars

// Tuning steps in 0.1 Hz, from 10 kHz down to 0.1 Hz; built once at start-up.
inline std::vector<int32_t> TuningStepArray;

// Makes TuningStepArray hold its 18 steps in order (a repeated call leaves the same 18).
void BuildTuningStepArray();
