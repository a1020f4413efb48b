// Transforms and spectra: the radix-2 FFT with its tables, the real-input split stage and the
// per-bin routines.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <atomic>
#include <mutex>
#include <type_traits>
#if defined(__SSE2__)
#include <immintrin.h>
#endif
#include <utility>

#include "platform/dsplib/OrvikDsp.h"

namespace {

constexpr int32_t MaxOrder = 30;  // 2^30 points still fit the 32-bit counts
constexpr double TwoPi = 6.283185307179586476925286766559;

bool ValidOrder(int32_t Order) { return Order >= 0 && Order <= MaxOrder; }

bool ValidSize(int32_t Points, int32_t Order) {
    return ValidOrder(Order) && Points == (int32_t(1) << Order);
}

// Twiddle factors prepared at once: bounds the stack a transform uses.
constexpr size_t TwiddleChunk = 256;

// In-place bit reversal by swaps; the entries are masked so that a table made for another size
// cannot reach outside the arrays.
template <class T>
void BitReverseInPlace(T* Vec, size_t N, const int32_t* Rev) {
    const size_t Mask = N - 1;
    for (size_t i = 0; i < N; ++i) {
        const size_t r = static_cast<size_t>(Rev[i]) & Mask;
        if (r > i) std::swap(Vec[i], Vec[r]);
    }
}

// Stages 1 and 2 (twiddles 1 and -j) on groups of four, reading the input in bit-reversed order
// (Rev) or, when Rev is null, as it stands.
template <class T>
void FirstStages(const T* SrcRe, const T* SrcIm, T* Re, T* Im, size_t N, const int32_t* Rev) {
    const size_t Mask = N - 1;
    for (size_t k = 0; k < N; k += 4) {
        size_t i0 = k, i1 = k + 1, i2 = k + 2, i3 = k + 3;
        if (Rev) {
            i0 = static_cast<size_t>(Rev[k]) & Mask;
            i1 = static_cast<size_t>(Rev[k + 1]) & Mask;
            i2 = static_cast<size_t>(Rev[k + 2]) & Mask;
            i3 = static_cast<size_t>(Rev[k + 3]) & Mask;
        }
        const T X0r = SrcRe[i0], X0i = SrcIm[i0], X1r = SrcRe[i1], X1i = SrcIm[i1];
        const T X2r = SrcRe[i2], X2i = SrcIm[i2], X3r = SrcRe[i3], X3i = SrcIm[i3];
        const T Ar = X0r + X1r, Ai = X0i + X1i, Br = X0r - X1r, Bi = X0i - X1i;
        const T Cr = X2r + X3r, Ci = X2i + X3i, Dr = X2r - X3r, Di = X2i - X3i;
        Re[k] = Ar + Cr;
        Im[k] = Ai + Ci;
        Re[k + 2] = Ar - Cr;
        Im[k + 2] = Ai - Ci;
        Re[k + 1] = Br + Di;  // B + (-j)D
        Im[k + 1] = Bi - Dr;
        Re[k + 3] = Br - Di;
        Im[k + 3] = Bi + Dr;
    }
}

#if defined(__SSE2__)
// The same two stages for single precision, reading the input in bit-reversed order, four groups
// at a time. Group k = 4m reads the points i, i + N/2, i + N/4 and i + 3N/4 with i = Rev[k] below
// N/4, and group Rev[i] reads from i: so the input is read in order, four neighbouring i at once,
// and each group's four results go out together to Re[Rev[i]] (a 4 x 4 transpose). The sums are
// those of FirstStages, in the same order.
inline void FirstStagesReversed(const float* SrcRe, const float* SrcIm, float* Re, float* Im, size_t N,
                                const int32_t* Rev) {
    const size_t Q = N / 4;
    const size_t Mask = (N - 1) & ~size_t(3);
    for (size_t i = 0; i < Q; i += 4) {
        const __m128 X0r = _mm_loadu_ps(SrcRe + i), X0i = _mm_loadu_ps(SrcIm + i);
        const __m128 X1r = _mm_loadu_ps(SrcRe + i + 2 * Q), X1i = _mm_loadu_ps(SrcIm + i + 2 * Q);
        const __m128 X2r = _mm_loadu_ps(SrcRe + i + Q), X2i = _mm_loadu_ps(SrcIm + i + Q);
        const __m128 X3r = _mm_loadu_ps(SrcRe + i + 3 * Q), X3i = _mm_loadu_ps(SrcIm + i + 3 * Q);
        const __m128 Ar = _mm_add_ps(X0r, X1r), Ai = _mm_add_ps(X0i, X1i);
        const __m128 Br = _mm_sub_ps(X0r, X1r), Bi = _mm_sub_ps(X0i, X1i);
        const __m128 Cr = _mm_add_ps(X2r, X3r), Ci = _mm_add_ps(X2i, X3i);
        const __m128 Dr = _mm_sub_ps(X2r, X3r), Di = _mm_sub_ps(X2i, X3i);
        __m128 R0 = _mm_add_ps(Ar, Cr), R1 = _mm_add_ps(Br, Di), R2 = _mm_sub_ps(Ar, Cr), R3 = _mm_sub_ps(Br, Di);
        __m128 I0 = _mm_add_ps(Ai, Ci), I1 = _mm_sub_ps(Bi, Dr), I2 = _mm_sub_ps(Ai, Ci), I3 = _mm_add_ps(Bi, Dr);
        _MM_TRANSPOSE4_PS(R0, R1, R2, R3);
        _MM_TRANSPOSE4_PS(I0, I1, I2, I3);
        const __m128 OutRe[4] = {R0, R1, R2, R3}, OutIm[4] = {I0, I1, I2, I3};
        for (size_t q = 0; q < 4; ++q) {
            const size_t k = static_cast<size_t>(Rev[i + q]) & Mask;
            _mm_storeu_ps(Re + k, OutRe[q]);
            _mm_storeu_ps(Im + k, OutIm[q]);
        }
    }
}
#endif

// One radix-2 stage for the twiddles J0 .. J0+Len-1 of every group of 2H points.
template <class T>
void Radix2(T* __restrict ARe, T* __restrict AIm, T* __restrict BRe, T* __restrict BIm, const T* __restrict WRe,
            const T* __restrict WIm, size_t Len) {
    for (size_t r = 0; r < Len; ++r) {
        const T Tr = WRe[r] * BRe[r] - WIm[r] * BIm[r];
        const T Ti = WRe[r] * BIm[r] + WIm[r] * BRe[r];
        const T Ar = ARe[r], Ai = AIm[r];
        BRe[r] = Ar - Tr;
        BIm[r] = Ai - Ti;
        ARe[r] = Ar + Tr;
        AIm[r] = Ai + Ti;
    }
}

// Two stages at once on the quarters A, B, C, D of a group of 4H points: stage s pairs (A, B)
// and (C, D) with twiddle W1; stage s+1 pairs (A, C) with W2 and (B, D) with W2*(-j). One pass
// over memory instead of two.
template <class T>
void Radix4(T* __restrict ARe, T* __restrict AIm, T* __restrict BRe, T* __restrict BIm, T* __restrict CRe,
            T* __restrict CIm, T* __restrict DRe, T* __restrict DIm, const T* __restrict W1Re,
            const T* __restrict W1Im, const T* __restrict W2Re, const T* __restrict W2Im, size_t Len) {
    for (size_t r = 0; r < Len; ++r) {
        const T Tr = W1Re[r] * BRe[r] - W1Im[r] * BIm[r];
        const T Ti = W1Re[r] * BIm[r] + W1Im[r] * BRe[r];
        const T Ur = W1Re[r] * DRe[r] - W1Im[r] * DIm[r];
        const T Ui = W1Re[r] * DIm[r] + W1Im[r] * DRe[r];
        const T A1r = ARe[r] + Tr, A1i = AIm[r] + Ti, B1r = ARe[r] - Tr, B1i = AIm[r] - Ti;
        const T C1r = CRe[r] + Ur, C1i = CIm[r] + Ui, D1r = CRe[r] - Ur, D1i = CIm[r] - Ui;
        const T Vr = W2Re[r] * C1r - W2Im[r] * C1i;
        const T Vi = W2Re[r] * C1i + W2Im[r] * C1r;
        const T Xr = W2Re[r] * D1i + W2Im[r] * D1r;  // (-j) * W2 * D1
        const T Xi = -(W2Re[r] * D1r - W2Im[r] * D1i);
        ARe[r] = A1r + Vr;
        AIm[r] = A1i + Vi;
        CRe[r] = A1r - Vr;
        CIm[r] = A1i - Vi;
        BRe[r] = B1r + Xr;
        BIm[r] = B1i + Xi;
        DRe[r] = B1r - Xr;
        DIm[r] = B1i - Xi;
    }
}

// The radix-2 stage over all groups; Len is a constant where the group is short, so the compiler
// turns each group into straight vector code.
template <class T, size_t Fixed = 0>
void Radix2Stage(T* Re, T* Im, size_t N, size_t H, const T* WRe, const T* WIm, size_t J0, size_t Len) {
    if (Fixed) Len = Fixed;
    for (size_t k0 = 0; k0 < N; k0 += 2 * H) {
        T* A = Re + k0 + J0;
        T* Ai = Im + k0 + J0;
        Radix2(A, Ai, A + H, Ai + H, WRe, WIm, Len);
    }
}

template <class T, size_t Fixed = 0>
void Radix4Stage(T* Re, T* Im, size_t N, size_t H, const T* W1Re, const T* W1Im, const T* W2Re, const T* W2Im,
                 size_t J0, size_t Len) {
    if (Fixed) Len = Fixed;
    for (size_t k0 = 0; k0 < N; k0 += 4 * H) {
        T* A = Re + k0 + J0;
        T* Ai = Im + k0 + J0;
        Radix4(A, Ai, A + H, Ai + H, A + 2 * H, Ai + 2 * H, A + 3 * H, Ai + 3 * H, W1Re, W1Im, W2Re, W2Im, Len);
    }
}

// e^(+j*2*pi*r/2^s) for r below min(2^(s-1), TwiddleChunk), in double, stage by stage: the even
// entries are the previous stage's, the odd ones one step of the stage further. The step comes
// from the caller's tables, made unit length so that rounding in a single-precision table
// cannot make the twiddles drift in magnitude.
struct Twiddles {
    double Re[TwiddleChunk], Im[TwiddleChunk];
    int32_t Stage = 2;
    double StepRe = 0.0, StepIm = 1.0;  // the current stage's step

    Twiddles() {
        Re[0] = 1.0;
        Im[0] = 0.0;
        Re[1] = 0.0;
        Im[1] = 1.0;
    }
    template <class T>
    void Next(const T* CosTable, const T* SinTable) {
        ++Stage;
        double C = CosTable[Stage], S = SinTable[Stage];
        const double Len = std::hypot(C, S);
        if (Len > 0.0) {
            C /= Len;
            S /= Len;
        }
        StepRe = C;
        StepIm = S;
        const size_t Have = std::min(size_t(1) << (Stage - 1), TwiddleChunk);
        for (size_t q = Have; q-- > 1;) {  // downwards: the previous stage's entries are read first
            const double Pr = Re[q / 2], Pi = Im[q / 2];
            if (q % 2 == 0) {
                Re[q] = Pr;
                Im[q] = Pi;
            } else {
                Re[q] = Pr * C - Pi * S;
                Im[q] = Pr * S + Pi * C;
            }
        }
    }
    // The step raised to the power TwiddleChunk: from one chunk of twiddles to the next.
    void ChunkStep(double& OutRe, double& OutIm) const {
        OutRe = StepRe;
        OutIm = StepIm;
        for (size_t p = 1; p < TwiddleChunk; p *= 2) {
            const double Sr = OutRe * OutRe - OutIm * OutIm;
            OutIm = 2.0 * OutRe * OutIm;
            OutRe = Sr;
        }
    }
};

// Forward twiddles of one chunk: conj(Base[r] * A), in the element type.
template <class T>
void ChunkTwiddles(const double* BaseRe, const double* BaseIm, double Ar, double Ai, T* WRe, T* WIm, size_t Len) {
    for (size_t r = 0; r < Len; ++r) {
        WRe[r] = static_cast<T>(BaseRe[r] * Ar - BaseIm[r] * Ai);
        WIm[r] = static_cast<T>(-(BaseRe[r] * Ai + BaseIm[r] * Ar));
    }
}

// Twiddles of the stages up to TableOrder, worked out once per stage and kept: entry 2^(t-1) + r
// holds e^(-j*2*pi*r/2^t) for r below 2^(t-1), so each stage reads its twiddles in order (and
// stage t+1's first half is the second twiddle set of a radix-4 pass over stages t, t+1).
// Static storage: the library allocates nothing; untouched pages of a larger order cost nothing.
constexpr int32_t TableOrder = 16;

template <class T>
struct StageTables {
    T Re[size_t(1) << TableOrder], Im[size_t(1) << TableOrder];
    std::atomic<bool> Ready[TableOrder + 1] = {};
    std::mutex Filling;

    // The twiddles of stage t (2^(t-1) values from the returned offset); made on first use.
    size_t Stage(int32_t t) {
        const size_t From = size_t(1) << (t - 1);
        if (Ready[t].load(std::memory_order_acquire)) return From;
        std::lock_guard<std::mutex> Lock(Filling);
        if (!Ready[t].load(std::memory_order_relaxed)) {
            const double Step = TwoPi / static_cast<double>(size_t(1) << t);
            for (size_t r = 0; r < From; ++r) {
                Re[From + r] = static_cast<T>(std::cos(Step * static_cast<double>(r)));
                Im[From + r] = static_cast<T>(-std::sin(Step * static_cast<double>(r)));
            }
            Ready[t].store(true, std::memory_order_release);
        }
        return From;
    }
};

template <class T>
StageTables<T>& TablesOf() {
    static StageTables<T> Tables;
    return Tables;
}

// Decimation in time: bit reversal fused with the first two stages, then the remaining stages
// in pairs (radix 4), with one radix-2 stage first when their number is odd.
template <class T>
void Fft(const T* InRe, const T* InIm, T* OutRe, T* OutIm, int32_t Points, int32_t Order, const int32_t* Rev,
         const T* CosTable, const T* SinTable) {
    if (!ValidSize(Points, Order)) return;
    const size_t N = static_cast<size_t>(Points);
    if (Order < 2) {
        const T X0r = InRe[0], X0i = InIm[0];
        if (Order == 0) {
            OutRe[0] = X0r;
            OutIm[0] = X0i;
            return;
        }
        const T X1r = InRe[1], X1i = InIm[1];
        OutRe[0] = X0r + X1r;
        OutIm[0] = X0i + X1i;
        OutRe[1] = X0r - X1r;
        OutIm[1] = X0i - X1i;
        return;
    }
    const bool InPlaceRe = OutRe == InRe, InPlaceIm = OutIm == InIm;
    if (InPlaceRe || InPlaceIm) {
        if (InPlaceRe) BitReverseInPlace(OutRe, N, Rev);
        else for (size_t i = 0; i < N; ++i) OutRe[i] = InRe[static_cast<size_t>(Rev[i]) & (N - 1)];
        if (InPlaceIm) BitReverseInPlace(OutIm, N, Rev);
        else for (size_t i = 0; i < N; ++i) OutIm[i] = InIm[static_cast<size_t>(Rev[i]) & (N - 1)];
        FirstStages(OutRe, OutIm, OutRe, OutIm, N, static_cast<const int32_t*>(nullptr));
    } else {
#if defined(__SSE2__)
        if constexpr (std::is_same_v<T, float>) {
            if (N >= 16) FirstStagesReversed(InRe, InIm, OutRe, OutIm, N, Rev);
            else FirstStages(InRe, InIm, OutRe, OutIm, N, Rev);
        } else {
            FirstStages(InRe, InIm, OutRe, OutIm, N, Rev);
        }
#else
        FirstStages(InRe, InIm, OutRe, OutIm, N, Rev);
#endif
    }
    T* Re = OutRe;
    T* Im = OutIm;

    Twiddles Base;
    T W1Re[TwiddleChunk], W1Im[TwiddleChunk], W2Re[TwiddleChunk], W2Im[TwiddleChunk];
    int32_t s = 3;
    if ((Order - 2) % 2 == 1) {  // stage 3 on its own: groups of 8, twiddles 0 to 3
        Base.Next(CosTable, SinTable);
        ChunkTwiddles(Base.Re, Base.Im, 1.0, 0.0, W1Re, W1Im, 4);
        Radix2Stage<T, 4>(Re, Im, N, 4, W1Re, W1Im, 0, 4);
        s = 4;
    }
    if (Order <= TableOrder) {
        StageTables<T>& Tb = TablesOf<T>();
        for (; s < Order; s += 2) {
            const size_t H = size_t(1) << (s - 1);
            const size_t A = Tb.Stage(s), B = Tb.Stage(s + 1);
            const T *W1r = Tb.Re + A, *W1i = Tb.Im + A, *W2r = Tb.Re + B, *W2i = Tb.Im + B;
            switch (H) {
                case 4: Radix4Stage<T, 4>(Re, Im, N, H, W1r, W1i, W2r, W2i, 0, 4); break;
                case 8: Radix4Stage<T, 8>(Re, Im, N, H, W1r, W1i, W2r, W2i, 0, 8); break;
                case 16: Radix4Stage<T, 16>(Re, Im, N, H, W1r, W1i, W2r, W2i, 0, 16); break;
                default: Radix4Stage<T>(Re, Im, N, H, W1r, W1i, W2r, W2i, 0, H); break;
            }
        }
        return;
    }
    // Longer transforms work their twiddles out chunk by chunk from the caller's tables.
    for (; s < Order; s += 2) {
        const size_t H = size_t(1) << (s - 1);
        const size_t Len = std::min(H, TwiddleChunk);
        Base.Next(CosTable, SinTable);  // stage s
        double B1Re[TwiddleChunk], B1Im[TwiddleChunk];
        std::copy(Base.Re, Base.Re + Len, B1Re);
        std::copy(Base.Im, Base.Im + Len, B1Im);
        double Step1Re, Step1Im, Step2Re, Step2Im;
        Base.ChunkStep(Step1Re, Step1Im);
        Base.Next(CosTable, SinTable);  // stage s+1
        Base.ChunkStep(Step2Re, Step2Im);
        double A1r = 1.0, A1i = 0.0, A2r = 1.0, A2i = 0.0;  // rotation of the chunk's first twiddle
        for (size_t J0 = 0; J0 < H; J0 += Len) {
            ChunkTwiddles(B1Re, B1Im, A1r, A1i, W1Re, W1Im, Len);
            ChunkTwiddles(Base.Re, Base.Im, A2r, A2i, W2Re, W2Im, Len);
            switch (H) {
                case 4: Radix4Stage<T, 4>(Re, Im, N, H, W1Re, W1Im, W2Re, W2Im, 0, 4); break;
                case 8: Radix4Stage<T, 8>(Re, Im, N, H, W1Re, W1Im, W2Re, W2Im, 0, 8); break;
                case 16: Radix4Stage<T, 16>(Re, Im, N, H, W1Re, W1Im, W2Re, W2Im, 0, 16); break;
                default: Radix4Stage<T>(Re, Im, N, H, W1Re, W1Im, W2Re, W2Im, J0, Len); break;
            }
            double Nr = A1r * Step1Re - A1i * Step1Im;
            A1i = A1r * Step1Im + A1i * Step1Re;
            A1r = Nr;
            Nr = A2r * Step2Re - A2i * Step2Im;
            A2i = A2r * Step2Im + A2i * Step2Re;
            A2r = Nr;
        }
    }
}

// Butterflies of the split stage for bins k = k0 .. k0+Len-1: Lo holds bins k, Up bins M+k,
// Mir bins M-k and Top bins N-k, the last two from their highest bin downwards. The four ranges
// never overlap.
template <class T>
void SplitChunk(T* __restrict LoRe, T* __restrict LoIm, T* __restrict UpRe, T* __restrict UpIm,
                T* __restrict MirRe, T* __restrict MirIm, T* __restrict TopRe, T* __restrict TopIm,
                const T* __restrict Wr, const T* __restrict Wi, size_t Len) {
    const size_t Last = Len - 1;
    for (size_t r = 0; r < Len; ++r) {
        const T Ar = LoRe[r], Ai = LoIm[r], Br = MirRe[Last - r], Bi = MirIm[Last - r];
        const T Er = T(0.5) * (Ar + Br), Ei = T(0.5) * (Ai - Bi);
        const T Or = T(0.5) * (Ai + Bi), Oi = T(-0.5) * (Ar - Br);
        const T Tr = Wr[r] * Or + Wi[r] * Oi;  // (cos - j sin) * O
        const T Ti = Wr[r] * Oi - Wi[r] * Or;
        LoRe[r] = Er + Tr;
        LoIm[r] = Ei + Ti;
        UpRe[r] = Er - Tr;
        UpIm[r] = Ei - Ti;
        TopRe[Last - r] = Er + Tr;
        TopIm[Last - r] = -(Ei + Ti);
        MirRe[Last - r] = Er - Tr;
        MirIm[Last - r] = -(Ei - Ti);
    }
}

// The split stage, in place. With M = N/2 and Z the half-length transform, E[k] =
// (Z[k] + conj Z[M-k])/2 and O[k] = (Z[k] - conj Z[M-k])/(2j) are the transforms of the even and
// odd samples; X[k] = E[k] + W^k O[k] and X[k+M] = E[k] - W^k O[k], W = e^(-j*2*pi/N). Bins k
// and M-k are read together and give X at k, M-k, M+k and N-k, so nothing is read after it has
// been overwritten.
template <class T>
void RealSplit(T* Re, T* Im, int32_t Points, int32_t Order) {
    if (Order < 1 || !ValidSize(Points, Order)) return;
    const size_t N = static_cast<size_t>(Points);
    const size_t M = N / 2;
    const double Z0r = Re[0], Z0i = Im[0];
    Re[0] = static_cast<T>(Z0r + Z0i);
    Im[0] = 0;
    Re[M] = static_cast<T>(Z0r - Z0i);
    Im[M] = 0;
    if (M < 2) return;
    const size_t Q = M / 2;
    {
        const T Zr = Re[Q], Zi = Im[Q];  // W^(N/4) = -j
        Re[Q] = Zr;
        Im[Q] = -Zi;
        Re[M + Q] = Zr;
        Im[M + Q] = Zi;
    }
    if (Order <= TableOrder) {
        // The twiddles W^k are the kept ones of the transform's last stage (cos, -sin).
        StageTables<T>& Tb = TablesOf<T>();
        const size_t From = Tb.Stage(Order);
        constexpr size_t Chunk = 256;
        T Wi[Chunk];
        for (size_t k0 = 1; k0 < Q; k0 += Chunk) {
            const size_t Len = std::min(Chunk, Q - k0);
            for (size_t r = 0; r < Len; ++r) Wi[r] = -Tb.Im[From + k0 + r];
            const size_t Last = Len - 1;
            SplitChunk(Re + k0, Im + k0, Re + M + k0, Im + M + k0, Re + (M - k0 - Last), Im + (M - k0 - Last),
                       Re + (N - k0 - Last), Im + (N - k0 - Last), Tb.Re + From + k0, Wi, Len);
        }
        return;
    }
    // Twiddles for a chunk of bins at a time: four interleaved rotations keep the recurrence
    // from being one long chain, and in double its rounding stays far below single precision.
    // The butterflies then run as a plain loop the compiler can vectorise.
    constexpr size_t Chunk = 256;
    T Wr[Chunk], Wi[Chunk];
    const double Theta = TwoPi / static_cast<double>(N);
    double Rr[4], Ri[4];
    for (int q = 0; q < 4; ++q) {
        Rr[q] = std::cos((q + 1) * Theta);
        Ri[q] = std::sin((q + 1) * Theta);
    }
    const double S4r = std::cos(4 * Theta), S4i = std::sin(4 * Theta);
    for (size_t k0 = 1; k0 < Q; k0 += Chunk) {
        const size_t Len = std::min(Chunk, Q - k0);
        for (size_t r = 0; r < Len; r += 4) {
            for (int q = 0; q < 4; ++q) {
                Wr[r + q] = static_cast<T>(Rr[q]);
                Wi[r + q] = static_cast<T>(Ri[q]);
                const double Nr = Rr[q] * S4r - Ri[q] * S4i;
                Ri[q] = Rr[q] * S4i + Ri[q] * S4r;
                Rr[q] = Nr;
            }
        }
        const size_t Last = Len - 1;
        SplitChunk(Re + k0, Im + k0, Re + M + k0, Im + M + k0, Re + (M - k0 - Last), Im + (M - k0 - Last),
                   Re + (N - k0 - Last), Im + (N - k0 - Last), Wr, Wi, Len);
    }
}

template <class T>
void NegFreq(T* Re, T* Im, int32_t Order) {
    if (!ValidOrder(Order)) return;
    const size_t N = size_t(1) << Order;
    for (size_t k = 1; k < N / 2; ++k) {
        Re[N - k] = Re[k];
        Im[N - k] = -Im[k];
    }
}

template <class T>
void SinCosTable(T* SinTable, T* CosTable, int32_t Order) {
    if (!ValidOrder(Order)) return;
    for (int32_t s = 0; s <= Order; ++s) {
        double Si, Co;
        switch (s) {  // the exact values where the library sine and cosine leave a residue
            case 0: Si = 0.0; Co = 1.0; break;
            case 1: Si = 0.0; Co = -1.0; break;
            case 2: Si = 1.0; Co = 0.0; break;
            default: {
                const double Angle = std::ldexp(TwoPi, -s);
                Si = std::sin(Angle);
                Co = std::cos(Angle);
            }
        }
        SinTable[s] = static_cast<T>(Si);
        CosTable[s] = static_cast<T>(Co);
    }
}

template <class T>
void CartToPolar(const T* Re, const T* Im, T* Mag, T* Phase, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) {
        const T R = Re[i], I = Im[i];
        if constexpr (sizeof(T) < sizeof(double)) {  // squares of singles cannot overflow a double
            Mag[i] = static_cast<T>(std::sqrt(double(R) * R + double(I) * I));
        } else {
            Mag[i] = std::hypot(R, I);
        }
        Phase[i] = std::atan2(I, R);
    }
}

template <class T>
void ConvolveCart(const T* FilterRe, const T* FilterIm, T* DataRe, T* DataIm, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) {
        const T Dr = DataRe[i], Di = DataIm[i], Fr = FilterRe[i], Fi = FilterIm[i];
        DataRe[i] = Dr * Fr - Di * Fi;
        DataIm[i] = Dr * Fi + Di * Fr;
    }
}

// The transforms are built twice, for plain x86-64 and for AVX2, and the loader picks the one the
// processor runs: twice the butterflies per instruction where it can.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ORVIK_FFT_CLONES __attribute__((target_clones("avx2", "default"), flatten))
#else
#define ORVIK_FFT_CLONES
#endif

ORVIK_FFT_CLONES void FftSingle(const float* InRe, const float* InIm, float* OutRe, float* OutIm, int32_t Points,
                                int32_t Order, const int32_t* Rev, const float* CosTable, const float* SinTable) {
    Fft(InRe, InIm, OutRe, OutIm, Points, Order, Rev, CosTable, SinTable);
}

ORVIK_FFT_CLONES void FftDouble(const double* InRe, const double* InIm, double* OutRe, double* OutIm,
                                int32_t Points, int32_t Order, const int32_t* Rev, const double* CosTable,
                                const double* SinTable) {
    Fft(InRe, InIm, OutRe, OutIm, Points, Order, Rev, CosTable, SinTable);
}

ORVIK_FFT_CLONES void RealSplitSingle(float* Re, float* Im, int32_t Points, int32_t Order) {
    RealSplit(Re, Im, Points, Order);
}

ORVIK_FFT_CLONES void MagnitudeSingle(const float* Re, const float* Im, float* Dst, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) {
        const double R = Re[i], I = Im[i];
        Dst[i] = static_cast<float>(std::sqrt(R * R + I * I));
    }
}

ORVIK_FFT_CLONES void NegFreqSingle(float* Re, float* Im, int32_t Order) { NegFreq(Re, Im, Order); }

ORVIK_FFT_CLONES void ConvolveCartSingle(const float* FilterRe, const float* FilterIm, float* DataRe, float* DataIm,
                                         int32_t Count) {
    ConvolveCart(FilterRe, FilterIm, DataRe, DataIm, Count);
}

}  // namespace

extern "C" void MakeReverseBitsLUT(int32_t* Table, int32_t Order) {
    if (!ValidOrder(Order)) return;
    Table[0] = 0;
    const uint32_t N = uint32_t(1) << Order;
    for (uint32_t i = 1; i < N; ++i)
        Table[i] = static_cast<int32_t>((static_cast<uint32_t>(Table[i >> 1]) >> 1) | ((i & 1u) << (Order - 1)));
}

extern "C" void MakeSinCosLUT_S(float* SinTable, float* CosTable, int32_t Order) {
    SinCosTable(SinTable, CosTable, Order);
}

extern "C" void MakeSinCosLUT_D(double* SinTable, double* CosTable, int32_t Order) {
    SinCosTable(SinTable, CosTable, Order);
}

extern "C" void FFT_S_2(const float* InRe, const float* InIm, float* OutRe, float* OutIm, int32_t Points,
                        int32_t Order, const int32_t* BitRevTable, const float* CosTable, const float* SinTable) {
    FftSingle(InRe, InIm, OutRe, OutIm, Points, Order, BitRevTable, CosTable, SinTable);
}

extern "C" void FFT_D_2(const double* InRe, const double* InIm, double* OutRe, double* OutIm, int32_t Points,
                        int32_t Order, const int32_t* BitRevTable, const double* CosTable, const double* SinTable) {
    FftDouble(InRe, InIm, OutRe, OutIm, Points, Order, BitRevTable, CosTable, SinTable);
}

extern "C" void FFT_Real_S_1(float* Re, float* Im, int32_t Points, int32_t Order) {
    RealSplitSingle(Re, Im, Points, Order);
}

extern "C" void FFT_Real_D_1(double* Re, double* Im, int32_t Points, int32_t Order) {
    RealSplit(Re, Im, Points, Order);
}

extern "C" void MakeNegFreq_S_1_P(float* Re, float* Im, int32_t Order) { NegFreqSingle(Re, Im, Order); }

extern "C" void MakeNegFreq_D_1_P(double* Re, double* Im, int32_t Order) { NegFreq(Re, Im, Order); }

extern "C" void CartToPolar_S_2(const float* Re, const float* Im, float* Mag, float* Phase, int32_t Count) {
    CartToPolar(Re, Im, Mag, Phase, Count);
}

extern "C" void CartToPolar_D_2(const double* Re, const double* Im, double* Mag, double* Phase, int32_t Count) {
    CartToPolar(Re, Im, Mag, Phase, Count);
}

extern "C" void PolarToCart_S_2(const float* Mag, const float* Phase, float* Re, float* Im, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) {
        const double M = Mag[i], P = Phase[i];
        Re[i] = static_cast<float>(M * std::cos(P));
        Im[i] = static_cast<float>(M * std::sin(P));
    }
}

extern "C" void PowerSpectrum_S_2(const float* Re, const float* Im, float* Dst, int32_t Count) {
    MagnitudeSingle(Re, Im, Dst, Count);
}

extern "C" void Filter_S_Cart_2(const float* RealIn, const float* IMagIn, const float* FilterRe,
                                const float* FilterIm, float* RealOut, float* IMagOut, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) {
        const float Dr = RealIn[i], Di = IMagIn[i], Fr = FilterRe[i], Fi = FilterIm[i];
        RealOut[i] = Dr * Fr - Di * Fi;
        IMagOut[i] = Dr * Fi + Di * Fr;
    }
}

extern "C" void Convolve_Cart_S_2(const float* FilterRe, const float* FilterIm, float* DataRe, float* DataIm,
                                  int32_t Count) {
    ConvolveCartSingle(FilterRe, FilterIm, DataRe, DataIm, Count);
}

extern "C" void Convolve_Cart_D_2(const double* FilterRe, const double* FilterIm, double* DataRe, double* DataIm,
                                  int32_t Count) {
    ConvolveCart(FilterRe, FilterIm, DataRe, DataIm, Count);
}
