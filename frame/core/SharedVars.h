#pragma once
// Program-wide variables shared between subsystems, grouped by the subsystem that owns them.
// Only the user-interface thread touches them, so they are plain variables without locks.
#include <array>
#include <cstdint>
#include <string>
#include <utility>

// ---- Application frame --------------------------------------------------------------------
inline bool ReceiverRunning = false;   // the power switch is "On"; written only by the power switch
inline bool DspBusy = false;           // a receive chain is processing a block
inline bool RunningInIDE = false;      // development switch; always False for the product
inline int32_t CurrentIFOffset = 0;    // Hz; set once at start-up to IFOffset
inline bool TraceOn = false;           // "trace" was on the command line
inline bool DreamCloseOnExit = false;  // close the DRM decoder when the program ends
inline int32_t DreamProcessId = 0;     // the DRM decoder we started; 0 when none
inline bool DreamStarting = false;     // waiting for the DRM decoder just started
inline std::string PathToDream;        // DRM decoder program
inline std::string DreamProgArgs;      // DRM decoder arguments
// Where the analyser takes its blocks: 0 "Soundcard", 1 "Pre Demod", 2 "Post Demod",
// 3 "AF Out", 4 "Corrected IF".
inline int32_t SpectrumSource = 0;
inline bool FlipIQ = false;  // swap the two captured channels of an I/Q receiver

// ---- Main window -----------------------------------------------------------------------
// Options of the main window ("frmMain" settings), read by the block handlers and the chains.
inline bool PerfStatsOn = false;         // statistics panel "On"
inline bool MuteAf = false;              // "Mute"
inline bool MuteAFOnDRM = false;         // mute while the DRM decoder takes the audio
inline bool PhaseBitCorrection = false;  // delay Q by one sample (cards that skew the channels)
inline float NoiseFloor = 10.0f;         // S-meter backoff; stored x 100000
inline bool SMeterZeroRequest = false;   // "ZeroS": measure a new noise floor
// I/Q correction of the configuration window: phase in radians, amplitude balance -1 .. 1.
inline double SoundcardCorrection = 0.0;
inline double SoundcardCorrectionAmpBalance = 0.0;
// The rest of the "frmMain" settings: restored at load, saved at unload.
inline int32_t CurrentMainBandIndex = 0;     // band plan in use, index of the band-plan list
inline int32_t DisplayMode = 2;              // 0 "Comp", 1 "Std", 2 "Ext", 3 "Full"
inline bool ScrollWheelEnableOverScope = false;  // the wheel tunes over the spectrum view
inline bool NBOn = false;                    // audio noise-reduction switch of the band-plan states
inline int32_t NRLevelIndex = 0;             // noise-reducer strength last chosen: 0 L, 1 M, 2 H
inline bool HiLiteBorder = false;            // the focused readout gets a border
inline bool RunDreamOnDRM = false;           // start the DRM decoder when DRM is chosen
inline bool CloseSoundcardOnDRM = false;     // release the sound devices while in DRM
inline int32_t DreamWindowStyle = 1;         // how the DRM decoder's window is shown
inline bool DreamCloseOnModeChange = false;  // close the DRM decoder when DRM is left
inline bool KBDSupport = false;              // keyboard support of the configuration window
inline bool AutoTrackPresets = true;         // re-apply the selected preset while tuning its sub-band
inline bool FormCaptionOffOnPwrOn = false;   // "Title Bar Off" while receiving
inline bool AutoStartSDR = false;            // switch the receiver on at start
inline std::string SaveRecordingsPath;       // folder of the recordings
inline int32_t RunPriority = 256;            // priority class while receiving (the stored number)
inline int32_t ConfigLastTabShown = 1;       // configuration window's last tab
// Window geometry measured at load (twips) and the power switch's title-bar state.
inline int32_t TitleBarHeight = 0;
inline int32_t WindowBorderWidth = 0;
inline bool TitleBarHidden = false;
inline bool FormLoading = false;             // the main window's load is running
inline float LayoutHeight = 0.0f;            // twips: the window size of the last layout
inline float LayoutWidth = 0.0f;
inline bool Dragging = false;                // the window is being dragged by a handle
inline int32_t DragStartX = 0, DragStartY = 0;  // twips: where the drag began on the handle
inline bool ConfigOpen = false;              // the configuration window is open
inline float TuneRequestStep = 0.0f;         // 0.1 Hz: the pending step of TuneUpRequest/TuneDownRequest

// ---- Sound card and receive chain ----------------------------------------------------------
inline bool AGCOn = false;
inline int32_t AGCHistoryLength = 1;   // block peaks the AGC weighs, 1 .. BlockSize
inline int32_t AGCAttackSamples = 0;   // gain ramp at the start of a block, 0 .. BlockSize
inline float AGCGain = 0.0f;           // gain applied to the last block
inline int32_t PowerHistoryIndex = 0;  // next element of PowerHistory
inline int32_t RMSHistoryIndex = 0;    // next element of RMSHistory
inline int32_t AudioPeakFrequency = 0; // Hz, strongest averaged audio component (AutoNotch)

// ---- Spectrum display and readouts ------------------------------------------------------------
// Written by the readout handlers (and the sliders and keys that mirror them).
inline int32_t IFCentre = 12000;  // Hz; the receive chain's current IF centre, set by the IF readouts
inline int32_t BFOOffset = 0;     // Hz, signed value of the BFO readout
// Hz the hardware's LO lies above the LO the tuning core reckons with (a plug-in radio that
// tunes on a grid of its own), as far as the receive chain makes it up (at most a quarter of
// the sample rate). What it does to the IF centre, the RIT line and the scale is the tuning
// relation's (hardware/Tuning.h).
inline int32_t LOCorrection = 0;
// Hz the hardware's LO lies above that LO in all, made up or not: the spectrum's scale moves by it.
inline int32_t LOError = 0;
// Hz, the LO the plug-in's radio says it made; 0 when the oscillator makes what it is asked.
inline int32_t ReportedLO = 0;
inline int32_t RITOffset = 0;     // Hz, frequency of the RIT line
inline int32_t IFFilterHi = 0;    // Hz, IF filter edges in use
inline int32_t IFFilterLo = 0;
inline float NBLevel = 0.0f;      // noise-reduction level
inline int32_t NotchCentre = 0;   // Hz; the main window's load sets 1000
inline int32_t LastNotchCentre = 0;
inline int32_t NotchWidth = 0;    // Hz; the main window's load sets 200
inline int32_t PreviousNotchWidth = 0;
inline int32_t LastNotchWidth = 0;
inline int32_t NotchLo = 0;
inline int32_t NotchHi = 0;
inline bool NotchChanged = false;   // the statistics timer rebuilds the notch filters
inline bool NotchBusy = false;
inline float AGCDecayTime = 0.0f;   // seconds
inline int32_t AGCAttackTime = 0;   // milliseconds
inline bool DialMovedByWheel = false;
// Steps up or down asked of the tuning timer by keys and the wheel and not yet made: each
// press is one step, however late the timer's next tick comes. A key held down repeats into
// one pending step at a time, so holding it tunes no faster than the timer ticks.
class TuneRequestCount {
public:
    // `= true` is one press more; `= false` drops every step pending.
    TuneRequestCount& operator=(bool Pressed) {
        Presses = Pressed ? Presses + 1 : 0;
        return *this;
    }
    // Repeated: the keyboard's repeat of a key held down.
    void Press(bool Repeated = false) {
        if (!Repeated || Presses == 0) ++Presses;
    }
    // The steps pending, which are no longer.
    int32_t Take() { return std::exchange(Presses, 0); }
    int32_t Pending() const { return Presses; }
    explicit operator bool() const { return Presses > 0; }

private:
    int32_t Presses = 0;
};
inline TuneRequestCount TuneUpRequest;
inline TuneRequestCount TuneDownRequest;
inline int16_t HotReadout = 0;      // readout with the focus, 0 none
// Frequency display: the digit the display's Left and Right keys move (0..8), and the
// window's own step lock (hovering keeps the step, the dial steps by the core's step).
inline int32_t TuneStepDigit = 0;
inline bool TuneRateLocked = false;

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

// ---- Receiver controls, band plans and presets -----------------------------------------------
inline int32_t CurDemodMode = 0;     // 0 AM, 1 USB, 2 LSB, 3 DRM, 4 FM, 5 BC, 6 SAM, 7 AM1, 8 Pass
inline int32_t CurFilterMode = 0;    // audio filter preset 0 .. 4
inline int32_t CurFilterLo = 0;      // Hz, audio filter edges
inline int32_t CurFilterHi = 0;
inline int32_t CurFilterWidth = 0;
inline int32_t CurIFFilterMode = 0;  // 0 off, 1 manual, 2 tracking
inline bool IFFilterOn = false;
inline bool IQSelectUpper = false;   // "IQ Upper"
inline bool HiSideLoFlag = true;     // copy of clsVFO.HiSideLo
inline int32_t AGCMode = 0;          // 0 Off, 1 Fast, 2 Normal, 3 Slow, 4 applied preset
inline int32_t NotchType = 0;        // 0 audio notch, 1 IF notch
inline int32_t NotchMode = 0;        // 1 automatic
inline bool NotchActive = false;     // the notch is switched on
inline bool NotchMirror = false;
inline bool DynFilterActive = false;
inline bool NoiseReducerOn = false;        // the LMS noise reducer's box ("NROn")
inline bool BandPlanLoading = false;        // a band plan is being read
// The receive controls' own states (NotchActive is the notch switch, NoiseReducerOn the noise
// reducer's; NRLevelIndex its strength).
inline bool MusicOn = false;           // "&Music": the audio filter's low edge at 50 Hz
inline int32_t BlankingOptIndex = 0;   // noise-blanker strength: 0 L, 1 M, 2 H
inline bool ApplyingRadioSettings = false;  // a stored receiver state is being applied

// IF filter edges per IF-filter mode and demodulation mode, offsets from IFCentre in Hz.
struct IFFilterSetting {
    int32_t DefHi = 0;
    int32_t DefLo = 0;
    int32_t Hi = 0;
    int32_t Lo = 0;
};
inline std::array<std::array<IFFilterSetting, 9>, 3> IFFilterTable{};  // [CurIFFilterMode][CurDemodMode]

// The five audio filter presets, index CurFilterMode.
struct FilterPreset {
    int32_t DefHi = 0;
    int32_t DefLo = 0;
    int32_t Hi = 0;
    int32_t Lo = 0;
    int32_t MusicSavedLo = 0;  // low edge kept while "Music" is on
    bool Music = false;
};
inline std::array<FilterPreset, 5> FilterPresets{};

// One AGC option, in the units of the attack (13) and decay (14) readouts.
struct AGCSetting {
    int32_t DefaultAttack = 0;
    int32_t Attack = 0;
    int32_t InitialAttack = 0;
    int32_t DefaultDecay = 0;
    int32_t Decay = 0;
    int32_t InitialDecay = 0;
};
inline std::array<AGCSetting, 5> AGCPresets{};  // index AGCMode

// Notch-centre readout limits per NotchType.
struct NotchCentreRange {
    float Max = 0.0f;
    float Min = 0.0f;
    float Centre = 0.0f;
};
inline std::array<NotchCentreRange, 2> NotchCentreRanges{};


