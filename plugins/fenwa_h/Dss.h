#pragma once
// The FenwaH receiver's local oscillator: an AD9834 clocked at 75 MHz and a bank of band
// filters, both on the eight data pins of an FTDI adapter in asynchronous bit-bang mode. Each
// 16-bit chip word goes out as one 40-byte frame (SCLK D0, SDATA D1, FSYNC D2, filter code on
// D4-D6 of every byte, so the filter bank holds its code between words).
//
// The receiver comes in two editions that differ in the top frequency and the filters; the
// edition is data, so both are built and tested.
#include <array>
#include <cstdint>

namespace fenwah {

struct FenwaEdition {
    int32_t MaxFrequency;                  // Hz
    int32_t (*FilterForFrequency)(double Hz);
    std::array<const char*, 8> FilterItems;  // index = filter code
    int InitialFilterItem;
};

extern const FenwaEdition MainEdition;
extern const FenwaEdition SecondEdition;

inline constexpr int FrameLength = 40;
using Frame = std::array<uint8_t, FrameLength>;

// The bytes of one chip word with the filter code (low three bits) on D4-D6.
Frame BuildFrame(uint16_t Word, uint8_t FilterCode);
// The 28-bit tuning word for an LO frequency: the chip runs at half of it.
uint32_t TuningWord(double LoHz);

inline constexpr uint16_t ControlResetHeld = 0x2138;
inline constexpr uint16_t ControlRunning = 0x2038;
inline constexpr uint16_t ControlDacOnSign = 0x2028;

class Dss {
public:
    explicit Dss(const FenwaEdition& Edition) : Edition_(Edition) {}
    ~Dss() { DssClose(); }
    Dss(const Dss&) = delete;
    Dss& operator=(const Dss&) = delete;

    // The first adapter listed, in bit-bang mode on all eight pins at 230400.
    bool DssOpen();
    void DssClose();
    // One frame in one write; false at once without a device, or when not all 40 bytes went.
    bool DssWriteWord(uint16_t Word);
    int32_t DssMaxFrequency() const { return Edition_.MaxFrequency; }
    // Register 0 or 1: low half, then high half; the frequency is remembered either way.
    bool DssSetFrequency(int32_t Register, double LoHz);
    double DssGetFrequency(int32_t Register) const;
    bool DssSetPhase(int32_t Register, double Radians);
    // Stores the code and sends both registers again so it reaches the pins.
    bool DssSelectFilter(uint8_t Code);
    int32_t DssFilterForFrequency(double Hz) const { return Edition_.FilterForFrequency(Hz); }
    bool DssSetDacOutput(bool DacOnSign);
    bool DssReset();

    uint8_t FilterCode() const { return FilterCode_; }
    bool IsOpen() const { return Handle_ != 0; }

private:
    const FenwaEdition& Edition_;
    uint32_t Handle_ = 0;
    uint8_t FilterCode_ = 0;
    double RegisterFrequency_[2] = {7050000.0, 7050000.0};
};

}  // namespace fenwah
