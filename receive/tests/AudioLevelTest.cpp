// AGC, signal measurement and audio levelling: the power and RMS rings and their wrap, the AGC
// gain from weighted block peaks (off, history of one, silent blocks, an empty history, the
// attack ramp, 40 dB steps up and down), the clamps of the AGC parameters, the output level
// and the limiter, the LMS stage at 12 kHz and its failure report in development runs, the
// peak search of the automatic notch for each audio preset, and no allocation once warmed up.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "receive/tests/DemodFixture.h"
#include "tests/support/AllocCount.h"
#include "tests/support/Signal.h"

namespace {

using namespace demodtest;

using Level = ReceiveObjects;

// Peak level the AGC aims at. It lies one below the limiter's 16384, so a block that has settled
// at the target passes the limiter unscaled.
constexpr float Target = 16383.0f;
constexpr double HzPerBin = 48000.0 / 4096.0;  // 11.71875

// Largest magnitude, 0 for an empty span. A NaN sample is passed over, because std::max keeps its
// first argument when the comparison is false.
float PeakOf(std::span<const float> X) {
    float Peak = 0.0f;
    for (float v : X) Peak = std::max(Peak, std::fabs(v));
    return Peak;
}

// Amplitude ratio in decibels: 10 gives 20 dB. Db(1000.0) = 60 also serves below as the level of a
// tone of amplitude 1000.
double Db(double Ratio) { return 20.0 * std::log10(Ratio); }

// ---- MeasureSignalPower -----------------------------------------------------------------------

TEST_F(Level, MeasureSignalPowerRecordsPowerAndRms) {
    std::vector<float> X = Work();
    std::fill_n(X.begin(), N, 2.0f);
    AudioLevel::MeasureSignalPower(X);
    // The recorded power is the sum of the squares, not their mean: N samples of 2 give 4 * N,
    // while the RMS is sqrt(4 * N / N) = 2.
    EXPECT_FLOAT_EQ(PowerHistory[0], 4.0f * N);
    EXPECT_FLOAT_EQ(RMSHistory[0], 2.0f);
    EXPECT_EQ(PowerHistoryIndex, 1);
    EXPECT_EQ(RMSHistoryIndex, 1);
}

TEST_F(Level, MeasureSignalPowerRingIndexesWrap) {
    // Each ring leaves its last element unused: the power index runs 0 to 233 in 235 elements, the
    // RMS index 0 to 5. The spare elements are set to -1, which neither measurement can produce,
    // so a write one past the ring shows up.
    ASSERT_EQ(PowerHistory.size(), 235u);
    ASSERT_EQ(PublicConstants::RMSHistoryLength, 6);
    PowerHistory[234] = -1.0f;  // never written
    RMSHistory[6] = -1.0f;
    std::vector<float> X = Work();
    // Two full laps of the power ring and three blocks more. Every block has its own level, b + 1,
    // so a stored value tells which block wrote it. 468 is a multiple of both 234 and 6, so it is
    // the last block to reach element 0 in either ring.
    for (int32_t b = 0; b < 2 * 234 + 3; ++b) {
        ASSERT_EQ(PowerHistoryIndex, b % 234) << b;
        ASSERT_EQ(RMSHistoryIndex, b % 6) << b;
        std::fill_n(X.begin(), N, static_cast<float>(b + 1));
        AudioLevel::MeasureSignalPower(X);
    }
    EXPECT_EQ(PowerHistory[234], -1.0f);
    EXPECT_EQ(RMSHistory[6], -1.0f);
    // Block 468 (the third lap's first) went to element 0.
    EXPECT_FLOAT_EQ(RMSHistory[0], 469.0f);
    EXPECT_FLOAT_EQ(PowerHistory[0], 469.0f * 469.0f * N);

    // An index left out of range by someone else starts again at 0 instead of writing past.
    PowerHistoryIndex = 9999;
    // One index is too high and the other negative, so both ends of the range check are tried. An
    // index of 1 afterwards means the block went to element 0.
    RMSHistoryIndex = -3;
    AudioLevel::MeasureSignalPower(X);
    EXPECT_EQ(PowerHistoryIndex, 1);
    EXPECT_EQ(RMSHistoryIndex, 1);
}

// ---- ApplyAgc ---------------------------------------------------------------------------------

TEST_F(Level, AgcOffGainIsExactly1000AndNoPeakIsRecorded) {
    // A marker no block here could produce: the peak of this one is 0.25. ApplyAgc alone must
    // leave it standing while the AGC is off; ApplyAudioLevel, tested further down, records the
    // peak in either state.
    AGCPeakHistory[0] = 555.0f;
    std::vector<float> X = Work();
    std::fill_n(X.begin(), N, 0.25f);
    AudioLevel::ApplyAgc(X);
    EXPECT_EQ(AGCGain, 1000.0f);
    EXPECT_EQ(X[0], 250.0f);
    EXPECT_EQ(X[N - 1], 250.0f);
    EXPECT_EQ(AGCPeakHistory[0], 555.0f);
}

TEST_F(Level, AgcHistoryOfOneScalesThePeakToTheTarget) {
    AGCOn = true;
    AudioLevel::SetAGCHistoryLength(1);
    // With no ramp the new gain holds from the first sample, so the whole block can be checked
    // against one gain, 16383 / 250 = 65.532.
    AudioLevel::SetAGCAttackSamples(0);
    std::vector<float> X = Work();
    testsupport::ToneSource(1000.0, Rate, 250.0).Fill(First(X));
    AudioLevel::ApplyAgc(X);
    EXPECT_FLOAT_EQ(AGCGain, Target / 250.0f);
    EXPECT_FLOAT_EQ(PeakOf(First(X)), Target);
    EXPECT_EQ(AGCPeakHistory[0], 250.0f);
}

TEST_F(Level, AgcSilentBlockKeepsHistoryAndEmptyHistoryKeepsThePreviousGain) {
    AGCOn = true;
    AudioLevel::SetAGCHistoryLength(4);
    std::vector<float> X = Work();
    // Nothing recorded yet and a silent block: no division by zero, the previous gain (0) stays.
    AudioLevel::ApplyAgc(X);
    EXPECT_EQ(AGCGain, 0.0f);
    for (int32_t k = 0; k < N; ++k) ASSERT_EQ(X[k], 0.0f);

    std::fill_n(X.begin(), N, 100.0f);
    AudioLevel::ApplyAgc(X);
    EXPECT_FLOAT_EQ(AGCGain, Target / 100.0f);
    // Taken after one recorded peak of 100. The silent block must neither store a 0 nor move the
    // older peak along, so the comparison covers every element in use.
    const std::vector<float> History(AGCPeakHistory.begin(), AGCPeakHistory.begin() + 4);

    std::fill_n(X.begin(), N, 0.0f);
    AudioLevel::ApplyAgc(X);
    EXPECT_EQ(std::vector<float>(AGCPeakHistory.begin(), AGCPeakHistory.begin() + 4), History);
    EXPECT_FLOAT_EQ(AGCGain, Target / 100.0f);  // from the older peak
}

TEST_F(Level, AgcNonFinitePeakDoesNotEnterTheHistory) {
    AGCOn = true;
    AudioLevel::SetAGCHistoryLength(8);
    std::vector<float> X = Work();
    std::fill_n(X.begin(), N, 100.0f);
    AudioLevel::ApplyAgc(X);
    std::fill_n(X.begin(), N, 100.0f);
    X[10] = std::numeric_limits<float>::infinity();
    X[11] = std::numeric_limits<float>::quiet_NaN();
    AudioLevel::ApplyAgc(X);
    std::fill_n(X.begin(), N, 100.0f);
    AudioLevel::ApplyAgc(X);
    // Had the infinity been stored, the history of 8 would still hold it here and the gain would
    // be Target / infinity = 0, which is finite; that is why the gain must also be above 0. The
    // third block has to reach the target as if the second had never come.
    EXPECT_TRUE(std::isfinite(AGCGain));
    EXPECT_GT(AGCGain, 0.0f);
    EXPECT_FLOAT_EQ(PeakOf(First(X)), Target);
}

TEST_F(Level, AgcAttackRampMovesLinearlyFromThePreviousGain) {
    AGCOn = true;
    AudioLevel::SetAGCHistoryLength(1);
    AudioLevel::SetAGCAttackSamples(48);
    std::vector<float> X = Work();
    std::fill_n(X.begin(), N, 100.0f);
    AudioLevel::ApplyAgc(X);
    const float G1 = Target / 100.0f;
    // Start-up's previous gain is 0: the first block fades in from silence.
    EXPECT_EQ(X[0], 0.0f);
    EXPECT_FLOAT_EQ(X[48], 100.0f * G1);

    std::fill_n(X.begin(), N, 1000.0f);
    AudioLevel::ApplyAgc(X);
    // The gain falls from 163.83 to 16.383 over 48 samples. Sample 0 still has the old gain and
    // becomes 163830, sample 24 has the midpoint 90.1065, and sample 48 is the first at the
    // target. The tolerance scales with X[0], the largest value in the block.
    const float G2 = Target / 1000.0f;
    for (int32_t k = 0; k < 48; ++k)
        ASSERT_NEAR(X[k], 1000.0f * (G1 + (G2 - G1) * k / 48.0f), 1e-6f * X[0]) << k;
    for (int32_t k = 48; k < N; ++k) ASSERT_FLOAT_EQ(X[k], Target) << k;
}

// The history counts blocks and the attack counts samples, so 480 samples are 10 ms at 48 kHz.
struct StepCase {
    int32_t HistoryLength;
    int32_t AttackSamples;
};

class AgcStep : public ReceiveObjects, public testing::WithParamInterface<StepCase> {};

// A 40 dB step up is at the target by the end of the attack ramp; a step down holds the gain
// low while the old peak is weighted in and reaches the target within the history length.
TEST_P(AgcStep, FortyDecibelStepsSettle) {
    const auto& C = GetParam();
    AGCOn = true;
    AudioLevel::SetAGCHistoryLength(C.HistoryLength);
    AudioLevel::SetAGCAttackSamples(C.AttackSamples);
    testsupport::ToneSource Quiet(1000.0, Rate, 100.0), Loud(1000.0, Rate, 10000.0);
    std::vector<float> X = Work();
    // Leaves out the samples where the gain is still moving. The span is made anew on each call
    // and so shows the current contents of X.
    auto AfterRamp = [&] { return std::span<const float>(X).subspan(C.AttackSamples, N - C.AttackSamples); };
    // More blocks than the history holds, so that only quiet peaks are left in it and the gain has
    // settled before the step.
    for (int32_t b = 0; b < C.HistoryLength + 3; ++b) {
        Quiet.Fill(First(X));
        AudioLevel::ApplyAgc(X);
    }
    EXPECT_NEAR(Db(PeakOf(AfterRamp()) / Target), 0.0, 0.01);

    Loud.Fill(First(X));
    AudioLevel::ApplyAgc(X);
    EXPECT_NEAR(Db(PeakOf(AfterRamp()) / Target), 0.0, 3.0);

    // Counts the quiet blocks that are still too low before the first one within 3 dB. The loop's
    // bound only stops a gain that never recovers; the count then fails the upper check.
    int32_t Blocks = 0;
    for (; Blocks < 3 * C.HistoryLength + 3; ++Blocks) {
        Quiet.Fill(First(X));
        AudioLevel::ApplyAgc(X);
        if (std::fabs(Db(PeakOf(AfterRamp()) / Target)) <= 3.0) break;
    }
    EXPECT_LE(Blocks, C.HistoryLength);
    // The old peak of 10000 counts for more than the new 100 until its weight drops to about 0.01,
    // which happens near the end of the history. For a length of 120 the count must be 107 to 120,
    // for 20 it must be 17 to 20. A smaller count would mean the gain recovers too early and pumps
    // between loud passages.
    EXPECT_GE(Blocks, C.HistoryLength * 9 / 10 - 1);
}

INSTANTIATE_TEST_SUITE_P(Steps, AgcStep,
                         testing::Values(StepCase{1, 0}, StepCase{20, 480}, StepCase{47, 960}, StepCase{120, 48}));

TEST_F(Level, AgcParametersAreClampedToTheBlock) {
    AGCOn = true;
    // Set directly, not through the setters, so ApplyAgc has to clamp both values itself before it
    // uses them as a ring length and a ramp length. The clamped values are written back to the
    // shared variables.
    AGCHistoryLength = 100000;  // as a stored setting might give
    AGCAttackSamples = 5000;
    std::vector<float> X = Work();
    std::fill_n(X.begin(), N, 10.0f);
    AudioLevel::ApplyAgc(X);
    EXPECT_EQ(AGCHistoryLength, N);
    EXPECT_EQ(AGCAttackSamples, N);
    AudioLevel::ApplyAudioLevel(X, X);

    AGCHistoryLength = 0;
    AGCAttackSamples = -7;
    AudioLevel::ApplyAgc(X);
    EXPECT_EQ(AGCHistoryLength, 1);
    EXPECT_EQ(AGCAttackSamples, 0);
}

TEST_F(Level, SettersClampAndRefillTheWeights) {
    AudioLevel::SetAGCHistoryLength(4);
    EXPECT_EQ(AGCHistoryLength, 4);
    // The weight of a peak k blocks old is 1 - k / length, and everything from the length on is 0.
    EXPECT_EQ(std::vector<float>(AGCPeakWeights.begin(), AGCPeakWeights.begin() + 6),
              (std::vector<float>{1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f}));
    AudioLevel::SetAGCHistoryLength(5000);
    EXPECT_EQ(AGCHistoryLength, N);
    EXPECT_FLOAT_EQ(AGCPeakWeights[N - 1], 1.0f / N);
    AudioLevel::SetAGCHistoryLength(-3);
    EXPECT_EQ(AGCHistoryLength, 1);
    EXPECT_EQ(AGCPeakWeights[0], 1.0f);
    // Shrinking the history must also clear the weights behind it. A weight left over from the
    // longer setting would let old peaks go on holding the gain down.
    EXPECT_EQ(AGCPeakWeights[1], 0.0f);

    AudioLevel::SetAGCAttackSamples(5000);
    EXPECT_EQ(AGCAttackSamples, N);
    AudioLevel::SetAGCAttackSamples(-1);
    EXPECT_EQ(AGCAttackSamples, 0);
    AudioLevel::SetAGCAttackSamples(960);
    EXPECT_EQ(AGCAttackSamples, 960);
}

// ---- ApplyAudioLevel --------------------------------------------------------------------------

TEST_F(Level, AudioLevelInPlaceMeasuresLevelsAndRecordsPeaksEvenWithAgcOff) {
    // With a history of one, the peak of 3 stored by the first block has no say in the second,
    // whose gain is 16383 / 40. Power, RMS and peak are those of the input before the gain: 3, not
    // 3000.
    AudioLevel::SetAGCHistoryLength(1);
    std::vector<float> X = Work();
    std::fill_n(X.begin(), N, 3.0f);
    AudioLevel::ApplyAudioLevel(X, X);  // AGC off
    EXPECT_EQ(AGCGain, 1000.0f);
    EXPECT_EQ(X[5], 3000.0f);
    EXPECT_EQ(AGCPeakHistory[0], 3.0f);  // recorded all the time
    EXPECT_FLOAT_EQ(PowerHistory[0], 9.0f * N);
    EXPECT_FLOAT_EQ(RMSHistory[0], 3.0f);

    AGCOn = true;
    testsupport::ToneSource(700.0, Rate, 40.0).Fill(First(X));
    AudioLevel::ApplyAudioLevel(X, X);
    EXPECT_FLOAT_EQ(AGCGain, Target / 40.0f);
    EXPECT_FLOAT_EQ(PeakOf(First(X)), Target);
}

struct OutputLevelCase {
    // Above 0 it is a factor on the samples; below 0 it is an attenuation in hundredths of a
    // decibel, which goes to the sound object and leaves the samples alone.
    float OutputAttenuation;
    float Factor;         // on the samples
    int32_t CardReading;  // the sound object's attenuation read back (whole dB when negative)
};

class AudioOutputLevel : public ReceiveObjects, public testing::WithParamInterface<OutputLevelCase> {};

TEST_P(AudioOutputLevel, GainOrPlaybackAttenuation) {
    const auto& C = GetParam();
    OrvikDX8 Card(std::make_unique<plat::SoundSystem>(nullptr));
    SoundCard = &Card;
    PublicVars::OutputAttenuation = C.OutputAttenuation;
    std::vector<float> X = Work();
    std::fill_n(X.begin(), N, 2.0f);
    AudioLevel::ApplyAudioLevel(X, X);
    // 2000 is the input of 2 times the fixed gain of 1000 with the AGC off, which at the factor
    // 1.5 gives 3000, well below the limiter.
    EXPECT_FLOAT_EQ(X[100], 2000.0f * C.Factor);
    EXPECT_EQ(Card.OutputAttenuation(), C.CardReading);

    // AudioLC applies the same output level.
    Card.LetOutputAttenuation(5000);
    // AudioLC has no AGC gain, so 2 stays 2 times the factor. The attenuation was changed just
    // before, so the right reading can only come back if AudioLC sets it itself.
    std::fill_n(X.begin(), N, 2.0f);
    AudioLevel::AudioLC(X);
    EXPECT_FLOAT_EQ(X[100], 2.0f * C.Factor);
    EXPECT_EQ(Card.OutputAttenuation(), C.CardReading);
    // The shared pointer refers to a local object and must be cleared before that object is
    // destroyed at the end of the test.
    SoundCard = nullptr;
}

// -2000 reads back as -20 dB. Zero and NaN must leave both the samples and the playback level
// unchanged, and -1e30 must stop at -100 dB although it is far outside the integer range.
INSTANTIATE_TEST_SUITE_P(Levels, AudioOutputLevel,
                         testing::Values(OutputLevelCase{1.5f, 1.5f, 0}, OutputLevelCase{-2000.0f, 1.0f, -20},
                                         OutputLevelCase{0.0f, 1.0f, 0},
                                         OutputLevelCase{std::numeric_limits<float>::quiet_NaN(), 1.0f, 0},
                                         OutputLevelCase{-1e30f, 1.0f, -100}));

TEST_F(Level, LimiterHoldsThePeakAt16384) {
    std::vector<float> X = Work();
    // The single peak of 32768 is twice the limit, so the whole block is halved: 299 becomes 149.5
    // and the peak keeps its sign. In the second round the peak is exactly at the limit and
    // nothing may be scaled.
    for (int32_t k = 0; k < N; ++k) X[k] = (k == 77) ? -32768.0f : float(k % 300);
    AudioLevel::AudioLC(X);
    EXPECT_EQ(X[77], -16384.0f);
    EXPECT_EQ(X[299], 149.5f);
    for (int32_t k = 0; k < N; ++k) X[k] = (k == 77) ? 16384.0f : float(k % 300);
    AudioLevel::AudioLC(X);
    EXPECT_EQ(X[77], 16384.0f);
    EXPECT_EQ(X[299], 299.0f);
    // A peak whose quotient rounds up still ends at or below the limit.
    for (int32_t k = 0; k < N; ++k) X[k] = 16384.0f + 0.37f * float(k % 97);
    AudioLevel::AudioLC(X);
    EXPECT_LE(PeakOf(First(X)), 16384.0f);
}

// The ramp from a high gain overshoots; the limiter scales that whole block down, and the
// block after it is at the target.
TEST_F(Level, LimiterNeverLetsTheAttackOvershootPast16384) {
    AGCOn = true;
    AudioLevel::SetAGCHistoryLength(20);
    AudioLevel::SetAGCAttackSamples(960);
    testsupport::ToneSource Quiet(1000.0, Rate, 100.0), Loud(1000.0, Rate, 10000.0);
    std::vector<float> X = Work();
    float Worst = 0.0f;
    // Blocks 0 to 24 are quiet, 25 to 49 loud, the rest quiet again; each stretch but the last
    // outlasts the history of 20. At block 25 the ramp starts from a gain of about 164, which
    // would take the 10000 tone to around 1.5 million. Block 26 starts from the settled gain and
    // must be at the target.
    for (int32_t b = 0; b < 60; ++b) {
        ((b / 25) % 2 ? Loud : Quiet).Fill(First(X));
        AudioLevel::ApplyAudioLevel(X, X);
        Worst = std::max(Worst, PeakOf(First(X)));
        if (b == 26) {
            EXPECT_NEAR(Db(PeakOf(First(X)) / Target), 0.0, 3.0);
        }
    }
    EXPECT_LE(Worst, 16384.0f);
    // Guards against a pass by silence: the output has to come close to the limit as well as stay
    // under it.
    EXPECT_GT(Worst, 16000.0f);
}

// ---- AudioLC ----------------------------------------------------------------------------------

TEST_F(Level, AudioLCWithoutLmsLeavesTheSamplesAndSwitchesTheInterpolatorOff) {
    // Switched on beforehand, so the check at the end shows that AudioLC itself turns it off when
    // neither LMS stage is in use.
    ProcessingObjects::LMSFilter->Active = true;
    std::vector<float> X = Work();
    testsupport::ToneSource(1000.0, Rate, 5000.0).Fill(First(X));
    const std::vector<float> Before(X.begin(), X.begin() + N);
    AudioLevel::AudioLC(X);
    EXPECT_EQ(std::vector<float>(X.begin(), X.begin() + N), Before);
    EXPECT_FALSE(ProcessingObjects::LMSFilter->Active);
}

TEST_F(Level, AudioLCRunsTheLmsStageAt12kHzWithoutImages) {
    ProcessingObjects::LMSNoiseReducer->Active = true;
    testsupport::ToneSource Tone(1000.0, Rate, 3000.0);
    std::vector<float> X = Work(), Kept;
    for (int32_t b = 0; b < 24; ++b) {
        Tone.Fill(First(X));
        AudioLevel::AudioLC(X);
        // Only the last 8 of the 24 blocks are measured, after the filters and the adaptive stage
        // have had time to settle.
        if (b >= 16) Kept.insert(Kept.end(), X.begin(), X.begin() + N);
    }
    EXPECT_TRUE(ProcessingObjects::LMSFilter->Active);
    const double Wanted = testsupport::PowerDbAt(Kept, Rate, 1000.0);
    // Zero stuffing puts images at 12 kHz +- 1 kHz; the interpolation low-pass removes them.
    EXPECT_LT(testsupport::PowerDbAt(Kept, Rate, 11000.0), Wanted - 40.0);
    EXPECT_LT(testsupport::PowerDbAt(Kept, Rate, 13000.0), Wanted - 40.0);
    EXPECT_LE(PeakOf(Kept), 16384.0f);
}

TEST_F(Level, AudioLCFailureIsReportedOnlyInDevelopmentRuns) {
    std::vector<std::string> Boxes;
    // Answers the message boxes in place of a user and keeps their texts. It refers to the local
    // Boxes, so it is removed at the end of the test.
    ui::SetMsgBoxResponder([&](const ui::MsgBoxRequest& R) {
        Boxes.push_back(R.Prompt);
        return int(ui::vbOK);
    });
    ProcessingObjects::LMSNoiseReducer->Active = true;
    ProcessingObjects::LMSNoiseReducer->Algorithm = -1;  // passes the samples through
    // The missing object makes the step that uses it fail with error 91, the failure this test
    // needs.
    ProcessingObjects::LMSFilter.reset();
    std::vector<float> X = Work();
    // Far above the limit, so the peak afterwards tells whether the limiter ran. The block is
    // filled again before the second run because the first one scaled it down.
    std::fill_n(X.begin(), N, 50000.0f);

    AudioLevel::AudioLC(X);  // the product: the failing step is skipped, the limiter still runs
    EXPECT_TRUE(Boxes.empty());
    EXPECT_LE(PeakOf(First(X)), 16384.0f);

    RunningInIDE = true;
    std::fill_n(X.begin(), N, 50000.0f);
    AudioLevel::AudioLC(X);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "Error in AudioLC, ErrNo=91ErrDesc=Object variable or With block variable not set Line=5");
    EXPECT_GT(PeakOf(First(X)), 16384.0f);  // the block ended at the failure
    ui::SetMsgBoxResponder(nullptr);
}

// ---- AutoNotch --------------------------------------------------------------------------------

TEST_F(Level, AutoNotchDoesNothingWhileNotchAndDynamicFilterAreOff) {
    // An arbitrary marker: the search would replace it with a frequency near the 1000 Hz tone.
    AudioPeakFrequency = 1234;
    std::vector<float> X = Work();
    testsupport::ToneSource(1000.0, Rate, 1000.0).Fill(First(X));
    const std::vector<float> Before(X.begin(), X.begin() + N);
    AudioLevel::AutoNotch(X, N);
    EXPECT_EQ(AudioPeakFrequency, 1234);
    EXPECT_EQ(std::vector<float>(X.begin(), X.begin() + N), Before);
}

struct PeakCase {
    int32_t FilterLo, FilterHi;
    double Tone;
};

class AutoNotchPeak : public ReceiveObjects, public testing::WithParamInterface<PeakCase> {};

// The audio presets' low edges (and 300 Hz), each with a tone inside its band.
TEST_P(AutoNotchPeak, FindsTheToneWithinOneBin) {
    // The current filter edges bound the search, so every case must find its tone inside its own
    // band, also when it lies close to an edge, such as 1010 Hz with the low edge at 1000 Hz.
    const auto& C = GetParam();
    CurFilterLo = C.FilterLo;
    CurFilterHi = C.FilterHi;
    // This flag alone is enough to start the search; the notch filter stays off, and so the
    // samples must come back unchanged.
    DynFilterActive = true;
    testsupport::ToneSource Tone(C.Tone, Rate, 1000.0);
    const auto Noise = testsupport::UniformNoise(static_cast<size_t>(N), 3, 50.0f);
    std::vector<float> X = Work();
    for (int32_t b = 0; b < 40; ++b) {
        Tone.Fill(First(X));
        for (int32_t k = 0; k < N; ++k) X[k] += Noise[k];
        const std::vector<float> Before(X.begin(), X.begin() + N);
        AudioLevel::AutoNotch(X, N);
        ASSERT_EQ(std::vector<float>(X.begin(), X.begin() + N), Before);  // no notch applied
    }
    // A tone seldom falls on a bin: 1000 Hz is 85.33 bins, and the nearest, bin 85, lies at 996.1
    // Hz. Hence the tolerance of one bin.
    EXPECT_NEAR(AudioPeakFrequency, C.Tone, HzPerBin);
}

INSTANTIATE_TEST_SUITE_P(Presets, AutoNotchPeak,
                         testing::Values(PeakCase{50, 5000, 1000.0}, PeakCase{200, 600, 450.0},
                                         PeakCase{150, 2300, 1000.0}, PeakCase{150, 3300, 1000.0},
                                         PeakCase{150, 4000, 1000.0}, PeakCase{300, 3000, 1000.0},
                                         PeakCase{300, 3000, 2777.0}, PeakCase{150, 3300, 3250.0},
                                         PeakCase{1000, 3000, 1010.0}),
                         [](const testing::TestParamInfo<PeakCase>& I) {
                             // The test framework accepts only letters, digits and underscores in
                             // these names and wants each to be unique. The cast drops the decimal
                             // point, and the tone is included because two of the bands occur more
                             // than once.
                             return "Lo" + std::to_string(I.param.FilterLo) + "_Hi" + std::to_string(I.param.FilterHi) +
                                    "_Tone" + std::to_string(static_cast<int>(I.param.Tone));
                         });

TEST_F(Level, AutoNotchAppliesTheNotchOnlyForTheAudioNotchType) {
    auto& Notch = *ProcessingObjects::NotchFilter;
    // The stop band lies around tone A at 1000 Hz; tone B at 2000 Hz is outside it and shows that
    // the rest of the audio passes.
    Design(Notch, 950, 1050);
    Notch.Active = true;
    testsupport::ToneSource A(1000.0, Rate, 1000.0), B(2000.0, Rate, 1000.0);
    std::vector<float> X = Work(), Other(N), Kept;
    for (int32_t b = 0; b < 12; ++b) {
        A.Fill(First(X));
        B.Fill(Other);
        for (int32_t k = 0; k < N; ++k) X[k] += Other[k];
        AudioLevel::AutoNotch(X, N);
        // The first four blocks are dropped because they hold the filter's start-up.
        if (b >= 4) Kept.insert(Kept.end(), X.begin(), X.begin() + N);
    }
    EXPECT_LT(testsupport::PowerDbAt(Kept, Rate, 1000.0), Db(1000.0) - 30.0);
    EXPECT_NEAR(testsupport::PowerDbAt(Kept, Rate, 2000.0), Db(1000.0), 1.0);

    NotchType = 1;  // the IF notch: the search goes on, the audio is left alone
    // Set to 0 so that any other value afterwards shows the search ran, even though this notch
    // type leaves the samples untouched.
    AudioPeakFrequency = 0;
    A.Fill(First(X));
    const std::vector<float> Before(X.begin(), X.begin() + N);
    AudioLevel::AutoNotch(X, N);
    EXPECT_EQ(std::vector<float>(X.begin(), X.begin() + N), Before);
    EXPECT_NE(AudioPeakFrequency, 0);
}

// ---- Allocation -------------------------------------------------------------------------------

TEST_F(Level, NoAllocationAfterTheFirstBlock) {
    AGCOn = true;
    AudioLevel::SetAGCHistoryLength(20);
    AudioLevel::SetAGCAttackSamples(480);
    ProcessingObjects::LMSNoiseReducer->Active = true;
    ProcessingObjects::LMSNotchFilter->Active = true;
    Design(*ProcessingObjects::NotchFilter, 950, 1050);
    ProcessingObjects::NotchFilter->Active = true;
    testsupport::ToneSource Tone(1000.0, Rate, 1000.0);
    std::vector<float> X = Work();
    // One block through every stage, refilled each time because the stages work in place. The tone
    // source runs inside the counted part too, so it must not allocate either.
    auto RunAll = [&] {
        Tone.Fill(First(X));
        AudioLevel::MeasureSignalPower(X);
        AudioLevel::ApplyAgc(X);
        AudioLevel::AutoNotch(X, N);
        AudioLevel::ApplyAudioLevel(X, X);
        AudioLevel::AudioLC(X);
    };
    // Lets buffers that grow on first use reach their size before counting starts.
    RunAll();
    testsupport::AllocCounter Counter;
    for (int32_t b = 0; b < 100; ++b) RunAll();
    EXPECT_EQ(Counter.Count(), 0u);
}

}  // namespace
