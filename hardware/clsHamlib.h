#pragma once
// The oscillator of a complete receiver or transceiver driven through Hamlib. Each frequency
// the tuning core asks for is handed to the rig's own thread (HamlibTuner), which keeps the
// rig open while the model is in use and sets VFO A; the window never waits on the rig, and
// after a burst of steps the rig ends on the last one. Failures come back to the GUI thread:
// each is traced, and a rig that cannot be tuned is told once in a box, again only after it
// was reached and then failed again. A rig that was not reached is tried again until it takes
// the last wanted frequency.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "hardware/HamlibRig.h"
#include "hardware/HamlibTuner.h"
#include "hardware/clsOscillator.h"

class QObject;

class clsHamlib : public clsOscillator {
public:
    clsHamlib();
    ~clsHamlib() override;

    Reply<std::string> RxName() const override;
    Reply<> LetRxName(const std::string& Value) override;
    // Rig number as the catalogue stores it (maker x 100 + model).
    Reply<int32_t> RigNo() const override;
    Reply<> LetRigNo(int32_t Value) override;
    Reply<std::string> RigDesc() const override;
    Reply<> LetRigDesc(const std::string& Value) override;
    Reply<bool> Initialised() const override;
    Reply<clsVFO*> Parent() const override;
    Reply<> LetParent(clsVFO* Value) override;
    Reply<float> FreqScaling() const override;
    Reply<> LetFreqScaling(float Value) override;
    Reply<bool> AutoRefresh() const override;
    Reply<> LetAutoRefresh(bool Value) override;
    Reply<int32_t> CurrentTuningWord() const override;
    Reply<> LetCurrentTuningWord(int32_t Value) override;
    // Repeats the tuning word on the transport's lines; never calls Hamlib.
    Reply<> Refresh() override;
    Reply<int32_t> OscOut() const override;
    Reply<> LetOscOut(int32_t Value) override;
    Reply<std::string> Name() const override;
    Reply<> LetName(const std::string& Value) override;
    Reply<clsDDSInterface*> IFHandler() const override;
    Reply<> LetIFHandler(clsDDSInterface* Value) override;
    // Hz; held as ten times the value. A clock of 0 fails: it gives no tuning step.
    Reply<double> ClkIn() const override;
    Reply<> LetClkIn(double Value) override;
    Reply<int32_t> BaseFrequency() const override;
    Reply<> LetBaseFrequency(int32_t Value) override;
    Reply<double> MaxFreq() const override;  // held as a 32-bit float
    Reply<> LetMaxFreq(double Value) override;
    Reply<double> MinFreq() const override;  // held as a 32-bit float
    Reply<> LetMinFreq(double Value) override;
    Reply<> Initialise() override;
    Reply<std::optional<int32_t>> SetFrequency(int32_t FrequencyToSet) override;
    Reply<> SaveSettings() override;
    Reply<> RestoreSettings() override;
    Reply<bool> CMDOutActive() const override;
    Reply<> LetCMDOutActive(bool Value) override;

    // Where Hamlib reaches the rig ("rig_pathname": a device, or "host:port" of a rigctld
    // for the network rig, number 2); empty keeps Hamlib's default. Stored as "RigPort".
    const std::string& RigPort() const { return RigPortValue; }
    void LetRigPort(std::string Value) { RigPortValue = std::move(Value); }

    // Sends the Hamlib calls to another implementation (tests watch them there).
    void UseHamlib(HamlibRig::Api& Library) { Hamlib = &Library; }

    // Another model is in use: the rig is closed (once what was wanted is sent); the next
    // frequency opens it again.
    void ReleaseRig();
    // Waits until the rig has what was wanted (or Limit passed), then handles what it
    // reported. False on time-out.
    bool WaitForRig(std::chrono::milliseconds Limit = std::chrono::seconds(5));

private:
    void TuneRig(int32_t FrequencyToSet);
    void TakeRigReports();
    HamlibRig::Api& Library();

    std::string NameValue = "clsHamLib";
    std::string RxNameValue;
    int32_t RigNoValue = 2502;
    std::string RigDescValue;
    std::string RigPortValue;
    clsVFO* ParentValue = nullptr;
    clsDDSInterface* IFHandlerValue = nullptr;
    double ClkInStored = 0;  // 0.1 Hz
    double TuningStep = 0;   // 2^32 / ClkInStored
    int32_t BaseFrequencyValue = 0;  // Hz
    float MaxFreqValue = 0, MinFreqValue = 0;  // 0.1 Hz
    float FreqScalingValue = 1.0F;
    bool AutoRefreshValue = false;
    int32_t CurrentTuningWordValue = 0;
    int32_t OscOutValue = 0;
    bool InitialisedValue = false;
    bool CMDOutActiveValue = false;
    bool InitialiseBusy = false;
    bool SetFrequencyBusy = false;
    HamlibRig::Api* Hamlib = nullptr;  // the library itself unless a test replaced it
    int32_t DebugLevel = 3;            // the library's debug level while tuning
    bool RigFailing = false;           // the last step did not reach the rig; told once
    bool ReportsBusy = false;
    std::unique_ptr<QObject> ReportTarget;  // GUI-thread object the tuner's wake-ups go to
    std::unique_ptr<HamlibTuner> Tuner;     // made at the first step; ended before ReportTarget
};
