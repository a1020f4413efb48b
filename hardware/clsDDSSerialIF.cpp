#include "hardware/clsDDSSerialIF.h"

#include "frame/modTiming.h"

clsDDSSerialIF::clsDDSSerialIF() : LineTransportStandIn("clsDDSSerialIF", 1.0 / 230400) {
    modTiming::InitTiming();
}
