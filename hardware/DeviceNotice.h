#pragma once
// Tuning hardware that cannot be reached (a parallel port that is missing or not ours to
// open, an FTDI adapter that is not plugged in): the receiver then silently fails to follow
// the tuning, so the user is told once per run and per device, in words: which device, why,
// and what still works. The box is shown from the event loop, never from inside the write
// that failed.
#include <string>

namespace DeviceNotice {

// Device: what the user knows it as ("the parallel port /dev/parport0"); Why: the reason in
// words. The box once per Device; the callers trace each failure themselves.
void TellUnusable(const std::string& Device, const std::string& Why);

// Forgets what was told (tests).
void Reset();

}  // namespace DeviceNotice
