#include "hardware/clsEXTIODDS.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "frame/core/Convert.h"
#include "frame/core/SharedVars.h"
#include "platform/process/AppPaths.h"
#include "platform/settings/Settings.h"

namespace {

constexpr const char* App = "OrvikSDR";

}  // namespace

clsEXTIODDS::clsEXTIODDS() { LetClkIn(100000000.0); }

clsEXTIODDS::~clsEXTIODDS() {
    if (Initialised_) SaveSettings();
    Extio_.StopHW();
    Extio_.CloseHW();
    Extio_.HideGUI();
}

Member::Reply<> clsEXTIODDS::LetLibraryName(const std::string& FileName) {
    // Unloading a running plug-in without CloseHW would leave its threads running in unmapped
    // code: every plug-in ends them there.
    if (!Extio_.LibraryName().empty()) {
        Extio_.StopHW();
        Extio_.CloseHW();
    }
    Extio_.LetLibraryName(FileName);
    std::error_code Ec;
    std::filesystem::current_path(plat::ProgramDir(), Ec);  // plug-ins open data files by relative names
    std::string HwName, HwModel;
    int32_t HwType = 0;
    Extio_.InitHW(HwName, HwModel, HwType);
    Extio_.OpenHW();
    Extio_.StartHW(OscOut_);
    Extio_.ShowGui();
    Extio_.ShowGui();
    return Member::Done();
}

Member::Reply<std::string> clsEXTIODDS::LibraryName() const { return Member::Done(Extio_.LibraryName()); }

Member::Reply<std::string> clsEXTIODDS::RxName() const { return Member::Done(RxName_); }
Member::Reply<> clsEXTIODDS::LetRxName(const std::string& Section) {
    RxName_ = Section;
    return Member::Done();
}

Member::Reply<int32_t> clsEXTIODDS::RigNo() const { return Member::Done(RigNo_); }
Member::Reply<> clsEXTIODDS::LetRigNo(int32_t Value) {
    RigNo_ = Value;
    return Member::Done();
}

Member::Reply<std::string> clsEXTIODDS::RigDesc() const { return Member::Done(RigDesc_); }
Member::Reply<> clsEXTIODDS::LetRigDesc(const std::string& Value) {
    RigDesc_ = Value;
    return Member::Done();
}

Member::Reply<bool> clsEXTIODDS::Initialised() const { return Member::Done(Initialised_); }

Member::Reply<clsVFO*> clsEXTIODDS::Parent() const { return Member::Done(Parent_); }
Member::Reply<> clsEXTIODDS::LetParent(clsVFO* Vfo) {
    Parent_ = Vfo;
    return Member::Done();
}

Member::Reply<float> clsEXTIODDS::FreqScaling() const { return Member::Done(FreqScaling_); }
Member::Reply<> clsEXTIODDS::LetFreqScaling(float Value) {
    FreqScaling_ = Value;
    return Member::Done();
}

Member::Reply<bool> clsEXTIODDS::AutoRefresh() const { return Member::Done(AutoRefresh_); }
Member::Reply<> clsEXTIODDS::LetAutoRefresh(bool Value) {
    AutoRefresh_ = Value;
    return Member::Done();
}

Member::Reply<int32_t> clsEXTIODDS::CurrentTuningWord() const { return Member::Done(CurrentTuningWord_); }
Member::Reply<> clsEXTIODDS::LetCurrentTuningWord(int32_t Value) {
    CurrentTuningWord_ = Value;
    return Member::Done();
}

Member::Reply<> clsEXTIODDS::Refresh() { return Member::Done(); }

Member::Reply<int32_t> clsEXTIODDS::OscOut() const { return Member::Done(OscOut_); }
Member::Reply<> clsEXTIODDS::LetOscOut(int32_t Value) {
    OscOut_ = Value;
    return Member::Done();
}

Member::Reply<std::string> clsEXTIODDS::Name() const { return Member::Done(Name_); }
Member::Reply<> clsEXTIODDS::LetName(const std::string& Value) {
    Name_ = Value;
    return Member::Done();
}

Member::Reply<clsDDSInterface*> clsEXTIODDS::IFHandler() const { return Member::Done(IFHandler_); }
Member::Reply<> clsEXTIODDS::LetIFHandler(clsDDSInterface* Transport) {
    IFHandler_ = Transport;
    return Member::Done();
}

Member::Reply<double> clsEXTIODDS::ClkIn() const { return Member::Done(std::floor(ClkIn_ / 10.0 + 0.5)); }
Member::Reply<> clsEXTIODDS::LetClkIn(double ClockHz) {
    ClkIn_ = ClockHz * 10.0;
    MaxFreq_ = static_cast<float>(ClkIn_ / 2.0);
    return Member::Done();
}

Member::Reply<int32_t> clsEXTIODDS::BaseFrequency() const { return Member::Done(BaseFrequency_); }
Member::Reply<> clsEXTIODDS::LetBaseFrequency(int32_t FrequencyHz) {
    BaseFrequency_ = FrequencyHz;
    const double HalfSpan = ClkIn().Value() / 2.0 * static_cast<double>(FreqScaling_);  // Hz
    MaxFreq_ = static_cast<float>((HalfSpan + BaseFrequency_) * 10.0);
    MinFreq_ = static_cast<float>((BaseFrequency_ - HalfSpan) * 10.0);
    return Member::Done();
}

Member::Reply<double> clsEXTIODDS::MaxFreq() const { return Member::Done(static_cast<double>(MaxFreq_)); }
Member::Reply<> clsEXTIODDS::LetMaxFreq(double Value) {
    MaxFreq_ = static_cast<float>(Value);
    return Member::Done();
}

Member::Reply<double> clsEXTIODDS::MinFreq() const { return Member::Done(static_cast<double>(MinFreq_)); }
Member::Reply<> clsEXTIODDS::LetMinFreq(double Value) {
    MinFreq_ = static_cast<float>(Value);
    return Member::Done();
}

Member::Reply<> clsEXTIODDS::Initialise() {
    if (InitialiseBusy) return Member::Done();
    InitialiseBusy = true;
    RestoreSettings();
    Initialised_ = true;
    InitialiseBusy = false;
    return Member::Done();
}

Member::Reply<> clsEXTIODDS::Terminate() {
    Extio_.StopHW();
    Extio_.CloseHW();
    Extio_.LetLibraryName("");
    return Member::Done();
}

Member::Reply<std::optional<int32_t>> clsEXTIODDS::SetFrequency(int32_t FrequencyToSet) {
    if (!Initialised_ || SetFrequencyBusy) return Member::Done(std::optional<int32_t>());
    SetFrequencyBusy = true;
    struct ClearBusy {
        bool& Flag;
        ~ClearBusy() { Flag = false; }
    } Guard{SetFrequencyBusy};

    if (static_cast<double>(FrequencyToSet) > static_cast<double>(MaxFreq_)) {
        const std::optional<int32_t> Limit = CLng(static_cast<double>(MaxFreq_));
        if (!Limit) return Member::Failed();  // a range below the 32-bit scale: nothing to tune
        FrequencyToSet = *Limit;
    }
    const int32_t Hz = FrequencyToSet / 10;  // truncated toward zero
    Extio_.SetHWLO(Hz);
    const int64_t Tuned = int64_t{Hz} - IFCentre;
    if (Tuned < INT32_MIN || Tuned > INT32_MAX) return Member::Failed();
    Extio_.TuneChanged(static_cast<int32_t>(Tuned));
    return Member::Done(std::optional<int32_t>(FrequencyToSet));
}

Member::Reply<> clsEXTIODDS::SaveSettings() {
    if (RxName_.empty()) return Member::Done();
    plat::SaveSetting(App, RxName_, "BaseFrequency", Str(BaseFrequency_));
    plat::SaveSetting(App, RxName_, "AutoRefresh", BoolText(AutoRefresh_));
    return Member::Done();
}

Member::Reply<> clsEXTIODDS::RestoreSettings() {
    if (RxName_.empty()) return Member::Done();
    if (const auto Value = ToBool(plat::GetSetting(App, RxName_, "AutoRefresh", BoolText(AutoRefresh_))))
        AutoRefresh_ = *Value;
    if (const auto Value = ToLong(plat::GetSetting(App, RxName_, "BaseFrequency", Str(BaseFrequency_))))
        LetBaseFrequency(*Value);
    return Member::Done();
}

Member::Reply<> clsEXTIODDS::ShowGui() {
    Extio_.ShowGui();
    return Member::Done();
}

Member::Reply<> clsEXTIODDS::HideGUI() {
    Extio_.HideGUI();
    return Member::Done();
}

Member::Reply<bool> clsEXTIODDS::CMDOutActive() const { return Member::Done(CMDOutActive_); }
Member::Reply<> clsEXTIODDS::LetCMDOutActive(bool Value) {
    CMDOutActive_ = Value;
    return Member::Done();
}
