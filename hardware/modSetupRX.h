#pragma once
// The receiver set-up: turns a receiver-model number into a working hardware chain. SetRx
// reads the model's row of the model table, lets the model's settings section
// ("RXModel." and the model name) override each keyed field, publishes the effective values
// and chooses one of the transport and one of the oscillator objects that start-up made.
// InitialiseRX then wires the tuning core, the oscillator and the transport together, fills
// them, opens the serial port when the model uses one and initialises the hardware.
//
// The set-up always finishes: a stored value that is not a number gives way to its default
// and a member that fails is skipped, each with a line in the trace log, so the chain is
// never left half wired.
#include <cstdint>
#include <string>

class clsOscillator;
class clsDDSInterface;
class MSComm;

namespace modSetupRX {

// ---- Effective values of the selected model (besides IQInput, VFOControl, LowSideLOOption,
// IFCount and TuneResolution, which are shared program-wide in SharedVars.h) ----------------
inline int16_t CurrentModelNo = 0;
inline std::string RxSection;       // "RXModel." and the model name
inline int32_t LOOffset = 0;        // Hz: the tuning core's IF
inline bool HiSideLo = true;
inline bool AutoUpdate = false;
inline int32_t TunedFrequency = 0;  // 0.1 Hz
inline int32_t TuneStep = 0;        // 0.1 Hz
inline int32_t OscMultiplier = 1;
inline int32_t PLLMultiplier = 1;
inline int32_t CalibOffset = 0;     // Hz
inline int32_t DDSInterfaceType = 0;
inline std::string DDSInterfaceName;  // "DDSInterface." and the transport kind
// The oscillator code; the configuration window overwrites it while the user browses models.
inline int32_t DDSChip = 0;
inline int32_t DDSClock = 0;          // Hz
inline std::string DDSChipName;       // the chip's name, as the model's key gives it
inline std::string OscillatorName;    // "DDSChip." and DDSChipName
inline int32_t XtalFrequency = 0;     // Hz, never negative
inline bool IQMode = false;
inline double WaitTime = 0.000005;    // s: the transport's bit period
inline int32_t RXMaxFreq = 0;         // Hz
inline int32_t RXMinFreq = 0;         // Hz
inline bool CanDoHWReset = false;
inline std::string PluginFile;        // ExtIO library of a plug-in model
inline clsOscillator* Oscillator = nullptr;  // chosen by DDSChip; not owned
inline clsDDSInterface* Transport = nullptr; // chosen by DDSInterfaceType; not owned

// The main window's serial communications control, handed to the serial transport; the main
// window installs it.
inline MSComm* MSComm1 = nullptr;

// Selects model ModelNo (a negative number keeps the current one; a number above the table's
// last row selects that row), fills the effective values and chooses the oscillator and the
// transport. False when there is no model table to read.
bool SetRx(int32_t ModelNo);

// SetRx (a negative ModelNo stands for the stored SDRModelNo), then wires the tuning core
// ReceiverObjects::VFO, the oscillator and the transport. False when a step failed (traced)
// or there is no tuning core or model table.
bool InitialiseRX(int32_t ModelNo);

// Drops the references to the chosen oscillator and transport (shutdown).
void ReleaseRX();

}  // namespace modSetupRX
