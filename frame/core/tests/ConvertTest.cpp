#include "frame/core/Convert.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "tests/support/DecimalCommaLocale.h"

namespace {

constexpr int32_t LongMax = std::numeric_limits<int32_t>::max();
constexpr int32_t LongMin = std::numeric_limits<int32_t>::min();

// One input and its result; nullopt means that the text must be refused.
struct LongCase {
    const char* Text;
    std::optional<int32_t> Expected;
};

// GoogleTest finds this by argument-dependent lookup. It shows the text quoted and escaped, so
// blanks and the tab of "\t+5" stay visible in a failure message.
void PrintTo(const LongCase& C, std::ostream* Out) {
    *Out << testing::PrintToString(std::string(C.Text));
}

class ToLongTable : public testing::TestWithParam<LongCase> {};

TEST_P(ToLongTable, ReadsOrRefuses) {
    const LongCase& C = GetParam();
    EXPECT_EQ(ToLong(C.Text), C.Expected) << '"' << C.Text << '"';
}

// Ties go to the even neighbour: "2.5" gives 2 and "3.5" gives 4. The range applies to the rounded
// value, so "2147483647.4" still fits while "2147483647.5" rounds to 2147483648 and is refused.
// Outer blanks are accepted, but everything between them must form one decimal number, which rules
// out "12abc", "1 2" and "1e".
INSTANTIATE_TEST_SUITE_P(
    Cases, ToLongTable,
    testing::Values(LongCase{"42", 42}, LongCase{" -17 ", -17}, LongCase{"\t+5", 5},
                    LongCase{"2.5", 2}, LongCase{"3.5", 4}, LongCase{"-2.5", -2},
                    LongCase{"0.4999", 0}, LongCase{"1e3", 1000}, LongCase{"2147483647", LongMax},
                    LongCase{"-2147483648", LongMin}, LongCase{"2147483647.4", LongMax},
                    LongCase{"2147483648", std::nullopt}, LongCase{"2147483647.5", std::nullopt},
                    LongCase{"-2147483649", std::nullopt},
                    LongCase{"99999999999999999999", std::nullopt}, LongCase{"", std::nullopt},
                    LongCase{" ", std::nullopt}, LongCase{"-", std::nullopt},
                    LongCase{".", std::nullopt}, LongCase{"abc", std::nullopt},
                    LongCase{"12abc", std::nullopt}, LongCase{"1,5", std::nullopt},
                    LongCase{"1 2", std::nullopt}, LongCase{"- 1", std::nullopt},
                    LongCase{"inf", std::nullopt}, LongCase{"nan", std::nullopt},
                    LongCase{"0x10", std::nullopt}, LongCase{"1e", std::nullopt}));

TEST(ToInteger, SixteenBitRange) {
    EXPECT_EQ(ToInteger("32767"), int16_t{32767});
    EXPECT_EQ(ToInteger("-32768"), int16_t{-32768});
    EXPECT_EQ(ToInteger("32768"), std::nullopt);
    EXPECT_EQ(ToInteger("-32769"), std::nullopt);
    EXPECT_EQ(ToInteger("1.5"), int16_t{2});
    EXPECT_EQ(ToInteger("x"), std::nullopt);
}

TEST(ToDouble, ReadsPlainNumbers) {
    EXPECT_EQ(ToDouble("0.5"), 0.5);
    EXPECT_EQ(ToDouble(" -1.25e-3 "), -1.25e-3);
    EXPECT_EQ(ToDouble(".5"), 0.5);
    EXPECT_EQ(ToDouble("5."), 5.0);
    EXPECT_EQ(ToDouble("1E+15"), 1e15);
    // Beyond the range of a double: refused, not turned into infinity.
    EXPECT_EQ(ToDouble("1e400"), std::nullopt);
    EXPECT_EQ(ToDouble("1,5"), std::nullopt);
    EXPECT_EQ(ToDouble("Infinity"), std::nullopt);
    EXPECT_EQ(ToDouble("++1"), std::nullopt);
}

// Text conversion must keep the point even when the C locale uses a comma. Both directions run
// inside the inner block and are compared after it, when the comma locale has gone out of scope.
TEST(ToDouble, PointWhateverTheLocale) {
    std::optional<double> Read;
    std::string Shown;
    {
        const testsupport::ScopedDecimalCommaLocale Comma;
        ASSERT_TRUE(Comma.Active()) << Comma.Why();
        // Shows that the comma is really in force; otherwise the test could pass without testing
        // anything.
        ASSERT_EQ(std::localeconv()->decimal_point, std::string(","));
        Read = ToDouble("2.5");
        Shown = Str(2.5);
    }
    EXPECT_EQ(Read, 2.5);
    EXPECT_EQ(Shown, "2.5");
}

// The words match in either case and with blanks around them. A number is true unless it is zero,
// so "2.5" counts as true, and other text is refused.
TEST(ToBool, WordsAndNumbers) {
    EXPECT_EQ(ToBool("True"), true);
    EXPECT_EQ(ToBool("true"), true);
    EXPECT_EQ(ToBool("FALSE"), false);
    EXPECT_EQ(ToBool(" False "), false);
    EXPECT_EQ(ToBool("0"), false);
    EXPECT_EQ(ToBool("0.0"), false);
    EXPECT_EQ(ToBool("-1"), true);
    EXPECT_EQ(ToBool("2.5"), true);
    EXPECT_EQ(ToBool("yes"), std::nullopt);
    EXPECT_EQ(ToBool("Truex"), std::nullopt);
    EXPECT_EQ(ToBool(""), std::nullopt);
    EXPECT_EQ(BoolText(true), "True");
    EXPECT_EQ(BoolText(false), "False");
    EXPECT_EQ(ToBool(BoolText(false)), false);
}

TEST(CLng, RoundsHalfToEvenWithinRange) {
    EXPECT_EQ(CLng(2.5), 2);
    EXPECT_EQ(CLng(3.5), 4);
    EXPECT_EQ(CLng(-0.5), 0);
    EXPECT_EQ(CLng(-1.5), -2);
    EXPECT_EQ(CLng(2147483647.4), LongMax);
    EXPECT_EQ(CLng(-2147483648.5), LongMin);  // the even neighbour is still in range
    // This tie goes up to the even 2147483648, one past the range.
    EXPECT_EQ(CLng(2147483647.5), std::nullopt);
    EXPECT_EQ(CLng(-2147483649.0), std::nullopt);
    EXPECT_EQ(CLng(std::nan("")), std::nullopt);
    EXPECT_EQ(CLng(HUGE_VAL), std::nullopt);
}

TEST(IntFloor, RoundsDownAndSaturates) {
    EXPECT_EQ(IntFloor(2.9), 2);
    // Rounds towards minus infinity, where a plain cast would give 0.
    EXPECT_EQ(IntFloor(-0.5), -1);
    EXPECT_EQ(IntFloor(-3.0), -3);
    // Unlike CLng, values out of range stop at the nearest limit, and NaN gives 0 instead of an
    // empty result.
    EXPECT_EQ(IntFloor(1e20), LongMax);
    EXPECT_EQ(IntFloor(-1e20), LongMin);
    EXPECT_EQ(IntFloor(std::nan("")), 0);
}

TEST(Str, PlainDecimalText) {
    EXPECT_EQ(Str(42), "42");
    EXPECT_EQ(Str(-7), "-7");
    EXPECT_EQ(Str(int16_t{-32768}), "-32768");
    EXPECT_EQ(Str(int64_t{12345678901}), "12345678901");
    EXPECT_EQ(Str(455000.0), "455000");
    EXPECT_EQ(Str(0.5), "0.5");
    EXPECT_EQ(Str(-0.0), "0");
    // The double sum is 0.30000000000000004; the text keeps 15 significant digits, which leaves
    // 0.3.
    EXPECT_EQ(Str(0.1 + 0.2), "0.3");
    // A float needs fewer digits: widened to double, 0.1f would show as 0.100000001490116.
    EXPECT_EQ(Str(0.1f), "0.1");
    EXPECT_EQ(Str(-12.75f), "-12.75");
    // 1e15 has 16 digits before the point and switches to exponent form, while the 15 digits of
    // the next value still fit.
    EXPECT_EQ(Str(1e15), "1e+15");
    EXPECT_EQ(Str(123456789012345.0), "123456789012345");
}

// Holds for values of at most 15 significant digits, like these. The double 0.1 + 0.2 would come
// back as 0.3, a different number.
TEST(Str, ReadsBackThroughToDouble) {
    for (const double Value : {0.0, -1.5, 7050000.0, 3.14159265358979, 1e-5, 1e20}) {
        EXPECT_EQ(ToDouble(Str(Value)), Value) << Value;
    }
    for (const float Value : {0.1f, -60.5f, 23.4375f}) {
        const std::optional<double> Read = ToDouble(Str(Value));
        ASSERT_TRUE(Read);
        // "0.1" reads as the double 0.1, which differs from 0.1f until it is narrowed again.
        EXPECT_EQ(static_cast<float>(*Read), Value);
    }
}

}  // namespace
