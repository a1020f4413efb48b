#pragma once
// The data register of a PC parallel port, addressed by its I/O address the way the program
// keeps it, and written through the Linux ppdev driver (never by raw port I/O).
//
// Addresses: 0x378, 0x278 and 0x3BC stand for /dev/parport0, /dev/parport1 and
// /dev/parport2. Section "ParallelPorts" of the settings maps any address, these three
// included, to another device: the key is the address in hexadecimal with "0x" (e.g.
// "0x2F8" or "0xD010"), the value a device "/dev/parportN". Every other address is refused.
//
// Backends: ppdev, or a simulated port that records every byte (ParportSim.h) when the
// environment variable ORVIKSDR_SIMULATE (a comma list) or the setting "Devices" of section
// "Simulation" names "parport". An address is opened, and its device and backend chosen, at
// its first write; it stays claimed until CloseParallelPorts. "parport:absent" in that list
// simulates a machine without any parallel port.
//
// GUI thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

enum class ParportResult {
    Done,
    Unmapped,     // no device for this address (or the setting names no /dev/parportN)
    NoDevice,     // the device is missing or may not be opened
    Busy,         // another program holds the port
    WriteFailed,  // the driver refused the byte
};

// The device an address stands for; nullopt when it is unmapped.
std::optional<std::string> ParallelPortDevice(int32_t Address);

// True when "parport" is among the simulated devices.
bool ParportSimulationRequested();

// Writes the low byte of Value to the data register of the port at Address. A port that
// failed to open is tried again at the next write.
ParportResult Out32(int32_t Address, int32_t Value);

// Releases every port opened so far; the next write opens afresh (settings read again).
void CloseParallelPorts();

// The errno of the last failed open of the device Address stands for; 0 when none failed.
int ParportOpenError(int32_t Address);

// Text for a trace line.
std::string_view ParportResultText(ParportResult Result);

}  // namespace plat
