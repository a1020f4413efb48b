#pragma once
// Module modLMS: a module-wide LMS work area that the main window's load sets up. No filtering
// reads it; the filters keep their own arrays (clsLMSFilter_S).
#include <array>
#include <cstdint>
#include <vector>

namespace modLMS {

inline int32_t Length = 0;             // elements in use of each work array
inline std::array<std::vector<float>, 6> WorkArrays;  // indexes 0 .. 255 once set up
inline double Mu = 0.0;                // adaptation step
inline double LeakageFactor = 0.0;

// Sizes the six arrays to indexes 0 .. 255 (the first and third hold 1.0 over the first 255
// elements, the rest 0) with a length of 255; the step becomes 0.0009 and the leakage
// 0.99999, each only while it is still 0.
void InitLMS();

}  // namespace modLMS
