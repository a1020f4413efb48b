#pragma once
// The AD9834 oscillator.
// Stand-in: the members this oscillator offers keep their values and write nothing to the
// chip; its chip operations come later.
#include <cstdint>

#include "hardware/StandIns.h"

class clsAD9834 : public OscillatorStandIn {
public:
    clsAD9834();

    // Its own port bits, kept as given AND 7.
    Reply<int32_t> SDATABitNo() const override { return Member::Done(SDATABitNoValue); }
    Reply<> LetSDATABitNo(int32_t Value) override { SDATABitNoValue = Value & 7; return Member::Done(); }
    Reply<int32_t> FSyncBitNo() const override { return Member::Done(FSyncBitNoValue); }
    Reply<> LetFSyncBitNo(int32_t Value) override { FSyncBitNoValue = Value & 7; return Member::Done(); }
    Reply<int32_t> SCLKBitNo() const override { return Member::Done(SCLKBitNoValue); }
    Reply<> LetSCLKBitNo(int32_t Value) override { SCLKBitNoValue = Value & 7; return Member::Done(); }
    Reply<uint8_t> PortState() const override { return Member::Done(PortStateValue); }
    Reply<> LetPortState(uint8_t Value) override { PortStateValue = Value; return Member::Done(); }
    Reply<> FSYNC(int32_t) override { return Member::Done(); }
    Reply<> SCLK(int32_t) override { return Member::Done(); }
    Reply<> sData(int32_t) override { return Member::Done(); }
    Reply<> UpdatePortState() override { return Member::Done(); }

private:
    int32_t SDATABitNoValue = 1, SCLKBitNoValue = 0, FSyncBitNoValue = 2;
    uint8_t PortStateValue = 0;
};
