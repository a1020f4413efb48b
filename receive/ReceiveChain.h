#pragma once
// The two per-block receive chains of the main window.
//
// DoDSPIQ takes one block of a quadrature (I/Q) receiver: it chooses the half of the I/Q band
// that carries the wanted signal, corrects the card's I/Q amplitude and phase error, blanks
// impulses, rejects the image by the phasing method, notches and filters the IF, mixes to
// baseband for the mode, demodulates, levels, and leaves 16-bit audio in Channel1.
//
// DoDSP takes one block of a receiver that delivers a real IF near 12 kHz on one channel: no
// I/Q correction or image rejection; USB and LSB mix with the quarter-rate mixer (or the
// oscillator when a BFO offset is set), SAM tracks its carrier by a spectrum search, and every
// mode is levelled once after demodulation. The audio leaves in Channel1.
//
// Both run on the user-interface thread, one block at a time, with DspBusy set for the pass.
// They use the work arrays of ReceiveWork, the filters of ProcessingObjects, the demodulators
// and the levelling stages; before those exist a call returns without touching the block.
// Each block is BlockSize samples: the NumSamples argument is carried for the callers and the
// block is processed in full whatever it says. Blocks shorter than BlockSize are left alone.
// A failing step (a missing library routine, an unready filter) is skipped and the pass goes
// on. In development runs (RunningInIDE) the audio-input chain instead ends the pass at the
// first failing step, stops the sound and names the step in a message box.
#include <cstdint>
#include <functional>

#include "receive/SampleBlock.h"

namespace ReceiveChain {

// Channel1 is the I block, Channel2 the Q block, as the block handler chose their roles.
void DoDSPIQ(SampleBlock& Channel1, SampleBlock& Channel2, int32_t NumSamples);
// Channel1 is the signal block; Channel2 is not used.
void DoDSP(SampleBlock& Channel1, SampleBlock& Channel2, int32_t NumSamples);

// The recorder's IsPlaying: while it answers true the audio-input chain demodulates the
// unmixed input. Unset means no file plays. Installed by the main window.
inline std::function<bool()> FilePlayingHook;
// Shows (true) or hides (false) the main window's SAM lock marker. Unset: nothing is shown.
inline std::function<void(bool)> SAMLockHook;

// State of the audio-input chain's SAM carrier tracking.
double SamCarrierBin();        // bin of the latest estimate (1-based position + first bin)
float SamCarrierFrequency();   // Hz, carrier in use
float SamCarrierLast();        // Hz, carrier the carrier filters were last designed for
bool SamLocked();              // the latest six estimates agreed
// The tuned frequency (0.1 Hz) at the last run of the I/Q chain's LO-side rule.
int32_t LastTunedFrequency();

// True while a chain pass is on the stack.
bool InPass();

// The wait of the filter rebuild, the statistics timer and the device change before they
// touch filters or devices: pumps once, and says whether the chain is idle. A pump reached
// from inside a pass (a message box the chain shows) can never see DspBusy clear, since the
// pass resumes only after the wait returns; so rather than pump again and again this returns
// false at once and the caller leaves its request pending for its next turn.
bool WaitWhileDspBusy(const std::function<void()>& PumpOnce);

// Drops the oscillators, the SAM search transform and window, the carrier state and the
// remembered tuned frequency, as before the first block (tests).
void ResetState();

}  // namespace ReceiveChain
