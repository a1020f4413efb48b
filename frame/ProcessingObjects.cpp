/*
 * Creates the signal-processing objects at start-up and releases some of them at unload. NewFilter
 * turns a FilterSetup into a sized and, if asked, designed FFT filter, while NewLMSFilter and
 * SetRow prepare the LMS filters. Several filters read their band, window or phase from one made
 * just before them, so the order of creation matters.
 */
#include "frame/ProcessingObjects.h"

#include <string>

#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"

namespace ProcessingObjects {

namespace {

void Log(const char* Text) { frmLog::AddLog(std::string("frmSupervisor.Initialise") + Text); }

// What a filter gets at start-up besides the block and segment sizes; members left out keep
// the class defaults.
struct FilterSetup {
    const char* Name = nullptr;  // nullptr: the class default
    int32_t FSampling = 0;       // 0: SampleRate
    int32_t WindowType = 2;
    bool QPhase = false;
    double PhaseAngle = 0.0;
    bool NormaliseGain = true;
    bool BandReject = false;
    int32_t FLow = 0, FHigh = 0;
};

// Every property is assigned before init and MakeFilter run, so both work on the final values.
// With Design false the filter is sized only, and MakeFilter has to be called on it later.
std::unique_ptr<clsFFTFilter> NewFilter(const FilterSetup& S, bool Design) {
    using namespace PublicConstants;
    auto F = std::make_unique<clsFFTFilter>();
    if (S.Name) F->Name = S.Name;
    F->SegmentSize = SegmentSize;
    F->Points = BlockSize;
    // Only a filter running at another rate has to name one; below, that is AudioFilter alone.
    F->FSampling = S.FSampling ? S.FSampling : SampleRate;
    F->WindowType = S.WindowType;
    F->QPhase = S.QPhase;
    F->PhaseAngle = S.PhaseAngle;
    F->NormaliseGain = S.NormaliseGain;
    F->BandReject = S.BandReject;
    F->FLow = S.FLow;
    F->FHigh = S.FHigh;
    F->init(BlockSize);
    if (Design) F->MakeFilter();
    return F;
}

// One strength's parameters; each is also that strength's default.
struct StrengthRow {
    int32_t FilterTaps, DelayLineLen;
    double LeakageFactor, Mu;
    int32_t Algorithm;
    bool NormaliseGain;
};

constexpr StrengthRow NoiseReducerRows[] = {
    {512, 128, 0.99999, 0.02, 1, true},
    {512, 128, 0.99999, 0.002, 1, true},
    {512, 128, 0.99999, 0.0002, 1, true},
};
constexpr StrengthRow NotchRow = {49, 128, 0.99999, 0.02, 0, true};

// Each default is read back from the filter after its value is set, so it equals what the filter
// really holds, even where a setter adjusts the number it is given.
void SetRow(clsLMSFilter_S& F, const StrengthRow& R) {
    F.FilterTaps(R.FilterTaps);
    F.DefFilterTaps = F.FilterTaps();
    F.DelayLineLen(R.DelayLineLen);
    F.DefDelayLineLen(F.DelayLineLen());
    F.LeakageFactor = R.LeakageFactor;
    F.DefLeakageFactor = F.LeakageFactor;
    F.Mu = R.Mu;
    F.DefMu = F.Mu;
    F.Algorithm = R.Algorithm;
    F.DefAlgorithm = F.Algorithm;
    F.NormaliseGain = R.NormaliseGain;
    F.DefNormaliseGain = F.NormaliseGain;
}

// Strength 0 is selected last, so that the caller's first SetRow fills the first strength. The
// maxima of 512 taps and 256 delay cells cover the rows above, which need at most 512 and 128.
std::unique_ptr<clsLMSFilter_S> NewLMSFilter(const char* Name, int32_t FilterMode) {
    auto F = std::make_unique<clsLMSFilter_S>();
    F->Name = Name;
    F->FilterMode = FilterMode;
    F->MaxFilterTaps = 512;
    F->MaxDelayLine = 256;
    F->Strength(0);
    return F;
}

}  // namespace

void CreateProcessingObjects() {
    using namespace PublicConstants;
    // A copy taken once: the bands worked out from it below do not follow a later change of
    // CurrentIFOffset by themselves.
    const int32_t IF = CurrentIFOffset;

    AudioFilter = NewFilter({.FSampling = OutputSampleRate, .FLow = 100, .FHigh = 4500}, true);
    AudioFilter2 = NewFilter({.FLow = 100, .FHigh = 4500}, true);
    DynamicFilter = NewFilter({.FLow = 100, .FHigh = 4500}, true);
    LMSFilter = NewFilter({.Name = "LMSFilter", .FLow = 0, .FHigh = 6000}, true);
    LMSFilter->IsInitialised = true;
    // The band is 9000 wide and centred on the IF: an IF of 12000 gives 7500 to 16500.
    IFFilter = NewFilter({.WindowType = 2, .NormaliseGain = false, .FLow = IF - 4500, .FHigh = IF + 4500}, true);
    IFFilterCopy = NewFilter({.WindowType = IFFilter->WindowType, .NormaliseGain = false,
                              .FLow = IFFilter->FLow, .FHigh = IFFilter->FHigh}, true);

    HilbertTransformer1 = std::make_unique<clHilbert>();
    HilbertTransformer2 = std::make_unique<clHilbert>();
    HilbertTransformer1->Load(128, BlockSize);
    HilbertTransformer2->Load(128, BlockSize);

    HilbertFilter0 = NewFilter({.WindowType = 2, .FLow = 0, .FHigh = SampleRate / 2}, true);
    // Takes everything but the name and QPhase from HilbertFilter0, so the two halves differ only
    // in phase. HilbertFilter0 must therefore exist first.
    HilbertFilter1 = NewFilter({.Name = "HilbertFilter1", .WindowType = HilbertFilter0->WindowType,
                                .QPhase = !HilbertFilter0->QPhase, .FLow = HilbertFilter0->FLow,
                                .FHigh = HilbertFilter0->FHigh}, true);
    CarrierNotchFilter = NewFilter({.FLow = 11950, .FHigh = 12050}, true);
    // A band 100 wide around a quarter of the sample rate: a rate of 48000 gives 11950 to 12050.
    // The Q filter below must keep the same edges.
    CarrierFilterI = NewFilter({.FLow = SampleRate / 4 - 50, .FHigh = SampleRate / 4 + 50}, true);
    CarrierFilterQ = NewFilter({.QPhase = true, .FLow = SampleRate / 4 - 50, .FHigh = SampleRate / 4 + 50}, true);
    IQAMFilterI = NewFilter({.Name = "IQAMFilterI", .PhaseAngle = 0.0, .FLow = 0, .FHigh = 6000}, true);
    IQAMFilterQ = NewFilter({.Name = "IQAMFilterQ", .QPhase = IQAMFilterI->QPhase, .PhaseAngle = 0.0,
                             .FLow = IQAMFilterI->FLow, .FHigh = IQAMFilterI->FHigh}, true);
    // The band is twice the IF wide and starts below zero: an IF of 12000 gives -1000 to 23000.
    WideFilterI = NewFilter({.FLow = -1000, .FHigh = 2 * IF - 1000}, true);
    WideFilterQ = NewFilter({.QPhase = !WideFilterI->QPhase, .FLow = WideFilterI->FLow, .FHigh = WideFilterI->FHigh}, true);

    // Designed later, once the receiver's state is known.
    SSBFilterI = NewFilter({.FLow = 300, .FHigh = 2300}, false);
    SSBFilterQ = NewFilter({.QPhase = !SSBFilterI->QPhase, .FLow = SSBFilterI->FLow, .FHigh = SSBFilterI->FHigh}, false);
    // BandReject makes the band from 950 to 1050 the part removed, not the part passed.
    NotchFilter = NewFilter({.WindowType = 1, .BandReject = true, .FLow = 950, .FHigh = 1050}, false);
    NotchFilter2 = NewFilter({.WindowType = 1, .BandReject = true, .FLow = 950, .FHigh = 1050}, false);

    // Each strength is filled in turn; selecting the next one files it in its own slot.
    Log(":Creating LMSNoiseReducer");
    LMSNoiseReducer = NewLMSFilter("LMSNoiseReducer", 0);
    for (int32_t s = 0; s < 3; ++s) {
        SetRow(*LMSNoiseReducer, NoiseReducerRows[s]);
        // After rows 0, 1 and 2 the selection becomes 1, 2 and 0, so the last step both files the
        // third row and returns to the first strength.
        LMSNoiseReducer->Strength(s < 2 ? s + 1 : 0);
    }
    // Comes after the rows, since SetRow would otherwise overwrite what was restored.
    LMSNoiseReducer->RestoreSettings();

    // The notch has one strength of its own and an empty second slot.
    Log(":Creating LMSNotchFilter");
    LMSNotchFilter = NewLMSFilter("LMSNotchFilter", 1);
    SetRow(*LMSNotchFilter, NotchRow);
    // Leaving strength 0 files the row just written, and going back to 0 makes it the current one
    // again.
    LMSNotchFilter->Strength(1);
    LMSNotchFilter->Strength(0);
    LMSNotchFilter->RestoreSettings();

    Log(":Creating NoiseBlanker");
    NoiseBlanker = std::make_unique<clsNoiseBlanker>();
    NoiseBlanker->Name = "NoiseBlanker";
    NoiseBlanker->NumSamples(BlockSize);
    NoiseBlanker->Threshold(35.0f);
    NoiseBlanker->RestoreSettings();

    Log(":Creating Profiler Object");
    BlockProfiler = std::make_unique<Profiler>();
    EncoderProfiler = std::make_unique<Profiler>();
}

// Resetting an empty pointer does nothing, so a repeated call has no effect. Afterwards these
// names are null and must not be dereferenced until CreateProcessingObjects has run again.
void ReleaseProcessingObjects() {
    AudioFilter.reset();
    IFFilter.reset();
    CarrierNotchFilter.reset();
    CarrierFilterI.reset();
    CarrierFilterQ.reset();
    SSBFilterI.reset();
    SSBFilterQ.reset();
    LMSNoiseReducer.reset();
    LMSNotchFilter.reset();
    NoiseBlanker.reset();
    BlockProfiler.reset();
}

}  // namespace ProcessingObjects
