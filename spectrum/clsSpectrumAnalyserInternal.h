#pragma once
// Helpers shared by the analyser's source files.
#include <cstdint>

namespace AnalyserDetail {

// Sets a re-entry flag for its lifetime; cleared on every way out.
class BusyFlag {
public:
    explicit BusyFlag(bool& Flag) : F(Flag) { F = true; }
    ~BusyFlag() { F = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& F;
};

// Colours are 0x00BBGGRR (or desktop colours) held in 32-bit integers.
inline uint32_t Rgb(int32_t Colour) { return static_cast<uint32_t>(Colour); }

}  // namespace AnalyserDetail
