#pragma once
// A simulated FTDI adapter: every write is kept as the pin images it carried, every call as a
// line of text, and tests script what the adapter answers (pin levels, received bytes, failed
// calls, short writes). By default an adapter is attached under every description and opens
// once at a time, as a real one does. The records keep the newest RecordLimit entries, so a
// long run on the simulated backend does not grow without end.
//
// A copy of this layer linked into a plug-in is out of a test's reach; when the environment
// variable ORVIKSDR_SIMULATE_LOG names a file, every call line (a write's line followed by
// ": " and the bytes taken in hexadecimal) is also appended to it, prefixed "ftdi ".
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ftdi/Ftdi.h"

namespace plat {

enum class FtdiCall { ListDevices, OpenEx, Open, Close, SetBitMode, GetBitMode, SetBaudRate, Write, Read, GetQueueStatus, CyclePort };

class SimulatedFtdi final : public FtdiDriver {
public:
    static constexpr size_t RecordLimit = 10000;

    // One write that reached the pins: the adapter's description and the bytes taken.
    struct WriteRecord {
        std::string Device;
        std::vector<uint8_t> Bytes;
    };

    FT_STATUS OpenEx(std::string_view Description, uint32_t Flags, FT_HANDLE& Handle) override;
    // Counts the attached adapters: 1 while any is attached, else those of AttachOnly.
    FT_STATUS ListDevices(uint32_t& NumDevices) override;
    FT_STATUS Open(int32_t Index, FT_HANDLE& Handle) override;
    FT_STATUS Close(FT_HANDLE Handle) override;
    FT_STATUS SetBitMode(FT_HANDLE Handle, uint8_t Mask, uint8_t Mode) override;
    FT_STATUS GetBitMode(FT_HANDLE Handle, uint8_t& Pins) override;
    FT_STATUS SetBaudRate(FT_HANDLE Handle, int32_t Baud) override;
    FT_STATUS Write(FT_HANDLE Handle, std::span<const uint8_t> Bytes, uint32_t& Written) override;
    FT_STATUS Read(FT_HANDLE Handle, std::span<uint8_t> Buffer, uint32_t& Read) override;
    FT_STATUS GetQueueStatus(FT_HANDLE Handle, uint32_t& NumBytes) override;
    FT_STATUS CyclePort(FT_HANDLE Handle) override;

    // --- Script ---
    // Only these descriptions are attached (in this order for opening by index).
    void AttachOnly(std::vector<std::string> Descriptions);
    // An adapter under every description (the default); by index it is "Simulated FTDI".
    void AttachAny();
    // The next Count calls of Call answer Status and change nothing.
    void FailNext(FtdiCall Call, FT_STATUS Status, int Count = 1);
    // The next successful write takes only its first Taken bytes and still answers FT_OK.
    void ShortWriteNext(uint32_t Taken);
    // Levels that the next pin reads give, in order; after them a read gives the last byte
    // written to that adapter (0 before any).
    void ScriptPins(std::initializer_list<uint8_t> Levels);
    // Bytes that arrive in the receive queue of whichever adapter is read.
    void Receive(std::span<const uint8_t> Bytes);

    // --- Records ---
    const std::deque<WriteRecord>& Writes() const { return WriteLog; }
    // All bytes written, in order, as one stream.
    std::vector<uint8_t> WrittenBytes() const;
    // One line per call: "ListDevices 1 -> 0", "Open 0 -> 0", "OpenEx US232C -> 0", "SetBitMode 0x15 1 -> 0", "SetBaudRate 38400 -> 0",
    // "Write 123 -> 0", "Close -> 0"; failures show their status.
    const std::deque<std::string>& Calls() const { return CallLog; }
    void ClearRecords();
    // Whether an adapter of that description is open now.
    bool IsOpen(std::string_view Description) const;
    size_t OpenCount() const { return Devices.size(); }
    // The bit mask, mode and baud rate last set on the open adapter of that description.
    struct Setup {
        uint8_t Mask = 0;
        uint8_t Mode = FT_BITMODE_RESET;
        int32_t Baud = 9600;
    };
    std::optional<Setup> SetupOf(std::string_view Description) const;

private:
    struct Device {
        std::string Description;
        Setup Settings;
        uint8_t LastWritten = 0;
    };

    FT_STATUS Scripted(FtdiCall Call);
    Device* Find(FT_HANDLE Handle);
    FT_STATUS OpenDevice(const std::string& Description, FT_HANDLE& Handle);
    void Log(std::string Line, FT_STATUS Status, std::span<const uint8_t> Taken = {});

    bool AnyAttached = true;
    std::vector<std::string> Attached;
    std::map<FtdiCall, std::deque<FT_STATUS>> Failures;
    std::optional<uint32_t> ShortWrite;
    std::deque<uint8_t> PinScript;
    std::deque<uint8_t> Received;
    std::map<FT_HANDLE, Device> Devices;
    FT_HANDLE NextHandle = 1;
    std::deque<WriteRecord> WriteLog;
    std::deque<std::string> CallLog;
};

// Puts a fresh simulated adapter in use and returns it (tests).
SimulatedFtdi& UseSimulatedFtdi();
// The simulated adapter when it is the backend in use, else nullptr.
SimulatedFtdi* SimulatedFtdiInUse();

}  // namespace plat
