/*
 * Picks one of two device layers at first use and keeps it until a reset: one that finds no
 * device, and one that plays radios from a list of serials. In the simulated layer a script sets
 * the radios and the failures, each device query, open and write consults them before it answers,
 * and Log notes the outcome in memory and, if asked, in a file. HandleDevices ties handles to
 * device numbers, so a Write or Close succeeds only on a handle that Open gave out and nobody has
 * closed.
 */
#include "platform/usbxpress/UsbXpress.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/settings/Simulation.h"

namespace plat {

namespace {

// No real layer: the radio's USB protocol is not known, so there is never a device.
class NoUsbXpress final : public UsbXpressLibrary {
public:
    int32_t DeviceCount(int32_t& Count) override {
        Count = 0;
        return UsbxDeviceNotFound;
    }
    int32_t ProductString(int32_t, char*, int32_t) override { return UsbxDeviceNotFound; }
    int32_t Open(int32_t, UsbxHandle& Handle) override {
        Handle = nullptr;
        return UsbxDeviceNotFound;
    }
    int32_t Close(UsbxHandle) override { return UsbxInvalidHandle; }
    int32_t Write(UsbxHandle, const uint8_t*, int32_t, int32_t& Written) override {
        Written = 0;
        return UsbxInvalidHandle;
    }
    // Takes no handle and keeps nothing, so it succeeds even though there is no device.
    int32_t SetTimeouts(int32_t, int32_t) override { return UsbxSuccess; }
};

// Never destroyed: a device closes when its user closes it, not after the process's end.
std::unique_ptr<UsbXpressLibrary>& Current() {
    // The static is a plain pointer, so no destructor runs at exit; a reset of the inner
    // unique_ptr still destroys the layer it holds.
    static auto* Library = new std::unique_ptr<UsbXpressLibrary>;
    return *Library;
}

// The result points into the caller's text, which must outlive it.
std::string_view Trim(std::string_view Text) {
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
    return Text;
}

// Gives one part more than there are separators, trimmed, with empty parts kept: "C | A|B" gives
// C, A and B, and an empty text gives one empty part.
std::vector<std::string> SplitOn(std::string_view Text, char Separator) {
    std::vector<std::string> Parts;
    while (true) {
        const size_t At = Text.find(Separator);
        Parts.emplace_back(Trim(Text.substr(0, At)));
        if (At == std::string_view::npos) return Parts;
        Text.remove_prefix(At + 1);
    }
}

// Text that does not start with a number counts as 0, so "countfail=x" turns the failures off.
int32_t Number(const std::string& Text) { return static_cast<int32_t>(std::strtol(Text.c_str(), nullptr, 10)); }

// Empty items are left out, since Number would read them as 0 and "openfail=" would then fail
// device 0.
std::set<int32_t> Numbers(std::string_view Text) {
    std::set<int32_t> Set;
    for (const std::string& Item : SplitOn(Text, '|'))
        if (!Item.empty()) Set.insert(Number(Item));
    return Set;
}

// A handle is the number of the successful open, from 1; never null.
UsbxHandle HandleOf(size_t Index) { return reinterpret_cast<UsbxHandle>(static_cast<uintptr_t>(Index + 1)); }
// A null handle would wrap round to the largest size_t, so callers go through DeviceOf first,
// which turns null away.
size_t IndexOf(UsbxHandle Handle) { return static_cast<size_t>(reinterpret_cast<uintptr_t>(Handle)) - 1; }

// A null handle reads "h0", which no successful open logs.
std::string HandleText(UsbxHandle Handle) {
    return "h" + std::to_string(reinterpret_cast<uintptr_t>(Handle));
}

}  // namespace

SimulatedUsbXpress::SimulatedUsbXpress() {
    if (const char* Script = std::getenv("ORVIKSDR_USBXPRESS_SCRIPT")) ApplyScript(Script);
}

// Settings are applied from left to right, so a repeated key takes its last value. A key that is
// not named keeps its present value, a named list is replaced whole, and parts without "=" or with
// an unknown key are skipped.
void SimulatedUsbXpress::ApplyScript(std::string_view Script) {
    for (const std::string& Setting : SplitOn(Script, ';')) {
        const size_t Equals = Setting.find('=');
        if (Equals == std::string::npos) continue;
        const std::string Key(Trim(std::string_view(Setting).substr(0, Equals)));
        const std::string_view Value = Trim(std::string_view(Setting).substr(Equals + 1));
        if (Key == "serials") {
            Serials.clear();
            // Without this test an empty value would give one radio with an empty serial instead
            // of none.
            if (!Value.empty()) Serials = SplitOn(Value, '|');
        } else if (Key == "countfail") {
            FailCounts = Number(std::string(Value));
        } else if (Key == "serialfail") {
            FailSerials = Numbers(Value);
        } else if (Key == "openfail") {
            FailOpens = Numbers(Value);
        } else if (Key == "writefail") {
            FailWrites = Number(std::string(Value));
        }
    }
}

// The file is opened and closed for each line, so no line waits in a buffer between calls. If it
// cannot be opened, Record still gets the line.
void SimulatedUsbXpress::Log(std::string Line) {
    if (const char* File = std::getenv("ORVIKSDR_USBXPRESS_LOG"); File && *File) {
        if (std::FILE* F = std::fopen(File, "a")) {
            std::fprintf(F, "%s\n", Line.c_str());
            std::fclose(F);
        }
    }
    Record.push_back(std::move(Line));
}

int32_t SimulatedUsbXpress::DeviceCount(int32_t& Count) {
    Count = 0;
    if (FailCounts != 0) {
        // Only a positive count runs down: 2 fails two queries and lets the third through, while
        // -1 stays as it is and fails them for good.
        if (FailCounts > 0) --FailCounts;
        Log("count fail");
        return UsbxDeviceNotFound;
    }
    Count = static_cast<int32_t>(Serials.size());
    Log("count " + std::to_string(Count));
    return UsbxSuccess;
}

int32_t SimulatedUsbXpress::ProductString(int32_t Device, char* Buffer, int32_t Option) {
    if (Device < 0 || Device >= static_cast<int32_t>(Serials.size()) || FailSerials.contains(Device) ||
        Option != UsbxSerialNumber || !Buffer) {
        Log("serial " + std::to_string(Device) + " fail");
        return UsbxDeviceNotFound;
    }
    const std::string& Serial = Serials[static_cast<size_t>(Device)];
    // Clearing the whole buffer is what ends a shorter serial: 259 bytes leave one zero, 260 or
    // more leave none.
    std::memset(Buffer, 0, UsbxStringBufferSize);
    std::memcpy(Buffer, Serial.data(), std::min(Serial.size(), static_cast<size_t>(UsbxStringBufferSize)));
    Log("serial " + std::to_string(Device) + " " + Serial.substr(0, UsbxStringBufferSize));
    return UsbxSuccess;
}

int32_t SimulatedUsbXpress::Open(int32_t Device, UsbxHandle& Handle) {
    Handle = nullptr;
    if (Device < 0 || Device >= static_cast<int32_t>(Serials.size()) || FailOpens.contains(Device)) {
        Log("open " + std::to_string(Device) + " fail");
        return UsbxDeviceNotFound;
    }
    // Slots are never reused, so opening device 0 twice gives h1 and h2, and an old handle cannot
    // come to mean a later open.
    HandleDevices.push_back(Device);
    Handle = HandleOf(HandleDevices.size() - 1);
    Log("open " + std::to_string(Device) + " " + HandleText(Handle));
    return UsbxSuccess;
}

int32_t SimulatedUsbXpress::Close(UsbxHandle Handle) {
    if (DeviceOf(Handle) < 0) {
        Log("close " + HandleText(Handle) + " fail");
        return UsbxInvalidHandle;
    }
    // The slot stays, marked closed, because removing it would shift the numbers of later handles.
    HandleDevices[IndexOf(Handle)] = -1;
    Log("close " + HandleText(Handle));
    return UsbxSuccess;
}

int32_t SimulatedUsbXpress::Write(UsbxHandle Handle, const uint8_t* Bytes, int32_t Count, int32_t& Written) {
    Written = 0;
    const int32_t Device = DeviceOf(Handle);
    // The line is built before the checks, so a failed write also records its bytes and the device
    // number, -1 for a closed handle.
    std::string Line = "write " + HandleText(Handle) + " d" + std::to_string(Device);
    for (int32_t I = 0; Bytes && I < Count; ++I) {
        char Hex[4];
        std::snprintf(Hex, sizeof Hex, " %02X", Bytes[I]);
        Line += Hex;
    }
    int32_t Status = UsbxSuccess;
    // The order matters: a bad handle or bad arguments are reported first and do not use up one of
    // the scripted failures.
    if (Device < 0) {
        Status = UsbxInvalidHandle;
    } else if (!Bytes || Count < 0) {
        Status = UsbxInvalidParameter;
    } else if (FailWrites != 0) {
        if (FailWrites > 0) --FailWrites;
        Status = UsbxWriteError;
    }
    if (Status == UsbxSuccess) Written = Count;
    else Line += " fail";
    Log(std::move(Line));
    return Status;
}

int32_t SimulatedUsbXpress::SetTimeouts(int32_t ReadMs, int32_t WriteMs) {
    Log("timeouts " + std::to_string(ReadMs) + " " + std::to_string(WriteMs));
    return UsbxSuccess;
}

int32_t SimulatedUsbXpress::DeviceOf(UsbxHandle Handle) const {
    if (!Handle) return -1;
    const size_t Index = IndexOf(Handle);
    // A handle never given out and a closed one both end as -1.
    return Index < HandleDevices.size() ? HandleDevices[Index] : -1;
}

int32_t SimulatedUsbXpress::OpenHandles() const {
    int32_t Open = 0;
    for (int32_t Device : HandleDevices) Open += Device >= 0;
    return Open;
}

bool UsbXpressSimulationRequested() { return SimulationRequested("usbxpress"); }

UsbXpressLibrary& CurrentUsbXpress() {
    // This refers to the shared holder itself, so the assignment below is what later calls find.
    auto& Library = Current();
    if (!Library) {
        if (UsbXpressSimulationRequested())
            Library = std::make_unique<SimulatedUsbXpress>();
        else
            Library = std::make_unique<NoUsbXpress>();
    }
    return *Library;
}

// Asking also makes the choice when no layer exists yet.
SimulatedUsbXpress* SimulatedUsbXpressLibrary() { return dynamic_cast<SimulatedUsbXpress*>(&CurrentUsbXpress()); }

// Destroys the layer with its record and handles; references from CurrentUsbXpress must be fetched
// again afterwards.
void ResetUsbXpress() { Current().reset(); }

}  // namespace plat
