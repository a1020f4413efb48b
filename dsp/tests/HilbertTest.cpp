// The FIR Hilbert transformer: its design, its response against the delayed path, the block
// filtering against direct convolution, the delays, and the limits it refuses.
#include "dsp/clHilbert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "dsp/tests/DspLibraryFolder.h"
#include "frame/core/PublicConstants.h"
#include "tests/support/Signal.h"

namespace {

using testsupport::PowerDbAt;
using testsupport::ToneSource;

constexpr int32_t Taps = 128;
constexpr int32_t Block = 2048;
constexpr double Fs = 48000.0;

// A 128-tap transformer for blocks of 2048, on the route the parameter names (false the
// numeric library, true the fast one).
class HilbertOnRoute : public dsptest::DspLibraryFolder {
protected:
    void SetUpOn(bool FastRoute) {
        DspLibraryFolder::SetUp();
        if (HasFatalFailure()) return;
        if (FastRoute && !Orvik::SPLAvailable) GTEST_SKIP() << "libnsp.so is not built";
        Orvik::SPLEnabled = FastRoute;
        PublicConstants::InitConstants();
        ASSERT_EQ(H.Load(Taps, Block), 0);
    }
    clHilbert H;
};

class Hilbert : public HilbertOnRoute {
protected:
    void SetUp() override { SetUpOn(false); }
};

// The phasor of the component at F (Hann-windowed single DFT bin); only its angle is used,
// and the window is the same for both signals compared.
std::complex<double> Phasor(std::span<const float> X, double F) {
    std::complex<double> Acc = 0.0;
    const double N = static_cast<double>(X.size());
    for (size_t n = 0; n < X.size(); ++n) {
        const double W = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / (N - 1.0));
        Acc += W * static_cast<double>(X[n]) * std::polar(1.0, -2.0 * std::numbers::pi * F * static_cast<double>(n) / Fs);
    }
    return Acc;
}

TEST_F(Hilbert, Load128DesignsTheTabledSet) {
    EXPECT_EQ(H.Nzeros, 128);
    EXPECT_EQ(H.Delay, 64);
    EXPECT_DOUBLE_EQ(H.Gain, 0.6374452628344794);
    EXPECT_EQ(H.sGain, static_cast<float>(H.Gain));

    std::vector<double> C(Taps);
    H.GetCoefs(C, Taps);
    EXPECT_DOUBLE_EQ(C[63], 0.9987339136523965);
    EXPECT_DOUBLE_EQ(C[65], -0.9987339136523965);
    EXPECT_DOUBLE_EQ(C[1], 0.00126984126984127);
    EXPECT_DOUBLE_EQ(C[127], -0.00126984126984127);
    for (int i = 0; i < Taps; i += 2) EXPECT_EQ(C[i], 0.0) << "even index " << i;
    for (int i = 1; i < 64; ++i) EXPECT_EQ(C[64 + i], -C[64 - i]) << "offset " << i;

    std::vector<float> S(Taps);
    H.sGetCoefs(S, Taps);
    for (int i = 0; i < Taps; ++i) EXPECT_EQ(S[i], static_cast<float>(C[i])) << i;
}

// The fixed sets are the design stored to 9 or 10 decimals: they agree within 1e-9.
struct FixedSet {
    int32_t Points, Centre;
    double Gain;
    int32_t Index[3];
    double Value[3];
};

class HilbertDesign : public testing::TestWithParam<FixedSet> {};

TEST_P(HilbertDesign, ReproducesTheFixedSet) {
    const FixedSet& F = GetParam();
    clHilbert Designer;
    std::vector<double> C(F.Points, 99.0);  // junk the design must overwrite
    double G = 0.0;
    Designer.CalcCoefficients(F.Points, C, G);
    EXPECT_NEAR(G, F.Gain, 1e-9);
    EXPECT_EQ(C[F.Centre], 0.0);
    for (int k = 0; k < 3; ++k) {
        const int32_t i = F.Index[k];
        if (i == 0) continue;
        EXPECT_NEAR(C[i], F.Value[k], 1e-9) << "entry " << i;
        EXPECT_EQ(C[2 * F.Centre - i], -C[i]) << "mirror of " << i;
    }
    for (int32_t i = 0; i < F.Points; ++i) {
        if ((i - F.Centre) % 2 == 0) {
            EXPECT_EQ(C[i], 0.0) << "even offset at " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, HilbertDesign, testing::Values(
    FixedSet{17, 8, 1.565337619, {7, 5, 1}, {0.964984585, 0.2386781263, 0.0164307736}},
    FixedSet{33, 16, 1.566367988, {15, 1, 0}, {0.991161229, 0.0059225847, 0}},
    FixedSet{65, 32, 1.568367973, {31, 1, 0}, {0.9977849743, 0.0026520976, 0}},
    FixedSet{129, 64, 1.569555289, {63, 1, 0}, {0.9994459099, 0.0012786364, 0}},
    FixedSet{513, 256, 1.570483967, {255, 1, 0}, {0.9999653629, 0.0003138613, 0}}));

// Against the delay path: 90 degrees and unity gain across the band. The design itself is
// within 0.011 dB from 700 Hz up (its response is symmetric about 12 kHz, so 20 kHz mirrors
// 4 kHz) and exactly 90 degrees; the tolerances leave room for single-precision sums and the
// measurement, and a delay mismatch of one sample would miss by 5 degrees at 700 Hz.
struct ResponseCase {
    double Hz;
    double GainDb, GainTolDb;
};

class HilbertResponse : public HilbertOnRoute,
                        public testing::WithParamInterface<std::tuple<ResponseCase, bool>> {
protected:
    void SetUp() override { SetUpOn(std::get<1>(GetParam())); }
};

TEST_P(HilbertResponse, QuadratureAndGainAgainstTheDelayPath) {
    const ResponseCase& c = std::get<0>(GetParam());
    ToneSource Tone(c.Hz, Fs, 8000.0);
    std::vector<float> In(Block), Out(Block), Ref(Block);
    for (int b = 0; b < 3; ++b) {  // the last block is clear of the start-up transient
        Tone.Fill(In);
        H.sTransform(In, Out, Block);
        H.sDelaySamples(In, Ref, Block);
    }
    EXPECT_NEAR(PowerDbAt(Out, Fs, c.Hz) - PowerDbAt(Ref, Fs, c.Hz), c.GainDb, c.GainTolDb);
    const double Degrees = std::arg(Phasor(Out, c.Hz) / Phasor(Ref, c.Hz)) * 180.0 / std::numbers::pi;
    // The sign follows from the library convolving with the set, which is positive before its
    // centre: the output leads the delayed path.
    EXPECT_NEAR(Degrees, 90.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Band, HilbertResponse, testing::Combine(testing::Values(
    ResponseCase{700, 0.0, 0.1}, ResponseCase{1000, 0.0, 0.1}, ResponseCase{2500, 0.0, 0.1},
    ResponseCase{6000, 0.0, 0.1}, ResponseCase{12000, 0.0, 0.1}, ResponseCase{17000, 0.0, 0.1},
    ResponseCase{20000, 0.0, 0.1},
    // Below the band the short design rolls off: -2.81 dB at 300 Hz.
    ResponseCase{300, -2.81, 0.1}), testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<ResponseCase, bool>>& I) {
        return std::to_string(static_cast<int>(std::get<0>(I.param).Hz)) + "Hz" +
               (std::get<1>(I.param) ? "Nsp" : "Orvik");
    });

// The reference: the single set times sGain, convolved directly with the whole stream, from a
// history of zeros. Three blocks show the history carried across block edges.
TEST_F(Hilbert, BlocksEqualDirectConvolutionOfTheStream) {
    std::vector<float> Stream = testsupport::UniformNoise(3 * Block, 7u, 10000.0f);
    std::vector<float> Coeffs(Taps);
    H.sGetCoefs(Coeffs, Taps);
    const std::vector<double> Want = testsupport::ConvolveDirect(Stream, Coeffs);

    clHilbert InPlace;
    ASSERT_EQ(InPlace.Load(Taps, Block), 0);
    std::vector<float> Out(Block), Same(Block);
    double WorstError = 0.0;
    for (int b = 0; b < 3; ++b) {
        const std::span<const float> In(Stream.data() + b * Block, Block);
        H.sTransform(In, Out, Block);
        std::copy(In.begin(), In.end(), Same.begin());
        InPlace.sTransform(Same, Same, Block);
        for (int n = 0; n < Block; ++n) {
            ASSERT_EQ(Same[n], Out[n]) << "in place, block " << b << " sample " << n;
            WorstError = std::max(WorstError, std::abs(Out[n] - H.sGain * Want[b * Block + n]));
        }
    }
    // 128 products of samples up to 10000 summed and scaled in single precision: a few units
    // in the last place of values up to about 2e4.
    EXPECT_LT(WorstError, 0.05);
}

TEST_F(Hilbert, DelaysGiveOneContinuousStream) {
    std::vector<float> In(Block), Out(Block);
    std::vector<double> InD(Block), OutD(Block);
    int64_t Next = 0;
    for (int b = 0; b < 3; ++b) {
        for (int n = 0; n < Block; ++n) InD[n] = In[n] = static_cast<float>(b * Block + n + 1);
        if (b == 1) {
            ASSERT_EQ(H.Load(Taps, Block), 0);  // a new design keeps the delay histories
        }
        H.sDelaySamples(In, Out, Block);
        H.DelaySamples(InD, OutD, Block);
        for (int n = 0; n < Block; ++n, ++Next) {
            const double Want = Next < 64 ? 0.0 : static_cast<double>(Next - 64 + 1);
            ASSERT_EQ(Out[n], Want) << "single, sample " << Next;
            ASSERT_EQ(OutD[n], Want) << "double, sample " << Next;
        }
    }
}

TEST_F(Hilbert, CoefficientCopiesKeepThePrecisionsApart) {
    std::vector<double> Set(Taps);
    for (int i = 0; i < Taps; ++i) Set[i] = 0.25 * i;
    std::vector<float> Designed(Taps);
    H.sGetCoefs(Designed, Taps);
    const double Gain = H.Gain;

    H.dSetCoefs(Set, Taps);
    std::vector<double> Back(Taps);
    H.GetCoefs(Back, Taps);
    EXPECT_EQ(Back, Set);
    std::vector<float> Single(Taps);
    H.sGetCoefs(Single, Taps);
    EXPECT_EQ(Single, Designed);
    EXPECT_EQ(H.Gain, Gain);

    std::vector<float> SetS(Taps, 0.5f);
    H.sSetCoefs(SetS, Taps);
    H.sGetCoefs(Single, Taps);
    EXPECT_EQ(Single, SetS);
    H.GetCoefs(Back, Taps);
    EXPECT_EQ(Back, Set);
}

// Loads that would leave nothing to normalise, or no block to filter, are refused and change
// nothing: the 128-tap design stays in force.
TEST_F(Hilbert, RefusedLoadsChangeNothing) {
    struct Bad { int32_t Taps, Samples; };
    for (const Bad& B : {Bad{7, 2048}, Bad{3, 2048}, Bad{1, 2048}, Bad{0, 2048}, Bad{-4, 2048}, Bad{128, 0}}) {
        EXPECT_EQ(H.Load(B.Taps, B.Samples), -1) << B.Taps << " taps, " << B.Samples << " samples";
        EXPECT_EQ(H.Nzeros, 128);
        EXPECT_EQ(H.Delay, 64);
        EXPECT_DOUBLE_EQ(H.Gain, 0.6374452628344794);
    }
    clHilbert Small;
    EXPECT_EQ(Small.Load(4, 16), 0);  // the smallest design with an even centre
    EXPECT_TRUE(std::isfinite(Small.Gain));
}

// Calls that break a limit leave the output as it was.
TEST_F(Hilbert, BrokenLimitsDoNothing) {
    constexpr float Mark = 1234.5f;
    std::vector<float> In(2 * Block, 1.0f), Out(2 * Block, Mark);
    std::vector<double> InD(Block, 1.0), OutD(Block, Mark);
    auto Untouched = [&] { return std::all_of(Out.begin(), Out.end(), [](float v) { return v == Mark; }); };

    clHilbert Unloaded;
    Unloaded.sTransform(In, Out, Block);
    EXPECT_TRUE(Untouched()) << "before Load";
    H.sTransform(In, Out, Taps - 1);
    EXPECT_TRUE(Untouched()) << "fewer samples than Nzeros";
    H.sTransform(In, Out, Block + 1);
    EXPECT_TRUE(Untouched()) << "more than Load sized for";
    H.sTransform(std::span(In).first(100), Out, Block);
    EXPECT_TRUE(Untouched()) << "input span too short";
    H.sTransform(In, std::span(Out).first(100), Block);
    EXPECT_TRUE(Untouched()) << "output span too short";
    H.sDelaySamples(In, Out, 63);
    EXPECT_TRUE(Untouched()) << "fewer samples than Delay";
    H.sDelaySamples(std::span(Out).first(Block), std::span(Out).subspan(10, Block), Block);
    EXPECT_TRUE(Untouched()) << "overlapping delay arrays";
    H.DelaySamples(InD, OutD, 10);
    EXPECT_TRUE(std::all_of(OutD.begin(), OutD.end(), [](double v) { return v == Mark; })) << "double delay";

    std::vector<double> Short(10, Mark);
    H.GetCoefs(Short, 11);
    EXPECT_TRUE(std::all_of(Short.begin(), Short.end(), [](double v) { return v == Mark; }));
    std::vector<float> Long(200, Mark);
    H.sGetCoefs(Long, 200);  // more than the set holds
    EXPECT_TRUE(std::all_of(Long.begin(), Long.end(), [](float v) { return v == Mark; }));
    std::vector<double> Designed(Taps), After(Taps);
    H.GetCoefs(Designed, Taps);
    H.dSetCoefs(std::vector<double>(10, 5.0), 11);
    H.GetCoefs(After, Taps);
    EXPECT_EQ(After, Designed);
}

}  // namespace
