#pragma once
// Receiver hardware object in its start-up form: constructed with its defaults, touching no
// hardware. Its operations arrive with the receiver hardware control.
#include <cstdint>
#include <string>

class clsSoftDDS {
public:
    clsSoftDDS();
    std::string Name = "clsSoftDDS";
    std::string RxName;
    int32_t FreqScaling = 1;
    bool CMDOutActive = false;
    double ClkIn;  // Hz: the input sample rate
    int32_t BaseFrequency = 28304000;
};
