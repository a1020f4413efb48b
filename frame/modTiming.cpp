/*
 * Turns microseconds into counter ticks and spins until they have passed. InitTiming must run
 * first, as it sets the tick rate; longer waits also run a message pump, ui::DoEvents unless
 * SetMessagePump gave another.
 */
#include "frame/modTiming.h"

#include <cmath>
#include <utility>

#include "platform/process/PerfCounter.h"
#include "platform/ui/Pump.h"

namespace modTiming {

namespace {

std::function<void()> MessagePump;

void Pump() {
    if (MessagePump) MessagePump();
    else ui::DoEvents();
}

}  // namespace

void InitTiming() {
    int64_t Frequency = 0;
    if (!plat::QueryPerformanceFrequency(Frequency)) Frequency = 0;
    // A counter of 10,000,000 ticks a second gives 10. One of 500,000 or fewer rounds to 0, which
    // makes every wait empty.
    TicksPerMicrosecond = static_cast<int32_t>(std::nearbyint(static_cast<double>(Frequency) / 1'000'000.0));
}

void DelayMicroseconds(float Microseconds) {
    int64_t Start = 0, Current = 0;
    if (!plat::QueryPerformanceCounter(Start)) return;  // no counter: every wait is empty
    // Negative, not-a-number and absurdly long requests: no wait, or the longest one.
    const double TargetTicks = std::nearbyint(static_cast<double>(Microseconds) * TicksPerMicrosecond);
    // Written as a negated comparison so that not-a-number returns here too.
    if (!(TargetTicks > 0.0)) return;
    const int64_t Target = TargetTicks < 9.0e18 ? static_cast<int64_t>(TargetTicks) : INT64_MAX;

    plat::QueryPerformanceCounter(Current);
    if (Current - Start >= Target) return;
    const bool PumpWhileWaiting = Microseconds > 500.0f;
    do {
        plat::QueryPerformanceCounter(Current);
        if (PumpWhileWaiting) Pump();
    } while (Current - Start < Target);
}

void SetMessagePump(std::function<void()> NewPump) { MessagePump = std::move(NewPump); }

}  // namespace modTiming
