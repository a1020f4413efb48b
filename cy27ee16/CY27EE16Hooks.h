#pragma once
// What the clock-generator oscillator reaches above its own folder: the trace log and the
// readouts that take over the part of a retune below the tuning resolution. Their owners
// install these at start-up; an unset hook does nothing, and an unset RITOffset reads 0.
// The BFO readout itself is reached through hardware/BFOReadout.h.
#include <cstdint>
#include <functional>
#include <string_view>

namespace CY27EE16Hooks {

// One line to the trace log.
inline std::function<void(std::string_view Text)> Trace;

// The shared RIT offset, Hz.
inline std::function<int32_t()> RITOffset;
inline std::function<void(int32_t Hz)> LetRITOffset;
// CtlArray(picSldScopeTuneIndex).Value: the tuning strip's RIT marker, Hz.
inline std::function<void(float Value)> SetScopeTuneValue;
// The BFO readout's value that puts the RIT line at Rit (Hz), as the receiver's tuning relation
// has it; unset, the line sits a quarter of the sample rate above the BFO.
inline std::function<int32_t(int64_t Rit)> BFOForRITLine;
// clsSpectrumAnalyser.UpdateShpScopeTune: moves the passband marker on the tuning strip.
inline std::function<void()> UpdateShpScopeTune;

}  // namespace CY27EE16Hooks
