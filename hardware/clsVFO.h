#pragma once
// Receiver hardware object in its start-up form: constructed with its defaults, touching no
// hardware. Its operations arrive with the receiver hardware control.
#include <cstdint>
#include <string>

// The tuning core. Construction touches no hardware and reads no settings.
class clsVFO {
public:
    int32_t OscMultiplier = 1;
    int32_t PLLMultiplier = 1;
    bool HiSideLo = true;
    int32_t TunedFrequency = 100000000;  // 0.1 Hz: 10 MHz
    int32_t RxResetTimeOut = 5000;       // ms
    bool DoRxReset = false;
};
