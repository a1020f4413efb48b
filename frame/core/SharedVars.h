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
