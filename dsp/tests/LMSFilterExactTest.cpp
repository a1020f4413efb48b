// The LMS filter against the straightforward form of its steps, taken through the library
// routines one per step: every sample shifts the delay line, predicts with MAC_S_2 (and
// SumSqrs_S_1), and updates with Copy_S, Mpy_S_1 twice and Add_S_2. Outputs and
// coefficients must be bit for bit the same, on both routes, for every algorithm, output and
// gain setting, across block sizes, non-finite inputs, runaway coefficients and strength
// switches that keep the arrays as they are.
#include "dsp/clsLMSFilter_S.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "dsp/Orvik.h"
#include "dsp/OrvikWrappers.h"
#include "dsp/tests/DspLibraryFolder.h"
#include "frame/core/PublicConstants.h"
#include "platform/settings/Settings.h"
#include "tests/support/Signal.h"

namespace {

using Orvik::DllRoutines;

struct Params {
    int32_t Algorithm = 0, Mode = 0;
    bool Normalise = false;
    double Mu = 0.02, Leakage = 0.99999;
};

// The filter's steps, one library call per step.
class ReferenceLMS {
public:
    void SetTaps(int32_t T) {
        Taps = T;
        Coeffs.assign(static_cast<size_t>(T) + 1, 0.0f);
        std::fill_n(Coeffs.begin(), T, 1.0f);
        Line.assign(static_cast<size_t>(T + Delay) + 1, 0.0f);
        Upd.assign(Line.size(), 0.0f);
    }
    void SetDelay(int32_t D) {
        Delay = D;
        Line.assign(static_cast<size_t>(Taps + D) + 1, 0.0f);
        if (Upd.size() < Line.size()) Upd.resize(Line.size(), 0.0f);
    }
    // A strength switch: the arrays grow as needed and keep what they hold.
    void Switch(int32_t T, int32_t D) {
        const size_t Size = static_cast<size_t>(T + D) + 1;
        if (Coeffs.size() < static_cast<size_t>(T) + 1) Coeffs.resize(static_cast<size_t>(T) + 1, 0.0f);
        if (Line.size() < Size) Line.resize(Size, 0.0f);
        if (Upd.size() < Size) Upd.resize(Size, 0.0f);
        Taps = T;
        Delay = D;
    }

    void Filter(const Params& P, std::span<float> X) {
        const int32_t n = static_cast<int32_t>(X.size());
        const int32_t T = Taps, D = Delay;
        const bool NR = P.Algorithm == 1;
        double InPeak = 0.0;
        if (P.Normalise) InPeak = Orvik::DllCall(&DllRoutines::MaxValue_S, X.data(), n).value_or(0.0f) + (NR ? 1e-10 : 0.0);
        const float Leak = NR ? static_cast<float>(1.0 - P.Mu * P.Leakage) : static_cast<float>(P.Leakage);
        for (int32_t i = 0; i < n; ++i) {
            float x = X[i];
            if (!std::isfinite(x)) x = 0.0f;
            Orvik::ShiftRightS(Line.data(), 1, T + D);
            Line[0] = x;
            double y = *Orvik::DllCall(&DllRoutines::MAC_S_2, Line.data() + D, Coeffs.data(), T);
            if (!std::isfinite(y)) {
                std::fill_n(Coeffs.begin(), T, 1.0f);
                y = 0.0;
            }
            double e, p = 0.0;
            float s;
            if (NR) {
                p = *Orvik::DllCall(&DllRoutines::SumSqrs_S_1, Line.data() + D, T);
                e = x - y;
                X[i] = Finite(P.Mode == 0 ? y : e);
                s = static_cast<float>(e * P.Mu / (p + 1e-10));
            } else {
                e = x - y / 32768.0;
                if (e > 1e35) e = 1e30;
                else if (e < -1e35) e = -1e30;
                X[i] = Finite(P.Mode == 1 ? e : y / 8192.0);
                s = static_cast<float>(e * P.Mu / 32768.0);
            }
            if (!std::isfinite(p) || !std::isfinite(s)) continue;
            Orvik::DllCall(&DllRoutines::Copy_S, Line.data() + D, Upd.data(), T);
            Orvik::MpyS1(s, Upd.data(), T);
            Orvik::MpyS1(Leak, Coeffs.data(), T);
            Orvik::AddS2(Upd.data(), Coeffs.data(), T);
        }
        if (!std::isfinite(*Orvik::DllCall(&DllRoutines::SumSqrs_S_1, Coeffs.data(), T))) std::fill_n(Coeffs.begin(), T, 1.0f);
        if (P.Normalise) Normalise(NR ? GainNR : GainA, X, InPeak);
    }

    std::vector<float> Coeffs, Line;

private:
    struct Gain {
        std::array<float, 64> History{};
        int32_t Position = 0;
        double Previous = 0.0;
    };
    static float Finite(double v) {
        const float f = static_cast<float>(v);
        return std::isfinite(f) ? f : 0.0f;
    }
    void Normalise(Gain& G, std::span<float> X, double InPeak) {
        const int32_t n = static_cast<int32_t>(X.size());
        const double OutPeak = Orvik::DllCall(&DllRoutines::MaxValue_S, X.data(), n).value_or(0.0f) + 1e-10;
        const float Ratio = static_cast<float>(InPeak / OutPeak);
        if (std::isfinite(Ratio)) {
            G.History[G.Position] = Ratio;
            G.Position = (G.Position + 1) % 64;
        }
        double Sum = 0.0;
        for (float h : G.History) Sum += h;
        const double g = Sum / 64.0 / 2.0;
        std::vector<float> Ramp(X.size());
        Orvik::DllCall(&DllRoutines::VectorRamp_S_1, static_cast<float>(G.Previous), static_cast<float>(g), Ramp.data(), n);
        Orvik::MpyS2(Ramp.data(), X.data(), n);
        G.Previous = g;
        for (float& v : X)
            if (!std::isfinite(v)) v = 0.0f;
    }

    int32_t Taps = 0, Delay = 0;
    std::vector<float> Upd;
    Gain GainA, GainNR;
};

void Apply(clsLMSFilter_S& F, const Params& P) {
    F.Algorithm = P.Algorithm;
    F.FilterMode = P.Mode;
    F.NormaliseGain = P.Normalise;
    F.Mu = P.Mu;
    F.LeakageFactor = P.Leakage;
    F.Active = true;
}

bool SameBits(std::span<const float> A, std::span<const float> B) {
    return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(float)) == 0;
}

// Reads the first T coefficients of both: with no step the prediction of an impulse that
// has travelled D + k samples is coefficient k itself (algorithm 1 does not scale it). Both
// take the same probe, so they stay in step for what follows.
void CompareCoefficients(clsLMSFilter_S& F, ReferenceLMS& R, const std::string& What) {
    const int32_t T = F.FilterTaps(), D = F.DelayLineLen();
    const Params Probe{1, 0, false, 0.0};
    Apply(F, Probe);
    std::vector<float> X(static_cast<size_t>(2 * (T + D) + 1), 0.0f);
    X[static_cast<size_t>(T + D)] = 1.0f;
    std::vector<float> Y = X;
    F.Filter(X, static_cast<int32_t>(X.size()));
    R.Filter(Probe, Y);
    ASSERT_TRUE(SameBits(X, Y)) << What << ": the probe";
    for (int32_t k = 0; k < T; ++k)
        ASSERT_EQ(X[static_cast<size_t>(T + 2 * D + k)], R.Coeffs[static_cast<size_t>(k)]) << What << ", coefficient " << k;
}

class LMSFilterExact : public dsptest::RouteTest {
protected:
    void SetUp() override {
        RouteTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        plat::ReloadSettings();
        PublicConstants::InitConstants();
    }
    void TearDown() override {
        RouteTest::TearDown();
        plat::ReloadSettings();
    }
    testsupport::ScopedEnv Config{"ORVIKSDR_CONFIG_DIR", (Dir / "config").string()};

    // Runs both over the blocks, comparing every output block and, with Probe, the
    // coefficients at the end (the probe flushes the delay lines).
    void RunBoth(clsLMSFilter_S& F, ReferenceLMS& R, const Params& P, int Blocks, uint32_t Seed, const std::string& What,
                 bool Probe = true) {
        const int32_t Sizes[] = {512, 512, 1, 37, 512, 200};
        for (int b = 0; b < Blocks; ++b) {
            const int32_t n = Sizes[b % 6];
            // Levels from the AGC's down to near silence, with the odd non-finite sample and,
            // for the clamp, the restart and the skipped step, blocks far beyond any signal.
            const float Level = b % 7 == 6 ? 1e33f : (b % 5 == 4 ? 0.01f : 8000.0f);
            std::vector<float> X = testsupport::UniformNoise(static_cast<size_t>(n), Seed + static_cast<uint32_t>(b), Level);
            for (int32_t i = 0; i < n; ++i) X[i] += static_cast<float>(Level * 0.5 * std::sin(0.3 * i + b));
            // Near the float limit in the first half only: the coefficients run away and must
            // restart within the block.
            if (b % 7 == 3)
                for (int32_t i = 0; i < n / 2; ++i) X[i] *= 2e34f;
            if (b % 4 == 2 && n > 10) {
                X[3] = std::numeric_limits<float>::quiet_NaN();
                X[9] = -std::numeric_limits<float>::infinity();
            }
            std::vector<float> Y = X;
            F.Filter(X, n);
            R.Filter(P, Y);
            ASSERT_TRUE(SameBits(X, Y)) << What << ", block " << b;
        }
        if (Probe) CompareCoefficients(F, R, What);
    }
};

TEST_P(LMSFilterExact, MatchesTheStepByStepFilter) {
    struct Shape { int32_t Taps, Delay; };
    // The noise reducer's and the notch's shapes, the fewest taps (with a step so large that
    // it overflows), and no delay at all.
    const Shape Shapes[] = {{512, 128}, {49, 128}, {17, 3}, {18, 0}};
    for (const Shape& S : Shapes) {
        for (int32_t Algorithm : {0, 1}) {
            for (int32_t Mode : {0, 1}) {
                for (bool Normalise : {false, true}) {
                    const Params P{Algorithm, Mode, Normalise, Algorithm == 0 && S.Taps == 17 ? 1e10 : 0.02};
                    clsLMSFilter_S F;
                    F.MaxFilterTaps = 512;
                    F.MaxDelayLine = 256;
                    F.FilterTaps(S.Taps);
                    F.DelayLineLen(S.Delay);
                    Apply(F, P);
                    ReferenceLMS R;
                    R.SetTaps(S.Taps);
                    R.SetDelay(S.Delay);
                    const std::string What = std::to_string(S.Taps) + " taps, delay " + std::to_string(S.Delay) +
                                             ", algorithm " + std::to_string(Algorithm) + ", mode " +
                                             std::to_string(Mode) + ", normalised " + std::to_string(Normalise);
                    RunBoth(F, R, P, 24, 100u * static_cast<uint32_t>(S.Taps) + static_cast<uint32_t>(Algorithm), What);
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

// A strength switch takes the stored taps and delay with the arrays as they are: a shorter
// line's samples and coefficients carry on into a longer one.
TEST_P(LMSFilterExact, MatchesAcrossStrengthSwitches) {
    for (int32_t Algorithm : {0, 1}) {
        const Params P{Algorithm, 1, true};
        clsLMSFilter_S F;
        ReferenceLMS R;
        F.MaxFilterTaps = 512;
        F.MaxDelayLine = 256;
        F.Strength(0);
        F.FilterTaps(512);
        F.DelayLineLen(128);
        Apply(F, P);
        R.SetTaps(512);
        R.SetDelay(128);
        RunBoth(F, R, P, 6, 7u, "long", false);
        if (HasFatalFailure()) return;

        F.Strength(1);  // never stored: no taps, no delay
        R.Switch(0, 0);
        Apply(F, P);
        RunBoth(F, R, P, 3, 8u, "empty", false);
        if (HasFatalFailure()) return;
        F.FilterTaps(49);
        F.DelayLineLen(64);
        R.SetTaps(49);
        R.SetDelay(64);
        Apply(F, P);
        RunBoth(F, R, P, 6, 9u, "short", false);
        if (HasFatalFailure()) return;

        F.Strength(0);  // back to 512 behind 128 over what the short line left
        R.Switch(512, 128);
        Apply(F, P);
        RunBoth(F, R, P, 6, 10u, "long again");
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, LMSFilterExact, testing::Bool(), dsptest::RouteName);

}  // namespace
