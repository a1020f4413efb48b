#include "hardware/clsFTDIUSB.h"

#include "frame/modTiming.h"

clsFTDIUSB::clsFTDIUSB() { modTiming::InitTiming(); }
