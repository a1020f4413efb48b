/*
 * Prepares and runs complex transforms of power-of-two length. FFTInit builds the tables, and
 * every transform then passes Ready, which checks the state and the array lengths before raw
 * pointers go to Orvik::FFTS. The inverse has no routine of its own but wraps the forward
 * transform in sign changes. UseSPL writes a program-wide flag, so switching it through one object
 * reroutes all the others.
 */
#include "dsp/clsFFT.h"

#include "dsp/Orvik.h"
#include "dsp/OrvikWrappers.h"

void ShowFFTNotInitialised() {
    if (FFTMessageHook) FFTMessageHook(FFTNotInitialisedText);
}

int32_t FFTOrderOf(int32_t NumPoints) {
    // A power of two has a single bit set, so clearing its lowest bit leaves nothing: 8 & 7 is 0,
    // while 12 & 11 is 8 and is refused.
    if (NumPoints < 2 || (NumPoints & (NumPoints - 1)) != 0) return -1;
    int32_t Order = 0;
    while ((int32_t{1} << Order) < NumPoints) ++Order;
    return Order;
}

void clsFFT::UseSPL(bool Value) {
    SPLValue = Value;
    Orvik::SPLEnabled = Value;
}

bool clsFFT::FFTInit(int32_t NumPoints) {
    // Cleared first, so that after a refused length Ready turns transforms away, although Points
    // and Order still hold their earlier values.
    IsInitialised = false;
    const int32_t NewOrder = FFTOrderOf(NumPoints);
    if (NewOrder < 0) {
        BitReverse.clear();
        CosTable.clear();
        SinTable.clear();
        return false;
    }
    Points = NumPoints;
    Order = NewOrder;
    BitReverse.assign(static_cast<size_t>(Points), 0);
    CosTable.assign(static_cast<size_t>(Order) + 1, 0.0f);
    SinTable.assign(static_cast<size_t>(Order) + 1, 0.0f);
    const bool Built = Orvik::DllCall(&Orvik::DllRoutines::MakeReverseBitsLUT, BitReverse.data(), Order) &&
                       Orvik::DllCall(&Orvik::DllRoutines::MakeSinCosLUT_S, SinTable.data(), CosTable.data(), Order);
    // Without its tables the library's transform would read garbage; the fast route needs none,
    // so the object still works there.
    IsInitialised = true;
    return Built;
}

bool clsFFT::Ready(size_t A, size_t B, size_t C, size_t D) const {
    if (!IsInitialised) {
        ShowFFTNotInitialised();
        return false;
    }
    const size_t N = static_cast<size_t>(Points);
    return A >= N && B >= N && C >= N && D >= N;
}

bool clsFFT::FFT_S_2(std::span<const float> SamplesI, std::span<const float> SamplesQ,
                     std::span<float> SamplesIOut, std::span<float> SamplesQOut) {
    if (!Ready(SamplesI.size(), SamplesQ.size(), SamplesIOut.size(), SamplesQOut.size())) return false;
    return Orvik::FFTS(SamplesI.data(), SamplesQ.data(), SamplesIOut.data(), SamplesQOut.data(), Points, Order,
                       BitReverse.data(), CosTable.data(), SinTable.data());
}

bool clsFFT::IFFT_S_2(std::span<float> SamplesI, std::span<float> SamplesQ,
                      std::span<float> SamplesIOut, std::span<float> SamplesQOut) {
    if (!Ready(SamplesI.size(), SamplesQ.size(), SamplesIOut.size(), SamplesQOut.size())) return false;
    // The inverse by conjugation: conj(FFT(conj X)) / N. SamplesQ is not restored.
    if (!Orvik::DllCall(&Orvik::DllRoutines::Negate_S, SamplesQ.data(), Points)) return false;
    if (!FFT_S_2(SamplesI, SamplesQ, SamplesIOut, SamplesQOut)) return false;
    // The real part needs only the division, the imaginary part a sign change as well. For N = 4,
    // a forward result of 8 + 4j becomes 2 - 1j.
    const bool Scaled = Orvik::MpyS1(1.0f / static_cast<float>(Points), SamplesIOut.data(), Points);
    return Orvik::DllCall(&Orvik::DllRoutines::NegateAndDiv_S_1, static_cast<float>(Points), SamplesQOut.data(),
                          Points) &&
           Scaled;
}
