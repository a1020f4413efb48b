#pragma once
// clsNCO: quadrature oscillator for the receive chain's frequency shifts. Each MakeFreq_S
// writes SamplesPerBlock samples of cos and sin of a running phase; the phase lives here, so
// consecutive blocks join without a phase step, also across a change of Frequency. The
// samples come from the numeric library's GenFreq_S.
//
// Owner's set-up: Name, FSampling, BitsPerSample, Gain (1), SamplesPerBlock, init; then for
// every block Frequency (after FSampling) and MakeFreq_S.
#include <cstdint>
#include <span>
#include <string>

class clsNCO {
public:
    clsNCO();

    std::string Name;            // "clsNCO" until the owner names it
    bool IsInitialised = false;  // the owners test it to set an instance up once
    int32_t BitsPerSample = 0;   // kept for the owner; the oscillator does not use it

    int32_t SamplesPerBlock() const { return mSamplesPerBlock; }
    void SamplesPerBlock(int32_t lSamplesPerBlock) { mSamplesPerBlock = lSamplesPerBlock; }

    // Hz; negative turns the oscillator the other way. Set recomputes TuningWord and
    // PhaseIncrement from FSampling; a step whose arithmetic fails (FSampling 0, or a tuning
    // word beyond 32 bits) leaves its value as it was and the other step still runs.
    double Frequency() const { return mFrequency; }
    void Frequency(double lFrequency);

    int32_t FSampling() const { return mFSampling; }  // Hz; takes effect at the next Frequency set
    void FSampling(int32_t lFSampling) { mFSampling = lFSampling; }

    float Gain() const { return mGain; }  // exactly 1 means no scaling
    void Gain(float fGain) { mGain = fGain; }

    // Phase step per sample on a 30-bit accumulator (2^30 per turn); kept for the owners,
    // MakeFreq_S does not use it.
    int32_t TuningWord() const { return mTuningWord; }
    void TuningWord(int32_t lTuningWord) { mTuningWord = lTuningWord; }

    double PhaseIncrement() const { return mPhaseIncrement; }      // radians per sample
    double PhaseAccumulator() const { return mPhaseAccumulator; }  // radians

    // Writes one block: IOut[n] = Gain*cos, Qout[n] = Gain*sin of the running phase, for
    // n < SamplesPerBlock, and advances the phase past the block. Both spans must hold
    // SamplesPerBlock samples and must not overlap. False, with nothing written, when a span
    // is too short or the library is missing.
    bool MakeFreq_S(std::span<float> IOut, std::span<float> Qout);

    void init() { IsInitialised = true; }

private:
    int32_t mSamplesPerBlock = 0;
    double mFrequency = 0.0;
    int32_t mFSampling = 0;
    float mGain = 1.0f;
    int32_t mTuningWord = 0;
    double mPhaseIncrement = 0.0;
    double mPhaseAccumulator = 0.0;  // nothing but construction resets it
};
