/*
 * Suppresses impulses in place by comparing each sample's magnitude with a running average that
 * already includes that sample. DoNoiseBlanking checks the spans and picks Blank or Replace; both
 * first fill the shared Magnitude buffer, then walk the block once. The averages carry over
 * between calls, so blocks must arrive in signal order.
 */
#include "dsp/clsNoiseBlanker.h"

#include "dsp/Orvik.h"
#include "dsp/OrvikWrappers.h"
#include "frame/core/Convert.h"
#include "frame/core/PublicConstants.h"
#include "platform/settings/Settings.h"

namespace {

constexpr const char* App = "OrvikSDR";

// One step of the running average: a time constant of about a thousand samples, so a
// single impulse hardly moves it.
float Average(float Previous, float Magnitude) {
    return static_cast<float>(0.001 * Magnitude + 0.999 * Previous);
}

}  // namespace

clsNoiseBlanker::clsNoiseBlanker() { NumSamples(PublicConstants::BlockSize); }

clsNoiseBlanker::~clsNoiseBlanker() { SaveSettings(); }

void clsNoiseBlanker::NumSamples(int32_t Count) {
    if (Count < 0) return;
    // Samples starts at 0, so the empty test lets a first request for 0 still allocate the buffer.
    if (Count == Samples && !Magnitude.empty()) return;
    Samples = Count;
    Magnitude.assign(static_cast<size_t>(Count) + 1, 0.0f);
}

void clsNoiseBlanker::DoNoiseBlanking(std::span<float> SamplesI, std::span<float> SamplesQ) {
    if (!Active) return;
    const int32_t N = Samples;
    if (SamplesI.size() < static_cast<size_t>(N) || SamplesQ.size() < static_cast<size_t>(N)) return;
    if (BlankerAlgorithm == 0) Blank(SamplesI, SamplesQ, N);
    else if (BlankerAlgorithm == 1) Replace(SamplesI, SamplesQ, N);
}

void clsNoiseBlanker::Blank(std::span<float> SamplesI, std::span<float> SamplesQ, int32_t N) {
    const float t = ThresholdTenth;
    float* Mag = Magnitude.data();
    if (IQMode) {
        Orvik::MagnitudeS(SamplesI.data(), SamplesQ.data(), Mag, N);
        for (int32_t i = 0; i < N; ++i) {
            IQAverage = Average(IQAverage, Mag[i]);
            // With the factor 3.5, an average of 0.1 and a magnitude of 1.0, the average first
            // rises to 0.1009; the limit is then about 0.353, so the sample is zeroed.
            if (static_cast<float>(IQAverage * t) < Mag[i]) {
                SamplesI[i] = 0.0f;
                SamplesQ[i] = 0.0f;
            }
        }
    } else {
        // The real-signal route neither reads nor writes SamplesQ.
        Orvik::DllCall(&Orvik::DllRoutines::Abs_S_2, SamplesI.data(), Mag, N);
        for (int32_t i = 0; i < N; ++i) {
            // Replace uses the same field for its smoothed I, so a change of algorithm starts from
            // the other's last value.
            Smoothed1 = Average(Smoothed1, Mag[i]);
            if (static_cast<float>(Smoothed1 * t) < Mag[i]) SamplesI[i] = 0.0f;
        }
    }
}

void clsNoiseBlanker::Replace(std::span<float> SamplesI, std::span<float> SamplesQ, int32_t N) {
    // A twentieth of the blanking factor: with the default threshold it lies below 1, so
    // every sample is replaced by its smoothed value.
    const float Factor = ThresholdTenth / 20.0f;
    float* Mag = Magnitude.data();
    // Magnitudes for the whole block are taken before the loop overwrites any sample.
    Orvik::MagnitudeS(SamplesI.data(), SamplesQ.data(), Mag, N);
    for (int32_t i = 0; i < N; ++i) {
        // Both inputs are read before either is written: I and Q may share an array.
        Smoothed1 = static_cast<float>(0.75 * Smoothed1 + 0.25 * SamplesI[i]);
        Smoothed2 = static_cast<float>(0.75 * Smoothed2 + 0.25 * SamplesQ[i]);
        IQAverage = Average(IQAverage, Mag[i]);
        // At the default the factor is 0.175: with an average of 0.1, magnitudes above 0.0175 are
        // replaced.
        if (static_cast<float>(Factor * IQAverage) < Mag[i]) {
            SamplesI[i] = Smoothed1;
            SamplesQ[i] = Smoothed2;
        }
    }
}

void clsNoiseBlanker::SaveSettings() const {
    plat::SaveSetting(App, Name, "Active", BoolText(Active));
    plat::SaveSetting(App, Name, "Threshold", Str(Threshold()));
    plat::SaveSetting(App, Name, "BlankerAlgorithm", Str(BlankerAlgorithm));
    plat::SaveSetting(App, Name, "IQMode", BoolText(IQMode));
    plat::SaveSetting(App, Name, "BlankingOpt", Str(BlankingOpt));
}

void clsNoiseBlanker::RestoreSettings() {
    // The current value serves as the default, so a missing key changes nothing.
    auto Get = [this](const char* Key, const std::string& Default) { return plat::GetSetting(App, Name, Key, Default); };
    if (auto V = ToBool(Get("Active", BoolText(Active)))) Active = *V;
    // Saved and restored in the outer scale; the setter divides by 10 again.
    if (auto V = ToDouble(Get("Threshold", Str(Threshold())))) Threshold(static_cast<float>(*V));
    if (auto V = ToLong(Get("BlankerAlgorithm", Str(BlankerAlgorithm)))) BlankerAlgorithm = *V;
    if (auto V = ToBool(Get("IQMode", BoolText(IQMode)))) IQMode = *V;
    if (auto V = ToLong(Get("BlankingOpt", Str(BlankingOpt)))) BlankingOpt = *V;
}
