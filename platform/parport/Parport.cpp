/*
 * Writes bytes to parallel ports that callers name by I/O address. Out32 turns the address into a
 * ppdev device, opens it on first use, really or simulated, and keeps both the mapping and the
 * device in one shared State until CloseParallelPorts. Changes to the settings or to the simulated
 * faults therefore reach an open port only after it has been closed. Failed opens are not kept, so
 * the next write tries again, but their error number stays for ParportOpenError.
 */
#include "platform/parport/Parport.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/parport/ParportSim.h"
#include "platform/settings/Settings.h"
#include "platform/settings/Simulation.h"

namespace plat {

namespace {

// The result is a view into Text, so the caller must copy it before the text goes away.
std::string_view Trim(std::string_view Text) {
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
    return Text;
}

// Only the ppdev device files may be named, so an edited settings file cannot make the
// program write into any other file.
bool IsParportDevice(std::string_view Path) {
    constexpr std::string_view Prefix = "/dev/parport";
    if (Path.substr(0, Prefix.size()) != Prefix) return false;
    const std::string_view Number = Path.substr(Prefix.size());
    // One to three digits and nothing after them: "/dev/parport12" passes, while "/dev/parport"
    // and "/dev/parport0/x" do not.
    return !Number.empty() && Number.size() <= 3 &&
           std::all_of(Number.begin(), Number.end(), [](char C) { return C >= '0' && C <= '9'; });
}

// A steady clock does not jump when the system time is set, but its zero point is arbitrary, so
// only differences between two values mean anything.
double NowUs() {
    const auto Since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::micro>(Since).count();
}

// An opened device; several addresses may share one.
struct OpenDevice {
    bool Simulated = false;
    int Fd = -1;
};

// Every device named in Addresses must also be in Devices, because Out32 looks it up there without
// a check.
struct State {
    std::map<int32_t, std::string> Addresses;  // address -> device, once opened
    std::map<std::string, OpenDevice> Devices;
    std::set<std::string> SimAbsent, SimBusy;
    // A later successful open does not remove the entry.
    std::map<std::string, int> OpenErrors;  // device -> errno of its last failed open
    std::vector<ParportSim::Write> SimWrites;
};

// A copy of this layer inside a plug-in is out of a test's reach, so the simulated bytes also go
// to the file ORVIKSDR_SIMULATE_LOG names, as "parport <device> 0x<address> <byte>".
void AppendToRecordFile(const std::string& Device, int32_t Address, uint8_t Value) {
    const char* File = std::getenv("ORVIKSDR_SIMULATE_LOG");
    if (!File || !*File) return;
    char Text[96];
    const int Length = std::snprintf(Text, sizeof Text, "parport %s 0x%X %02X\n", Device.c_str(),
                                     static_cast<unsigned>(Address), static_cast<unsigned>(Value));
    // A line that did not fit is left out rather than written cut off. Mapped names have at most
    // 15 characters, so the usual line is well within 96.
    if (Length <= 0 || static_cast<size_t>(Length) >= sizeof Text) return;
    if (std::FILE* F = std::fopen(File, "a")) {
        std::fwrite(Text, 1, static_cast<size_t>(Length), F);
        std::fclose(F);
    }
}

// Never destroyed: open ports stay usable to the process's end.
State& Ports() {
    static auto* S = new State;
    return *S;
}

// Fills Opened only on success; on failure no descriptor stays open and the error number is stored
// for the device.
ParportResult OpenReal(const std::string& Device, OpenDevice& Opened) {
    const int Fd = ::open(Device.c_str(), O_RDWR | O_CLOEXEC);
    if (Fd < 0) {
        Ports().OpenErrors[Device] = errno;
        return errno == EBUSY ? ParportResult::Busy : ParportResult::NoDevice;
    }
    // Has to come before the claim, since exclusive access is asked for at claim time.
    ioctl(Fd, PPEXCL);  // refused by some drivers; the claim still works without it
    if (ioctl(Fd, PPCLAIM) != 0) {
        // Saved before the close, which may itself change errno.
        const int Why = errno;
        ::close(Fd);
        Ports().OpenErrors[Device] = Why;
        return Why == EBUSY ? ParportResult::Busy : ParportResult::NoDevice;
    }
    int Forward = 0;
    ioctl(Fd, PPDATADIR, &Forward);  // output; ports without a direction switch always are
    Opened.Simulated = false;
    Opened.Fd = Fd;
    return ParportResult::Done;
}

// Stores the same error numbers as a real open would, so ParportOpenError works alike for both. A
// device that is both absent and busy counts as absent.
ParportResult OpenSimulated(const std::string& Device, OpenDevice& Opened) {
    State& S = Ports();
    if (S.SimAbsent.count(Device) != 0 || SimulatedAbsent("parport")) {
        S.OpenErrors[Device] = ENOENT;
        return ParportResult::NoDevice;
    }
    if (S.SimBusy.count(Device) != 0) {
        S.OpenErrors[Device] = EBUSY;
        return ParportResult::Busy;
    }
    Opened.Simulated = true;
    Opened.Fd = -1;
    return ParportResult::Done;
}

}  // namespace

std::optional<std::string> ParallelPortDevice(int32_t Address) {
    if (Address < 0) return std::nullopt;
    char Key[16];
    // The setting's key is the address in upper-case hexadecimal without leading zeros, so 956 is
    // looked up as "0x3BC".
    std::snprintf(Key, sizeof Key, "0x%X", static_cast<unsigned>(Address));
    const std::string Mapped(Trim(GetSetting("OrvikSDR", "ParallelPorts", Key, "")));
    if (!Mapped.empty()) {
        // A bad mapping makes the address unmapped; it does not fall back to the built-in device
        // below.
        if (!IsParportDevice(Mapped)) return std::nullopt;
        return Mapped;
    }
    switch (Address) {
    case 0x378: return "/dev/parport0";
    case 0x278: return "/dev/parport1";
    case 0x3BC: return "/dev/parport2";
    default: return std::nullopt;
    }
}

bool ParportSimulationRequested() { return SimulationRequested("parport"); }

// The status covers the whole path from mapping to writing. Only the first write to an address
// reads the settings; later ones go straight to the stored device.
ParportResult Out32(int32_t Address, int32_t Value) {
    State& S = Ports();
    auto Known = S.Addresses.find(Address);
    if (Known == S.Addresses.end()) {
        const auto Device = ParallelPortDevice(Address);
        if (!Device) return ParportResult::Unmapped;
        // Another address may already have opened this device; it is then shared, as a second
        // claim could be refused.
        if (S.Devices.count(*Device) == 0) {
            OpenDevice Opened;
            const ParportResult Result =
                ParportSimulationRequested() ? OpenSimulated(*Device, Opened) : OpenReal(*Device, Opened);
            // Returns before anything is stored, so the next call starts again from the mapping.
            if (Result != ParportResult::Done) return Result;
            S.Devices.emplace(*Device, Opened);
        }
        Known = S.Addresses.emplace(Address, *Device).first;
    }
    const OpenDevice& Port = S.Devices.at(Known->second);
    // Only the low eight bits go out: 0x1FF and -1 both send 0xFF.
    const auto Byte = static_cast<uint8_t>(Value & 0xFF);
    if (Port.Simulated) {
        AppendToRecordFile(Known->second, Address, Byte);
        S.SimWrites.push_back({Address, Known->second, Byte, NowUs()});
        return ParportResult::Done;
    }
    unsigned char Data = Byte;
    return ioctl(Port.Fd, PPWDATA, &Data) == 0 ? ParportResult::Done : ParportResult::WriteFailed;
}

// Releases each claim before closing its descriptor. Both maps are emptied together, since an
// address left without its device would make the lookup in Out32 throw.
void CloseParallelPorts() {
    State& S = Ports();
    for (auto& [Device, Port] : S.Devices) {
        if (Port.Simulated || Port.Fd < 0) continue;
        ioctl(Port.Fd, PPRELEASE);
        ::close(Port.Fd);
    }
    S.Devices.clear();
    S.Addresses.clear();
}

// Uses the present mapping, so after a settings change it reports on the newly mapped device. Zero
// means an unmapped address or no failed open on record.
int ParportOpenError(int32_t Address) {
    const auto Device = ParallelPortDevice(Address);
    if (!Device) return 0;
    const State& S = Ports();
    const auto Found = S.OpenErrors.find(*Device);
    return Found == S.OpenErrors.end() ? 0 : Found->second;
}

std::string_view ParportResultText(ParportResult Result) {
    switch (Result) {
    case ParportResult::Done: return "written";
    case ParportResult::Unmapped: return "no parallel port is mapped to this address";
    case ParportResult::NoDevice: return "the parallel port device cannot be opened";
    case ParportResult::Busy: return "the parallel port is in use";
    case ParportResult::WriteFailed: return "the parallel port driver refused the byte";
    }
    // Reached only by a value outside the listed results.
    return "unknown result";
}

namespace ParportSim {

// Leaves opened devices in place; a test that wants them opened afresh must also call
// CloseParallelPorts.
void Reset() {
    State& S = Ports();
    S.SimAbsent.clear();
    S.SimBusy.clear();
    S.SimWrites.clear();
    S.OpenErrors.clear();
}

// Looked at only when a device is opened, so one that is already open goes on taking bytes.
// SetBusy works the same way.
void SetAbsent(std::string_view Device, bool Absent) {
    State& S = Ports();
    if (Absent) S.SimAbsent.emplace(Device);
    else S.SimAbsent.erase(std::string(Device));
}

void SetBusy(std::string_view Device, bool Busy) {
    State& S = Ports();
    if (Busy) S.SimBusy.emplace(Device);
    else S.SimBusy.erase(std::string(Device));
}

// Returns a copy, so a test can keep it across further writes or a Reset.
std::vector<Write> Writes() { return Ports().SimWrites; }

}  // namespace ParportSim

}  // namespace plat
