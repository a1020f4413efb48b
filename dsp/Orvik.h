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
// One row per exported routine: ROW(Name, ReturnType, ParameterTypes...). The table and the
// binding are generated from these rows.
#define ORVIK_DLL_ROUTINES(ROW)                 \
    ROW(InitDDS, void, int32_t, int32_t, int32_t)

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
