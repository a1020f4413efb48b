// The processing objects start-up makes: every FFT filter with its starting settings and
// design, the Hilbert transformers, the LMS strength presets, the noise blanker, the
// stopwatches, the log lines, the stored settings taking over, and what the unload releases.
#include "frame/ProcessingObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/tests/StartupObjectsFixture.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ProcessingObjects;

// Start-up's state: the constants, the IF offset and the numeric library in the program
// folder; the settings in a temporary folder.
class StartupObjects : public frametest::StartupObjects {
protected:
    // TraceOn is a global that the log test switches on. It outlives the fixture object, so it is
    // cleared here for the tests that follow.
    void TearDown() override {
        TraceOn = false;
        frametest::StartupObjects::TearDown();
    }
};

// One filter's expected state. Filter points to the global owner and not to the filter, because
// the table exists before start-up has made any; the test therefore dereferences it twice.
// Designed tells whether a non-zero kernel is expected.
struct FilterRow {
    const char* Variable;
    std::unique_ptr<clsFFTFilter>* Filter;
    const char* Name;
    int32_t FSampling, WindowType;
    bool QPhase, NormaliseGain, BandReject;
    int32_t FLow, FHigh;
    bool Designed;
};

// After start-up, so edges are as the design left them: WideFilterI's -1000 Hz reads 0 once
// designed, before WideFilterQ copies it.
const FilterRow Filters[] = {
    {"AudioFilter", &AudioFilter, "", 48000, 2, false, true, false, 100, 4500, true},
    {"AudioFilter2", &AudioFilter2, "", 48000, 2, false, true, false, 100, 4500, true},
    {"DynamicFilter", &DynamicFilter, "", 48000, 2, false, true, false, 100, 4500, true},
    {"LMSFilter", &LMSFilter, "LMSFilter", 48000, 2, false, true, false, 0, 6000, true},
    {"IFFilter", &IFFilter, "", 48000, 2, false, false, false, 7500, 16500, true},
    {"IFFilterCopy", &IFFilterCopy, "", 48000, 2, false, false, false, 7500, 16500, true},
    {"HilbertFilter0", &HilbertFilter0, "", 48000, 2, false, true, false, 0, 24000, true},
    {"HilbertFilter1", &HilbertFilter1, "HilbertFilter1", 48000, 2, true, true, false, 0, 24000, true},
    {"CarrierNotchFilter", &CarrierNotchFilter, "", 48000, 2, false, true, false, 11950, 12050, true},
    {"CarrierFilterI", &CarrierFilterI, "", 48000, 2, false, true, false, 11950, 12050, true},
    {"CarrierFilterQ", &CarrierFilterQ, "", 48000, 2, true, true, false, 11950, 12050, true},
    {"IQAMFilterI", &IQAMFilterI, "IQAMFilterI", 48000, 2, false, true, false, 0, 6000, true},
    {"IQAMFilterQ", &IQAMFilterQ, "IQAMFilterQ", 48000, 2, false, true, false, 0, 6000, true},
    {"WideFilterI", &WideFilterI, "", 48000, 2, false, true, false, 0, 23000, true},
    {"WideFilterQ", &WideFilterQ, "", 48000, 2, true, true, false, 0, 23000, true},
    {"SSBFilterI", &SSBFilterI, "", 48000, 2, false, true, false, 300, 2300, false},
    {"SSBFilterQ", &SSBFilterQ, "", 48000, 2, true, true, false, 300, 2300, false},
    {"NotchFilter", &NotchFilter, "", 48000, 1, false, true, true, 950, 1050, false},
    {"NotchFilter2", &NotchFilter2, "", 48000, 1, false, true, true, 950, 1050, false},
};

// One start-up, checked filter by filter.
TEST_F(StartupObjects, NineteenFiltersHaveTheirStartingSettings) {
    CreateProcessingObjects();
    for (const FilterRow& R : Filters) {
        SCOPED_TRACE(R.Variable);
        // Must be a fatal check, as the next line dereferences the filter.
        ASSERT_NE(*R.Filter, nullptr);
        const clsFFTFilter& F = **R.Filter;
        EXPECT_EQ(F.Name, R.Name);
        // Points and SegmentSize are the same for the whole table, so they are not columns; a
        // segment is twice the points, 2 x 2048 = 4096.
        EXPECT_EQ(F.Points, 2048);
        EXPECT_EQ(F.SegmentSize, 4096);
        EXPECT_EQ(F.FSampling, R.FSampling);
        EXPECT_EQ(F.WindowType, R.WindowType);
        EXPECT_EQ(F.QPhase, R.QPhase);
        EXPECT_EQ(F.NormaliseGain, R.NormaliseGain);
        EXPECT_EQ(F.BandReject, R.BandReject);
        EXPECT_EQ(F.FLow, R.FLow);
        EXPECT_EQ(F.FHigh, R.FHigh);
        EXPECT_EQ(F.PhaseAngle, 0.0);
        // Comparing the owner's address singles out LMSFilter, the one row expected to be
        // initialised. The flag is thus no sign of a kernel: AudioFilter holds one with the flag
        // false.
        EXPECT_EQ(F.IsInitialised, R.Filter == &LMSFilter);

        // Designed filters hold a kernel; the others are sized with an empty one.
        std::vector<float> Kernel(2048, 0.0f);
        // The buffer has one float per point and starts at zero, so a non-zero value can only have
        // come from the filter. The call must succeed for the four undesigned filters too, which
        // leave it all zero.
        ASSERT_TRUE(F.GetFilterTCoeffs_S(Kernel));
        const bool HasKernel = std::any_of(Kernel.begin(), Kernel.end(), [](float v) { return v != 0.0f; });
        EXPECT_EQ(HasKernel, R.Designed);
    }
    // Nineteen distinct objects.
    std::vector<const clsFFTFilter*> Seen;
    for (const FilterRow& R : Filters) Seen.push_back(R.Filter->get());
    // Sorting puts equal pointers side by side, where std::unique finds them; it returns the end
    // only if no two owners share a filter.
    std::sort(Seen.begin(), Seen.end());
    EXPECT_EQ(std::unique(Seen.begin(), Seen.end()), Seen.end());
}

TEST_F(StartupObjects, HilbertTransformersAreLoadedWith128Taps) {
    CreateProcessingObjects();
    for (const auto* H : {HilbertTransformer1.get(), HilbertTransformer2.get()}) {
        ASSERT_NE(H, nullptr);
        // The delay is half the taps: 128 / 2 = 64.
        EXPECT_EQ(H->Nzeros, 128);
        EXPECT_EQ(H->Delay, 64);
        EXPECT_DOUBLE_EQ(H->Gain, 0.6374452628344794);
    }
    // Two owners with the same coefficients must still be separate objects.
    EXPECT_NE(HilbertTransformer1.get(), HilbertTransformer2.get());
}

// Each strength holds its row, which is also its set of defaults.
TEST_F(StartupObjects, LMSFiltersHoldTheirStrengthPresets) {
    CreateProcessingObjects();
    // Each row is compared twice below, with the value in use and with its Def counterpart, since
    // a preset sets both.
    struct Row { int32_t Strength, Taps, Delay; double Mu; int32_t Algorithm; bool Normalise; };
    ASSERT_NE(LMSNoiseReducer, nullptr);
    clsLMSFilter_S& NR = *LMSNoiseReducer;
    EXPECT_EQ(NR.Name, "LMSNoiseReducer");
    EXPECT_EQ(NR.FilterMode, 0);
    EXPECT_EQ(NR.MaxFilterTaps, 512);
    EXPECT_EQ(NR.MaxDelayLine, 256);
    EXPECT_EQ(NR.Strength(), 0);
    // Mu falls tenfold with each strength: 0.02, 0.002, 0.0002. The last row returns to strength
    // 0, to show that visiting the other strengths left its values as they were.
    for (const Row& R : {Row{0, 512, 128, 0.02, 1, true}, Row{1, 512, 128, 0.002, 1, true},
                         Row{2, 512, 128, 0.0002, 1, true}, Row{0, 512, 128, 0.02, 1, true}}) {
        // Selects the strength whose values the getters and fields below then show, so it has to
        // come before the checks.
        NR.Strength(R.Strength);
        EXPECT_EQ(NR.FilterTaps(), R.Taps) << "strength " << R.Strength;
        EXPECT_EQ(NR.DefFilterTaps, R.Taps);
        EXPECT_EQ(NR.DelayLineLen(), R.Delay);
        EXPECT_EQ(NR.DefDelayLineLen(), R.Delay);
        EXPECT_EQ(NR.Mu, R.Mu) << "strength " << R.Strength;
        EXPECT_EQ(NR.DefMu, R.Mu);
        EXPECT_EQ(NR.LeakageFactor, 0.99999);
        EXPECT_EQ(NR.DefLeakageFactor, 0.99999);
        EXPECT_EQ(NR.Algorithm, R.Algorithm);
        EXPECT_EQ(NR.DefAlgorithm, R.Algorithm);
        EXPECT_EQ(NR.NormaliseGain, R.Normalise);
        EXPECT_EQ(NR.DefNormaliseGain, R.Normalise);
        EXPECT_FALSE(NR.Active);
    }

    ASSERT_NE(LMSNotchFilter, nullptr);
    clsLMSFilter_S& N = *LMSNotchFilter;
    EXPECT_EQ(N.Name, "LMSNotchFilter");
    // The mode tells the two LMS objects apart: 0 for the noise reducer, 1 for the notch filter.
    // They share the limits of 512 taps and a delay line of 256.
    EXPECT_EQ(N.FilterMode, 1);
    EXPECT_EQ(N.MaxFilterTaps, 512);
    EXPECT_EQ(N.MaxDelayLine, 256);
    EXPECT_EQ(N.Strength(), 0);
    // The notch filter runs 49 taps, far below its maximum of 512, while the noise reducer uses
    // its maximum in full.
    EXPECT_EQ(N.FilterTaps(), 49);
    EXPECT_EQ(N.DefFilterTaps, 49);
    EXPECT_EQ(N.DelayLineLen(), 128);
    EXPECT_EQ(N.Mu, 0.02);
    EXPECT_EQ(N.Algorithm, 0);
    EXPECT_EQ(N.DefAlgorithm, 0);
    EXPECT_TRUE(N.NormaliseGain);
    N.Strength(1);  // the empty second slot
    // A strength without a preset reads as zeros and false; the 49 taps of strength 0 must not
    // carry over.
    EXPECT_EQ(N.FilterTaps(), 0);
    EXPECT_EQ(N.DelayLineLen(), 0);
    EXPECT_EQ(N.Mu, 0.0);
    EXPECT_FALSE(N.NormaliseGain);
}

TEST_F(StartupObjects, NoiseBlankerAndStopwatches) {
    CreateProcessingObjects();
    ASSERT_NE(NoiseBlanker, nullptr);
    EXPECT_EQ(NoiseBlanker->Name, "NoiseBlanker");
    EXPECT_EQ(NoiseBlanker->NumSamples(), 2048);
    // The value used when nothing is stored; StoredSettingsTakeOver replaces it with 50.
    EXPECT_EQ(NoiseBlanker->Threshold(), 35.0f);
    EXPECT_FALSE(NoiseBlanker->Active);
    ASSERT_NE(BlockProfiler, nullptr);
    ASSERT_NE(EncoderProfiler, nullptr);
    // Two profilers are needed because each keeps its own start and stop ticks; a shared one would
    // mix up the two timings.
    EXPECT_NE(BlockProfiler.get(), EncoderProfiler.get());
}

// The stored settings override the current strength's start-up values; the other strengths
// keep their presets.
TEST_F(StartupObjects, StoredSettingsTakeOver) {
    // The settings have to be stored before the objects are made, since creation is when they are
    // read. They are stored as text, so this also covers turning "0.5", "True" and "64" into a
    // number, a flag and a count.
    plat::SaveSetting("OrvikSDR", "LMSNoiseReducer", "Mu", "0.5");
    plat::SaveSetting("OrvikSDR", "LMSNoiseReducer", "Active", "True");
    plat::SaveSetting("OrvikSDR", "LMSNotchFilter", "FilterTaps", "64");
    plat::SaveSetting("OrvikSDR", "NoiseBlanker", "Threshold", "50");
    plat::SaveSetting("OrvikSDR", "NoiseBlanker", "BlankerAlgorithm", "1");
    CreateProcessingObjects();
    EXPECT_EQ(LMSNoiseReducer->Mu, 0.5);
    EXPECT_TRUE(LMSNoiseReducer->Active);
    // The stored Mu of 0.5 belongs to strength 0, the current one at start-up; strength 1 must
    // still give its preset 0.002.
    LMSNoiseReducer->Strength(1);
    EXPECT_EQ(LMSNoiseReducer->Mu, 0.002);
    // 64 replaces the preset of 49.
    EXPECT_EQ(LMSNotchFilter->FilterTaps(), 64);
    EXPECT_EQ(NoiseBlanker->Threshold(), 50.0f);
    EXPECT_EQ(NoiseBlanker->BlankerAlgorithm, 1);
}

TEST_F(StartupObjects, LogsEachGroupBeforeMakingIt) {
    // Tracing and the log must both be ready before the objects are made, as the lines are written
    // during creation.
    TraceOn = true;
    frmLog::Instance().Load();
    CreateProcessingObjects();
    // The file is read while the log is still loaded, so the lines have to be on disk by then and
    // not only at its close.
    const std::vector<std::string> Lines = testsupport::SplitLines(testsupport::ReadFile(Dir / "OrvikSDR_256.log"));
    const std::vector<std::string> Want = {
        "frmSupervisor.Initialise:Creating LMSNoiseReducer", "frmSupervisor.Initialise:Creating LMSNotchFilter",
        "frmSupervisor.Initialise:Creating NoiseBlanker", "frmSupervisor.Initialise:Creating Profiler Object"};
    // At least one other line must come before the four, so five in all. The check also keeps the
    // subtraction from the end below within the vector.
    ASSERT_GE(Lines.size(), Want.size() + 1);
    // Only the last four lines are compared, in order; what the log holds before them is left
    // open.
    EXPECT_EQ(std::vector<std::string>(Lines.end() - static_cast<std::ptrdiff_t>(Want.size()), Lines.end()), Want);
}

// The unload releases eleven objects; the LMS filters and the noise blanker save their
// settings as they go.
TEST_F(StartupObjects, UnloadReleasesItsShare) {
    CreateProcessingObjects();
    // Both values are changed only in memory, so finding them in the settings afterwards proves
    // that the release saved them.
    LMSNotchFilter->Active = true;
    NoiseBlanker->Threshold(60.0f);
    ReleaseProcessingObjects();
    // Seven filters here and the four objects below make the eleven.
    for (auto* F : {&AudioFilter, &IFFilter, &CarrierNotchFilter, &CarrierFilterI, &CarrierFilterQ, &SSBFilterI,
                    &SSBFilterQ})
        EXPECT_EQ(*F, nullptr);
    EXPECT_EQ(LMSNoiseReducer, nullptr);
    EXPECT_EQ(LMSNotchFilter, nullptr);
    EXPECT_EQ(NoiseBlanker, nullptr);
    EXPECT_EQ(BlockProfiler, nullptr);
    // These twelve filters, with the seven above, make up all nineteen. They stay alive after the
    // unload, and the fixture's TearDown frees them.
    for (auto* F : {&AudioFilter2, &DynamicFilter, &LMSFilter, &IFFilterCopy, &HilbertFilter0, &HilbertFilter1,
                    &IQAMFilterI, &IQAMFilterQ, &WideFilterI, &WideFilterQ, &NotchFilter, &NotchFilter2})
        EXPECT_NE(*F, nullptr);
    EXPECT_NE(HilbertTransformer1, nullptr);
    EXPECT_NE(EncoderProfiler, nullptr);

    EXPECT_EQ(plat::GetSetting("OrvikSDR", "LMSNotchFilter", "Active", ""), "True");
    // The current strength is still 0, yet the Mu of strength 2 is stored, under a key with its
    // number. Saving therefore reaches beyond the strength in use.
    EXPECT_EQ(plat::GetSetting("OrvikSDR", "LMSNoiseReducer", "Mu(2)", ""), "0.0002");
    // The float 60.0 is stored without decimals.
    EXPECT_EQ(plat::GetSetting("OrvikSDR", "NoiseBlanker", "Threshold", ""), "60");
}

}  // namespace
