/*
 * Turns a frequency into a phase step per sample and has the numeric library fill blocks of cosine
 * and sine from it. Frequency computes the steps; MakeFreq_S passes on the radian step and the
 * running phase, then applies the gain.
 */
#include "dsp/clsNCO.h"

#include <cmath>
#include <limits>

#include "dsp/Orvik.h"
#include "dsp/OrvikWrappers.h"

clsNCO::clsNCO() : Name("clsNCO") {
    // FSampling is still 0 here: the frequency is stored, the steps stay 0, and the
    // oscillator holds its phase until Frequency is set again after FSampling.
    Frequency(1000.0);
}

void clsNCO::Frequency(double lFrequency) {
    mFrequency = lFrequency;
    if (mFSampling == 0) return;
    // Adding 0.5 before floor rounds to nearest: 1000 Hz at 48000 Hz gives 22369621.33, stored as
    // 22369621.
    const double Word = std::floor(1073741824.0 / mFSampling * lFrequency + 0.5);
    // Tested before the cast, which is undefined for a double outside int32_t; NaN fails both
    // comparisons.
    if (Word >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
        Word <= static_cast<double>(std::numeric_limits<int32_t>::max()))
        mTuningWord = static_cast<int32_t>(Word);
    const double Increment = 6.28318530717958 / mFSampling * lFrequency;
    if (std::isfinite(Increment)) mPhaseIncrement = Increment;
}

bool clsNCO::MakeFreq_S(std::span<float> IOut, std::span<float> Qout) {
    if (mSamplesPerBlock <= 0) return true;
    const size_t Count = static_cast<size_t>(mSamplesPerBlock);
    if (IOut.size() < Count || Qout.size() < Count) return false;
    if (!Orvik::DllCall(&Orvik::DllRoutines::GenFreq_S, &mPhaseAccumulator, mPhaseIncrement, IOut.data(),
                        Qout.data(), mSamplesPerBlock))
        return false;
    if (mGain == 1.0f) return true;
    const bool ScaledI = Orvik::MpyS1(mGain, IOut.data(), mSamplesPerBlock);
    const bool ScaledQ = Orvik::MpyS1(mGain, Qout.data(), mSamplesPerBlock);
    return ScaledI && ScaledQ;
}
