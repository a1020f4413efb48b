// The noise blanker: what each algorithm does to impulses and to clean signals, the running
// average's build-up, and the settings.
#include "dsp/clsNoiseBlanker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/tests/DspLibraryFolder.h"
#include "frame/core/PublicConstants.h"
#include "platform/settings/Settings.h"
#include "tests/support/Signal.h"

namespace {

using testsupport::ToneSource;

constexpr double Fs = 48000.0;

// Blocks of BlockSize; the settings go to a temporary folder.
class NoiseBlanker : public dsptest::DspLibraryFolder {
protected:
    void SetUp() override {
        DspLibraryFolder::SetUp();
        if (HasFatalFailure()) return;
        plat::ReloadSettings();
        PublicConstants::InitConstants();
        N = PublicConstants::BlockSize;
        I.assign(N, 0.0f);
        Q.assign(N, 0.0f);
    }
    // A steady I/Q pair of magnitude M (I = M, Q = 0) for enough blocks that the running
    // average has settled at M (0.999^20480 leaves 1e-9 of the start).
    void Settle(clsNoiseBlanker& NB, float M) {
        for (int b = 0; b < 10; ++b) {
            std::fill(I.begin(), I.end(), M);
            std::fill(Q.begin(), Q.end(), 0.0f);
            NB.DoNoiseBlanking(I, Q);
        }
    }
    void TearDown() override {
        DspLibraryFolder::TearDown();
        plat::ReloadSettings();
    }
    testsupport::ScopedEnv Config{"ORVIKSDR_CONFIG_DIR", (Dir / "config").string()};
    int32_t N = 0;
    std::vector<float> I, Q;
};

TEST_F(NoiseBlanker, StartsWithTheClassDefaults) {
    clsNoiseBlanker NB;
    EXPECT_FALSE(NB.Active);
    EXPECT_EQ(NB.Threshold(), 35.0f);
    EXPECT_EQ(NB.BlankerAlgorithm, 0);
    EXPECT_FALSE(NB.IQMode);
    EXPECT_EQ(NB.NumSamples(), 2048);
    EXPECT_EQ(NB.Name, "clsNoiseBlanker");
    NB.Threshold(35.0f);
    EXPECT_EQ(NB.Threshold(), 35.0f);
}

// Off, or an algorithm that does not exist: an impulse goes through untouched.
TEST_F(NoiseBlanker, InactiveOrUnknownAlgorithmLeavesTheBlock) {
    struct Case { bool Active; int32_t Algorithm; };
    for (const Case& c : {Case{false, 0}, Case{false, 1}, Case{true, 2}, Case{true, -1}}) {
        clsNoiseBlanker NB;
        NB.Active = c.Active;
        NB.BlankerAlgorithm = c.Algorithm;
        NB.IQMode = true;
        ToneSource Tone(1000.0, Fs, 100.0);
        Tone.FillIQ(I, Q);
        I[500] = 1e6f;
        const std::vector<float> I0 = I, Q0 = Q;
        NB.DoNoiseBlanking(I, Q);
        EXPECT_EQ(I, I0) << "Active " << c.Active << ", algorithm " << c.Algorithm;
        EXPECT_EQ(Q, Q0) << "Active " << c.Active << ", algorithm " << c.Algorithm;
    }
}

// A complex tone has a constant magnitude: while the average builds up from 0 it stays below
// magnitude / 3.5 for 336 samples (1 - 0.999^n < 1/3.5 up to n = 336), which are blanked;
// from then on the tone passes bit for bit. The magnitudes come from either library route.
TEST_F(NoiseBlanker, AverageBuildsUpThenACleanToneIsUntouched) {
    for (bool FastRoute : {false, true}) {
        if (FastRoute && !Orvik::SPLAvailable) continue;
        Orvik::SPLEnabled = FastRoute;
        clsNoiseBlanker NB;
        NB.Active = true;
        NB.IQMode = true;
        ToneSource Tone(1500.0, Fs, 3000.0);
        for (int b = 0; b < 3; ++b) {
            Tone.FillIQ(I, Q);
            const std::vector<float> I0 = I, Q0 = Q;
            NB.DoNoiseBlanking(I, Q);
            for (int32_t n = 0; n < N; ++n) {
                const bool Blanked = b == 0 && n < 336;
                ASSERT_EQ(I[n], Blanked ? 0.0f : I0[n]) << "fast route " << FastRoute << ", block " << b << " sample " << n;
                ASSERT_EQ(Q[n], Blanked ? 0.0f : Q0[n]) << "fast route " << FastRoute << ", block " << b << " sample " << n;
            }
        }
    }
}

// On a real signal the average is of |I|: a real tone's mean is 2/pi of its peak, so once
// built up the tone passes untouched, and SamplesQ is never written.
TEST_F(NoiseBlanker, RealSignalTouchesOnlySamplesI) {
    clsNoiseBlanker NB;
    NB.Active = true;
    ToneSource Tone(700.0, Fs, 5000.0);
    int Blanked = 0;
    for (int b = 0; b < 4; ++b) {
        Tone.Fill(I);
        std::fill(Q.begin(), Q.end(), 77.0f);
        const std::vector<float> I0 = I;
        NB.DoNoiseBlanking(I, Q);
        EXPECT_TRUE(std::all_of(Q.begin(), Q.end(), [](float v) { return v == 77.0f; })) << "block " << b;
        for (int32_t n = 0; n < N; ++n) {
            if (I[n] != I0[n]) {
                ASSERT_EQ(I[n], 0.0f);
                ASSERT_EQ(b, 0) << "blanked after the build-up, sample " << n;
                ++Blanked;
            }
        }
    }
    EXPECT_GT(Blanked, 0);  // the build-up blanks on a real signal too
}

// With the average settled at M, an impulse is zeroed when it stands more than 3.5 x above
// it; smaller ones, and the samples around, pass.
TEST_F(NoiseBlanker, ImpulsesAboveTheThresholdAreZeroed) {
    struct Case { bool IQMode; float Times; bool Zeroed; };
    for (const Case& c : {Case{true, 10.0f, true}, Case{true, 4.0f, true}, Case{true, 3.0f, false},
                          Case{false, 10.0f, true}, Case{false, -10.0f, true}, Case{false, 3.0f, false}}) {
        clsNoiseBlanker NB;
        NB.Active = true;
        NB.IQMode = c.IQMode;
        constexpr float M = 1000.0f;
        Settle(NB, M);
        std::fill(I.begin(), I.end(), M);
        std::fill(Q.begin(), Q.end(), 0.0f);
        I[1000] = c.Times * M;
        Q[1000] = c.IQMode ? 0.0f : 5.0f;
        NB.DoNoiseBlanking(I, Q);
        const char* Mode = c.IQMode ? "I/Q" : "real";
        EXPECT_EQ(I[1000], c.Zeroed ? 0.0f : c.Times * M) << Mode << ", " << c.Times << " x";
        EXPECT_EQ(Q[1000], c.IQMode ? 0.0f : 5.0f) << Mode;
        EXPECT_EQ(I[999], M);
        EXPECT_EQ(I[1001], M);
        EXPECT_EQ(std::count(I.begin(), I.end(), M), N - 1) << Mode << ", " << c.Times << " x";
    }
}

// The single impulse moves the settled average to 1.009 x M, and the next sample's own share
// follows: that sample is zeroed above 3.5 x (0.999 x 1.009 M + 0.001 x it), that is above
// 3.5404 M, where without the impulse 3.5088 M would do.
TEST_F(NoiseBlanker, AnImpulseRaisesTheAverageByAThousandthOfItself) {
    struct Case { bool Impulse; float Times; bool Zeroed; };
    for (const Case& c : {Case{false, 3.52f, true}, Case{true, 3.52f, false}, Case{true, 3.535f, false},
                          Case{true, 3.545f, true}}) {
        clsNoiseBlanker NB;
        NB.Active = true;
        NB.IQMode = true;
        constexpr float M = 1000.0f;
        Settle(NB, M);
        std::fill(I.begin(), I.end(), M);
        if (c.Impulse) I[10] = 10.0f * M;
        I[11] = c.Times * M;
        NB.DoNoiseBlanking(I, Q);
        EXPECT_EQ(I[10], c.Impulse ? 0.0f : M);
        EXPECT_EQ(I[11] == 0.0f, c.Zeroed) << c.Times << " x, impulse before: " << c.Impulse;
    }
}

// Replacement: a sample becomes 0.75 x the previous smoothed value + 0.25 x itself, so an
// impulse on silence keeps a quarter of its value. Silence itself (magnitude 0) is never
// above the threshold and stays 0.
TEST_F(NoiseBlanker, ReplacementKeepsAQuarterOfAnImpulse) {
    clsNoiseBlanker NB;
    NB.Active = true;
    NB.BlankerAlgorithm = 1;
    I[100] = 40000.0f;
    Q[100] = -8000.0f;
    NB.DoNoiseBlanking(I, Q);
    EXPECT_EQ(I[99], 0.0f);
    EXPECT_FLOAT_EQ(I[100], 10000.0f);
    EXPECT_FLOAT_EQ(Q[100], -2000.0f);
    EXPECT_EQ(I[101], 0.0f);
    EXPECT_EQ(Q[101], 0.0f);
}

// A high threshold lets a steady signal pass and still reduces an impulse on it: with the
// smoothed value settled at M, an impulse of 10 M comes out as 0.75 M + 2.5 M.
TEST_F(NoiseBlanker, ReplacementOnASteadySignal) {
    struct Case { float Threshold; bool SteadyReplaced; };
    for (const Case& c : {Case{35.0f, true}, Case{1000.0f, false}}) {
        clsNoiseBlanker NB;
        NB.Active = true;
        NB.BlankerAlgorithm = 1;
        NB.Threshold(c.Threshold);
        constexpr float M = 1000.0f;
        Settle(NB, M);
        std::fill(I.begin(), I.end(), M);
        std::fill(Q.begin(), Q.end(), 0.0f);
        I[50] = 10.0f * M;
        NB.DoNoiseBlanking(I, Q);
        EXPECT_FLOAT_EQ(I[49], M) << c.Threshold;
        EXPECT_FLOAT_EQ(I[50], 3.25f * M) << c.Threshold;
        // The smoothed value needs a few samples to come back down; only replaced samples
        // show it.
        if (c.SteadyReplaced) {
            EXPECT_FLOAT_EQ(I[51], 0.75f * 3.25f * M + 0.25f * M);
        } else {
            EXPECT_EQ(I[51], M);
        }
    }
}

// The audio-input chain passes its one signal as both arrays.
TEST_F(NoiseBlanker, OneArrayAsBothSignals) {
    clsNoiseBlanker NB;
    NB.Active = true;
    NB.IQMode = true;
    Settle(NB, 1000.0f);
    std::vector<float> X(N, 500.0f);
    X[7] = 20000.0f;
    NB.DoNoiseBlanking(X, X);
    EXPECT_EQ(X[7], 0.0f);
    EXPECT_EQ(X[8], 500.0f);

    NB.BlankerAlgorithm = 1;
    std::fill(X.begin(), X.end(), 0.0f);
    X[3] = 400.0f;
    NB.DoNoiseBlanking(X, X);
    EXPECT_FLOAT_EQ(X[3], 100.0f);  // a quarter, from silence
}

TEST_F(NoiseBlanker, NumSamplesBoundsTheBlock) {
    clsNoiseBlanker NB;
    NB.Active = true;
    NB.IQMode = true;
    NB.NumSamples(512);
    EXPECT_EQ(NB.NumSamples(), 512);
    NB.NumSamples(-1);
    EXPECT_EQ(NB.NumSamples(), 512);

    std::fill(I.begin(), I.end(), 100.0f);
    NB.DoNoiseBlanking(I, Q);  // from a zero average every sample of the first 336 is blanked
    EXPECT_EQ(I[0], 0.0f);
    EXPECT_EQ(I[600], 100.0f) << "beyond NumSamples";

    std::vector<float> Short(511, 1e6f);
    NB.DoNoiseBlanking(Short, Short);
    EXPECT_TRUE(std::all_of(Short.begin(), Short.end(), [](float v) { return v == 1e6f; }));
}

TEST_F(NoiseBlanker, SettingsRoundTrip) {
    {
        clsNoiseBlanker NB;
        NB.Name = "NoiseBlanker";
        NB.Active = true;
        NB.Threshold(42.5f);
        NB.BlankerAlgorithm = 1;
        NB.IQMode = true;
        NB.BlankingOpt = 3;
    }  // destruction saves
    EXPECT_EQ(plat::GetSetting("OrvikSDR", "NoiseBlanker", "Active", ""), "True");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", "NoiseBlanker", "Threshold", ""), "42.5");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", "NoiseBlanker", "BlankerAlgorithm", ""), "1");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", "NoiseBlanker", "IQMode", ""), "True");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", "NoiseBlanker", "BlankingOpt", ""), "3");

    plat::ReloadSettings();
    clsNoiseBlanker Back;
    Back.Name = "NoiseBlanker";
    Back.RestoreSettings();
    EXPECT_TRUE(Back.Active);
    EXPECT_EQ(Back.Threshold(), 42.5f);
    EXPECT_EQ(Back.BlankerAlgorithm, 1);
    EXPECT_TRUE(Back.IQMode);
    EXPECT_EQ(Back.BlankingOpt, 3);

    // A value that does not read as its type keeps the current one.
    plat::SaveSetting("OrvikSDR", "NoiseBlanker", "Threshold", "loud");
    plat::SaveSetting("OrvikSDR", "NoiseBlanker", "IQMode", "maybe");
    Back.RestoreSettings();
    EXPECT_EQ(Back.Threshold(), 42.5f);
    EXPECT_TRUE(Back.IQMode);

    // Nothing stored: the current values stay.
    clsNoiseBlanker Fresh;
    Fresh.Name = "Elsewhere";
    Fresh.Threshold(20.0f);
    Fresh.RestoreSettings();
    EXPECT_EQ(Fresh.Threshold(), 20.0f);
    EXPECT_FALSE(Fresh.Active);
}

}  // namespace
