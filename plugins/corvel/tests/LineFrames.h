#pragma once
// Reads Corvel frames back from a port's line changes: the 132 bits each frame carried.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/serial/SerialSim.h"

namespace corveltest {

using plat::SerialSim::Line;

// The frames found in a port's line changes: the 132 bits each carried, in order. Changes
// outside frames (the mode's DTR and RTS) are skipped; a malformed frame fails the test.
inline std::vector<std::vector<bool>> Frames(const std::vector<plat::SerialSim::LineChange>& Changes) {
    std::vector<std::vector<bool>> Result;
    size_t I = 0;
    auto Is = [&](Line L, bool Level) {
        const bool Ok = I < Changes.size() && Changes[I].Which == L && Changes[I].Level == Level;
        ++I;
        return Ok;
    };
    while (I < Changes.size()) {
        const bool FrameStarts = I + 2 < Changes.size() && Changes[I].Which == Line::DTR && !Changes[I].Level &&
                                 Changes[I + 1].Which == Line::RTS && Changes[I + 2].Which == Line::Break;
        if (!FrameStarts) {
            ++I;
            continue;
        }
        ++I;  // CLRDTR
        std::vector<bool> Bits;
        for (int Group = 0; Group < 17; ++Group) {
            for (int Bit = 0; Bit < (Group < 16 ? 8 : 4); ++Bit) {
                EXPECT_TRUE(Is(Line::RTS, false)) << I;
                if (I >= Changes.size() || Changes[I].Which != Line::Break) {
                    ADD_FAILURE() << "no data bit at " << I;
                    return Result;
                }
                Bits.push_back(Changes[I++].Level);
                EXPECT_TRUE(Is(Line::RTS, true)) << I;
                EXPECT_TRUE(Is(Line::RTS, false)) << I;
            }
            EXPECT_TRUE(Is(Line::Break, false)) << I;
        }
        EXPECT_TRUE(Is(Line::Break, false)) << I;
        EXPECT_TRUE(Is(Line::DTR, true)) << I;
        EXPECT_TRUE(Is(Line::DTR, false)) << I;
        Result.push_back(Bits);
    }
    return Result;
}

inline std::vector<bool> BitsOf(const std::vector<uint8_t>& Bytes, uint8_t Nibble) {
    std::vector<bool> Bits;
    for (uint8_t B : Bytes)
        for (int Bit = 7; Bit >= 0; --Bit) Bits.push_back((B >> Bit) & 1);
    for (int Bit = 3; Bit >= 0; --Bit) Bits.push_back((Nibble >> Bit) & 1);
    return Bits;
}

}  // namespace corveltest
