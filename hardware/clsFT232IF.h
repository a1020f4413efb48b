#pragma once
// Receiver hardware object in its start-up form: constructed with its defaults, touching no
// hardware. Its operations arrive with the receiver hardware control.
#include <cstdint>
#include <string>

class clsFT232IF {
public:
    clsFT232IF();
    std::string Name = "clsFT232IF";
    std::string RxName;
    double WaitTime = 4.340277777777778e-06;  // s
    int32_t SCLBitNo = 1, SDABitNo = 0;
    std::string DeviceDescription = "FT232R USB UART";
};
