// The simulated serial backend and its test controls.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "platform/serial/SerialDevice.h"
#include "platform/serial/SerialSim.h"
#include "platform/settings/Simulation.h"

namespace plat {

namespace {

// State of one device path. It outlives an opening: closing clears only Open and Watcher, so
// unread input, line levels, the last mode and the scripted status carry over to the next open
// until Reset.
struct SimPort {
    bool Absent = false;
    bool BusyElsewhere = false;
    bool Open = false;
    int32_t Status = 0;
    SerialSim::LineLevels Lines;
    std::vector<SerialSim::LineChange> Changes;
    std::optional<SerialMode> Mode;
    std::deque<uint8_t> Input;
    ModemChangeFunction Watcher;
    int HoldCountdown = 0;  // escapes left before the held one; 0: none held
    // Set by the thread whose switch is held and cleared by Release or Reset. It is the wait's
    // condition, so a stray wake-up does not let the switch go on.
    bool Held = false;
};

// Recursive: a watcher runs under the lock (so none runs once it is replaced) and may read
// the port it watches.
// Never destroyed (nor the ports and signal below): a watcher thread may still use them
// while the process ends.
std::recursive_mutex& SimLock() {
    static auto* Lock = new std::recursive_mutex;
    return *Lock;
}

// std::less<> lets find take a string_view without building a string. A map keeps references to
// its entries valid while others are added, which Escape relies on across its wait.
std::map<std::string, SimPort, std::less<>>& SimPorts() {
    static auto* Ports = new std::map<std::string, SimPort, std::less<>>;
    return *Ports;
}

// Creates the entry on first mention, so a query for an unknown device also adds one with default
// state. Call it with SimLock held; the reference is good only until Reset erases the entry.
SimPort& PortAt(std::string_view Device) {
    auto& Ports = SimPorts();
    auto It = Ports.find(Device);
    if (It == Ports.end()) It = Ports.emplace(std::string(Device), SimPort{}).first;
    return It->second;
}

// The _any kind is needed because std::condition_variable does not take a recursive mutex. One
// signal serves all ports, both for "a switch is held" and for "go on", so wakers use notify_all
// and each waiter checks its own condition.
std::condition_variable_any& HoldSignal() {
    static auto* Signal = new std::condition_variable_any;
    return *Signal;
}

// The steady clock is not moved by changes of the system time, so the difference of two records is
// a true interval: 1.5 ms apart reads as 1500.
double NowUs() {
    const auto Since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::micro>(Since).count();
}

// Opens and closes the file for each switch, so a line has been handed to the system before the
// switch returns. A file that cannot be opened is passed over silently. Setting RTS on the first
// port appends "serial /dev/ttyS0 RTS 1".
void AppendToRecordFile(const std::string& Device, SerialSim::Line Which, bool Level) {
    const char* File = std::getenv("ORVIKSDR_SIMULATE_LOG");
    if (!File || !*File) return;
    // Indexed by the enum's value, so the order must stay that of SerialSim::Line.
    static constexpr const char* Names[] = {"DTR", "RTS", "Break"};
    const std::string Text =
        "serial " + Device + " " + Names[static_cast<int>(Which)] + (Level ? " 1\n" : " 0\n");
    if (std::FILE* F = std::fopen(File, "a")) {
        std::fwrite(Text.data(), 1, Text.size(), F);
        std::fclose(F);
    }
}

// Adds an entry even when the level stays the same: setting DTR twice gives two entries. The
// caller holds SimLock.
void Record(const std::string& Device, SimPort& Port, SerialSim::Line Which, bool Level) {
    AppendToRecordFile(Device, Which, Level);
    switch (Which) {
    case SerialSim::Line::DTR: Port.Lines.Dtr = Level; break;
    case SerialSim::Line::RTS: Port.Lines.Rts = Level; break;
    case SerialSim::Line::Break: Port.Lines.Break = Level; break;
    }
    Port.Changes.push_back({Which, Level, NowUs()});
}

// Holds only the path and looks the port up on each call, because Reset may replace the state
// behind an open device.
class SimulatedDevice final : public serialdetail::SerialDevice {
public:
    explicit SimulatedDevice(std::string Path) : Path_(std::move(Path)) {}
    ~SimulatedDevice() override { Close(); }

    // Adds a DTR and then an RTS entry on each call, changed or not. It goes straight to Record,
    // so these two never count towards HoldAtLineChange.
    bool SetMode(const SerialMode& Mode) override {
        std::lock_guard Guard(SimLock());
        SimPort& Port = PortAt(Path_);
        if (!Port.Open) return false;
        Port.Mode = Mode;
        Record(Path_, Port, SerialSim::Line::DTR, Mode.Dtr);
        Record(Path_, Port, SerialSim::Line::RTS, Mode.Rts);
        return true;
    }

    bool Escape(CommFunction Function) override {
        std::unique_lock Guard(SimLock());
        SimPort& Port = PortAt(Path_);
        if (!Port.Open) return false;
        // With a count of 2 the first switch takes it to 1 and passes, the second takes it to 0
        // and is held. At 0 the test is off, so a hold happens once per request.
        if (Port.HoldCountdown > 0 && --Port.HoldCountdown == 0) {
            Port.Held = true;
            HoldSignal().notify_all();
            // The wait gives up the lock, so a test can look at the port and call Release
            // meanwhile. Nothing is recorded yet, so the levels still show the state before this
            // switch.
            HoldSignal().wait(Guard, [&] { return !Port.Held; });
            // The port may have been closed while the lock was given up; the switch then fails and
            // leaves no record.
            if (!Port.Open) return false;
        }
        switch (Function) {
        case CommFunction::SETDTR: Record(Path_, Port, SerialSim::Line::DTR, true); break;
        case CommFunction::CLRDTR: Record(Path_, Port, SerialSim::Line::DTR, false); break;
        case CommFunction::SETRTS: Record(Path_, Port, SerialSim::Line::RTS, true); break;
        case CommFunction::CLRRTS: Record(Path_, Port, SerialSim::Line::RTS, false); break;
        case CommFunction::SETBREAK: Record(Path_, Port, SerialSim::Line::Break, true); break;
        case CommFunction::CLRBREAK: Record(Path_, Port, SerialSim::Line::Break, false); break;
        }
        return true;
    }

    bool ModemStatus(int32_t& Status) override {
        std::lock_guard Guard(SimLock());
        SimPort& Port = PortAt(Path_);
        if (!Port.Open) return false;
        Status = Port.Status;
        return true;
    }

    int32_t Read(std::span<uint8_t> Buffer) override {
        std::lock_guard Guard(SimLock());
        SimPort& Port = PortAt(Path_);
        if (!Port.Open) return -1;
        size_t Count = 0;
        while (Count < Buffer.size() && !Port.Input.empty()) {
            Buffer[Count++] = Port.Input.front();
            Port.Input.pop_front();
        }
        return static_cast<int32_t>(Count);
    }

    int32_t BytesQueued() override {
        std::lock_guard Guard(SimLock());
        SimPort& Port = PortAt(Path_);
        return Port.Open ? static_cast<int32_t>(Port.Input.size()) : 0;
    }

    // SetModemStatus calls the watcher under this same lock, so when the assignment is made from
    // another thread no call of the old function is still running. An empty function simply turns
    // watching off.
    bool Watch(ModemChangeFunction Changed) override {
        std::lock_guard Guard(SimLock());
        SimPort& Port = PortAt(Path_);
        if (!Port.Open) return false;
        Port.Watcher = std::move(Changed);
        return true;
    }

    bool Close() override {
        // The destructor calls Close again after an explicit close. Without this guard that second
        // call would mark the path closed although a newer device may have it open.
        if (Closed_) return false;
        Closed_ = true;
        std::lock_guard Guard(SimLock());
        SimPort& Port = PortAt(Path_);
        Port.Open = false;
        Port.Watcher = nullptr;
        HoldSignal().notify_all();
        return true;
    }

private:
    std::string Path_;
    bool Closed_ = false;
};

}  // namespace

namespace serialdetail {

std::unique_ptr<SerialDevice> OpenSimulatedDevice(const std::string& Path, SerialError& Error) {
    std::lock_guard Guard(SimLock());
    SimPort& Port = PortAt(Path);
    // The first reason that applies wins: absent, then denied, then busy. Port.Open is what makes
    // an open exclusive within the program.
    if (Port.Absent || SimulatedAbsent("serial")) {
        Error = SerialError::NoSuchPort;
        return nullptr;
    }
    if (SimulatedDenied("serial")) {
        Error = SerialError::AccessDenied;
        return nullptr;
    }
    if (Port.BusyElsewhere || Port.Open) {
        Error = SerialError::Busy;
        return nullptr;
    }
    Port.Open = true;
    Error = SerialError::None;
    return std::make_unique<SimulatedDevice>(Path);
}

}  // namespace serialdetail

namespace SerialSim {

void Reset() {
    std::lock_guard Guard(SimLock());
    auto& Ports = SimPorts();
    for (auto It = Ports.begin(); It != Ports.end();) {
        if (It->second.Held) {
            // A switch still held goes on; its thread refers to this entry, so it stays.
            It->second.Held = false;
            It->second.HoldCountdown = 0;
            It->second.Changes.clear();
            HoldSignal().notify_all();
            ++It;
        } else if (It->second.Open) {
            // The watcher is kept, but the status falls back to 0 without a call to it. The next
            // scripted word is therefore compared with 0.
            SimPort Fresh;
            Fresh.Open = true;
            Fresh.Watcher = std::move(It->second.Watcher);
            It->second = std::move(Fresh);
            ++It;
        } else {
            It = Ports.erase(It);
        }
    }
}

void HoldAtLineChange(std::string_view Device, int Count) {
    std::lock_guard Guard(SimLock());
    PortAt(Device).HoldCountdown = Count > 0 ? Count : 0;
}

// Returns at once if a switch is already held. The port is looked up again at each check, since
// Reset may erase the entry during the wait.
bool WaitUntilHeld(std::string_view Device, double TimeoutS) {
    std::unique_lock Guard(SimLock());
    return HoldSignal().wait_for(Guard, std::chrono::duration<double>(TimeoutS),
                                 [&] { return PortAt(Device).Held; });
}

void Release(std::string_view Device) {
    std::lock_guard Guard(SimLock());
    PortAt(Device).Held = false;
    HoldSignal().notify_all();
}

void SetAbsent(std::string_view Device, bool Absent) {
    std::lock_guard Guard(SimLock());
    PortAt(Device).Absent = Absent;
}

void SetBusy(std::string_view Device, bool Busy) {
    std::lock_guard Guard(SimLock());
    PortAt(Device).BusyElsewhere = Busy;
}

void SetModemStatus(std::string_view Device, int32_t Status) {
    std::lock_guard Guard(SimLock());
    SimPort& Port = PortAt(Device);
    const int32_t Old = Port.Status;
    // Stored before the call, so a watcher that reads the port sees the new word. On a closed port
    // the word is only kept, and the next open finds it.
    Port.Status = Status;
    if (Old != Status && Port.Open && Port.Watcher) Port.Watcher(Old, Status);
}

void QueueInput(std::string_view Device, std::span<const uint8_t> Bytes) {
    std::lock_guard Guard(SimLock());
    SimPort& Port = PortAt(Device);
    Port.Input.insert(Port.Input.end(), Bytes.begin(), Bytes.end());
}

bool IsOpen(std::string_view Device) {
    std::lock_guard Guard(SimLock());
    return PortAt(Device).Open;
}

std::vector<LineChange> LineChanges(std::string_view Device) {
    std::lock_guard Guard(SimLock());
    return PortAt(Device).Changes;
}

void ClearLineChanges(std::string_view Device) {
    std::lock_guard Guard(SimLock());
    PortAt(Device).Changes.clear();
}

LineLevels Levels(std::string_view Device) {
    std::lock_guard Guard(SimLock());
    return PortAt(Device).Lines;
}

std::optional<SerialMode> Mode(std::string_view Device) {
    std::lock_guard Guard(SimLock());
    return PortAt(Device).Mode;
}

}  // namespace SerialSim

}  // namespace plat
