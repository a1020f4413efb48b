#pragma once
// Receiver hardware object in its start-up form: constructed with its defaults, touching no
// hardware. Its operations arrive with the receiver hardware control.
#include <cstdint>
#include <string>

#include "hardware/clsExtio.h"

class clsEXTIODDS {
public:
    clsEXTIODDS();
    std::string Name = "clsExtioDDS";
    std::string RxName;
    int32_t FreqScaling = 1;
    bool CMDOutActive = false;
    double ClkIn = 100000000;  // Hz
    clsExtio Extio;  // created without loading a library
};
