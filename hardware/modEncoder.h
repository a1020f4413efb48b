#pragma once
// The shaft-encoder poll: a timer that, while the encoder is enabled, either hands the serial
// encoder's pending steps to the main window or reads the FTDI US232C adapter's pin samples,
// decodes them and moves the tuned frequency, then refreshes the frequency display. UI thread
// only.
#include <cstdint>
#include <functional>

#include "hardware/ShaftEncoder.h"

class clsDDSInterface;
class clsVFO;

namespace modEncoder {

// Timer parameters; 0 takes the default (identifier 4, 20 ms). The main window's start-up
// gives 10 ms.
inline int32_t EncoderTimerId = 0;
inline int32_t EncoderTimerInterval = 0;  // ms

// What the poll needs of the main window, installed by it: its serial-encoder step routine
// (tmrShaft_Timer), the seven-segment frequency display (0.1 Hz) and the RIT setting (Hz,
// 12000 the centre). Empty hooks are skipped; an empty RIT hook reads as the centre.
inline std::function<void()> ShaftTimerHook;
inline std::function<void(int32_t& Frequency)> Display7SegInt32Hook;
inline std::function<int32_t()> RITSettingHook;

// The US232C decoder's state.
struct US232CEncoderState {
    QuadratureDecoder Decoder;
    int32_t LastByte = 0;
    int32_t StepCounter = 0;
    int32_t PreviousCounter = 0;
};
inline US232CEncoderState US232CEncoder;

// Bytes read from the adapter in one poll; a longer queue is read on the following ticks.
inline constexpr int32_t ReceiveBufferSize = 4096;

// Starts (or restarts) the poll timer with the parameters above, defaults for those that are 0.
void StartEncoderTimer();
void StopEncoderTimer();
bool EncoderTimerRunning();

// One tick of the poll, on the program's tuning core.
void EncoderTimerProc();
// One tick on a given tuning core.
void EncoderTimerProc(clsVFO& VFO);

// Reads the US232C adapter's pin samples and sets the pending steps to the net count since
// the previous poll; leaves them alone when the adapter fails. Other transports: nothing.
void PollEncoder(clsDDSInterface& Transport);

// Decodes one US232C pin byte: pin 3 is phase A, pin 5 phase B.
void DecodeEncoderUS232C(uint8_t PinByte);

}  // namespace modEncoder
