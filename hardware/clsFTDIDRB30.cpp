#include "hardware/clsFTDIDRB30.h"

#include "frame/modTiming.h"

clsFTDIDRB30::clsFTDIDRB30() : BitBangTransportStandIn("clsFTDIDRB30", 1, 2, 0) {
    modTiming::InitTiming();
}
