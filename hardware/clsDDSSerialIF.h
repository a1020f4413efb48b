#pragma once
// The serial-port transport.
// Stand-in: the members this transport offers keep their values and touch no device; its
// line operations come later.
#include <cstdint>
#include <span>

#include "hardware/StandIns.h"

class clsDDSSerialIF : public LineTransportStandIn {
public:
    clsDDSSerialIF();

    // No port is opened yet: opening reports failure (0) and keeps the event mode.
    Reply<int32_t> OpenPort(bool Mode) override {
        EventModeValue = Mode;
        return Member::Done(0);
    }
    Reply<int32_t> PortNo() const override { return Member::Done(PortNoValue); }
    Reply<> LetPortNo(int32_t Value) override { PortNoValue = Value; return Member::Done(); }
    Reply<MSComm*> MSCommCtl() const override { return Member::Done(MSCommCtlValue); }
    Reply<> LetMSCommCtl(MSComm* Value) override { MSCommCtlValue = Value; return Member::Done(); }
    Reply<int32_t> hComm() const override { return Member::Done(hCommValue); }
    Reply<> LethComm(int32_t Value) override { hCommValue = Value; return Member::Done(); }
    Reply<bool> EventMode() const override { return Member::Done(EventModeValue); }
    Reply<> LetEventMode(bool Value) override { EventModeValue = Value; return Member::Done(); }
    Reply<> IOUPDNoWait(int32_t) override { return Member::Done(); }
    Reply<> SCLCKNoWait(int32_t) override { return Member::Done(); }
    Reply<int32_t> CTS() override { return Member::Done(0); }
    Reply<int32_t> StartSequence() override { return Member::Done(0); }
    Reply<int32_t> EndSequence() override { return Member::Done(0); }
    Reply<> Out32(int32_t) override { return Member::Done(); }
    Reply<> I2CInit() override { return Member::Done(); }
    Reply<> I2CStart() override { return Member::Done(); }
    Reply<> I2CStop() override { return Member::Done(); }
    Reply<int32_t> I2COutByte(uint8_t) override { return Member::Done(0); }
    Reply<int32_t> I2CSendSeq(std::span<const uint8_t>, int32_t) override { return Member::Done(0); }
    Reply<> I2CWait() override { return Member::Done(); }
    Reply<int32_t> I2CSCL() const override { return Member::Done(I2CSCLValue); }
    Reply<> LetI2CSCL(int32_t Value) override { I2CSCLValue = Value; return Member::Done(); }
    Reply<int32_t> I2CSDA() const override { return Member::Done(0); }
    Reply<> LetI2CSDA(int32_t) override { return Member::Done(); }

private:
    int32_t PortNoValue = 1;
    MSComm* MSCommCtlValue = nullptr;
    int32_t hCommValue = 0;
    bool EventModeValue = false;
    int32_t I2CSCLValue = 0;
};
