/*
 * Turns a priority class into a nice level and applies it to the threads of the process.
 * SetPriorityClass reads the current level and the lowest one permitted, lets PlanNice decide
 * without side effects, sets the outcome and reads the level back for its report. Lower numbers
 * mean higher priority throughout.
 */
#include "platform/process/Priority.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr int MinNice = -20;
constexpr int MaxNice = 19;

bool HasSysNiceCapability() {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line)) {
        if (Line.rfind("CapEff:", 0) != 0) continue;
        // "CapEff:" is 7 characters long; strtoull skips the blank after it and reads the
        // hexadecimal mask, in which CAP_SYS_NICE is bit 23.
        const unsigned long long Caps = std::strtoull(Line.c_str() + 7, nullptr, 16);
        constexpr int CapSysNice = 23;
        return (Caps >> CapSysNice) & 1ULL;
    }
    return false;
}

bool SetNiceAllThreads(int Nice) {
    bool Ok = ::setpriority(PRIO_PROCESS, 0, Nice) == 0;  // this thread first: it decides the result
    if (DIR* Tasks = ::opendir("/proc/self/task")) {
        while (const dirent* Item = ::readdir(Tasks)) {
            // "." and ".." turn into 0 here and are skipped by the test below.
            const int Tid = std::atoi(Item->d_name);
            if (Tid > 0 && Tid != ::gettid()) ::setpriority(PRIO_PROCESS, static_cast<id_t>(Tid), Nice);
        }
        ::closedir(Tasks);
    }
    return Ok;
}

}  // namespace

bool PriorityClassFromValue(int32_t Value, PriorityClass& Class) {
    switch (static_cast<PriorityClass>(Value)) {
    case PriorityClass::Idle:
    case PriorityClass::BelowNormal:
    case PriorityClass::Normal:
    case PriorityClass::AboveNormal:
    case PriorityClass::High:
    case PriorityClass::Realtime:
        Class = static_cast<PriorityClass>(Value);
        return true;
    }
    return false;
}

int NiceForClass(PriorityClass Class) {
    switch (Class) {
    case PriorityClass::Idle: return 19;
    case PriorityClass::BelowNormal: return 10;
    case PriorityClass::Normal: return 0;
    case PriorityClass::AboveNormal: return -5;
    case PriorityClass::High: return -10;
    case PriorityClass::Realtime: return MinNice;
    }
    return 0;
}

int PlanNice(PriorityClass Class, int Current, int LowestAllowed, bool AllowIrreversible) {
    // A floor of 20, one above the highest nice level, means that no lowering is possible. From
    // level 0, Realtime then stays at 0; with a floor of -5 it reaches -5. Idle from 0 with floor
    // 20 also stays at 0 unless irreversible raises are allowed.
    const int Floor = std::clamp(LowestAllowed, MinNice, MaxNice + 1);
    int Target = std::clamp(NiceForClass(Class), MinNice, MaxNice);
    // Lowering is possible down to the floor, and never needed below the current level's reach.
    if (Target < Current) Target = std::max(Target, std::min(Floor, Current));
    // Raising from below the floor cannot be undone.
    if (Target > Current && Current < Floor && !AllowIrreversible) Target = Current;
    return Target;
}

int LowestAllowedNice() {
    if (HasSysNiceCapability()) return MinNice;
    rlimit Limit{};
    if (::getrlimit(RLIMIT_NICE, &Limit) != 0) return MaxNice + 1;
    if (Limit.rlim_cur == RLIM_INFINITY || Limit.rlim_cur >= 40) return MinNice;
    // A limit of 25 permits levels down to -5; 40 or more covers the whole range.
    return 20 - static_cast<int>(Limit.rlim_cur);
}

int CurrentNice() {
    // -1 is also a valid nice level, so only errno, cleared beforehand, tells a failure apart.
    errno = 0;
    const int Nice = ::getpriority(PRIO_PROCESS, 0);
    return (Nice == -1 && errno != 0) ? 0 : Nice;
}

PriorityResult SetPriorityClass(PriorityClass Class, bool AllowIrreversible) {
    PriorityResult Result;
    const int Current = CurrentNice();
    Result.RequestedNice = NiceForClass(Class);
    const int Target = PlanNice(Class, Current, LowestAllowedNice(), AllowIrreversible);
    Result.Limited = Target != Result.RequestedNice;
    // Staying at the current level counts as success: a refused raise gives Ok together with
    // Limited.
    Result.Ok = Target == Current || SetNiceAllThreads(Target);
    Result.AppliedNice = CurrentNice();
    return Result;
}

}  // namespace plat
