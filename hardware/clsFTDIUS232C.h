#pragma once
// Receiver hardware object in its start-up form: constructed with its defaults, touching no
// hardware. Its operations arrive with the receiver hardware control.
#include <cstdint>
#include <string>

class clsFTDIUS232C {
public:
    clsFTDIUS232C();
    std::string Name = "clsFTDIUS232C";
    std::string RxName;
    double WaitTime = 5e-06;  // s
    int32_t PortAddress = 888;
    bool Inverting = false;
    int32_t SDATABitNo = 2, SCLCKBitNo = 0, IOUPDBitNo = 4;
};
