#pragma once
// The simulated parallel ports (selected as Parport.h says): every /dev/parportN exists and
// is free until a test says otherwise, and every byte written is recorded with its address,
// device and time. When ORVIKSDR_SIMULATE_LOG names a file, each byte is also appended to it
// as "parport <device> 0x<address> <byte in hex>".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat::ParportSim {

struct Write {
    int32_t Address;
    std::string Device;
    uint8_t Value;
    double TimeUs;  // monotonic clock, microseconds
};

// Forgets the record and the injected failures.
void Reset();
// Failure injection: opening the device fails as missing, or as held by another program.
void SetAbsent(std::string_view Device, bool Absent);
void SetBusy(std::string_view Device, bool Busy);
// Every byte written since the last Reset, in order.
std::vector<Write> Writes();

}  // namespace plat::ParportSim
