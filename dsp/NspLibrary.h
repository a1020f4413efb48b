#pragma once
// Module Orvik: the binding of the optional fast library ("nsp.dll", libnsp.so in the program
// folder). It is loaded on first use, and only once the probe has accepted it
// (SPLAvailable); right after loading, the binding has it make its transform plans up to
// NSP_MAX_ORDER, so no transform ever plans or allocates.
#include <cstdint>
#include <optional>
#include <type_traits>

#include "platform/fastdsp/Nsp.h"

namespace Orvik {

// One row per routine bound by name; the types come from the library's own declarations.
#define ORVIK_NSP_ROUTINES(ROW) \
    ROW(nspInitPlans)           \
    ROW(nspwbCopy)              \
    ROW(nspsbCopy)              \
    ROW(nspwbZero)              \
    ROW(nspsbZero)              \
    ROW(nspsbrCartToPolar)      \
    ROW(nspdbrCartToPolar)      \
    ROW(nspsbrPowerSpectr)      \
    ROW(nspsbSqrt1)             \
    ROW(nspsbMpy1)              \
    ROW(nspsbMpy2)              \
    ROW(nspsbMpy3)              \
    ROW(nspsbAdd2)              \
    ROW(nspsMax)                \
    ROW(nspsMin)                \
    ROW(nspcrFftNip)            \
    ROW(nspzrFftNip)

struct NspRoutines {
#define ORVIK_NSP_FIELD(Name) decltype(&::Name) Name = nullptr;
    ORVIK_NSP_ROUTINES(ORVIK_NSP_FIELD)
#undef ORVIK_NSP_FIELD
};

// The bound routines; a member stays null when the library or that routine is missing.
const NspRoutines& Nsp();

// Loads and binds the fast library once SPLAvailable is True; later calls return that first
// outcome. While SPLAvailable is False nothing is tried and the result is false, so a call
// before the probe does not settle the outcome.
bool LoadNspLibrary();
// True once the library has been loaded (the tests check that a route never touched it).
bool NspLibraryLoaded();
// The highest transform order with plans ready; -1 when none (or not loaded).
int32_t NspPlansReadyTo();
// Unbinds and unloads, so the next use loads again (the tests use it between cases).
void UnloadNspLibrary();

// Calls a bound routine, loading the library on first use. When the library or the routine
// is missing nothing is called and the call fails: false for a routine returning void (true
// when it ran), otherwise an empty optional.
template <class Fn, class... Args>
auto NspCall(Fn NspRoutines::*Routine, Args... Arguments) {
    using Ret = decltype((*(Nsp().*Routine))(Arguments...));
    Fn Target = LoadNspLibrary() ? Nsp().*Routine : nullptr;
    if constexpr (std::is_void_v<Ret>) {
        if (!Target) return false;
        Target(Arguments...);
        return true;
    } else {
        if (!Target) return std::optional<Ret>();
        return std::optional<Ret>(Target(Arguments...));
    }
}

// The forward complex transforms, unscaled, on separate real and imaginary arrays of
// 2^Order points; the outputs may be the inputs, which are left unchanged. False, with
// nothing written, when the library or routine is missing or Order has no plan.
bool NspFftS(const float* InRe, const float* InIm, float* OutRe, float* OutIm, int32_t Order);
bool NspFftD(const double* InRe, const double* InIm, double* OutRe, double* OutIm, int32_t Order);

}  // namespace Orvik
