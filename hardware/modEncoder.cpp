/*
 * Turns samples from a shaft encoder into frequency moves, driven by a repeating Qt timer. A tick
 * finds the transport behind the tuning core's oscillator and either calls the serial hook and
 * ends, or has PollEncoder fill the pending step counts, moves the frequency, clears the counts
 * and refreshes the display. The decoder state and the counts live outside the functions and carry
 * over from one tick to the next.
 */
#include "hardware/modEncoder.h"

#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "frame/core/Convert.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsOscillator.h"
#include "hardware/clsTransport.h"
#include "hardware/clsVFO.h"

namespace modEncoder {

namespace {

constexpr int32_t DefaultTimerId = 4;
constexpr int32_t DefaultInterval = 20;  // ms
constexpr const char* SerialTransportName = "DDSInterface.Serial";
constexpr const char* US232CTransportName = "DDSInterface.DDSFTDIUS232C";

// Owned here; deleted by StopEncoderTimer. A timer still running when the program ends goes
// with the process.
QTimer* PollTimer = nullptr;

std::array<uint8_t, ReceiveBufferSize> ReceiveBuffer{};

// The step counter runs on through its 32-bit range; differences stay right across the wrap.
int32_t AddWrapping(int32_t A, int32_t B) {
    return static_cast<int32_t>(static_cast<uint32_t>(A) + static_cast<uint32_t>(B));
}
// Unsigned arithmetic wraps where signed overflow would be undefined: from 2147483647 one step up
// gives -2147483648, and the difference is still 1.
int32_t SubtractWrapping(int32_t A, int32_t B) {
    return static_cast<int32_t>(static_cast<uint32_t>(A) - static_cast<uint32_t>(B));
}

}  // namespace

void StartEncoderTimer() {
    // The defaults are written into the shared variables and so stay in force for later starts.
    if (EncoderTimerInterval == 0) EncoderTimerInterval = DefaultInterval;
    if (EncoderTimerId == 0) EncoderTimerId = DefaultTimerId;
    // Starting again replaces the running timer, as a second start of the same timer does.
    StopEncoderTimer();
    PollTimer = new QTimer();
    QObject::connect(PollTimer, &QTimer::timeout, [] { EncoderTimerProc(); });
    // A negative interval is raised to 1 ms.
    PollTimer->start(std::max(EncoderTimerInterval, 1));
}

void StopEncoderTimer() {
    // Deleting the timer also ends its connection; deleting null does nothing.
    delete PollTimer;
    PollTimer = nullptr;
}

bool EncoderTimerRunning() { return PollTimer != nullptr && PollTimer->isActive(); }

void EncoderTimerProc() {
    if (ReceiverObjects::VFO) EncoderTimerProc(*ReceiverObjects::VFO);
}

void EncoderTimerProc(clsVFO& VFO) {
    if (!EnableShaftEncoder) return;
    if (VFO.OscType == nullptr) return;
    clsDDSInterface* Transport = VFO.OscType->IFHandler().ValueOr(nullptr);
    if (Transport == nullptr) return;
    const auto Name = Transport->Name();
    if (!Name.Ok()) return;
    if (Name.Value() == SerialTransportName) {
        if (ShaftTimerHook) ShaftTimerHook();
        return;
    }
    PollEncoder(*Transport);

    // A tenth of the tuning step per move.
    const double Step = VFO.TuneStep() / 10;
    if (ShaftStepsUp > 0) {
        const auto Target = CLng(VFO.TunedFrequency() + Step);
        if (!Target) return;
        VFO.LetTunedFrequency(*Target);
    }
    if (ShaftStepsDown > 0) {
        const auto Target = CLng(VFO.TunedFrequency() - Step);
        if (!Target) return;
        VFO.LetTunedFrequency(*Target);
    }
    // PollEncoder leaves the counts alone when no bytes are queued, so they are cleared once used
    // or the next tick would repeat the move.
    ShaftStepsUp = 0;
    ShaftStepsDown = 0;

    int64_t Display = VFO.TunedFrequency();
    if (IQInput && VFOControl) {
        const int32_t RIT = RITSettingHook ? RITSettingHook() : PublicConstants::SampleRate / 4;
        // RIT is in hertz around a centre, the display in tenths: 12100 against a centre of 12000
        // adds 1000.
        Display += (int64_t{RIT} - PublicConstants::SampleRate / 4) * 10;
    }
    const auto Shown = CLng(static_cast<double>(Display));
    if (!Shown) return;
    int32_t Value = *Shown;
    if (Display7SegInt32Hook) Display7SegInt32Hook(Value);
}

void PollEncoder(clsDDSInterface& Transport) {
    const auto Name = Transport.Name();
    if (!Name.Ok() || Name.Value() != US232CTransportName) return;

    Transport.LetFT_Error_Report(true);
    int32_t Queued = 0;
    const auto QueueStatus = Transport.Get_USB_Device_Queue_Status(Queued);
    if (!QueueStatus.Ok() || QueueStatus.Value() != 0 || Queued <= 0) return;

    const int32_t ToRead = std::min(Queued, ReceiveBufferSize);
    int32_t Read = 0;
    const auto ReadStatus = Transport.Read_USB_Device(ReceiveBuffer, ToRead, Read);
    if (!ReadStatus.Ok() || ReadStatus.Value() != 0) return;

    // Reset only after a good read, so a failed one keeps what was pending.
    ShaftStepsUp = 0;
    ShaftStepsDown = 0;
    // Keeps the loop inside the bytes asked for, whatever count was reported.
    Read = std::clamp(Read, 0, ToRead);
    for (int32_t I = 0; I < Read; ++I) {
        const uint8_t Byte = ReceiveBuffer[static_cast<size_t>(I)];
        // A repeated byte means no pin changed, so the decoder has nothing to see.
        if (Byte == US232CEncoder.LastByte) continue;
        US232CEncoder.LastByte = Byte;
        DecodeEncoderUS232C(Byte);
    }

    // Three steps up and one down within a poll leave a net 2 up.
    const int32_t Net = SubtractWrapping(US232CEncoder.StepCounter, US232CEncoder.PreviousCounter);
    US232CEncoder.PreviousCounter = US232CEncoder.StepCounter;
    if (Net > 0)
        ShaftStepsUp = Net;
    else
        ShaftStepsDown = Net == INT32_MIN ? INT32_MAX : -Net;
}

void DecodeEncoderUS232C(uint8_t PinByte) {
    // Pins 3 and 5 carry the phases, not inverted.
    const int32_t Pins = PinByte & 40;
    // 40 is 8 + 32, the two phase bits. They are packed into 0 to 3: a byte of 32 gives 2, 40
    // gives 3.
    const int32_t State = ((Pins & 8) ? 1 : 0) | ((Pins & 32) ? 2 : 0);
    switch (US232CEncoder.Decoder.Decode(State)) {
    case EncoderMove::Up: US232CEncoder.StepCounter = AddWrapping(US232CEncoder.StepCounter, 1); break;
    case EncoderMove::Down: US232CEncoder.StepCounter = AddWrapping(US232CEncoder.StepCounter, -1); break;
    case EncoderMove::None: break;
    }
}

}  // namespace modEncoder
