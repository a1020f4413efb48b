#pragma once
// Receiver hardware object in its start-up form: constructed with its defaults, touching no
// hardware. Its operations arrive with the receiver hardware control.
#include <cstdint>
#include <string>

class clsHamlib {
public:
    clsHamlib();
    std::string Name = "clsHamLib";
    std::string RxName;
    int32_t FreqScaling = 1;
    bool CMDOutActive = false;
    double ClkIn = 100000000;  // Hz
    int32_t RigNo = 2502;
};
