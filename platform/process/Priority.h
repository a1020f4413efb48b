#pragma once
// Process priority classes over nice levels. Nothing here uses a real-time scheduler.
//
// An unprivileged process may raise its nice value but not lower it again beyond the
// RLIMIT_NICE floor, so a class switch that could not be undone later (the receiver going to
// "Idle" on Off and back to "Realtime" on On) is refused unless the caller allows it: the
// process then stays where it is. Each call reports what it applied.
#include <cstdint>

namespace plat {

// The class values the program stores ("RunPriority"): the Windows priority class numbers.
enum class PriorityClass : int32_t {
    Idle = 64,
    BelowNormal = 16384,
    Normal = 32,
    AboveNormal = 32768,
    High = 128,
    Realtime = 256,
};

// False for a number that names no class.
bool PriorityClassFromValue(int32_t Value, PriorityClass& Class);

// The nice level a class asks for: Idle 19, BelowNormal 10, Normal 0, AboveNormal -5,
// High -10, Realtime -20 (the highest priority nice allows; limited by LowestAllowedNice).
int NiceForClass(PriorityClass Class);

// The decision, without touching the process: the nice level to set, given the current
// level, the lowest level this process may set (see LowestAllowedNice) and whether an
// irreversible raise is allowed. Requests below the floor are limited to it; a raise from a
// level below the floor (one we could not come back to) is refused unless allowed.
int PlanNice(PriorityClass Class, int CurrentNice, int LowestAllowed, bool AllowIrreversible);

// -20 with CAP_SYS_NICE, else 20 - RLIMIT_NICE (20 when the limit is 0: no lowering at all).
int LowestAllowedNice();

// The calling process's nice level.
int CurrentNice();

struct PriorityResult {
    bool Ok = false;      // the planned level is in effect
    int RequestedNice = 0;
    int AppliedNice = 0;  // the level now in effect (unchanged on failure)
    bool Limited = false; // the class could not be had in full (floor, or a refused raise)
};

// Sets the process to the class as far as PlanNice allows, on every thread of the process
// (nice is per thread on Linux).
PriorityResult SetPriorityClass(PriorityClass Class, bool AllowIrreversible = false);

}  // namespace plat
