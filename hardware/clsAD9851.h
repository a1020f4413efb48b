#pragma once
// The AD9851 oscillator.
// Stand-in: the members this oscillator offers keep their values and write nothing to the
// chip; its chip operations come later.
#include "hardware/StandIns.h"

class clsAD9851 : public OscillatorStandIn {
public:
    clsAD9851();

    Reply<bool> AutoRefresh() const override { return Member::Done(AutoRefreshValue); }
    Reply<> LetAutoRefresh(bool Value) override { AutoRefreshValue = Value; return Member::Done(); }

private:
    bool AutoRefreshValue = false;
};
