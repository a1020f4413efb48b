#pragma once
// Receiver hardware object in its start-up form: constructed with its defaults, touching no
// hardware. Its operations arrive with the receiver hardware control.
#include <cstdint>
#include <string>

class clsDDSNullIF {
public:
    clsDDSNullIF();
    std::string Name = "clsDDSNullIF";
    std::string RxName;
    double WaitTime = 4.340277777777778e-06;  // s
};
