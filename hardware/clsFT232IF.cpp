#include "hardware/clsFT232IF.h"

#include "frame/modTiming.h"

clsFT232IF::clsFT232IF() : TransportStandIn("clsFT232IF", 1.0 / 230400) { modTiming::InitTiming(); }
