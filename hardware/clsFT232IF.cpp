#include "hardware/clsFT232IF.h"

#include "frame/modTiming.h"

clsFT232IF::clsFT232IF() { modTiming::InitTiming(); }
