#pragma once
// Shaft-encoder decoding: the quadrature table shared by every encoder decoder, the pending
// steps the main window's timers apply, and the serial encoder with its tuning-rate
// acceleration. The serial encoder sits on the serial port's CTS and DSR inputs; its steps
// arrive as the port's line-change events. UI thread only.
#include <array>
#include <cstdint>

class clsDDSInterface;
class clsVFO;

// Pending steps upward and downward, set by the decoders and cleared by whoever applies them.
inline int32_t ShaftStepsUp = 0;
inline int32_t ShaftStepsDown = 0;
// The encoder's rate acceleration is on ("ShaftAutoRate" of "frmMain").
inline bool ShaftAutoRate = false;

enum class EncoderMove { None, Up, Down };

// The move of a transition code (previous state x 4 + new state, states 0..3 with phase A in
// bit 0 and phase B in bit 1): single steps of the Gray sequence 0, 1, 3, 2 count down, its
// reverse up; a change of both phases at once is no move.
EncoderMove QuadratureMove(int32_t TransitionCode);

// One decoder's state. Decode takes a fresh two-bit state and returns its move; a state that
// equals the last one seen is no move.
struct QuadratureDecoder {
    int32_t LastState = 0;
    int32_t PreviousState = 0;
    int32_t TransitionCode = 0;
    EncoderMove Decode(int32_t NewState);
};

namespace MouseOverS {

inline constexpr int EncoderHistoryLength = 25;
// Intervals between decoded serial steps, newest first, in ten-thousandths of a microsecond
// (fixed point with four decimals).
inline std::array<int64_t, EncoderHistoryLength> EncoderIntervalHistory{};

// The serial encoder's decoder.
inline QuadratureDecoder SerialEncoder;

// The acceleration's base step (0.1 Hz): the user's step, taken from the tuning core when the
// encoder starts turning; LastRateStep is what the acceleration itself wrote last, so a step
// the user chose since is recognised and taken as the new base. 0: none yet.
inline double EncoderBaseStep = 0;
inline double LastRateStep = 0;

// Fills the interval history with 100000 microseconds.
void InitEncoderHistory();

// On a CTS or DSR change: reads the serial transport's modem status and, per decoded step,
// sets the pending steps; with ShaftAutoRate on, adapts the tuning rate. Does nothing while
// EnableShaftEncoder is off. The first form reads the program's serial transport.
void DecodeSerialEncoder();
void DecodeSerialEncoder(clsDDSInterface& SerialTransport);

// Times the step with the encoder stopwatch and adapts the tuning core's step to the pace.
void AdjustTuneRate();
// The same with a measured interval (microseconds) and a given tuning core.
void AdjustTuneRate(double IntervalMicroseconds, clsVFO& VFO);

}  // namespace MouseOverS
