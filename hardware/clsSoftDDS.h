#pragma once
// The software oscillator of the crystal-controlled I/Q receivers. Their local oscillator is a
// fixed crystal divided by four, so tuning happens inside the sound card's bandwidth: the
// oscillator frequency the tuning core asks for becomes an offset from the crystal's own
// frequency, held within a quarter of the sample rate either way, and goes to the BFO readout
// (BFOReadout.h), whose handler moves the receive chain's mixer. Nothing is sent to hardware.
// Frequencies in 0.1 Hz unless marked Hz.
#include <cstdint>
#include <optional>
#include <string>

#include "hardware/clsOscillator.h"

class clsSoftDDS : public clsOscillator {
public:
    // Needs the shared constants: the clock is the input sample rate.
    clsSoftDDS();
    // Saves the settings when the object was initialised.
    ~clsSoftDDS() override;

    Reply<std::string> RxName() const override { return Member::Done(RxName_); }
    Reply<> LetRxName(const std::string& Value) override;
    Reply<bool> Initialised() const override { return Member::Done(Initialised_); }
    Reply<clsVFO*> Parent() const override { return Member::Done(Parent_); }
    Reply<> LetParent(clsVFO* Value) override;
    // Stored only: the range follows at the next ClkIn or BaseFrequency.
    Reply<float> FreqScaling() const override { return Member::Done(FreqScaling_); }
    Reply<> LetFreqScaling(float Value) override;
    // Crystal, Hz; setting it recomputes the range.
    Reply<int32_t> BaseFrequency() const override { return Member::Done(BaseFrequency_); }
    Reply<> LetBaseFrequency(int32_t Value) override;
    Reply<double> MaxFreq() const override { return Member::Done(static_cast<double>(MaxFreq_)); }
    Reply<> LetMaxFreq(double Value) override;
    Reply<double> MinFreq() const override { return Member::Done(static_cast<double>(MinFreq_)); }
    Reply<> LetMinFreq(double Value) override;
    Reply<int32_t> CurrentTuningWord() const override { return Member::Done(CurrentTuningWord_); }
    Reply<> LetCurrentTuningWord(int32_t Value) override;
    // Nothing to send again: does nothing.
    Reply<> Refresh() override { return Member::Done(); }
    Reply<int32_t> OscOut() const override { return Member::Done(OscOut_); }
    Reply<> LetOscOut(int32_t Value) override;
    Reply<std::string> Name() const override { return Member::Done(Name_); }
    Reply<> LetName(const std::string& Value) override;
    Reply<clsDDSInterface*> IFHandler() const override { return Member::Done(IFHandler_); }
    Reply<> LetIFHandler(clsDDSInterface* Value) override;
    // Hz, read back to the nearest hertz. Setting recomputes the range and the tuning-word
    // step; a clock of 0 has no step (Failed, the old step stays).
    Reply<double> ClkIn() const override;
    Reply<> LetClkIn(double Hz) override;
    // Restores the settings and marks the object initialised; sends nothing.
    Reply<> Initialise() override;
    // Clamps to the range, turns the frequency into an offset from the crystal (at most a
    // quarter of the clock either way) and moves the BFO readout. Returns the clamped
    // frequency; a nested call returns its argument and does nothing.
    Reply<std::optional<int32_t>> SetFrequency(int32_t FrequencyToSet) override;
    // "CLKIn" and "BaseFrequency" in section RxName; nothing when RxName is empty.
    Reply<> SaveSettings() override;
    Reply<> RestoreSettings() override;
    Reply<bool> CMDOutActive() const override { return Member::Done(CMDOutActive_); }
    Reply<> LetCMDOutActive(bool Value) override;

    // Tuning word per 0.1 Hz.
    double TuningWordStep() const { return Step_; }

private:
    bool ComputeRange();

    std::string Name_ = "clsSoftDDS";
    std::string RxName_;
    bool Initialised_ = false;
    clsVFO* Parent_ = nullptr;
    clsDDSInterface* IFHandler_ = nullptr;
    float FreqScaling_ = 1.0f;
    double Clock_ = 0;  // 0.1 Hz
    double Step_ = 0;
    int32_t BaseFrequency_ = 0;
    int32_t MaxFreq_ = 0;
    int32_t MinFreq_ = 0;
    int32_t CurrentTuningWord_ = 0;
    int32_t OscOut_ = 0;
    bool CMDOutActive_ = false;
    bool Initialising = false;
    bool Setting = false;
};
