/*
 * Checks the colour and text helpers of PublicFuncs and Orvik: shading, padding, splitting,
 * reversing, searching, replacing and showing a time. Most groups pair a case struct and its
 * printer with a fixture, one test body and a table of cases, so a new case is usually one more
 * table row. In the string helpers a Compare of 0 respects letter case and 1 ignores it, and
 * character positions count from 1. Some tests use texts of 40000 characters, beyond the range of
 * a signed 16-bit number.
 */
#include "frame/core/OrvikText.h"
#include "frame/core/PublicFuncs.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// ---- ShadeColour ------------------------------------------------------------------------------

struct ShadeCase {
    // Red is in the lowest byte: 16776960 is 0xFFFF00, full blue and green without red, hence
    // cyan.
    int32_t Colour;
    int16_t Percent;
    int32_t Expected;
};

void PrintTo(const ShadeCase& C, std::ostream* Out) { *Out << C.Colour << " at " << C.Percent; }

class ShadeColourTable : public testing::TestWithParam<ShadeCase> {};

TEST_P(ShadeColourTable, ScalesEachComponent) {
    const ShadeCase C = GetParam();
    // Google Test prints the compared integers in decimal, so the message adds the colour in hex.
    // std::hex stays set on a stream, so std::dec must come before the percentage.
    EXPECT_EQ(PublicFuncs::ShadeColour(C.Colour, C.Percent), C.Expected)
        << std::hex << C.Colour << " at " << std::dec << C.Percent;
}

// Each byte is scaled by itself: 75 percent of 255 is 191.25, which gives 191 or 0xBF. Halves go
// to the even neighbour. Above 100 percent a byte wraps and does not carry into the next one: 510
// is 0x1FE, and only 0xFE stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShadeColourTable,
    testing::Values(ShadeCase{16776960, 75, 12566272},  // cyan -> 0xBFBF00
                    ShadeCase{255, 50, 128},            // 127.5 rounds to the even 128
                    ShadeCase{0x050301, 50, 0x020200},  // 0.5 -> 0, 1.5 -> 2, 2.5 -> 2
                    ShadeCase{0x123456, 100, 0x123456}, ShadeCase{0xFFFFFF, 100, 0xFFFFFF},
                    ShadeCase{0x000000, 100, 0x000000}, ShadeCase{0xFFFFFF, 0, 0},
                    ShadeCase{0x808080, 50, 0x404040},
                    ShadeCase{0x0000FF, 200, 0x0000FE}));  // 510 cut to its low 8 bits

// ---- PadLeft ----------------------------------------------------------------------------------

struct PadCase {
    std::string Text;
    // A minimum length, not a maximum; a negative width merely trims.
    int32_t Width;
    std::string PadChar;
    std::string Expected;
};

void PrintTo(const PadCase& C, std::ostream* Out) {
    *Out << testing::PrintToString(C.Text) << " width " << C.Width;
}

class PadLeftTable : public testing::TestWithParam<PadCase> {};

TEST_P(PadLeftTable, TrimsAndPads) {
    const PadCase& C = GetParam();
    EXPECT_EQ(PublicFuncs::PadLeft(C.Text, C.Width, C.PadChar), C.Expected);
}

// Trimming comes before padding: " 10kHz " shrinks to five characters and then gets two spaces to
// reach 7. A text of blanks becomes empty and is filled entirely with the pad character. An empty
// PadChar leaves nothing to pad with, so the trimmed text comes back short.
INSTANTIATE_TEST_SUITE_P(
    Cases, PadLeftTable,
    testing::Values(PadCase{" 10kHz ", 7, " ", "  10kHz"}, PadCase{"12", 6, "0", "000012"},
                    PadCase{"ab", 4, "xy", "xxab"},  // only the first pad character counts
                    PadCase{"abcdef", 6, " ", "abcdef"},
                    PadCase{"   ", 3, "-", "---"},
                    // Shorter width than the text: nothing padded, nothing cut.
                    PadCase{"abcdef", 3, " ", "abcdef"}, PadCase{" abc ", -5, " ", "abc"},
                    PadCase{"abc", 6, "", "abc"}));

// The sign is dropped, so -25 at width 6 is four spaces and "25". The decimal point counts towards
// the width: "7.5" takes three zeros to reach 6.
TEST(PadLeftNumber, PadsTheAbsoluteValue) {
    EXPECT_EQ(PublicFuncs::PadLeftNumber(2500, 7, " "), "   2500");
    EXPECT_EQ(PublicFuncs::PadLeftNumber(-25, 6, " "), "    25");
    EXPECT_EQ(PublicFuncs::PadLeftNumber(7.5, 6, "0"), "0007.5");
    EXPECT_EQ(PublicFuncs::PadLeftNumber(14230000, 6, " "), "14230000");  // wider than Width
}

// ---- NextToken / SplitToArray -----------------------------------------------------------------

struct TokenCase {
    std::string Text, Delimiter;
    int32_t Compare;
    // Rest is what must remain in the caller's string after the call.
    std::string Token, Rest;
};

void PrintTo(const TokenCase& C, std::ostream* Out) {
    *Out << testing::PrintToString(C.Text) << " at " << testing::PrintToString(C.Delimiter);
}

class NextTokenTable : public testing::TestWithParam<TokenCase> {};

TEST_P(NextTokenTable, TakesTheTextBeforeTheDelimiter) {
    const TokenCase& C = GetParam();
    // NextToken shortens its argument in place, so it works on a copy; the case itself is const.
    std::string Text = C.Text;
    EXPECT_EQ(Orvik::NextToken(Text, C.Delimiter, C.Compare), C.Token);
    EXPECT_EQ(Text, C.Rest);
}

// An empty token has two meanings, and only the remaining text tells them apart: ",b" loses its
// delimiter and leaves "b", while "abc" has none and stays whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextTokenTable,
    testing::Values(TokenCase{"a,b,c", ",", 0, "a", "b,c"},
                    TokenCase{",b", ",", 0, "", "b"},
                    TokenCase{"abc", ",", 0, "", "abc"},  // not found: Text unchanged
                    TokenCase{"", ",", 0, "", ""},
                    TokenCase{"abc", "", 0, "", "abc"},
                    TokenCase{"oneANDtwo", "and", 0, "", "oneANDtwo"},
                    TokenCase{"oneANDtwo", "and", 1, "one", "two"},
                    TokenCase{"x::y::z", "::", 0, "x", "y::z"}));

struct SplitCase {
    std::string Text, Delimiter;
    // A negative Limit sets no bound. Limit 2 cuts off two pieces and leaves the rest uncut as a
    // third element; Limit 0 still cuts off one.
    int32_t Limit, Compare;
    std::vector<std::string> Expected;
};

void PrintTo(const SplitCase& C, std::ostream* Out) {
    *Out << testing::PrintToString(C.Text) << " limit " << C.Limit << " compare " << C.Compare;
}

class SplitToArrayTable : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitToArrayTable, Splits) {
    const SplitCase& C = GetParam();
    EXPECT_EQ(Orvik::SplitToArray(C.Text, C.Delimiter, C.Limit, C.Compare), C.Expected);
}

// Built by length, because a string made from the literal "\0" would end at the zero and be empty.
const std::string Nul(1, '\0');

// The last element is whatever text remains when splitting stops, even if empty. An empty piece
// stops it: in "a", Nul, Nul, "b", Nul, "c" the second piece is empty and left out, and "b", Nul,
// "c" follows uncut. An empty first piece is kept, so a text without the delimiter gives "" and
// then the whole text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitToArrayTable,
    testing::Values(
        SplitCase{"a" + Nul + "b" + Nul, Nul, -1, 0, {"a", "b", ""}},
        // A file-dialog buffer: folder, names, then the terminating double zero.
        SplitCase{"C:\\rec" + Nul + "a.wav" + Nul + "b.wav" + Nul + Nul, Nul, -1, 0,
                  {"C:\\rec", "a.wav", "b.wav", ""}},
        SplitCase{"whole", Nul, -1, 0, {"", "whole"}},
        SplitCase{Nul + "abc", Nul, -1, 0, {"", "abc"}},
        SplitCase{"a" + Nul + Nul + "b" + Nul + "c", Nul, -1, 0, {"a", "b" + Nul + "c"}},
        SplitCase{"a,b,c,d", ",", 2, 0, {"a", "b", "c,d"}},
        SplitCase{"a,b,c,d", ",", 0, 0, {"a", "b,c,d"}},
        SplitCase{"aXbxcXd", "x", -1, 1, {"a", "b", "c", "d"}},
        SplitCase{"aXbxcXd", "x", -1, 0, {"aXb", "cXd"}}));

// ---- ReverseString / InStrReverse -------------------------------------------------------------

TEST(ReverseString, ReversesAnyLength) {
    EXPECT_EQ(Orvik::ReverseString("abc"), "cba");
    EXPECT_EQ(Orvik::ReverseString(""), "");
    std::string Long(40000, 'a');
    Long.back() = 'z';
    const std::string Reversed = Orvik::ReverseString(Long);
    // Fatal on failure, because front() below needs a string that is not empty.
    ASSERT_EQ(Reversed.size(), 40000u);
    EXPECT_EQ(Reversed.front(), 'z');
}

struct InStrReverseCase {
    std::string Text, Find;
    // Start counts from the right end, while Expected counts from the left, with 0 for not found.
    int32_t Start, Compare, Expected;
};

void PrintTo(const InStrReverseCase& C, std::ostream* Out) {
    *Out << testing::PrintToString(C.Text) << " find " << testing::PrintToString(C.Find)
         << " from " << C.Start;
}

class InStrReverseTable : public testing::TestWithParam<InStrReverseCase> {};

TEST_P(InStrReverseTable, FindsTheLastOccurrence) {
    const InStrReverseCase& C = GetParam();
    EXPECT_EQ(Orvik::InStrReverse(C.Text, C.Find, C.Start, C.Compare), C.Expected)
        << C.Text << " / " << C.Find << " from " << C.Start;
}

// The search covers the first length - Start + 1 characters. The path has 12, so Start 6 leaves 7
// and still includes the backslash at position 7; Start 7 leaves 6 and finds the one at 3. A match
// must lie wholly inside that part. A Start beyond the text or an empty Find gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, InStrReverseTable,
    testing::Values(InStrReverseCase{"C:\\rec\\a.wav", "\\", 1, 0, 7},
                    InStrReverseCase{"C:\\rec\\a.wav", "\\", 6, 0, 7},  // first 7 characters
                    InStrReverseCase{"C:\\rec\\a.wav", "\\", 7, 0, 3},  // first 6 characters
                    InStrReverseCase{"a.wav", "\\", 1, 0, 0},
                    InStrReverseCase{"abxab", "ab", 1, 0, 4},
                    InStrReverseCase{"abxab", "ab", 2, 0, 1},  // "abxa": the last one cut off
                    InStrReverseCase{"abxab", "ab", 5, 0, 0},
                    InStrReverseCase{"abxab", "ab", 99, 0, 0},
                    InStrReverseCase{"xABx", "ab", 1, 0, 0},
                    InStrReverseCase{"xABx", "ab", 1, 1, 2},
                    InStrReverseCase{"abc", "", 1, 0, 0}, InStrReverseCase{"", "a", 1, 0, 0}));

TEST(InStrReverse, PositionsBeyond32767) {
    std::string Text(40000, 'a');
    Text[39000] = '\\';
    // Index 39000 counts from 0, so the expected position is one higher.
    EXPECT_EQ(Orvik::InStrReverse(Text, "\\"), 39001);
}

// ---- ReplaceAll -------------------------------------------------------------------------------

struct ReplaceCase {
    std::string Text, Find, Replacement;
    // Start is a position from 1, and a Count of -1 replaces every match from there on.
    int32_t Start, Count, Compare;
    std::string Expected;
};

void PrintTo(const ReplaceCase& C, std::ostream* Out) {
    *Out << testing::PrintToString(C.Text) << " " << testing::PrintToString(C.Find) << " to "
         << testing::PrintToString(C.Replacement) << " from " << C.Start << " count " << C.Count
         << " compare " << C.Compare;
}

class ReplaceAllTable : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAllTable, Replaces) {
    const ReplaceCase& C = GetParam();
    EXPECT_EQ(Orvik::ReplaceAll(C.Text, C.Find, C.Replacement, C.Start, C.Count, C.Compare),
              C.Expected);
}

// Text before Start is kept in the result: from position 3, "a.b.c" becomes "a.b-c" with its first
// dot untouched. When case is ignored, the replacement goes in exactly as written, so both letters
// A in "AbA" become "[a]".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAllTable,
    testing::Values(
        ReplaceCase{"a|b|c", "|", Nul, 1, -1, 0, "a" + Nul + "b" + Nul + "c"},
        ReplaceCase{"7.050.000", ".", "", 1, -1, 0, "7050000"},
        ReplaceCase{"-f %CurFreq% -r", "%CurFreq%", "7050", 1, -1, 0, "-f 7050 -r"},
        ReplaceCase{"a.b.c", ".", "-", 1, 1, 0, "a-b.c"},  // Count 1: only the first
        ReplaceCase{"a.b.c", ".", "-", 3, 1, 0, "a.b-c"},  // ... at or after Start
        ReplaceCase{"a.b.c", ".", "-", 3, -1, 0, "a.b-c"},
        ReplaceCase{"a.b.c", ".", "-", 1, 0, 0, "a.b.c"},
        ReplaceCase{"a.b.c", ".", "-", 6, -1, 0, "a.b.c"},  // Start beyond the text
        ReplaceCase{"a.b.c", ".", "-", 0, -1, 0, "a-b-c"},  // Start below 1 counts as 1
        ReplaceCase{"Abc abc", "ABC", "x", 1, -1, 1, "x x"},
        ReplaceCase{"Abc abc", "ABC", "x", 1, -1, 0, "Abc abc"},
        ReplaceCase{"abc", "", "x", 1, -1, 0, "abc"},
        // Replacements that contain the text sought: each search resumes after the insert.
        ReplaceCase{"banana", "a", "aa", 1, -1, 0, "baanaanaa"},
        ReplaceCase{"x-x-x", "x", "xx", 1, 2, 0, "xx-xx-x"},
        ReplaceCase{"a", "a", "a", 1, -1, 0, "a"},
        ReplaceCase{"AbA", "a", "[a]", 1, -1, 1, "[a]b[a]"}));

TEST(ReplaceAll, ProcessesTextsBeyond32767Characters) {
    std::string Text;
    for (int I = 0; I < 10000; ++I) Text += "ab|c";  // 40000 characters
    const std::string Result = Orvik::ReplaceAll(Text, "|", "");
    // Each of the 10000 blocks loses one of its four characters.
    EXPECT_EQ(Result.size(), 30000u);
    EXPECT_EQ(Result.find('|'), std::string::npos);
}

// ---- TimeString -------------------------------------------------------------------------------

TEST(TimeString, ShowsUtcWhateverTheLocalZone) {
    using namespace std::chrono;
    // The 999 milliseconds show that fractions are cut, not rounded up to 09:05:04.
    const system_clock::time_point When =
        sys_days{year{2024} / March / 10} + hours{9} + minutes{5} + seconds{3} + milliseconds{999};
    // POSIX zone strings count hours west of Greenwich as positive, so XST is 5:30 ahead of UTC
    // and YST 11 hours behind. Local time would read 14:35:03 and 22:05:03.
    for (const char* Zone : {"UTC0", "XST-5:30", "YST+11"}) {
        testsupport::ScopedEnv Tz("TZ", Zone);
        tzset();
        EXPECT_EQ(Orvik::TimeString(When), "09:05:03") << Zone;
    }
    // The C library keeps the zone it last read, so it must read TZ again once the last Tz is
    // gone, or later tests could run in that zone.
    tzset();
}

// The current time cannot be predicted, so only the form is checked: eight characters, digits
// except for colons at indexes 2 and 5.
TEST(TimeString, NowHasTheForm) {
    const std::string Now = Orvik::TimeString();
    ASSERT_EQ(Now.size(), 8u);
    for (std::size_t I = 0; I < Now.size(); ++I) {
        if (I == 2 || I == 5) EXPECT_EQ(Now[I], ':') << Now;
        else EXPECT_TRUE(Now[I] >= '0' && Now[I] <= '9') << Now;
    }
}

}  // namespace
