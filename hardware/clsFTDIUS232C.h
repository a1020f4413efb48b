#pragma once
// The FTDI US232C line transport.
// Stand-in: the members this transport offers keep their values and touch no device; its
// line operations come later.
#include <cstdint>
#include <span>

#include "hardware/StandIns.h"

class clsFTDIUS232C : public BitBangTransportStandIn {
public:
    clsFTDIUS232C();

    Reply<> UpdatePortState() override { return Member::Done(); }
    Reply<bool> FT_Error_Report() const override { return Member::Done(FT_Error_ReportValue); }
    Reply<> LetFT_Error_Report(bool Value) override { FT_Error_ReportValue = Value; return Member::Done(); }
    // Nothing to read: no bytes, driver status 0.
    Reply<int32_t> Read_USB_Device(std::span<uint8_t>, int32_t, int32_t& NumBytesRead) override {
        NumBytesRead = 0;
        return Member::Done(0);
    }
    Reply<int32_t> Get_USB_Device_Queue_Status(int32_t& NumBytes) override {
        NumBytes = 0;
        return Member::Done(0);
    }

private:
    bool FT_Error_ReportValue = false;
};
