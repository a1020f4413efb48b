// The LMS adaptive filter: the structure of both algorithms against a direct computation,
// the notch and the noise reducer on tones in noise, the gain normalisation, the strengths,
// the settings, and the guards that keep non-finite values out.
#include "dsp/clsLMSFilter_S.h"
#include "dsp/modLMS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "dsp/tests/DspLibraryFolder.h"
#include "frame/core/PublicConstants.h"
#include "platform/settings/Settings.h"
#include "tests/support/AllocCount.h"
#include "tests/support/Signal.h"

namespace {

using testsupport::PowerDbAt;
using testsupport::RmsDb;
using testsupport::ToneSource;

// The audio stage runs the LMS filters on blocks of 512 at 12 kHz.
constexpr double Fs = 12000.0;
constexpr int32_t Block = 512;

class LMSFilter : public dsptest::DspLibraryFolder {
protected:
    void SetUp() override {
        DspLibraryFolder::SetUp();
        if (HasFatalFailure()) return;
        plat::ReloadSettings();
        PublicConstants::InitConstants();
    }
    void TearDown() override {
        DspLibraryFolder::TearDown();
        plat::ReloadSettings();
    }
    testsupport::ScopedEnv Config{"ORVIKSDR_CONFIG_DIR", (Dir / "config").string()};
};

// A tone in uniform noise, block after block; the noise alone is kept for the reference.
class ToneInNoise {
public:
    ToneInNoise(double Hz, double Amplitude, float NoiseAmplitude, uint32_t Seed, int Blocks)
        : Tone(Hz, Fs, Amplitude), Noise(testsupport::UniformNoise(static_cast<size_t>(Blocks) * Block, Seed, NoiseAmplitude)) {}
    // The next block of tone + noise into Out; the noise part stays readable through LastNoise.
    void Next(std::span<float> Out) {
        Tone.Fill(Out);
        Last = std::span<const float>(Noise).subspan(Used, Block);
        for (int32_t n = 0; n < Block; ++n) Out[n] += Last[n];
        Used += Block;
    }
    std::span<const float> LastNoise() const { return Last; }

private:
    ToneSource Tone;
    std::vector<float> Noise;
    size_t Used = 0;
    std::span<const float> Last;
};

// The notch preset and the noise-reducer preset (strength 0) as start-up gives them.
void NotchPreset(clsLMSFilter_S& F) {
    F.MaxFilterTaps = 512;
    F.MaxDelayLine = 256;
    F.FilterMode = 1;
    F.FilterTaps(49);
    F.DelayLineLen(128);
    F.LeakageFactor = 0.99999;
    F.Mu = 0.02;
    F.Algorithm = 0;
    F.NormaliseGain = true;
    F.Active = true;
}

void NoiseReducerPreset(clsLMSFilter_S& F) {
    F.MaxFilterTaps = 512;
    F.MaxDelayLine = 256;
    F.FilterMode = 0;
    F.FilterTaps(512);
    F.DelayLineLen(128);
    F.LeakageFactor = 0.99999;
    F.Mu = 0.02;
    F.Algorithm = 1;
    F.NormaliseGain = true;
    F.Active = true;
}

// Power of everything but the tone at Hz, in dB like RmsDb: the total less the tone's
// share (a tone of amplitude A carries A^2/2).
double NoiseDb(std::span<const float> X, double Hz) {
    const double Total = std::pow(10.0, RmsDb(X) / 10.0);
    const double Tone = std::pow(10.0, PowerDbAt(X, Fs, Hz) / 10.0) / 2.0;
    return 10.0 * std::log10(std::max(Total - Tone, 1e-30));
}

TEST_F(LMSFilter, StartsWithTheClassDefaults) {
    clsLMSFilter_S F;
    EXPECT_TRUE(F.Initialised());
    EXPECT_FALSE(F.Active);
    EXPECT_EQ(F.Name, "LMSAdaptiveFilter");
    EXPECT_EQ(F.FilterMode, 0);
    EXPECT_EQ(F.Algorithm, 1);
    EXPECT_TRUE(F.NormaliseGain);
    EXPECT_EQ(F.MaxFilterTaps, 254);
    EXPECT_EQ(F.MaxDelayLine, 128);
    EXPECT_EQ(F.FilterTaps(), 127);
    EXPECT_EQ(F.DelayLineLen(), 64);
    EXPECT_EQ(F.Mu, 0.0);
    EXPECT_EQ(F.LeakageFactor, 0.99999);
    EXPECT_EQ(F.Strength(), -1);
}

TEST_F(LMSFilter, SettersClampTapsAndDelay) {
    struct Case { int32_t MaxTaps, Taps, WantTaps, MaxDelay, Delay, WantDelay; };
    for (const Case& c : {Case{254, 10, 17, 128, -5, 0}, Case{512, 1000, 512, 256, 300, 256},
                          Case{254, 100, 100, 128, 100, 100}, Case{-3, 10, 0, -3, 10, 0}}) {
        clsLMSFilter_S F;
        F.MaxFilterTaps = c.MaxTaps;
        F.MaxDelayLine = c.MaxDelay;
        F.FilterTaps(c.Taps);
        F.DelayLineLen(c.Delay);
        F.DefDelayLineLen(c.Delay);
        EXPECT_EQ(F.FilterTaps(), c.WantTaps) << c.Taps << " with limit " << c.MaxTaps;
        EXPECT_EQ(F.DelayLineLen(), c.WantDelay) << c.Delay << " with limit " << c.MaxDelay;
        EXPECT_EQ(F.DefDelayLineLen(), c.WantDelay);
    }
}

TEST_F(LMSFilter, InactiveOrUnknownAlgorithmLeavesTheBlock) {
    struct Case { bool Active; int32_t Algorithm; };
    for (const Case& c : {Case{false, 0}, Case{false, 1}, Case{true, 2}, Case{true, -1}}) {
        clsLMSFilter_S F;
        F.Mu = 0.02;
        F.Active = c.Active;
        F.Algorithm = c.Algorithm;
        std::vector<float> X = testsupport::UniformNoise(Block, 3u, 1000.0f);
        const std::vector<float> X0 = X;
        F.Filter(X, Block);
        EXPECT_EQ(X, X0) << "Active " << c.Active << ", algorithm " << c.Algorithm;
    }
}

// With Mu 0 and no leakage the coefficients stay at the 1.0 the taps setter gives them, so
// each prediction is the plain sum of the samples D .. D + T - 1 back. Algorithm 0 scales it
// by 1/32768 for the error and by 1/8192 for the output; algorithm 1 does not scale.
TEST_F(LMSFilter, PredictionFromFreshCoefficientsIsTheSumOfTheDelayedSamples) {
    struct Case { int32_t Algorithm, Mode; };
    constexpr int32_t T = 17, D = 3;
    const std::vector<float> In = testsupport::UniformNoise(Block, 11u, 1000.0f);
    for (const Case& c : {Case{0, 0}, Case{0, 1}, Case{1, 0}, Case{1, 1}}) {
        clsLMSFilter_S F;
        F.Active = true;
        F.NormaliseGain = false;
        F.Algorithm = c.Algorithm;
        F.FilterMode = c.Mode;
        F.FilterTaps(T);
        F.DelayLineLen(D);
        F.Mu = 0.0;
        F.LeakageFactor = 1.0;
        std::vector<float> X = In;
        F.Filter(X, Block);
        for (int32_t i = 0; i < Block; ++i) {
            double Sum = 0.0;
            for (int32_t j = D; j < D + T && j <= i; ++j) Sum += In[i - j];
            double Want;
            if (c.Algorithm == 0) Want = c.Mode == 1 ? In[i] - Sum / 32768.0 : Sum / 8192.0;
            else Want = c.Mode == 1 ? In[i] - Sum : Sum;
            // Single-precision output of values up to about 17000.
            ASSERT_NEAR(X[i], Want, 1e-6 * std::max(1.0, std::abs(Want)) + 1e-3)
                << "algorithm " << c.Algorithm << ", mode " << c.Mode << ", sample " << i;
        }
    }
}

// Algorithm 0's error output: zeros in, zeros out; a negative error comes out negative.
TEST_F(LMSFilter, ErrorOutputKeepsZerosAndSigns) {
    clsLMSFilter_S F;
    NotchPreset(F);
    F.NormaliseGain = false;
    std::vector<float> X(Block, 0.0f);
    F.Filter(X, Block);
    EXPECT_TRUE(std::all_of(X.begin(), X.end(), [](float v) { return v == 0.0f; }));
    X[0] = -100.0f;
    F.Filter(X, Block);
    EXPECT_EQ(X[0], -100.0f);  // the taps still hold zeros: nothing is predicted
}

// Errors beyond 1e35 either way come out as 1e30 of their sign; smaller ones pass.
TEST_F(LMSFilter, ErrorIsBoundedOnBothSides) {
    struct Case { float In, Out; };
    for (const Case& c : {Case{3e38f, 1e30f}, Case{-3e38f, -1e30f}, Case{2e35f, 1e30f}, Case{-2e35f, -1e30f},
                          Case{-5e34f, -5e34f}, Case{5e34f, 5e34f}, Case{-1e-38f, -1e-38f}}) {
        clsLMSFilter_S F;
        NotchPreset(F);
        F.NormaliseGain = false;
        std::vector<float> X(Block, 0.0f);
        X[0] = c.In;  // the first prediction is 0: the error is the sample itself
        F.Filter(X, Block);
        EXPECT_EQ(X[0], c.Out) << c.In;
    }
}

// The notch preset (algorithm 0, 49 taps behind 128 samples) on a steady 1 kHz tone of the
// level the AGC delivers, in uniform noise 20 dB below it. Once converged the tone must be
// at least 30 dB further down relative to the noise: the leakage alone leaves it about 60 dB
// down (1e-5 per sample against an adaptation rate of about 0.015 per sample), so 30 dB
// leaves room for the noise in the weights. Both library routes.
TEST_F(LMSFilter, NotchRemovesASteadyToneFromNoise) {
    constexpr double Hz = 1000.0;
    for (bool FastRoute : {false, true}) {
        if (FastRoute && !Orvik::SPLAvailable) continue;
        Orvik::SPLEnabled = FastRoute;
        clsLMSFilter_S F;
        NotchPreset(F);
        constexpr int Settle = 200, Measure = 16;  // 8.5 s to converge and fill the gain history
        ToneInNoise Source(Hz, 8000.0, 1000.0f, 42u, Settle + Measure);
        std::vector<float> X(Block), In, Noise, Out;
        for (int b = 0; b < Settle + Measure; ++b) {
            Source.Next(X);
            if (b >= Settle) {
                In.insert(In.end(), X.begin(), X.end());
                Noise.insert(Noise.end(), Source.LastNoise().begin(), Source.LastNoise().end());
            }
            F.Filter(X, Block);
            if (b >= Settle) Out.insert(Out.end(), X.begin(), X.end());
        }
        const double Before = PowerDbAt(In, Fs, Hz) - RmsDb(Noise);
        const double After = PowerDbAt(Out, Fs, Hz) - NoiseDb(Out, Hz);
        EXPECT_GT(Before - After, 30.0) << "fast route " << FastRoute << ": tone " << Before
                                        << " dB over the noise before, " << After << " dB after";
        EXPECT_TRUE(std::all_of(Out.begin(), Out.end(), [](float v) { return std::isfinite(v); }));
    }
}

// The noise-reducer preset (algorithm 1, 512 taps behind 128 samples, Mu 0.02) on a tone in
// white noise at 0 dB SNR. The prediction keeps what repeats: white noise cannot be predicted
// across the 128-sample delay, so the output's SNR rises. The bound is well under the
// 27 dB that 512 taps could give at best, as the strong leakage (1 - Mu per sample) keeps
// the weights short of the optimum.
TEST_F(LMSFilter, NoiseReducerRaisesTheSnrOfATone) {
    constexpr double Hz = 800.0;
    clsLMSFilter_S F;
    NoiseReducerPreset(F);
    constexpr int Settle = 100, Measure = 16;
    ToneInNoise Source(Hz, 2000.0, 2450.0f, 5u, Settle + Measure);  // noise RMS 2450/sqrt(3) = tone RMS
    std::vector<float> X(Block), In, Noise, Out;
    for (int b = 0; b < Settle + Measure; ++b) {
        Source.Next(X);
        if (b >= Settle) {
            In.insert(In.end(), X.begin(), X.end());
            Noise.insert(Noise.end(), Source.LastNoise().begin(), Source.LastNoise().end());
        }
        F.Filter(X, Block);
        if (b >= Settle) Out.insert(Out.end(), X.begin(), X.end());
    }
    const double SnrIn = PowerDbAt(In, Fs, Hz) - 3.0103 - RmsDb(Noise);
    const double SnrOut = PowerDbAt(Out, Fs, Hz) - 3.0103 - NoiseDb(Out, Hz);
    EXPECT_GT(SnrOut - SnrIn, 10.0) << "SNR " << SnrIn << " dB in, " << SnrOut << " dB out";
}

// With the history of peak ratios starting at zeros, the first block is scaled by a ramp from
// 0 to half the mean ratio: 1/128 for a block whose output peak equals its input peak (a
// strength never stored: no taps, so the error output is the input).
TEST_F(LMSFilter, GainNormalisationRampsUpFromZero) {
    for (int32_t Algorithm : {0, 1}) {
        clsLMSFilter_S F;
        F.Active = true;
        F.Strength(3);  // never stored: zeros
        F.Algorithm = Algorithm;
        F.FilterMode = 1;
        F.NormaliseGain = true;
        std::vector<float> In(Block, 1000.0f), X = In;
        F.Filter(X, Block);
        EXPECT_EQ(X[0], 0.0f) << "algorithm " << Algorithm;
        // The ramp's last step falls one step short of its end.
        EXPECT_NEAR(X[Block - 1], 1000.0f / 128.0f, 1000.0f / 128.0f / Block + 1e-3f) << "algorithm " << Algorithm;
        for (int32_t i = 1; i < Block; ++i) ASSERT_GE(X[i], X[i - 1]) << i;
        X = In;
        F.Filter(X, Block);  // the next block carries on from there towards 2/128
        EXPECT_NEAR(X[0], 1000.0f / 128.0f, 1e-3f);
        EXPECT_NEAR(X[Block - 1], 2000.0f / 128.0f, 1000.0f / 128.0f / Block + 1e-3f);
    }
}

TEST_F(LMSFilter, StrengthsKeepTheirOwnParameters) {
    clsLMSFilter_S F;
    F.MaxFilterTaps = 512;
    F.MaxDelayLine = 256;
    F.Strength(0);
    F.FilterTaps(512);
    F.DelayLineLen(128);
    F.Mu = 0.02;
    F.Algorithm = 1;
    F.NormaliseGain = true;
    F.DefAlgorithm = 1;
    F.DefNormaliseGain = true;

    F.Strength(1);  // never stored: all zero
    EXPECT_EQ(F.FilterTaps(), 0);
    EXPECT_EQ(F.DelayLineLen(), 0);
    EXPECT_EQ(F.Mu, 0.0);
    EXPECT_EQ(F.Algorithm, 0);
    EXPECT_FALSE(F.NormaliseGain);
    EXPECT_TRUE(F.DefAlgorithm) << "kept across the switch";
    EXPECT_TRUE(F.DefNormaliseGain) << "kept across the switch";
    F.FilterTaps(49);
    F.Mu = 0.002;

    F.Strength(0);
    EXPECT_EQ(F.FilterTaps(), 512);
    EXPECT_EQ(F.DelayLineLen(), 128);
    EXPECT_EQ(F.Mu, 0.02);
    EXPECT_EQ(F.Algorithm, 1);
    EXPECT_TRUE(F.NormaliseGain);
    F.Strength(1);
    EXPECT_EQ(F.FilterTaps(), 49);
    EXPECT_EQ(F.Mu, 0.002);
    F.Strength(-1);  // refused: there is no such set
    EXPECT_EQ(F.Strength(), 1);
    EXPECT_EQ(F.FilterTaps(), 49);
}

// A strength never stored has no taps: the error output is the input, the prediction 0.
TEST_F(LMSFilter, EmptyStrengthPassesOrSilences) {
    for (int32_t Mode : {0, 1}) {
        clsLMSFilter_S F;
        F.Active = true;
        F.FilterMode = Mode;
        F.Strength(2);
        const std::vector<float> In = testsupport::UniformNoise(Block, 9u, 1000.0f);
        std::vector<float> X = In;
        F.Filter(X, Block);
        for (int32_t i = 0; i < Block; ++i) ASSERT_EQ(X[i], Mode == 1 ? In[i] : 0.0f) << "mode " << Mode << ", " << i;
    }
}

TEST_F(LMSFilter, SettingsRoundTrip) {
    {
        clsLMSFilter_S F;
        F.Name = "LMSNoiseReducer";
        F.MaxFilterTaps = 512;
        F.MaxDelayLine = 256;
        F.Strength(0);
        NoiseReducerPreset(F);
        F.Strength(1);
        F.FilterTaps(300);
        F.DelayLineLen(100);
        F.Mu = 0.002;
        F.LeakageFactor = 0.9999;
        F.Algorithm = 0;
        F.NormaliseGain = false;
        F.Strength(0);
        F.Active = true;
        F.FilterMode = 1;
    }  // destruction saves
    auto Get = [](const char* Key) { return plat::GetSetting("OrvikSDR", "LMSNoiseReducer", Key, "?"); };
    EXPECT_EQ(Get("FilterTaps(0)"), "512");
    EXPECT_EQ(Get("DelayLineLen(0)"), "128");
    EXPECT_EQ(Get("Mu(0)"), "0.02");
    EXPECT_EQ(Get("LeakageFactor(0)"), "0.99999");
    EXPECT_EQ(Get("NormaliseGain(0)"), "True");
    EXPECT_EQ(Get("Algorithm(0)"), "True");
    EXPECT_EQ(Get("FilterTaps(1)"), "300");
    EXPECT_EQ(Get("DelayLineLen(1)"), "100");
    EXPECT_EQ(Get("Mu(1)"), "0.002");
    EXPECT_EQ(Get("LeakageFactor(1)"), "0.9999");
    EXPECT_EQ(Get("NormaliseGain(1)"), "False");
    EXPECT_EQ(Get("Algorithm(1)"), "False");
    EXPECT_EQ(Get("FilterTaps(2)"), "?");
    EXPECT_EQ(Get("FilterTaps"), "512");
    EXPECT_EQ(Get("DelayLineLen"), "128");
    EXPECT_EQ(Get("Mu"), "0.02");
    EXPECT_EQ(Get("LeakageFactor"), "0.99999");
    EXPECT_EQ(Get("NormaliseGain"), "True");
    EXPECT_EQ(Get("Algorithm"), "1");
    EXPECT_EQ(Get("FilterMode"), "1");
    EXPECT_EQ(Get("Active"), "True");

    plat::ReloadSettings();
    clsLMSFilter_S Back;
    Back.Name = "LMSNoiseReducer";
    Back.MaxFilterTaps = 512;
    Back.MaxDelayLine = 256;
    Back.Algorithm = 0;
    Back.RestoreSettings();
    EXPECT_EQ(Back.FilterTaps(), 512);
    EXPECT_EQ(Back.DelayLineLen(), 128);
    EXPECT_EQ(Back.Mu, 0.02);
    EXPECT_EQ(Back.LeakageFactor, 0.99999);
    EXPECT_TRUE(Back.NormaliseGain);
    EXPECT_EQ(Back.Algorithm, 1);
    EXPECT_EQ(Back.FilterMode, 1);
    EXPECT_TRUE(Back.Active);

    // Restored through the setters: the class's own limits clamp the stored taps and delay.
    clsLMSFilter_S Narrow;
    Narrow.Name = "LMSNoiseReducer";
    Narrow.RestoreSettings();
    EXPECT_EQ(Narrow.FilterTaps(), 254);
    EXPECT_EQ(Narrow.DelayLineLen(), 128);

    // Unreadable values keep the current ones.
    plat::SaveSetting("OrvikSDR", "LMSNoiseReducer", "Mu", "fast");
    plat::SaveSetting("OrvikSDR", "LMSNoiseReducer", "FilterTaps", "");
    Narrow.Mu = 0.5;
    Narrow.RestoreSettings();
    EXPECT_EQ(Narrow.Mu, 0.5);
    EXPECT_EQ(Narrow.FilterTaps(), 254);
}

// A non-finite input sample enters the filter as a zero sample: without the gain
// normalisation the output is exactly that of the same block with a 0 in its place, in this
// block and the next, for both algorithms and both outputs.
TEST_F(LMSFilter, NonFiniteInputActsAsZero) {
    struct Case { int32_t Algorithm, Mode; };
    const float Bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (const Case& c : {Case{0, 0}, Case{0, 1}, Case{1, 0}, Case{1, 1}}) {
        for (float B : Bad) {
            clsLMSFilter_S Hit, Clean;
            for (clsLMSFilter_S* F : {&Hit, &Clean}) {
                c.Algorithm == 0 ? NotchPreset(*F) : NoiseReducerPreset(*F);
                F->FilterMode = c.Mode;
                F->NormaliseGain = false;
            }
            ToneInNoise Source(1000.0, 8000.0, 1000.0f, 17u, 8);
            std::vector<float> X(Block);
            for (int b = 0; b < 8; ++b) {
                Source.Next(X);
                std::vector<float> Y = X;
                if (b == 5) {
                    X[100] = B;
                    Y[100] = 0.0f;
                }
                Hit.Filter(X, Block);
                Clean.Filter(Y, Block);
                if (b >= 5) {
                    ASSERT_EQ(X, Y) << "algorithm " << c.Algorithm << ", mode " << c.Mode << ", input " << B << ", block " << b;
                }
            }
        }
    }
}

// With the gain normalisation the bad block's peak ratio is left out of the history; every
// output stays finite and the notch still works afterwards.
TEST_F(LMSFilter, NonFiniteInputNeverReachesTheNormalisedOutput) {
    for (int32_t Algorithm : {0, 1}) {
        clsLMSFilter_S F;
        Algorithm == 0 ? NotchPreset(F) : NoiseReducerPreset(F);
        ToneInNoise Source(1000.0, 8000.0, 1000.0f, 23u, 40);
        std::vector<float> X(Block);
        for (int b = 0; b < 40; ++b) {
            Source.Next(X);
            if (b == 10) X[0] = std::numeric_limits<float>::infinity();
            if (b == 11) X[7] = std::numeric_limits<float>::quiet_NaN();
            if (b == 12) std::fill(X.begin(), X.end(), -std::numeric_limits<float>::infinity());
            F.Filter(X, Block);
            ASSERT_TRUE(std::all_of(X.begin(), X.end(), [](float v) { return std::isfinite(v); }))
                << "algorithm " << Algorithm << ", block " << b;
        }
        EXPECT_GT(RmsDb(X), 0.0) << "the gain did not collapse, algorithm " << Algorithm;
    }
}

// Samples near the float limit with a large step make algorithm 0's update overflow. The
// coefficients restart instead of turning infinite: the output stays finite, and on an
// ordinary signal the notch converges again.
TEST_F(LMSFilter, RunawayCoefficientsRestart) {
    clsLMSFilter_S F;
    NotchPreset(F);
    F.Mu = 1.0;
    std::vector<float> X(Block);
    for (int b = 0; b < 4; ++b) {
        for (int32_t i = 0; i < Block; ++i) X[i] = (i % 2 ? 3e38f : -3e38f);
        F.Filter(X, Block);
        ASSERT_TRUE(std::all_of(X.begin(), X.end(), [](float v) { return std::isfinite(v); })) << "block " << b;
    }
    F.Mu = 0.02;
    ToneInNoise Source(1000.0, 8000.0, 1000.0f, 31u, 216);
    std::vector<float> In, Noise, Out;
    for (int b = 0; b < 216; ++b) {
        Source.Next(X);
        if (b >= 200) {
            In.insert(In.end(), X.begin(), X.end());
            Noise.insert(Noise.end(), Source.LastNoise().begin(), Source.LastNoise().end());
        }
        F.Filter(X, Block);
        if (b >= 200) Out.insert(Out.end(), X.begin(), X.end());
    }
    ASSERT_TRUE(std::all_of(Out.begin(), Out.end(), [](float v) { return std::isfinite(v); }));
    const double Before = PowerDbAt(In, Fs, 1000.0) - RmsDb(Noise);
    const double After = PowerDbAt(Out, Fs, 1000.0) - NoiseDb(Out, 1000.0);
    EXPECT_GT(Before - After, 30.0);
}

// The per-block call works in the arrays the setters made.
TEST_F(LMSFilter, FilteringAllocatesNothing) {
    for (int32_t Algorithm : {0, 1}) {
        clsLMSFilter_S F;
        Algorithm == 0 ? NotchPreset(F) : NoiseReducerPreset(F);
        ToneInNoise Source(1000.0, 8000.0, 1000.0f, 1u, 101);
        std::vector<float> X(Block);
        Source.Next(X);
        F.Filter(X, Block);
        testsupport::AllocCounter Allocations;
        for (int b = 0; b < 100; ++b) {
            Source.Next(X);
            F.Filter(X, Block);
        }
        EXPECT_EQ(Allocations.Count(), 0u) << "algorithm " << Algorithm;
    }
}

TEST_F(LMSFilter, CountOutsideTheBlockDoesNothing) {
    clsLMSFilter_S F;
    NotchPreset(F);
    std::vector<float> X(Block, 5.0f);
    F.Filter(X, Block + 1);
    F.Filter(X, -1);
    EXPECT_TRUE(std::all_of(X.begin(), X.end(), [](float v) { return v == 5.0f; }));
}

// The module work area: a step or leakage already set is kept.
TEST(modLMS, InitLMSSetsUpTheWorkArea) {
    modLMS::Mu = 0.0;
    modLMS::LeakageFactor = 0.5;
    modLMS::InitLMS();
    EXPECT_EQ(modLMS::Length, 255);
    EXPECT_EQ(modLMS::Mu, 0.0009);
    EXPECT_EQ(modLMS::LeakageFactor, 0.5);
    for (size_t a = 0; a < modLMS::WorkArrays.size(); ++a) {
        const std::vector<float>& A = modLMS::WorkArrays[a];
        ASSERT_EQ(A.size(), 256u);
        const float Want = (a == 0 || a == 2) ? 1.0f : 0.0f;
        EXPECT_EQ(std::count(A.begin(), A.begin() + 255, Want), 255) << "array " << a;
        EXPECT_EQ(A[255], 0.0f) << "array " << a;
    }
}

}  // namespace
