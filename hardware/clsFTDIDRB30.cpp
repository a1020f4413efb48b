#include "hardware/clsFTDIDRB30.h"

#include "frame/modTiming.h"

clsFTDIDRB30::clsFTDIDRB30() { modTiming::InitTiming(); }
