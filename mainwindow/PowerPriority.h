#pragma once
// The process priority that the power switch sets: the stored class while receiving, idle
// after "Off". Never a real-time policy; a raise that could not be undone is not taken.
#include <cstdint>

namespace PowerPriority {

inline constexpr int32_t Idle = 64;

// Sets the class named by the stored number (one that names no class counts as normal).
// Returns false, after a trace line, when the class could not be had in full.
bool Apply(int32_t StoredClass);

}  // namespace PowerPriority
