#include "hardware/clsEXTIODDS.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <QObject>
#include <QThread>

#include "frame/core/Convert.h"
#include "frame/core/Format.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "hardware/RadioLO.h"
#include "hardware/clsVFO.h"
#include "platform/dynlib/DynLib.h"
#include "platform/process/AppPaths.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"

namespace {

constexpr const char* App = "OrvikSDR";

// The plug-in's notices reach the one plug-in oscillator of the program, through its notice
// object on the GUI thread. The lock keeps the pair from going while another thread posts.
std::mutex CallbackLock;
clsEXTIODDS* CallbackTarget = nullptr;
QObject* CallbackObject = nullptr;

void HostCallback(int32_t, int32_t Status, float, void*) {
    if (Status != EXTIO_STATUS_LO_CHANGED) return;
    std::unique_lock Guard(CallbackLock);
    if (!CallbackTarget || !CallbackObject) return;
    clsEXTIODDS* Target = CallbackTarget;
    if (CallbackObject->thread() == QThread::currentThread()) {
        Guard.unlock();  // the notice may call the plug-in, which may report again
        Target->PluginLOChanged();
        return;
    }
    // A plug-in reporting from a thread of its own: the tuning core and the widgets are the
    // GUI thread's. Posted to the notice object, the call goes with it when the oscillator goes.
    QMetaObject::invokeMethod(CallbackObject, [Target] { Target->PluginLOChanged(); }, Qt::QueuedConnection);
}

}  // namespace

clsEXTIODDS::clsEXTIODDS() : NoticeTarget(std::make_unique<QObject>()) {
    LetClkIn(100000000.0);
    std::lock_guard Guard(CallbackLock);
    CallbackTarget = this;
    CallbackObject = NoticeTarget.get();
}

clsEXTIODDS::~clsEXTIODDS() {
    {
        std::lock_guard Guard(CallbackLock);
        if (CallbackTarget == this) {
            CallbackTarget = nullptr;
            CallbackObject = nullptr;
        }
    }
    // A notice already posted to it is dropped with it, before anything here is torn down.
    NoticeTarget.reset();
    // The LO error is this radio's: the next receiver starts without one.
    ::LOError = 0;
    ::ReportedLO = 0;
    ::LOCorrection = 0;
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
    if (Extio_.DllCall().LastErrorCode() == 1) ReportMissingLibrary(FileName);
    std::error_code Ec;
    std::filesystem::current_path(plat::ProgramDir(), Ec);  // plug-ins open data files by relative names
    std::string HwName, HwModel;
    int32_t HwType = 0;
    LOAsked_ = false;
    LastRealLO_ = 0;
    ForgetLOError();
    {
        PluginCall Call(*this);
        Extio_.InitHW(HwName, HwModel, HwType);
        // Registered after InitHW, as plug-ins expect: a plug-in that moves its LO itself (its
        // window, its start) says so through it.
        Extio_.SetCallback(&HostCallback);
        // A plug-in that found no radio has said so itself; without one there is no LO to
        // reckon with, and none out of reach.
        RadioOpen_ = Extio_.OpenHW();
        if (!RadioOpen_) frmLog::AddLog(Name_ + ".LibraryName: " + FileName + " opened no radio");
        Extio_.StartHW(OscOut_);
        Extio_.ShowGui();
        Extio_.ShowGui();
    }
    return Member::Done();
}

clsEXTIODDS::PluginCall::PluginCall(clsEXTIODDS& Osc) : Owner(Osc) { ++Owner.PluginCallDepth_; }

clsEXTIODDS::PluginCall::~PluginCall() {
    // A notice that came while the plug-in was busy is taken up once it has returned.
    if (--Owner.PluginCallDepth_ == 0 && Owner.LOChangePending_) {
        Owner.LOChangePending_ = false;
        Owner.FollowPluginLO();
    }
}

std::optional<int32_t> clsEXTIODDS::ReadPluginLO() {
    const int32_t LO = Extio_.GetHWLO();
    // Without the export, or before the plug-in knows an LO, the one asked for stands.
    if (Extio_.DllCall().LastErrorCode() != 0 || LO <= 0) return std::nullopt;
    return LO;
}

void clsEXTIODDS::PluginLOChanged() {
    if (PluginCallDepth_ > 0) {
        LOChangePending_ = true;
        return;
    }
    FollowPluginLO();
}

void clsEXTIODDS::FollowPluginLO() {
    const ui::NoticeHold Hold;
    std::optional<int32_t> LO;
    {
        PluginCall Call(*this);
        LO = ReadPluginLO();
    }
    if (!RadioOpen_) return;
    if (!LO || *LO == LastRealLO_) {
        // The same LO after a change in the plug-in's window (its LO step): an LO out of reach
        // is asked for again at once, on the grid the plug-in now uses.
        if (LO && LOAsked_ && LOBeyondReach_ && Parent_ != nullptr) Parent_->Refresh();
        return;
    }
    LastRealLO_ = *LO;
    if (!LOAsked_) return;  // the plug-in set itself up; the first retune asks for the LO it needs
    // The user moved the radio in the plug-in's own window: the display follows the radio.
    if (Parent_ != nullptr && FreqScaling_ != 0) {
        const double Sum = *LO * 10.0 / static_cast<double>(FreqScaling_) - Parent_->CalibOffset() * 10.0;
        const double IF = Parent_->IFFrequency() * 10.0;
        if (const auto Tuned = CLng(Parent_->HiSideLo ? Sum - IF : Sum + IF); Tuned && *Tuned > 0)
            Parent_->PresetTunedFrequency(*Tuned);
    }
    AskedLO_ = *LO;
    ApplyLOCorrection(*LO);  // none: the radio is where the display now says
}

std::optional<int32_t> clsEXTIODDS::AskLO(int32_t LO) {
    Extio_.SetHWLO(LO);
    // A plug-in may put its LO elsewhere (the next point of its own grid): what it says it
    // made is what the software tuning reckons with.
    return ReadPluginLO();
}

std::optional<int32_t> clsEXTIODDS::TuneLO(int32_t Wanted) {
    const std::optional<int32_t> Made = AskLO(Wanted);
    if (!Made || FreqScaling_ == 0) return Made;
    const double Reach = RadioLO::ChainReach() * std::fabs(static_cast<double>(FreqScaling_));  // the radio's Hz
    auto Off = [Wanted](int32_t LO) { return std::fabs(static_cast<double>(LO) - Wanted); };
    if (Off(*Made) <= Reach) return Made;
    // A radio on a grid of its own makes the point above (or below) the LO asked for; asked for
    // the edge of the reach on the other side, it makes the point there when there is one.
    const double Edge = Wanted + (*Made > Wanted ? -Reach : Reach);
    const std::optional<int32_t> Other = AskLO(static_cast<int32_t>(std::clamp(Edge, 1.0, 2147483647.0)));
    if (!Other || *Other == *Made) return Made;
    if (Off(*Other) < Off(*Made)) return Other;
    return AskLO(Wanted);  // back to the nearer point
}

void clsEXTIODDS::ApplyLOCorrection(int32_t RealLO) {
    ::ReportedLO = RealLO;
    if (FreqScaling_ == 0) return;
    // As the software oscillator does for a crystal, the receive chain moves its mixing
    // frequency by what the radio's LO differs from the one the tuning core reckons with, as
    // far as the sound card's band reaches.
    const double Error = RadioLO::Report(RealLO, AskedLO_, static_cast<double>(FreqScaling_));
    const double Reach = RadioLO::ChainReach();
    const bool Beyond = std::fabs(Error) > Reach;
    if (Beyond && !LOBeyondReach_) ReportBeyondReach(RealLO, std::fabs(Error), Reach);
    LOBeyondReach_ = Beyond;
}

void clsEXTIODDS::ReportBeyondReach(int32_t RealLO, double Error, double Reach) const {
    frmLog::AddLog(Name_ + ".SetFrequency: the plug-in's LO " + Str(RealLO) + " Hz is " + Str(RealLO - AskedLO_) +
                   " Hz from the " + Str(AskedLO_) + " Hz asked for, beyond what the sound card's band can make up");
    // The user hears another station than the one shown: told once, until it is in reach again.
    // After the tuning has returned, so that the box's event loop finds no retune half done.
    auto Hz = [](double Value) { return Format(Value, "#,##0") + " Hz"; };
    std::string Text;
    if (Parent_ != nullptr) Text = Hz(Parent_->TunedFrequency() / 10.0) + " cannot be received: ";
    else Text = "The frequency asked for cannot be received: ";
    Text += "the plug-in put the radio's LO at " + Hz(RealLO) + ", " + Hz(std::fabs(RealLO - static_cast<double>(AskedLO_))) +
            " from the " + Hz(AskedLO_) + " needed, and the receiver makes up no more than " + Hz(Reach) +
            ".\r\nWhat is heard lies " + Hz(Error - Reach) +
            " from it. A finer LO step in the plug-in's window, where it has one, or another frequency brings it "
            "within reach.";
    ui::PostMsgBox(Text, ui::vbExclamation + ui::vbOKOnly, App);
}

void clsEXTIODDS::ForgetLOError() {
    LOBeyondReach_ = false;
    RadioLO::Forget();
}

void clsEXTIODDS::ReportMissingLibrary(const std::string& FileName) const {
    // Without its library the receiver never follows the tuning, and every later call is
    // skipped quietly: this is the one place the user can learn why.
    const std::string Folder = plat::ProgramDir().string();
    std::string Text;
    if (const auto File = plat::ResolveLibrary(FileName)) {
        Text = "The plug-in library " + FileName + " (" + File->string() + ") cannot be loaded: " +
               Extio_.DllCall().LoadFailure();
    } else {
        std::string Looked;
        for (const std::string& Name : plat::LibraryFileNames(FileName)) Looked += (Looked.empty() ? "" : " or ") + Name;
        Text = "The plug-in library " + FileName + " was not found: there is no " + Looked + " in " + Folder;
    }
    frmLog::AddLog(Name_ + ".LibraryName: " + Text);
    ui::MsgBox(Text + ".\r\nThe receiver does not follow the tuning without it.", ui::vbExclamation + ui::vbOKOnly,
               App);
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
    LOAsked_ = false;
    ForgetLOError();  // the next model's LO is its own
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
    if (!RadioOpen_) {
        // No radio: the plug-in is still told, but no LO comes back to reckon with.
        {
            PluginCall Call(*this);
            Extio_.SetHWLO(Hz);
        }
        AskedLO_ = Hz;
        LOAsked_ = true;
        ForgetLOError();
        return Member::Done(std::optional<int32_t>(FrequencyToSet));
    }
    std::optional<int32_t> RealLO;
    {
        PluginCall Call(*this);
        RealLO = TuneLO(Hz);
    }
    AskedLO_ = Hz;
    LOAsked_ = true;
    const int32_t LO = RealLO.value_or(Hz);
    LastRealLO_ = LO;
    ApplyLOCorrection(LO);
    if (!RealLO) ::ReportedLO = 0;  // a plug-in that tells no LO: the tuning core's stands
    const int64_t Tuned = int64_t{LO} - IFCentre;
    if (Tuned < INT32_MIN || Tuned > INT32_MAX) return Member::Failed();
    {
        PluginCall Call(*this);
        Extio_.TuneChanged(static_cast<int32_t>(Tuned));
    }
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
