// The demodulators on known signals: the AM envelope at any carrier offset, sideband selection
// of a quadrature pair, SAM's cancelling of the quadrature part, BC's running root sum (divided
// after the root, history kept across blocks, In and Out one array), FM's phase steps and the
// tone level of a known deviation; and no allocation once warmed up.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "receive/tests/DemodFixture.h"
#include "tests/support/AllocCount.h"
#include "tests/support/Signal.h"

namespace {

using namespace demodtest;
using ProcessingObjects::AudioFilter;

using Demod = ReceiveObjects;

constexpr int32_t WarmUp = 4;    // blocks before measuring: the filters' overlap fills
constexpr int32_t Measured = 8;  // blocks measured

double Db(double Amplitude) { return 20.0 * std::log10(Amplitude); }

// Runs Blocks blocks through Step (which fills and demodulates one block into Out) and returns
// the output blocks after the warm-up, one after another.
template <class StepFn>
std::vector<float> Collect(StepFn Step) {
    std::vector<float> Out = Work();
    std::vector<float> Kept;
    for (int32_t b = 0; b < WarmUp + Measured; ++b) {
        Step(Out);
        if (b >= WarmUp) Kept.insert(Kept.end(), Out.begin(), Out.begin() + N);
    }
    return Kept;
}

// ---- AM -------------------------------------------------------------------------------------

TEST_F(Demod, AMRecoversTheEnvelopeWhateverTheCarrierOffset) {
    const double A = 1000.0, m = 0.5, Fm = 1000.0;
    for (const double Offset : {0.0, 300.0, -2000.0}) {
        SCOPED_TRACE(Offset);
        testsupport::ToneSource Carrier(Offset, Rate, 1.0), Modulation(Fm, Rate, m);
        std::vector<float> I = Work(), Q = Work(), Env(N);
        const auto Out = Collect([&](std::vector<float>& O) {
            Carrier.FillIQ(First(I), First(Q));
            Modulation.Fill(Env);
            for (int32_t k = 0; k < N; ++k) {
                I[k] *= static_cast<float>(A * (1.0 + Env[k]));
                Q[k] *= static_cast<float>(A * (1.0 + Env[k]));
            }
            Demodulators::DemodAM(I, Q, O);
        });
        EXPECT_NEAR(testsupport::PowerDbAt(Out, Rate, Fm), Db(A * m), 0.5);
        // The carrier offset leaves no trace in the envelope.
        if (Offset > 0) {
            EXPECT_LT(testsupport::PowerDbAt(Out, Rate, Offset), Db(A * m) - 60.0);
        }
    }
}

// ---- SSB ------------------------------------------------------------------------------------

struct SidebandCase {
    double Frequency;  // of the complex tone I = cos, Q = sin
    bool Upper;
    bool Passes;
};

class DemodSideband : public ReceiveObjects, public testing::WithParamInterface<SidebandCase> {};

// The quadrature filter turns Q = sin into -cos, so I - Q keeps a tone turning positively and
// I + Q one turning negatively.
TEST_P(DemodSideband, SelectsOneSideOfAQuadraturePair) {
    const auto& C = GetParam();
    Design(*ProcessingObjects::SSBFilterI, 300, 3000, false);
    Design(*ProcessingObjects::SSBFilterQ, 300, 3000, true);
    const double A = 1000.0;
    testsupport::ToneSource Tone(C.Frequency, Rate, A);
    std::vector<float> I = Work(), Q = Work();
    const auto Out = Collect([&](std::vector<float>& O) {
        Tone.FillIQ(First(I), First(Q));
        Demodulators::DemodSSB(I, Q, O, C.Upper);
    });
    const double Level = testsupport::PowerDbAt(Out, Rate, std::fabs(C.Frequency));
    if (C.Passes)
        EXPECT_NEAR(Level, Db(2.0 * A), 0.5);
    else
        EXPECT_LT(Level, Db(2.0 * A) - 40.0);
}

INSTANTIATE_TEST_SUITE_P(Sidebands, DemodSideband,
                         testing::Values(SidebandCase{1000.0, false, true}, SidebandCase{1000.0, true, false},
                                         SidebandCase{-1000.0, true, true}, SidebandCase{-1000.0, false, false},
                                         SidebandCase{-2500.0, true, true}, SidebandCase{-2500.0, false, false}));

TEST_F(Demod, SSBOutsideTheBandIsRejectedOnBothSides) {
    Design(*ProcessingObjects::SSBFilterI, 300, 3000, false);
    Design(*ProcessingObjects::SSBFilterQ, 300, 3000, true);
    for (const bool Upper : {true, false}) {
        testsupport::ToneSource Tone(Upper ? -5000.0 : 5000.0, Rate, 1000.0);
        std::vector<float> I = Work(), Q = Work();
        const auto Out = Collect([&](std::vector<float>& O) {
            Tone.FillIQ(First(I), First(Q));
            Demodulators::DemodSSB(I, Q, O, Upper);
        });
        EXPECT_LT(testsupport::PowerDbAt(Out, Rate, 5000.0), Db(2000.0) - 40.0) << Upper;
    }
}

// ---- SAM ------------------------------------------------------------------------------------

TEST_F(Demod, SAMGivesTwiceTheFilteredInPhaseSignal) {
    Design(*ProcessingObjects::SSBFilterI, 300, 3000, false);
    Design(*ProcessingObjects::SSBFilterQ, 300, 3000, true);
    // An independent filter of the same design as SSBFilterI.
    clsFFTFilter Reference;
    Reference.SegmentSize = 2 * N;
    Reference.Points = N;
    Reference.FSampling = static_cast<int32_t>(Rate);
    ASSERT_TRUE(Reference.init(N));
    Reference.NormaliseGain = true;
    Design(Reference, 300, 3000, false);

    testsupport::ToneSource Tone(1000.0, Rate, 1000.0);
    const auto Noise = testsupport::UniformNoise(static_cast<size_t>(N) * 12, 7, 3000.0f);
    std::vector<float> I = Work(), Q = Work(), Out = Work(), Ref = Work();
    double WorstError = 0.0, RefPeak = 0.0;
    std::vector<float> Kept;
    for (int32_t b = 0; b < 12; ++b) {
        Tone.Fill(First(I));
        std::copy_n(I.begin(), N, Ref.begin());
        std::copy_n(Noise.begin() + b * N, N, Q.begin());  // the quadrature part cancels
        Demodulators::DemodSAM(I, Q, Out);
        ASSERT_TRUE(Reference.Filter_FFT_S_1(Ref));
        for (int32_t k = 0; k < N; ++k) {
            WorstError = std::max(WorstError, std::fabs(double(Out[k]) - 2.0 * Ref[k]));
            RefPeak = std::max(RefPeak, std::fabs(double(Ref[k])));
        }
        if (b >= WarmUp) Kept.insert(Kept.end(), Out.begin(), Out.begin() + N);
    }
    EXPECT_LT(WorstError, 1e-3 * RefPeak);
    EXPECT_NEAR(testsupport::PowerDbAt(Kept, Rate, 1000.0), Db(2000.0), 0.5);
}

// ---- BC -------------------------------------------------------------------------------------

TEST_F(Demod, BCRootSumOfSquaresIsDividedAfterTheRootAndRunsOnAcrossBlocks) {
    // Without the filters the running root sum shows as it is.
    auto IF = std::move(ProcessingObjects::IFFilter);
    auto Audio = std::move(AudioFilter);
    std::vector<float> X = Work();
    for (int32_t k = 0; k < N; ++k) X[k] = (k % 2) ? -1.0f : 1.0f;  // squares are all 1
    int32_t Count = N;
    Demodulators::DemodBC(X, X, Count);  // In and Out one array, as the I/Q chain passes them
    for (int32_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(X[k], std::sqrt(float(k + 1)) / 6.0f) << k;
    for (int32_t k = 6; k < N; ++k) ASSERT_FLOAT_EQ(X[k], std::sqrt(6.0f) / 6.0f) << k;
    EXPECT_EQ(Count, N);

    // The next block starts from the full history.
    std::fill_n(X.begin(), N, 1.0f);
    Demodulators::DemodBC(X, X, Count);
    EXPECT_FLOAT_EQ(X[0], std::sqrt(6.0f) / 6.0f);

    // A count past the block is held to the block.
    int32_t Huge = 10 * N;
    Demodulators::DemodBC(X, X, Huge);
    EXPECT_EQ(Huge, 10 * N);
    ProcessingObjects::IFFilter = std::move(IF);
    AudioFilter = std::move(Audio);
}

TEST_F(Demod, BCOfAnAMSignalAtTheIFGivesItsModulation) {
    // Squaring puts the envelope at baseband and the carrier at 24 kHz, where six consecutive
    // samples cancel; the root of the six-sample sum divided by 6 is A(1 + m cos)/(2 sqrt 3).
    const double A = 1000.0, m = 0.3, Fm = 500.0;
    testsupport::ToneSource Carrier(PublicConstants::IFOffset, Rate, 1.0), Modulation(Fm, Rate, m);
    std::vector<float> X = Work(), Env(N);
    const auto Out = Collect([&](std::vector<float>& O) {
        Carrier.Fill(First(X));
        Modulation.Fill(Env);
        for (int32_t k = 0; k < N; ++k) X[k] *= static_cast<float>(A * (1.0 + Env[k]));
        int32_t Count = N;
        Demodulators::DemodBC(X, X, Count);
        std::copy_n(X.begin(), N, O.begin());
    });
    EXPECT_NEAR(testsupport::PowerDbAt(Out, Rate, Fm), Db(A * m / (2.0 * std::sqrt(3.0))), 0.3);
}

// ---- FM -------------------------------------------------------------------------------------

TEST_F(Demod, FMPhaseStepsOfConstantAndQuarterTurnPhases) {
    auto Audio = std::move(AudioFilter);
    std::vector<float> I = Work(), Q = Work(), Out = Work();
    // Constant phase 0.7 rad: only the first sample after start-up sees a step (from 0).
    std::fill_n(I.begin(), N, static_cast<float>(std::cos(0.7)));
    std::fill_n(Q.begin(), N, static_cast<float>(std::sin(0.7)));
    Demodulators::DemodFM(I, Q, Out);
    EXPECT_NEAR(Out[0], 256.0 * 0.7, 1e-3);
    for (int32_t k = 1; k < N; ++k) ASSERT_NEAR(Out[k], 0.0, 1e-3) << k;
    Demodulators::DemodFM(I, Q, Out);
    EXPECT_NEAR(Out[0], 0.0, 1e-3);  // the remembered phase joins the blocks

    // A quarter turn per sample: phases 0, pi/2, pi, -pi/2, ...; the step across the
    // -pi/+pi boundary is a quarter turn too, not three.
    const float Is[4] = {1, 0, -1, 0}, Qs[4] = {0, 1, 0, -1};
    for (int32_t k = 0; k < N; ++k) {
        I[k] = Is[k % 4];
        Q[k] = Qs[k % 4];
    }
    Demodulators::DemodFM(I, Q, Out);
    const double Quarter = 256.0 * std::numbers::pi / 2.0;
    for (int32_t k = 1; k < N; ++k) ASSERT_NEAR(Out[k], Quarter, 1e-2) << k;
    AudioFilter = std::move(Audio);
}

TEST_F(Demod, FMOfAKnownDeviationGivesTheToneAtTheExpectedLevel) {
    // With I = Q = the real FM signal the step is pi at each sign change and 0 elsewhere, so
    // the audio is 256 x 2 pi x instantaneous frequency / SampleRate on average.
    const double Fc = 10000.0, Deviation = 1000.0, Fm = 400.0;
    const double Beta = Deviation / Fm;
    int64_t n = 0;
    std::vector<float> I = Work(), Q = Work();
    const auto Out = Collect([&](std::vector<float>& O) {
        for (int32_t k = 0; k < N; ++k, ++n) {
            const double t = double(n) / Rate;
            I[k] = Q[k] = static_cast<float>(
                std::cos(2.0 * std::numbers::pi * Fc * t + Beta * std::sin(2.0 * std::numbers::pi * Fm * t)));
        }
        Demodulators::DemodFM(I, Q, O);
    });
    const double Expected = 256.0 * 2.0 * std::numbers::pi * Deviation / Rate;
    EXPECT_NEAR(testsupport::PowerDbAt(Out, Rate, Fm), Db(Expected), 0.5);
}

// ---- Allocation -------------------------------------------------------------------------------

TEST_F(Demod, NoAllocationAfterTheFirstBlock) {
    Design(*ProcessingObjects::SSBFilterI, 300, 3000, false);
    Design(*ProcessingObjects::SSBFilterQ, 300, 3000, true);
    testsupport::ToneSource Tone(1000.0, Rate, 1000.0);
    std::vector<float> I = Work(), Q = Work(), Out = Work();
    auto RunAll = [&] {
        Tone.FillIQ(First(I), First(Q));
        Demodulators::DemodAM(I, Q, Out);
        Demodulators::DemodSSB(I, Q, Out, true);
        Demodulators::DemodSAM(I, Q, Out);
        Demodulators::DemodFM(I, Q, Out);
        int32_t Count = N;
        Demodulators::DemodBC(I, I, Count);
    };
    RunAll();
    testsupport::AllocCounter Counter;
    for (int32_t b = 0; b < 100; ++b) RunAll();
    EXPECT_EQ(Counter.Count(), 0u);
}

}  // namespace
