#pragma once
// The FTDI line transport of the NTI DRB30/DRB32 USB adapter.
// Stand-in: the members this transport offers keep their values and touch no device; its
// line operations come later.
#include "hardware/StandIns.h"

class clsFTDIDRB30 : public BitBangTransportStandIn {
public:
    clsFTDIDRB30();

    Reply<> UpdatePortState() override { return Member::Done(); }
    Reply<bool> HighIPMode() const override { return Member::Done(HighIPModeValue); }
    Reply<> LetHighIPMode(bool Value) override { HighIPModeValue = Value; return Member::Done(); }

private:
    bool HighIPModeValue = false;
};
