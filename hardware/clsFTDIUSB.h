#pragma once
// Receiver hardware object in its start-up form: constructed with its defaults, touching no
// hardware. Its operations arrive with the receiver hardware control.
#include <cstdint>
#include <string>

class clsFTDIUSB {
public:
    clsFTDIUSB();
    std::string Name = "clsFTDIUSB";
    std::string RxName;
    double WaitTime = 5e-06;  // s
    int32_t PortAddress = 888;
    bool Inverting = false;
    int32_t SDATABitNo = 1, SCLCKBitNo = 2, IOUPDBitNo = 0;
};
