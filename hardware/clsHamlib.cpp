#include "hardware/clsHamlib.h"

#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <cmath>

#include "frame/core/Convert.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"

namespace {

constexpr const char* App = "OrvikSDR";

// The library's own debug output in the trace log: warnings and errors unless the rig's
// section asks for more ("HamlibDebugLevel", 0 none to 6 everything). Level 5 writes dozens
// of trace lines per step and makes a step against rigctld over ten times slower.
constexpr int32_t DefaultHamlibDebugLevel = 3;
constexpr int32_t MaxHamlibDebugLevel = 6;

// Clears a busy flag on every way out.
class BusyFlag {
public:
    explicit BusyFlag(bool& Flag) : Held(Flag) { Held = true; }
    ~BusyFlag() { Held = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& Held;
};

void Trace(const std::string& Text) { frmLog::AddLog("clsHamlib.SetFrequency: " + Text); }

std::string Quoted(const std::string& Text) { return "\"" + Text + "\""; }

}  // namespace

clsHamlib::clsHamlib() : ReportTarget(std::make_unique<QObject>()) { LetClkIn(100000000); }

clsHamlib::~clsHamlib() {
    if (InitialisedValue) SaveSettings();
    // The last wanted frequency still goes out (unless the rig was unreachable at the last
    // try); then the rig is closed and its thread ends, within about half a second.
    Tuner.reset();
    ReportTarget.reset();  // wake-ups still queued for it are dropped with it
    IFHandlerValue = nullptr;
    ParentValue = nullptr;
}

HamlibRig::Api& clsHamlib::Library() {
    // The library is loaded on the first tune, not when the object is created.
    if (Hamlib == nullptr) Hamlib = &HamlibRig::Library();
    return *Hamlib;
}

clsHamlib::Reply<std::string> clsHamlib::RxName() const { return Member::Done(RxNameValue); }
clsHamlib::Reply<> clsHamlib::LetRxName(const std::string& Value) {
    RxNameValue = Value;
    return Member::Done();
}
clsHamlib::Reply<int32_t> clsHamlib::RigNo() const { return Member::Done(RigNoValue); }
clsHamlib::Reply<> clsHamlib::LetRigNo(int32_t Value) {
    RigNoValue = Value;
    return Member::Done();
}
clsHamlib::Reply<std::string> clsHamlib::RigDesc() const { return Member::Done(RigDescValue); }
clsHamlib::Reply<> clsHamlib::LetRigDesc(const std::string& Value) {
    RigDescValue = Value;
    return Member::Done();
}
clsHamlib::Reply<bool> clsHamlib::Initialised() const { return Member::Done(InitialisedValue); }
clsHamlib::Reply<clsVFO*> clsHamlib::Parent() const { return Member::Done(ParentValue); }
clsHamlib::Reply<> clsHamlib::LetParent(clsVFO* Value) {
    ParentValue = Value;
    return Member::Done();
}
clsHamlib::Reply<float> clsHamlib::FreqScaling() const { return Member::Done(FreqScalingValue); }
clsHamlib::Reply<> clsHamlib::LetFreqScaling(float Value) {
    FreqScalingValue = Value;
    return Member::Done();
}
clsHamlib::Reply<bool> clsHamlib::AutoRefresh() const { return Member::Done(AutoRefreshValue); }
clsHamlib::Reply<> clsHamlib::LetAutoRefresh(bool Value) {
    AutoRefreshValue = Value;
    return Member::Done();
}
clsHamlib::Reply<int32_t> clsHamlib::CurrentTuningWord() const { return Member::Done(CurrentTuningWordValue); }
clsHamlib::Reply<> clsHamlib::LetCurrentTuningWord(int32_t Value) {
    CurrentTuningWordValue = Value;
    return Member::Done();
}
clsHamlib::Reply<int32_t> clsHamlib::OscOut() const { return Member::Done(OscOutValue); }
clsHamlib::Reply<> clsHamlib::LetOscOut(int32_t Value) {
    OscOutValue = Value;
    return Member::Done();
}
clsHamlib::Reply<std::string> clsHamlib::Name() const { return Member::Done(NameValue); }
clsHamlib::Reply<> clsHamlib::LetName(const std::string& Value) {
    NameValue = Value;
    return Member::Done();
}
clsHamlib::Reply<clsDDSInterface*> clsHamlib::IFHandler() const { return Member::Done(IFHandlerValue); }
clsHamlib::Reply<> clsHamlib::LetIFHandler(clsDDSInterface* Value) {
    IFHandlerValue = Value;
    return Member::Done();
}

clsHamlib::Reply<double> clsHamlib::ClkIn() const {
    return Member::Done(std::floor(ClkInStored / 10 + 0.5));
}

clsHamlib::Reply<> clsHamlib::LetClkIn(double Value) {
    ClkInStored = Value * 10;
    MaxFreqValue = static_cast<float>(ClkInStored / 2);
    if (ClkInStored == 0) return Member::Failed();  // no tuning step; the old one stays
    TuningStep = 4294967296.0 / ClkInStored;
    return Member::Done();
}

clsHamlib::Reply<int32_t> clsHamlib::BaseFrequency() const { return Member::Done(BaseFrequencyValue); }

clsHamlib::Reply<> clsHamlib::LetBaseFrequency(int32_t Value) {
    BaseFrequencyValue = Value;
    const double HalfSpan = ClkIn().Value() / 2 * FreqScalingValue;
    MaxFreqValue = static_cast<float>((HalfSpan + BaseFrequencyValue) * 10);
    MinFreqValue = static_cast<float>((BaseFrequencyValue - HalfSpan) * 10);
    return Member::Done();
}

clsHamlib::Reply<double> clsHamlib::MaxFreq() const { return Member::Done(static_cast<double>(MaxFreqValue)); }
clsHamlib::Reply<> clsHamlib::LetMaxFreq(double Value) {
    MaxFreqValue = static_cast<float>(Value);
    return Member::Done();
}
clsHamlib::Reply<double> clsHamlib::MinFreq() const { return Member::Done(static_cast<double>(MinFreqValue)); }
clsHamlib::Reply<> clsHamlib::LetMinFreq(double Value) {
    MinFreqValue = static_cast<float>(Value);
    return Member::Done();
}
clsHamlib::Reply<bool> clsHamlib::CMDOutActive() const { return Member::Done(CMDOutActiveValue); }
clsHamlib::Reply<> clsHamlib::LetCMDOutActive(bool Value) {
    CMDOutActiveValue = Value;
    return Member::Done();
}

clsHamlib::Reply<> clsHamlib::Initialise() {
    if (InitialiseBusy) return Member::Done();
    BusyFlag Guard(InitialiseBusy);
    if (RestoreSettings().Failed()) return Member::Failed();
    // Frame lines of the chip oscillators; the Hamlib model's null transport ignores them.
    if (IFHandlerValue != nullptr) {
        IFHandlerValue->sData(0);
        IFHandlerValue->SCLCK(0);
        IFHandlerValue->IOUPD(0);
        IFHandlerValue->IOUPD(1);
        IFHandlerValue->IOUPD(0);
    }
    // Tunes the rig to 0 Hz only when the object was initialised before.
    SetFrequency(0);
    InitialisedValue = true;
    return Member::Done();
}

clsHamlib::Reply<std::optional<int32_t>> clsHamlib::SetFrequency(int32_t FrequencyToSet) {
    if (!InitialisedValue) return Member::Done(std::optional<int32_t>());
    if (SetFrequencyBusy) return Member::Done(std::optional<int32_t>(FrequencyToSet));
    BusyFlag Guard(SetFrequencyBusy);
    // No lower bound here: the tuning core clamps to MinFreq.
    if (FrequencyToSet > static_cast<double>(MaxFreqValue)) {
        const auto Clamped = CLng(static_cast<double>(MaxFreqValue));
        if (!Clamped) return Member::Failed();
        FrequencyToSet = *Clamped;
    }
    if (TuningStep > 0) {
        TuneRig(FrequencyToSet);
    } else {
        ui::MsgBox("Clkin is not set correctly, Clkin=" + Str(ClkIn().Value()), ui::vbOKOnly,
                   frmLog::ApplicationTitle);
    }
    return Member::Done(std::optional<int32_t>(FrequencyToSet));
}

void clsHamlib::TuneRig(int32_t FrequencyToSet) {
    if (!Tuner) {
        QObject* Target = ReportTarget.get();
        Tuner = std::make_unique<HamlibTuner>([this, Target] {
            // From the tuner's thread: only a wake-up; the reports are read on the GUI thread.
            QMetaObject::invokeMethod(Target, [this] { TakeRigReports(); }, Qt::QueuedConnection);
        });
    }
    HamlibTuner::Step Wanted;
    Wanted.Library = &Library();
    Wanted.RigNo = RigNoValue;
    Wanted.RigPort = RigPortValue;
    Wanted.DebugLevel = DebugLevel;
    Wanted.FrequencyHz = static_cast<double>(FrequencyToSet / 10);
    Wanted.Trace = TraceOn;
    Tuner->Tune(std::move(Wanted));
}

void clsHamlib::ReleaseRig() {
    if (Tuner) Tuner->CloseRig();
}

bool clsHamlib::WaitForRig(std::chrono::milliseconds Limit) {
    if (!Tuner) return true;
    const bool Idle = Tuner->WaitUntilIdle(Limit);
    TakeRigReports();
    return Idle;
}

// Failures go to the trace log every time; the user hears of a rig that cannot be tuned once,
// and again only after it was reached in between.
void clsHamlib::TakeRigReports() {
    if (ReportsBusy || !Tuner) return;  // the box below runs the event loop
    BusyFlag Guard(ReportsBusy);
    // Reports that come while the box is up are taken on the next round.
    for (auto Taken = Tuner->TakeReports(); !Taken.empty(); Taken = Tuner->TakeReports()) {
        for (const HamlibTuner::Report& R : Taken) {
            if (TraceOn)
                for (const std::string& Line : R.DebugLines) frmLog::AddLog(Line);
            for (const std::string& Failure : R.Failures) Trace(Failure);
            if (R.Reached) {
                if (RigFailing) Trace("the rig is reached again, RigNo " + Str(RigNoValue) + ", RigPort " + Quoted(RigPortValue));
                RigFailing = false;
                continue;
            }
            if (RigFailing || R.Failures.empty()) continue;
            RigFailing = true;
            ui::MsgBox("The rig cannot be tuned: " + R.Failures.back() +
                           ".\nThe receiver goes on tuning; the rig follows once it can be reached again.",
                       ui::vbExclamation, frmLog::ApplicationTitle);
        }
    }
}

clsHamlib::Reply<> clsHamlib::Refresh() {
    if (CMDOutActiveValue) return Member::Done();
    BusyFlag Guard(CMDOutActiveValue);
    if (IFHandlerValue != nullptr) {
        int32_t Word = CurrentTuningWordValue;
        for (int Byte = 0; Byte < 4; ++Byte) {
            IFHandlerValue->Out8LSB(static_cast<uint8_t>(Word & 255));
            Word /= 256;  // signed division, as the word's bytes are taken
        }
        IFHandlerValue->Out8LSB(1);
        IFHandlerValue->IOUPD(1);
        IFHandlerValue->IOUPD(0);
        IFHandlerValue->IOUPD(1);
    }
    return Member::Done();
}

clsHamlib::Reply<> clsHamlib::SaveSettings() {
    if (RxNameValue.empty()) return Member::Done();
    plat::SaveSetting(App, RxNameValue, "CLKIn", Str(ClkIn().Value()));
    plat::SaveSetting(App, RxNameValue, "BaseFrequency", Str(BaseFrequencyValue));
    plat::SaveSetting(App, RxNameValue, "AutoRefresh", BoolText(AutoRefreshValue));
    plat::SaveSetting(App, RxNameValue, "RigNo", Str(RigNoValue));
    plat::SaveSetting(App, RxNameValue, "RigDesc", RigDescValue);
    plat::SaveSetting(App, RxNameValue, "RigPort", RigPortValue);
    return Member::Done();
}

clsHamlib::Reply<> clsHamlib::RestoreSettings() {
    if (RxNameValue.empty()) return Member::Done();
    auto Get = [this](const char* Key, const std::string& Default) {
        return plat::GetSetting(App, RxNameValue, Key, Default);
    };
    if (const auto Clock = ToDouble(Get("ClkIn", Str(ClkIn().Value())))) {
        if (LetClkIn(*Clock).Failed()) return Member::Failed();
    }
    if (const auto Auto = ToBool(Get("AutoRefresh", BoolText(AutoRefreshValue)))) AutoRefreshValue = *Auto;
    if (const auto Base = ToLong(Get("BaseFrequency", Str(BaseFrequencyValue)))) LetBaseFrequency(*Base);
    if (const auto Rig = ToLong(Get("RigNo", "1"))) RigNoValue = *Rig;
    RigDescValue = Get("RigDesc", "Dummy");
    RigPortValue = Get("RigPort", RigPortValue);
    if (const auto Level = ToLong(Get("HamlibDebugLevel", Str(DefaultHamlibDebugLevel))))
        DebugLevel = std::clamp<int32_t>(*Level, 0, MaxHamlibDebugLevel);
    return Member::Done();
}
