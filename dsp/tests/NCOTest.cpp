// The oscillator: tuning word and phase step, the guarded Frequency setter, one unbroken
// sinusoid across blocks (also across a frequency change), its spectral purity, the gain and
// the allocation-free block call.
#include "dsp/clsNCO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "dsp/tests/DspLibraryFolder.h"
#include "tests/support/AllocCount.h"
#include "tests/support/Signal.h"

namespace {

using dsptest::DspLibraryFolder;

// Set up as the receive chain does.
clsNCO MakeNco(int32_t FSampling, double Frequency, int32_t Samples) {
    clsNCO Nco;
    Nco.Name = "NCO1";
    Nco.FSampling(FSampling);
    Nco.BitsPerSample = 16;
    Nco.Gain(1.0f);
    Nco.SamplesPerBlock(Samples);
    Nco.init();
    Nco.Frequency(Frequency);
    return Nco;
}

TEST(NCO, StartsAtAThousandHertzWithoutAStep) {
    clsNCO Nco;
    EXPECT_EQ(Nco.Name, "clsNCO");
    EXPECT_FALSE(Nco.IsInitialised);
    EXPECT_EQ(Nco.Frequency(), 1000.0);
    EXPECT_EQ(Nco.Gain(), 1.0f);
    EXPECT_EQ(Nco.TuningWord(), 0);  // no sample rate yet
    EXPECT_EQ(Nco.PhaseIncrement(), 0.0);
    EXPECT_EQ(Nco.PhaseAccumulator(), 0.0);
    Nco.init();
    EXPECT_TRUE(Nco.IsInitialised);
}

struct TuningCase {
    double Frequency;
    int32_t TuningWord;  // Int(2^30 / FSampling * Frequency + 0.5)
    friend void PrintTo(const TuningCase& C, std::ostream* Os) { *Os << C.Frequency << " Hz"; }
};

// The step in radians per sample; the class works with 2*pi to 15 figures.
void ExpectStep(const clsNCO& Nco, double Frequency, int32_t FSampling) {
    const double Want = 2.0 * std::numbers::pi * Frequency / FSampling;
    EXPECT_NEAR(Nco.PhaseIncrement(), Want, 1e-13 * std::abs(Want));
}

class NCOTuning : public testing::TestWithParam<TuningCase> {};

TEST_P(NCOTuning, WordAndStepFollowTheFrequency) {
    const TuningCase C = GetParam();
    clsNCO Nco = MakeNco(48000, C.Frequency, 2048);
    EXPECT_EQ(Nco.TuningWord(), C.TuningWord);
    ExpectStep(Nco, C.Frequency, 48000);
    EXPECT_EQ(Nco.Frequency(), C.Frequency);
}

INSTANTIATE_TEST_SUITE_P(At48k, NCOTuning, testing::Values(
    TuningCase{1000.0, 22369621}, TuningCase{-1000.0, -22369621},
    TuningCase{12000.0, 268435456}, TuningCase{-12000.0, -268435456},
    TuningCase{0.0, 0},
    // Int() is the floor: -0.4 words rounds up to 0, -0.6 down to -1.
    TuningCase{-0.4 * 48000.0 / 1073741824.0, 0}, TuningCase{-0.6 * 48000.0 / 1073741824.0, -1},
    TuningCase{95999.0, 2147461278}));

TEST(NCO, AFrequencyThatCannotBeWorkedOutKeepsTheOldValues) {
    clsNCO Nco = MakeNco(48000, 1000.0, 2048);
    // Beyond 32 bits: only the tuning word keeps its value.
    Nco.Frequency(100000.0);
    EXPECT_EQ(Nco.Frequency(), 100000.0);
    EXPECT_EQ(Nco.TuningWord(), 22369621);
    ExpectStep(Nco, 100000.0, 48000);
    Nco.Frequency(-100000.0);
    EXPECT_EQ(Nco.TuningWord(), 22369621);

    // Without a sample rate both keep theirs.
    Nco.Frequency(2000.0);
    Nco.FSampling(0);
    Nco.Frequency(5000.0);
    EXPECT_EQ(Nco.Frequency(), 5000.0);
    EXPECT_EQ(Nco.TuningWord(), 44739243);
    ExpectStep(Nco, 2000.0, 48000);

    // The sample rate takes effect at the next Frequency set, not before.
    Nco.FSampling(96000);
    EXPECT_EQ(Nco.TuningWord(), 44739243);
    Nco.Frequency(2000.0);
    EXPECT_EQ(Nco.TuningWord(), 22369621);
    Nco.TuningWord(7);  // stored as given, until the next Frequency set
    EXPECT_EQ(Nco.TuningWord(), 7);
}

// Complex samples of blocks of the oscillator, one after the other.
std::vector<std::complex<double>> Blocks(clsNCO& Nco, int BlockCount) {
    const int32_t Count = Nco.SamplesPerBlock();
    std::vector<float> I(Count), Q(Count);
    std::vector<std::complex<double>> Out;
    for (int B = 0; B < BlockCount; ++B) {
        EXPECT_TRUE(Nco.MakeFreq_S(I, Q));
        for (int32_t N = 0; N < Count; ++N) Out.emplace_back(I[N], Q[N]);
    }
    return Out;
}

class NCOBlocks : public DspLibraryFolder, public testing::WithParamInterface<int32_t> {};

// Ten blocks form one sinusoid: every sample is e^(j(theta0 + n*step)) to single precision.
TEST_P(NCOBlocks, ConsecutiveBlocksFormOneSinusoid) {
    for (double F : {1000.0, -12000.0, 12000.0, 3333.3}) {
        SCOPED_TRACE(F);
        clsNCO Nco = MakeNco(48000, F, GetParam());
        const auto Z = Blocks(Nco, 10);
        const double Theta0 = std::arg(Z[0]);  // whether the block starts at the stored phase is the library's choice
        const double Step = 2.0 * std::numbers::pi * F / 48000.0;
        for (size_t N = 0; N < Z.size(); ++N)
            ASSERT_LT(std::abs(Z[N] - std::polar(1.0, Theta0 + Step * static_cast<double>(N))), 2e-6) << N;
    }
}

// A new frequency between blocks changes the rate, never the phase: the step across the
// boundary is the old or the new step, nothing else.
TEST_P(NCOBlocks, AFrequencyChangeMakesNoPhaseStep) {
    clsNCO Nco = MakeNco(48000, 1000.0, GetParam());
    auto Z = Blocks(Nco, 1);
    Nco.Frequency(-7000.0);
    const auto Next = Blocks(Nco, 1);
    Z.insert(Z.end(), Next.begin(), Next.end());
    const double Old = 2.0 * std::numbers::pi * 1000.0 / 48000.0;
    const double New = 2.0 * std::numbers::pi * -7000.0 / 48000.0;
    const size_t Boundary = static_cast<size_t>(GetParam());
    for (size_t N = 1; N < Z.size(); ++N) {
        const double Step = std::arg(Z[N] * std::conj(Z[N - 1]));
        if (N < Boundary) ASSERT_NEAR(Step, Old, 1e-5) << N;
        else if (N > Boundary) ASSERT_NEAR(Step, New, 1e-5) << N;
        else EXPECT_TRUE(std::abs(Step - Old) < 1e-5 || std::abs(Step - New) < 1e-5) << Step;
    }
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, NCOBlocks, testing::Values(2048, 1000, 1));

// Spurious-free range: a tone centred on a bin of a 4096-point DFT of I + jQ leaks nowhere, so
// every other bin (the image bin included) is a spur of the oscillator.
class NCOPurity : public DspLibraryFolder, public testing::WithParamInterface<int32_t> {};

TEST_P(NCOPurity, SpursStayNinetyDecibelsDown) {
    constexpr int32_t Size = 4096;
    const int32_t Bin = GetParam();
    const double F = Bin * 48000.0 / Size;
    clsNCO Nco = MakeNco(48000, F, 1024);
    Blocks(Nco, 7);  // some way into the oscillation, where rounding of the phase has built up
    const auto Z = Blocks(Nco, Size / 1024);
    const auto Spectrum = testsupport::NaiveDft(std::span<const std::complex<double>>(Z));
    const size_t Carrier = static_cast<size_t>((Bin + Size) % Size);
    double Spur = 0.0;
    for (size_t K = 0; K < Spectrum.size(); ++K)
        if (K != Carrier) Spur = std::max(Spur, std::abs(Spectrum[K]));
    const double RangeDb = 20.0 * std::log10(std::abs(Spectrum[Carrier]) / std::max(Spur, 1e-300));
    EXPECT_GE(RangeDb, 90.0);
}

INSTANTIATE_TEST_SUITE_P(Bins, NCOPurity, testing::Values(1, 85, 1024, -1024, 1365, -1999, 2047));

TEST_F(DspLibraryFolder, GainScalesBothOutputsExactlyOneLeavesThemAlone) {
    clsNCO Unity = MakeNco(48000, 1234.0, 512), Half = MakeNco(48000, 1234.0, 512);
    Half.Gain(0.5f);
    std::vector<float> I1(512), Q1(512), I2(512), Q2(512);
    for (int B = 0; B < 3; ++B) {
        ASSERT_TRUE(Unity.MakeFreq_S(I1, Q1));
        ASSERT_TRUE(Half.MakeFreq_S(I2, Q2));
        for (int N = 0; N < 512; ++N) {
            ASSERT_EQ(I2[N], 0.5f * I1[N]) << N;
            ASSERT_EQ(Q2[N], 0.5f * Q1[N]) << N;
            ASSERT_LE(std::hypot(I1[N], Q1[N]), 1.0f + 1e-6f);  // unit amplitude, unscaled
        }
    }
}

TEST_F(DspLibraryFolder, EmptyBlocksAndShortArraysWriteNothing) {
    clsNCO Nco = MakeNco(48000, 1000.0, 0);
    std::vector<float> I(8, 7.0f), Q(8, 7.0f);
    EXPECT_TRUE(Nco.MakeFreq_S(I, Q));
    EXPECT_EQ(I, std::vector<float>(8, 7.0f));
    EXPECT_EQ(Nco.PhaseAccumulator(), 0.0);

    Nco.SamplesPerBlock(9);  // one more than the arrays hold
    EXPECT_FALSE(Nco.MakeFreq_S(I, Q));
    EXPECT_EQ(Q, std::vector<float>(8, 7.0f));
    EXPECT_EQ(Nco.PhaseAccumulator(), 0.0);
}

// Without the library the block is a failed step: nothing written, the phase kept.
TEST(NCO, MissingLibraryIsAFailedStep) {
    testsupport::TempDir Empty("orvik-nco");
    testsupport::ScopedEnv Home("ORVIKSDR_HOME", Empty.Path().string());
    Orvik::UnloadDspLibrary();
    clsNCO Nco = MakeNco(48000, 1000.0, 4);
    std::vector<float> I(4, 7.0f), Q(4, 7.0f);
    EXPECT_FALSE(Nco.MakeFreq_S(I, Q));
    EXPECT_EQ(I, std::vector<float>(4, 7.0f));
    EXPECT_EQ(Nco.PhaseAccumulator(), 0.0);
    Orvik::UnloadDspLibrary();
}

TEST_F(DspLibraryFolder, ABlockAllocatesNothing) {
    clsNCO Nco = MakeNco(48000, 1000.0, 2048);
    Nco.Gain(0.25f);
    std::vector<float> I(2048), Q(2048);
    ASSERT_TRUE(Nco.MakeFreq_S(I, Q));  // the library is loaded on first use
    testsupport::AllocCounter Counter;
    for (int B = 0; B < 100; ++B) {
        Nco.Frequency(1000.0 + B);
        Nco.MakeFreq_S(I, Q);
    }
    EXPECT_EQ(Counter.Count(), 0u);
}

}  // namespace
