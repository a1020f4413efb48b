#pragma once
// The parallel-port transport.
// Stand-in: the members this transport offers keep their values and touch no device; its
// line operations come later.
#include <cstdint>

#include "hardware/StandIns.h"

class clsDDSParallelIF : public BitBangTransportStandIn {
public:
    clsDDSParallelIF();

    Reply<uint8_t> RESETBitNo() const override { return Member::Done(RESETBitNoValue); }
    Reply<> LetRESETBitNo(uint8_t Value) override { RESETBitNoValue = Value; return Member::Done(); }

private:
    uint8_t RESETBitNoValue = 4;
};
