// Build-time generator of the CY27EE16's built-in PLL table: one setting (PLL registers 0x40
// to 0x42 and the output divider) for every 4 kHz of oscillator frequency from 448 kHz to
// 120.048 MHz, for a 10 MHz reference. Writes a C++ source file holding the words as one
// constant array, so the program never searches at run time.
//
// Built with strict IEEE arithmetic: the single-precision error below decides between
// candidates whose exact errors differ by less than a single-precision step, and fused or
// re-associated arithmetic would pick other settings.
//
// Usage: cy27ee16_plltable_gen <output.cpp>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "cy27ee16/PLLTable.h"

namespace {

using namespace CY27EE16Table;

constexpr int64_t Ref = RefHz;
constexpr int64_t VCOFloorHz = 100000000;
constexpr int32_t MaxP = 2047;
constexpr int32_t FirstSearchedEntry = 86;    // below it no setting reaches the VCO floor
constexpr int32_t FirstAscendingEntry = 3638; // 15 MHz: from here small dividers first
constexpr int32_t FirstHighVCOEntry = 24801;  // from here the VCO may run up to 500 MHz
constexpr int32_t FixedEntry = 98;            // 840 kHz
constexpr int32_t FixedWord = 0x78047A17;     // P 252, Q 25, D 120, charge pump 1

struct Setting {
    int32_t P = 0, Q = 0, D = 0, Pump = 0;
};

struct SearchRule {
    bool Descending = true;
    int64_t VCOMinHz = 0;  // exclusive; 0: no floor
    int64_t VCOMaxHz = 0;  // exclusive
    bool ExactOnly = false;
};

int32_t PumpFor(int32_t P) {
    if (P <= 44) return 0;
    if (P <= 479) return 1;
    if (P <= 639) return 2;
    if (P <= 799) return 3;
    return 4;
}

// The output of an inexact candidate as the error comparison sees it: the VCO and then the
// divided output, each rounded to single precision.
float SingleOutput(int64_t P, int64_t Q, int64_t D) {
    const float VCO = static_cast<float>(static_cast<double>(Ref * P) / static_cast<double>(Q));
    return static_cast<float>(static_cast<double>(VCO) / static_cast<double>(D));
}

std::optional<Setting> Search(int64_t F, const SearchRule& Rule) {
    std::optional<Setting> Best;
    double BestError = 0;
    for (int32_t DStep = 0; DStep <= 125; ++DStep) {
        const int64_t D = Rule.Descending ? 127 - DStep : 2 + DStep;
        for (int32_t QStep = 0; QStep <= 127; ++QStep) {
            const int64_t Q = Rule.Descending ? 129 - QStep : 2 + QStep;
            const int64_t Num = F * Q * D;                  // REF x P for an exact setting
            const int64_t P = (2 * Num + Ref) / (2 * Ref);  // nearest, a half up
            if (P > MaxP) continue;
            if (Rule.VCOMinHz > 0 && !(Rule.VCOMinHz * Q < Ref * P)) continue;
            if (!(Ref * P < Rule.VCOMaxHz * Q)) continue;
            const Setting S{static_cast<int32_t>(P), static_cast<int32_t>(Q), static_cast<int32_t>(D), 0};
            if (Ref * P == Num) return Setting{S.P, S.Q, S.D, PumpFor(S.P)};
            if (Rule.ExactOnly) continue;
            const double Error = std::fabs(static_cast<double>(SingleOutput(P, Q, D)) - static_cast<double>(F));
            if (!Best || Error < BestError) {
                Best = Setting{S.P, S.Q, S.D, 4};
                BestError = Error;
            }
        }
    }
    return Best;
}

// Empty when the setting does not fit the register fields.
std::optional<int32_t> Encode(const Setting& S) {
    const int32_t PO = S.P % 2;
    const int32_t PB = (S.P - PO) / 2 - 4;
    if (PB < 0 || PB > 1023 || S.Q < 2 || S.Q > 129 || S.D < 2 || S.D > 127) return std::nullopt;
    const int32_t Byte0 = PO * 128 + (S.Q - 2);
    const int32_t Byte1 = PB & 0xFF;
    const int32_t Byte2 = S.Pump * 4 + (PB >> 8);
    return (S.D << 24) | (Byte2 << 16) | (Byte1 << 8) | Byte0;
}

std::optional<int32_t> EntryWord(int32_t Entry) {
    if (Entry == FixedEntry) return FixedWord;
    const int64_t F = int64_t{StartHz} + int64_t{StepHz} * Entry;
    SearchRule Rule;
    if (Entry < FirstSearchedEntry) {
        // Nothing reads these; any exact setting will do, and none clears the VCO floor.
        Rule = {true, 0, VCOFloorHz, true};
    } else {
        Rule.Descending = Entry < FirstAscendingEntry;
        Rule.VCOMinHz = VCOFloorHz;
        Rule.VCOMaxHz = Entry < FirstHighVCOEntry ? 400000000 : 500000000;
    }
    const auto S = Search(F, Rule);
    if (!S) return std::nullopt;
    return Encode(*S);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 2;
    }
    std::array<int32_t, Size> Words{};
    for (int32_t Entry = 0; Entry < Entries; ++Entry) {
        const auto W = EntryWord(Entry);
        if (!W) {
            std::fprintf(stderr, "PLL table: no setting for entry %d\n", Entry);
            return 1;
        }
        Words[Entry] = *W;
    }

    const std::string Path = argv[1];
    const std::string Temp = Path + ".tmp";
    {
        std::ofstream Out(Temp, std::ios::trunc);
        Out << "// Generated by cy27ee16_plltable_gen at build time; do not edit.\n"
               "#include \"cy27ee16/PLLTable.h\"\n\n"
               "namespace CY27EE16Table {\n\n"
               "const std::array<int32_t, Size> BuiltInWords = {{\n";
        char Line[16];
        for (int32_t I = 0; I < Size; ++I) {
            std::snprintf(Line, sizeof Line, "0x%08X,", static_cast<unsigned>(Words[I]));
            Out << Line << ((I % 8 == 7 || I == Size - 1) ? "\n" : " ");
        }
        Out << "}};\n\n}  // namespace CY27EE16Table\n";
        if (!Out) {
            std::fprintf(stderr, "PLL table: cannot write %s\n", Temp.c_str());
            return 1;
        }
    }
    if (std::rename(Temp.c_str(), Path.c_str()) != 0) {
        std::fprintf(stderr, "PLL table: cannot write %s\n", Path.c_str());
        return 1;
    }
    return 0;
}
