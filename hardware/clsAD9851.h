#pragma once
// Receiver hardware object in its start-up form: constructed with its defaults, touching no
// hardware. Its operations arrive with the receiver hardware control.
#include <cstdint>
#include <string>

class clsAD9851 {
public:
    clsAD9851();
    std::string Name = "clsAD9851";
    std::string RxName;
    int32_t FreqScaling = 1;
    bool CMDOutActive = false;
    double ClkIn = 100000000;  // Hz
};
