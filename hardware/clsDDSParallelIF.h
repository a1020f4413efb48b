#pragma once
// Receiver hardware object in its start-up form: constructed with its defaults, touching no
// hardware. Its operations arrive with the receiver hardware control.
#include <cstdint>
#include <string>

class clsDDSParallelIF {
public:
    clsDDSParallelIF();
    std::string Name = "clsDDSParallelIF";
    std::string RxName;
    double WaitTime = 5e-06;  // s
    int32_t PortAddress = 888;
    bool Inverting = false;
    int32_t SDATABitNo = 0, SCLCKBitNo = 1, IOUPDBitNo = 2, RESETBitNo = 4;
};
