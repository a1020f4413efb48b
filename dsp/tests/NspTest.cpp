// The fast library as built (libnsp.so) and its binding: the probe accepts it, it loads only
// once accepted, its transforms agree with the textbook DFT, and a missing library, routine or
// plan is a failed step that writes nothing.
#include "dsp/NspLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "dsp/Orvik.h"
#include "platform/version/tests/fixtures/VersionFixtures.h"
#include "tests/support/Signal.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// A temporary program folder holding the built fast library under a chosen name.
class NspFolder : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        Orvik::UnloadNspLibrary();
        Orvik::UnloadDspLibrary();
        Orvik::SPLAvailable = false;
        Orvik::SPLEnabled = false;
    }
    void InstallBuilt(const char* As = "libnsp.so") {
        std::error_code Ec;
        fs::copy_file(testsupport::BuildProgramDir() / "libnsp.so", Dir / As, Ec);
        ASSERT_FALSE(Ec) << Ec.message();
    }
    // The built library, accepted by the probe.
    void Accepted() {
        InstallBuilt();
        Orvik::ProbeDspLibraries();
        ASSERT_TRUE(Orvik::SPLAvailable);
    }

    testsupport::TempDir Dir{"orvik-nsp"};
    testsupport::ScopedEnv Home{"ORVIKSDR_HOME", Dir.Path().string()};
};

class NspProbe : public NspFolder, public testing::WithParamInterface<const char*> {};

TEST_P(NspProbe, AcceptsTheBuiltLibraryAndBindsEveryRoutine) {
    InstallBuilt(GetParam());
    Orvik::ProbeDspLibraries();
    EXPECT_TRUE(Orvik::SPLAvailable);
    EXPECT_FALSE(Orvik::SPLEnabled);

    ASSERT_TRUE(Orvik::LoadNspLibrary());
    const Orvik::NspRoutines& R = Orvik::Nsp();
#define EXPECT_BOUND(Name) EXPECT_NE(R.Name, nullptr) << #Name;
    ORVIK_NSP_ROUTINES(EXPECT_BOUND)
#undef EXPECT_BOUND
    EXPECT_EQ(Orvik::NspPlansReadyTo(), NSP_MAX_ORDER);
}

INSTANTIATE_TEST_SUITE_P(Names, NspProbe, testing::Values("libnsp.so", "nsp.so"));

TEST_F(NspFolder, LoadsOnlyOnceAccepted) {
    InstallBuilt();
    EXPECT_FALSE(Orvik::LoadNspLibrary());
    float V[3] = {1, 2, 3};
    EXPECT_FALSE(Orvik::NspCall(&Orvik::NspRoutines::nspsbZero, V, 3));
    EXPECT_FALSE(Orvik::NspCall(&Orvik::NspRoutines::nspsMax, V, 3).has_value());
    EXPECT_FALSE(Orvik::NspLibraryLoaded());
    EXPECT_EQ(V[0], 1.0f);

    // Asking before the probe does not settle the outcome.
    Orvik::ProbeDspLibraries();
    EXPECT_TRUE(Orvik::NspCall(&Orvik::NspRoutines::nspsbZero, V, 3));
    EXPECT_TRUE(Orvik::NspLibraryLoaded());
    EXPECT_EQ(V[2], 0.0f);
}

// A file with the right version text but none of the routines: every call is a failed step.
TEST_F(NspFolder, MissingRoutinesAreFailedSteps) {
    ASSERT_TRUE(versionfixtures::Install("nsp", Dir.Path(), "libnsp.so"));
    Orvik::ProbeDspLibraries();
    ASSERT_TRUE(Orvik::SPLAvailable);
    EXPECT_TRUE(Orvik::LoadNspLibrary());
    EXPECT_EQ(Orvik::Nsp().nspcrFftNip, nullptr);
    EXPECT_EQ(Orvik::NspPlansReadyTo(), -1);

    std::vector<float> Re(8, 1.0f), Im(8, 0.0f), OutRe(8, 7.0f), OutIm(8, 7.0f);
    EXPECT_FALSE(Orvik::NspFftS(Re.data(), Im.data(), OutRe.data(), OutIm.data(), 3));
    EXPECT_FALSE(Orvik::NspCall(&Orvik::NspRoutines::nspsbCopy, Re.data(), OutRe.data(), 8));
    EXPECT_EQ(OutRe, std::vector<float>(8, 7.0f));
}

TEST_F(NspFolder, MissingLibraryIsAFailedStep) {
    Orvik::SPLAvailable = true;  // as if the file went away after the probe
    EXPECT_FALSE(Orvik::LoadNspLibrary());
    double Re[2] = {1, 1}, Im[2] = {0, 0}, OutRe[2] = {7, 7}, OutIm[2] = {7, 7};
    EXPECT_FALSE(Orvik::NspFftD(Re, Im, OutRe, OutIm, 1));
    EXPECT_EQ(OutRe[0], 7.0);
}

// The vector routines' own results, where the wrappers rely on a particular form: squared
// magnitudes, signed extremes, 0 for an empty vector, in-place and overlapping calls.
TEST_F(NspFolder, VectorRoutines) {
    Accepted();
    const Orvik::NspRoutines& R = Orvik::Nsp();
    ASSERT_TRUE(Orvik::LoadNspLibrary());

    const float Re[3] = {3, -5, 0}, Im[3] = {4, 12, -2};
    float Power[3], Mag[3], Phase[3];
    R.nspsbrPowerSpectr(Re, Im, Power, 3);
    EXPECT_EQ(Power[0], 25.0f);
    EXPECT_EQ(Power[1], 169.0f);
    R.nspsbSqrt1(Power, 3);
    EXPECT_EQ(Power[1], 13.0f);
    R.nspsbrCartToPolar(Re, Im, Mag, Phase, 3);
    EXPECT_EQ(Mag[0], 5.0f);
    EXPECT_FLOAT_EQ(Phase[1], static_cast<float>(std::atan2(12.0, -5.0)));
    EXPECT_FLOAT_EQ(Phase[2], static_cast<float>(-std::numbers::pi / 2));

    const float Block[5] = {100, -20000, 7, 0, 99};
    EXPECT_EQ(R.nspsMax(Block, 5), 100.0f);
    EXPECT_EQ(R.nspsMin(Block, 5), -20000.0f);
    EXPECT_EQ(R.nspsMax(Block, 0), 0.0f);
    EXPECT_EQ(R.nspsMin(Block, -3), 0.0f);

    // Overlapping copy moves the block up by one.
    int16_t W[5] = {1, 2, 3, 4, 5};
    R.nspwbCopy(W, W + 1, 4);
    EXPECT_EQ(std::vector<int16_t>(W, W + 5), (std::vector<int16_t>{1, 1, 2, 3, 4}));
    R.nspwbZero(W, -1);
    EXPECT_EQ(W[0], 1);

    float A[3] = {1, 2, 3};
    R.nspsbMpy2(A, A, 3);  // in place: squares
    EXPECT_EQ(A[2], 9.0f);
    R.nspsbAdd2(A, A, 3);
    EXPECT_EQ(A[2], 18.0f);
}

// Transforms against the definition, for sizes from 1 point up. Inputs stay as they were, and
// the same call with the outputs on the inputs gives the same spectrum.
class NspTransform : public NspFolder, public testing::WithParamInterface<int32_t> {};

TEST_P(NspTransform, SingleAndDoubleMatchTheDefinition) {
    Accepted();
    const int32_t Order = GetParam();
    const size_t N = size_t{1} << Order;
    const std::vector<float> Re = testsupport::UniformNoise(N, 11, 1000.0f);
    const std::vector<float> Im = testsupport::UniformNoise(N, 12, 1000.0f);
    const auto Want = testsupport::NaiveDft(Re, Im);

    std::vector<float> OutRe(N), OutIm(N);
    ASSERT_TRUE(Orvik::NspFftS(Re.data(), Im.data(), OutRe.data(), OutIm.data(), Order));
    // Rounding of a radix-2 transform grows with log2 N and with the signal's energy.
    const double Energy = 1000.0 * std::sqrt(static_cast<double>(N));
    const double TolS = 4e-7 * (Order + 1) * Energy;
    for (size_t k = 0; k < N; ++k) {
        ASSERT_NEAR(OutRe[k], Want[k].real(), TolS) << "bin " << k;
        ASSERT_NEAR(OutIm[k], Want[k].imag(), TolS) << "bin " << k;
    }
    EXPECT_EQ(Re, testsupport::UniformNoise(N, 11, 1000.0f));
    EXPECT_EQ(Im, testsupport::UniformNoise(N, 12, 1000.0f));

    std::vector<float> InPlaceRe = Re, InPlaceIm = Im;
    ASSERT_TRUE(Orvik::NspFftS(InPlaceRe.data(), InPlaceIm.data(), InPlaceRe.data(), InPlaceIm.data(), Order));
    EXPECT_EQ(InPlaceRe, OutRe);
    EXPECT_EQ(InPlaceIm, OutIm);

    const std::vector<double> ReD(Re.begin(), Re.end()), ImD(Im.begin(), Im.end());
    std::vector<double> OutReD(N), OutImD(N);
    ASSERT_TRUE(Orvik::NspFftD(ReD.data(), ImD.data(), OutReD.data(), OutImD.data(), Order));
    const double TolD = 1e-13 * (Order + 1) * Energy;
    for (size_t k = 0; k < N; ++k) {
        ASSERT_NEAR(OutReD[k], Want[k].real(), TolD) << "bin " << k;
        ASSERT_NEAR(OutImD[k], Want[k].imag(), TolD) << "bin " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, NspTransform, testing::Values(0, 1, 2, 3, 5, 11, 12));

// The largest size, where the definition is too slow: an impulse at n = 1 turns into the
// unit phasor e^(-j2 pi k / N) at every bin.
TEST_F(NspFolder, LargestTransformTurnsTheRightWay) {
    Accepted();
    const size_t N = size_t{1} << NSP_MAX_ORDER;
    std::vector<double> Re(N, 0.0), Im(N, 0.0), OutRe(N), OutIm(N);
    Re[1] = 1.0;
    ASSERT_TRUE(Orvik::NspFftD(Re.data(), Im.data(), OutRe.data(), OutIm.data(), NSP_MAX_ORDER));
    for (size_t k = 0; k < N; k += 997) {
        const double Angle = -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(N);
        ASSERT_NEAR(OutRe[k], std::cos(Angle), 1e-12) << "bin " << k;
        ASSERT_NEAR(OutIm[k], std::sin(Angle), 1e-12) << "bin " << k;
    }
}

// Orders without a plan and flags other than forward leave the outputs as they were.
TEST_F(NspFolder, RefusedTransformsWriteNothing) {
    Accepted();
    std::vector<float> Re(8, 1.0f), Im(8, 0.0f), OutRe(8, 7.0f), OutIm(8, 7.0f);
    for (int32_t Order : {-1, NSP_MAX_ORDER + 1}) {
        EXPECT_FALSE(Orvik::NspFftS(Re.data(), Im.data(), OutRe.data(), OutIm.data(), Order));
        const auto Status = Orvik::NspCall(&Orvik::NspRoutines::nspzrFftNip, nullptr, nullptr, nullptr, nullptr,
                                           Order, NSP_FORWARD);
        ASSERT_TRUE(Status.has_value());
        EXPECT_NE(*Status, 0);
    }
    for (int32_t Flag : {-1, 0, 2}) {
        const auto Status = Orvik::NspCall(&Orvik::NspRoutines::nspcrFftNip, Re.data(), Im.data(), OutRe.data(),
                                           OutIm.data(), 3, Flag);
        ASSERT_TRUE(Status.has_value());
        EXPECT_NE(*Status, 0);
    }
    EXPECT_EQ(OutRe, std::vector<float>(8, 7.0f));
    EXPECT_EQ(OutIm, std::vector<float>(8, 7.0f));
}

}  // namespace
