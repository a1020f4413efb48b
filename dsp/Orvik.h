#pragma once
// Module Orvik: the numeric library libOrvik.so ("Orvik.dll" to the program) and the optional
// fast library ("nsp.dll"): the start-up probe of both, and the binding of the library's
// routines.
//
// Only the user-interface thread touches these variables, so they are plain variables.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

namespace Orvik {

// ---- Routing flags -------------------------------------------------------------------------
inline bool SPLEnabled = false;    // route the wrapped operations to the fast library
inline bool SPLAvailable = false;  // the fast library of version "4, 5, 2, 2" was found

// ---- Probe results: empty and 0 until the probe reaches them -------------------------------
inline std::string OrvikDllVersion;  // the library's "FileVersion" text, exactly as stored
inline std::string OrvikDllPath;     // the full path of the library found
inline int32_t OrvikDllMajor = 0;
inline int32_t OrvikDllMinor = 0;
inline int32_t OrvikDllRevision = 0;
inline int32_t OrvikDllBuild = 0;    // start-up wants 330 or more
inline bool DspLibraryPresent = false;  // InitDDS ran

// Looks for both libraries in the program folder and records what it finds above. Shows
// nothing; SPLEnabled and SPLAvailable start False.
void ProbeDspLibraries();

// Passes the three values to the library's InitDDS. DspLibraryPresent tells whether it ran;
// a missing library or routine is not reported otherwise.
void InitDspLibrary(int32_t A, int32_t B, int32_t C);

// ---- Binding of the library's routines -----------------------------------------------------
// One row per exported routine: ROW(Name, ReturnType, ParameterTypes...), with the C signature
// of platform/dsplib/OrvikDsp.h. The table and the binding are generated from these rows.
#define ORVIK_DLL_ROUTINES(ROW)                                                                      \
    ROW(Copy_S, void, const float*, float*, int32_t)                                                 \
    ROW(CopyRev_S, void, const float*, float*, int32_t)                                              \
    ROW(SetMemory_S, void, float*, int32_t, float)                                                   \
    ROW(VectorRamp_S_1, void, float, float, float*, int32_t)                                         \
    ROW(Int16ToFloat_S_2, void, const int16_t*, float*, int32_t)                                     \
    ROW(FloatToInt16_S_2, void, const float*, int16_t*, int32_t)                                     \
    ROW(DoubleToSingle_D_2, void, const double*, float*, int32_t)                                    \
    ROW(Interlace_16_2, void, const int16_t*, const int16_t*, int16_t*, int32_t)                     \
    ROW(DeInterlace_16_2, void, const int16_t*, int16_t*, int16_t*, int32_t)                         \
    ROW(DeInterlace_S_2, void, const float*, float*, float*, int32_t)                                \
    ROW(DeInterlace_D_2, void, const double*, double*, double*, int32_t)                             \
    ROW(Decimate_S_2, void, int32_t, const float*, float*, int32_t)                                  \
    ROW(Add_S_1, void, float, float*, int32_t)                                                       \
    ROW(Add_S_2, void, const float*, float*, int32_t)                                                \
    ROW(Add_S_3, void, const float*, const float*, float*, int32_t)                                  \
    ROW(Add_D_2, void, const double*, double*, int32_t)                                              \
    ROW(Sub_S_3, void, const float*, const float*, float*, int32_t)                                  \
    ROW(Mpy_S_1, void, float, float*, int32_t)                                                       \
    ROW(Mpy_S_2, void, const float*, float*, int32_t)                                                \
    ROW(Mpy_S_3, void, const float*, const float*, float*, int32_t)                                  \
    ROW(Mpy_D_1, void, double, double*, int32_t)                                                     \
    ROW(Mpy_D_2, void, const double*, double*, int32_t)                                              \
    ROW(Negate_S, void, float*, int32_t)                                                             \
    ROW(NegateAndDiv_S_1, void, float, float*, int32_t)                                              \
    ROW(Abs_S_1, void, float*, int32_t)                                                              \
    ROW(Abs_S_2, void, const float*, float*, int32_t)                                                \
    ROW(Sqr_S_1, void, float*, int32_t)                                                              \
    ROW(Sqr_S_2, void, const float*, float*, int32_t)                                                \
    ROW(Log10_S_1, void, float*, int32_t)                                                            \
    ROW(HiThresh_S_1, void, float*, float, float, int32_t)                                           \
    ROW(LowThresh_S_1, void, float*, float, float, int32_t)                                          \
    ROW(Sum_S_1, float, const float*, int32_t)                                                       \
    ROW(Sum_D_1, double, const double*, int32_t)                                                     \
    ROW(Sum_Int16_1, int32_t, const int16_t*, int32_t)                                               \
    ROW(Sum_Int32_1, float, const int32_t*, int32_t)                                                 \
    ROW(SumSqrs_S_1, double, const float*, int32_t)                                                  \
    ROW(MAC_S_2, double, const float*, const float*, int32_t)                                        \
    ROW(MaxValue_S, float, const float*, int32_t)                                                    \
    ROW(MaxValue_16, int16_t, const int16_t*, int32_t)                                               \
    ROW(MaxValueAbs_S, float, const float*, int32_t)                                                 \
    ROW(MinValueAbs_S, float, const float*, int32_t)                                                 \
    ROW(MaxIndex_S, int32_t, const float*, int32_t)                                                  \
    ROW(ShiftRight_S_1, void, float*, int32_t, int32_t)                                              \
    ROW(ShiftVectorRight_S_1, void, float*, int32_t)                                                 \
    ROW(PointAverage_S_2, void, const float*, float*, int32_t, int32_t)                              \
    ROW(WeightedAverage, void, const float*, float*, const float*, int32_t, int32_t)                 \
    ROW(MakeReverseBitsLUT, void, int32_t*, int32_t)                                                 \
    ROW(MakeSinCosLUT_S, void, float*, float*, int32_t)                                              \
    ROW(MakeSinCosLUT_D, void, double*, double*, int32_t)                                            \
    ROW(FFT_S_2, void, const float*, const float*, float*, float*,                                   \
        int32_t, int32_t, const int32_t*, const float*, const float*)                                \
    ROW(FFT_D_2, void, const double*, const double*, double*, double*,                               \
        int32_t, int32_t, const int32_t*, const double*, const double*)                              \
    ROW(FFT_Real_S_1, void, float*, float*, int32_t, int32_t)                                        \
    ROW(FFT_Real_D_1, void, double*, double*, int32_t, int32_t)                                      \
    ROW(MakeNegFreq_S_1_P, void, float*, float*, int32_t)                                            \
    ROW(MakeNegFreq_D_1_P, void, double*, double*, int32_t)                                          \
    ROW(CartToPolar_S_2, void, const float*, const float*, float*, float*, int32_t)                  \
    ROW(CartToPolar_D_2, void, const double*, const double*, double*, double*, int32_t)              \
    ROW(PolarToCart_S_2, void, const float*, const float*, float*, float*, int32_t)                  \
    ROW(PowerSpectrum_S_2, void, const float*, const float*, float*, int32_t)                        \
    ROW(Filter_S_Cart_2, void, const float*, const float*, const float*, const float*,                \
        float*, float*, int32_t)                                                                     \
    ROW(Convolve_Cart_S_2, void, const float*, const float*, float*, float*, int32_t)                \
    ROW(Convolve_Cart_D_2, void, const double*, const double*, double*, double*, int32_t)            \
    ROW(CalcWindowCoeffs_D, void, int32_t, double*, int32_t)                                         \
    ROW(CalcBPFilterCoeffs, void, int32_t, double*, double, double, int32_t)                         \
    ROW(CalcBSFilterCoeffs, void, int32_t, double*, float*, const double*, double, double, int32_t)  \
    ROW(InitDDS, void, int32_t, int32_t, int32_t)                                                    \
    ROW(GenFreq_S, void, double*, double, float*, float*, int32_t)                                   \
    ROW(MixerIQ_S_S_1, void, const float*, float*, float*, int32_t)                                  \
    ROW(sHilbert, void, const float*, const float*, float*, int32_t, int32_t)                        \
    ROW(CallBack, void, void (*)())

struct DllRoutines {
#define ORVIK_DLL_FIELD(Name, Ret, ...) Ret (*Name)(__VA_ARGS__) = nullptr;
    ORVIK_DLL_ROUTINES(ORVIK_DLL_FIELD)
#undef ORVIK_DLL_FIELD
};

// The bound routines; a member stays null when the library or that routine is missing.
const DllRoutines& Dll();

// Loads the library from the program folder and binds every row, once; later calls return
// the first outcome. True when the library is loaded (some routines may still be missing).
bool LoadDspLibrary();
// Unbinds and unloads, so the next call loads again (the tests use it between cases).
void UnloadDspLibrary();

// Calls a bound routine, loading the library on first use. When the library or the routine
// is missing nothing is called and the call fails: for a routine returning void the result is
// false (true when it ran); otherwise an optional holding the routine's result.
template <class Fn, class... Args>
auto DllCall(Fn DllRoutines::*Routine, Args... Arguments) {
    using Ret = decltype((*(Dll().*Routine))(Arguments...));
    Fn Target = LoadDspLibrary() ? Dll().*Routine : nullptr;
    if constexpr (std::is_void_v<Ret>) {
        if (!Target) return false;
        Target(Arguments...);
        return true;
    } else {
        if (!Target) return std::optional<Ret>();
        return std::optional<Ret>(Target(Arguments...));
    }
}

}  // namespace Orvik
