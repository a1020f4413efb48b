#pragma once
// What the clock-generator oscillator reaches above its own folder: the trace log. Its owner
// installs it at start-up; unset, it does nothing. The BFO readout's handler, which applies
// the LO correction, is reached through hardware/BFOReadout.h.
#include <cstdint>
#include <functional>
#include <string_view>

namespace CY27EE16Hooks {

// One line to the trace log.
inline std::function<void(std::string_view Text)> Trace;

}  // namespace CY27EE16Hooks
