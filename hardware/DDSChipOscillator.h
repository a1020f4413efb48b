#pragma once
// What the DDS chip oscillators (AD9850, AD9851, AD9951, AD9835, AD9834) and the text-command
// oscillator share: the plain members, the clock with its tuning-word factor, the output range
// and the settings. Each chip class adds how it initialises the chip, writes a frequency and
// refreshes. Frequencies in 0.1 Hz unless marked Hz.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hardware/clsOscillator.h"

class DDSChipOscillator : public clsOscillator {
public:
    // Saves the settings when the object was initialised.
    ~DDSChipOscillator() override;

    Reply<std::string> RxName() const override { return Member::Done(RxName_); }
    // Also marks the stored settings as due for the next Initialise of a class that restores
    // them once per set-up.
    Reply<> LetRxName(const std::string& Value) override;
    Reply<bool> Initialised() const override { return Member::Done(Initialised_); }
    Reply<clsVFO*> Parent() const override { return Member::Done(Parent_); }
    Reply<> LetParent(clsVFO* Value) override;
    // Stored only: the range follows at the next ClkIn or BaseFrequency.
    Reply<float> FreqScaling() const override { return Member::Done(FreqScaling_); }
    Reply<> LetFreqScaling(float Value) override;
    Reply<int32_t> CurrentTuningWord() const override { return Member::Done(CurrentTuningWord_); }
    Reply<> LetCurrentTuningWord(int32_t Value) override;
    Reply<int32_t> OscOut() const override { return Member::Done(OscOut_); }
    Reply<> LetOscOut(int32_t Value) override;
    Reply<std::string> Name() const override { return Member::Done(Name_); }
    Reply<> LetName(const std::string& Value) override;
    Reply<clsDDSInterface*> IFHandler() const override { return Member::Done(IFHandler_); }
    Reply<> LetIFHandler(clsDDSInterface* Value) override;
    // Hz, read back to the nearest whole hertz (halves upward). Setting recomputes the word
    // factor and the range. A clock of 0 or one that is no number gives no word factor, and
    // one above MaxClockHz a range that is no 32-bit frequency: either is refused (Failed,
    // traced) and the old clock stays.
    Reply<double> ClkIn() const override;
    Reply<> LetClkIn(double Hz) override;
    // A chip tuned by a word: MaxClockHz; the setter refuses (Failed, traced) a clock above it.
    Reply<double> MaxClkIn() const override;
    // A chip tuned by a word: the lowest whole hertz above ClockNeededHz of the tuning core
    // wired as Parent (1 without one).
    Reply<double> MinClkIn() const override;
    // Hz: centre of the range; setting it recomputes the range.
    Reply<int32_t> BaseFrequency() const override { return Member::Done(BaseFrequency_); }
    Reply<> LetBaseFrequency(int32_t Hz) override;
    // Held as a 32-bit integer or a 32-bit float, as the class says; a value that does not fit
    // an integer range fails and the old one stays.
    Reply<double> MaxFreq() const override { return Member::Done(MaxFreq_); }
    Reply<> LetMaxFreq(double Value) override;
    Reply<double> MinFreq() const override { return Member::Done(MinFreq_); }
    Reply<> LetMinFreq(double Value) override;
    // "CLKIn" (whole hertz), "BaseFrequency" and, where the class keeps it, "AutoRefresh" in
    // section RxName; nothing when RxName is empty.
    Reply<> SaveSettings() override;
    // Reads them back through the setters, each with the current value as default. A stored
    // value that is not a number, or a clock that is refused, keeps the current value and is
    // traced; the rest is still read, and the result is Failed. A stored clock the chip
    // cannot work from (see StoredClockUsable: unreadable, 0 or less, too low for the bottom
    // of the tuning core's range, above MaxClockHz) is replaced in the store by the current
    // one (the model's, which the set-up passed), and the user told.
    Reply<> RestoreSettings() override;
    Reply<bool> CMDOutActive() const override { return Member::Done(CMDOutActive_); }
    Reply<> LetCMDOutActive(bool Value) override;
    // Empty before Initialise; a nested call returns its argument. Otherwise clamps to
    // MaxFreq (Failed when MaxFreq is no 32-bit frequency) and, where the class says so, to
    // MinFreq. A chip tuned by a word then takes the word into CurrentTuningWord: a clock
    // that gives no positive word factor is reported and the clamped frequency returned; a
    // word that does not fit 32 bits (half the clock or more) is traced, nothing is written,
    // the word stays and the result is empty. Write sends what is left.
    Reply<std::optional<int32_t>> SetFrequency(int32_t FrequencyToSet) final;

    // The highest clock whose range, up to half the clock, is still a 32-bit frequency in
    // 0.1 Hz, Hz.
    static constexpr double MaxClockHz = 429496729;
    // The clock a chip needs for the bottom of a model's range, Hz: twice the oscillator
    // frequency the tuning core asks for there (the same sums as its Refresh). A stored clock
    // at or below it leaves no tuned frequency of the range the chip can make, and a hold at
    // its top would stand for a frequency below the range, even a negative one.
    static double ClockNeededHz(int32_t RxMinHz, int32_t CalibHz, int32_t IFHz, bool HiSideLo, int32_t OscMultiplier,
                                int32_t PLLMultiplier);
    // Whether a stored clock is one to work from: a number above 0, at most MaxClockHz, and
    // above NeededHz or at least ModelHz (the model's own clock counts, whatever its wiring).
    static bool StoredClockUsable(double Hz, double NeededHz, double ModelHz);
    // The lowest whole-hertz clock StoredClockUsable takes.
    static double LowestClockHz(double NeededHz, double ModelHz);
    // The one message for a stored clock (its text as stored) that ModelHz replaced.
    static void TellClockUnusable(const std::string& Stored, const std::string& Model, const std::string& Chip,
                                  double LowestHz, double ModelHz);

    // Tuning-word counts per 0.1 Hz.
    double WordFactor() const { return WordFactor_; }

protected:
    enum class LimitType { Int32, Float32 };
    enum class ClampType { MaxOnly, BothWays };
    struct ChipTraits {
        const char* ClassName;
        double ClockHz;   // clock after creation
        double WordSpan;  // 2^32, or 2^28 for a 28-bit frequency register
        LimitType Limits;
        bool KeepsAutoRefresh;
        ClampType Clamp;
        bool TunesByWord;  // false for a receiver tuned by a command text
    };
    explicit DDSChipOscillator(const ChipTraits& Traits);

    // SetFrequency past its guards, the clamp and the word: sends F (CurrentTuningWord holds
    // its word where the chip has one) and gives SetFrequency's reply.
    virtual Reply<std::optional<int32_t>> Write(int32_t F) = 0;
    // Writes the tuning core's current oscillator frequency again, not this object's own
    // OscOut. Nothing while CMDOutActive or without a tuning core.
    Reply<> RefreshFromTuningCore();

    // Range after a new clock: MaxFreq the top (below), MinFreq unchanged. False when the
    // value does not fit.
    virtual bool ClockLimits();
    // Range around BaseFrequency: MinFreq half the clock times FreqScaling below it, MaxFreq
    // the top. False at the first value that does not fit; it and what follows keep their
    // values.
    virtual bool BaseLimits();
    // MaxFreq: for a chip tuned by a word, the highest frequency whose word stays below half
    // the word's span (just below half the clock), whatever Value says; else Value.
    bool StoreMaxFreq(double Value);
    bool WordFits(double F) const;
    // Half the clock times FreqScaling, Hz.
    double HalfSpan() const;
    // Stores Value in the class's limit type; false when it does not fit.
    bool StoreLimit(double& Limit, double Value) const;

    // True once after each LetRxName: for the classes that restore their settings once per
    // set-up rather than at every Initialise.
    bool TakeRestorePending();

    // f clamped down to MaxFreq; false when MaxFreq is no 32-bit frequency (a negative clock
    // that large).
    bool ClampToMax(int32_t& F) const;
    // The tuning word for F: nearest integer of F times the word factor; empty when it does
    // not fit 32 bits.
    std::optional<int32_t> Word(int32_t F) const;
    // Traces a frequency whose word does not fit (for a 32-bit word: half the clock or more).
    void TraceNoWord(int32_t F) const;
    // A stored clock that StoredClockUsable refuses: keeps the current clock, stores it over
    // the stored one and tells the user once.
    void ClockUnusable(const std::string& Stored, double NeededHz);
    // ClockNeededHz for the tuning core this chip is wired to; 0 without one.
    double ClockNeededByCore() const;
    // The chip's name without the class prefix ("AD9850").
    std::string ChipName() const;
    // The message for a clock that gives no positive word factor.
    void ClockNotSet() const;
    // One trace line: the class name, the routine and the text.
    void Trace(std::string_view Routine, std::string_view Text) const;

    const char* ClassName_;
    std::string Name_;
    std::string RxName_;
    bool Initialised_ = false;
    clsVFO* Parent_ = nullptr;
    clsDDSInterface* IFHandler_ = nullptr;
    float FreqScaling_ = 1.0F;
    int32_t CurrentTuningWord_ = 0;
    int32_t OscOut_ = 0;
    int32_t BaseFrequency_ = 0;  // Hz
    double Clock_ = 0;           // 0.1 Hz: ten times the value last given to ClkIn
    double WordFactor_ = 0;      // word counts per 0.1 Hz
    double MaxFreq_ = 0;
    double MinFreq_ = 0;
    bool CMDOutActive_ = false;
    bool AutoRefresh_ = false;
    int32_t LastRequested_ = 0;  // SetFrequency's argument past the guards, before any clamp
    bool Initialising_ = false;  // Initialise's guard against a nested call

private:
    void WriteSettings() const;

    double WordSpan_;
    LimitType Limits_;
    bool KeepsAutoRefresh_;
    ClampType Clamp_;
    bool TunesByWord_;
    bool RestorePending_ = false;
    bool Setting_ = false;
};

// Sets a flag for the lifetime of the object: a busy flag or guard that is released on every
// way out of its routine.
class BusyFlag {
public:
    explicit BusyFlag(bool& Flag) : Flag_(Flag) { Flag_ = true; }
    ~BusyFlag() { Flag_ = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& Flag_;
};
