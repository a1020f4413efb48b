#pragma once
// The FT232 I2C transport.
// Stand-in: the members this transport offers keep their values and touch no device; its
// line operations come later.
#include <cstdint>
#include <span>
#include <string>

#include "hardware/StandIns.h"

class clsFT232IF : public TransportStandIn {
public:
    clsFT232IF();

    Reply<uint8_t> PortState() const override { return Member::Done(PortStateValue); }
    Reply<> LetPortState(uint8_t Value) override { PortStateValue = Value; return Member::Done(); }
    Reply<int32_t> StartSequence() override { return Member::Done(0); }
    Reply<int32_t> EndSequence() override { return Member::Done(0); }
    Reply<> I2CInit() override { return Member::Done(); }
    Reply<> I2CStart() override { return Member::Done(); }
    Reply<> I2CStop() override { return Member::Done(); }
    Reply<int32_t> I2COutByte(uint8_t) override { return Member::Done(0); }
    Reply<int32_t> I2CSendSeq(std::span<const uint8_t>, int32_t) override { return Member::Done(0); }
    Reply<> I2CWait() override { return Member::Done(); }
    Reply<int32_t> I2CSCL() const override { return Member::Done(I2CSCLValue); }
    Reply<> LetI2CSCL(int32_t Value) override { I2CSCLValue = Value; return Member::Done(); }
    Reply<int32_t> I2CSDA() const override { return Member::Done(0); }  // pins cannot be read back
    Reply<> LetI2CSDA(int32_t) override { return Member::Done(); }
    Reply<> UpdatePortState() override { return Member::Done(); }
    Reply<bool> CloseUSBPortAlways() const override { return Member::Done(CloseUSBPortAlwaysValue); }
    Reply<> LetCloseUSBPortAlways(bool Value) override {
        CloseUSBPortAlwaysValue = Value;
        return Member::Done();
    }
    Reply<uint8_t> SCLBitNo() const override { return Member::Done(SCLBitNoValue); }
    Reply<> LetSCLBitNo(uint8_t Value) override { SCLBitNoValue = Value & 7; return Member::Done(); }
    Reply<uint8_t> SDABitNo() const override { return Member::Done(SDABitNoValue); }
    Reply<> LetSDABitNo(uint8_t Value) override { SDABitNoValue = Value & 7; return Member::Done(); }
    Reply<std::string> USB_Device_Name() const override { return Member::Done(USBDeviceNameValue); }
    Reply<> LetUSB_Device_Name(const std::string& Value) override {
        USBDeviceNameValue = Value;
        return Member::Done();
    }

private:
    uint8_t PortStateValue = 0;
    int32_t I2CSCLValue = 0;
    bool CloseUSBPortAlwaysValue = false;
    uint8_t SCLBitNoValue = 1, SDABitNoValue = 0;
    std::string USBDeviceNameValue = "FT232R USB UART";
};
