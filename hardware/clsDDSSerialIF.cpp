#include "hardware/clsDDSSerialIF.h"

#include "frame/modTiming.h"

clsDDSSerialIF::clsDDSSerialIF() { modTiming::InitTiming(); }
