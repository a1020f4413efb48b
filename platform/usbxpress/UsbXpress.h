#pragma once
// The TZ-4 radio's USB library calls: device count, serial number, open, close, write and
// time-outs. The radio's USB ids and protocol are not known to us, so the only working device
// layer is a simulated one; without it the count query reports "device not found" and every
// other call fails the same way.
//
// The simulated layer is chosen when ORVIKSDR_SIMULATE or the setting "Simulation" /
// "Devices" names "usbxpress" (plat::SimulationRequested). It holds radios by serial number
// (one, "TZ4-000001", unless told otherwise), fails on request and records what it is asked.
// A test that loads a plug-in library (which carries its own copy of this layer) scripts it
// through ORVIKSDR_USBXPRESS_SCRIPT, read when the layer is first used, and reads its record
// from the file named by ORVIKSDR_USBXPRESS_LOG, which survives the library's unloading:
//   ORVIKSDR_USBXPRESS_SCRIPT  ";"-separated settings:
//     serials=A|B|C   the radios, device numbers 0, 1, 2 ("serials=" for none)
//     countfail=N     the next N count queries fail (-1: all of them)
//     serialfail=I|J  the serial queries of these device numbers fail
//     openfail=I|J    opening these device numbers fails
//     writefail=N     the next N writes fail (-1: all of them)
//   ORVIKSDR_USBXPRESS_LOG     one line per call, appended as it happens:
//     "count 3" / "count fail", "serial 1 B" / "serial 1 fail", "open 1 h1" / "open 1 fail",
//     "close h1" / "close h1 fail", "timeouts 1000 1000",
//     "write h1 d1 01 00 40 00 46 00" (" fail" appended when it failed).
// Handles are numbered by successful open, from h1. GUI thread only.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

using UsbxHandle = void*;

enum UsbxStatus : int32_t {
    UsbxSuccess = 0,
    UsbxInvalidHandle = 0x01,
    UsbxWriteError = 0x03,
    UsbxInvalidParameter = 0x12,
    UsbxDeviceNotFound = 0xFF,
};

// The serial-number buffer the callers pass: the text is read up to its first zero byte
// within it, and a text that fills it has none.
constexpr int32_t UsbxStringBufferSize = 260;
constexpr int32_t UsbxSerialNumber = 0;  // product-string option

class UsbXpressLibrary {
public:
    virtual ~UsbXpressLibrary() = default;
    virtual int32_t DeviceCount(int32_t& Count) = 0;
    // Buffer holds UsbxStringBufferSize bytes.
    virtual int32_t ProductString(int32_t Device, char* Buffer, int32_t Option) = 0;
    virtual int32_t Open(int32_t Device, UsbxHandle& Handle) = 0;
    virtual int32_t Close(UsbxHandle Handle) = 0;
    virtual int32_t Write(UsbxHandle Handle, const uint8_t* Bytes, int32_t Count, int32_t& Written) = 0;
    virtual int32_t SetTimeouts(int32_t ReadMs, int32_t WriteMs) = 0;
};

class SimulatedUsbXpress final : public UsbXpressLibrary {
public:
    // Reads ORVIKSDR_USBXPRESS_SCRIPT.
    SimulatedUsbXpress();

    int32_t DeviceCount(int32_t& Count) override;
    int32_t ProductString(int32_t Device, char* Buffer, int32_t Option) override;
    int32_t Open(int32_t Device, UsbxHandle& Handle) override;
    int32_t Close(UsbxHandle Handle) override;
    int32_t Write(UsbxHandle Handle, const uint8_t* Bytes, int32_t Count, int32_t& Written) override;
    int32_t SetTimeouts(int32_t ReadMs, int32_t WriteMs) override;

    // Applies a script in the ORVIKSDR_USBXPRESS_SCRIPT form over the present settings.
    void ApplyScript(std::string_view Script);
    // The device number of an open handle, -1 for anything else.
    int32_t DeviceOf(UsbxHandle Handle) const;
    // Handles open now.
    int32_t OpenHandles() const;

    // The radios, by device number. A serial of UsbxStringBufferSize bytes or more fills the
    // caller's buffer with no terminating zero.
    std::vector<std::string> Serials{"TZ4-000001"};
    int32_t FailCounts = 0;
    std::set<int32_t> FailSerials;
    std::set<int32_t> FailOpens;
    int32_t FailWrites = 0;
    // Every call, in the log's line form.
    std::vector<std::string> Record;

private:
    void Log(std::string Line);
    std::vector<int32_t> HandleDevices;  // device of handle k + 1; -1 once closed
};

// True when the simulated layer is asked for (environment or settings).
bool UsbXpressSimulationRequested();
// The layer the calls below use, chosen at first use.
UsbXpressLibrary& CurrentUsbXpress();
// The simulated layer when it is the current one, else null.
SimulatedUsbXpress* SimulatedUsbXpressLibrary();
// Forgets the current layer, so the next call chooses (and reads the script) again (tests).
void ResetUsbXpress();

}  // namespace plat
