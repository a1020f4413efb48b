#include "platform/dsplib/OrvikDsp.h"

namespace {

// What InitDDS was given; the oscillator routines work from it.
struct OscillatorState {
    int32_t A = 0;
    int32_t B = 0;
    int32_t C = 0;
    bool Initialised = false;
};

OscillatorState Oscillator;

}  // namespace

extern "C" void InitDDS(int32_t A, int32_t B, int32_t C) {
    Oscillator.A = A;
    Oscillator.B = B;
    Oscillator.C = C;
    Oscillator.Initialised = true;
}
