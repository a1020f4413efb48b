#pragma once
// Reads the FenwaH bit-bang frames back: the chip word and the filter code a 40-byte frame
// carries, or nothing when the bytes are not a well-formed frame.
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>

namespace fenwahtest {

struct ChipWord {
    uint16_t Word;
    uint8_t FilterCode;
    bool operator==(const ChipWord&) const = default;
    friend void PrintTo(const ChipWord& W, std::ostream* Out) {
        *Out << std::hex << "0x" << W.Word << "/" << std::dec << int(W.FilterCode);
    }
};

inline std::optional<ChipWord> DecodeFrame(std::span<const uint8_t> Bytes) {
    if (Bytes.size() != 40) return std::nullopt;
    const uint8_t Code = (Bytes[0] >> 4) & 0x07;
    for (uint8_t B : Bytes)
        if ((B & 0x88) != 0 || ((B >> 4) & 0x07) != Code) return std::nullopt;
    auto Pins = [&](size_t I) { return Bytes[I] & 0x07; };
    if (Pins(0) != 5 || Pins(1) != 5 || Pins(2) != 5 || Pins(3) != 1) return std::nullopt;
    for (size_t I = 36; I < 40; ++I)
        if (Pins(I) != 5) return std::nullopt;
    uint16_t Word = 0;
    for (size_t Bit = 0; Bit < 16; ++Bit) {
        const int Rise = Pins(4 + 2 * Bit), Fall = Pins(5 + 2 * Bit);
        if (Rise == 3 && Fall == 2) Word = static_cast<uint16_t>(Word << 1 | 1);
        else if (Rise == 1 && Fall == 0) Word = static_cast<uint16_t>(Word << 1);
        else return std::nullopt;
    }
    return ChipWord{Word, Code};
}

}  // namespace fenwahtest
