#include "hardware/clsSoftDDS.h"

#include <cmath>

#include "frame/core/Convert.h"
#include "frame/core/PublicConstants.h"
#include "frame/frmLog.h"
#include "hardware/BFOReadout.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"

namespace {

constexpr const char* App = "OrvikSDR";

// Nearest integer, halves to even; empty when it is no number or lies beyond 32 bits.
std::optional<int32_t> Round32(double Value) { return CLng(Value); }

}  // namespace

clsSoftDDS::clsSoftDDS() {
    // The range comes from the sample-rate clock alone; the default crystal is stored after.
    LetClkIn(PublicConstants::SampleRate);
    BaseFrequency_ = 28304000;
}

clsSoftDDS::~clsSoftDDS() {
    if (Initialised_) SaveSettings();
}

clsSoftDDS::Reply<> clsSoftDDS::LetRxName(const std::string& Value) {
    RxName_ = Value;
    return Member::Done();
}

clsSoftDDS::Reply<> clsSoftDDS::LetParent(clsVFO* Value) {
    Parent_ = Value;
    return Member::Done();
}

clsSoftDDS::Reply<> clsSoftDDS::LetFreqScaling(float Value) {
    FreqScaling_ = Value;
    return Member::Done();
}

clsSoftDDS::Reply<> clsSoftDDS::LetBaseFrequency(int32_t Value) {
    BaseFrequency_ = Value;
    return ComputeRange() ? Member::Done() : Member::Failed();
}

clsSoftDDS::Reply<> clsSoftDDS::LetMaxFreq(double Value) {
    auto V = Round32(Value);
    if (!V) return Member::Failed();
    MaxFreq_ = *V;
    return Member::Done();
}

clsSoftDDS::Reply<> clsSoftDDS::LetMinFreq(double Value) {
    auto V = Round32(Value);
    if (!V) return Member::Failed();
    MinFreq_ = *V;
    return Member::Done();
}

clsSoftDDS::Reply<> clsSoftDDS::LetCurrentTuningWord(int32_t Value) {
    CurrentTuningWord_ = Value;
    return Member::Done();
}

clsSoftDDS::Reply<> clsSoftDDS::LetOscOut(int32_t Value) {
    OscOut_ = Value;
    return Member::Done();
}

clsSoftDDS::Reply<> clsSoftDDS::LetName(const std::string& Value) {
    Name_ = Value;
    return Member::Done();
}

clsSoftDDS::Reply<> clsSoftDDS::LetIFHandler(clsDDSInterface* Value) {
    IFHandler_ = Value;
    return Member::Done();
}

clsSoftDDS::Reply<> clsSoftDDS::LetCMDOutActive(bool Value) {
    CMDOutActive_ = Value;
    return Member::Done();
}

clsSoftDDS::Reply<double> clsSoftDDS::ClkIn() const { return Member::Done(std::floor(Clock_ / 10 + 0.5)); }

clsSoftDDS::Reply<> clsSoftDDS::LetClkIn(double Hz) {
    Clock_ = Hz * 10;
    const bool RangeOk = ComputeRange();
    if (Clock_ == 0) return Member::Failed();
    Step_ = 4294967296.0 / Clock_;
    return RangeOk ? Member::Done() : Member::Failed();
}

// The oscillator frequencies that map onto an offset within a quarter of the clock.
bool clsSoftDDS::ComputeRange() {
    const double Quarter = ClkIn().Value() / 4 * FreqScaling_;
    const auto Max = Round32((Quarter + BaseFrequency_) * 10);
    const auto Min = Round32((BaseFrequency_ - Quarter) * 10);
    if (!Max || !Min) return false;
    MaxFreq_ = *Max;
    MinFreq_ = *Min;
    return true;
}

clsSoftDDS::Reply<> clsSoftDDS::Initialise() {
    if (Initialising) return Member::Done();
    Initialising = true;
    RestoreSettings();
    Initialised_ = true;
    Initialising = false;
    return Member::Done();
}

clsSoftDDS::Reply<std::optional<int32_t>> clsSoftDDS::SetFrequency(int32_t FrequencyToSet) {
    if (Setting) return Member::Done(std::optional<int32_t>(FrequencyToSet));
    Setting = true;
    int32_t Frequency = FrequencyToSet;
    if (Frequency > MaxFreq_) Frequency = MaxFreq_;
    if (Frequency < MinFreq_) Frequency = MinFreq_;

    if (!(Step_ > 0)) {
        ui::MsgBox("Clkin is not set correctly, Clkin=" + Str(ClkIn().Value()), ui::vbOKOnly);
        Setting = false;
        return Member::Done(std::optional<int32_t>(Frequency));
    }
    // A word beyond 32 bits marks the frequency as out of the chip's reach.
    CurrentTuningWord_ = Round32(Frequency * Step_).value_or(2);

    // A scaling of 0 (a stored multiplier of 0) maps no frequency onto an offset: the readout
    // stays where it is.
    const double Offset = std::nearbyint((Frequency - BaseFrequency_ * 10.0) / 10 / FreqScaling_);
    if (std::isfinite(Offset)) {
        const double ClockHz = Clock_ / 10;
        const double Upper = std::trunc(std::nearbyint(ClockHz) / 4);
        const double Lower = std::trunc(std::nearbyint(-ClockHz) / 4);
        double O = Offset;
        if (O > Upper) O = Upper;
        else if (O < Lower) O = Lower;
        if (BFOReadout::SetValue) BFOReadout::SetValue(static_cast<float>(O));
        if (BFOReadout::lblBFO_Wheel) BFOReadout::lblBFO_Wheel();
    }
    Setting = false;
    return Member::Done(std::optional<int32_t>(Frequency));
}

clsSoftDDS::Reply<> clsSoftDDS::SaveSettings() {
    if (RxName_.empty()) return Member::Done();
    plat::SaveSetting(App, RxName_, "CLKIn", Str(ClkIn().Value()));
    plat::SaveSetting(App, RxName_, "BaseFrequency", Str(BaseFrequency_));
    return Member::Done();
}

clsSoftDDS::Reply<> clsSoftDDS::RestoreSettings() {
    if (RxName_.empty()) return Member::Done();
    // A stored value that is not a number keeps the current one, so the object still ends
    // up initialised and usable; the trace log tells which key was unreadable.
    auto Unreadable = [&](const char* Key, const std::string& Text) {
        frmLog::AddLog("clsSoftDDS.RestoreSettings: " + RxName_ + "." + Key + " \"" + Text + "\" is not readable");
    };
    const std::string Clock = plat::GetSetting(App, RxName_, "CLKIn", Str(ClkIn().Value()));
    if (auto V = ToDouble(Clock)) {
        if (!LetClkIn(*V)) frmLog::AddLog("clsSoftDDS.RestoreSettings: " + RxName_ + ".CLKIn " + Clock + " has no tuning-word step");
    } else {
        Unreadable("CLKIn", Clock);
    }
    const std::string Base = plat::GetSetting(App, RxName_, "BaseFrequency", Str(BaseFrequency_));
    if (auto V = ToLong(Base)) LetBaseFrequency(*V);
    else Unreadable("BaseFrequency", Base);
    return Member::Done();
}
