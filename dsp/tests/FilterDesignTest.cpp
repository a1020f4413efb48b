// Kernel and window design of the FFT filter, against the formulas written out here: the
// windows, the variable-phase and library band-pass taps (one sign and one delay for the
// quadrature form), the gain scaling with its one-plus-mean factor, position N-1, and the
// band-stop and spectral-inversion designs' responses.
#include "dsp/clsFFTFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "dsp/tests/DspLibraryFolder.h"
#include "tests/support/Signal.h"

namespace {

using dsptest::DspLibraryFolder;

constexpr int32_t N = 2048;
constexpr int32_t Rate = 48000;
constexpr double Pi = std::numbers::pi;

// Hamming and Blackman by their textbook definitions, M = Count - 1.
double WindowAt(int32_t Type, int32_t I, int32_t Count) {
    const double X = 2.0 * Pi * I / (Count - 1);
    return Type == 1 ? 0.54 - 0.46 * std::cos(X) : 0.42 - 0.5 * std::cos(X) + 0.08 * std::cos(2.0 * X);
}

// ---- Windows ------------------------------------------------------------------------------

TEST(FilterWindow, HammingAndBlackmanEndsAndCentre) {
    constexpr int32_t Count = 2049;  // odd, so the centre is a point
    std::vector<double> W(Count);
    ASSERT_TRUE(clsFFTFilter::CalcWindowCoeffs_Own(W, Count, 2));
    EXPECT_NEAR(W[0], 0.0, 1e-15);
    EXPECT_NEAR(W[Count - 1], 0.0, 1e-15);
    EXPECT_NEAR(W[Count / 2], 1.0, 1e-15);
    for (int32_t I = 0; I < Count; I += 97) EXPECT_NEAR(W[I], WindowAt(2, I, Count), 1e-13) << I;

    ASSERT_TRUE(clsFFTFilter::CalcWindowCoeffs_Own(W, Count, 1));
    EXPECT_NEAR(W[0], 0.08, 1e-15);
    EXPECT_NEAR(W[Count - 1], 0.08, 1e-15);
    EXPECT_NEAR(W[Count / 2], 1.0, 1e-15);
    for (int32_t I = 0; I < Count; I += 97) EXPECT_NEAR(W[I], WindowAt(1, I, Count), 1e-13) << I;
}

TEST(FilterWindow, OtherTypesAndTooFewPointsWriteNothing) {
    std::vector<double> W(16, 7.0);
    EXPECT_TRUE(clsFFTFilter::CalcWindowCoeffs_Own(W, 16, 3));
    EXPECT_EQ(W, std::vector<double>(16, 7.0));
    EXPECT_FALSE(clsFFTFilter::CalcWindowCoeffs_Own(W, 1, 2));  // a one-point window has no span
    EXPECT_FALSE(clsFFTFilter::CalcWindowCoeffs_Own(W, 17, 2));  // more than the array holds
    EXPECT_EQ(W, std::vector<double>(16, 7.0));
}

// ---- Band-pass taps -------------------------------------------------------------------------

class Design : public DspLibraryFolder {
protected:
    void SetUp() override {
        DspLibraryFolder::SetUp();
        if (HasFatalFailure()) return;
        F.WindowType = 2;
        F.SegmentSize = 2 * N;
        F.Points = N;
        F.FSampling = Rate;
        ASSERT_TRUE(F.init(N));
    }
    void Band(double LowHz, double HighHz, bool QPhase, bool Normalise = false, double PhaseAngle = 0.0) {
        F.FLRadians = 2.0 * Pi * LowHz / Rate;
        F.FHRadians = 2.0 * Pi * HighHz / Rate;
        F.QPhase = QPhase;
        F.NormaliseGain = Normalise;
        F.PhaseAngle = PhaseAngle;
    }
    std::vector<double> Taps() {
        std::vector<double> D(N);
        EXPECT_TRUE(F.GetFilterTCoeffs_D(D));
        std::vector<float> S(N);
        EXPECT_TRUE(F.GetFilterTCoeffs_S(S));
        for (int32_t I = 0; I < N; ++I) EXPECT_EQ(S[I], static_cast<float>(D[I])) << I;
        return D;
    }
    std::vector<float> TapsS() {
        std::vector<float> S(N);
        EXPECT_TRUE(F.GetFilterTCoeffs_S(S));
        return S;
    }
    clsFFTFilter F;
};

// Taps b = -1023 .. 1023 at positions b + 1023, Blackman-windowed over 2048 points; position
// 2047 is no tap. In phase (sin(b*wH) - sin(b*wL))/(pi*b); the quadrature form has
// H = -j*sgn(w) in the band: (cos(b*wL) - cos(b*wH))/(pi*b), 0 at the centre.
double BandPassTap(int32_t Position, double WL, double WH, bool Quadrature) {
    if (Position == N - 1) return 0.0;
    const int32_t B = Position - (N - 2) / 2;
    double Tap;
    if (!Quadrature) Tap = B != 0 ? (std::sin(B * WH) - std::sin(B * WL)) / (Pi * B) : (WH - WL) / Pi;
    else Tap = B != 0 ? (std::cos(B * WL) - std::cos(B * WH)) / (Pi * B) : 0.0;
    return Tap * WindowAt(2, Position, N);
}

TEST_F(Design, OwnAndLibraryBandPassFollowTheFormula) {
    for (bool Q : {false, true}) {
        SCOPED_TRACE(Q ? "quadrature" : "in phase");
        Band(300, 2300, Q);
        const double WL = F.FLRadians, WH = F.FHRadians;
        ASSERT_TRUE(F.CalcBandPass_Own());
        const std::vector<double> Own = Taps();
        ASSERT_TRUE(F.CalcBandPass());  // the library's design, PhaseAngle 0
        const std::vector<double> Lib = Taps();
        for (int32_t I = 0; I < N; ++I) {
            ASSERT_NEAR(Own[I], BandPassTap(I, WL, WH, Q), 1e-12) << I;
            ASSERT_NEAR(Lib[I], Own[I], 1e-12) << I;  // one delay and one sign for both
        }
        EXPECT_EQ(Own[N - 1], 0.0);
    }
}

TEST_F(Design, VariablePhaseCentreTaps) {
    Band(300, 2300, false, false, 0.5);
    ASSERT_TRUE(F.CalcBandPass());  // a phase angle turns to the in-class design
    const std::vector<double> InPhase = Taps();
    // Before the window the centre tap is the band's share of the rate: 2000/24000.
    EXPECT_NEAR(InPhase[1023] / WindowAt(2, 1023, N), 2000.0 / 24000.0, 1e-12);
    ASSERT_TRUE(F.CalcBandPass_Own());
    EXPECT_EQ(Taps(), InPhase);  // without QPhase the angle has no effect

    F.QPhase = true;
    ASSERT_TRUE(F.CalcBandPass_VarPhase());
    EXPECT_EQ(Taps()[1023], 0.0);
}

// With phase angle 0 the variable-phase row is the quadrature row; a small angle changes the
// taps a little and keeps their sign, which decides which sideband the I/Q pair keeps.
TEST_F(Design, SmallPhaseAngleKeepsTheQuadratureSign) {
    Band(0, 24000, true);
    ASSERT_TRUE(F.CalcBandPass_VarPhase());
    const std::vector<double> Zero = Taps();
    ASSERT_TRUE(F.CalcBandPass_Own());
    const std::vector<double> Own = Taps();
    for (int32_t I = 0; I < N; ++I) ASSERT_NEAR(Zero[I], Own[I], 1e-15) << I;

    F.PhaseAngle = 0.002;
    ASSERT_TRUE(F.CalcBandPass_VarPhase());
    const std::vector<double> Trimmed = Taps();
    // Over 0 .. pi the quadrature taps are 2/(pi*b) at odd b: +0.6366 just after the centre.
    EXPECT_NEAR(Own[1024], 2.0 / Pi * WindowAt(2, 1024, N), 1e-12);
    EXPECT_NEAR(Trimmed[1024], Own[1024], 0.01);
    EXPECT_NEAR(Trimmed[1022], Own[1022], 0.01);
    EXPECT_GT(Trimmed[1024], 0.6);
    EXPECT_LT(Trimmed[1022], -0.6);
}

// The response of the quadrature designs is -j (times the kernel's delay) inside the band.
TEST_F(Design, QuadratureResponseIsMinusJInTheBand) {
    struct Case {
        const char* Name;
        bool (clsFFTFilter::*Make)();
        double Delay;  // samples
    };
    const Case Cases[] = {{"library", &clsFFTFilter::CalcBandPass, 1023},
                          {"own", &clsFFTFilter::CalcBandPass_Own, 1023},
                          {"double inversion", &clsFFTFilter::CalcBandPass_Varnel, 1024}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Band(1000, 6000, true);
        ASSERT_TRUE((F.*C.Make)());
        const std::vector<float> K = TapsS();
        for (double Hz : {2000.0, 3500.0, 5000.0}) {
            const std::complex<double> H =
                testsupport::KernelResponseAt(K, Rate, Hz) * std::polar(1.0, 2.0 * Pi * Hz * C.Delay / Rate);
            EXPECT_NEAR(H.real(), 0.0, 0.01) << Hz;
            EXPECT_NEAR(H.imag(), -1.0, 0.01) << Hz;
        }
    }
}

// The gain scaling multiplies by one plus the mean tap: the library design over N taps, the
// in-class design over N-1. A band from 0 Hz sums to about 1, so the factor is about 1 + 1/N.
TEST_F(Design, GainScalingIsOnePlusTheMeanTap) {
    struct Case {
        bool (clsFFTFilter::*Make)();
        double Divisor;
    };
    for (const Case& C : {Case{&clsFFTFilter::CalcBandPass, N}, Case{&clsFFTFilter::CalcBandPass_Own, N - 1}}) {
        SCOPED_TRACE(C.Divisor);
        Band(0, 6000, false, false);
        ASSERT_TRUE((F.*C.Make)());
        const std::vector<double> Plain = Taps();
        double Sum = 0.0;
        for (double T : Plain) Sum += T;
        EXPECT_NEAR(Sum, 1.0, 1e-3);
        F.NormaliseGain = true;
        ASSERT_TRUE((F.*C.Make)());
        const std::vector<double> Scaled = Taps();
        const double Gain = 1.0 + Sum / C.Divisor;
        for (int32_t I = 0; I < N; ++I) ASSERT_NEAR(Scaled[I], Plain[I] * Gain, 1e-15) << I;
    }
}

// Position N-1 is never a tap of the in-class band-pass: it reads 0 whatever it held.
TEST_F(Design, InClassDesignsClearTheLastPosition) {
    std::vector<double> Full(N, 0.5);
    for (auto Make : {&clsFFTFilter::CalcBandPass_Own, &clsFFTFilter::CalcBandPass_VarPhase,
                      &clsFFTFilter::CalcBandPass_Varnel, &clsFFTFilter::CalcBandStop,
                      &clsFFTFilter::CalcBandStop_Varnel}) {
        ASSERT_TRUE(F.PutFilterTCoeffs_D(Full));
        Band(300, 2300, false, true, 0.1);
        ASSERT_TRUE((F.*Make)());
        const std::vector<double> K = Taps();
        EXPECT_EQ(K[N - 1], 0.0);
        EXPECT_NE(K[N - 2], 0.5);  // every other position computed
    }
}

// ---- Band-stop and spectral-inversion designs --------------------------------------------

struct ShapeCase {
    const char* Name;
    bool (clsFFTFilter::*Make)();
    bool Normalise;
    bool Stop;  // band-stop: unity outside, below -60 dB inside
    friend void PrintTo(const ShapeCase& C, std::ostream* Os) { *Os << C.Name << (C.Normalise ? " scaled" : ""); }
};

class DesignShape : public Design, public testing::WithParamInterface<ShapeCase> {};

// A 3 kHz band from 6 to 9 kHz; gain read from the kernel's own response.
TEST_P(DesignShape, UnityPassBandAndAttenuatedStopBand) {
    const ShapeCase C = GetParam();
    Band(6000, 9000, false, C.Normalise);
    ASSERT_TRUE((F.*C.Make)());
    const std::vector<float> K = TapsS();
    const std::vector<double> Outside{0.0, 1000.0, 4500.0, 10500.0, 16000.0, 23000.0};
    const std::vector<double> Inside{6300.0, 7500.0, 8700.0};
    for (double Hz : C.Stop ? Outside : Inside) EXPECT_NEAR(testsupport::KernelGainDbAt(K, Rate, Hz), 0.0, 0.05) << Hz;
    for (double Hz : C.Stop ? Inside : Outside) EXPECT_LT(testsupport::KernelGainDbAt(K, Rate, Hz), -60.0) << Hz;
}

INSTANTIATE_TEST_SUITE_P(Designs, DesignShape, testing::Values(
    ShapeCase{"library band-stop", &clsFFTFilter::CalcBandStop_Lib, false, true},
    ShapeCase{"library band-stop", &clsFFTFilter::CalcBandStop_Lib, true, true},
    ShapeCase{"band-stop", &clsFFTFilter::CalcBandStop, true, true},
    ShapeCase{"band-stop", &clsFFTFilter::CalcBandStop, false, true},
    ShapeCase{"band-stop Varnel", &clsFFTFilter::CalcBandStop_Varnel, true, true},
    ShapeCase{"band-stop Varnel", &clsFFTFilter::CalcBandStop_Varnel, false, true},
    ShapeCase{"band-pass Varnel", &clsFFTFilter::CalcBandPass_Varnel, true, false},
    ShapeCase{"band-pass Varnel", &clsFFTFilter::CalcBandPass_Varnel, false, false}));

// Band-stop kernels are windowed by the design itself and ignore the gain scaling.
TEST_F(Design, LibraryBandStopIgnoresGainScalingAndPhase) {
    Band(950, 1050, false, false);
    ASSERT_TRUE(F.CalcBandStop_Lib());
    const std::vector<double> Plain = Taps();
    Band(950, 1050, false, true, 0.3);
    ASSERT_TRUE(F.CalcBandStop_Lib());
    EXPECT_EQ(Taps(), Plain);
    EXPECT_EQ(Plain[N - 1], 0.0);
}

}  // namespace
