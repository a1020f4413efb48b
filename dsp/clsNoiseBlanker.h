#pragma once
// Impulse noise blanker: a sample whose magnitude stands far above the running average
// magnitude is set to zero (algorithm 0) or replaced by a smoothed value (algorithm 1).
// Works on I/Q pairs or on a real signal; the averages run on from block to block and are
// never reset. Settings live in the section named by Name.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class clsNoiseBlanker {
public:
    // NumSamples starts at BlockSize, so the shared constants must exist first.
    clsNoiseBlanker();
    // Saves the settings.
    ~clsNoiseBlanker();
    clsNoiseBlanker(const clsNoiseBlanker&) = delete;
    clsNoiseBlanker& operator=(const clsNoiseBlanker&) = delete;

    bool Active = false;
    int32_t BlankerAlgorithm = 0;  // 0 zero the impulse, 1 replace it; others do nothing
    bool IQMode = false;           // algorithm 0 measures the I/Q pair, or SamplesI alone
    int32_t BlankingOpt = 0;       // kept with the settings; does not change the processing
    std::string Name = "clsNoiseBlanker";

    // Kept inside as a tenth; the getter gives it back times 10.
    float Threshold() const { return ThresholdTenth * 10.0f; }
    void Threshold(float Value) { ThresholdTenth = Value / 10.0f; }

    int32_t NumSamples() const { return Samples; }
    // A new count resizes the magnitude buffer; a negative one is refused.
    void NumSamples(int32_t Count);

    // Blanks the first NumSamples samples in place. SamplesI and SamplesQ may be the same
    // array (the audio-input chain passes its one signal twice); a span shorter than
    // NumSamples leaves the block untouched.
    void DoNoiseBlanking(std::span<float> SamplesI, std::span<float> SamplesQ);

    void SaveSettings() const;
    void RestoreSettings();

private:
    void Blank(std::span<float> SamplesI, std::span<float> SamplesQ, int32_t N);
    void Replace(std::span<float> SamplesI, std::span<float> SamplesQ, int32_t N);

    float ThresholdTenth = 3.5f;
    int32_t Samples = 0;
    std::vector<float> Magnitude;  // indexes 0 .. NumSamples
    float IQAverage = 0.0f;        // average magnitude of the pair (algorithm 0 I/Q, algorithm 1)
    float Smoothed1 = 0.0f;        // algorithm 1's smoothed I; algorithm 0's real-signal average
    float Smoothed2 = 0.0f;        // algorithm 1's smoothed Q
};
