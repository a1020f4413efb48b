#pragma once
// The simulated serial ports (selected as SerialPort.h says). Every device path under /dev
// that the port table yields exists and is free until a test says otherwise; each keeps its
// line levels, a record of every line switch with a timestamp, the mode last applied and a
// scripted modem-status word. Scripting a new status raises the port's watcher like a real
// line change, from the scripting thread. State is kept per device path for the whole run
// (across opens) until Reset. Thread-safe.
//
// A copy of this layer linked into a plug-in is out of a test's reach; when the environment
// variable ORVIKSDR_SIMULATE_LOG names a file, every line switch is also appended to it as
// "serial <device> <DTR|RTS|Break> <0|1>".
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/SerialPort.h"

namespace plat::SerialSim {

enum class Line { DTR, RTS, Break };

struct LineChange {
    Line Which;
    bool Level;     // true: set (DTR/RTS asserted, TXD held in break)
    double TimeUs;  // monotonic clock, microseconds
};

struct LineLevels {
    bool Dtr = false, Rts = false, Break = false;
};

// Forgets every simulated port (records, scripted status, injected failures). Ports still
// open stay open but start afresh.
void Reset();

// Failure injection: opening the device fails as absent, or as busy (held by someone else).
// "serial:absent" or "serial:denied" in the simulation list make every open fail as absent,
// or as refused to the user.
void SetAbsent(std::string_view Device, bool Absent);
void SetBusy(std::string_view Device, bool Busy);

// Scripts the modem-status word (MS_* bits); raises the watcher when it differs.
void SetModemStatus(std::string_view Device, int32_t Status);
// Bytes the port will receive.
void QueueInput(std::string_view Device, std::span<const uint8_t> Bytes);

bool IsOpen(std::string_view Device);
// The Count-th EscapeCommFunction on Device from now (1: the next) waits, before it takes
// effect, until Release; the thread making it is blocked meanwhile. Count 0 cancels.
void HoldAtLineChange(std::string_view Device, int Count);
// Waits up to TimeoutS seconds for a switch to be held; true when one is.
bool WaitUntilHeld(std::string_view Device, double TimeoutS);
// Lets a held switch go on.
void Release(std::string_view Device);

// Every set or clear since the last Reset or ClearLineChanges, in order.
std::vector<LineChange> LineChanges(std::string_view Device);
void ClearLineChanges(std::string_view Device);
LineLevels Levels(std::string_view Device);
// The mode last applied while open; nullopt before any.
std::optional<SerialMode> Mode(std::string_view Device);

}  // namespace plat::SerialSim
