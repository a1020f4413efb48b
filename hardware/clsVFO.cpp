#include "hardware/clsVFO.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame/core/Convert.h"
#include "frame/core/Format.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "hardware/clsOscillator.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"

namespace {

constexpr const char* App = "OrvikSDR";
constexpr double MaxStepLSD = 10000;  // 1 kHz: coarser steps snap to a whole kilohertz

// Hertz held as tenths, read back to the nearest hertz.
int32_t TenthsToHz(int32_t Tenths) { return IntFloor(Tenths / 10.0 + 0.5); }

}  // namespace

clsVFO::~clsVFO() { SaveSettings(); }

int32_t clsVFO::RXMinFreq() const { return RoundSaturate(MinFreq_ / 10.0); }
void clsVFO::LetRXMinFreq(int32_t Hz) { MinFreq_ = Saturate(int64_t{Hz} * 10); }
int32_t clsVFO::RxMaxFreq() const { return RoundSaturate(MaxFreq_ / 10.0); }
void clsVFO::LetRxMaxFreq(int32_t Hz) { MaxFreq_ = Saturate(int64_t{Hz} * 10); }

std::string clsVFO::FormattedTunedFreq() const { return Format(TunedFrequency(), "000000000"); }

void clsVFO::LetTuneStep(double Value) {
    if (TuneStepLock) return;
    TuneStep_ = Value;
    LetTuneStepLSD(Value);
}

void clsVFO::LetTuneStepLSD(double Value) {
    if (TuneStepLock) return;
    TuneStepLSD_ = Value > MaxStepLSD ? MaxStepLSD : Value;
}

void clsVFO::LetOscMultiplier(int32_t Value) {
    OscMultiplier_ = Value;
    PushFreqScaling();
}

void clsVFO::LetPLLMultiplier(int32_t Value) {
    PLLMultiplier_ = Value;
    PushFreqScaling();
}

void clsVFO::PushFreqScaling() {
    // A PLL multiplier of 0 has no ratio; the oscillator keeps its scaling.
    if (OscType == nullptr || PLLMultiplier_ == 0) return;
    OscType->LetFreqScaling(static_cast<float>(static_cast<double>(OscMultiplier_) / PLLMultiplier_));
}

int32_t clsVFO::ToResolution(int32_t Value) {
    const int64_t R = TuneResolution;
    if (R <= 0) return Value;
    return Saturate(((Value / R) / 10) * R * 10);
}

int32_t clsVFO::OscOut() const { return ToResolution(OscOut_); }

int32_t clsVFO::CalibOffset() const { return TenthsToHz(Calib_); }
void clsVFO::LetCalibOffset(int32_t Hz) { Calib_ = Saturate(int64_t{Hz} * 10); }
int32_t clsVFO::IFFrequency() const { return TenthsToHz(IF_); }
void clsVFO::LetIFFrequency(int32_t Hz) { IF_ = Saturate(int64_t{Hz} * 10); }

int32_t clsVFO::TunedFrequency() const { return ToResolution(Tuned_); }

void clsVFO::ClampTuned() {
    if (Tuned_ > MaxFreq_) Tuned_ = MaxFreq_;
    if (Tuned_ < MinFreq_) Tuned_ = MinFreq_;
}

void clsVFO::PresetTunedFrequency(int32_t Value) { Retune(Value, false); }

void clsVFO::LetTunedFrequency(int32_t Value) { Retune(Value, true); }

void clsVFO::Retune(int32_t Value, bool Send) {
    if (TuneBusy) return;
    TuneBusy = true;
    LastOutcome_ = TuneOutcome{};
    const ui::NoticeHold Hold;  // a box's event loop must not find the retune half done
    Tuned_ = Saturate(std::llabs(int64_t{Value}));
    ClampTuned();
    if (Send) {
        if (DoRxReset) {
            DoRxReset = false;
            if (OscType != nullptr) {
                if (clsDDSInterface* Transport = OscType->IFHandler().ValueOr(nullptr)) Transport->ResetDevice();
                OscType->Initialise();
            }
            if (RXResetTimer != nullptr) {
                RXResetTimer->SetInterval(RxResetTimeOut);
                RXResetTimer->SetEnabled(true);
            }
        } else if (RXResetTimer != nullptr) {
            // Restarting the countdown at every retune makes the reset follow a pause in tuning.
            RXResetTimer->SetEnabled(false);
            RXResetTimer->SetInterval(RxResetTimeOut);
            RXResetTimer->SetEnabled(true);
        }
        Refresh();
    }
    LastOutcome_.AskedDeci = LastOutcome_.Result == TuneOutcome::Tuned ? Value : LastOutcome_.AskedDeci;
    LastOutcome_.AtDeci = Tuned_;
    TuneBusy = false;
    Tell(LastOutcome_);
}

Tuning clsVFO::Relation() const {
    Tuning T;
    T.TunedDeci = Tuned_;
    T.OscOutDeci = OscOut();
    T.IF = IFFrequency();
    T.VFOControl = !FixedLO;
    T.HiSideLo = HiSideLo;
    T.CoreHiSide = HiSideLo;
    // The ratio is held in single precision, as the oscillators receive it.
    T.Scale = PLLMultiplier_ == 0 ? 0.0f : static_cast<float>(static_cast<double>(OscMultiplier_) / PLLMultiplier_);
    T.CalibDeci = Calib_;
    T.IFDeci = IF_;
    T.ModelMinDeci = MinFreq_;
    T.ModelMaxDeci = MaxFreq_;
    if (OscType != nullptr) {
        if (auto Max = OscType->MaxFreq(); Max.Ok()) T.OscMaxDeci = Max.Value();
        if (auto Min = OscType->MinFreq(); Min.Ok()) T.OscMinDeci = Min.Value();
    }
    if (FixedLO) T.FixedLO = FixedLOHz();
    return T;
}

std::optional<double> clsVFO::FixedLOHz() const {
    // The oscillator's base over the multiplier, as the software oscillator makes its offsets
    // from it; nothing when it cannot be read or the multiplier is 0.
    if (OscType == nullptr || OscMultiplier_ == 0) return std::nullopt;
    const auto Base = OscType->BaseFrequency();
    if (!Base.Ok()) return std::nullopt;
    return static_cast<double>(Base.Value()) / OscMultiplier_;
}

void clsVFO::Refresh() {
    if (RefreshBusy) return;
    RefreshBusy = true;
    ClampTuned();
    // A fixed LO is tuned on both its sides: the side follows the tuned frequency before the
    // oscillator frequency is worked out from it (the chain keeps to the same rule).
    // Whatever side was set meanwhile (the LO-side box) gives way; on the LO itself the side
    // stays as it was.
    if (FixedLO) {
        const int64_t Previous = Tuned_ != SideTuned_ ? SideTuned_ : HiSideLo ? int64_t{Tuned_} + 1 : int64_t{Tuned_} - 1;
        HiSideLo = Tuning::FixedLOSideFor(Tuned_, FixedLOHz(), Previous);
        SideTuned_ = Tuned_;
    }
    const Tuning T = Relation();
    OscOut_ = T.OscForDeci(Tuned_, HiSideLo);

    if (OscType != nullptr) {
        // The tuned frequency that this oscillator frequency stands for.
        auto FollowOscOut = [&] {
            if (auto Back = T.TunedForOscDeci(OscOut_, HiSideLo)) Tuned_ = *Back;
            // An oscillator whose whole reach lies outside the model's range (its top under the
            // LO of the range's bottom) would be shown below it, even as a negative frequency.
            ClampTuned();
        };
        const int32_t Wanted = Tuned_;
        const int32_t Asked = OscOut_;
        bool AtEdge = false;
        if (T.OscMaxDeci && OscOut_ >= *T.OscMaxDeci) {
            AtEdge = true;
            if (OscOut_ > *T.OscMaxDeci) {
                OscOut_ = RoundSaturate(*T.OscMaxDeci);
                FollowOscOut();
            }
        }
        if (T.OscMinDeci && OscOut_ <= *T.OscMinDeci) {
            AtEdge = true;
            if (OscOut_ < *T.OscMinDeci) {
                OscOut_ = RoundSaturate(*T.OscMinDeci);
                FollowOscOut();
            }
        }
        // The display shows the frequency held; the window says why, once per stay at the
        // edge: sitting at the edge it was held at is no way back in.
        const bool Held = Tuned_ != Wanted;
        if (Held && !HeldAtOscLimit) {
            frmLog::AddLog("clsVFO.Refresh: " + Str(Wanted) + " (0.1 Hz) is beyond what the oscillator makes; held at " +
                           Str(Tuned_));
            const std::string Why = HeldReason(Asked);
            if (!Why.empty()) {
                TuneOutcome O;
                O.Result = TuneOutcome::Held;
                O.AskedDeci = Wanted;
                O.AtDeci = Tuned_;
                O.Why = Why;
                LastOutcome_ = O;
                if (!TuneBusy) Tell(O);  // a refresh of its own: no tuning request tells it
            }
        }
        HeldAtOscLimit = Held || (HeldAtOscLimit && AtEdge);
        OscType->SetFrequency(OscOut_);
    }
    RefreshBusy = false;
}

std::pair<int32_t, int32_t> clsVFO::TunableRange() const {
    if (OscType == nullptr) return {MinFreq_, MaxFreq_};
    return Relation().TunableRangeDeci();
}

TuneOutcome clsVFO::TryTunedFrequency(double Value) {
    const auto [Low, High] = TunableRange();
    Value = std::nearbyint(Value);
    if (!(Value >= Low && Value <= High)) {
        TuneOutcome O;
        O.Result = TuneOutcome::Refused;
        O.AskedDeci = Value;
        O.AtDeci = TunedFrequency();
        O.LowDeci = Low;
        O.HighDeci = High;
        LastOutcome_ = O;
        Tell(O);
        return O;
    }
    LetTunedFrequency(static_cast<int32_t>(Value));
    return LastOutcome_;
}

void clsVFO::ShowOutcome(const TuneOutcome& Outcome) {
    if (const std::string Text = OutcomeText(Outcome); !Text.empty()) ui::PostMsgBox(Text, ui::vbOKOnly | ui::vbExclamation);
}

void clsVFO::Tell(const TuneOutcome& Outcome) {
    if (Outcome.Result == TuneOutcome::Tuned) return;
    frmLog::AddLog("clsVFO: " + OutcomeText(Outcome));
    if (TellUser) TellUser(Outcome);
}

std::string clsVFO::HeldReason(int32_t Asked) const {
    // A DDS chip is the one oscillator whose range the user chose nothing about: its clock
    // sets it, and without a word the receiver would simply sound wrong.
    if (OscType == nullptr || !OscType->MaxClkIn().Offered()) return {};
    std::string Chip = OscType->Name().ValueOr("");
    if (Chip.rfind("DDSChip.", 0) == 0) Chip.erase(0, 8);
    const bool Above = Asked > OscOut_;
    const std::string Clock = OscType->ClkIn().Ok() ? Str(OscType->ClkIn().Value()) : std::string("?");
    const auto Hz = [](int64_t Deci) { return Format(static_cast<double>(Deci) / 10.0, "#,##0.0") + " Hz"; };
    return "that needs " + Hz(Asked) + " from its DDS chip (" + Chip + ", clocked at " + Clock + " Hz), which makes " +
           (Above ? "at most " : "no less than ") + Hz(OscOut_) + (Above ? ", just below half its clock." : ".");
}

double clsVFO::Inc_Freq(double Increment) {
    if (IncBusy) return 0;
    IncBusy = true;
    const bool SavedAutoUpdate = AutoUpdate;
    AutoUpdate = false;
    // A step grid of 0 (never set) has no multiples: step from the tuned frequency itself.
    IncBase = TuneStepLSD_ > 0 ? std::floor(Tuned_ / TuneStepLSD_ + 0.5) * TuneStepLSD_ : static_cast<double>(Tuned_);
    const double Target = IncBase + (Increment != 0 ? Increment : TuneStep_);
    // A target beyond 32 bits is no frequency at all: the request is dropped.
    if (auto Value = CLng(Target)) LetTunedFrequency(*Value);
    AutoUpdate = SavedAutoUpdate;
    const double Result = TunedFrequency();
    IncBusy = false;
    return Result;
}

double clsVFO::Dec_Freq(double Decrement) {
    if (DecBusy) return 0;
    DecBusy = true;
    const double X = Decrement != 0 ? Decrement : TuneStep_;
    const double Result = Inc_Freq(-std::fabs(X));
    DecBusy = false;
    return Result;
}

bool clsVFO::RestoreSettings() {
    if (Name.empty()) return true;
    bool AllRead = true;
    auto Read = [&](const char* Key, const std::string& Current, auto Convert, auto Apply) {
        const std::string Text = plat::GetSetting(App, Name, Key, Current);
        if (auto Value = Convert(Text)) {
            Apply(*Value);
            return;
        }
        AllRead = false;
        frmLog::AddLog("clsVFO.RestoreSettings: " + Name + "." + Key + " \"" + Text +
                       "\" is not readable; kept " + Current);
    };
    Read("IFFrequency", Str(IFFrequency()), ToLong, [&](int32_t V) { LetIFFrequency(V); });
    Read("HiSideLo", BoolText(HiSideLo), ToBool, [&](bool V) { HiSideLo = V; });
    Read("AutoUpdate", BoolText(AutoUpdate), ToBool, [&](bool V) { AutoUpdate = V; });
    // The stored frequency is taken as it is: the set-up wires the oscillator afterwards.
    Read("TunedFrequency", Str(Tuned_), ToLong, [&](int32_t V) { Tuned_ = V; });
    Read("TuneStep", Str(TuneStep_), ToDouble, [&](double V) { TuneStep_ = V; });
    Read("OscMultiplier", Str(OscMultiplier_), ToLong, [&](int32_t V) { OscMultiplier_ = V; });
    Read("PLLMultiplier", Str(PLLMultiplier_), ToLong, [&](int32_t V) { PLLMultiplier_ = V; });
    Read("CalibOffset", Str(CalibOffset()), ToLong, [&](int32_t V) { LetCalibOffset(V); });
    Read("DDSInterfaceType", Str(DDSInterfaceType), ToLong, [&](int32_t V) { DDSInterfaceType = V; });
    Read("CanDoRxHWReset", BoolText(CanDoRxHWReset), ToBool, [&](bool V) { CanDoRxHWReset = V; });
    return AllRead;
}

void clsVFO::SaveSettings() {
    if (Name.empty()) return;
    auto Save = [&](const char* Key, const std::string& Value) { plat::SaveSetting(App, Name, Key, Value); };
    Save("IFFrequency", Str(IFFrequency()));
    Save("HiSideLo", BoolText(HiSideLo));
    Save("AutoUpdate", BoolText(AutoUpdate));
    Save("TunedFrequency", Str(TunedFrequency()));
    Save("TuneStep", Str(IntFloor(TuneStep_ + 0.5)));
    Save("OscMultiplier", Str(OscMultiplier_));
    Save("PLLMultiplier", Str(PLLMultiplier_));
    Save("CalibOffset", Str(CalibOffset()));
    Save("DDSInterfaceType", Str(DDSInterfaceType));
    Save("CanDoRxHWReset", BoolText(CanDoRxHWReset));
}
