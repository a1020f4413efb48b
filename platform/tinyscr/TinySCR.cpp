#include "platform/tinyscr/TinySCR.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/settings/Settings.h"
#include "platform/settings/Simulation.h"

namespace plat {

namespace {

// No real backend: the device is simply absent.
class NoTinySCR final : public TinySCRDevice {
public:
    int32_t OpenIO() override { return 0; }
    int32_t Write(int32_t, std::span<const uint8_t>, int32_t& Written, int32_t) override {
        Written = 0;
        return -1;
    }
    int32_t Close() override { return 0; }
};

// A copy of this layer inside a plug-in is out of a test's reach, so the simulated device's
// traffic also goes to the file ORVIKSDR_SIMULATE_LOG names: "tinyscr open <handle>",
// "tinyscr write <bytes in hex> -> <result>", "tinyscr close".
void AppendToRecordFile(const std::string& Line) {
    const char* File = std::getenv("ORVIKSDR_SIMULATE_LOG");
    if (!File || !*File) return;
    const std::string Text = "tinyscr " + Line + "\n";
    if (std::FILE* F = std::fopen(File, "a")) {
        std::fwrite(Text.data(), 1, Text.size(), F);
        std::fclose(F);
    }
}

std::string Hex(std::span<const uint8_t> Bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string Text;
    for (const uint8_t B : Bytes) {
        Text += ' ';
        Text += Digits[B >> 4];
        Text += Digits[B & 15];
    }
    return Text;
}

// Never destroyed: a device closes when its user closes it, not after the process's end.
std::unique_ptr<TinySCRDevice>& Current() {
    static auto* Device = new std::unique_ptr<TinySCRDevice>;
    return *Device;
}

}  // namespace

int32_t SimulatedTinySCR::OpenIO() {
    ++Opens;
    if (!Present || FailOpens > 0) {
        if (FailOpens > 0) --FailOpens;
        AppendToRecordFile("open 0");
        return 0;
    }
    IsOpen = true;
    AppendToRecordFile("open " + std::to_string(Handle));
    return Handle;
}

int32_t SimulatedTinySCR::Write(int32_t H, std::span<const uint8_t> Bytes, int32_t& Written, int32_t) {
    Written = 0;
    if (!Present) IsOpen = false;  // an unplugged device loses its handle
    if (!IsOpen || H != Handle || FailWrites > 0) {
        if (IsOpen && H == Handle) --FailWrites;
        AppendToRecordFile("write" + Hex(Bytes) + " -> " + std::to_string(WriteFailed));
        return WriteFailed;
    }
    AppendToRecordFile("write" + Hex(Bytes) + " -> 0");
    Commands.emplace_back(Bytes.begin(), Bytes.end());
    Written = static_cast<int32_t>(Bytes.size());
    return 0;
}

int32_t SimulatedTinySCR::Close() {
    ++Closes;
    AppendToRecordFile("close");
    IsOpen = false;
    return 0;
}

bool TinySCRSimulationRequested() { return SimulationRequested("tinyscr"); }

TinySCRDevice& CurrentTinySCR() {
    auto& Device = Current();
    if (!Device) {
        if (TinySCRSimulationRequested())
            Device = std::make_unique<SimulatedTinySCR>();
        else
            Device = std::make_unique<NoTinySCR>();
    }
    return *Device;
}

SimulatedTinySCR* SimulatedTinySCRDevice() { return dynamic_cast<SimulatedTinySCR*>(&CurrentTinySCR()); }

void ResetTinySCRDevice() { Current().reset(); }

int32_t openIO_async() { return CurrentTinySCR().OpenIO(); }

int32_t write_dev_async(int32_t Handle, const uint8_t* FirstByte, int32_t Count, int32_t& Written,
                        int32_t TimeoutMs) {
    Written = 0;
    if (FirstByte == nullptr || Count < 0) return -1;
    return CurrentTinySCR().Write(Handle, std::span<const uint8_t>(FirstByte, static_cast<size_t>(Count)), Written,
                                  TimeoutMs);
}

int32_t close_async() { return CurrentTinySCR().Close(); }

}  // namespace plat
