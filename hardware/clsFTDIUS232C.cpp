#include "hardware/clsFTDIUS232C.h"

#include "frame/modTiming.h"

clsFTDIUS232C::clsFTDIUS232C() : BitBangTransportStandIn("clsFTDIUS232C", 2, 0, 4) {
    modTiming::InitTiming();
}
