#pragma once
// A stopwatch on the high-resolution counter: StartTiming and StopTiming around what is
// measured, then Duration in microseconds. One user per instance, on the UI thread.
#include <cstdint>
#include <string>

class Profiler {
public:
    // Reads the counter frequency; without a counter it says so in a message box and
    // TicksPerSec stays 0.
    Profiler();

    double StartTime = 0.0;    // set by Start: always 0 (StartTiming gives no value)
    double EndTime = 0.0;      // set by Stopp: always 0 (StopTiming gives no value)
    double Duration = 0.0;     // microseconds, from the last StopTiming; Stopp overwrites it
    std::string DurationMS;    // set by Stopp: Duration x 1000 as "#,##0.000 ms"
    double Count = 0.0;        // the caller's; not touched here
    int64_t TicksPerSec = 0;   // counter frequency, read at creation
    int64_t StartTick = 0;
    int64_t StopTick = 0;
    int32_t DurationInTicks = 0;  // StopTick - StartTick
    int64_t cuFrequency = 0;   // counter frequency as read by CPUFreq
    int64_t cuStart = 0;       // the caller's; not touched here
    int64_t cuStop = 0;        // the caller's; not touched here

    void Start();
    void StartTiming();
    void Stopp();
    // A tick difference beyond 32 bits keeps the previous DurationInTicks; TicksPerSec 0 keeps
    // the previous Duration.
    void StopTiming();
    double CPUFreq();
};
