#pragma once
// Block-wise FIR Hilbert transformer: an antisymmetric, Hamming-windowed 1/i tap set on the
// odd offsets from the centre, its gain normalised at a quarter of the sample rate. The
// filter history runs on from block to block, so one object serves one signal path. The
// matching pure delay for the other path of a phasing pair comes in single and double
// precision.
//
// Every member checks its limits and does nothing (and Load returns -1) when one is broken:
// a block of sTransform holds at least Nzeros and at most the NumSamples given to Load; a
// delay block holds at least Delay samples; the spans hold the counts passed.
#include <cstdint>
#include <span>
#include <vector>

class clHilbert {
public:
    double Gain = 0.0;    // 1 / the designed gain at a quarter of the sample rate
    int32_t Delay = 0;    // samples of the matching delay path: Taps/2, halves to even
    int32_t Nzeros = 0;   // coefficients used, and the length of the carried history
    float sGain = 0.0f;   // Gain as a single, applied to every output of sTransform

    // Copies between the caller's arrays and the coefficient sets; neither touches the other
    // precision's set, Gain or sGain.
    void GetCoefs(std::span<double> Coefficients, int32_t Taps) const;
    void sGetCoefs(std::span<float> Coefficients, int32_t Taps) const;
    void sSetCoefs(std::span<const float> Coefficients, int32_t Taps);
    void dSetCoefs(std::span<const double> Coefficients, int32_t Taps);

    // Sizes the object for blocks of up to NumSamples and designs Taps coefficients; the
    // transform history starts again from zeros, the delay histories are kept. Returns 0, or
    // -1 without changing anything when the design would have no gain to normalise (fewer
    // than 4 taps, or a tap count whose centre index is odd) or NumSamples is below 1.
    int32_t Load(int32_t Taps, int32_t NumSamples);

    // SamplesOut = SamplesIn delayed by Delay samples across calls; the first call starts
    // with Delay zeros. SamplesIn and SamplesOut must not overlap.
    void DelaySamples(std::span<const double> SamplesIn, std::span<double> SamplesOut, int32_t NumSamples);
    void sDelaySamples(std::span<const float> SamplesIn, std::span<float> SamplesOut, int32_t NumSamples);

    // Hilbert-transforms one block over the carried history and scales it by sGain.
    // SamplesIn and SamplesOut may be the same array.
    void sTransform(std::span<const float> SamplesIn, std::span<float> SamplesOut, int32_t NumSamples);

    // Designs Points taps into HCoeffs (which needs Points entries) and gives the design's
    // gain at a quarter of the sample rate; 0 when the gain cannot be formed.
    void CalcCoefficients(int32_t Points, std::span<double> HCoeffs, double& OutGain) const;

private:
    std::vector<double> dCoeffs;   // indexes 0 .. Taps
    std::vector<float> sCoeffs;    // indexes 0 .. Taps, the set the transform reads
    std::vector<float> WorkBuffer; // Nzeros history samples, then the block
    int32_t MaxSamples = 0;        // the largest block Load sized for

    // Delay histories, kept across Load; they grow (contents kept) when Delay outgrows them.
    std::vector<double> dHistory;
    std::vector<float> sHistory;  // at least 2 x BlockSize + 1 entries
};
