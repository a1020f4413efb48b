/*
 * Hands the shared AD985x code control byte 1 and its own traits.
 */
#include "hardware/clsAD9851.h"

clsAD9851::clsAD9851()
    : AD985xOscillator({"clsAD9851", 100000000, 4294967296.0, LimitType::Float32, true, ClampType::MaxOnly, true}, 1,
                       true) {}
