/*
 * Turns a wanted frequency in tenths of a hertz into the tuning word of a DDS chip and keeps the
 * clock, the limits and the stored settings that this needs. A clock change recomputes the word
 * factor and the upper limit; SetFrequency then clamps the request, works out the word and passes
 * on to Write. RefreshFromTuningCore takes the same path with the frequency the shared tuning core
 * holds. Settings are kept under the receiver's name, so that name must be set before they can be
 * restored or saved, and SetFrequency does nothing until the object is initialised.
 */
#include "hardware/DDSChipOscillator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame/core/Convert.h"
#include "frame/frmLog.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsVFO.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"

namespace {

constexpr const char* App = "OrvikSDR";

}  // namespace

DDSChipOscillator::DDSChipOscillator(const ChipTraits& Traits)
    : ClassName_(Traits.ClassName), Name_(Traits.ClassName), WordSpan_(Traits.WordSpan),
      Limits_(Traits.Limits), KeepsAutoRefresh_(Traits.KeepsAutoRefresh), Clamp_(Traits.Clamp),
      TunesByWord_(Traits.TunesByWord) {
    // With BaseFrequency 0 and FreqScaling 1 the range is 0 up to half the clock.
    Clock_ = Traits.ClockHz * 10;
    // Word steps per 0.1 Hz. With a span of 2^32 and a 100 MHz clock it is 4.294967296, so 10 MHz,
    // held as 100,000,000, gives the word 429,496,730. It must be set before StoreMaxFreq, which
    // reads it.
    WordFactor_ = WordSpan_ / Clock_;
    StoreMaxFreq(Clock_ / 2);
}

DDSChipOscillator::~DDSChipOscillator() {
    // An object that was never initialised leaves the stored settings as they are.
    if (Initialised_) WriteSettings();
}

DDSChipOscillator::Reply<> DDSChipOscillator::LetRxName(const std::string& Value) {
    RxName_ = Value;
    // Nothing is read yet; the flag waits for TakeRestorePending.
    RestorePending_ = true;
    return Member::Done();
}

DDSChipOscillator::Reply<> DDSChipOscillator::LetParent(clsVFO* Value) {
    Parent_ = Value;
    return Member::Done();
}

DDSChipOscillator::Reply<> DDSChipOscillator::LetFreqScaling(float Value) {
    // The limits don't change here. They take in the new scaling when BaseLimits next runs, as it
    // does from LetBaseFrequency.
    FreqScaling_ = Value;
    return Member::Done();
}

DDSChipOscillator::Reply<> DDSChipOscillator::LetCurrentTuningWord(int32_t Value) {
    CurrentTuningWord_ = Value;
    return Member::Done();
}

DDSChipOscillator::Reply<> DDSChipOscillator::LetOscOut(int32_t Value) {
    OscOut_ = Value;
    return Member::Done();
}

DDSChipOscillator::Reply<> DDSChipOscillator::LetName(const std::string& Value) {
    Name_ = Value;
    return Member::Done();
}

DDSChipOscillator::Reply<> DDSChipOscillator::LetIFHandler(clsDDSInterface* Value) {
    IFHandler_ = Value;
    return Member::Done();
}

DDSChipOscillator::Reply<> DDSChipOscillator::LetCMDOutActive(bool Value) {
    CMDOutActive_ = Value;
    return Member::Done();
}

DDSChipOscillator::Reply<double> DDSChipOscillator::ClkIn() const {
    // Rounded to whole hertz: a clock of 125,000,000.4 Hz reads and is stored as 125,000,000,
    // while Clock_ and the word factor keep the fraction.
    return Member::Done(std::floor(Clock_ / 10 + 0.5));
}

DDSChipOscillator::Reply<> DDSChipOscillator::LetClkIn(double Hz) {
    // Dividing by such a clock would leave an infinite or undefined word factor behind, and
    // every later frequency would go out as a nonsense word.
    if (Hz == 0 || !std::isfinite(Hz)) {
        Trace("ClkIn", "a clock of " + Str(Hz) + " Hz gives no tuning word; keeping " +
                           Str(ClkIn().Value()) + " Hz");
        return Member::Failed();
    }
    // Above it, the chip's range is no longer a 32-bit frequency.
    if (TunesByWord_ && Hz > MaxClockHz) {
        Trace("ClkIn", "a clock of " + Str(Hz) + " Hz is above the " + Str(MaxClockHz) + " Hz this chip can serve; keeping " +
                           Str(ClkIn().Value()) + " Hz");
        return Member::Failed();
    }
    // Reached after both refusals, so a refused clock leaves the clock, factor and limits as they
    // were. The factor has to follow the clock before ClockLimits runs, because the upper limit is
    // worked out from it.
    Clock_ = Hz * 10;
    WordFactor_ = WordSpan_ / Clock_;
    return ClockLimits() ? Member::Done() : Member::Failed();
}

DDSChipOscillator::Reply<double> DDSChipOscillator::MaxClkIn() const {
    if (!TunesByWord_) return {};
    return Member::Done(MaxClockHz);
}

DDSChipOscillator::Reply<double> DDSChipOscillator::MinClkIn() const {
    if (!TunesByWord_) return {};
    // A model clock of 0 means none is considered, so the tuning core's need alone sets the lowest
    // value.
    return Member::Done(LowestClockHz(ClockNeededByCore(), 0));
}

DDSChipOscillator::Reply<> DDSChipOscillator::LetBaseFrequency(int32_t Hz) {
    BaseFrequency_ = Hz;
    return BaseLimits() ? Member::Done() : Member::Failed();
}

DDSChipOscillator::Reply<> DDSChipOscillator::LetMaxFreq(double Value) {
    return StoreLimit(MaxFreq_, Value) ? Member::Done() : Member::Failed();
}

DDSChipOscillator::Reply<> DDSChipOscillator::LetMinFreq(double Value) {
    return StoreLimit(MinFreq_, Value) ? Member::Done() : Member::Failed();
}

bool DDSChipOscillator::ClockLimits() { return StoreMaxFreq(Clock_ / 2); }

// Half the rounded clock times the scaling, in hertz; the callers multiply by 10.
double DDSChipOscillator::HalfSpan() const {
    return ClkIn().Value() / 2 * static_cast<double>(FreqScaling_);
}

// The range lies around the base frequency. A 100 MHz clock with scaling 1 and a base of 10 MHz
// gives -400,000,000 to 600,000,000 in tenths, though StoreMaxFreq sets its own top for a chip
// tuned by word. If the upper limit can't be stored, the lower one stays untouched.
bool DDSChipOscillator::BaseLimits() {
    const double H = HalfSpan();
    return StoreMaxFreq((H + BaseFrequency_) * 10) && StoreLimit(MinFreq_, (BaseFrequency_ - H) * 10);
}

// True if the frequency, rounded to 32 bits as it would be sent, has a word below half the span. A
// value too large for either conversion counts as not fitting.
bool DDSChipOscillator::WordFits(double F) const {
    const auto Frequency = CLng(F);
    if (!Frequency) return false;
    const auto W = CLng(*Frequency * WordFactor_);
    return W && *W < WordSpan_ / 2;
}

bool DDSChipOscillator::StoreMaxFreq(double Value) {
    if (!TunesByWord_ || !(WordFactor_ > 0)) return StoreLimit(MaxFreq_, Value);
    // The chip makes frequencies below half its clock, whatever the multipliers around it:
    // the tuning core divides this limit by them, so a tuned frequency the chip cannot make
    // is held at the top and shown there instead of being accepted and never sent.
    // The top is the last frequency whose word rounds below half the span, and a 32-bit
    // frequency itself; computed, then corrected over the few values that rounding of the
    // division may leave on the wrong side.
    constexpr double Int32Top = std::numeric_limits<int32_t>::max();
    // For a 2^32 span at 100 MHz the division gives about 499,999,999.88, so the top is
    // 499,999,999 with word 2,147,483,644. One step more would be exactly 2^31, which no longer
    // fits.
    double Top = std::min(std::floor((WordSpan_ / 2 - 0.5) / WordFactor_), Int32Top);
    for (int Step = 0; Step < 8 && Top > 0 && !WordFits(Top); ++Step) Top -= 1;
    for (int Step = 0; Step < 8 && Top < Int32Top && WordFits(Top + 1); ++Step) Top += 1;
    // As a single-precision value 499,999,999 becomes 500,000,000, which has no usable word, so
    // the loop below steps down to the next float, 499,999,968.
    if (!StoreLimit(MaxFreq_, Top)) return false;
    // A 32-bit float may round the top up past half the clock.
    for (int Step = 0; Step < 8 && MaxFreq_ > 0 && !WordFits(MaxFreq_); ++Step)
        MaxFreq_ = static_cast<double>(std::nextafter(static_cast<float>(MaxFreq_), 0.0F));
    return true;
}

// A Float32 limit takes any value, rounded to single precision. The other kind must fit a 32-bit
// integer; if it doesn't, the old limit stays and the result is false.
bool DDSChipOscillator::StoreLimit(double& Limit, double Value) const {
    if (Limits_ == LimitType::Float32) {
        Limit = static_cast<double>(static_cast<float>(Value));
        return true;
    }
    const auto V = CLng(Value);
    if (!V) return false;
    Limit = *V;
    return true;
}

// Reading the flag clears it, so each name set leads to at most one restore.
bool DDSChipOscillator::TakeRestorePending() {
    const bool Pending = RestorePending_;
    RestorePending_ = false;
    return Pending;
}

// Lowers F to the maximum. It fails when F is too high and the maximum itself is no 32-bit number,
// and F is then left unchanged.
bool DDSChipOscillator::ClampToMax(int32_t& F) const {
    if (!(static_cast<double>(F) > MaxFreq_)) return true;
    const auto Max = CLng(MaxFreq_);
    if (!Max) return false;
    F = *Max;
    return true;
}

// Empty when the word doesn't fit a signed 32-bit integer.
std::optional<int32_t> DDSChipOscillator::Word(int32_t F) const { return CLng(F * WordFactor_); }

DDSChipOscillator::Reply<std::optional<int32_t>> DDSChipOscillator::SetFrequency(int32_t FrequencyToSet) {
    if (!Initialised_) return Member::Done(std::optional<int32_t>());
    // A call made while another is running gets its own frequency back as if it had been set, and
    // nothing is written for it.
    if (Setting_) return Member::Done(std::optional<int32_t>(FrequencyToSet));
    BusyFlag Busy(Setting_);
    // Kept as asked for, before any clamping.
    LastRequested_ = FrequencyToSet;
    int32_t F = FrequencyToSet;
    if (!ClampToMax(F)) return Member::Failed();
    if (Clamp_ == ClampType::BothWays && F < MinFreq_) F = static_cast<int32_t>(MinFreq_);
    if (TunesByWord_) {
        // Put as a negation so that an undefined factor is caught along with zero and negative
        // ones. The user is told and the clamped frequency comes back, but Write isn't called.
        if (!(WordFactor_ > 0)) {
            ClockNotSet();
            return Member::Done(std::optional<int32_t>(F));
        }
        // A word of 2^31 or more stands for half the clock or above, beyond what the chip can
        // make; sending a stand-in word would tune it to next to 0 Hz.
        const auto W = Word(F);
        // The upper limit normally prevents this, but LetMaxFreq stores its value without checking
        // it against the word. The earlier tuning word is kept and the empty result says that no
        // frequency was set.
        if (!W) {
            TraceNoWord(F);
            return Member::Done(std::optional<int32_t>());
        }
        // Write is given just the frequency, so the matching word has to be in place before it
        // runs.
        CurrentTuningWord_ = *W;
    }
    return Write(F);
}

DDSChipOscillator::Reply<> DDSChipOscillator::RefreshFromTuningCore() {
    // Stops a refresh from starting inside another; LetCMDOutActive(true) blocks it in the same
    // way.
    if (CMDOutActive_) return Member::Done();
    BusyFlag Active(CMDOutActive_);
    const clsVFO* VFO = ReceiverObjects::VFO.get();
    if (VFO == nullptr) return Member::Done();
    // A missing tuning word counts as done here; just a failed call is passed on.
    return SetFrequency(VFO->OscOut()).Failed() ? Member::Failed() : Member::Done();
}

void DDSChipOscillator::TraceNoWord(int32_t F) const {
    Trace("SetFrequency", Str(F) + " (0.1 Hz) has no tuning word at a clock of " + Str(ClkIn().Value()) +
                              " Hz; nothing written");
}

std::string DDSChipOscillator::ChipName() const {
    std::string_view Name = ClassName_;
    if (Name.rfind("cls", 0) == 0) Name.remove_prefix(3);
    return std::string(Name);
}

// Twice the frequency the chip must make at the bottom of the receive range, since it works below
// half its clock. A 10,000,000 Hz minimum, a 10,000 Hz IF on the high side and a ratio of 4 to 1
// need 80,080,000 Hz. A PLL multiplier of 0 makes the need 0.
double DDSChipOscillator::ClockNeededHz(int32_t RxMinHz, int32_t CalibHz, int32_t IFHz, bool HiSideLo,
                                        int32_t OscMultiplier, int32_t PLLMultiplier) {
    // The ratio in single precision, as the tuning core holds it.
    const float S = PLLMultiplier == 0 ? 0.0F : static_cast<float>(static_cast<double>(OscMultiplier) / PLLMultiplier);
    // Widened to double before adding, so large values can't overflow 32 bits. With the oscillator
    // on the low side the sum may be negative, hence the absolute value below.
    const double Sum = static_cast<double>(RxMinHz) + CalibHz + (HiSideLo ? 1.0 : -1.0) * IFHz;
    return 2 * std::fabs(static_cast<double>(S) * Sum);
}

// A clock must lie above the need or reach the model's own clock, which is accepted even where it
// falls short of the need. With a need of 80,080,000 and a model clock of 66,666,667, a stored
// 70,000,000 passes and 60,000,000 doesn't.
bool DDSChipOscillator::StoredClockUsable(double Hz, double NeededHz, double ModelHz) {
    if (!std::isfinite(Hz) || !(Hz > 0) || Hz > MaxClockHz) return false;
    return Hz > NeededHz || Hz >= ModelHz;
}

// The lowest whole number of hertz that StoredClockUsable accepts, so the two must change
// together. For a need of 80,080,000 it is 80,080,001, or 66,666,667 if that is the model's clock;
// it never goes below 1.
double DDSChipOscillator::LowestClockHz(double NeededHz, double ModelHz) {
    const double AboveNeed = std::max(std::floor(NeededHz) + 1, 1.0);
    return ModelHz > 0 ? std::min(AboveNeed, std::ceil(ModelHz)) : AboveNeed;
}

double DDSChipOscillator::ClockNeededByCore() const {
    // Without a parent there is no known need, and any positive clock up to the maximum will do.
    if (Parent_ == nullptr) return 0;
    const clsVFO& Core = *Parent_;
    return ClockNeededHz(Core.RXMinFreq(), Core.CalibOffset(), Core.IFFrequency(), Core.HiSideLo, Core.OscMultiplier(),
                         Core.PLLMultiplier());
}

void DDSChipOscillator::ClockUnusable(const std::string& Stored, double NeededHz) {
    std::string Model = RxName_;
    if (Model.rfind("RXModel.", 0) == 0) Model.erase(0, 8);
    // Called before the stored value is applied, so this is still the clock in use, not the
    // refused one.
    const double Kept = ClkIn().Value();
    const std::string Why = ToDouble(Stored) ? "is no clock the chip can work from (" + Str(LowestClockHz(NeededHz, Kept)) +
                                                   " to " + Str(MaxClockHz) + " Hz)"
                                             : std::string("is not readable");
    Trace("RestoreSettings", RxName_ + ".ClkIn \"" + Stored + "\" " + Why + "; " + Str(Kept) + " Hz used and stored");
    // Stored before the message box opens, so the refused value is already replaced while the box
    // waits and the next restore reads a usable one.
    plat::SaveSetting(App, RxName_, "CLKIn", Str(Kept));
    TellClockUnusable(Stored, Model, ChipName(), LowestClockHz(NeededHz, Kept), Kept);
}

void DDSChipOscillator::TellClockUnusable(const std::string& Stored, const std::string& Model, const std::string& Chip,
                                          double LowestHz, double ModelHz) {
    const auto Hz = ToDouble(Stored);
    const std::string What = Hz ? "of " + Stored + " Hz" : "\"" + Stored + "\"";
    // A readable value that isn't too high is reported as too low, zero and negative numbers
    // included.
    const std::string Why = !Hz                ? "is no number of hertz the " + Chip + " chip can be clocked at"
                            : *Hz > MaxClockHz ? "is more than the " + Chip + " chip can be clocked at here"
                                               : "is less than the " + Chip + " chip needs here";
    ui::MsgBox("The stored DDS clock " + What + " for \"" + Model + "\" " + Why + " (" + Str(LowestHz) + " to " +
                   Str(MaxClockHz) + " Hz). The model's clock of " + Str(ModelHz) +
                   " Hz is used and stored instead; Config -> DDS Clock (Hz) sets another.",
               ui::vbOKOnly, "OrvikSDR - DDS clock");
}

void DDSChipOscillator::ClockNotSet() const {
    ui::MsgBox("Clkin is not set correctly, Clkin=" + Str(ClkIn().Value()), ui::vbOKOnly);
}

void DDSChipOscillator::Trace(std::string_view Routine, std::string_view Text) const {
    std::string Line = ClassName_;
    Line += '.';
    Line += Routine;
    Line += ": ";
    Line += Text;
    frmLog::AddLog(Line);
}

DDSChipOscillator::Reply<> DDSChipOscillator::SaveSettings() {
    WriteSettings();
    return Member::Done();
}

void DDSChipOscillator::WriteSettings() const {
    // Without a name there is no section to write to.
    if (RxName_.empty()) return;
    plat::SaveSetting(App, RxName_, "CLKIn", Str(ClkIn().Value()));
    plat::SaveSetting(App, RxName_, "BaseFrequency", Str(BaseFrequency_));
    if (KeepsAutoRefresh_) plat::SaveSetting(App, RxName_, "AutoRefresh", BoolText(AutoRefresh_));
}

// Each value is read with the current one as its default, so a missing key changes nothing. An
// unreadable value is traced and skipped, the others are still restored, and the result is then
// Failed.
DDSChipOscillator::Reply<> DDSChipOscillator::RestoreSettings() {
    if (RxName_.empty()) return Member::Done();
    bool AllRead = true;
    auto Unreadable = [&](const char* Key, const std::string& Text) {
        AllRead = false;
        Trace("RestoreSettings", RxName_ + "." + Key + " \"" + Text + "\" is not readable");
    };
    const std::string Clock = plat::GetSetting(App, RxName_, "ClkIn", Str(ClkIn().Value()));
    const auto V = ToDouble(Clock);
    // ClkIn() still gives the clock from before the restore, which serves as the model's clock in
    // this check. The need comes from the parent, so its range and multipliers should be set
    // before this runs.
    if (TunesByWord_ && (!V || !StoredClockUsable(*V, ClockNeededByCore(), ClkIn().Value()))) {
        // Refused, and told once: the model's clock replaces it in the store.
        AllRead = false;
        ClockUnusable(Clock, ClockNeededByCore());
    } else if (!V) {
        Unreadable("ClkIn", Clock);
    } else if (!LetClkIn(*V)) {
        AllRead = false;
    }
    if (KeepsAutoRefresh_) {
        const std::string Refresh = plat::GetSetting(App, RxName_, "AutoRefresh", BoolText(AutoRefresh_));
        if (auto Value = ToBool(Refresh)) AutoRefresh_ = *Value;
        else Unreadable("AutoRefresh", Refresh);
    }
    // Comes after the clock, because LetClkIn resets the upper limit and LetBaseFrequency works
    // out both limits from the clock then in force.
    const std::string Base = plat::GetSetting(App, RxName_, "BaseFrequency", Str(BaseFrequency_));
    if (auto Value = ToLong(Base)) LetBaseFrequency(*Value);
    else Unreadable("BaseFrequency", Base);
    return AllRead ? Member::Done() : Member::Failed();
}
