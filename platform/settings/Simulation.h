#pragma once
// Which device layers run on their simulated backend instead of real hardware.
#include <string_view>

namespace plat {

// True when the comma list in ORVIKSDR_SIMULATE, or the setting "Devices" of section
// "Simulation", names Device ("serial", "parport", "ftdi", "tinyscr", "usbxpress"); blanks
// around a name and letter case are ignored.
// "parport:absent" and the like also select the simulated backend, with no device attached;
// "serial:denied" selects it with every device refusing the user.
bool SimulationRequested(std::string_view Device);

// True when the list names "Device:absent": the simulated backend finds no such device.
bool SimulatedAbsent(std::string_view Device);

// True when the list names "Device:denied": the simulated backend's devices are there but the
// user may not open them, as a device node of a group the user is not in.
bool SimulatedDenied(std::string_view Device);

}  // namespace plat
