#pragma once
// The TinySCR preselector's device access: the three calls the program makes (open, write a
// command, close) and the device behind them. The preselector's own protocol is not known to
// us, so the only device is a simulated one; without it the calls report "no device".
//
// The simulated device is chosen when ORVIKSDR_SIMULATE or the setting "Simulation" /
// "Devices" names "tinyscr" (plat::SimulationRequested). It records every command it accepts
// and fails on request; when ORVIKSDR_SIMULATE_LOG names a file, its opens, writes and closes
// are appended to it too. GUI thread only.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace plat {

class TinySCRDevice {
public:
    virtual ~TinySCRDevice() = default;
    // A handle greater than 0 when the device is open, 0 when there is none.
    virtual int32_t OpenIO() = 0;
    // 0 when all bytes went out (Written = their count); negative on failure.
    virtual int32_t Write(int32_t Handle, std::span<const uint8_t> Bytes, int32_t& Written,
                          int32_t TimeoutMs) = 0;
    virtual int32_t Close() = 0;
};

class SimulatedTinySCR final : public TinySCRDevice {
public:
    static constexpr int32_t Handle = 1;
    static constexpr int32_t WriteFailed = -1;

    int32_t OpenIO() override;
    int32_t Write(int32_t H, std::span<const uint8_t> Bytes, int32_t& Written, int32_t TimeoutMs) override;
    int32_t Close() override;

    // Each accepted write, in order.
    std::vector<std::vector<uint8_t>> Commands;
    int32_t Opens = 0;   // calls of OpenIO, successful or not
    int32_t Closes = 0;
    bool IsOpen = false;

    // Scripted faults: while Present is false the device is unplugged (opens give 0, writes
    // fail); the next FailOpens opens give 0 and the next FailWrites writes fail.
    bool Present = true;
    int32_t FailOpens = 0;
    int32_t FailWrites = 0;
};

// True when the simulated device is asked for (environment or settings).
bool TinySCRSimulationRequested();

// The device the calls below use, chosen at first use.
TinySCRDevice& CurrentTinySCR();
// The simulated device when it is the current one, else null.
SimulatedTinySCR* SimulatedTinySCRDevice();
// Forgets the current device, so the next call chooses again (tests).
void ResetTinySCRDevice();

// The preselector library's calls, with the arguments the program passes.
int32_t openIO_async();
int32_t write_dev_async(int32_t Handle, const uint8_t* FirstByte, int32_t Count, int32_t& Written,
                        int32_t TimeoutMs);
int32_t close_async();

}  // namespace plat
