// The FFT fast-convolution filter: block-by-block filtering equals direct linear convolution
// with its kernel over many blocks on both routes, the N-2 sample overlap, band-pass masks,
// the I/Q quadrature pair's sideband rejection, the edge clamps and bin numbers, and the
// guards of a filter used before it is set up.
#include "dsp/clsFFTFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/tests/DspLibraryFolder.h"
#include "tests/support/AllocCount.h"
#include "tests/support/Signal.h"

namespace {

using dsptest::DspLibraryFolder;

constexpr int32_t N = 2048;       // block
constexpr int32_t Rate = 48000;   // Hz

struct Design {
    int32_t FLow, FHigh;
    bool QPhase = false;
    bool NormaliseGain = true;
    bool BandReject = false;
    double PhaseAngle = 0.0;
    int32_t WindowType = 2;
};

// Set up as start-up does: sizes, init, then band and flags, then the design.
void SetUp48k(clsFFTFilter& F, const Design& D) {
    F.WindowType = D.WindowType;
    F.SegmentSize = 2 * N;
    F.Points = N;
    F.FSampling = Rate;
    ASSERT_TRUE(F.init(N));
    F.QPhase = D.QPhase;
    F.PhaseAngle = D.PhaseAngle;
    F.NormaliseGain = D.NormaliseGain;
    F.BandReject = D.BandReject;
    F.FLow = D.FLow;
    F.FHigh = D.FHigh;
    ASSERT_TRUE(F.MakeFilter());
}

// Filters a signal block by block as the receive chain does: each block in an array of
// SegmentSize + 1 samples, the filtered block taken from its first N.
std::vector<float> FilterSignal(clsFFTFilter& F, std::span<const float> Signal) {
    std::vector<float> Out(Signal.size());
    std::vector<float> Work(2 * N + 1);
    for (size_t Start = 0; Start + N <= Signal.size(); Start += N) {
        std::copy_n(Signal.begin() + static_cast<std::ptrdiff_t>(Start), N, Work.begin());
        EXPECT_TRUE(F.Filter_FFT_S_1(Work));
        std::copy_n(Work.begin(), N, Out.begin() + static_cast<std::ptrdiff_t>(Start));
    }
    return Out;
}

std::vector<float> Kernel(const clsFFTFilter& F) {
    std::vector<float> K(N);
    EXPECT_TRUE(F.GetFilterTCoeffs_S(K));
    return K;
}

// ---- Sizes, clamps and bins ------------------------------------------------------------------

TEST_F(DspLibraryFolder, InitDerivesOrderAndBinWidth) {
    clsFFTFilter F;
    EXPECT_EQ(F.WindowType, 2);
    EXPECT_FALSE(F.IsInitialised);
    F.SegmentSize = 2 * N;
    F.Points = N;
    F.FSampling = Rate;
    ASSERT_TRUE(F.init(N));
    EXPECT_EQ(F.Points, N);
    EXPECT_EQ(F.Order, 11);
    EXPECT_EQ(F.SegmentSize, 2 * N);
    EXPECT_EQ(F.HzPerBin, 11.71875);  // Hz per bin of the 4096-point segment
    EXPECT_FALSE(F.IsInitialised);    // the owner's bookkeeping
}

struct EdgeCase {
    int32_t FLow, FHigh;          // as set
    int32_t WantLow, WantHigh;    // after MakeFilter
    int32_t BinLow, BinHigh, BinCount;
    friend void PrintTo(const EdgeCase& C, std::ostream* Os) { *Os << C.FLow << ".." << C.FHigh; }
};

class FilterEdges : public DspLibraryFolder, public testing::WithParamInterface<EdgeCase> {};

TEST_P(FilterEdges, ClampsAndBins) {
    const EdgeCase C = GetParam();
    clsFFTFilter F;
    SetUp48k(F, {C.FLow, C.FHigh});
    EXPECT_EQ(F.FLow, C.WantLow);
    EXPECT_EQ(F.FHigh, C.WantHigh);
    EXPECT_EQ(F.BinFLow, C.BinLow);    // rounded down
    EXPECT_EQ(F.BinFHigh, C.BinHigh);  // rounded to the nearest bin
    EXPECT_EQ(F.BinFCount, C.BinCount);
    EXPECT_NEAR(F.FLRadians, 2.0 * std::numbers::pi * C.WantLow / Rate, 1e-12);
    EXPECT_NEAR(F.FHRadians, 2.0 * std::numbers::pi * C.WantHigh / Rate, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(At48k, FilterEdges, testing::Values(
    EdgeCase{300, 2300, 300, 2300, 25, 196, 171},
    EdgeCase{950, 1050, 950, 1050, 81, 90, 9},
    EdgeCase{100, 30000, 100, 24000, 8, 2048, 2040},  // FHigh to half the rate: pi radians
    EdgeCase{-100, 2000, 0, 2000, 0, 171, 171},
    EdgeCase{-1000, 23000, 0, 23000, 0, 1963, 1963}));

// ---- Against direct convolution, on both routes ---------------------------------------------

struct ConvolutionCase {
    const char* Name;
    Design D;
    friend void PrintTo(const ConvolutionCase& C, std::ostream* Os) { *Os << C.Name; }
};

class FilterConvolution : public DspLibraryFolder,
                          public testing::WithParamInterface<std::tuple<bool, ConvolutionCase>> {
protected:
    void SetUp() override {
        DspLibraryFolder::SetUp();
        if (HasFatalFailure()) return;
        if (std::get<0>(GetParam()) && !Orvik::SPLAvailable) GTEST_SKIP() << "libnsp.so is not built";
        Orvik::SPLEnabled = std::get<0>(GetParam());
    }
};

// Twelve consecutive blocks of noise, filtered block by block, against the whole signal
// convolved with the filter's kernel: every sample, every block boundary.
TEST_P(FilterConvolution, BlocksEqualDirectConvolutionWithTheKernel) {
    const ConvolutionCase C = std::get<1>(GetParam());
    clsFFTFilter F;
    SetUp48k(F, C.D);
    const std::vector<float> H = Kernel(F);
    EXPECT_EQ(H[N - 1], 0.0f);  // the kernel fits the N-2 overlap

    constexpr int Blocks = 12;
    const std::vector<float> X = testsupport::UniformNoise(Blocks * N, 2024, 1.0f);
    const std::vector<float> Y = FilterSignal(F, X);
    const std::vector<double> Want = testsupport::ConvolveDirect(X, H);
    // Two single-precision transforms of 4096 points: each output carries about log2(4096)
    // roundings of the spectrum's size (sqrt(N) for unit noise) scaled back by 1/N, well
    // under 1e-6; a misplaced or dropped tail sample would be off by the signal itself.
    double Worst = 0.0;
    for (size_t I = 0; I < Y.size(); ++I) Worst = std::max(Worst, std::abs(Y[I] - Want[I]));
    EXPECT_LT(Worst, 5e-6);
    // and the signal did come through
    EXPECT_GT(testsupport::RmsDb(Y), -40.0);
}

INSTANTIATE_TEST_SUITE_P(Designs, FilterConvolution, testing::Combine(testing::Bool(), testing::Values(
    ConvolutionCase{"BandPass", {300, 2700}},
    ConvolutionCase{"Quadrature", {300, 2700, true}},
    ConvolutionCase{"IFFilter", {7500, 16500, false, false}},
    ConvolutionCase{"HilbertQ", {0, 24000, true}},
    ConvolutionCase{"BandStop", {5000, 8000, false, true, true}},
    ConvolutionCase{"VarPhase", {1000, 5000, true, true, false, 0.01}},
    ConvolutionCase{"Hamming", {950, 1050, false, true, true, 0.0, 1}})),
    [](const testing::TestParamInfo<std::tuple<bool, ConvolutionCase>>& Info) {
        return std::string(std::get<1>(Info.param).Name) + (std::get<0>(Info.param) ? "Nsp" : "Orvik");
    });

class FilterRoute : public dsptest::RouteTest {};

TEST_P(FilterRoute, AnImpulseGivesTheKernelAndNothingAfter) {
    clsFFTFilter F;
    SetUp48k(F, {300, 2700});
    std::vector<float> Work(2 * N + 1, 0.0f);
    for (int B = 0; B < 3; ++B) ASSERT_TRUE(F.Filter_FFT_S_1(Work));  // blocks of zeros first
    std::fill(Work.begin(), Work.end(), 0.0f);
    Work[0] = 1.0f;
    ASSERT_TRUE(F.Filter_FFT_S_1(Work));
    const std::vector<float> H = Kernel(F);
    for (int32_t I = 0; I < N; ++I) ASSERT_NEAR(Work[I], H[I], 1e-6) << I;
    std::fill(Work.begin(), Work.end(), 0.0f);
    ASSERT_TRUE(F.Filter_FFT_S_1(Work));
    for (int32_t I = 0; I < N; ++I) ASSERT_NEAR(Work[I], 0.0f, 1e-6) << I;
}

TEST_P(FilterRoute, BeforeADesignEveryBlockComesOutSilent) {
    clsFFTFilter F;
    F.FSampling = Rate;
    ASSERT_TRUE(F.init(N));
    std::vector<float> Work = testsupport::UniformNoise(2 * N + 1, 5, 1.0f);
    for (int B = 0; B < 2; ++B) {
        ASSERT_TRUE(F.Filter_FFT_S_1(Work));
        for (int32_t I = 0; I < N; ++I) ASSERT_EQ(Work[I], 0.0f) << I;
    }
}

// The carried tail is N-2 samples: a kernel tap at position N-1 is the one place where this
// differs from convolution. Result sample 2N-2 of a segment is left in the caller's array
// but never reaches the next block.
TEST_P(FilterRoute, TheTailCarriesNMinusTwoSamples) {
    clsFFTFilter F;
    F.FSampling = Rate;
    ASSERT_TRUE(F.init(N));
    std::vector<float> Delay(N, 0.0f);
    Delay[N - 1] = 1.0f;
    ASSERT_TRUE(F.PutFilterTCoeffs_S(Delay));

    std::vector<float> Work(2 * N + 1, 0.0f);
    Work[1] = 1.0f;      // delayed to result sample N: element 0 of the next block
    Work[N - 2] = 3.0f;  // to result sample 2N-3: the last one carried
    Work[N - 1] = 2.0f;  // to result sample 2N-2: dropped
    ASSERT_TRUE(F.Filter_FFT_S_1(Work));
    for (int32_t I = 0; I < N; ++I) ASSERT_NEAR(Work[I], 0.0f, 1e-6) << I;
    EXPECT_NEAR(Work[N], 1.0f, 1e-6);  // elements N .. 2N-1 hold the raw tail
    EXPECT_NEAR(Work[2 * N - 2], 2.0f, 1e-6);

    std::fill(Work.begin(), Work.end(), 0.0f);
    ASSERT_TRUE(F.Filter_FFT_S_1(Work));
    std::vector<float> Want(N, 0.0f);
    Want[0] = 1.0f;
    Want[N - 3] = 3.0f;  // convolution would also give 2 at N-2
    for (int32_t I = 0; I < N; ++I) ASSERT_NEAR(Work[I], Want[I], 1e-6) << I;
}

TEST_P(FilterRoute, ABlockAllocatesNothing) {
    clsFFTFilter F;
    SetUp48k(F, {300, 2700});
    std::vector<float> Work = testsupport::UniformNoise(2 * N + 1, 6, 1.0f);
    ASSERT_TRUE(F.Filter_FFT_S_1(Work));  // libraries load on first use
    testsupport::AllocCounter Counter;
    for (int B = 0; B < 100; ++B) F.Filter_FFT_S_1(Work);
    EXPECT_EQ(Counter.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Routes, FilterRoute, testing::Bool(), dsptest::RouteName);

// ---- Band masks -------------------------------------------------------------------------------

struct MaskCase {
    int32_t FLow, FHigh;
    bool NormaliseGain = true;
    bool BandReject = false;
    friend void PrintTo(const MaskCase& C, std::ostream* Os) {
        *Os << (C.BandReject ? "stop " : "pass ") << C.FLow << ".." << C.FHigh;
    }
};

class FilterMask : public DspLibraryFolder, public testing::WithParamInterface<MaskCase> {
protected:
    // Gain for a tone, in dB: four blocks measured after two blocks to fill the filter.
    double GainDb(clsFFTFilter& F, double ToneHz) {
        std::vector<float> In(6 * N);
        testsupport::ToneSource(ToneHz, Rate, 0.5).Fill(In);
        const std::vector<float> Out = FilterSignal(F, In);
        const std::span<const float> I(In), O(Out);
        return testsupport::PowerDbAt(O.subspan(2 * N), Rate, ToneHz) -
               testsupport::PowerDbAt(I.subspan(2 * N), Rate, ToneHz);
    }
};

// Pass band within 1 dB 150 Hz inside the edges and in the middle; stop band below -60 dB
// 1 kHz beyond them (a band-stop the other way round).
TEST_P(FilterMask, PassAndStopBands) {
    const MaskCase C = GetParam();
    clsFFTFilter F;
    SetUp48k(F, {C.FLow, C.FHigh, false, C.NormaliseGain, C.BandReject});
    std::vector<double> Inside{C.FLow + 150.0, (C.FLow + C.FHigh) / 2.0, C.FHigh - 150.0};
    std::vector<double> Outside;
    if (C.FLow - 1000 > 0) Outside.push_back(C.FLow - 1000.0);
    if (C.FHigh + 1000 < Rate / 2) Outside.push_back(C.FHigh + 1000.0);
    if (C.FLow - 3000 > 0) Outside.push_back(C.FLow / 2.0);
    if (C.FHigh + 3000 < Rate / 2) Outside.push_back((C.FHigh + Rate / 2.0) / 2.0);
    const auto& Pass = C.BandReject ? Outside : Inside;
    const auto& Stop = C.BandReject ? Inside : Outside;
    for (double Hz : Pass) EXPECT_NEAR(GainDb(F, Hz), 0.0, 1.0) << Hz << " Hz";
    for (double Hz : Stop) EXPECT_LT(GainDb(F, Hz), -60.0) << Hz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(At48k, FilterMask, testing::Values(
    MaskCase{0, 500}, MaskCase{0, 6000}, MaskCase{100, 4500}, MaskCase{300, 2700},
    MaskCase{300, 2300}, MaskCase{2000, 2500}, MaskCase{11000, 11500},
    MaskCase{7500, 16500, false}, MaskCase{15000, 23000}, MaskCase{20000, 24000},
    MaskCase{5000, 8000, true, true}, MaskCase{11500, 12500, true, true}));

// ---- The I/Q quadrature pair --------------------------------------------------------------

// Start-up's HilbertFilter0 and HilbertFilter1 over 0 .. 24000 Hz. The quadrature filter
// turns sin into -cos (H = -j*sgn(w)), so for a tone above 0 Hz (I = cos, Q = sin) the sum of
// the two outputs cancels and the difference doubles; below 0 Hz the other way round.
class QuadraturePair : public DspLibraryFolder {
protected:
    // Level of I' - Q' minus level of I' + Q' for a complex tone, dB.
    static double DifferenceOverSumDb(clsFFTFilter& FI, clsFFTFilter& FQ, double ToneHz) {
        std::vector<float> I(6 * N), Q(6 * N);
        testsupport::ToneSource(ToneHz, Rate).FillIQ(I, Q);
        const std::vector<float> OI = FilterSignal(FI, I), OQ = FilterSignal(FQ, Q);
        std::vector<float> Diff(4 * N), Sum(4 * N);
        for (int32_t K = 0; K < 4 * N; ++K) {
            Diff[K] = OI[2 * N + K] - OQ[2 * N + K];
            Sum[K] = OI[2 * N + K] + OQ[2 * N + K];
        }
        const double Hz = std::abs(ToneHz);
        return testsupport::PowerDbAt(Diff, Rate, Hz) - testsupport::PowerDbAt(Sum, Rate, Hz);
    }
    void MakePair(double PhaseAngle) {
        SetUp48k(InPhase, {0, Rate / 2, false, true});
        SetUp48k(Quadrature, {InPhase.FLow, InPhase.FHigh, !InPhase.QPhase, true, false, PhaseAngle});
    }
    clsFFTFilter InPhase, Quadrature;
};

TEST_F(QuadraturePair, RejectsTheOtherSidebandByFortyDecibels) {
    MakePair(0.0);
    for (double Hz : {100.0, 150.0, 300.0, 1000.0, 3000.0, 6000.0, 12000.0, 18000.0, 22000.0, 23500.0, 23800.0}) {
        SCOPED_TRACE(Hz);
        EXPECT_GE(DifferenceOverSumDb(InPhase, Quadrature, Hz), 40.0);
        EXPECT_LE(DifferenceOverSumDb(InPhase, Quadrature, -Hz), -40.0);
    }
}

// A phase angle trims the quadrature filter (the in-class design); it must keep the side
// the library's design keeps.
TEST_F(QuadraturePair, APhaseAngleKeepsTheSameSideband) {
    MakePair(0.002);
    for (double Hz : {1000.0, 6000.0, 12000.0}) {
        SCOPED_TRACE(Hz);
        EXPECT_GE(DifferenceOverSumDb(InPhase, Quadrature, Hz), 20.0);
        EXPECT_LE(DifferenceOverSumDb(InPhase, Quadrature, -Hz), -20.0);
    }
}

// ---- Guards -----------------------------------------------------------------------------------

// Before init there is nothing to design into and no bin width: the clamps are applied and
// the failure is reported, nothing else.
TEST_F(DspLibraryFolder, MakeFilterBeforeInitFailsAfterTheClamps) {
    clsFFTFilter F;
    F.Points = N;
    F.SegmentSize = 2 * N;
    F.FSampling = Rate;
    F.FLow = -100;
    F.FHigh = 30000;
    EXPECT_FALSE(F.MakeFilter());
    EXPECT_EQ(F.FLow, 0);
    EXPECT_EQ(F.FHigh, 24000);
    EXPECT_EQ(F.BinFHigh, 0);
    EXPECT_EQ(F.FHRadians, 0.0);
    std::vector<float> Out(N, 7.0f);
    EXPECT_FALSE(F.GetFilterTCoeffs_S(Out));
    EXPECT_FALSE(F.CalcBandPass());
    EXPECT_FALSE(F.CalcBandPass_Own());
    EXPECT_FALSE(F.CalcBandStop());
    EXPECT_EQ(Out, std::vector<float>(N, 7.0f));
}

TEST_F(DspLibraryFolder, FilterBeforeInitLeavesTheSamples) {
    clsFFTFilter F;
    F.Points = N;
    std::vector<float> Work = testsupport::UniformNoise(2 * N + 1, 8, 1.0f);
    const std::vector<float> Kept = Work;
    EXPECT_FALSE(F.Filter_FFT_S_1(Work));
    EXPECT_EQ(Work, Kept);
}

// A zero sample rate after init: the design fails before any division by it; the previous
// kernel and response stay and the filter carries on with them.
TEST_F(DspLibraryFolder, ZeroSampleRateKeepsTheOldKernel) {
    clsFFTFilter F;
    SetUp48k(F, {300, 2700});
    const std::vector<float> H = Kernel(F);
    std::vector<float> Re(2 * N), Im(2 * N);
    ASSERT_TRUE(F.GetFilterFCoeffs_S(Re, Im));

    F.FSampling = 0;
    F.FLow = 500;
    F.FHigh = 900;
    EXPECT_FALSE(F.MakeFilter());
    EXPECT_EQ(F.FHigh, 0);  // the clamp to half the rate still ran
    EXPECT_EQ(Kernel(F), H);
    std::vector<float> Re2(2 * N), Im2(2 * N);
    ASSERT_TRUE(F.GetFilterFCoeffs_S(Re2, Im2));
    EXPECT_EQ(Re2, Re);
    EXPECT_EQ(Im2, Im);

    // No sample rate at init either: no bin width.
    clsFFTFilter G;
    ASSERT_TRUE(G.init(N));
    G.FLow = 300;
    G.FHigh = 2700;
    EXPECT_FALSE(G.MakeFilter());
    EXPECT_EQ(G.HzPerBin, 0.0);
}

TEST_F(DspLibraryFolder, InitRefusesABlockThatIsNotAPowerOfTwo) {
    clsFFTFilter F;
    F.FSampling = Rate;
    for (int32_t Bad : {0, 1, 1000, -2048}) EXPECT_FALSE(F.init(Bad)) << Bad;
    EXPECT_EQ(F.Points, 0);
    ASSERT_TRUE(F.init(N));
    EXPECT_FALSE(F.init(3000));
    EXPECT_EQ(F.Points, N);  // the earlier sizing stands
    std::vector<float> Short(2 * N - 1, 1.0f);
    EXPECT_FALSE(F.Filter_FFT_S_1(Short));
    EXPECT_EQ(Short, std::vector<float>(2 * N - 1, 1.0f));
}

// ---- State across designs ------------------------------------------------------------------

TEST_F(DspLibraryFolder, ANewDesignKeepsTheTailAndInitClearsIt) {
    clsFFTFilter F;
    SetUp48k(F, {300, 2700});
    std::vector<float> Work = testsupport::UniformNoise(2 * N + 1, 9, 1.0f);
    ASSERT_TRUE(F.Filter_FFT_S_1(Work));

    F.FLow = 500;
    ASSERT_TRUE(F.MakeFilter());
    std::vector<float> Zeros(2 * N + 1, 0.0f);
    ASSERT_TRUE(F.Filter_FFT_S_1(Zeros));
    EXPECT_GT(testsupport::RmsDb(std::span<const float>(Zeros).first(N)), -60.0);  // the old tail

    ASSERT_TRUE(F.Filter_FFT_S_1(Work));
    ASSERT_TRUE(F.init(N));
    ASSERT_TRUE(F.MakeFilter());
    std::fill(Zeros.begin(), Zeros.end(), 0.0f);
    ASSERT_TRUE(F.Filter_FFT_S_1(Zeros));
    for (int32_t I = 0; I < N; ++I) ASSERT_EQ(Zeros[I], 0.0f) << I;
}

TEST_F(DspLibraryFolder, WindowTypeTakesEffectOnlyThroughInit) {
    clsFFTFilter F;
    SetUp48k(F, {300, 2700});
    const std::vector<float> Blackman = Kernel(F);
    F.WindowType = 1;
    ASSERT_TRUE(F.MakeFilter());
    EXPECT_EQ(Kernel(F), Blackman);
    ASSERT_TRUE(F.init(N));
    ASSERT_TRUE(F.MakeFilter());
    const std::vector<float> Hamming = Kernel(F);
    EXPECT_NE(Hamming, Blackman);
    // Hamming's ends are 0.08, Blackman's 0.
    EXPECT_NEAR(Blackman[0], 0.0f, 1e-12);
    EXPECT_GT(std::abs(Hamming[0]), 1e-9);
}

TEST_F(DspLibraryFolder, BandRejectIgnoresPhaseAngleAndGainScaling) {
    clsFFTFilter F;
    SetUp48k(F, {950, 1050, false, true, true, 0.0, 1});
    const std::vector<float> Plain = Kernel(F);
    F.PhaseAngle = 0.3;
    F.NormaliseGain = false;
    ASSERT_TRUE(F.MakeFilter());
    EXPECT_EQ(Kernel(F), Plain);
}

// Edges given the wrong way round design the same band, never an empty kernel.
TEST_F(DspLibraryFolder, ReversedEdgesDesignTheSameBand) {
    for (double Phase : {0.0, 0.01}) {
        SCOPED_TRACE(Phase);
        clsFFTFilter A, B;
        SetUp48k(A, {300, 2700, true, true, false, Phase});
        SetUp48k(B, {2700, 300, true, true, false, Phase});
        EXPECT_EQ(Kernel(A), Kernel(B));
        EXPECT_GT(testsupport::KernelGainDbAt(Kernel(B), Rate, 1500.0), -1.0);
    }
}

TEST_F(DspLibraryFolder, UseSPLSetsTheProgramFlagAndReadsItsOwnValue) {
    clsFFTFilter A, B;
    A.UseSPL(true);
    EXPECT_TRUE(Orvik::SPLEnabled);
    B.UseSPL(false);
    EXPECT_FALSE(Orvik::SPLEnabled);
    EXPECT_TRUE(A.UseSPL());
    EXPECT_FALSE(B.UseSPL());
}

// ---- Response access and the spectrum products ----------------------------------------------

TEST_F(DspLibraryFolder, PutKernelGivesItsTransformAsResponse) {
    clsFFTFilter F;
    F.FSampling = Rate;
    ASSERT_TRUE(F.init(N));
    const std::vector<float> H = testsupport::UniformNoise(N, 10, 0.1f);
    ASSERT_TRUE(F.PutFilterTCoeffs_S(H));
    EXPECT_EQ(Kernel(F), H);
    std::vector<float> Re(2 * N), Im(2 * N), Mag(N), Phase(N);
    ASSERT_TRUE(F.GetFilterFCoeffs_S(Re, Im));
    ASSERT_TRUE(F.GetFilterPCoeffs_S(Mag, Phase));
    for (int32_t Bin : {0, 1, 100, 1023, 2047, 2048, 3000, 4095}) {
        SCOPED_TRACE(Bin);
        const std::complex<double> Want = testsupport::KernelResponseAt(H, 2.0 * N, Bin);
        EXPECT_NEAR(Re[Bin], Want.real(), 1e-4);
        EXPECT_NEAR(Im[Bin], Want.imag(), 1e-4);
        if (Bin < N) {
            EXPECT_NEAR(Mag[Bin], std::abs(Want), 1e-4);
            if (std::abs(Want) > 0.1) {
                EXPECT_NEAR(std::remainder(Phase[Bin] - std::arg(Want), 2 * std::numbers::pi), 0.0, 1e-3);
            }
        }
    }

    // The double-precision loader keeps its taps and gives the same response.
    std::vector<double> HD(H.begin(), H.end()), BackD(N);
    ASSERT_TRUE(F.PutFilterTCoeffs_D(HD));
    ASSERT_TRUE(F.GetFilterTCoeffs_D(BackD));
    EXPECT_EQ(BackD, HD);
    std::vector<float> Re2(2 * N), Im2(2 * N);
    ASSERT_TRUE(F.GetFilterFCoeffs_S(Re2, Im2));
    EXPECT_EQ(Re2, Re);

    // A loaded response gets its polar form; a loaded polar form leaves the Cartesian one.
    std::vector<float> Ones(2 * N, 0.0f), Zeros(2 * N, 0.0f);
    Ones[5] = 3.0f;
    Zeros[5] = 4.0f;
    ASSERT_TRUE(F.PutFilterFCoeffs_S(Ones, Zeros));
    ASSERT_TRUE(F.GetFilterCoeffs_F_S(Mag, Phase));
    EXPECT_FLOAT_EQ(Mag[5], 5.0f);
    EXPECT_FLOAT_EQ(Phase[5], std::atan2(4.0f, 3.0f));
    EXPECT_EQ(Mag[6], 0.0f);
    std::vector<float> NewMag(N, 2.0f), NewPhase(N, 1.0f);
    ASSERT_TRUE(F.PutFilterPCoeffs_S(NewMag, NewPhase));
    ASSERT_TRUE(F.GetFilterFCoeffs_S(Re2, Im2));
    EXPECT_EQ(Re2, Ones);
    std::vector<double> DRe(N), DIm(N);
    ASSERT_TRUE(F.GetFilterFCoeffs_D(DRe, DIm));
    EXPECT_EQ(DRe[5], 3.0);
    EXPECT_EQ(DIm[5], 4.0);
}

TEST_F(DspLibraryFolder, SpectrumProductsMultiplyByTheResponse) {
    clsFFTFilter F;
    SetUp48k(F, {300, 2700});
    std::vector<float> HRe(2 * N), HIm(2 * N), HMag(N), HPhase(N);
    ASSERT_TRUE(F.GetFilterFCoeffs_S(HRe, HIm));
    ASSERT_TRUE(F.GetFilterPCoeffs_S(HMag, HPhase));
    const std::vector<float> XRe = testsupport::UniformNoise(2 * N, 11, 1.0f);
    const std::vector<float> XIm = testsupport::UniformNoise(2 * N, 12, 1.0f);

    std::vector<float> OwnRe(2 * N), OwnIm(2 * N), LibRe(2 * N), LibIm(2 * N);
    ASSERT_TRUE(F.Filter_S_Cart_2_Own(XRe, XIm, OwnRe, OwnIm));
    ASSERT_TRUE(F.Filter_S_Cart_2(XRe, XIm, LibRe, LibIm));
    std::vector<float> InRe = XRe, InIm = XIm, Same1 = XRe, Same2 = XIm;
    ASSERT_TRUE(F.Filter_S_Cart_1(InRe, InIm));
    ASSERT_TRUE(F.Filter_S_Cart_2_Own(Same1, Same2, Same1, Same2));  // in place
    for (int32_t K = 0; K < 2 * N; ++K) {
        const std::complex<double> Want = std::complex<double>(XRe[K], XIm[K]) * std::complex<double>(HRe[K], HIm[K]);
        for (const auto* Got : {&OwnRe, &LibRe, &InRe, &Same1}) ASSERT_NEAR((*Got)[K], Want.real(), 1e-6) << K;
        for (const auto* Got : {&OwnIm, &LibIm, &InIm, &Same2}) ASSERT_NEAR((*Got)[K], Want.imag(), 1e-6) << K;
    }

    std::vector<float> MagOut(2 * N), PhaseOut(2 * N), Mag = XRe, Phase = XIm;
    ASSERT_TRUE(F.Filter_S_Polar_2(XRe, XIm, MagOut, PhaseOut));
    ASSERT_TRUE(F.Filter_S_Polar_1(Mag, Phase));
    for (int32_t K = 0; K < N; ++K) {
        ASSERT_NEAR(MagOut[K], XRe[K] * HMag[K], 1e-6) << K;
        ASSERT_NEAR(PhaseOut[K], XIm[K] + HPhase[K], 1e-6) << K;
        ASSERT_EQ(Mag[K], MagOut[K]) << K;
        ASSERT_EQ(Phase[K], PhaseOut[K]) << K;
    }
}

}  // namespace
