/*
 * Measures elapsed time from two readings of the high-resolution counter, scaled by the frequency
 * read at construction. StartTiming must come before StopTiming, which subtracts the two stored
 * ticks.
 */
#include "frame/Profiler.h"

#include <limits>

#include "frame/core/Format.h"
#include "platform/process/PerfCounter.h"
#include "platform/ui/MsgBox.h"

namespace {

void ReportNoCounter() {
    ui::MsgBox("Your hardware doesn't support a high-resolution performance counter!",
               ui::vbInformation + ui::vbOKOnly);
}

}  // namespace

Profiler::Profiler() {
    if (!plat::QueryPerformanceFrequency(TicksPerSec)) ReportNoCounter();
}

void Profiler::Start() {
    StartTiming();
    StartTime = 0.0;
}

// A failed counter read leaves the tick members as they were.
void Profiler::StartTiming() {
    if (int64_t Now = 0; plat::QueryPerformanceCounter(Now)) StartTick = Now;
}

void Profiler::Stopp() {
    StopTiming();
    EndTime = 0.0;
    Duration = EndTime - StartTime;
    DurationMS = Format(Duration * 1000.0, "#,##0.000 ms");
}

void Profiler::StopTiming() {
    if (int64_t Now = 0; plat::QueryPerformanceCounter(Now)) StopTick = Now;
    int64_t Ticks = 0;
    // The difference is tested for 64-bit overflow first and then for the 32-bit range, so the
    // cast cannot change its value.
    if (!__builtin_sub_overflow(StopTick, StartTick, &Ticks) && Ticks >= std::numeric_limits<int32_t>::min() &&
        Ticks <= std::numeric_limits<int32_t>::max())
        DurationInTicks = static_cast<int32_t>(Ticks);
    if (TicksPerSec != 0)
        Duration = static_cast<double>(DurationInTicks) / static_cast<double>(TicksPerSec) * 1'000'000.0;
}

double Profiler::CPUFreq() {
    // Reads into its own member, so TicksPerSec, which StopTiming divides by, stays untouched.
    if (!plat::QueryPerformanceFrequency(cuFrequency)) ReportNoCounter();
    return static_cast<double>(cuFrequency);
}
