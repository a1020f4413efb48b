#pragma once
// Tuning hardware that cannot be reached (a parallel port that is missing or not ours to
// open, an FTDI adapter that is not plugged in, a serial port that is not there or not the
// user's): the receiver then silently fails to follow the tuning, so the user is told once per
// run and per device, in words: which device, why, and what still works. The box is shown
// from the event loop once the main window's load has finished, never from inside the write
// or open that failed.
#include <string>

namespace DeviceNotice {

// Device: what the user knows it as ("the parallel port /dev/parport0"); Why: the reason in
// words. Heading: a first line above the explanation (the transport's own words); Advice:
// what to do, instead of connecting the device or choosing another model. The box once per
// Device; the callers trace each failure themselves.
void TellUnusable(const std::string& Device, const std::string& Why, const std::string& Heading = {},
                  const std::string& Advice = {});

// Forgets what was told and drops the boxes not shown yet (tests).
void Reset();

}  // namespace DeviceNotice
