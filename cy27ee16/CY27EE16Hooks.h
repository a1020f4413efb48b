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
// clsSpectrumAnalyser.IQMode: the analyser treats its input as complex I/Q.
inline std::function<bool()> IQMode;
// The "IQ Upper" selection: the upper half of the I/Q spectrum is received.
inline std::function<bool()> IQUpperHalf;
// clsSpectrumAnalyser.UpdateShpScopeTune: moves the passband marker on the tuning strip.
inline std::function<void()> UpdateShpScopeTune;

}  // namespace CY27EE16Hooks
