// Windows, kernel design, the Hilbert FIR, the oscillator and the quarter-rate mixer of the
// numeric library.
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "dsp/tests/DspLibRoutinesTest.h"

namespace dsplibtest {
namespace {

using Cd = std::complex<double>;
constexpr double Pi = std::numbers::pi;
constexpr int32_t True = -1;  // a Boolean as the program passes it

// ---- Windows -------------------------------------------------------------------------------

struct WindowCase {
    // Selector passed to CalcWindowCoeffs_D. The test below expects 1, 2 and 3 to be known and 0,
    // 4 and -1 to be ignored.
    int32_t Type;
    // Reference value at index i. M is N - 1, not N, so the last point completes the cosine period
    // and the window is symmetric.
    double (*Value)(double i, double M);
    // Expected values at both ends and at the middle. For type 1 the cosine is 1 at the ends, 0.54
    // - 0.46 = 0.08, and -1 in the middle, 0.54 + 0.46 = 1.
    double Ends, Centre;
};

const WindowCase WindowCases[] = {
    {1, [](double i, double M) { return 0.54 - 0.46 * std::cos(2 * Pi * i / M); }, 0.08, 1.0},
    {2, [](double i, double M) { return 0.42 - 0.5 * std::cos(2 * Pi * i / M) + 0.08 * std::cos(4 * Pi * i / M); },
     0.0, 1.0},
    {3, [](double i, double M) { return 0.5 - 0.5 * std::cos(2 * Pi * i / M); }, 0.0, 1.0},  // Hann
};

// Compares every coefficient with its formula for odd and even lengths, then checks one point,
// unknown types and empty counts. The spare element behind each array holds Guard, so a write past
// N shows up.
TEST_F(DspLib, WindowsOfEachType) {
    for (const WindowCase& C : WindowCases) {
        for (int32_t N : {7, 1025, 2048}) {
            std::vector<double> W(static_cast<size_t>(N) + 1, Guard);
            Lib(&Routines::CalcWindowCoeffs_D, N, W.data(), C.Type);
            for (int32_t i = 0; i < N; ++i) ASSERT_NEAR(W[i], C.Value(i, N - 1), 1e-15) << "type " << C.Type;
            EXPECT_NEAR(W[0], C.Ends, 1e-15);
            EXPECT_NEAR(W[N - 1], C.Ends, 1e-15);
            // An even length has no sample on the peak. With N = 2048 it falls at 1023.5, between
            // two points, while N = 7 puts it exactly on W[3].
            if (N % 2) {
                EXPECT_NEAR(W[N / 2], C.Centre, 1e-15);
            }
            EXPECT_EQ(W[N], Guard);
        }
        double One = Guard;  // one point: M = 0 would divide by zero
        Lib(&Routines::CalcWindowCoeffs_D, 1, &One, C.Type);
        EXPECT_EQ(One, 1.0);
    }
    std::vector<double> W(8, Guard);
    // Nothing may be written for a type outside the table. The next line uses the valid type 1, so
    // there the count alone has to stop the write.
    for (int32_t Type : {0, 4, -1}) Lib(&Routines::CalcWindowCoeffs_D, 8, W.data(), Type);
    for (int32_t E : EmptyCounts) Lib(&Routines::CalcWindowCoeffs_D, E, W.data(), 1);
    EXPECT_EQ(W, std::vector<double>(8, Guard));
}

// ---- Kernel design -------------------------------------------------------------------------

double InPhaseTap(double b, double WL, double WH) {
    // Integral of cos(b*w) over the band, divided by pi; at b = 0 the quotient is 0/0 and its
    // limit is used instead. The exact comparison works because b is a multiple of 0.5. For the
    // band 0 to pi and whole b this gives 1 at b = 0 and practically 0 elsewhere, a unit impulse.
    return b == 0 ? (WH - WL) / Pi : (std::sin(b * WH) - std::sin(b * WL)) / (Pi * b);
}
double QuadratureTap(double b, double WL, double WH) {
    // Integral of sin(b*w) over the band, divided by pi. It is odd in b, hence 0 at the centre.
    // For the band 0 to pi it gives 2/pi at b = 1 and 0 at b = 2, the ideal Hilbert taps.
    return b == 0 ? 0.0 : (std::cos(b * WL) - std::cos(b * WH)) / (Pi * b);
}

// Frequency response at W with the kernel's delay (its centre C) taken out.
Cd Response(const std::vector<double>& H, int32_t N, double W, double C) {
    Cd Sum = 0;
    // Measuring the phase from C makes taps symmetric about C sum to a real value and
    // antisymmetric ones to an imaginary value, so the results can be compared directly with 1 and
    // -j.
    for (int32_t i = 0; i < N; ++i) Sum += H[i] * std::polar(1.0, -W * (i - C));
    return Sum;
}

struct BandCase {
    int32_t Points;
    double FL, FH;  // radians per sample
};

// The lengths cover a single tap (2 points), a centre between two taps (7 and 1025) and a centre
// on a tap (8 and 2048). The last band is 300 to 2700 Hz at 48000 samples per second.
const BandCase BandCases[] = {
    {2, 0.3, 1.2}, {7, 0.3, 1.2}, {8, 0.0, 0.5}, {1025, 0.1, 0.4}, {2048, 300 * Pi / 24000, 2700 * Pi / 24000},
};

TEST_F(DspLib, BandPassTapsFollowTheClosedForms) {
    for (const BandCase& C : BandCases) {
        const int32_t N = C.Points;
        // The taps fill positions 0 to N-2 and the last position stays 0, so the centre is
        // (N-2)/2. N = 8 has taps 0 to 6 around 3; N = 7 has taps 0 to 5 around 2.5, where b is
        // never 0.
        const double Centre = (N - 2) / 2.0;
        // 1 and -1 must both select the quadrature kernel, so the routine has to test for nonzero
        // and not for one particular value.
        for (int32_t Q : {0, 1, True}) {
            std::vector<double> H(static_cast<size_t>(N) + 1, Guard);
            Lib(&Routines::CalcBPFilterCoeffs, N, H.data(), C.FH, C.FL, Q);
            for (int32_t i = 0; i < N - 1; ++i) {
                const double b = i - Centre;
                const double E = Q ? QuadratureTap(b, C.FL, C.FH) : InPhaseTap(b, C.FL, C.FH);
                ASSERT_NEAR(H[i], E, 1e-14) << "n " << N << " q " << Q << " i " << i;
            }
            EXPECT_EQ(H[N - 1], 0.0) << "position N-1";
            EXPECT_EQ(H[N], Guard);

            // Edges given the wrong way round: the same kernel.
            std::vector<double> R(static_cast<size_t>(N), Guard);
            // The comparison is exact, so swapped edges must lead to the same arithmetic; a kernel
            // of opposite sign would fail.
            Lib(&Routines::CalcBPFilterCoeffs, N, R.data(), C.FL, C.FH, Q);
            for (int32_t i = 0; i < N; ++i) ASSERT_EQ(R[i], H[i]) << "reversed edges";
        }
    }
    double One = Guard;
    // With one point there is no room for a tap: position 0 is also position N-1, which must be 0.
    Lib(&Routines::CalcBPFilterCoeffs, 1, &One, 1.0, 0.5, 0);
    EXPECT_EQ(One, 0.0);
    std::vector<double> H(4, Guard);
    for (int32_t E : EmptyCounts) Lib(&Routines::CalcBPFilterCoeffs, E, H.data(), 1.0, 0.5, 0);
    EXPECT_EQ(H, std::vector<double>(4, Guard));
}

// The in-phase and quadrature kernels, windowed, pass their band with gain 1 and -j, stop the
// rest, and share one delay.
TEST_F(DspLib, BandPassKernelsPassTheirBandInPhaseAndInQuadrature) {
    const int32_t N = 2048;
    const double FL = 300 * Pi / 24000, FH = 2700 * Pi / 24000;
    std::vector<double> W(N), I(N), Q(N);
    Lib(&Routines::CalcWindowCoeffs_D, N, W.data(), 2);
    Lib(&Routines::CalcBPFilterCoeffs, N, I.data(), FH, FL, 0);
    Lib(&Routines::CalcBPFilterCoeffs, N, Q.data(), FH, FL, True);
    // CalcBPFilterCoeffs returns bare taps, so the caller applies the window. The window is
    // centred on 1023.5 and the kernel on 1023; the 1e-3 limits below leave room for that half
    // sample.
    for (int32_t i = 0; i < N; ++i) {
        I[i] *= W[i];
        Q[i] *= W[i];
    }
    const double C = (N - 2) / 2.0;
    for (double Hz : {800.0, 1500.0, 2200.0}) {  // well inside the band
        const double Wr = Hz * Pi / 24000;
        EXPECT_LT(std::abs(Response(I, N, Wr, C) - Cd(1, 0)), 1e-3) << Hz;
        EXPECT_LT(std::abs(Response(Q, N, Wr, C) - Cd(0, -1)), 1e-3) << Hz;
        // Real taps give conjugate responses at w and -w, so -j in the positive band must become
        // +j here.
        EXPECT_LT(std::abs(Response(Q, N, -Wr, C) - Cd(0, 1)), 1e-3) << -Hz;  // -j*sgn(w)
    }
    for (double Hz : {0.0, 100.0, 4000.0, 12000.0}) {
        const double Wr = Hz * Pi / 24000;
        EXPECT_LT(std::abs(Response(I, N, Wr, C)), 1e-3) << Hz;
        EXPECT_LT(std::abs(Response(Q, N, Wr, C)), 1e-3) << Hz;
    }
}

// Checks the band-stop taps against all-pass minus band-pass, the float copy and the swapped edges
// for each band, and then the frequency response of the 2048-point kernels. Unlike the band-pass
// routine, this one takes the window and applies it itself.
TEST_F(DspLib, BandStopKernelHasUnityPassBandGainAndASingleCopy) {
    for (const BandCase& C : BandCases) {
        const int32_t N = C.Points;
        std::vector<double> W(N);
        Lib(&Routines::CalcWindowCoeffs_D, N, W.data(), 2);
        for (int32_t Q : {0, True}) {
            std::vector<double> D(static_cast<size_t>(N) + 1, Guard), Bp(N);
            std::vector<float> S(static_cast<size_t>(N) + 1, Guard);
            Lib(&Routines::CalcBSFilterCoeffs, N, D.data(), S.data(), W.data(), C.FH, C.FL, Q);
            Lib(&Routines::CalcBPFilterCoeffs, N, Bp.data(), C.FH, C.FL, Q);
            const double Centre = (N - 2) / 2.0;
            for (int32_t i = 0; i < N - 1; ++i) {
                const double b = i - Centre;
                // The all-pass (or the full-band quadrature) minus the band-pass, windowed.
                const double All = Q ? QuadratureTap(b, 0.0, Pi) : InPhaseTap(b, 0.0, Pi);
                ASSERT_NEAR(D[i], (All - Bp[i]) * W[i], 1e-14) << "n " << N << " q " << Q << " i " << i;
                // The float kernel must be the double result rounded once, so exact equality is
                // required rather than a tolerance.
                ASSERT_EQ(S[i], static_cast<float>(D[i]));
            }
            EXPECT_TRUE(D[N - 1] == 0.0 && S[N - 1] == 0.0f) << "position N-1";
            EXPECT_TRUE(D[N] == Guard && S[N] == Guard);

            std::vector<double> R(N);
            std::vector<float> RS(N);
            Lib(&Routines::CalcBSFilterCoeffs, N, R.data(), RS.data(), W.data(), C.FL, C.FH, Q);
            for (int32_t i = 0; i < N; ++i) ASSERT_EQ(R[i], D[i]) << "reversed edges";
        }
    }

    const int32_t N = 2048;
    const double FL = 300 * Pi / 24000, FH = 2700 * Pi / 24000, C = (N - 2) / 2.0;
    std::vector<double> W(N), D(N), Q(N);
    std::vector<float> S(N);
    Lib(&Routines::CalcWindowCoeffs_D, N, W.data(), 2);
    Lib(&Routines::CalcBSFilterCoeffs, N, D.data(), S.data(), W.data(), FH, FL, 0);
    // S is overwritten here; the responses below use the double kernels D and Q.
    Lib(&Routines::CalcBSFilterCoeffs, N, Q.data(), S.data(), W.data(), FH, FL, True);
    // Away from the edges by more than the Blackman main lobe (6 bins of 11.7 Hz).
    for (double Hz : {0.0, 100.0, 4000.0, 12000.0, 23000.0}) {
        const double Wr = Hz * Pi / 24000;
        EXPECT_NEAR(std::abs(Response(D, N, Wr, C) - Cd(1, 0)), 0.0, 1e-3) << Hz;
        // Antisymmetric taps sum to zero at 0 Hz, so the quadrature kernel cannot reach -j there.
        // The same happens at 24000 Hz, which is why the list ends at 23000.
        if (Hz > 0) {
            EXPECT_NEAR(std::abs(Response(Q, N, Wr, C) - Cd(0, -1)), 0.0, 1e-3) << Hz;
        }
    }
    for (double Hz : {800.0, 1500.0, 2200.0}) {
        EXPECT_LT(std::abs(Response(D, N, Hz * Pi / 24000, C)), 1e-3) << Hz;
        EXPECT_LT(std::abs(Response(Q, N, Hz * Pi / 24000, C)), 1e-3) << Hz;
    }

    std::vector<double> Untouched(4, Guard);
    std::vector<float> UntouchedS(4, Guard);
    for (int32_t E : EmptyCounts)
        Lib(&Routines::CalcBSFilterCoeffs, E, Untouched.data(), UntouchedS.data(), W.data(), FH, FL, 0);
    EXPECT_TRUE(Untouched == std::vector<double>(4, Guard) && UntouchedS == std::vector<float>(4, Guard));
}

// ---- Hilbert FIR ---------------------------------------------------------------------------

// sHilbert as the transformer runs it: the last Nzeros inputs of the previous block ahead of the
// new block. Over consecutive blocks the outputs must be the convolution of the stream with the
// coefficients.
TEST_F(DspLib, HilbertFirConvolvesTheStreamOverTheCarriedHistory) {
    for (int32_t Taps : {1, 7, 128}) {
        for (int32_t Block : {7, 1025}) {
            // The history for the next block is cut from the current block alone, so a block must
            // hold at least Taps samples. 128 taps with blocks of 7 would read in front of the
            // block.
            if (Block < Taps) continue;
            const std::vector<float> H = Random(Taps, 300 + Taps);
            const int32_t Blocks = 3;
            const std::vector<float> X = Random(Blocks * Block, 400 + Block);
            // Layout is Taps history samples, then the new block. The zeros stand for silence
            // before the stream starts, which the reference sum reproduces by skipping negative
            // positions.
            std::vector<float> Work(static_cast<size_t>(Taps + Block) + 2, 0.0f), Out(static_cast<size_t>(Block) + 1);
            for (int32_t b = 0; b < Blocks; ++b) {
                const float* In = X.data() + b * Block;
                std::copy(In, In + Block, Work.begin() + Taps);
                Out[Block] = Guard;
                Lib(&Routines::sHilbert, Work.data(), H.data(), Out.data(), Taps, Block);
                // This must follow the filter call, which still needs the older history. The tail
                // of this block then becomes the history of the next.
                std::copy(In + Block - Taps, In + Block, Work.begin());
                for (int32_t n = 0; n < Block; ++n) {
                    const int32_t At = b * Block + n;
                    double E = 0;
                    // Output n reaches back to Work[n + 1], so the expected value does not depend
                    // on Work[0]. With 7 taps and blocks of 7, the first output of block 1 uses
                    // X[7] down to X[1].
                    for (int32_t k = 0; k < Taps; ++k)
                        if (At - k >= 0) E += double(H[k]) * X[At - k];
                    ASSERT_NEAR(Out[n], E, 1e-5) << "taps " << Taps << " block " << b << " n " << n;
                }
                EXPECT_EQ(Out[Block], Guard);
            }
        }
    }
    std::vector<float> Work(16, 1.0f), H(4, 1.0f), Out(8, Guard);
    for (int32_t E : EmptyCounts) Lib(&Routines::sHilbert, Work.data(), H.data(), Out.data(), 4, E);
    EXPECT_EQ(Out, std::vector<float>(8, Guard));
}

// ---- Oscillator ----------------------------------------------------------------------------

TEST_F(DspLib, GenFreqWritesCosineAndSineOfTheRunningPhase) {
    for (int32_t N : Lengths) {
        // 1000 Hz at 48000 samples per second, about 0.1309 radians per sample.
        const double Step = 2 * Pi * 1000 / 48000;
        double Phase = 0.4;
        std::vector<float> I(N + 1, Guard), Q(N + 1, Guard);
        Lib(&Routines::GenFreq_S, &Phase, Step, I.data(), Q.data(), N);
        for (int32_t n = 0; n < N; ++n) {
            // Sample n = 0 carries the phase as passed in; the step is applied after each sample,
            // not before.
            ASSERT_NEAR(I[n], std::cos(0.4 + n * Step), 2e-7) << n;
            ASSERT_NEAR(Q[n], std::sin(0.4 + n * Step), 2e-7) << n;
        }
        EXPECT_TRUE(I[N] == Guard && Q[N] == Guard);
        // The phase is handed back for the sample after the block, wrapped to -pi..pi. After 21
        // steps from 0.4 the sum is about 3.1489, which wraps to -3.1343.
        EXPECT_NEAR(Phase, std::remainder(0.4 + N * Step, 2 * Pi), 1e-12);
        EXPECT_LE(std::fabs(Phase), Pi);
    }
    double Phase = 1.25;
    std::vector<float> I(4, Guard), Q(4, Guard);
    for (int32_t E : EmptyCounts) Lib(&Routines::GenFreq_S, &Phase, 0.1, I.data(), Q.data(), E);
    EXPECT_EQ(Phase, 1.25);
    EXPECT_EQ(I, std::vector<float>(4, Guard));
}

TEST_F(DspLib, GenFreqBlocksJoinWithoutAPhaseStep) {
    // 1025 + 7 + 1 samples in three calls, then one call over all of them; a negative step turns
    // the other way.
    for (double Step : {0.0130899, -2.9, 3.1}) {
        // Starting near -pi with steps near half a turn makes the phase wrap early and often: -3.0
        // - 2.9 = -5.9 wraps to about 0.383.
        double Split = -3.0, Whole = -3.0;
        std::vector<float> I(1033), Q(1033), IW(1033), QW(1033);
        int32_t At = 0;
        for (int32_t Len : {1025, 7, 1}) {
            Lib(&Routines::GenFreq_S, &Split, Step, I.data() + At, Q.data() + At, Len);
            At += Len;
        }
        Lib(&Routines::GenFreq_S, &Whole, Step, IW.data(), QW.data(), 1033);
        for (int32_t n = 0; n < 1033; ++n) {
            ASSERT_NEAR(I[n], IW[n], 1e-6) << "step " << Step << " n " << n;
            ASSERT_NEAR(Q[n], QW[n], 1e-6);
        }
        // The two phases are compared modulo a turn, because equal angles may end up on opposite
        // sides of the wrap at pi.
        EXPECT_NEAR(std::remainder(Split - Whole, 2 * Pi), 0.0, 1e-12);
    }
}

// ---- Quarter-rate mixer --------------------------------------------------------------------

TEST_F(DspLib, MixerIQMultipliesBySineAndCosineOfAQuarterTurnPerSample) {
    // InitDDS sets the sample count to zero. The count is kept between calls, so without this the
    // result would depend on earlier mixer calls.
    Lib(&Routines::InitDDS, 30, 16, 2048);
    const std::vector<float> S = Random(1033, 500);
    std::vector<float> I(1034, Guard), Q(1034, Guard);
    int32_t At = 0;
    // The first block ends at count 7, so the second starts in the middle of a four-sample cycle,
    // at 7 % 4 = 3. A mixer that restarted its cycle per call would fail there.
    for (int32_t Len : {7, 1, 1025}) {  // consecutive blocks continue the count
        Lib(&Routines::MixerIQ_S_S_1, S.data() + At, I.data() + At, Q.data() + At, Len);
        At += Len;
    }
    for (int32_t n = 0; n < 1033; ++n) {
        const float Sin[] = {0, 1, 0, -1}, Cos[] = {1, 0, -1, 0};
        ASSERT_EQ(I[n], S[n] * Sin[n % 4]) << n;
        ASSERT_EQ(Q[n], S[n] * Cos[n % 4]) << n;
    }
    EXPECT_TRUE(I[1033] == Guard && Q[1033] == Guard);

    // Counts of zero or less neither write nor advance the count.
    for (int32_t E : EmptyCounts) Lib(&Routines::MixerIQ_S_S_1, S.data(), I.data(), Q.data(), E);
    float One = 2.0f, OI = 0, OQ = 0;
    Lib(&Routines::MixerIQ_S_S_1, &One, &OI, &OQ, 1);  // sample 1033: 1033 % 4 == 1
    EXPECT_TRUE(OI == 2.0f && OQ == 0.0f);

    // InitDDS starts the count again; the signal may be one of the outputs.
    Lib(&Routines::InitDDS, 30, 16, 2048);
    std::vector<float> V(S.begin(), S.begin() + 7), QV(7);
    // V is both input and Q output, so each sample must be read before its Q value is stored. The
    // expected values are the first seven results of the run above.
    Lib(&Routines::MixerIQ_S_S_1, V.data(), QV.data(), V.data(), 7);
    for (int32_t n = 0; n < 7; ++n) {
        ASSERT_EQ(QV[n], I[n]) << "I after InitDDS, n " << n;
        ASSERT_EQ(V[n], Q[n]) << "Q written over the signal, n " << n;
    }
}

TEST_F(DspLib, MixerIQMovesAQuarterRateToneToZeroHertz) {
    Lib(&Routines::InitDDS, 30, 16, 2048);
    const int32_t N = 2048;
    std::vector<float> S(N), I(N), Q(N);
    for (int32_t n = 0; n < N; ++n) S[n] = static_cast<float>(std::cos(Pi / 2 * n + 0.7));
    Lib(&Routines::MixerIQ_S_S_1, S.data(), I.data(), Q.data(), N);
    // cos(pi n/2 + p) times (cos + j sin)(pi n/2): a constant (cos p - j sin p)/2 plus a component
    // at half the sample rate, which averages out over the block.
    double MI = 0, MQ = 0;
    // The half-rate component changes sign from one sample to the next, so it cancels over an even
    // count. For p = 0.7 the means left are about 0.3824 in Q and -0.3221 in I.
    for (int32_t n = 0; n < N; ++n) {
        MI += I[n];
        MQ += Q[n];
    }
    EXPECT_NEAR(MQ / N, std::cos(0.7) / 2, 1e-6);
    EXPECT_NEAR(MI / N, -std::sin(0.7) / 2, 1e-6);
}

}  // namespace
}  // namespace dsplibtest
