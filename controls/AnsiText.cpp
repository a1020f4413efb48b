/*
 * Converts text between Windows-1252 and UTF-8 and cuts UTF-8 text by characters. One strict
 * decoder underlies the checking, the conversion back and the cutting, so they agree on what a
 * valid sequence is. Both conversions share a single table for bytes 0x80 to 0x9F, one indexing it
 * and the other searching it, which keeps them inverse to each other.
 */
#include "controls/AnsiText.h"

#include <array>
#include <cstdint>

namespace AnsiText {
namespace {

// 0x80 .. 0x9F; the unassigned bytes keep their own number.
constexpr std::array<char32_t, 32> High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes are the most it writes, enough for the table, whose largest entry is 0x2122. For
// example, 0x20AC becomes E2 82 AC.
void Append(std::string& Out, char32_t C) {
    if (C < 0x80) {
        Out += static_cast<char>(C);
    } else if (C < 0x800) {
        Out += static_cast<char>(0xC0 | (C >> 6));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
        Out += static_cast<char>(0xE0 | (C >> 12));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    }
}

// Length of the UTF-8 sequence at Pos, 0 when it is not a valid one.
size_t SequenceLength(std::string_view S, size_t Pos, char32_t* Code) {
    const auto B = [&](size_t I) { return static_cast<uint8_t>(S[I]); };
    // Pos must lie inside S; only the bytes after the lead are checked against the end.
    const uint8_t Lead = B(Pos);
    size_t Len = 0;
    char32_t C = 0;
    if (Lead < 0x80) {
        Len = 1;
        C = Lead;
    } else if (Lead >= 0xC2 && Lead <= 0xDF) {
        Len = 2;
        C = Lead & 0x1F;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Len = 3;
        C = Lead & 0x0F;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Len = 4;
        C = Lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, and this check keeps the loop below
    // from reading past it.
    if (Pos + Len > S.size()) return 0;
    for (size_t I = 1; I < Len; ++I) {
        if ((B(Pos + I) & 0xC0) != 0x80) return 0;
        C = (C << 6) | (B(Pos + I) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((Len == 3 && C < 0x800) || (Len == 4 && (C < 0x10000 || C > 0x10FFFF)) || (C >= 0xD800 && C <= 0xDFFF))
        return 0;
    if (Code) *Code = C;
    return Len;
}

}  // namespace

bool IsUtf8(std::string_view Bytes) {
    for (size_t Pos = 0; Pos < Bytes.size();) {
        if (static_cast<uint8_t>(Bytes[Pos]) < 0x80) {
            ++Pos;
            continue;
        }
        const size_t Len = SequenceLength(Bytes, Pos, nullptr);
        if (Len == 0) return false;
        Pos += Len;
    }
    return true;
}

std::string Cp1252ToUtf8(std::string_view Bytes) {
    std::string Out;
    Out.reserve(Bytes.size() + Bytes.size() / 8);
    for (const char Ch : Bytes) {
        const auto B = static_cast<uint8_t>(Ch);
        if (B < 0x80) Out += Ch;
        else Append(Out, B < 0xA0 ? High[B - 0x80] : char32_t{B});
    }
    return Out;
}

std::optional<std::string> Utf8ToCp1252(std::string_view Text) {
    std::string Out;
    Out.reserve(Text.size());
    for (size_t Pos = 0; Pos < Text.size();) {
        char32_t C = 0;
        const size_t Len = SequenceLength(Text, Pos, &C);
        if (Len == 0) return std::nullopt;
        Pos += Len;
        // U+0080 to U+009F must go through the table: U+0081 is found there and returns to byte
        // 0x81, but U+0080 has no entry and makes the whole conversion fail.
        if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) {
            Out += static_cast<char>(C);
            continue;
        }
        size_t I = 0;
        while (I < High.size() && High[I] != C) ++I;
        if (I == High.size()) return std::nullopt;
        // The table index is the offset from 0x80, so 0x2122 at index 25 becomes byte 0x99.
        Out += static_cast<char>(0x80 + I);
    }
    return Out;
}

std::string LeftChars(std::string_view Text, size_t Count) {
    size_t Pos = 0;
    for (size_t N = 0; N < Count && Pos < Text.size(); ++N) {
        const size_t Len = SequenceLength(Text, Pos, nullptr);
        // An invalid byte counts as one character, so the loop moves on even in text that is not
        // UTF-8, and a valid sequence is not split.
        Pos += Len == 0 ? 1 : Len;
    }
    return std::string(Text.substr(0, Pos));
}

}  // namespace AnsiText
