// The numeric library's transforms against the discrete Fourier transform by its definition,
// and its per-bin routines.
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "dsp/tests/DspLibRoutinesTest.h"
#include "tests/support/Signal.h"

namespace dsplibtest {
namespace {

using Cd = std::complex<double>;
constexpr double Pi = std::numbers::pi;

// Tables as the transform objects make them.
template <class T>
struct Tables {
    // Rev has one entry per point, while Sin and Cos have one per stage, indexed by stage number.
    // That is why they are sized Order + 1.
    std::vector<int32_t> Rev;
    std::vector<T> Sin, Cos;
    explicit Tables(int32_t Order) : Rev(size_t(1) << Order), Sin(Order + 1), Cos(Order + 1) {
        Lib(&Routines::MakeReverseBitsLUT, Rev.data(), Order);
        // The single and double routines have different signatures, so the choice is made at
        // compile time and the branch for the other type is not instantiated.
        if constexpr (std::is_same_v<T, float>) Lib(&Routines::MakeSinCosLUT_S, Sin.data(), Cos.data(), Order);
        else Lib(&Routines::MakeSinCosLUT_D, Sin.data(), Cos.data(), Order);
    }
};

template <class T>
void Forward(const T* InRe, const T* InIm, T* OutRe, T* OutIm, int32_t Order, const Tables<T>& Tb) {
    // N is derived from Order because the transforms refuse a size that does not match it. Note
    // the argument order: the transforms take the cosine table before the sine table, whereas the
    // table makers take sine first. Swapping them would still compile.
    const int32_t N = 1 << Order;
    if constexpr (std::is_same_v<T, float>)
        Lib(&Routines::FFT_S_2, InRe, InIm, OutRe, OutIm, N, Order, Tb.Rev.data(), Tb.Cos.data(), Tb.Sin.data());
    else
        Lib(&Routines::FFT_D_2, InRe, InIm, OutRe, OutIm, N, Order, Tb.Rev.data(), Tb.Cos.data(), Tb.Sin.data());
}

// Largest difference between the bins and the reference, relative to the largest reference bin.
template <class T>
double RelativeError(const std::vector<T>& Re, const std::vector<T>& Im, const std::vector<Cd>& Ref) {
    // The tiny starting peak keeps the final division defined when all reference bins are zero.
    double Err = 0, Peak = 1e-300;
    for (size_t k = 0; k < Ref.size(); ++k) {
        Err = std::max(Err, std::abs(Cd(Re[k], Im[k]) - Ref[k]));
        Peak = std::max(Peak, std::abs(Ref[k]));
    }
    return Err / Peak;
}

// Rounding grows with the number of stages; single precision carries 24 bits, double 53.
template <class T>
double Tolerance(int32_t Order) {
    // The added 2 keeps some allowance at Order 0, where there are no stages. At order 10 single
    // precision gets 2e-7 * 12 = 2.4e-6.
    return (std::is_same_v<T, float> ? 2e-7 : 4e-16) * (Order + 2);
}

// Each input has an easily recognised spectrum: an impulse at 0 is flat, a shifted impulse turns
// in phase from bin to bin, a constant fills bin 0, a cosine gives a pair of lines, and noise
// exercises all bins at once.
enum class Signal { Impulse0, Impulse3, Constant, Cosine, Noise };
const Signal Signals[] = {Signal::Impulse0, Signal::Impulse3, Signal::Constant, Signal::Cosine, Signal::Noise};

template <class T>
void Fill(Signal S, int32_t N, std::vector<T>& Re, std::vector<T>& Im, uint32_t Seed) {
    // Both arrays are resized and cleared first, so signals that set the real part alone leave a
    // zero imaginary part.
    Re.assign(static_cast<size_t>(N), T(0));
    Im.assign(static_cast<size_t>(N), T(0));
    // Seeding on each call makes the noise repeatable for a given seed.
    std::mt19937 Gen(Seed);
    std::uniform_real_distribution<double> Dist(-1.0, 1.0);
    for (int32_t n = 0; n < N; ++n) {
        switch (S) {
            case Signal::Impulse0: Re[n] = n == 0 ? T(1) : T(0); break;
            // The modulo keeps the impulse inside short blocks: it sits at 1 for N = 2 and at 0
            // for N = 1. Different real and imaginary heights would reveal swapped parts.
            case Signal::Impulse3: Re[n] = n == 3 % N ? T(0.5) : T(0); Im[n] = n == 3 % N ? T(-2) : T(0); break;
            case Signal::Constant: Re[n] = T(0.75); Im[n] = T(-0.25); break;
            case Signal::Cosine: Re[n] = static_cast<T>(std::cos(2 * Pi * 5 * n / N + 0.3)); break;
            case Signal::Noise: Re[n] = static_cast<T>(Dist(Gen)); Im[n] = static_cast<T>(Dist(Gen)); break;
        }
    }
}

std::vector<Cd> Dft(const std::vector<Cd>& X, bool Inverse = false) { return testsupport::NaiveDft(X, Inverse); }

template <class T>
std::vector<Cd> Complex(const std::vector<T>& Re, const std::vector<T>& Im) {
    // Samples are widened to double here, so the reference transform adds no single-precision
    // rounding of its own.
    std::vector<Cd> X(Re.size());
    for (size_t i = 0; i < Re.size(); ++i) X[i] = Cd(Re[i], Im[i]);
    return X;
}

// ---- Tables --------------------------------------------------------------------------------

TEST_F(DspLib, ReverseBitsTableReversesTheOrderLowBits) {
    std::vector<int32_t> T(8, -1);
    Lib(&Routines::MakeReverseBitsLUT, T.data(), 3);
    EXPECT_EQ(T, (std::vector<int32_t>{0, 4, 2, 6, 1, 5, 3, 7}));
    for (int32_t Order = 0; Order <= 13; ++Order) {
        const int32_t N = 1 << Order;
        std::vector<int32_t> Tb(static_cast<size_t>(N) + 1, -1);
        Lib(&Routines::MakeReverseBitsLUT, Tb.data(), Order);
        for (int32_t i = 0; i < N; ++i) {
            int32_t R = 0;
            // Bit b moves to position Order - 1 - b. For order 3, i = 3 is 011 and becomes 110,
            // which is 6. Order 0 has a single entry, 0.
            for (int32_t b = 0; b < Order; ++b) R |= ((i >> b) & 1) << (Order - 1 - b);
            ASSERT_EQ(Tb[i], R) << "order " << Order;
        }
        EXPECT_EQ(Tb[N], -1);
    }
    std::vector<int32_t> Untouched(4, -1);
    // Order 31 is refused as well as -1, because 2^31 entries cannot be counted in an int32_t.
    for (int32_t Order : {-1, 31}) Lib(&Routines::MakeReverseBitsLUT, Untouched.data(), Order);
    EXPECT_EQ(Untouched, std::vector<int32_t>(4, -1));
}

TEST_F(DspLib, SinCosTablesHoldTheStageSteps) {
    const int32_t Order = 14;
    // Entries 0 to Order belong to the table; the one after them is the guard.
    std::vector<float> S(Order + 2, Guard), C(Order + 2, Guard);
    std::vector<double> SD(Order + 2, Guard), CD(Order + 2, Guard);
    Lib(&Routines::MakeSinCosLUT_S, S.data(), C.data(), Order);
    Lib(&Routines::MakeSinCosLUT_D, SD.data(), CD.data(), Order);
    // Entry s holds the angle of one step in a stage of 2^s points: pi for s = 1, a quarter turn
    // for s = 2, an eighth for s = 3. Checking starts at 1 because entry 0 belongs to no stage.
    for (int32_t s = 1; s <= Order; ++s) {
        const double A = 2 * Pi / std::ldexp(1.0, s);
        EXPECT_NEAR(S[s], std::sin(A), 6e-8) << s;
        EXPECT_NEAR(C[s], std::cos(A), 6e-8) << s;
        EXPECT_NEAR(SD[s], std::sin(A), 2e-16) << s;  // sin(pi) is stored as the exact 0
        EXPECT_NEAR(CD[s], std::cos(A), 2e-16) << s;
    }
    EXPECT_TRUE(S[Order + 1] == Guard && CD[Order + 1] == Guard);
}

// ---- Complex transforms --------------------------------------------------------------------

template <class T>
void CheckComplexTransform() {
    // For each size and signal the output is compared with the definition, then repeated in place
    // and transformed back. Order 0 is included: one point must come through unchanged.
    for (int32_t Order = 0; Order <= 10; ++Order) {
        const int32_t N = 1 << Order;
        const Tables<T> Tb(Order);
        for (Signal S : Signals) {
            std::vector<T> Re, Im;
            Fill(S, N, Re, Im, 100 + Order);
            // Copies taken before the call show whether an out-of-place transform altered its
            // inputs. The reference is computed from the same arrays afterwards, so it relies on
            // that too.
            const std::vector<T> Re0 = Re, Im0 = Im;
            std::vector<T> OutRe(N, T(Guard)), OutIm(N, T(Guard));
            Forward(Re.data(), Im.data(), OutRe.data(), OutIm.data(), Order, Tb);
            const std::vector<Cd> Ref = Dft(Complex(Re, Im));
            ASSERT_LT(RelativeError(OutRe, OutIm, Ref), Tolerance<T>(Order)) << "order " << Order << " signal " << int(S);
            EXPECT_TRUE(Re == Re0 && Im == Im0) << "inputs changed";

            // In place gives the same bins.
            std::vector<T> InPlaceRe = Re, InPlaceIm = Im;
            // Equality is exact, so working in place must not change the order or the rounding of
            // the arithmetic.
            Forward(InPlaceRe.data(), InPlaceIm.data(), InPlaceRe.data(), InPlaceIm.data(), Order, Tb);
            EXPECT_TRUE(InPlaceRe == OutRe && InPlaceIm == OutIm) << "in place, order " << Order;

            // Inverse by conjugation, scaled by the test: conj(FFT(conj X)) / N.
            std::vector<T> ConjIm = OutIm, BackRe(N), BackIm(N);
            // This is the inner conjugation. The outer one is the minus sign on BackIm in the
            // error below, where the division by N is also done, since the transform itself does
            // not scale.
            for (T& V : ConjIm) V = -V;
            Forward(OutRe.data(), ConjIm.data(), BackRe.data(), BackIm.data(), Order, Tb);
            double Err = 0, Peak = 1e-300;
            for (int32_t n = 0; n < N; ++n) {
                Err = std::max(Err, std::abs(Cd(BackRe[n] / double(N), -BackIm[n] / double(N)) - Cd(Re[n], Im[n])));
                Peak = std::max(Peak, std::abs(Cd(Re[n], Im[n])));
            }
            // Two transforms contribute rounding here, so the limit is wider than for one: at
            // order 10 in single precision 2 * 2.4e-6 * 11, about 5.3e-5.
            ASSERT_LT(Err / Peak, 2 * Tolerance<T>(Order) * (1 + Order)) << "round trip, order " << Order;
        }
    }
}

TEST_F(DspLib, ComplexTransformsMatchTheDefinition) {
    CheckComplexTransform<float>();
    CheckComplexTransform<double>();
}

TEST_F(DspLib, ComplexTransformOfLargeOrdersKeepsSinglePrecision) {
    // Stages longer than one chunk of twiddles: a cosine at a known bin must come out as two
    // lines of height N/2 and nothing else.
    for (int32_t Order : {12, 14, 16}) {
        const int32_t N = 1 << Order;
        const Tables<float> Tb(Order);
        // A bin near a third of the range needs twiddles from all around the circle. For N = 4096
        // it is 1366, and its mirror line is at 2730.
        const int32_t Bin = N / 3 + 1;
        std::vector<float> Re(N), Im(N, 0.0f), OutRe(N), OutIm(N);
        // Reducing Bin * n modulo N keeps the angle below one turn, so the test signal does not
        // pick up error from large cosine arguments.
        for (int32_t n = 0; n < N; ++n) Re[n] = static_cast<float>(std::cos(2 * Pi * double(int64_t(Bin) * n % N) / N));
        Forward(Re.data(), Im.data(), OutRe.data(), OutIm.data(), Order, Tb);
        double Worst = 0;
        for (int32_t k = 0; k < N; ++k) {
            const double Expect = (k == Bin || k == N - Bin) ? N / 2.0 : 0.0;
            // Subtracting the real height also checks the phase: a line of the right size but with
            // an imaginary part counts as an error.
            Worst = std::max(Worst, std::abs(Cd(OutRe[k], OutIm[k]) - Expect));
        }
        EXPECT_LT(Worst / (N / 2.0), 3e-6) << "order " << Order;
    }
}

// Each size and order pair is inconsistent or out of range, such as 8 points with order 2, which
// means 4. The transforms must return without touching the output, since going on would index the
// tables or arrays wrongly.
TEST_F(DspLib, TransformsRefuseSizesThatAreNotTheirOrder) {
    const Tables<float> Tb(3);
    const Tables<double> TbD(3);
    std::vector<float> In(16, 1.0f), Out(16, Guard);
    std::vector<double> InD(16, 1.0), OutD(16, Guard);
    struct Size {
        int32_t Points, Order;
    };
    for (Size S : {Size{8, 2}, Size{6, 3}, Size{0, 0}, Size{-8, 3}, Size{8, -1}, Size{1 << 30, 31}}) {
        // One buffer of 16 serves as both outputs, real part in the first 8 and imaginary part
        // behind it.
        Lib(&Routines::FFT_S_2, In.data(), In.data(), Out.data(), Out.data() + 8, S.Points, S.Order, Tb.Rev.data(),
            Tb.Cos.data(), Tb.Sin.data());
        Lib(&Routines::FFT_D_2, InD.data(), InD.data(), OutD.data(), OutD.data() + 8, S.Points, S.Order,
            TbD.Rev.data(), TbD.Cos.data(), TbD.Sin.data());
        // The split stage works in place on the same buffer, so if it ran at all it would alter
        // the guard values.
        Lib(&Routines::FFT_Real_S_1, Out.data(), Out.data() + 8, S.Points, S.Order);
        Lib(&Routines::FFT_Real_D_1, OutD.data(), OutD.data() + 8, S.Points, S.Order);
    }
    Lib(&Routines::FFT_Real_S_1, Out.data(), Out.data() + 8, 1, 0);  // a real transform needs 2 points
    EXPECT_EQ(Out, std::vector<float>(16, Guard));
    EXPECT_EQ(OutD, std::vector<double>(16, Guard));
}

// ---- Real transform: the split stage -------------------------------------------------------

// Forward real transform as the transform objects run it: de-interlace, half-length complex
// transform, split stage.
template <class T>
void RealForward(const std::vector<T>& X, std::vector<T>& Re, std::vector<T>& Im, int32_t Order) {
    const int32_t N = 1 << Order;
    // Order must be at least 1, because the complex transform runs at half length and its tables
    // are made for Order - 1.
    const Tables<T> Half(Order - 1);
    std::vector<T> Even(N / 2), Odd(N / 2);
    // The half-length transform fills just the first N/2 bins. The guards above them remain until
    // the split stage writes the rest, so a bin it missed would show as an error.
    Re.assign(N, T(Guard));
    Im.assign(N, T(Guard));
    if constexpr (std::is_same_v<T, float>) {
        // Even samples become the real part and odd samples the imaginary part of a half-length
        // signal. With 8 samples, a 4-point transform of order 2 runs first and the split stage
        // then expands its 4 bins to 8.
        Lib(&Routines::DeInterlace_S_2, X.data(), Even.data(), Odd.data(), N);
        Forward(Even.data(), Odd.data(), Re.data(), Im.data(), Order - 1, Half);
        // The split stage takes the full length and order, unlike the complex transform before it.
        Lib(&Routines::FFT_Real_S_1, Re.data(), Im.data(), N, Order);
    } else {
        Lib(&Routines::DeInterlace_D_2, X.data(), Even.data(), Odd.data(), N);
        Forward(Even.data(), Odd.data(), Re.data(), Im.data(), Order - 1, Half);
        Lib(&Routines::FFT_Real_D_1, Re.data(), Im.data(), N, Order);
    }
}

template <class T>
void CheckRealTransform() {
    for (int32_t Order = 1; Order <= 10; ++Order) {
        const int32_t N = 1 << Order;
        for (Signal S : Signals) {
            std::vector<T> X, Unused;
            // Fill also produces an imaginary part, which is dropped here: the real transform
            // takes X alone and the reference gets zeros instead.
            Fill(S, N, X, Unused, 200 + Order);
            std::vector<T> Re, Im;
            RealForward(X, Re, Im, Order);
            const std::vector<Cd> Ref = Dft(Complex(X, std::vector<T>(N, T(0))));
            ASSERT_LT(RelativeError(Re, Im, Ref), Tolerance<T>(Order)) << "order " << Order << " signal " << int(S);

            // Back through the complex transform by conjugation: the real samples again.
            const Tables<T> Full(Order);
            std::vector<T> ConjIm = Im, BackRe(N), BackIm(N);
            for (T& V : ConjIm) V = -V;
            Forward(Re.data(), ConjIm.data(), BackRe.data(), BackIm.data(), Order, Full);
            for (int32_t n = 0; n < N; ++n) {
                // The limit is absolute, which works because no test signal's real part exceeds 1
                // in size.
                ASSERT_NEAR(BackRe[n] / double(N), X[n], 4 * Tolerance<T>(Order)) << "order " << Order;
                // The imaginary part vanishes only if the upper bins are the conjugate mirror of
                // the lower ones, so this checks that symmetry. Its sign is not turned back, as
                // zero is expected.
                ASSERT_NEAR(BackIm[n] / double(N), 0.0, 4 * Tolerance<T>(Order));
            }
        }
    }
}

TEST_F(DspLib, RealTransformSplitStageGivesAllBinsOfTheRealSpectrum) {
    CheckRealTransform<float>();
    CheckRealTransform<double>();
}

TEST_F(DspLib, MakeNegFreqMirrorsTheLowerHalf) {
    for (int32_t Order : {1, 2, 3, 10}) {
        const int32_t N = 1 << Order;
        std::vector<float> Re = Random(N, 7), Im = Random(N, 8);
        std::vector<double> ReD = RandomD(N, 7), ImD = RandomD(N, 8);
        const std::vector<float> Re0 = Re, Im0 = Im;
        const std::vector<double> ReD0 = ReD, ImD0 = ImD;
        // The routine works in place and takes just the order, from which it must derive N.
        Lib(&Routines::MakeNegFreq_S_1_P, Re.data(), Im.data(), Order);
        Lib(&Routines::MakeNegFreq_D_1_P, ReD.data(), ImD.data(), Order);
        for (int32_t k = 0; k <= N / 2; ++k) {  // DC, the lower half and N/2 stay
            ASSERT_TRUE(Re[k] == Re0[k] && Im[k] == Im0[k] && ReD[k] == ReD0[k] && ImD[k] == ImD0[k]);
        }
        // Bin N - k becomes the conjugate of bin k. For N = 8, bins 7, 6 and 5 come from 1, 2 and
        // 3; bins 0 and N/2 are their own mirrors. For N = 2 there is nothing to mirror.
        for (int32_t k = 1; k < N / 2; ++k) {
            ASSERT_TRUE(Re[N - k] == Re0[k] && Im[N - k] == -Im0[k]) << "order " << Order << " k " << k;
            ASSERT_TRUE(ReD[N - k] == ReD0[k] && ImD[N - k] == -ImD0[k]);
        }
        // Relies on Random placing a Guard behind its N values.
        EXPECT_EQ(Re[N], Guard);
    }
    std::vector<float> V = Random(4, 1);
    const std::vector<float> V0 = V;
    // Order 0 has one bin and therefore no upper half, so it must be left alone like the invalid
    // orders.
    for (int32_t Order : {0, -1, 31}) Lib(&Routines::MakeNegFreq_S_1_P, V.data(), V.data(), Order);
    EXPECT_EQ(V, V0);
}

// ---- Per-bin routines ----------------------------------------------------------------------

TEST_F(DspLib, PolarAndMagnitudeForms) {
    const float Re3[] = {3.0f}, Im4[] = {4.0f};
    float Mag = 0, Phase = 0;
    Lib(&Routines::PowerSpectrum_S_2, Re3, Im4, &Mag, 1);
    // The result is the magnitude, not its square: 3 and 4 give 5, not 25.
    EXPECT_EQ(Mag, 5.0f);
    Lib(&Routines::CartToPolar_S_2, Re3, Im4, &Mag, &Phase, 1);
    EXPECT_EQ(Mag, 5.0f);
    EXPECT_FLOAT_EQ(Phase, static_cast<float>(std::atan2(4.0, 3.0)));

    for (int32_t N : Lengths) {
        const std::vector<float> Re = Random(N, 81), Im = Random(N, 82);
        const std::vector<double> ReD = RandomD(N, 83), ImD = RandomD(N, 84);
        std::vector<float> M(N + 1, Guard), P(N + 1, Guard), Pow(N + 1, Guard), R2(N + 1, Guard), I2(N + 1, Guard);
        std::vector<double> MD(N + 1, Guard), PD(N + 1, Guard);
        Lib(&Routines::CartToPolar_S_2, Re.data(), Im.data(), M.data(), P.data(), N);
        Lib(&Routines::CartToPolar_D_2, ReD.data(), ImD.data(), MD.data(), PD.data(), N);
        Lib(&Routines::PowerSpectrum_S_2, Re.data(), Im.data(), Pow.data(), N);
        // Feeds the polar values just computed back in, so R2 and I2 should return to the original
        // parts. Errors of both conversions add up, hence the 4e-6 limit below.
        Lib(&Routines::PolarToCart_S_2, M.data(), P.data(), R2.data(), I2.data(), N);
        for (int32_t i = 0; i < N; ++i) {
            ASSERT_FLOAT_EQ(M[i], static_cast<float>(std::hypot(double(Re[i]), double(Im[i]))));
            ASSERT_NEAR(P[i], std::atan2(double(Im[i]), double(Re[i])), 3e-7);
            // Both routines must produce identical magnitudes, bit for bit, so a caller may switch
            // between them without a change in values.
            ASSERT_EQ(Pow[i], M[i]);
            ASSERT_DOUBLE_EQ(MD[i], std::hypot(ReD[i], ImD[i]));
            ASSERT_DOUBLE_EQ(PD[i], std::atan2(ImD[i], ReD[i]));
            ASSERT_NEAR(R2[i], Re[i], 4e-6);
            ASSERT_NEAR(I2[i], Im[i], 4e-6);
        }
        EXPECT_TRUE(M[N] == Guard && P[N] == Guard && Pow[N] == Guard && R2[N] == Guard && I2[N] == Guard);
        EXPECT_TRUE(MD[N] == Guard && PD[N] == Guard);
        for (int32_t E : EmptyCounts) {
            // The outputs point at the guard element itself, so writing even one value for an
            // empty count would be noticed.
            Lib(&Routines::CartToPolar_S_2, Re.data(), Im.data(), M.data() + N, P.data() + N, E);
            Lib(&Routines::CartToPolar_D_2, ReD.data(), ImD.data(), MD.data() + N, PD.data() + N, E);
            Lib(&Routines::PowerSpectrum_S_2, Re.data(), Im.data(), Pow.data() + N, E);
            Lib(&Routines::PolarToCart_S_2, M.data(), P.data(), R2.data() + N, I2.data() + N, E);
        }
        EXPECT_TRUE(M[N] == Guard && MD[N] == Guard && Pow[N] == Guard && R2[N] == Guard);
    }
}

TEST_F(DspLib, ComplexProductsPerBin) {
    for (int32_t N : Lengths) {
        const std::vector<float> Ar = Random(N, 91), Ai = Random(N, 92), Fr = Random(N, 93), Fi = Random(N, 94);
        std::vector<float> Or(N + 1, Guard), Oi(N + 1, Guard);
        Lib(&Routines::Filter_S_Cart_2, Ar.data(), Ai.data(), Fr.data(), Fi.data(), Or.data(), Oi.data(), N);
        for (int32_t i = 0; i < N; ++i) {
            // Each bin is a complex product: (1 + 2j)(3 + 4j) gives 1*3 - 2*4 = -5 and 1*4 + 2*3 =
            // 10. Exact equality requires the routine to round as this expression does.
            ASSERT_EQ(Or[i], Ar[i] * Fr[i] - Ai[i] * Fi[i]);
            ASSERT_EQ(Oi[i], Ar[i] * Fi[i] + Ai[i] * Fr[i]);
        }
        EXPECT_TRUE(Or[N] == Guard && Oi[N] == Guard);

        std::vector<float> Dr = Ar, Di = Ai;  // in place, both ways
        // Dr and Di carry the guard that Random appends, and vector equality compares sizes too,
        // so the expected arrays are brought to the same length.
        Or.resize(Dr.size(), Guard);
        Oi.resize(Di.size(), Guard);
        // In place, both parts of a bin must be read before either is written: the imaginary
        // result still needs the old real part.
        Lib(&Routines::Filter_S_Cart_2, Dr.data(), Di.data(), Fr.data(), Fi.data(), Dr.data(), Di.data(), N);
        EXPECT_TRUE(Dr == Or && Di == Oi) << "Filter_S_Cart_2 in place";
        // The inputs were overwritten by the call above and have to be restored before the next
        // routine.
        Dr = Ar;
        Di = Ai;
        // Convolve_Cart_S_2 takes the filter first and multiplies it into the second pair, so its
        // result must equal the Filter_S_Cart_2 output.
        Lib(&Routines::Convolve_Cart_S_2, Fr.data(), Fi.data(), Dr.data(), Di.data(), N);
        EXPECT_TRUE(Dr == Or && Di == Oi) << "Convolve_Cart_S_2";

        std::vector<double> DrD = RandomD(N, 95), DiD = RandomD(N, 96);
        // The originals are kept because the routine replaces DrD and DiD with the product.
        const std::vector<double> FrD = RandomD(N, 97), FiD = RandomD(N, 98), DrD0 = DrD, DiD0 = DiD;
        Lib(&Routines::Convolve_Cart_D_2, FrD.data(), FiD.data(), DrD.data(), DiD.data(), N);
        for (int32_t i = 0; i < N; ++i) {
            ASSERT_EQ(DrD[i], DrD0[i] * FrD[i] - DiD0[i] * FiD[i]);
            ASSERT_EQ(DiD[i], DrD0[i] * FiD[i] + DiD0[i] * FrD[i]);
        }
        EXPECT_TRUE(DrD[N] == Guard && DiD[N] == Guard);
        for (int32_t E : EmptyCounts) {
            Lib(&Routines::Filter_S_Cart_2, Ar.data(), Ai.data(), Fr.data(), Fi.data(), Or.data() + N, Oi.data() + N, E);
            Lib(&Routines::Convolve_Cart_S_2, Fr.data(), Fi.data(), Or.data() + N, Oi.data() + N, E);
            Lib(&Routines::Convolve_Cart_D_2, FrD.data(), FiD.data(), DrD.data() + N, DiD.data() + N, E);
        }
        EXPECT_TRUE(Or[N] == Guard && Oi[N] == Guard && DrD[N] == Guard && DiD[N] == Guard);
    }
}

}  // namespace
}  // namespace dsplibtest
