#pragma once
// FTDI USB adapters, reached through the calls of the adapter vendor's driver interface that
// the program uses: open by USB description or by index, bit mode, baud rate, write, read,
// receive-queue length, instantaneous pin read and port cycling. Every call answers one of
// the driver's status codes (FT_OK when it worked) and never throws.
//
// Two backends: libftdi1 for real adapters, and a simulated adapter (SimulatedFtdi.h) that
// records what is written and plays back scripted pin levels and failures. The backend is
// chosen once, at the first call: the simulated one when the environment variable
// ORVIKSDR_SIMULATE (a comma list) or the setting "Devices" of section "Simulation" names
// "ftdi" ("ftdi:absent": simulated with no adapter attached), else libftdi1. One thread at a time (the program's GUI thread, or a plug-in's host
// thread).
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace plat {

using FT_STATUS = int32_t;
// 0 is never a valid handle: the program keeps 0 for "no device open".
using FT_HANDLE = uint32_t;

// Status codes, numbered as the adapter driver numbers them.
enum : FT_STATUS {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_DEVICE_NOT_OPENED_FOR_ERASE = 8,
    FT_DEVICE_NOT_OPENED_FOR_WRITE = 9,
    FT_FAILED_TO_WRITE_DEVICE = 10,
    FT_EEPROM_READ_FAILED = 11,
    FT_EEPROM_WRITE_FAILED = 12,
    FT_EEPROM_ERASE_FAILED = 13,
    FT_EEPROM_NOT_PRESENT = 14,
    FT_EEPROM_NOT_PROGRAMMED = 15,
    FT_INVALID_ARGS = 16,
    FT_NOT_SUPPORTED = 17,
    FT_OTHER_ERROR = 18,
};

// FT_OpenEx: what the argument names. Only the USB product description is supported.
inline constexpr uint32_t FT_OPEN_BY_DESCRIPTION = 2;
// Bit modes: 0 switches bit-bang off; 1 is asynchronous bit-bang, where each byte written is
// put on the eight data pins in turn at a rate set by the baud rate.
inline constexpr uint8_t FT_BITMODE_RESET = 0;
inline constexpr uint8_t FT_BITMODE_ASYNC_BITBANG = 1;

// One backend. A call with a handle that is not open answers FT_INVALID_HANDLE.
class FtdiDriver {
public:
    virtual ~FtdiDriver() = default;

    // Opens the adapter whose USB product description equals Description exactly. Handle is
    // 0 on failure: FT_DEVICE_NOT_FOUND when no such adapter is attached, FT_DEVICE_NOT_OPENED
    // when it is there but cannot be claimed (in use, no permission).
    virtual FT_STATUS OpenEx(std::string_view Description, uint32_t Flags, FT_HANDLE& Handle) = 0;
    // The number of FTDI adapters attached (the driver's number-only listing).
    virtual FT_STATUS ListDevices(uint32_t& NumDevices) = 0;
    // Opens the Index-th FTDI adapter listed (from 0).
    virtual FT_STATUS Open(int32_t Index, FT_HANDLE& Handle) = 0;
    virtual FT_STATUS Close(FT_HANDLE Handle) = 0;
    // Mask: a 1 for every pin that is an output.
    virtual FT_STATUS SetBitMode(FT_HANDLE Handle, uint8_t Mask, uint8_t Mode) = 0;
    // The instantaneous levels of the eight data pins; Pins is 0 on failure.
    virtual FT_STATUS GetBitMode(FT_HANDLE Handle, uint8_t& Pins) = 0;
    virtual FT_STATUS SetBaudRate(FT_HANDLE Handle, int32_t Baud) = 0;
    // Writes all of Bytes; Written tells how many the adapter took.
    virtual FT_STATUS Write(FT_HANDLE Handle, std::span<const uint8_t> Bytes, uint32_t& Written) = 0;
    // Reads up to Buffer.size() received bytes without waiting for more than have arrived.
    virtual FT_STATUS Read(FT_HANDLE Handle, std::span<uint8_t> Buffer, uint32_t& Read) = 0;
    // The number of received bytes waiting to be read.
    virtual FT_STATUS GetQueueStatus(FT_HANDLE Handle, uint32_t& NumBytes) = 0;
    // Resets the adapter's USB port; the device then has to be closed and opened again.
    virtual FT_STATUS CyclePort(FT_HANDLE Handle) = 0;
};

// The libftdi1 backend.
std::unique_ptr<FtdiDriver> MakeLibFtdiDriver();

// True when ORVIKSDR_SIMULATE or the setting "Devices" of section "Simulation" (comma lists,
// letter case ignored) names "ftdi".
bool FtdiSimulationRequested();

// The backend in use, chosen at the first call.
FtdiDriver& Ftdi();
// Puts Driver in use; an empty pointer makes the next call choose again. Handles of the old
// backend mean nothing to the new one.
void SetFtdiDriver(std::unique_ptr<FtdiDriver> Driver);

// The calls the program makes, on the backend in use.
FT_STATUS FT_OpenEx(std::string_view Description, uint32_t Flags, FT_HANDLE& Handle);
FT_STATUS FT_ListDevices(uint32_t& NumDevices);
FT_STATUS FT_Open(int32_t Index, FT_HANDLE& Handle);
FT_STATUS FT_Close(FT_HANDLE Handle);
FT_STATUS FT_SetBitMode(FT_HANDLE Handle, uint8_t Mask, uint8_t Mode);
FT_STATUS FT_GetBitMode(FT_HANDLE Handle, uint8_t& Pins);
FT_STATUS FT_SetBaudRate(FT_HANDLE Handle, int32_t Baud);
FT_STATUS FT_Write(FT_HANDLE Handle, std::span<const uint8_t> Bytes, uint32_t& Written);
FT_STATUS FT_Read(FT_HANDLE Handle, std::span<uint8_t> Buffer, uint32_t& Read);
FT_STATUS FT_GetQueueStatus(FT_HANDLE Handle, uint32_t& NumBytes);
FT_STATUS FT_CyclePort(FT_HANDLE Handle);

}  // namespace plat
