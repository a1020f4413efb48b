#pragma once
// The bit period of the bit-banging transports, as read from the settings. Every line change
// busy-waits one period, so a stored value typed in the wrong unit (1 for one microsecond)
// or damaged (1e308) would stall the program; read values are held to a range that covers
// every model with a wide margin.
#include <string>

namespace WaitTimeLimit {

// Seconds. The models use about 5 us; a frame of a hundred line changes stays within 0.1 s.
inline constexpr double MaxSeconds = 0.001;

// Seconds held to 0..MaxSeconds; not a number gives Fallback. A changed value is traced with
// Where (the object and key) and what was stored.
double Clamp(double Seconds, double Fallback, const std::string& Where);

}  // namespace WaitTimeLimit
