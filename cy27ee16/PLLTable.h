#pragma once
// The CY27EE16's built-in PLL table: one word per 4 kHz of oscillator frequency, entry i for
// StartHz + StepHz x i, computed for a 10 MHz reference. The words are generated at build
// time (tools/PLLTableGen.cpp) into BuiltInWords.
//
// Word layout: bits 7..0 register 0x42 (PO in bit 7, Q counter Q - 2 below it); bits 15..8
// register 0x41 (PB counter bits 7..0); bits 23..16 register 0x40 without its two fixed top
// bits (charge pump in bits 4..2, PB counter bits 9..8 in bits 1..0); bits 30..24 the output
// divider D; bit 31 is 0. Total multiplier P = 2 x (PB counter + 4) + PO; output frequency
// RefHz x P / (Q x D). A zero word holds no setting.
#include <array>
#include <cstdint>

namespace CY27EE16Table {

inline constexpr int32_t RefHz = 10000000;     // reference the settings are computed for
inline constexpr int32_t StartHz = 448000;     // oscillator frequency of entry 0
inline constexpr int32_t EndHz = 120048000;    // oscillator frequency of the last setting
inline constexpr int32_t Entries = 29901;      // settings: entries 0 .. Entries - 1
inline constexpr int32_t StepHz = 4000;
inline constexpr int32_t OffsetHz = 48000;     // used by the index rule of the reader
inline constexpr int32_t Size = 30001;         // words after the settings are 0

static_assert(StartHz + StepHz * (Entries - 1) == EndHz);

extern const std::array<int32_t, Size> BuiltInWords;

}  // namespace CY27EE16Table
