#pragma once
// Microsecond waits on the high-resolution counter, for spacing the edges of bit-banged
// control lines.
#include <cstdint>
#include <functional>

namespace modTiming {

// Counter ticks per microsecond; 0 until InitTiming has run, and on a machine without a counter.
inline int32_t TicksPerMicrosecond = 0;

// Reads the counter frequency and sets TicksPerMicrosecond (rounded, ties to even).
void InitTiming();

// Busy-waits until Microseconds, rounded to whole counter ticks, have passed. Waits longer than
// 500 us run the message pump on every round, so timers and sound notifications go on
// meanwhile; a handler run there may wait itself without changing this wait's end.
// Returns at once before InitTiming.
void DelayMicroseconds(float Microseconds);

// Test seam: what a long wait runs as its message pump (default ui::DoEvents). An empty
// function restores the default.
void SetMessagePump(std::function<void()> Pump);

}  // namespace modTiming
