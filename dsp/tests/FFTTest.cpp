// The FFT objects against the textbook DFT on both routes: impulse, constant, cosine and noise,
// the inverse round trips with their 1/N scaling and the side effects callers see, the
// not-initialised guard, and the shared routing flag.
#include "dsp/clsFFT.h"
#include "dsp/clsFFTReal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/tests/DspLibraryFolder.h"
#include "tests/support/Signal.h"

namespace {

using dsptest::DspLibraryFolder;
using dsptest::RouteTest;

// Rounding of a radix-2 single-precision transform grows with log2 N and with the size of
// the spectrum (about Amplitude * sqrt(N) for noise, Amplitude * N for a pure tone).
double Tolerance(int32_t N, double Scale) { return 4e-7 * (std::log2(N) + 1) * Scale; }

void ExpectSpectrum(const std::vector<float>& Re, const std::vector<float>& Im,
                    const std::vector<std::complex<double>>& Want, double Tol) {
    ASSERT_GE(Re.size(), Want.size());
    for (size_t K = 0; K < Want.size(); ++K) {
        ASSERT_NEAR(Re[K], Want[K].real(), Tol) << "bin " << K;
        ASSERT_NEAR(Im[K], Want[K].imag(), Tol) << "bin " << K;
    }
}

// ---- Sizes and the not-initialised guard ---------------------------------------------------

TEST_F(DspLibraryFolder, InitSetsPointsAndOrder) {
    clsFFT F;
    EXPECT_FALSE(F.IsInitialised);
    EXPECT_TRUE(F.FFTInit(2048));
    EXPECT_TRUE(F.IsInitialised);
    EXPECT_EQ(F.Points, 2048);
    EXPECT_EQ(F.Order, 11);
    EXPECT_TRUE(F.FFTInit(4096));  // a second call resizes
    EXPECT_EQ(F.Order, 12);

    clsFFTReal R;
    EXPECT_TRUE(R.FFTInit(4096));
    EXPECT_EQ(R.Points, 4096);
    EXPECT_EQ(R.Order, 12);
}

// A length that is not a power of two would index the tables out of range: refused.
TEST_F(DspLibraryFolder, InitRefusesLengthsThatAreNotPowersOfTwo) {
    for (int32_t N : {0, -8, 1000, 3}) {
        clsFFT F;
        EXPECT_FALSE(F.FFTInit(N)) << N;
        EXPECT_FALSE(F.IsInitialised) << N;
        clsFFTReal R;
        EXPECT_FALSE(R.FFTInit(N)) << N;
        EXPECT_FALSE(R.IsInitialised) << N;
    }
    clsFFTReal Two;  // the split stage needs four points
    EXPECT_FALSE(Two.FFTInit(2));
}

class NotInitialised : public DspLibraryFolder {
protected:
    void SetUp() override {
        DspLibraryFolder::SetUp();
        FFTMessageHook = [this](const std::string& Text) { Shown.push_back(Text); };
    }
    void TearDown() override {
        FFTMessageHook = nullptr;
        DspLibraryFolder::TearDown();
    }
    std::vector<std::string> Shown;
};

TEST_F(NotInitialised, TransformsShowTheMessageAndWriteNothing) {
    std::vector<float> In(16, 1.0f), OutRe(16, 7.0f), OutIm(16, 7.0f);
    clsFFT F;
    F.Points = 16;  // callers set Points before FFTInit; it is not enough
    EXPECT_FALSE(F.FFT_S_2(In, In, OutRe, OutIm));
    EXPECT_FALSE(F.IFFT_S_2(In, In, OutRe, OutIm));
    clsFFTReal R;
    EXPECT_FALSE(R.FFT_Real_S_2_Own(In, OutRe, OutIm));
    EXPECT_FALSE(R.FFT_Real_S_2(In, OutRe, OutIm));
    EXPECT_FALSE(R.IFFT_Real_S_2(In, In, OutRe));
    EXPECT_EQ(Shown, std::vector<std::string>(5, "clsFFT not initialised, you must call Init first"));
    EXPECT_EQ(OutRe, std::vector<float>(16, 7.0f));
    EXPECT_EQ(OutIm, std::vector<float>(16, 7.0f));
    EXPECT_EQ(In, std::vector<float>(16, 1.0f));  // the inverse did not negate either
}

TEST_F(DspLibraryFolder, ArraysShorterThanTheTransformAreRefused) {
    clsFFT F;
    ASSERT_TRUE(F.FFTInit(16));
    std::vector<float> In(16, 1.0f), Short(15, 7.0f), Out(16, 7.0f);
    EXPECT_FALSE(F.FFT_S_2(In, In, Out, Short));
    EXPECT_EQ(Out, std::vector<float>(16, 7.0f));
    clsFFTReal R;
    ASSERT_TRUE(R.FFTInit(16));
    EXPECT_FALSE(R.FFT_Real_S_2(Short, Out, Out));
    EXPECT_EQ(Out, std::vector<float>(16, 7.0f));
}

// ---- The shared routing flag ---------------------------------------------------------------

TEST_F(DspLibraryFolder, UseSPLSetsTheProgramFlagAndReadsItsOwnValue) {
    clsFFT A;
    clsFFTReal B;
    A.UseSPL(true);
    EXPECT_TRUE(Orvik::SPLEnabled);
    B.UseSPL(false);
    EXPECT_FALSE(Orvik::SPLEnabled);
    EXPECT_TRUE(A.UseSPL());  // its own last value, not the flag
    EXPECT_FALSE(B.UseSPL());
    B.UseSPL(true);
    A.UseSPL(false);
    EXPECT_TRUE(B.UseSPL());
    EXPECT_FALSE(Orvik::SPLEnabled);
}

// ---- Complex transform on both routes -------------------------------------------------------

class ComplexFFT : public RouteTest {};

TEST_P(ComplexFFT, ImpulseConstantAndToneMatchTheDefinition) {
    constexpr int32_t N = 256;
    clsFFT F;
    ASSERT_TRUE(F.FFTInit(N));
    std::vector<float> OutRe(N), OutIm(N);

    std::vector<float> Re(N, 0.0f), Im(N, 0.0f);
    Re[0] = 1.0f;  // unit impulse: every bin 1 + 0j
    ASSERT_TRUE(F.FFT_S_2(Re, Im, OutRe, OutIm));
    ExpectSpectrum(OutRe, OutIm, std::vector<std::complex<double>>(N, 1.0), Tolerance(N, 1.0));

    std::fill(Re.begin(), Re.end(), 0.25f);  // constant c: bin 0 = N*c, the rest 0
    std::fill(Im.begin(), Im.end(), -0.5f);
    ASSERT_TRUE(F.FFT_S_2(Re, Im, OutRe, OutIm));
    std::vector<std::complex<double>> Want(N, 0.0);
    Want[0] = {0.25 * N, -0.5 * N};
    ExpectSpectrum(OutRe, OutIm, Want, Tolerance(N, N));

    // e^(j2*pi*m*n/N) lands in bin m alone with N.
    testsupport::ToneSource Tone(37.0, N);
    Tone.FillIQ(Re, Im);
    ASSERT_TRUE(F.FFT_S_2(Re, Im, OutRe, OutIm));
    Want.assign(N, 0.0);
    Want[37] = N;
    ExpectSpectrum(OutRe, OutIm, Want, Tolerance(N, N));
}

TEST_P(ComplexFFT, NoiseMatchesTheDefinitionAndInputsStay) {
    for (int32_t N : {2, 8, 1024, 4096}) {
        SCOPED_TRACE(N);
        clsFFT F;
        ASSERT_TRUE(F.FFTInit(N));
        const std::vector<float> Re = testsupport::UniformNoise(N, 1, 100.0f);
        const std::vector<float> Im = testsupport::UniformNoise(N, 2, 100.0f);
        std::vector<float> InRe = Re, InIm = Im, OutRe(N), OutIm(N);
        ASSERT_TRUE(F.FFT_S_2(InRe, InIm, OutRe, OutIm));
        ExpectSpectrum(OutRe, OutIm, testsupport::NaiveDft(Re, Im), Tolerance(N, 100.0 * std::sqrt(N)));
        EXPECT_EQ(InRe, Re);
        EXPECT_EQ(InIm, Im);
    }
}

TEST_P(ComplexFFT, InverseRoundTripsAndLeavesTheCallersQNegated) {
    constexpr int32_t N = 2048;
    clsFFT F;
    ASSERT_TRUE(F.FFTInit(N));
    const std::vector<float> Re = testsupport::UniformNoise(N, 3, 1.0f);
    const std::vector<float> Im = testsupport::UniformNoise(N, 4, 1.0f);
    std::vector<float> SpecRe(N), SpecIm(N), BackRe(N), BackIm(N);
    ASSERT_TRUE(F.FFT_S_2(Re, Im, SpecRe, SpecIm));
    const std::vector<float> SpecImBefore = SpecIm;
    ASSERT_TRUE(F.IFFT_S_2(SpecRe, SpecIm, BackRe, BackIm));
    for (int32_t K = 0; K < N; ++K) {
        ASSERT_NEAR(BackRe[K], Re[K], 1e-5) << K;  // 1/N scaling: the samples themselves
        ASSERT_NEAR(BackIm[K], Im[K], 1e-5) << K;
        ASSERT_EQ(SpecIm[K], -SpecImBefore[K]) << K;  // the inverse works by conjugation
    }

    // The inverse alone against the definition, with its 1/N.
    std::vector<float> XRe = testsupport::UniformNoise(N, 5, 50.0f), XIm = testsupport::UniformNoise(N, 6, 50.0f);
    const auto Want = testsupport::NaiveDft(XRe, XIm, true);
    ASSERT_TRUE(F.IFFT_S_2(XRe, XIm, BackRe, BackIm));
    ExpectSpectrum(BackRe, BackIm, Want, Tolerance(N, 50.0 / std::sqrt(N)));
}

INSTANTIATE_TEST_SUITE_P(Routes, ComplexFFT, testing::Bool(), dsptest::RouteName);

// ---- Real transform on both routes ----------------------------------------------------------

class RealFFT : public RouteTest {
protected:
    // Both forward transforms of In, checked against the same spectrum; Scale is the
    // spectrum's size, which the rounding follows.
    void ExpectBoth(const std::vector<float>& In, const std::vector<std::complex<double>>& Want, double Scale) {
        const int32_t N = static_cast<int32_t>(In.size());
        const double Tol = Tolerance(N, Scale);
        clsFFTReal R;
        ASSERT_TRUE(R.FFTInit(N));
        std::vector<float> Re(N, 9.0f), Im(N, 9.0f), OwnRe(N, 9.0f), OwnIm(N, 9.0f);
        const std::vector<float> Kept = In;
        ASSERT_TRUE(R.FFT_Real_S_2(In, Re, Im));
        {
            SCOPED_TRACE("FFT_Real_S_2");
            ExpectSpectrum(Re, Im, Want, Tol);
        }
        ASSERT_TRUE(R.FFT_Real_S_2_Own(In, OwnRe, OwnIm));
        {
            SCOPED_TRACE("FFT_Real_S_2_Own");
            // Its twiddle factor advances by one single-precision product per bin, from a
            // cosine and sine of the step rounded to single: over 2048 steps it drifts by
            // about 3.4e-5, which scales the largest bins.
            double Largest = 0.0;
            for (const auto& X : Want) Largest = std::max(Largest, std::abs(X));
            ExpectSpectrum(OwnRe, OwnIm, Want, Tol + 1e-4 * Largest);
        }
        EXPECT_EQ(In, Kept);
    }
};

TEST_P(RealFFT, ImpulseConstantAndCosineMatchTheDefinition) {
    constexpr int32_t N = 4096;
    std::vector<float> X(N, 0.0f);
    X[0] = 1.0f;
    ExpectBoth(X, std::vector<std::complex<double>>(N, 1.0), 1.0);

    std::fill(X.begin(), X.end(), 0.75f);
    std::vector<std::complex<double>> Want(N, 0.0);
    Want[0] = 0.75 * N;
    ExpectBoth(X, Want, N);

    // cos(2*pi*m*n/N): bins m and N-m hold N/2, imaginary parts 0. Bins below and above N/4
    // and the quarter itself take different paths through the split stage.
    for (int32_t M : {1, 300, 1024, 1500, 2047}) {
        SCOPED_TRACE(M);
        testsupport::ToneSource(M, N).Fill(X);
        Want.assign(N, 0.0);
        Want[M] = Want[N - M] = N / 2.0;
        ExpectBoth(X, Want, N);
    }
}

TEST_P(RealFFT, NoiseMatchesTheDefinitionForSmallAndLargeSizes) {
    for (int32_t N : {4, 8, 16, 2048, 4096}) {
        SCOPED_TRACE(N);
        const std::vector<float> X = testsupport::UniformNoise(N, 7 + N, 1000.0f);
        ExpectBoth(X, testsupport::NaiveDft(X, {}), 1000.0 * std::sqrt(N));
    }
}

TEST_P(RealFFT, InverseRoundTripsAndLeavesRealPlusImaginaryInTheInput) {
    for (int32_t N : {4, 64, 4096}) {
        SCOPED_TRACE(N);
        clsFFTReal R;
        ASSERT_TRUE(R.FFTInit(N));
        const std::vector<float> X = testsupport::UniformNoise(N, 40 + N, 1.0f);
        std::vector<float> Re(N), Im(N), Back(N, 9.0f);
        ASSERT_TRUE(R.FFT_Real_S_2(X, Re, Im));
        const std::vector<float> SpecRe = Re, SpecIm = Im;
        ASSERT_TRUE(R.IFFT_Real_S_2(Re, Im, Back));
        for (int32_t K = 0; K < N; ++K) {
            ASSERT_NEAR(Back[K], X[K], 1e-5) << K;
            // The forward transform's spectrum is already mirrored: rebuilding changes nothing.
            ASSERT_NEAR(Im[K], SpecIm[K], 1e-6 * N) << K;
            ASSERT_NEAR(Re[K], SpecRe[K] + SpecIm[K], 1e-6 * N) << K;
        }
    }
}

// The inverse reads only the lower half: the upper half is rebuilt as its conjugate mirror.
TEST_P(RealFFT, InverseRebuildsTheUpperHalf) {
    constexpr int32_t N = 512;
    clsFFTReal R;
    ASSERT_TRUE(R.FFTInit(N));
    const std::vector<float> X = testsupport::UniformNoise(N, 77, 1.0f);
    std::vector<float> Re(N), Im(N), Back(N);
    ASSERT_TRUE(R.FFT_Real_S_2(X, Re, Im));
    for (int32_t K = N / 2 + 1; K < N; ++K) Re[K] = Im[K] = 123.0f;
    ASSERT_TRUE(R.IFFT_Real_S_2(Re, Im, Back));
    for (int32_t K = 0; K < N; ++K) ASSERT_NEAR(Back[K], X[K], 1e-5) << K;
}

INSTANTIATE_TEST_SUITE_P(Routes, RealFFT, testing::Bool(), dsptest::RouteName);

// With the flag set and cleared, the same spectrum.
TEST_F(DspLibraryFolder, BothRoutesGiveTheSameSpectrum) {
    if (!Orvik::SPLAvailable) GTEST_SKIP() << "libnsp.so is not built";
    constexpr int32_t N = 4096;
    const std::vector<float> X = testsupport::UniformNoise(N, 99, 1.0f);
    clsFFT F;
    clsFFTReal R;
    ASSERT_TRUE(F.FFTInit(N));
    ASSERT_TRUE(R.FFTInit(N));
    std::vector<float> Re[2], Im[2], RRe[2], RIm[2];
    for (int Route = 0; Route < 2; ++Route) {
        Orvik::SPLEnabled = Route == 1;
        Re[Route].resize(N), Im[Route].resize(N), RRe[Route].resize(N), RIm[Route].resize(N);
        ASSERT_TRUE(F.FFT_S_2(X, X, Re[Route], Im[Route]));
        ASSERT_TRUE(R.FFT_Real_S_2(X, RRe[Route], RIm[Route]));
    }
    const double Tol = Tolerance(N, std::sqrt(N));
    for (int32_t K = 0; K < N; ++K) {
        ASSERT_NEAR(Re[0][K], Re[1][K], Tol) << K;
        ASSERT_NEAR(Im[0][K], Im[1][K], Tol) << K;
        ASSERT_NEAR(RRe[0][K], RRe[1][K], Tol) << K;
        ASSERT_NEAR(RIm[0][K], RIm[1][K], Tol) << K;
    }
}

}  // namespace
