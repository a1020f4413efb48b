#pragma once
// Receiver hardware object in its start-up form: constructed with its defaults, touching no
// hardware. Its operations arrive with the receiver hardware control.
#include <cstdint>
#include <string>

#include "hardware/clsOscillator.h"

// The CY27EE16 clock generator's oscillator object; construction sends nothing over I2C
// and loads no table.
class clsCY27EE16 : public clsOscillator {
public:
    std::string Name = "clsCY27EE16";
    std::string RxName;
    int32_t FreqScaling = 1;
    double ClkIn = 100000000;  // Hz
    bool CMDOutActive = false;
};

#include <memory>
// The one instance, created by start-up between the AD9951 and software oscillators.
inline std::unique_ptr<clsCY27EE16> CY27EE16;
