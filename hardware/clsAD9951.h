#pragma once
// Receiver hardware object in its start-up form: constructed with its defaults, touching no
// hardware. Its operations arrive with the receiver hardware control.
#include <cstdint>
#include <string>

class clsAD9951 {
public:
    clsAD9951();
    std::string Name = "clsAD9951";
    std::string RxName;
    int32_t FreqScaling = 1;
    bool CMDOutActive = false;
    double ClkIn = 360096000;  // Hz
    int32_t MaxFreq = 180048000;  // half the clock
    int32_t MinFreq = 0;
};
