#pragma once
// Reading back what an AD9850 received over the simulated parallel port, from the lines the
// simulation log (ORVIKSDR_SIMULATE_LOG) holds for it: "parport <device> 0x<address> <byte>".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace testsupport {

// The bytes the simulated parallel port received, in order, from the log's text.
inline std::vector<uint8_t> ParportBytes(const std::string& LogText) {
    std::vector<uint8_t> Bytes;
    for (const std::string& Line : SplitLines(LogText))
        if (Line.rfind("parport ", 0) == 0)
            Bytes.push_back(static_cast<uint8_t>(std::stoul(Line.substr(Line.rfind(' ') + 1), nullptr, 16)));
    return Bytes;
}

// The tuning words of the complete 40-bit frames, in the order sent: least significant bit
// first, data on bit 0 sampled at each rising clock (bit 1), the strobe (bit 2) low while it is
// shifted in.
inline std::vector<uint32_t> AD9850Words(const std::vector<uint8_t>& Bytes) {
    std::vector<uint32_t> Words;
    std::vector<int> Bits;
    uint8_t Last = 0;
    for (const uint8_t B : Bytes) {
        if ((B & 0x04) == 0 && (Last & 0x04) != 0) Bits.clear();
        if ((B & 0x02) != 0 && (Last & 0x02) == 0) Bits.push_back(B & 0x01);
        if ((B & 0x04) != 0 && (Last & 0x04) == 0 && Bits.size() == 40) {
            uint32_t Word = 0;
            for (int I = 0; I < 32; ++I) Word |= static_cast<uint32_t>(Bits[static_cast<size_t>(I)]) << I;
            Words.push_back(Word);
        }
        Last = B;
    }
    return Words;
}

// The tuning word of the last complete frame.
inline std::optional<uint32_t> LastAD9850Word(const std::vector<uint8_t>& Bytes) {
    const std::vector<uint32_t> Words = AD9850Words(Bytes);
    if (Words.empty()) return std::nullopt;
    return Words.back();
}

}  // namespace testsupport
