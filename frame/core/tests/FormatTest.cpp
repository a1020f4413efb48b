/*
 * Checks the text that Format makes from a number and a pattern. The cases sit in tables grouped
 * by topic, and one shared test body formats each value and compares the result with the expected
 * text. Separate tests cover values that are not finite and a locale with a decimal comma.
 */
#include "frame/core/Format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "tests/support/DecimalCommaLocale.h"

namespace {

struct FormatCase {
    double Value;
    const char* Pattern;
    const char* Expected;
};

// Google Test finds this by argument-dependent lookup, so it must stay in the namespace of
// FormatCase; without it a failing case would show as raw bytes.
void PrintTo(const FormatCase& C, std::ostream* Out) {
    *Out << "Format(" << C.Value << ", \"" << C.Pattern << "\")";
}

class FormatTable : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, ShowsThePattern) {
    const FormatCase& C = GetParam();
    EXPECT_EQ(Format(C.Value, C.Pattern), C.Expected);
}

// A 0 shows a digit even where the number has none, a # does not, so zero under "####" is empty.
// Placeholders set a minimum: 1234 under "000" keeps all four digits. Rounding can add a digit:
// 99.96 becomes 100.0.
INSTANTIATE_TEST_SUITE_P(
    Digits, FormatTable,
    testing::Values(FormatCase{5, "#0", "5"}, FormatCase{0, "#0", "0"},
                    FormatCase{12.6, "#0", "13"}, FormatCase{-3.4, "#0", "-3"},
                    FormatCase{3.14159, "#0.0", "3.1"},
                    FormatCase{99.96, "#0.0", "100.0"}, FormatCase{0.456, "#0.00", "0.46"},
                    FormatCase{-12.5, "#0.00", "-12.50"}, FormatCase{12.345, "0.0", "12.3"},
                    FormatCase{0.5, "0.00", "0.50"}, FormatCase{0.5, "0.00000", "0.50000"},
                    FormatCase{1.0 / 3.0, "0.00000", "0.33333"}, FormatCase{7, "000", "007"},
                    FormatCase{1234, "000", "1234"}, FormatCase{0, "####", ""},
                    FormatCase{42, "####", "42"}, FormatCase{12345, "####", "12345"},
                    FormatCase{0.5, "#.00", ".50"}, FormatCase{1e15, "0", "1000000000000000"}));

// Half away from zero, on the decimal value a reader sees (2.675 is stored a hair below).
INSTANTIATE_TEST_SUITE_P(
    Rounding, FormatTable,
    testing::Values(FormatCase{2.5, "0", "3"}, FormatCase{-2.5, "0", "-3"},
                    FormatCase{0.5, "0", "1"}, FormatCase{1.5, "0", "2"},
                    FormatCase{9.5, "0", "10"},
                    FormatCase{2.675, "0.00", "2.68"}, FormatCase{1.005, "0.00", "1.01"},
                    FormatCase{0.125, "0.00", "0.13"}, FormatCase{0.1 + 0.2, "0.000", "0.300"},
                    // No minus when every shown digit is zero.
                    FormatCase{-0.01, "0", "0"}, FormatCase{-0.04, "#0.0", "0.0"},
                    FormatCase{-0.05, "#0.0", "-0.1"}, FormatCase{-0.0, "0.0", "0.0"},
                    FormatCase{-0.4, "####", ""}));

// Spaces between placeholders stay even when no digit stands before them, so 345 gives " 345.0".
// Surplus digits join the leftmost group: 123456789 has one more than the eight placeholders and
// starts with "123".
INSTANTIATE_TEST_SUITE_P(
    Literals, FormatTable,
    testing::Values(FormatCase{12345.67, "# ###.0", "12 345.7"},
                    FormatCase{1234.5, "# ###.0", "1 234.5"},
                    FormatCase{345, "# ###.0", " 345.0"},
                    FormatCase{455000, "#0 000 000 Hz", "0 455 000 Hz"},
                    FormatCase{14230000, "#0 000 000 Hz", "14 230 000 Hz"},
                    FormatCase{123456789, "#0 000 000 Hz", "123 456 789 Hz"},
                    FormatCase{-455000, "#0 000 000 Hz", "-0 455 000 Hz"},
                    FormatCase{-7.25, "0.0 dB", "-7.3 dB"}));

// A comma between placeholders asks for groups of three, so 999 shows none. Grouping follows
// rounding: 999999.6 first becomes 1000000, then "1,000,000".
INSTANTIATE_TEST_SUITE_P(
    Grouping, FormatTable,
    testing::Values(FormatCase{1234567, "#,###", "1,234,567"}, FormatCase{0, "#,###", ""},
                    FormatCase{999, "#,###", "999"}, FormatCase{1000, "#,###", "1,000"},
                    FormatCase{0, "#,##0", "0"}, FormatCase{-1234567, "#,##0", "-1,234,567"},
                    FormatCase{999999.6, "#,##0", "1,000,000"},
                    FormatCase{1234.5678, "#,##0.000 ms", "1,234.568 ms"},
                    FormatCase{0.25, "#,##0.000 ms", "0.250 ms"}));

// The value is multiplied by 100 before rounding: 0.0005 becomes 0.05 and shows as "0%".
INSTANTIATE_TEST_SUITE_P(
    Percent, FormatTable,
    testing::Values(FormatCase{0.256, "0.0%", "25.6%"}, FormatCase{0.5, "0%", "50%"},
                    FormatCase{1, "%", "100%"}, FormatCase{-0.123, "#0.0%", "-12.3%"},
                    FormatCase{0.0005, "0%", "0%"}));

TEST(Format, NonFiniteValues) {
    EXPECT_EQ(Format(std::nan(""), "0.0"), "NaN");
    EXPECT_EQ(Format(HUGE_VAL, "0.0"), "Infinity");
    EXPECT_EQ(Format(-HUGE_VAL, "0.0"), "-Infinity");
}

TEST(Format, DecimalPointAndGroupingIgnoreTheLocale) {
    std::string Text;
    {
        const testsupport::ScopedDecimalCommaLocale Comma;
        ASSERT_TRUE(Comma.Active()) << Comma.Why();
        // Proves that the C library really uses a comma now; otherwise the test could pass without
        // trying anything.
        ASSERT_EQ(std::localeconv()->decimal_point, std::string(","));
        Text = Format(1234.5, "#,##0.00");
    }
    EXPECT_EQ(Text, "1,234.50");
}

}  // namespace
