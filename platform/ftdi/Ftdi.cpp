/*
 * Holds the one FTDI backend in use and forwards the FT_ calls to it. The backend sits in a single
 * slot that is filled on demand: the first call that finds it empty picks the simulated or the
 * libftdi driver from the configuration. Installing another driver destroys the old one, and its
 * open handles go with it.
 */
#include "platform/ftdi/Ftdi.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "platform/ftdi/SimulatedFtdi.h"
#include "platform/settings/Settings.h"
#include "platform/settings/Simulation.h"

namespace plat {

namespace {

// Never destroyed: transports release their adapters from their own destructors, which may
// run after this file's statics at exit. Static storage rather than the heap, so a plug-in
// carrying this layer leaves nothing behind when it is unloaded after resetting the driver.
std::unique_ptr<FtdiDriver>& DriverSlot() {
    alignas(std::unique_ptr<FtdiDriver>) static std::byte Storage[sizeof(std::unique_ptr<FtdiDriver>)];
    // Placement new into static storage means no destructor is registered for exit; emptying the
    // slot through SetFtdiDriver is what frees the driver.
    static auto* Slot = ::new (Storage) std::unique_ptr<FtdiDriver>();
    return *Slot;
}

}  // namespace

bool FtdiSimulationRequested() { return SimulationRequested("ftdi"); }

FtdiDriver& Ftdi() {
    auto& Slot = DriverSlot();
    if (!Slot) {
        if (FtdiSimulationRequested()) {
            auto Sim = std::make_unique<SimulatedFtdi>();
            // An empty list leaves the simulated driver with no adapter attached, the
            // "ftdi:absent" case.
            if (SimulatedAbsent("ftdi")) Sim->AttachOnly({});
            Slot = std::move(Sim);
        } else
            Slot = MakeLibFtdiDriver();
    }
    return *Slot;
}

void SetFtdiDriver(std::unique_ptr<FtdiDriver> Driver) { DriverSlot() = std::move(Driver); }

SimulatedFtdi& UseSimulatedFtdi() {
    auto Sim = std::make_unique<SimulatedFtdi>();
    // Taken before the move, which passes on ownership but not the object's address. The reference
    // lasts until the slot is filled or emptied again.
    SimulatedFtdi& Ref = *Sim;
    DriverSlot() = std::move(Sim);
    return Ref;
}

// Reads the slot directly, so asking does not trigger the choice of a backend; an empty slot gives
// a null pointer.
SimulatedFtdi* SimulatedFtdiInUse() { return dynamic_cast<SimulatedFtdi*>(DriverSlot().get()); }

FT_STATUS FT_OpenEx(std::string_view Description, uint32_t Flags, FT_HANDLE& Handle) {
    return Ftdi().OpenEx(Description, Flags, Handle);
}
FT_STATUS FT_ListDevices(uint32_t& NumDevices) { return Ftdi().ListDevices(NumDevices); }
FT_STATUS FT_Open(int32_t Index, FT_HANDLE& Handle) { return Ftdi().Open(Index, Handle); }
FT_STATUS FT_Close(FT_HANDLE Handle) { return Ftdi().Close(Handle); }
FT_STATUS FT_SetBitMode(FT_HANDLE Handle, uint8_t Mask, uint8_t Mode) { return Ftdi().SetBitMode(Handle, Mask, Mode); }
FT_STATUS FT_GetBitMode(FT_HANDLE Handle, uint8_t& Pins) { return Ftdi().GetBitMode(Handle, Pins); }
FT_STATUS FT_SetBaudRate(FT_HANDLE Handle, int32_t Baud) { return Ftdi().SetBaudRate(Handle, Baud); }
FT_STATUS FT_Write(FT_HANDLE Handle, std::span<const uint8_t> Bytes, uint32_t& Written) {
    return Ftdi().Write(Handle, Bytes, Written);
}
FT_STATUS FT_Read(FT_HANDLE Handle, std::span<uint8_t> Buffer, uint32_t& Read) { return Ftdi().Read(Handle, Buffer, Read); }
FT_STATUS FT_GetQueueStatus(FT_HANDLE Handle, uint32_t& NumBytes) { return Ftdi().GetQueueStatus(Handle, NumBytes); }
FT_STATUS FT_CyclePort(FT_HANDLE Handle) { return Ftdi().CyclePort(Handle); }

}  // namespace plat
