#pragma once
// The AD9951 oscillator.
// Stand-in: the members this oscillator offers keep their values and write nothing to the
// chip; its chip operations come later.
#include "hardware/StandIns.h"

class clsAD9951 : public OscillatorStandIn {
public:
    clsAD9951();

    Reply<bool> CalibMode() const override { return Member::Done(CalibModeValue); }
    Reply<> LetCalibMode(bool Value) override { CalibModeValue = Value; return Member::Done(); }
    Reply<> InitialiseChip() override { return Member::Done(); }

private:
    bool CalibModeValue = false;
};
