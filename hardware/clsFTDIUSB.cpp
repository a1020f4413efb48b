#include "hardware/clsFTDIUSB.h"

#include "frame/modTiming.h"

clsFTDIUSB::clsFTDIUSB() : BitBangTransportStandIn("clsFTDIUSB", 1, 2, 0) { modTiming::InitTiming(); }
