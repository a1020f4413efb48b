#pragma once
// Program-wide variables shared between subsystems, grouped by the subsystem that owns them.
// Only the user-interface thread touches them, so they are plain variables without locks.
#include <cstdint>
#include <string>

// ---- Application frame --------------------------------------------------------------------
inline bool ReceiverRunning = false;   // the power switch is "On"; written only by the power switch
inline bool DspBusy = false;           // a receive chain is processing a block
inline bool RunningInIDE = false;      // development switch; always False for the product
inline int32_t CurrentIFOffset = 0;    // Hz; set once at start-up to IFOffset
inline bool TraceOn = false;           // "trace" was on the command line
inline bool DreamCloseOnExit = false;  // close the DRM decoder when the program ends
inline int32_t DreamProcessId = 0;     // the DRM decoder we started; 0 when none
inline std::string PathToDream;        // DRM decoder program
inline std::string DreamProgArgs;      // DRM decoder arguments

// ---- Spectrum display and readouts ------------------------------------------------------------
inline int32_t IFCentre = 12000;  // Hz; the receive chain's current IF centre, set by the IF readouts

// ---- Receiver hardware control ------------------------------------------------------------
// The selected receiver model's effective values, written by modSetupRX::SetRx / InitialiseRX.
inline bool IQInput = false;          // the receiver delivers I/Q to the sound card
inline bool VFOControl = false;       // the program tunes a hardware oscillator (else a fixed LO)
inline bool LowSideLOOption = false;  // the main window offers its "Low Side LO" box
inline int32_t IFCount = 1;           // the receiver's number of IF conversions, 1 to 3
inline int32_t TuneResolution = 0;    // Hz; the tuned frequency is reported in steps of it, 0 none
// The main window's stored model number ("SDRModelNo" of "frmMain"); the set-up falls back to it.
inline int32_t SDRModelNo = 0;
// The shaft encoder is on ("EnableShaftEncoder" of "frmMain"); also the serial port's event mode.
inline bool EnableShaftEncoder = false;
