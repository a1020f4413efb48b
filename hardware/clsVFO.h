#pragma once
// The tuning core: every way of tuning the receiver (keypad, spectrum, dial, wheel, encoder,
// presets, configuration) ends here. It holds the tuned frequency and turns it into an
// oscillator frequency (IF, calibration, LO side, oscillator and PLL multipliers), keeps it
// inside the model's limits, runs a pending hardware reset and hands the result to the
// oscillator wired as OscType. Frequencies are in 0.1 Hz unless marked Hz.
//
// Property getters carry the member's name, setters "Let" and the name; members that are
// plain values are public fields. Construction touches no hardware and reads no settings.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "hardware/Tuning.h"

class clsOscillator;

// The reset timer as the tuning core drives it: the main window hands in its own timer
// (tmrRxReset); tests hand in a recorder.
class VFOResetTimer {
public:
    virtual ~VFOResetTimer() = default;
    virtual void SetEnabled(bool Value) = 0;
    virtual void SetInterval(int32_t Milliseconds) = 0;
};

class clsVFO {
public:
    clsVFO() = default;
    clsVFO(const clsVFO&) = delete;
    clsVFO& operator=(const clsVFO&) = delete;
    // Saves the settings (a tuning core without a Name stores nothing).
    ~clsVFO();

    bool DoRxReset = false;       // a hardware reset is due before the next retune
    bool CanDoRxHWReset = false;  // the user's choice; stored, not used here

    int32_t RxResetTimeOut = 5000;          // ms
    VFOResetTimer* RXResetTimer = nullptr;  // not owned
    bool TuneStepLock = false;              // TuneStep and TuneStepLSD ignore new values
    int32_t DDSInterfaceType = 0;           // the model's transport code
    std::string Name;                       // settings section: "RXModel." and the model name
    bool AutoUpdate = false;                // the periodic refresh re-sends only while set
    bool HiSideLo = true;                   // takes effect at the next Refresh
    // The model's LO is fixed and tuned inside the chain, on both its sides: the side follows
    // the tuned frequency (set by the set-up from the model's VFO control).
    bool FixedLO = false;
    clsOscillator* OscType = nullptr;       // not owned

    int32_t RXMinFreq() const;  // Hz
    void LetRXMinFreq(int32_t Hz);
    int32_t RxMaxFreq() const;  // Hz
    void LetRxMaxFreq(int32_t Hz);

    // TunedFrequency() as nine digits with leading zeros.
    std::string FormattedTunedFreq() const;

    double TuneStep() const { return TuneStep_; }
    void LetTuneStep(double Value);  // also sets TuneStepLSD
    double TuneStepLSD() const { return TuneStepLSD_; }
    void LetTuneStepLSD(double Value);  // at most 10000 (1 kHz)

    int32_t OscMultiplier() const { return OscMultiplier_; }
    void LetOscMultiplier(int32_t Value);  // pushes FreqScaling to the oscillator
    int32_t PLLMultiplier() const { return PLLMultiplier_; }
    void LetPLLMultiplier(int32_t Value);  // pushes FreqScaling to the oscillator

    // The last oscillator frequency, rounded down to the model's tuning resolution.
    int32_t OscOut() const;
    void LetOscOut(int32_t Value) { OscOut_ = Value; }

    int32_t CalibOffset() const;  // Hz
    void LetCalibOffset(int32_t Hz);
    int32_t IFFrequency() const;  // Hz
    void LetIFFrequency(int32_t Hz);

    // The tuned frequency, rounded down to the model's tuning resolution.
    int32_t TunedFrequency() const;
    // The tuning request: stores |Value| within the limits, runs or re-arms the hardware
    // reset, then Refresh. A request made while one runs is dropped.
    void LetTunedFrequency(int32_t Value);
    // Stores |Value| within the limits and does nothing else: the set-up names the frequency
    // before the oscillator is wired to its transport, so nothing may be sent yet.
    void PresetTunedFrequency(int32_t Value);

    // Computes the oscillator frequency and sends it.
    void Refresh();
    // The tuning relation as this core holds it: tuned frequency, oscillator, multipliers,
    // calibration, IF, LO side and limits (the chain's part is left at its defaults).
    Tuning Relation() const;
    // The LO a fixed-LO oscillator stands for, Hz; nothing when it cannot be read.
    std::optional<double> FixedLOHz() const;
    // The lowest and highest tuned frequency reachable now: the model's limits, narrowed to
    // what the oscillator makes (on both sides of a fixed LO).
    std::pair<int32_t, int32_t> TunableRange() const;
    // A tuning request for Value (0.1 Hz, any number) that is first checked against TunableRange: outside it,
    // nothing moves and the outcome says so. The outcome of every request, this one or
    // LetTunedFrequency's, goes to TellUser.
    TuneOutcome TryTunedFrequency(double Value);
    // The last request's outcome.
    const TuneOutcome& LastOutcome() const { return LastOutcome_; }
    // The window's way of telling an outcome that is not Tuned (once per action); unset, the
    // outcome is only traced.
    static inline std::function<void(const TuneOutcome&)> TellUser;
    // The window's teller: a box from the event loop once the request has finished.
    static void ShowOutcome(const TuneOutcome& Outcome);

    // One step up by Increment, or by TuneStep when it is 0, from the tuned frequency snapped
    // to TuneStepLSD. Returns the new tuned frequency; 0 when called while running.
    double Inc_Freq(double Increment);
    // One step down by |Decrement|, or by TuneStep when it is 0. The argument is a copy: the
    // caller's variable (often the shared step of the tuning timer) keeps its sign.
    double Dec_Freq(double Decrement);

    // Reads the settings from section Name, each key with the current value as default. A
    // stored value that is not a number keeps the current value, is traced, and the restore
    // carries on; the result is false when that happened.
    bool RestoreSettings();
    // Writes the settings to section Name; each failed write is ignored.
    void SaveSettings();

private:
    static int32_t ToResolution(int32_t Value);
    void ClampTuned();
    void PushFreqScaling();
    void Retune(int32_t Value, bool Send);
    // Why Wanted (0.1 Hz), which needed Asked from the oscillator, is held where it is; empty
    // when the oscillator is none whose range the user chose nothing about.
    std::string HeldReason(int32_t Asked) const;
    void Tell(const TuneOutcome& Outcome);

    int32_t Tuned_ = 100000000;  // 10 MHz
    int32_t IF_ = 0;
    int32_t Calib_ = 0;
    int32_t OscOut_ = 0;
    int32_t OscMultiplier_ = 1;
    int32_t PLLMultiplier_ = 1;
    double TuneStep_ = 0;
    double TuneStepLSD_ = 0;
    int32_t MaxFreq_ = 0;
    int32_t MinFreq_ = 0;
    double IncBase = 0;  // the snapped base of the last step

    bool TuneBusy = false;
    bool RefreshBusy = false;
    // A Refresh held the tuned frequency at the oscillator's range, and it is still at the edge.
    bool HeldAtOscLimit = false;
    bool IncBusy = false;
    bool DecBusy = false;
    TuneOutcome LastOutcome_;
    int32_t SideTuned_ = 0;  // the tuned frequency a fixed LO's side was last chosen for
};
