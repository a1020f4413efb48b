#pragma once
// The LO a radio or chip really makes, as the receive chain takes it up: the shared LOError,
// ReportedLO and LOCorrection. Every oscillator that may make another LO than the one asked
// for reports it here, and a model change forgets it.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "hardware/BFOReadout.h"

namespace RadioLO {

// What the receive chain can make up of an LO error: a quarter of the sample rate, Hz.
inline double ChainReach() { return PublicConstants::SampleRate > 0 ? PublicConstants::SampleRate / 4.0 : 12000.0; }

// The part of the error the chain makes up; its mixing is redone only on a change.
inline void SetCorrection(int32_t Hz) {
    if (Hz == ::LOCorrection) return;
    ::LOCorrection = Hz;
    if (BFOReadout::lblBFO_Wheel) BFOReadout::lblBFO_Wheel();
}

// The LO made for the one asked for (radio Hz; Scaling radio Hz per tuning-core Hz): all of
// the error moves the spectrum's scale, the chain makes up what it reaches. The error in the
// tuning core's Hz.
inline double Report(double MadeHz, double AskedHz, double Scaling) {
    ::ReportedLO = static_cast<int32_t>(std::clamp(std::nearbyint(MadeHz), -2147483647.0, 2147483647.0));
    const double Error = std::nearbyint((MadeHz - AskedHz) / Scaling);
    ::LOError = static_cast<int32_t>(std::clamp(Error, -2147483647.0, 2147483647.0));
    const double Reach = ChainReach();
    SetCorrection(static_cast<int32_t>(std::clamp(Error, -Reach, Reach)));
    return Error;
}

// No error: the LO is what was asked, or there is no radio.
inline void Forget() {
    ::LOError = 0;
    ::ReportedLO = 0;
    SetCorrection(0);
}

}  // namespace RadioLO
