// Copy, fill, conversion, arithmetic, sums, extremes, shifts and averages.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/dsplib/OrvikDsp.h"

namespace {

// The block routines of the FFT filter's pass run once per transform on thousands of values: built
// for plain x86-64 and for AVX2, the loader picks the one the processor runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ORVIK_BLOCK_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ORVIK_BLOCK_CLONES
#endif

// Add_S_2 hands its whole loop over to this function, so choosing the processor's build costs one
// dispatch per vector, not one per element. A zero or negative Count runs no iteration, as in the
// other plain loops here.
ORVIK_BLOCK_CLONES void AddBlock(const float* Src, float* Dst, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Dst[i] += Src[i];
}

ORVIK_BLOCK_CLONES void ScaleBlock(float Value, float* Vec, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Vec[i] *= Value;
}

// Four partial sums: the loop is not one long dependency chain, and double keeps the rounding
// of long single-precision sums small.
template <class Fn>
double SumOf(int32_t Count, Fn Term) {
    // A zero or negative Count skips both loops and gives 0.0, so callers that only sum need no
    // check of their own; those that divide by the count do.
    double S0 = 0.0, S1 = 0.0, S2 = 0.0, S3 = 0.0;
    int32_t i = 0;
    // With Count 10 this loop takes terms 0 to 7 in two rounds, and the loop after it adds terms 8
    // and 9 to S0.
    for (; i + 4 <= Count; i += 4) {
        S0 += Term(i);
        S1 += Term(i + 1);
        S2 += Term(i + 2);
        S3 += Term(i + 3);
    }
    for (; i < Count; ++i) S0 += Term(i);
    return (S0 + S1) + (S2 + S3);
}

}  // namespace

// ---- Copy, fill and conversion ------------------------------------------------------------

extern "C" void Copy_S(const float* Src, float* Dst, int32_t Count) {
    // The check has to come before the cast: a negative Count turned into size_t would be an
    // enormous length. memmove lets the two ranges overlap.
    if (Count <= 0) return;
    std::memmove(Dst, Src, sizeof(float) * static_cast<size_t>(Count));
}

// Src points at the last element to read, not the first, and reading goes downwards from it. With
// Src at v[3] and Count 4, Dst receives v[3], v[2], v[1], v[0].
extern "C" void CopyRev_S(const float* Src, float* Dst, int32_t Count) {
    if (Count <= 0) return;
    // In this case the plain loop would read values it had already overwritten: with four
    // elements, Dst[2] would take v[1] after v[2] was stored there. Only this exact overlap is
    // detected.
    if (Dst == Src - (Count - 1)) {  // the same elements: reverse in place
        std::reverse(Dst, Dst + Count);
        return;
    }
    for (int32_t i = 0; i < Count; ++i) Dst[i] = Src[-i];
}

extern "C" void SetMemory_S(float* Dst, int32_t Count, float Value) {
    for (int32_t i = 0; i < Count; ++i) Dst[i] = Value;
}

// The step divides by Count, not Count - 1, so To itself is not written: 0 to 1 over 4 points
// gives 0, 0.25, 0.5, 0.75. A following ramp that starts at To therefore joins on without a
// repeated point.
extern "C" void VectorRamp_S_1(float From, float To, float* Dst, int32_t Count) {
    if (Count <= 0) return;
    const double Step = (static_cast<double>(To) - From) / Count;
    // Each point is computed from i instead of by adding Step repeatedly, so rounding errors do
    // not build up along the ramp.
    for (int32_t i = 0; i < Count; ++i) Dst[i] = static_cast<float>(From + Step * i);
}

// There is no scaling: -32768 becomes -32768.0f. Every 16-bit integer is exact in single
// precision.
extern "C" void Int16ToFloat_S_2(const int16_t* Src, float* Dst, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Dst[i] = Src[i];
}

namespace {

// Out-of-range and NaN values would make the integer conversion undefined: they are clamped
// (NaN to 0) first, as selections the vectoriser keeps in its lanes.
ORVIK_BLOCK_CLONES void ToInt16Block(const float* Src, int16_t* Dst, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) {
        const float V = Src[i];
        // A NaN fails both range comparisons and reaches the V != V test unchanged, which turns it
        // into 0. That test relies on the compiler honouring NaN, so options that assume there are
        // none would break it.
        float C = V >= 32767.0f ? 32767.0f : V;
        C = C <= -32768.0f ? -32768.0f : C;
        C = V != V ? 0.0f : C;
        // nearbyint follows the current rounding mode, by default to nearest with ties to even:
        // 2.5 gives 2 and 3.5 gives 4. C is already within the 16-bit range, so the final
        // narrowing loses nothing.
        Dst[i] = static_cast<int16_t>(static_cast<int32_t>(std::nearbyint(C)));
    }
}

}  // namespace

extern "C" void FloatToInt16_S_2(const float* Src, int16_t* Dst, int32_t Count) { ToInt16Block(Src, Dst, Count); }

extern "C" void DoubleToSingle_D_2(const double* Src, float* Dst, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Dst[i] = static_cast<float>(Src[i]);
}

// Count is the number of pairs, so Dst needs room for twice as many values. Dst must not be one of
// the inputs: writing Dst[1] would destroy Left[1] before it is read. The index is widened before
// doubling so that it cannot overflow 32 bits.
extern "C" void Interlace_16_2(const int16_t* Left, const int16_t* Right, int16_t* Dst, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) {
        Dst[2 * static_cast<size_t>(i)] = Left[i];
        Dst[2 * static_cast<size_t>(i) + 1] = Right[i];
    }
}

// Count is the number of pairs here, while DeInterlace_S_2 and DeInterlace_D_2 take the number of
// single values. Both values are read before either is stored, so one of the outputs may begin at
// Src.
extern "C" void DeInterlace_16_2(const int16_t* Src, int16_t* Left, int16_t* Right, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) {
        const int16_t L = Src[2 * static_cast<size_t>(i)];
        const int16_t R = Src[2 * static_cast<size_t>(i) + 1];
        Left[i] = L;
        Right[i] = R;
    }
}

namespace {
template <class T>
void DeInterlace(const T* Src, T* Even, T* Odd, int32_t Count) {
    // Count covers evens and odds together, and an odd last value is dropped: Count 5 yields two
    // pairs.
    const int32_t Pairs = Count / 2;
    for (int32_t m = 0; m < Pairs; ++m) {
        const T E = Src[2 * static_cast<size_t>(m)];
        const T O = Src[2 * static_cast<size_t>(m) + 1];
        Even[m] = E;
        Odd[m] = O;
    }
}
}  // namespace

namespace {
// The clone attribute sits on this plain function, and the template's loop gains from it once it
// is inlined here. The double version calls the template directly and has a single build.
ORVIK_BLOCK_CLONES void DeInterlaceSingle(const float* Src, float* Even, float* Odd, int32_t Count) {
    DeInterlace(Src, Even, Odd, Count);
}
}  // namespace

extern "C" void DeInterlace_S_2(const float* Src, float* Even, float* Odd, int32_t Count) {
    DeInterlaceSingle(Src, Even, Odd, Count);
}

extern "C" void DeInterlace_D_2(const double* Src, double* Even, double* Odd, int32_t Count) {
    DeInterlace(Src, Even, Odd, Count);
}

// Each output is the mean of Factor consecutive inputs, and an incomplete last group is ignored:
// Count 10 with Factor 4 gives 2 outputs from the first 8 values. A group is fully read before
// Dst[m] is stored and never starts below index m, so Dst may equal Src.
extern "C" void Decimate_S_2(int32_t Factor, const float* Src, float* Dst, int32_t Count) {
    if (Factor < 1 || Count <= 0) return;
    const int32_t Groups = Count / Factor;
    for (int32_t m = 0; m < Groups; ++m) {
        const float* Group = Src + static_cast<size_t>(m) * Factor;
        Dst[m] = static_cast<float>(SumOf(Factor, [&](int32_t i) { return double(Group[i]); }) / Factor);
    }
}

// ---- Arithmetic ---------------------------------------------------------------------------

extern "C" void Add_S_1(float Value, float* Vec, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Vec[i] += Value;
}

extern "C" void Add_S_2(const float* Src, float* Dst, int32_t Count) { AddBlock(Src, Dst, Count); }

extern "C" void Add_S_3(const float* A, const float* B, float* Dst, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Dst[i] = A[i] + B[i];
}

extern "C" void Add_D_2(const double* Src, double* Dst, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Dst[i] += Src[i];
}

extern "C" void Sub_S_3(const float* A, const float* B, float* Dst, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Dst[i] = A[i] - B[i];
}

extern "C" void Mpy_S_1(float Value, float* Vec, int32_t Count) { ScaleBlock(Value, Vec, Count); }

extern "C" void Mpy_S_2(const float* Src, float* Dst, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Dst[i] *= Src[i];
}

extern "C" void Mpy_S_3(const float* A, const float* B, float* Dst, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Dst[i] = A[i] * B[i];
}

extern "C" void Mpy_D_1(double Value, double* Vec, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Vec[i] *= Value;
}

extern "C" void Mpy_D_2(const double* Src, double* Dst, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Dst[i] *= Src[i];
}

extern "C" void Negate_S(float* Vec, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Vec[i] = -Vec[i];
}

// Every element gets its own division, so a Divisor of 2 turns 3 into -1.5. A zero Divisor follows
// floating-point rules: infinities for nonzero elements, NaN for zeros.
extern "C" void NegateAndDiv_S_1(float Divisor, float* Vec, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Vec[i] = -Vec[i] / Divisor;
}

extern "C" void Abs_S_1(float* Vec, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Vec[i] = std::fabs(Vec[i]);
}

extern "C" void Abs_S_2(const float* Src, float* Dst, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Dst[i] = std::fabs(Src[i]);
}

extern "C" void Sqr_S_1(float* Vec, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Vec[i] = Vec[i] * Vec[i];
}

extern "C" void Sqr_S_2(const float* Src, float* Dst, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Dst[i] = Src[i] * Src[i];
}

// Zero gives minus infinity and a negative value gives NaN. Running LowThresh_S_1 first with a
// small positive threshold and value keeps both out of the result.
extern "C" void Log10_S_1(float* Vec, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Vec[i] = std::log10(Vec[i]);
}

// Elements above the threshold become Value, which need not equal Threshold: with 1 and 0, an
// element of 1.5 becomes 0 while exactly 1 stays. A NaN compares false and is left alone.
extern "C" void HiThresh_S_1(float* Vec, float Threshold, float Value, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i)
        if (Vec[i] > Threshold) Vec[i] = Value;
}

extern "C" void LowThresh_S_1(float* Vec, float Threshold, float Value, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i)
        if (Vec[i] < Threshold) Vec[i] = Value;
}

// ---- Sums, extremes, shifts and averages --------------------------------------------------

extern "C" float Sum_S_1(const float* Vec, int32_t Count) {
    // The total is built in double and rounded to single precision once, at the end.
    return static_cast<float>(SumOf(Count, [&](int32_t i) { return double(Vec[i]); }));
}

extern "C" double Sum_D_1(const double* Vec, int32_t Count) {
    return SumOf(Count, [&](int32_t i) { return Vec[i]; });
}

extern "C" int32_t Sum_Int16_1(const int16_t* Vec, int32_t Count) {
    int64_t S = 0;
    for (int32_t i = 0; i < Count; ++i) S += Vec[i];
    // 65538 or more full-scale samples would not fit the 32-bit result.
    return static_cast<int32_t>(std::clamp<int64_t>(S, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

extern "C" float Sum_Int32_1(const int32_t* Vec, int32_t Count) {
    // 64 bits cannot overflow here: fewer than 2^31 terms of at most 2^31 in magnitude stay below
    // 2^62. The float result keeps 24 significant bits, so a sum of 16777217 comes back as
    // 16777216.
    int64_t S = 0;
    for (int32_t i = 0; i < Count; ++i) S += Vec[i];
    return static_cast<float>(S);
}

extern "C" double SumSqrs_S_1(const float* Vec, int32_t Count) {
    // Widening one factor first makes the product a double one, which holds the square of a float
    // without rounding. MAC_S_2 does the same.
    return SumOf(Count, [&](int32_t i) { return double(Vec[i]) * Vec[i]; });
}

extern "C" double MAC_S_2(const float* A, const float* B, int32_t Count) {
    return SumOf(Count, [&](int32_t i) { return double(A[i]) * B[i]; });
}

// An empty vector gives 0, which a caller cannot tell from a real maximum of 0. A NaN after the
// first element is passed over, but one in Vec[0] stays as the result because no comparison with
// it succeeds.
extern "C" float MaxValue_S(const float* Vec, int32_t Count) {
    if (Count <= 0) return 0.0f;
    float Best = Vec[0];
    for (int32_t i = 1; i < Count; ++i) Best = Vec[i] > Best ? Vec[i] : Best;
    return Best;
}

extern "C" int16_t MaxValue_16(const int16_t* Vec, int32_t Count) {
    if (Count <= 0) return 0;
    int16_t Best = Vec[0];
    for (int32_t i = 1; i < Count; ++i) Best = Vec[i] > Best ? Vec[i] : Best;
    return Best;
}

// The result is a magnitude without its sign: {-5, 3} gives 5.
extern "C" float MaxValueAbs_S(const float* Vec, int32_t Count) {
    if (Count <= 0) return 0.0f;
    float Best = std::fabs(Vec[0]);
    for (int32_t i = 1; i < Count; ++i) {
        const float A = std::fabs(Vec[i]);
        Best = A > Best ? A : Best;
    }
    return Best;
}

extern "C" float MinValueAbs_S(const float* Vec, int32_t Count) {
    if (Count <= 0) return 0.0f;
    float Best = std::fabs(Vec[0]);
    for (int32_t i = 1; i < Count; ++i) {
        const float A = std::fabs(Vec[i]);
        Best = A < Best ? A : Best;
    }
    return Best;
}

// The position is counted from 1, which leaves 0 to mean an empty vector. The strict comparison
// keeps the first of equal maxima: {2, 7, 7} gives 2. Subtract 1 before using it as a C++ index.
extern "C" int32_t MaxIndex_S(const float* Vec, int32_t Count) {
    if (Count <= 0) return 0;
    int32_t At = 0;
    for (int32_t i = 1; i < Count; ++i)
        if (Vec[i] > Vec[At]) At = i;
    return At + 1;
}

extern "C" void ShiftRight_S_1(float* Vec, int32_t Shift, int32_t Count) {
    // A negative shift would write below the vector's start.
    if (Shift <= 0 || Shift >= Count) return;
    // The last Shift elements fall off and the first Shift keep their old values for the caller to
    // replace: {1, 2, 3, 4, 5} shifted by 2 becomes {1, 2, 1, 2, 3}. The ranges overlap, hence
    // memmove.
    std::memmove(Vec + Shift, Vec, sizeof(float) * static_cast<size_t>(Count - Shift));
}

// Unlike ShiftRight_S_1, this keeps all Count elements and so writes Vec[Count]: the buffer must
// hold Count + 1 values. Vec[0] keeps its old value.
extern "C" void ShiftVectorRight_S_1(float* Vec, int32_t Count) {
    if (Count <= 0) return;
    std::memmove(Vec + 1, Vec, sizeof(float) * static_cast<size_t>(Count));
}

extern "C" void PointAverage_S_2(const float* Src, float* Dst, int32_t SrcCount, int32_t DstCount) {
    if (SrcCount <= 0 || DstCount <= 0) return;
    for (int32_t k = 0; k < DstCount; ++k) {
        // Each share ends where the next begins, so no value is lost when reducing: 10 values to 4
        // points cut at 0, 2, 5, 7, 10. The product is formed in 64 bits because it can exceed 32.
        const int64_t First = int64_t(k) * SrcCount / DstCount;
        int64_t End = int64_t(k + 1) * SrcCount / DstCount;
        if (End <= First) End = First + 1;  // more points than values: repeat the value
        const int32_t Len = static_cast<int32_t>(End - First);
        const float* Share = Src + First;
        Dst[k] = static_cast<float>(SumOf(Len, [&](int32_t i) { return double(Share[i]); }) / Len);
    }
}

// History holds SlotCount rows of Count values, one after another, and Weights has one entry per
// row. The sum is not divided by the total weight, so the weights must add up to 1 for a true
// average, as 0.5, 0.3 and 0.2 do.
extern "C" void WeightedAverage(const float* History, float* Dst, const float* Weights, int32_t SlotCount,
                                int32_t Count) {
    if (Count <= 0) return;
    // Slot by slot over a chunk of points, so every spectrum is read in order.
    constexpr int32_t Chunk = 256;
    double Acc[Chunk];
    for (int32_t k0 = 0; k0 < Count; k0 += Chunk) {
        // The last chunk may be shorter: Count 600 is handled as 256, 256 and 88 points, so Acc
        // never needs more than its fixed stack space.
        const int32_t Len = std::min(Chunk, Count - k0);
        // Acc is reused and must be cleared for each chunk. With SlotCount 0 these zeros are what
        // reaches Dst.
        for (int32_t r = 0; r < Len; ++r) Acc[r] = 0.0;
        for (int32_t j = 0; j < SlotCount; ++j) {
            const double W = Weights[j];
            const float* Row = History + static_cast<size_t>(j) * static_cast<size_t>(Count) + k0;
            for (int32_t r = 0; r < Len; ++r) Acc[r] += W * Row[r];
        }
        for (int32_t r = 0; r < Len; ++r) Dst[k0 + r] = static_cast<float>(Acc[r]);
    }
}
