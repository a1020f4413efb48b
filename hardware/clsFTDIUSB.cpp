#include "hardware/clsFTDIUSB.h"

#include <vector>

#include "frame/core/Convert.h"
#include "platform/settings/Settings.h"

namespace {
constexpr const char* App = "OrvikSDR";
constexpr int32_t BurstLength = 15;
}  // namespace

clsFTDIUSB::clsFTDIUSB() : FTDILineTransport({"clsFTDIUSB", 1, 2, 0, 1025}) {}

clsFTDIUSB::~clsFTDIUSB() {
    SaveSettings();
    D2XX.Close_USB_Device();
}

clsFTDIUSB::Reply<> clsFTDIUSB::LetUSB_Device_Name(const std::string& Value) {
    USBDeviceName = Value;
    return Member::Done();
}

clsFTDIUSB::Reply<> clsFTDIUSB::LetCloseUSBPortAlways(bool Value) {
    CloseAlways = Value;
    return Member::Done();
}

clsFTDIUSB::Reply<> clsFTDIUSB::LetPortState(uint8_t Value) {
    if (Value == PortStateValue) return Member::Done();
    PortStateValue = Value;
    // The last byte written still carries the PortState of its own time; the oscillator's
    // next stream carries only the new one.
    for (int I = 0; I < 16; ++I) Burst[static_cast<size_t>(I)] = PortStateValue | LastWritten;
    UpdateDeviceEX(Burst, BurstLength);
    return Member::Done();
}

clsFTDIUSB::Reply<int32_t> clsFTDIUSB::UpdateDevice() {
    // Only the receiver pins: each image already holds its own data, clock and strobe levels,
    // while PortState holds their levels at the end of the frame (the strobe high), which
    // would overwrite the frame.
    const auto LinePins = static_cast<uint8_t>(1U << SDATABitNo().Value() | 1U << SCLCKBitNo().Value() |
                                               1U << IOUPDBitNo().Value());
    const auto ReceiverPins = static_cast<uint8_t>(PortStateValue & ~LinePins);
    for (uint8_t& Image : Images.Pending()) Image |= ReceiverPins;
    int32_t Status = OpenForBitBang(USBDeviceName, 0xFF);
    if (Status == 0) {
        Status = WritePending();
        D2XX.Close_USB_Device();
    }
    Images.Clear();
    return Member::Done(Status);
}

clsFTDIUSB::Reply<int32_t> clsFTDIUSB::UpdateDeviceEX(std::span<const uint8_t> Buffer, int32_t NumBytes) {
    if (NumBytes < 1 || static_cast<size_t>(NumBytes) > Buffer.size()) return Member::Failed();
    std::vector<uint8_t> Stream(Buffer.begin(), Buffer.begin() + NumBytes);
    for (uint8_t& Image : Stream) Image |= PortStateValue;
    int32_t Status = OpenForBitBang(USBDeviceName, 0xFF);
    if (Status != 0) return Member::Done(Status);
    Status = D2XX.Write_USB_Device_Buffer(Stream, NumBytes);
    if (Status != 0) {
        D2XX.Close_USB_Device();
        return Member::Done(Status);
    }
    LastWritten = Stream.back();
    if (CloseAlways) D2XX.Close_USB_Device();
    return Member::Done(0);
}

clsFTDIUSB::Reply<> clsFTDIUSB::SaveSettings() {
    FTDILineTransport::SaveSettings();
    if (StoresSettings()) plat::SaveSetting(App, Section(), "CloseUSBPortAlways", BoolText(CloseAlways));
    return Member::Done();
}

clsFTDIUSB::Reply<> clsFTDIUSB::RestoreSettings() {
    FTDILineTransport::RestoreSettings();
    if (Section().empty()) return Member::Done();
    if (auto V = ToBool(plat::GetSetting(App, Section(), "CloseUSBPortAlways", "False"))) CloseAlways = *V;
    return Member::Done();
}
