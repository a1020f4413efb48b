#pragma once
// Receiver hardware object in its start-up form: constructed with its defaults, touching no
// hardware. Its operations arrive with the receiver hardware control.
#include <cstdint>
#include <string>

class clsAD9834 {
public:
    clsAD9834();
    std::string Name = "clsAD9834";
    std::string RxName;
    int32_t FreqScaling = 1;
    bool CMDOutActive = false;
    double ClkIn = 75000000;  // Hz
    int32_t SDATABitNo = 1, SCLKBitNo = 0, FSYNCBitNo = 2;
};
