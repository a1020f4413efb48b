#include "hardware/clsFTDIUS232C.h"

#include "frame/modTiming.h"

clsFTDIUS232C::clsFTDIUS232C() { modTiming::InitTiming(); }
