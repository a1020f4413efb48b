// The module's vector wrappers on both routes: the built libOrvik.so and libnsp.so in a
// temporary program folder, SPLEnabled cleared and set. Each routed wrapper must give the
// textbook result on either route; the single-route wrappers must leave the fast library alone.
#include "dsp/OrvikWrappers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

#include "dsp/NspLibrary.h"
#include "dsp/Orvik.h"
#include "tests/support/AllocCount.h"
#include "tests/support/Signal.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Copies both built libraries into an empty program folder and probes them there, so a test starts
// with both routes usable and nothing loaded. The route state lives in the Orvik module rather
// than in the fixture, so it outlives a test and has to be reset on both sides of it.
class Routing : public testing::Test {
protected:
    void SetUp() override {
        // A library left loaded by an earlier test would otherwise still answer calls, whatever
        // this folder holds.
        Reset();
        for (const char* Name : {"libOrvik.so", "libnsp.so"}) {
            std::error_code Ec;
            // The error_code overload reports a failed copy as a test failure instead of throwing.
            // The copies have to be in place before the probe looks for them.
            fs::copy_file(testsupport::BuildProgramDir() / Name, Dir / Name, Ec);
            ASSERT_FALSE(Ec) << Name << ": " << Ec.message();
        }
        Orvik::ProbeDspLibraries();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with only one
        // usable route and compares that route with itself.
        ASSERT_TRUE(Orvik::SPLAvailable);
        ASSERT_FALSE(Orvik::OrvikDllPath.empty());
    }
    // Runs before the members are destroyed, so the libraries are unloaded while their folder
    // still exists.
    void TearDown() override { Reset(); }
    // Unloading also forgets the outcome of the last load attempt, which otherwise stands until
    // the unload. Both flags are cleared as well, so the next probe or test starts from the
    // libOrvik route.
    static void Reset() {
        Orvik::UnloadNspLibrary();
        Orvik::UnloadDspLibrary();
        Orvik::SPLAvailable = false;
        Orvik::SPLEnabled = false;
    }

    // Dir must stay declared before Home, whose initialiser reads its path. Destruction runs the
    // other way, so the environment variable is restored before the folder goes.
    testsupport::TempDir Dir{"orvik-routing"};
    testsupport::ScopedEnv Home{"ORVIKSDR_HOME", Dir.Path().string()};
};

// Everything a wrapper may read or write; outputs start as noise so that untouched elements
// show.
struct Buffers {
    // 1031 is 128 x 8 + 7, so a loop working in groups of 2, 4 or 8 has a remainder to handle. The
    // count of 1027 used below leaves the last four elements as guards.
    static constexpr int32_t Size = 1031;
    // The seeds are fixed, so two Buffers start out identical and differ only by what was done to
    // them. Each noise array has its own seed, which makes a mixed-up argument visible.
    std::vector<float> A = testsupport::UniformNoise(Size, 1, 30000.0f);
    std::vector<float> B = testsupport::UniformNoise(Size, 2, 30000.0f);
    std::vector<float> X = testsupport::UniformNoise(Size, 3, 100.0f);
    std::vector<float> Y = testsupport::UniformNoise(Size, 4, 100.0f);
    std::vector<double> DA = Widen(testsupport::UniformNoise(Size, 5, 30000.0f));
    std::vector<double> DB = Widen(testsupport::UniformNoise(Size, 6, 30000.0f));
    std::vector<double> DX = Widen(testsupport::UniformNoise(Size, 7, 100.0f));
    std::vector<double> DY = Widen(testsupport::UniformNoise(Size, 8, 100.0f));
    // Built from A and B, so these two must stay declared after them.
    std::vector<int16_t> W = Narrow(A);
    std::vector<int16_t> W2 = Narrow(B);
    // Stays empty unless the MaxS case fills it; in the other cases two empty values compare
    // equal.
    std::optional<float> Max;

    static std::vector<double> Widen(const std::vector<float>& V) { return {V.begin(), V.end()}; }
    // Truncates towards zero. The input must fit 16 bits, since converting a float outside the
    // int16_t range is undefined; the 30000 amplitude of A and B keeps below 32767.
    static std::vector<int16_t> Narrow(const std::vector<float>& V) {
        std::vector<int16_t> Out;
        for (float F : V) Out.push_back(static_cast<int16_t>(F));
        return Out;
    }
};

// The operation through the wrapper, and the same by its definition on the first Count
// elements (nothing for a count of 0 or less).
struct RoutedCase {
    const char* Name;
    // Returns whether the step succeeded. A value result such as that of MaxS goes into the
    // Buffers, so that one signature serves the whole table.
    std::function<bool(Buffers&, int32_t)> Wrapper;
    std::function<void(Buffers&, int32_t)> Definition;
};

// A new routed wrapper needs one entry here to be run on both routes with all the counts. Where X
// is read as well as written (MpyS1, MpyS2, AddS2), the case covers the in-place form.
const RoutedCase RoutedCases[] = {
    {"Copy16", [](Buffers& b, int32_t n) { return Orvik::Copy16(b.W.data(), b.W2.data(), n); },
     [](Buffers& b, int32_t n) { for (int32_t i = 0; i < n; ++i) b.W2[i] = b.W[i]; }},
    {"CopyS", [](Buffers& b, int32_t n) { return Orvik::CopyS(b.A.data(), b.X.data(), n); },
     [](Buffers& b, int32_t n) { for (int32_t i = 0; i < n; ++i) b.X[i] = b.A[i]; }},
    {"Zero16", [](Buffers& b, int32_t n) { return Orvik::Zero16(b.W.data(), n); },
     [](Buffers& b, int32_t n) { for (int32_t i = 0; i < n; ++i) b.W[i] = 0; }},
    {"ZeroS", [](Buffers& b, int32_t n) { return Orvik::ZeroS(b.X.data(), n); },
     [](Buffers& b, int32_t n) { for (int32_t i = 0; i < n; ++i) b.X[i] = 0; }},
    {"CartToPolarS", [](Buffers& b, int32_t n) { return Orvik::CartToPolarS(b.A.data(), b.B.data(), b.X.data(), b.Y.data(), n); },
     [](Buffers& b, int32_t n) {
         for (int32_t i = 0; i < n; ++i) {
             // Worked out in double and rounded once, so the reference adds almost nothing to the
             // error being measured. B is the imaginary part and therefore the first argument of
             // atan2.
             b.X[i] = static_cast<float>(std::hypot(double{b.A[i]}, double{b.B[i]}));
             b.Y[i] = static_cast<float>(std::atan2(double{b.B[i]}, double{b.A[i]}));
         }
     }},
    {"CartToPolarD", [](Buffers& b, int32_t n) { return Orvik::CartToPolarD(b.DA.data(), b.DB.data(), b.DX.data(), b.DY.data(), n); },
     [](Buffers& b, int32_t n) {
         for (int32_t i = 0; i < n; ++i) {
             b.DX[i] = std::hypot(b.DA[i], b.DB[i]);
             b.DY[i] = std::atan2(b.DB[i], b.DA[i]);
         }
     }},
    {"MagnitudeS", [](Buffers& b, int32_t n) { return Orvik::MagnitudeS(b.A.data(), b.B.data(), b.X.data(), n); },
     [](Buffers& b, int32_t n) {
         for (int32_t i = 0; i < n; ++i) b.X[i] = static_cast<float>(std::hypot(double{b.A[i]}, double{b.B[i]}));
     }},
    {"MpyS1", [](Buffers& b, int32_t n) { return Orvik::MpyS1(-0.75f, b.X.data(), n); },
     [](Buffers& b, int32_t n) { for (int32_t i = 0; i < n; ++i) b.X[i] *= -0.75f; }},
    {"MpyS2", [](Buffers& b, int32_t n) { return Orvik::MpyS2(b.A.data(), b.X.data(), n); },
     [](Buffers& b, int32_t n) { for (int32_t i = 0; i < n; ++i) b.X[i] *= b.A[i]; }},
    {"MpyS3", [](Buffers& b, int32_t n) { return Orvik::MpyS3(b.A.data(), b.B.data(), b.X.data(), n); },
     [](Buffers& b, int32_t n) { for (int32_t i = 0; i < n; ++i) b.X[i] = b.A[i] * b.B[i]; }},
    {"AddS2", [](Buffers& b, int32_t n) { return Orvik::AddS2(b.A.data(), b.X.data(), n); },
     [](Buffers& b, int32_t n) { for (int32_t i = 0; i < n; ++i) b.X[i] += b.A[i]; }},
    {"MaxS", [](Buffers& b, int32_t n) { b.Max = Orvik::MaxS(b.A.data(), n); return b.Max.has_value(); },
     [](Buffers& b, int32_t n) {
         // Starting from 0 fixes the result for a count of 0 or less: the wrapper has to return a
         // value of 0, not an empty optional.
         float Max = 0;
         for (int32_t i = 0; i < n; ++i) Max = std::max(Max, std::fabs(b.A[i]));
         b.Max = Max;
     }},
};

// Equal within a few single-precision roundings (the libraries may round square roots and
// angles differently); integers exactly.
template <class T>
void ExpectClose(const std::vector<T>& Got, const std::vector<T>& Want, const char* What) {
    // ASSERT returns from this function only, so a mismatch in one array ends its comparison while
    // the caller goes on to the next array.
    ASSERT_EQ(Got.size(), Want.size());
    for (size_t i = 0; i < Got.size(); ++i) {
        if constexpr (std::is_integral_v<T>) {
            ASSERT_EQ(Got[i], Want[i]) << What << "[" << i << "]";
        } else {
            // Relative above 1 and absolute below it: about 0.014 for a value of 30000, and 4.8e-7
            // for anything up to 1, where a purely relative limit would shrink to nothing near 0.
            // The double arrays are held to the same single-precision limit.
            const double Tol = 4 * std::numeric_limits<float>::epsilon() * std::max(1.0, std::fabs(double{Want[i]}));
            ASSERT_NEAR(Got[i], Want[i], Tol) << What << "[" << i << "]";
        }
    }
}

// Compares the inputs and the unused arrays too, so a wrapper that writes to the wrong place or
// past its count fails even when its result is right.
void ExpectSame(const Buffers& Got, const Buffers& Want) {
    ExpectClose(Got.A, Want.A, "A");
    ExpectClose(Got.B, Want.B, "B");
    ExpectClose(Got.X, Want.X, "X");
    ExpectClose(Got.Y, Want.Y, "Y");
    ExpectClose(Got.DA, Want.DA, "DA");
    ExpectClose(Got.DB, Want.DB, "DB");
    ExpectClose(Got.DX, Want.DX, "DX");
    ExpectClose(Got.DY, Want.DY, "DY");
    ExpectClose(Got.W, Want.W, "W");
    ExpectClose(Got.W2, Want.W2, "W2");
    // Exact, because picking the largest absolute value involves no rounding.
    EXPECT_EQ(Got.Max, Want.Max);
}

// Odd lengths, a single element, and counts that must do nothing.
TEST_F(Routing, EveryRoutedWrapperGivesTheDefinitionOnBothRoutes) {
    for (const RoutedCase& C : RoutedCases) {
        for (int32_t Count : {Buffers::Size, 1027, 1, 0, -1}) {
            // Built anew for each count, since the definition changes it in place.
            Buffers Want;
            C.Definition(Want, Count);
            for (bool Spl : {false, true}) {
                SCOPED_TRACE(testing::Message() << C.Name << " count " << Count << (Spl ? " fast" : " libOrvik"));
                // With SPLAvailable already set by the probe, this flag alone decides the route.
                Orvik::SPLEnabled = Spl;
                Buffers Got;
                // Having nothing to do counts as success, so 0 and -1 must return true as well.
                EXPECT_TRUE(C.Wrapper(Got, Count));
                ExpectSame(Got, Want);
            }
        }
    }
}

// Small hand-checked values for two wrappers that cannot pass a fast library result straight on:
// that library's power routine gives squares (25 for 3 and 4, not 5), and its maximum and minimum
// are signed.
TEST_F(Routing, MagnitudeAndLargestAbsoluteValueOnBothRoutes) {
    for (bool Spl : {false, true}) {
        SCOPED_TRACE(Spl ? "fast" : "libOrvik");
        Orvik::SPLEnabled = Spl;
        const float Re[1] = {3}, Im[1] = {4};
        float Mag[1] = {0};
        ASSERT_TRUE(Orvik::MagnitudeS(Re, Im, Mag, 1));
        EXPECT_EQ(Mag[0], 5.0f);

        // The most extreme sample is negative.
        const float Block[6] = {12, 100, -20000, 0, -5, 99};
        // The signed maximum here is 100 and the signed minimum -20000, so the answer needs both
        // extremes: max(100, 20000) = 20000. The next block has its largest absolute value on the
        // positive side.
        EXPECT_EQ(Orvik::MaxS(Block, 6), 20000.0f);
        const float Positive[3] = {-1, 7, 3};
        EXPECT_EQ(Orvik::MaxS(Positive, 3), 7.0f);
    }
}

// The complex transforms on both routes against the definition; the fast route does not read
// the tables.
class RoutingFft : public Routing, public testing::WithParamInterface<int32_t> {};

TEST_P(RoutingFft, BothRoutesMatchTheDefinition) {
    const int32_t Order = GetParam();
    const int32_t N = 1 << Order;
    const std::vector<float> Re = testsupport::UniformNoise(N, 21, 1000.0f);
    const std::vector<float> Im = testsupport::UniformNoise(N, 22, 1000.0f);
    const std::vector<double> ReD(Re.begin(), Re.end()), ImD(Im.begin(), Im.end());
    const auto Want = testsupport::NaiveDft(Re, Im);
    // Rounding of a radix-2 transform grows with log2 N and with the signal's size.
    const double Size = 1000.0 * std::sqrt(static_cast<double>(N));
    // For order 12, Size is 1000 x 64 = 64000 and TolS is 4e-7 x 13 x 64000, about 0.33; for order
    // 1 it is about 0.0011.
    const double TolS = 4e-7 * (Order + 1) * Size, TolD = 1e-13 * (Order + 1) * Size;

    std::vector<int32_t> BitRev(N);
    // The sine and cosine tables hold Order + 1 entries, while the bit-reversal table has one per
    // point.
    std::vector<float> Cos(Order + 1), Sin(Order + 1);
    std::vector<double> CosD(Order + 1), SinD(Order + 1);
    ASSERT_TRUE(Orvik::DllCall(&Orvik::DllRoutines::MakeReverseBitsLUT, BitRev.data(), Order));
    // The table makers take sine before cosine, but FFTS and FFTD take cosine before sine. The
    // pointer types are the same, so a swap would compile and show only as wrong spectra.
    ASSERT_TRUE(Orvik::DllCall(&Orvik::DllRoutines::MakeSinCosLUT_S, Sin.data(), Cos.data(), Order));
    ASSERT_TRUE(Orvik::DllCall(&Orvik::DllRoutines::MakeSinCosLUT_D, SinD.data(), CosD.data(), Order));

    for (bool Spl : {false, true}) {
        SCOPED_TRACE(Spl ? "fast" : "libOrvik");
        Orvik::SPLEnabled = Spl;
        // The fast route is handed no tables at all.
        const int32_t* BitRevArg = Spl ? nullptr : BitRev.data();
        // New zeroed outputs for each route, so a route that wrote nothing could not pass on the
        // other's results.
        std::vector<float> OutRe(N), OutIm(N);
        ASSERT_TRUE(Orvik::FFTS(Re.data(), Im.data(), OutRe.data(), OutIm.data(), N, Order, BitRevArg,
                                Spl ? nullptr : Cos.data(), Spl ? nullptr : Sin.data()));
        std::vector<double> OutReD(N), OutImD(N);
        ASSERT_TRUE(Orvik::FFTD(ReD.data(), ImD.data(), OutReD.data(), OutImD.data(), N, Order, BitRevArg,
                                Spl ? nullptr : CosD.data(), Spl ? nullptr : SinD.data()));
        for (int32_t k = 0; k < N; ++k) {
            ASSERT_NEAR(OutRe[k], Want[k].real(), TolS) << "bin " << k;
            ASSERT_NEAR(OutIm[k], Want[k].imag(), TolS) << "bin " << k;
            ASSERT_NEAR(OutReD[k], Want[k].real(), TolD) << "bin " << k;
            ASSERT_NEAR(OutImD[k], Want[k].imag(), TolD) << "bin " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, RoutingFft, testing::Values(1, 4, 11, 12));

// CopyD, ZeroD, FFTRealS1, ConvolveCartS and ShiftRightS have one route: with SPLEnabled set
// they give the same results and the fast library is never even loaded.
TEST_F(Routing, SingleRouteWrappersNeverTouchTheFastLibrary) {
    // Default construction always gives the same start values, so Results() further down stands
    // for the data before the calls. Most arrays are two elements longer than the count of 63,
    // which leaves guards at the end.
    struct Results {
        std::vector<double> D = Buffers::Widen(testsupport::UniformNoise(65, 31, 5.0f));
        std::vector<double> Zeroed = Buffers::Widen(testsupport::UniformNoise(65, 32, 5.0f));
        std::vector<float> Re = testsupport::UniformNoise(64, 33, 5.0f);
        std::vector<float> Im = testsupport::UniformNoise(64, 34, 5.0f);
        std::vector<float> DataRe = testsupport::UniformNoise(65, 35, 5.0f);
        std::vector<float> DataIm = testsupport::UniformNoise(65, 36, 5.0f);
        std::vector<float> Shifted = testsupport::UniformNoise(65, 37, 5.0f);
    };
    const std::vector<float> FilterRe = testsupport::UniformNoise(65, 38, 2.0f);
    const std::vector<float> FilterIm = testsupport::UniformNoise(65, 39, 2.0f);
    const std::vector<double> Source = Buffers::Widen(testsupport::UniformNoise(65, 40, 5.0f));
    auto RunAll = [&](Results& R) {
        EXPECT_TRUE(Orvik::CopyD(Source.data(), R.D.data(), 63));
        EXPECT_TRUE(Orvik::ZeroD(R.Zeroed.data(), 63));
        // 64 points, so the order is 6; the transform overwrites both arrays.
        EXPECT_TRUE(Orvik::FFTRealS1(R.Re.data(), R.Im.data(), 64, 6));
        EXPECT_TRUE(Orvik::ConvolveCartS(FilterRe.data(), FilterIm.data(), R.DataRe.data(), R.DataIm.data(), 63));
        EXPECT_TRUE(Orvik::ShiftRightS(R.Shifted.data(), 1, 63));
    };

    Results Plain;
    RunAll(Plain);
    Orvik::SPLEnabled = true;
    Results Fast;
    RunAll(Fast);
    // Has to come before the ZeroS call at the end, which loads the library.
    EXPECT_FALSE(Orvik::NspLibraryLoaded());

    // Exact equality is fair here, because the same routine runs on the same data both times.
    EXPECT_EQ(Fast.D, Plain.D);
    EXPECT_EQ(Fast.Zeroed, Plain.Zeroed);
    EXPECT_EQ(Fast.Re, Plain.Re);
    EXPECT_EQ(Fast.Im, Plain.Im);
    EXPECT_EQ(Fast.DataRe, Plain.DataRe);
    EXPECT_EQ(Fast.DataIm, Plain.DataIm);
    EXPECT_EQ(Fast.Shifted, Plain.Shifted);
    // What the moves and the complex product must have done, beyond agreeing.
    EXPECT_EQ(std::vector<double>(Plain.D.begin(), Plain.D.begin() + 63),
              std::vector<double>(Source.begin(), Source.begin() + 63));
    // The first element past the count must still have its start value.
    EXPECT_EQ(Plain.D[63], Results().D[63]);
    EXPECT_EQ(Plain.Zeroed[62], 0.0);
    EXPECT_EQ(Plain.Zeroed[63], Results().Zeroed[63]);
    // The convolution overwrites its data arrays, so the expected product takes its second factor
    // from a fresh Results.
    const std::complex<float> Product =
        std::complex<float>(FilterRe[5], FilterIm[5]) * std::complex<float>(Results().DataRe[5], Results().DataIm[5]);
    EXPECT_NEAR(Plain.DataRe[5], Product.real(), 1e-5);
    EXPECT_NEAR(Plain.DataIm[5], Product.imag(), 1e-5);
    // A shift by one place puts the old element 61 at 62, the last position within the count.
    EXPECT_EQ(Plain.Shifted[62], Results().Shifted[61]);

    // A routed wrapper, by contrast, loads it.
    float V[2] = {1, 2};
    // SPLEnabled is still set from the second run, so this goes to the fast library, which is
    // loaded on first use.
    EXPECT_TRUE(Orvik::ZeroS(V, 2));
    EXPECT_TRUE(Orvik::NspLibraryLoaded());
}

// A route whose library is missing is a failed step that writes nothing; the memory moves
// need no library, and MpyS2/MpyS3 with nothing to do call nothing at all.
TEST_F(Routing, MissingLibraryIsAFailedStep) {
    // Unloads before the files are removed and clears the recorded outcome, so the next call has
    // to try the load again and fail.
    Reset();
    fs::remove(Dir / "libOrvik.so");
    fs::remove(Dir / "libnsp.so");
    Orvik::SPLAvailable = true;  // as if the files went away after the probe

    for (bool Spl : {false, true}) {
        SCOPED_TRACE(Spl ? "fast" : "libOrvik");
        Orvik::SPLEnabled = Spl;
        const float Src[3] = {1, 2, 3};
        float Dst[3] = {7, 7, 7};
        EXPECT_FALSE(Orvik::MpyS1(2.0f, Dst, 3));
        EXPECT_FALSE(Orvik::MpyS2(Src, Dst, 3));
        EXPECT_FALSE(Orvik::MagnitudeS(Src, Src, Dst, 3));
        EXPECT_FALSE(Orvik::MaxS(Src, 3).has_value());
        // Null tables do no harm, because without a library no transform gets called.
        EXPECT_FALSE(Orvik::FFTS(Src, Src, Dst, Dst, 2, 1, nullptr, nullptr, nullptr));
        // Checked ahead of CopyS below, which does overwrite Dst on the libOrvik route.
        EXPECT_EQ(Dst[0], 7.0f);
        EXPECT_TRUE(Orvik::MpyS2(Src, Dst, 0));
        EXPECT_TRUE(Orvik::MpyS3(Src, Src, Dst, -1));
        // Fails on both passes: this wrapper depends on libOrvik whatever SPLEnabled says.
        EXPECT_FALSE(Orvik::ShiftRightS(Dst, 1, 3));
        EXPECT_TRUE(Orvik::CopyD(nullptr, nullptr, 0));
        // Copying is a plain memory move on the libOrvik route and succeeds without the file; on
        // the fast route it is a library call and fails.
        EXPECT_EQ(Orvik::CopyS(Src, Dst, 3), !Spl);
    }
}

// The wrappers run many times per block: once the libraries are loaded, a call allocates
// nothing on either route.
TEST_F(Routing, CallsAllocateNothingOnceLoaded) {
    constexpr int32_t Order = 12, N = 1 << Order;
    std::vector<int32_t> BitRev(N);
    std::vector<float> Cos(Order + 1), Sin(Order + 1);
    ASSERT_TRUE(Orvik::DllCall(&Orvik::DllRoutines::MakeReverseBitsLUT, BitRev.data(), Order));
    ASSERT_TRUE(Orvik::DllCall(&Orvik::DllRoutines::MakeSinCosLUT_S, Sin.data(), Cos.data(), Order));
    const std::vector<float> Re = testsupport::UniformNoise(N, 51, 1.0f), Im = testsupport::UniformNoise(N, 52, 1.0f);
    std::vector<float> OutRe(N), OutIm(N);
    // A chain of routed calls, partly in place. Each wrapper stands to the left of && Ok so that
    // it runs even after an earlier failure; the other order would skip it.
    auto Block = [&] {
        bool Ok = Orvik::FFTS(Re.data(), Im.data(), OutRe.data(), OutIm.data(), N, Order, BitRev.data(), Cos.data(),
                              Sin.data());
        Ok = Orvik::MagnitudeS(OutRe.data(), OutIm.data(), OutRe.data(), N) && Ok;
        Ok = Orvik::MpyS3(Re.data(), Im.data(), OutIm.data(), N) && Ok;
        Ok = Orvik::CopyS(Re.data(), OutIm.data(), N) && Ok;
        return Orvik::MaxS(OutRe.data(), N).has_value() && Ok;
    };
    for (bool Spl : {false, true}) {
        SCOPED_TRACE(Spl ? "fast" : "libOrvik");
        Orvik::SPLEnabled = Spl;
        // Also keeps the one-time cost of loading out of the count, which starts with the counter
        // declared next.
        ASSERT_TRUE(Block());  // loads the route's library
        testsupport::AllocCounter Allocations;
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(Block());
        EXPECT_EQ(Allocations.Count(), 0u);
    }
}

struct LogCase {
    double Value, Want;
};

// Zero, NaN and the infinities give 0 instead of a non-finite value, so a result of 0 does not by
// itself mean an input of 1 or -1. No library is needed, hence no fixture.
TEST(OrvikLog10Abs, DecimalLogarithmOfTheAbsoluteValue) {
    const LogCase Cases[] = {
        {-100, 2}, {0, 0}, {1000, 3}, {0.001, -3}, {1, 0}, {-0.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
    };
    // EXPECT_NEAR also fails on a NaN or infinite result, so the special inputs are checked for a
    // finite 0.
    for (const LogCase& C : Cases) EXPECT_NEAR(Orvik::Log10Abs(C.Value), C.Want, 1e-13) << C.Value;
}

}  // namespace
