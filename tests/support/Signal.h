#pragma once
// A small signal toolkit for the DSP tests: tone sources and measurements written from the
// textbook definitions, in double precision, sharing no code with the blocks under test.
#include <complex>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace testsupport {

// A sinusoid whose phase runs on from one Fill to the next, so consecutive blocks form one
// unbroken tone. Sample n is Amplitude * cos(2*pi*FrequencyHz*n/SampleRateHz + PhaseRad),
// computed from the sample count (no accumulated phase error).
class ToneSource {
public:
    ToneSource(double FrequencyHz, double SampleRateHz, double Amplitude = 1.0, double PhaseRad = 0.0);
    void Fill(std::span<float> Out);
    // Complex tone: I the cosine, Q the sine. A negative frequency turns the other way.
    void FillIQ(std::span<float> I, std::span<float> Q);
    int64_t SamplesMade() const { return Count; }

private:
    double PhaseAt(int64_t N) const;
    double Frequency, SampleRate, Amp, Phase0;
    int64_t Count = 0;
};

// Level of the component at FrequencyHz, in dB relative to a sinusoid of amplitude 1 (a tone
// of amplitude A reads 20*log10(A)). Goertzel over the whole span with a 4-term
// Blackman-Harris window, so tones between bins and neighbours further than a few bins away
// (sidelobes below -92 dB) do not disturb the reading.
double PowerDbAt(std::span<const float> X, double SampleRateHz, double FrequencyHz);
// The same for a complex signal I + jQ; FrequencyHz is signed, and a complex tone of
// amplitude A (I = A cos, Q = A sin) reads 20*log10(A).
double PowerDbAtIQ(std::span<const float> I, std::span<const float> Q, double SampleRateHz, double FrequencyHz);

// 20*log10 of the root-mean-square value; -400 for silence.
double RmsDb(std::span<const float> X);

// The frequency of a single tone from its rising crossings of the mean (each placed between
// its two samples): the cycles between the first and the last over the time between them. 0 with
// fewer than two crossings.
double ToneFrequencyHz(std::span<const float> X, double SampleRateHz);

// A place where a steady tone breaks off: a run of silence, or a piece missing or repeated
// (the tone jumps in phase or level there). At and Length in samples.
struct ToneBreak {
    size_t At = 0;
    size_t Length = 0;
    bool Silent = false;
};
// The breaks of a tone of about FrequencyHz: silence is 24 samples or more below 2 % of the
// tone's amplitude; a jump is a sample more than Tolerance of the amplitude away from what the
// two before it make of a sinusoid of that frequency (a tone a few hertz off makes none).
std::vector<ToneBreak> ToneBreaks(std::span<const float> X, double SampleRateHz, double FrequencyHz, double Tolerance = 0.1);
// The longest stretch of X without a break, as offset and length.
std::pair<size_t, size_t> LongestUnbroken(size_t Size, const std::vector<ToneBreak>& Breaks);

// Full linear convolution, length X.size() + H.size() - 1, summed in double precision.
std::vector<double> ConvolveDirect(std::span<const float> X, std::span<const float> H);

// Frequency response of an FIR kernel at one frequency: sum h[n] e^(-j2*pi*f*n/fs).
std::complex<double> KernelResponseAt(std::span<const float> Kernel, double SampleRateHz, double FrequencyHz);
// Its magnitude in dB.
double KernelGainDbAt(std::span<const float> Kernel, double SampleRateHz, double FrequencyHz);

// Discrete Fourier transform by its definition, O(N^2):
// forward X[k] = sum x[n] e^(-j2*pi*k*n/N); inverse x[n] = (1/N) sum X[k] e^(+j2*pi*k*n/N).
std::vector<std::complex<double>> NaiveDft(std::span<const std::complex<double>> In, bool Inverse = false);
// Convenience for single-precision split arrays (Im empty: a real signal).
std::vector<std::complex<double>> NaiveDft(std::span<const float> Re, std::span<const float> Im, bool Inverse = false);

// Uniform noise in [-Amplitude, Amplitude) from a fixed-state generator.
std::vector<float> UniformNoise(size_t Count, uint32_t Seed, float Amplitude = 1.0f);

}  // namespace testsupport
