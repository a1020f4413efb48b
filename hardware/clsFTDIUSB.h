#pragma once
// The FTDI USB line transport (FT245R adapters).
// Stand-in: the members this transport offers keep their values and touch no device; its
// line operations come later.
#include <cstdint>
#include <span>
#include <string>

#include "hardware/StandIns.h"

class clsFTDIUSB : public BitBangTransportStandIn {
public:
    clsFTDIUSB();

    Reply<> UpdatePortState() override { return Member::Done(); }
    Reply<int32_t> UpdateDeviceEX(std::span<const uint8_t>, int32_t) override { return Member::Done(0); }
    Reply<bool> CloseUSBPortAlways() const override { return Member::Done(CloseUSBPortAlwaysValue); }
    Reply<> LetCloseUSBPortAlways(bool Value) override {
        CloseUSBPortAlwaysValue = Value;
        return Member::Done();
    }
    Reply<std::string> USB_Device_Name() const override { return Member::Done(USBDeviceNameValue); }
    Reply<> LetUSB_Device_Name(const std::string& Value) override {
        USBDeviceNameValue = Value;
        return Member::Done();
    }

private:
    bool CloseUSBPortAlwaysValue = false;
    std::string USBDeviceNameValue;
};
