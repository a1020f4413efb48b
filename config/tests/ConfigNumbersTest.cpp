/*
 * Pins down how configuration numbers are read from text and written back. The tests run the two
 * readers over the same strings, feed the formatters' output back through the readers, and check
 * how a value maps to a list position and to a 32-bit integer. Each test is a table or list of
 * exact expectations and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "config/ConfigNumbers.h"

namespace {

using namespace ConfigNumbers;

// Both readers side by side: the leading-number reading never fails, the strict conversion
// takes only a whole number.
TEST(ConfigNumbersTest, BothReadersOnTheSameTexts) {
    struct Case {
        const char* Text;
        double Leading;
        std::optional<double> Strict;
    };
    const double Inf = HUGE_VAL;
    const Case Cases[] = {
        {"45 000 000", 45000000, std::nullopt},
        {"0 048 000", 48000, std::nullopt},
        {"&H378", 888, 888},
        {"&h1f", 31, 31},
        {"1e3", 1000, 1000},
        {"12abc", 12, std::nullopt},
        {"", 0, std::nullopt},
        {"abc", 0, std::nullopt},
        {"-1", -1, -1},
        {"  2.5  ", 2.5, 2.5},
        {"0.000005000", 0.000005, 0.000005},
        {"1e", 1, std::nullopt},
        {"1e999", Inf, std::nullopt},
        {"&H", 0, std::nullopt},
        {"&H378x", 888, std::nullopt},
        {"1 2\t3\n4", 1234, std::nullopt},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        // An exact comparison works even for "1e999": the overflow reads as infinity, which equals
        // HUGE_VAL, while the strict reader gives nullopt for it.
        EXPECT_EQ(LeadingNumber(C.Text), C.Leading);
        EXPECT_EQ(StrictNumber(C.Text), C.Strict);
    }
}

TEST(ConfigNumbersTest, BoxTextsReadBackAsWritten) {
    struct Case {
        double Hz;
        const char* Text;
    };
    for (const Case& C : {Case{455000, "0 455 000"}, Case{12000, "0 012 000"}, Case{45000000, "45 000 000"},
                          Case{180000000, "180 000 000"}, Case{-455000, "0 455 000"}, Case{48000.4, "0 048 000"}}) {
        EXPECT_EQ(FrequencyText(C.Hz), C.Text);
        // The text drops the sign and the fraction, so only the rounded magnitude comes back:
        // -455000 gives 455000 and 48000.4 gives 48000.
        EXPECT_EQ(LeadingNumber(FrequencyText(C.Hz)), std::nearbyint(std::fabs(C.Hz)));
    }
    EXPECT_EQ(BitPeriodText(0.000005), "0.000005000");
    EXPECT_EQ(StrictNumber(BitPeriodText(0.000005)), 0.000005);
    EXPECT_EQ(PortAddressText(888), "&H378");
    EXPECT_EQ(PortAddressText(0xABC), "&HABC");
    EXPECT_EQ(StrictNumber(PortAddressText(0xABC)), 0xABC);
}

TEST(ConfigNumbersTest, MultiplierPositions) {
    struct Case {
        double Value;
        int Last;
        int Position;
    };
    // Position is the exponent of two, up to Last: 8 gives 3, while 16 would need 4 and gives -1.
    // A 3 lands on 2, the same position as 4.
    for (const Case& C : {Case{1, 3, 0}, Case{2, 3, 1}, Case{3, 3, 2}, Case{4, 3, 2}, Case{8, 3, 3}, Case{16, 3, -1},
                          Case{0, 3, -1}, Case{-4, 3, -1}, Case{32768, 15, 15}, Case{65536, 15, -1},
                          Case{0.5, 15, -1}}) {
        SCOPED_TRACE(C.Value);
        EXPECT_EQ(MultiplierPosition(C.Value, C.Last), C.Position);
    }
}

TEST(ConfigNumbersTest, ToInt32RefusesWhatDoesNotFit) {
    // Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4.
    EXPECT_EQ(ToInt32(2.5), 2);
    EXPECT_EQ(ToInt32(3.5), 4);
    EXPECT_EQ(ToInt32(HUGE_VAL), std::nullopt);
    EXPECT_EQ(ToInt32(NAN), std::nullopt);
    EXPECT_EQ(ToInt32(1e10), std::nullopt);
}

}  // namespace
