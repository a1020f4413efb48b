/*
 * Implements the vector routines and complex FFTs that the program binds by name. Most of the
 * routines are stateless loops over caller memory; the transforms share two static plan sets, one
 * for each precision. nspInitPlans fills those sets order by order, and a later transform only
 * checks that its order is ready, packs the split input into the plan's buffer, executes, and
 * unpacks the result. A transform before that call, or of an order that was not prepared, is
 * refused. The plan buffers are shared between calls, which is why one thread at a time may use
 * them.
 */
#include "platform/fastdsp/Nsp.h"

#include <dlfcn.h>
#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// The packing around FFTW and the block routines run on thousands of values per call: built for
// plain x86-64 and for AVX2, the loader picks the one the processor runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define NSP_BLOCK_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define NSP_BLOCK_CLONES
#endif

// Interleaves split arrays into FFTW's complex layout: Re {1, 2} and Im {3, 4} become {1, 3, 2,
// 4}. Out needs room for 2 * N values. __restrict promises that Out overlaps neither input, which
// holds because it is a plan's own work area.
template <class Real>
void Pack(const Real* __restrict Re, const Real* __restrict Im, Real* __restrict Out, int N) {
    for (int i = 0; i < N; ++i) {
        Out[2 * i] = Re[i];
        Out[2 * i + 1] = Im[i];
    }
}

template <class Real>
void Unpack(const Real* __restrict In, Real* __restrict Re, Real* __restrict Im, int N) {
    for (int i = 0; i < N; ++i) {
        Re[i] = In[2 * i];
        Im[i] = In[2 * i + 1];
    }
}

NSP_BLOCK_CLONES void PackSingle(const float* Re, const float* Im, float* Out, int N) { Pack(Re, Im, Out, N); }
NSP_BLOCK_CLONES void UnpackSingle(const float* In, float* Re, float* Im, int N) { Unpack(In, Re, Im, N); }
// Overloads on the sample type let PlanSet call one name: float goes to the processor-specific
// clones, double straight to the template.
void PackBlock(const float* Re, const float* Im, float* Out, int N) { PackSingle(Re, Im, Out, N); }
void UnpackBlock(const float* In, float* Re, float* Im, int N) { UnpackSingle(In, Re, Im, N); }
void PackBlock(const double* Re, const double* Im, double* Out, int N) { Pack(Re, Im, Out, N); }
void UnpackBlock(const double* In, double* Re, double* Im, int N) { Unpack(In, Re, Im, N); }

// Has no __restrict, since the caller may pass the same vector as Src and Dst, which doubles it.
NSP_BLOCK_CLONES void AddBlock(const float* Src, float* Dst, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Dst[i] += Src[i];
}

NSP_BLOCK_CLONES void ScaleBlock(float Value, float* Vec, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Vec[i] *= Value;
}

// FFTW's single and double interfaces under one name each.
template <class Real>
struct Fftw;

template <>
struct Fftw<float> {
    using Plan = fftwf_plan;
    using Complex = fftwf_complex;
    static Complex* Alloc(int N) { return fftwf_alloc_complex(static_cast<size_t>(N)); }
    static void Free(Complex* P) { fftwf_free(P); }
    // The plan is bound to these two arrays, so Execute takes no pointers and both must outlive
    // the plan. FFTW_ESTIMATE picks a plan without timing trial transforms, which keeps the
    // start-up cost low.
    static Plan Make(int N, Complex* In, Complex* Out) {
        return fftwf_plan_dft_1d(N, In, Out, FFTW_FORWARD, FFTW_ESTIMATE);
    }
    static void Execute(Plan P) { fftwf_execute(P); }
    static void Destroy(Plan P) { fftwf_destroy_plan(P); }
};

template <>
struct Fftw<double> {
    using Plan = fftw_plan;
    using Complex = fftw_complex;
    static Complex* Alloc(int N) { return fftw_alloc_complex(static_cast<size_t>(N)); }
    static void Free(Complex* P) { fftw_free(P); }
    static Plan Make(int N, Complex* In, Complex* Out) {
        return fftw_plan_dft_1d(N, In, Out, FFTW_FORWARD, FFTW_ESTIMATE);
    }
    static void Execute(Plan P) { fftw_execute(P); }
    static void Destroy(Plan P) { fftw_destroy_plan(P); }
};

// One plan per order, each with its own aligned interleaved work areas: the caller's split
// arrays are packed in and unpacked out, which also makes any aliasing of the caller's arrays
// harmless and leaves the inputs as they were.
template <class Real>
class PlanSet {
public:
    using Api = Fftw<Real>;

    PlanSet() = default;
    // Entries own plans and buffers through raw pointers; a copy would release them twice.
    PlanSet(const PlanSet&) = delete;
    PlanSet& operator=(const PlanSet&) = delete;
    ~PlanSet() {
        for (Entry& E : Entries) Release(E);
    }

    // The range test comes first so that a bad order from a caller never indexes the array.
    bool Ready(int32_t Order) const { return Order >= 0 && Order <= NSP_MAX_ORDER && Entries[Order].Plan; }

    // Makes the plan for one order, or leaves the entry empty. Ready is also false for an order
    // out of range, so the caller must keep Order within 0 to NSP_MAX_ORDER, as nspInitPlans does.
    // Order 10 gives N = 1024 points, with an input and an output buffer of 1024 complex values
    // each.
    bool Prepare(int32_t Order) {
        if (Ready(Order)) return true;
        Entry& E = Entries[Order];
        const int N = 1 << Order;
        E.In = Api::Alloc(N);
        E.Out = Api::Alloc(N);
        if (E.In && E.Out) E.Plan = Api::Make(N, E.In, E.Out);
        // Covers a failed allocation as well as a failed plan, so no half-built entry survives and
        // a later call can try again.
        if (!E.Plan) Release(E);
        return E.Plan != nullptr;
    }

    // Requires Ready(Order), which Transform checks. The casts view N complex values as 2 * N
    // reals, FFTW's complex type being an array of two.
    void Run(const Real* InRe, const Real* InIm, Real* OutRe, Real* OutIm, int32_t Order) {
        Entry& E = Entries[Order];
        const int N = 1 << Order;
        PackBlock(InRe, InIm, reinterpret_cast<Real*>(E.In), N);
        Api::Execute(E.Plan);
        UnpackBlock(reinterpret_cast<const Real*>(E.Out), OutRe, OutIm, N);
    }

private:
    struct Entry {
        typename Api::Plan Plan = nullptr;
        typename Api::Complex* In = nullptr;
        typename Api::Complex* Out = nullptr;
    };
    // The plan goes before the buffers it refers to. Resetting the entry makes Ready false and a
    // second Release harmless.
    static void Release(Entry& E) {
        if (E.Plan) Api::Destroy(E.Plan);
        if (E.In) Api::Free(E.In);
        if (E.Out) Api::Free(E.Out);
        E = Entry{};
    }
    // One slot per order, 0 to 16, indexed by the order itself.
    std::array<Entry, NSP_MAX_ORDER + 1> Entries{};
};

// Released when the library is unloaded.
PlanSet<float> SinglePlans;
PlanSet<double> DoublePlans;

// FFTW keeps its planner's memory in its own globals and frees it only on a cleanup that would
// also wreck any other user's plans. Once we have planned, FFTW stays loaded, so that this
// memory is not lost when we are unloaded and is reused when we are loaded again.
void KeepFftwLoaded() {
    static bool Kept = false;
    if (Kept) return;
    Kept = true;
    // Single and double precision live in separate FFTW libraries, so one routine of each is used
    // to find its file. RTLD_NOLOAD loads nothing new; it only lets RTLD_NODELETE be set on the
    // copy already in memory.
    for (void* Routine : {reinterpret_cast<void*>(&fftwf_execute), reinterpret_cast<void*>(&fftw_execute)}) {
        Dl_info Info;
        if (dladdr(Routine, &Info) && Info.dli_fname)
            dlopen(Info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

template <class Real>
int32_t Transform(PlanSet<Real>& Plans, const Real* InRe, const Real* InIm, Real* OutRe, Real* OutIm,
                  int32_t Order, int32_t Flag) {
    // Both checks run before anything is written, which keeps the promise that a refused transform
    // leaves the outputs alone.
    if (Flag != NSP_FORWARD || !Plans.Ready(Order)) return -1;
    Plans.Run(InRe, InIm, OutRe, OutIm, Order);
    return 0;
}

template <class Real>
void CartToPolar(const Real* Re, const Real* Im, Real* Mag, Real* Phase, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) {
        // Both parts are read before either result is stored, so Mag and Phase may be the input
        // arrays. For Re = 3 and Im = 4 the results are 5 and about 0.927.
        const Real R = Re[i], I = Im[i];
        Mag[i] = std::sqrt(R * R + I * I);
        Phase[i] = std::atan2(I, R);
    }
}

}  // namespace

extern "C" {

int32_t nspInitPlans(int32_t MaxOrder) {
    // Clamped so that Prepare never sees an order beyond its array; a negative MaxOrder plans
    // nothing.
    const int32_t Last = std::min<int32_t>(MaxOrder, NSP_MAX_ORDER);
    if (Last >= 0) KeepFftwLoaded();
    for (int32_t Order = 0; Order <= Last; ++Order)
        if (!SinglePlans.Prepare(Order) || !DoublePlans.Prepare(Order)) break;
    // Counted from the sets themselves rather than taken from Last: after orders 0 to 10
    // succeeded, a call with 3 still returns 10. Counting stops at the first order lacking either
    // precision, so every order up to the result is usable in both.
    int32_t Ready = -1;
    while (Ready < NSP_MAX_ORDER && SinglePlans.Ready(Ready + 1) && DoublePlans.Ready(Ready + 1)) ++Ready;
    return Ready;
}

void nspwbCopy(const int16_t* Src, int16_t* Dst, int32_t Count) {
    // The test also keeps a negative count from turning into a huge size_t.
    if (Count > 0) std::memmove(Dst, Src, static_cast<size_t>(Count) * sizeof(int16_t));
}

void nspsbCopy(const float* Src, float* Dst, int32_t Count) {
    if (Count > 0) std::memmove(Dst, Src, static_cast<size_t>(Count) * sizeof(float));
}

void nspwbZero(int16_t* Vec, int32_t Count) {
    if (Count > 0) std::memset(Vec, 0, static_cast<size_t>(Count) * sizeof(int16_t));
}

void nspsbZero(float* Vec, int32_t Count) {
    // All-zero bytes are 0.0f in the IEEE format, so memset serves for floats too.
    if (Count > 0) std::memset(Vec, 0, static_cast<size_t>(Count) * sizeof(float));
}

void nspsbrCartToPolar(const float* Re, const float* Im, float* Mag, float* Phase, int32_t Count) {
    CartToPolar(Re, Im, Mag, Phase, Count);
}

void nspdbrCartToPolar(const double* Re, const double* Im, double* Mag, double* Phase, int32_t Count) {
    CartToPolar(Re, Im, Mag, Phase, Count);
}

void nspsbrPowerSpectr(const float* Re, const float* Im, float* Dst, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Dst[i] = Re[i] * Re[i] + Im[i] * Im[i];
}

void nspsbSqrt1(float* Vec, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Vec[i] = std::sqrt(Vec[i]);
}

void nspsbMpy1(float Value, float* Vec, int32_t Count) { ScaleBlock(Value, Vec, Count); }

void nspsbMpy2(const float* Src, float* Dst, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Dst[i] *= Src[i];
}

void nspsbMpy3(const float* A, const float* B, float* Dst, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) Dst[i] = A[i] * B[i];
}

void nspsbAdd2(const float* Src, float* Dst, int32_t Count) { AddBlock(Src, Dst, Count); }

float nspsMax(const float* Vec, int32_t Count) {
    if (Count <= 0) return 0.0f;
    // Starts from the first element, not from 0, so {-3, -1} gives -1. A NaN after the first
    // element is passed over because its comparison is false.
    float Max = Vec[0];
    for (int32_t i = 1; i < Count; ++i) Max = Vec[i] > Max ? Vec[i] : Max;
    return Max;
}

float nspsMin(const float* Vec, int32_t Count) {
    if (Count <= 0) return 0.0f;
    float Min = Vec[0];
    for (int32_t i = 1; i < Count; ++i) Min = Vec[i] < Min ? Vec[i] : Min;
    return Min;
}

int32_t nspcrFftNip(const float* InRe, const float* InIm, float* OutRe, float* OutIm, int32_t Order,
                    int32_t Flag) {
    return Transform(SinglePlans, InRe, InIm, OutRe, OutIm, Order, Flag);
}

int32_t nspzrFftNip(const double* InRe, const double* InIm, double* OutRe, double* OutIm, int32_t Order,
                    int32_t Flag) {
    return Transform(DoublePlans, InRe, InIm, OutRe, OutIm, Order, Flag);
}

}  // extern "C"
