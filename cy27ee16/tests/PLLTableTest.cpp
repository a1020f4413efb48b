// The built-in PLL table as the object reads it after Initialise: the known settings, the
// statistics of the whole table, and the search rule run again here, independently of the
// build-time generator, for a sample of entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "cy27ee16/tests/CY27EE16Fixture.h"

namespace {

// A table word split into its counters. The output is the 10 MHz reference times P over Q, which
// gives the VCO, divided by D.
struct Decoded {
    int32_t P, Q, D, Pump;
    double VCOHz() const { return 1e7 * P / Q; }
    double OutputHz() const { return 1e7 * P / (static_cast<double>(Q) * D); }
};

// P is stored as PB and a parity bit, Q less 2. Entry 1889, 0x1913E4E2: the low byte E2 has bit 7
// set and 0x62 = 98 below it, so Q is 100; PB is 0x3E4 = 996, so P is 2 x 1000 + 1 = 2001; the top
// byte gives D 25. That makes 200.1 MHz / 25 = 8.004 MHz.
Decoded Decode(int32_t Word) {
    const int32_t QCounter = Word & 0x7F;
    const int32_t PO = (Word >> 7) & 1;
    const int32_t PB = ((Word >> 8) & 0xFF) | (((Word >> 16) & 3) << 8);
    return {2 * (PB + 4) + PO, QCounter + 2, (Word >> 24) & 0x7F, (Word >> 18) & 7};
}

double EntryHz(int32_t Entry) { return 448000.0 + 4000.0 * Entry; }

// The limits are inclusive: P 44 gives 0 and P 45 gives 1. The search uses this for exact settings
// only; an approximate one takes 4 whatever its P.
int32_t Pump(int32_t P) { return P <= 44 ? 0 : P <= 479 ? 1 : P <= 639 ? 2 : P <= 799 ? 3 : 4; }

// The inverse of Decode. P must be at least 8, or PB goes negative and spills into the other
// fields; Q must lie in 2 to 129 and D in 0 to 127, which keeps bit 31 clear.
int32_t Encode(int32_t P, int32_t Q, int32_t D, int32_t ChargePump) {
    const int32_t PO = P % 2, PB = (P - PO) / 2 - 4;
    return D << 24 | (ChargePump * 4 + (PB >> 8)) << 16 | (PB & 0xFF) << 8 | (PO * 128 + Q - 2);
}

// The table's search rule. SinglePrecision false compares exact errors instead, to show
// where the single-precision comparison decides.
int32_t SearchEntry(int32_t Entry, bool SinglePrecision = true) {
    const auto F = static_cast<int64_t>(EntryHz(Entry));
    const bool Low = Entry < 86;  // exact settings only, below the VCO floor
    // The order decides the result, since the first exact setting wins and so does the first of
    // equal errors. Entry 3637 (14.996 MHz) still counts D and Q down; entry 3638 (15 MHz) is the
    // first to count them up.
    const bool Descending = F < 15000000;
    const double VCOMax = Low ? 1e8 : Entry >= 24801 ? 5e8 : 4e8;
    std::optional<int32_t> Best;
    double BestError = 1e300;
    for (int32_t Di = 0; Di < 126; ++Di) {
        const int32_t D = Descending ? 127 - Di : 2 + Di;
        for (int32_t Qi = 0; Qi < 128; ++Qi) {
            const int32_t Q = Descending ? 129 - Qi : 2 + Qi;
            const double Ideal = static_cast<double>(F) * Q * D / 1e7;
            const auto P = static_cast<int64_t>(std::floor(Ideal + 0.5));
            const double VCO = 1e7 * static_cast<double>(P) / Q;
            // Both VCO limits are strict. Above the low entries a VCO of exactly 100 MHz is
            // refused, and one at the ceiling is refused everywhere.
            if (P > 2047 || !(VCO < VCOMax) || (!Low && !(VCO > 1e8))) continue;
            // Compared in 64-bit integers, so no rounding can hide or invent an exact setting; F x
            // Q x D reaches about 2 x 10^12, too much for 32 bits.
            if (P * 10000000 == F * Q * D) return Encode(static_cast<int32_t>(P), Q, D, Pump(static_cast<int32_t>(P)));
            if (Low) continue;
            double Error = 0;
            if (SinglePrecision) {
                // The VCO and the quotient are each rounded to float. For entry 12073, P 1199 / Q
                // 82 gives a VCO of 146,219,520 and an output of 48,739,840, while P 1857 / Q 127
                // gives 146,220,480 and 48,740,160. Both are then 160 Hz from 48,740,000.
                const float Out = static_cast<float>(static_cast<double>(static_cast<float>(VCO)) / D);
                Error = std::fabs(Out - static_cast<float>(F));
            } else {
                Error = std::fabs(VCO / D - static_cast<double>(F));
            }
            // Strictly less, so a tie keeps the candidate met first. Using <= would change entries
            // such as 12073.
            if (Error < BestError) {
                BestError = Error;
                Best = Encode(static_cast<int32_t>(P), Q, D, 4);
            }
        }
    }
    // -1 means that no setting qualified. It cannot pass for a table word, as those have bit 31
    // clear.
    return Best.value_or(-1);
}

class PLLTableTest : public CY27EE16Test {
protected:
    void SetUp() override {
        CY27EE16Test::SetUp();
        Wire(Osc, &Bus);
    }
    clsCY27EE16 Osc;
};

struct KnownEntry {
    int32_t Entry;
    uint32_t Word;
    int32_t P, Q, D, Pump;
    double ErrorHz;  // output - F
};

TEST_F(PLLTableTest, KnownEntriesHoldTheirSettings) {
    const KnownEntry Known[] = {
        {1889, 0x1913E4E2, 2001, 100, 25, 4, 0},
        {2999, 0x1713ACC0, 1889, 66, 23, 4, 5.27},
        {3637, 0x0F13A1D1, 1867, 83, 15, 4, -16.06},
        {3638, 0x07000680, 21, 2, 7, 0, 0},
        {4887, 0x06100800, 24, 2, 6, 4, 4000},
        {4888, 0x06000800, 24, 2, 6, 0, 0},
        {4889, 0x06100800, 24, 2, 6, 4, -4000},
        {12073, 0x031253D0, 1199, 82, 3, 4, -162.60},
        {14888, 0x02000800, 24, 2, 2, 0, 0},
        {24808, 0x05126B17, 1246, 25, 5, 4, 0},
        {29900, 0x0213F8D3, 2041, 85, 2, 4, 10823.53},
        {0, 0x7D0D5A7B, 700, 125, 125, 3, 0},
        {98, 0x78047A17, 252, 25, 120, 1, 0},  // fixed, not searched
    };
    for (const auto& K : Known) {
        SCOPED_TRACE(K.Entry);
        EXPECT_EQ(static_cast<uint32_t>(Osc.PLLTable(K.Entry)), K.Word);
        const Decoded S = Decode(Osc.PLLTable(K.Entry));
        EXPECT_EQ(S.P, K.P);
        EXPECT_EQ(S.Q, K.Q);
        EXPECT_EQ(S.D, K.D);
        EXPECT_EQ(S.Pump, K.Pump);
        // The listed errors are rounded to two decimals, up to 0.005 Hz off, and the tolerance
        // just covers that.
        EXPECT_NEAR(S.OutputHz() - EntryHz(K.Entry), K.ErrorHz, 0.006);
    }
}

TEST_F(PLLTableTest, HeaderAndEndOfTable) {
    EXPECT_EQ(Osc.TableRefHz(), 10000000);
    EXPECT_EQ(Osc.TableStartHz(), 448000);
    EXPECT_EQ(Osc.TableEndHz(), 120048000);
    EXPECT_EQ(Osc.TableEntries(), 29901);
    EXPECT_EQ(Osc.TableStepHz(), 4000);
    EXPECT_EQ(Osc.TableOffsetHz(), 48000);
    // Indices past the last setting read as zero, as do the ones outside the table on either side.
    for (int32_t I = 29901; I <= 30000; ++I) EXPECT_EQ(Osc.PLLTable(I), 0) << I;
    EXPECT_EQ(Osc.PLLTable(30001), 0);
    EXPECT_EQ(Osc.PLLTable(-1), 0);
    for (int32_t I = 0; I <= 29900; ++I) {
        ASSERT_NE(Osc.PLLTable(I), 0) << I;
        ASSERT_GE(Osc.PLLTable(I), 0) << I;  // bit 31 clear
    }
}

// Runs on the base fixture because PLLTableTest wires its object in SetUp, and the table is
// already filled by then.
TEST_F(CY27EE16Test, TableReadsZeroUntilTheFirstInitialiseAndLoadsTheSameAgain) {
    clsCY27EE16 Osc;
    for (int32_t I : {0, 98, 1889, 6900, 29900}) EXPECT_EQ(Osc.PLLTable(I), 0) << I;
    EXPECT_EQ(Osc.TableStartHz(), 0);
    EXPECT_EQ(Osc.TableOffsetHz(), 0);

    Wire(Osc, &Bus);
    std::vector<int32_t> First;
    for (int32_t I = 0; I < 30001; ++I) First.push_back(Osc.PLLTable(I));
    ASSERT_TRUE(Osc.Initialise().Ok());
    for (int32_t I = 0; I < 30001; ++I) ASSERT_EQ(Osc.PLLTable(I), First[static_cast<size_t>(I)]) << I;
}

// Over the entries the frequency setting reads: the dividers, the exact settings and the
// spread of the output error.
TEST_F(PLLTableTest, ErrorStatisticsOfTheReadEntries) {
    std::vector<double> Errors;
    int32_t Exact = 0, DMin = 999, DMax = 0;
    double WorstHz = 0, WorstPpm = 0, WorstHzAt = 0;
    for (int32_t I = 1889; I <= 29900; ++I) {
        const Decoded S = Decode(Osc.PLLTable(I));
        const double F = EntryHz(I);
        // Exact settings are recognised in integers, not by a rounded quotient.
        const bool IsExact = int64_t{10000000} * S.P == static_cast<int64_t>(F) * S.Q * S.D;
        const double Error = IsExact ? 0.0 : std::fabs(S.OutputHz() - F);
        Exact += IsExact ? 1 : 0;
        DMin = std::min(DMin, S.D);
        DMax = std::max(DMax, S.D);
        Errors.push_back(Error);
        if (Error > WorstHz) {
            WorstHz = Error;
            WorstHzAt = F;
        }
        WorstPpm = std::max(WorstPpm, Error / F * 1e6);
        // The large relative errors sit next to multiples of the reference.
        if (Error / F > 200e-6) {
            // Distance to the nearest multiple of 10 MHz, allowed up to ten table steps. Entry
            // 4887 (19.996 MHz) is set to 20 MHz: 4000 Hz off is just over 200 ppm, at a distance
            // of 4000 Hz.
            const double FromMultiple = std::fabs(F - 1e7 * std::nearbyint(F / 1e7));
            EXPECT_LE(FromMultiple, 40000) << I;
        }
    }
    EXPECT_EQ(DMin, 2);
    EXPECT_EQ(DMax, 48);
    EXPECT_EQ(Exact, 4756);

    std::sort(Errors.begin(), Errors.end());
    // Needs Errors sorted. upper_bound steps past equal values, so errors of exactly Hz are
    // counted.
    auto ShareAtMost = [&](double Hz) {
        const auto Count = std::upper_bound(Errors.begin(), Errors.end(), Hz) - Errors.begin();
        return static_cast<double>(Count) / static_cast<double>(Errors.size());
    };
    struct Percentile { double Share, Hz; };
    for (const auto& P : {Percentile{0.5, 109}, Percentile{0.9, 667}, Percentile{0.99, 4000}}) {
        SCOPED_TRACE(P.Hz);
        EXPECT_GE(ShareAtMost(P.Hz), P.Share);
        EXPECT_LT(ShareAtMost(P.Hz - 1), P.Share);  // the bound is tight to the hertz
    }
    EXPECT_NEAR(WorstHz, 28000, 0.01);
    EXPECT_NEAR(WorstHzAt, 120e6, 40000);
    // 28,000 Hz near 120 MHz is only about 233 ppm, so the worst relative error belongs to a
    // different entry than the worst absolute one.
    EXPECT_GT(WorstPpm, 240.0);
    EXPECT_LT(WorstPpm, 240.2);
}

TEST_F(PLLTableTest, RangesOfTheSearchedEntries) {
    int32_t PMin = 1 << 30, PMax = 0, QMin = 1 << 30, QMax = 0, DMin = 1 << 30, DMax = 0;
    std::vector<int32_t> HighVCO;
    for (int32_t I = 86; I <= 29900; ++I) {
        const Decoded S = Decode(Osc.PLLTable(I));
        PMin = std::min(PMin, S.P), PMax = std::max(PMax, S.P);
        QMin = std::min(QMin, S.Q), QMax = std::max(QMax, S.Q);
        DMin = std::min(DMin, S.D), DMax = std::max(DMax, S.D);
        const double VCO = S.VCOHz();
        if (VCO >= 4e8) {
            HighVCO.push_back(I);
            // These bounds are five times the outputs of entries 24801 and 24868: 99.652 MHz x 5 =
            // 498.26 MHz and 99.92 MHz x 5 = 499.6 MHz.
            EXPECT_GE(VCO, 498.26e6) << I;
            EXPECT_LE(VCO, 499.6e6) << I;
        } else {
            EXPECT_GT(VCO, 1e8) << I;
        }
    }
    EXPECT_EQ(PMin, 21);
    EXPECT_EQ(PMax, 2047);
    EXPECT_EQ(QMin, 2);
    EXPECT_EQ(QMax, 129);
    EXPECT_EQ(DMin, 2);
    EXPECT_EQ(DMax, 127);
    ASSERT_EQ(HighVCO.size(), 12u);
    EXPECT_GE(HighVCO.front(), 24801);
    EXPECT_LE(HighVCO.back(), 24868);
    // Below the searched entries every setting is exact, with its VCO under the floor.
    for (int32_t I = 0; I < 86; ++I) {
        const Decoded S = Decode(Osc.PLLTable(I));
        EXPECT_EQ(int64_t{10000000} * S.P, static_cast<int64_t>(EntryHz(I)) * S.Q * S.D) << I;
        EXPECT_LT(S.VCOHz(), 1e8) << I;
    }
}

// The rule run again for a spread of entries and every telling one.
TEST_F(PLLTableTest, SearchAgreesWithTheBuiltInTable) {
    // The pairs straddle the points where the rule changes: 85/86 for the VCO floor, 3637/3638 for
    // the search direction, 24800/24801 for the VCO ceiling. Entry 98 is left out on purpose, and
    // the stride of 97 below steps over it too.
    std::vector<int32_t> Sample = {0, 1, 84, 85, 86, 97, 99, 1888, 1889, 2999, 3637, 3638, 4887, 4888,
                                   4889, 12073, 14888, 24800, 24801, 24808, 24868, 24869, 29899, 29900};
    for (int32_t I = 86; I <= 29900; I += 97) Sample.push_back(I);
    for (int32_t I : Sample) EXPECT_EQ(Osc.PLLTable(I), SearchEntry(I)) << I;
    // Entry 98 holds another exact setting than the search's.
    EXPECT_NE(Osc.PLLTable(98), SearchEntry(98));
    // At entry 12,073 the closer candidate (P 1857, Q 127, D 3) ties in single precision
    // and loses to the earlier one.
    EXPECT_EQ(SearchEntry(12073, false), Encode(1857, 127, 3, 4));
}

}  // namespace
