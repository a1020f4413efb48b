/*
 * Moves whole receiver states between preset records and the live receiver, and runs the band
 * plan, sub-band and preset buttons that choose them. Choosing flows downwards: SelectBandPlan
 * loads a plan if needed and calls optSubBand_Click, which goes on to optPreset_MouseUp for an
 * active preset or to ApplyRadioSettings for the sub-band's own state. CaptureRadioSettings goes
 * the other way and feeds the store commands, the editor and the comparison in LiveStateMoved.
 * Setting a control can raise its event again, so the selecting functions hold Busy guards against
 * entering themselves.
 */
#include "controls/PresetsPanel.h"

#include <cmath>
#include <ctime>
#include <utility>

#include "frame/ProcessingObjects.h"
#include "frame/core/Convert.h"
#include "frame/core/Format.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "controls/AnsiText.h"
#include "controls/ReceiverControls.h"
#include "controls/frmEditUserPreset.h"
#include "controls/frmPresetDesc.h"
#include "frame/frmSplash1.h"
#include "frame/frmSupervisor.h"
#include "hardware/clsVFO.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/InputBox.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Pump.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextControls.h"
#include "platform/ui/Units.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/TuningNow.h"

namespace PresetsPanel {
namespace {

// The controls and hooks handed over at Install. They may be null, so code here tests them before
// use.
Window W;

constexpr int32_t HighestFrequency = 214748364;  // Hz; x 10 must fit the tuning core's 32 bits
constexpr uint32_t Cyan = 0xFFFF00, DarkCyan = 0xC0C000;  // as 0xBBGGRR
// Sub-band captions, the chosen one on its pressed-in face and the others on black: reds
// light enough to read at 3:1 and more as the small font draws them.
constexpr uint32_t Red = 0x6060FF, DarkRed = 0x3030E0;
constexpr int LeftButton = 1, RightButton = 2;
constexpr int ShiftMask = 1;

// Sets a flag for the life of the scope, and clears it again on every way out.
class Busy {
public:
    // Entered is true only for the guard that found the flag clear. A nested guard on the same
    // flag converts to false, and its destructor leaves the flag to the outer one.
    explicit Busy(bool& F) : Flag(F), Entered(!F) {
        if (Entered) Flag = true;
    }
    ~Busy() {
        if (Entered) Flag = false;
    }
    explicit operator bool() const { return Entered; }

private:
    // A reference, so the flag must outlive the guard; the ones used here are not locals.
    bool& Flag;
    bool Entered;
};

// The receiver state as last noted by NoteLiveState, against which LiveStateMoved compares. It
// means nothing while StateNoted is false.
RadioSettings NotedState;
bool StateNoted = false;

// One flag for each function, not one for all, because they call each other on purpose: a sub-band
// click goes through optPreset_MouseUp to ApplyRadioSettings. A shared flag would stop that chain
// at its second link.
bool ApplyBusy = false, SelectPresetBusy = false, SelectBandPlanBusy = false, SubBandBusy = false,
     PresetUpBusy = false;

void Check(ui::CheckBox* Box, bool On) {
    if (Box) Box->SetValue(On ? ui::CheckBox::vbChecked : ui::CheckBox::vbUnchecked);
}

// Selects element Index of a group; false (nothing done) when the group has no such element.
bool Choose(ui::OptionButtonArray* Group, int32_t Index) {
    if (!Group || !Group->Exists(Index)) return false;
    Group->Item(Index).SetValue(true);
    return true;
}

// Readout n to Value through its change handler; with its caption in its own pattern.
void SetReadout(int16_t N, float Value, bool WithCaption) {
    // The value is not clamped here. The caption is drawn after the handler, so it shows whatever
    // value the handler left in the entry.
    CtlArrayEntry& E = CtlArray[static_cast<size_t>(N)];
    E.Value = Value;
    if (E.Handler) E.Handler();
    if (WithCaption && E.Control) E.Control->SetCaption(Format(E.Value, E.Format));
}

// Null when no band is chosen or the index lies outside the list. The pointer leads into the
// shared list, so writes through it change the plan itself.
BandPlan* CurrentPlan() {
    auto& Plans = modBandPlan::BandPlans;
    if (CurrentMainBandIndex < 0 || static_cast<size_t>(CurrentMainBandIndex) >= Plans.size()) return nullptr;
    return &Plans[static_cast<size_t>(CurrentMainBandIndex)];
}

SubBand* CurrentSubBand() {
    BandPlan* Plan = CurrentPlan();
    // An ActiveSubBand outside the list, as in a plan whose sub-bands are not loaded yet, gives
    // null and not an error.
    if (!Plan || Plan->ActiveSubBand < 0 || static_cast<size_t>(Plan->ActiveSubBand) >= Plan->SubBands.size())
        return nullptr;
    return &Plan->SubBands[static_cast<size_t>(Plan->ActiveSubBand)];
}

void ShowPresetButton(int32_t M, const Preset& P) {
    if (!W.optPreset || !W.optPreset->Exists(M)) return;
    ui::OptionButton& B = W.optPreset->Item(M);
    // 14250000 Hz gives "14250", five characters at size 7; 144300000 Hz gives "144300", six
    // characters at size 6.
    const std::string Caption = PresetButtonCaption(P);
    // Six figures of kilohertz (100 MHz and up) fit the button only a size smaller than the
    // load's 7 points.
    B.SetFontSize(Caption.size() > 5 ? 6 : 7);
    B.SetCaption(Caption);
    B.SetToolTipText(PresetButtonToolTip(P));
}

void ColourPresets(uint32_t Colour) {
    if (!W.optPreset) return;
    for (const int I : W.optPreset->Indexes()) W.optPreset->Item(I).SetForeColor(Colour);
}

}  // namespace

void Install(Window Parts) {
    W = std::move(Parts);
    // A state noted for earlier controls must not be compared with the new ones, so LiveStateMoved
    // answers true until a state is noted again.
    StateNoted = false;
}
void Remove() {
    // An empty Window drops the pointers and hooks together, so a handler called later finds nulls
    // and not controls that are gone.
    W = Window{};
    StateNoted = false;
}
Window& Installed() { return W; }

std::string PresetButtonCaption(const Preset& P) {
    // A frequency of 0 or less marks an unused preset. Index counts from 0 and the buttons from 1,
    // so the first one reads "P1".
    if (P.Settings.FreqCurrent <= 0) return "P" + std::to_string(P.Index + 1);
    // Whole kilohertz with the rest cut off: 7074500 Hz reads "7074".
    return std::to_string(P.Settings.FreqCurrent / 1000);
}

std::string SubBandButtonCaption(const ui::OptionButton& B, std::string_view Name) {
    const double Room = ui::TwipsToPixelsX(B.Width());  // drawn over the whole face
    std::string Shown(Name);
    // Each round cuts the original name afresh to one character less, until it fits or nothing is
    // left.
    for (size_t Chars = Shown.size(); !Shown.empty() && B.TextPixels(Shown) > Room;)
        Shown = AnsiText::LeftChars(Name, --Chars);
    // Trailing spaces go only when the name was cut; a name that fits is shown exactly as it is.
    if (Shown.size() < Name.size())
        while (!Shown.empty() && Shown.back() == ' ') Shown.pop_back();
    return Shown;
}

std::string PresetButtonToolTip(const Preset& P) {
    return P.Settings.FreqCurrent <= 0 ? "Unused - Shift + Right Click to set" : P.Description;
}

// ---- Apply and capture ------------------------------------------------------------------------

void ApplyRadioSettings(RadioSettings& R) {
    // The handlers run below can lead back here. A nested call returns at once and does not apply
    // a second record in the middle of this one.
    const Busy Guard(ApplyBusy);
    if (!Guard || !W.Main) return;
    // A shared flag, up for the whole of the apply, by which other code can tell these changes
    // from the user's own.
    const Busy Applying(ApplyingRadioSettings);

    clsVFO* V = W.TuningCore ? W.TuningCore() : nullptr;
    // No stored frequency (an unused record) or one the tuning core cannot hold: keep the tuning.
    if (V && R.FreqCurrent >= 1 && R.FreqCurrent <= HighestFrequency) {
        // Records hold hertz, the tuning core tenths of a hertz: 14250000 becomes 142500000. The
        // limit of 214748364 gives 2147483640, just inside 32 bits.
        V->LetTunedFrequency(R.FreqCurrent * 10);
        if (W.Display7Seg) W.Display7Seg(V->TunedFrequency());
    }
    // The LO side before the offsets: its retune moves a software oscillator's offset
    // readout, and the side decides the sense in which the readout turns into the offset.
    Check(W.chkTuneLo, R.LowSideLO);
    // Called even when the box did not change, so that the sign chosen below rests on the side
    // this record asks for.
    if (W.chkTuneLo_Click) W.chkTuneLo_Click();
    if (VFOControl) {
        BFOOffset = R.BFOCurrent;
        RITOffset = R.RITCurrent;
        // The readout counts the other way on the low side: an offset of 1500 is shown as 1500
        // with the LO above and as -1500 with it below.
        CtlArray[lblBFOIndex].Value = static_cast<float>(HiSideLoFlag ? R.BFOCurrent : -R.BFOCurrent);
        for (int I = 0; I < 2; ++I)
            if (CtlArray[lblBFOIndex].Handler) CtlArray[lblBFOIndex].Handler();
    } else if (V) {
        // A fixed LO has no RIT of its own: the tuned frequency, on the side now chosen, puts
        // the chain's offset back whatever an older file stored there.
        V->Refresh();
    }
    // Each control is set, then its handler runs whatever the state was.
    if (R.DemodMode >= 0 && R.DemodMode <= 8 && Choose(W.optMode, R.DemodMode))
        ReceiverControls::optMode_Click(R.DemodMode);
    if (R.FilterMode >= 0 && R.FilterMode <= 4 && Choose(W.optFilter, R.FilterMode))
        ReceiverControls::optFilter_Click(static_cast<int16_t>(R.FilterMode));
    // Cleared first, so that switching it on is a change even when it was on already.
    Check(W.chkMusic, false);
    Check(W.chkMusic, R.MusicModeActive);
    Check(W.chkDynFilter, R.DynFilterActive);
    // Read only now, after the filter's handler has run, so the fallback edges are those of the
    // filter just chosen and not of the one before.
    const FilterPreset* Edges = CurFilterMode >= 0 && CurFilterMode < static_cast<int32_t>(FilterPresets.size())
                                    ? &FilterPresets[static_cast<size_t>(CurFilterMode)]
                                    : nullptr;
    // A negative edge means that the record holds none, and the filter's default stands in. With
    // neither a stored edge nor a known filter the readout is left alone.
    if (R.FilterHi >= 0 || Edges) SetReadout(lblFilterHiIndex, static_cast<float>(R.FilterHi >= 0 ? R.FilterHi : Edges->DefHi), true);
    if (R.FilterLo >= 0 || Edges) SetReadout(lblFilterLoIndex, static_cast<float>(R.FilterLo >= 0 ? R.FilterLo : Edges->DefLo), true);

    Check(W.chkIFFilter, R.IFFilterActive);
    ReceiverControls::chkIFFilter_Click();
    if (R.IFFilterMode >= 0 && R.IFFilterMode <= 2 && Choose(W.optIFFilter, R.IFFilterMode))
        ReceiverControls::optIFFilter_Click(R.IFFilterMode);
    // The table has 3 filters by 9 modes. Both indexes are checked because the handlers above may
    // have left either of them outside it.
    const bool IFKnown = CurIFFilterMode >= 0 && CurIFFilterMode < 3 && CurDemodMode >= 0 && CurDemodMode < 9;
    const IFFilterSetting* IF =
        IFKnown ? &IFFilterTable[static_cast<size_t>(CurIFFilterMode)][static_cast<size_t>(CurDemodMode)] : nullptr;
    if (R.IFFilterHi >= 0 || IF) SetReadout(lblIFHiIndex, static_cast<float>(R.IFFilterHi >= 0 ? R.IFFilterHi : IF->Hi), true);
    if (R.IFFilterLo >= 0 || IF) SetReadout(lblIFLoIndex, static_cast<float>(R.IFFilterLo >= 0 ? R.IFFilterLo : IF->Lo), true);

    Check(W.chkNotchOn, R.NotchActive);
    ReceiverControls::chkNotchOn_Click();
    Check(W.chkNotchType, R.NotchType != 0);
    ReceiverControls::chkNotchType_Click();
    if (R.NotchMode >= 0 && R.NotchMode <= 1 && Choose(W.optNotch, R.NotchMode)) {
        ReceiverControls::optNotch_Click(R.NotchMode);
        // The automatic box is a second view of the notch mode: mode 1 is automatic, so it is
        // checked then and cleared for mode 0.
        Check(W.chkNotchAuto, R.NotchMode == 1);
    }
    Check(W.chkNotchMirror, R.NotchMirror);
    SetReadout(lblNotchCIndex, static_cast<float>(R.NotchFilterCenter), true);
    // A negative width means none was stored, so the width in use stays.
    SetReadout(lblNotchWIndex, static_cast<float>(R.NotchFilterWidth >= 0 ? R.NotchFilterWidth : NotchWidth), true);

    if (R.AGCMode >= 0) {
        Check(W.chkAGC, R.AGCOn);
        // Entry 4 serves as a holding place: the mode in use is remembered and AGCMode moves to 4,
        // so the record's times go there first and not over those of the old mode. With mode 1 in
        // use and a record for mode 2, 1 is remembered, entry 4 takes the times, mode 2 is
        // selected, and the last step of the AGC part writes the times into entry 2.
        if (AGCMode < 4) {
            RememberedAGCMode = AGCMode;
            AGCMode = 4;
        }
        // Times that do not convert to a whole 32-bit number leave the entry as it was.
        if (R.AGCAttack >= 0) AGCPresets[4].Attack = CLng(R.AGCAttack).value_or(AGCPresets[4].Attack);
        if (R.AGCDecay >= 0) AGCPresets[4].Decay = CLng(R.AGCDecay).value_or(AGCPresets[4].Decay);
        // There are buttons for modes 0 to 3 only. A record captured while mode 4 was in use comes
        // back as mode 3.
        const int32_t Mode = std::min(R.AGCMode, 3);
        Choose(W.optAGC, Mode);
        ReceiverControls::optAGC_Click(Mode);
        // Without installed receiver controls the click above cannot be relied on to set the mode,
        // and the steps below need it.
        if (!ReceiverControls::Installed()) AGCMode = Mode;
        // A record whose file held no times (negative) keeps the mode's own: its defaults would
        // replace the user's times of that mode.
        if (R.AGCAttack > CtlArray[lblAGCAttackIndex].Max) R.AGCAttack = CtlArray[lblAGCAttackIndex].Max;
        if (R.AGCAttack >= 0) CtlArray[lblAGCAttackIndex].Value = R.AGCAttack;
        // The clipping is written into R, so the caller's record changes too: with a Max of 1000,
        // a stored decay of 1500 becomes 1000 in the record as well as on the readout.
        if (R.AGCDecay > CtlArray[lblAGCDecayIndex].Max) R.AGCDecay = CtlArray[lblAGCDecayIndex].Max;
        if (R.AGCDecay >= 0) CtlArray[lblAGCDecayIndex].Value = R.AGCDecay;
    } else {
        // A negative AGCMode means that the record holds no choice: the remembered mode comes
        // back, with 1 in place of 0.
        if (RememberedAGCMode == 0) RememberedAGCMode = 1;
        Choose(W.optAGC, RememberedAGCMode);
        ReceiverControls::optAGC_Click(RememberedAGCMode);
        if (!ReceiverControls::Installed()) AGCMode = RememberedAGCMode;
    }
    // Run only once both values are in place, so that neither handler works with one new time and
    // one old.
    for (const int16_t N : {lblAGCAttackIndex, lblAGCDecayIndex})
        if (CtlArray[static_cast<size_t>(N)].Handler) CtlArray[static_cast<size_t>(N)].Handler();
    // The readouts, as the handlers left them, become the selected mode's own times, rounded to
    // whole numbers. Modes outside 0 to 3 are not touched.
    if (AGCMode >= 0 && AGCMode < 4) {
        AGCPresets[static_cast<size_t>(AGCMode)].Attack = static_cast<int32_t>(std::lround(CtlArray[lblAGCAttackIndex].Value));
        AGCPresets[static_cast<size_t>(AGCMode)].Decay = static_cast<int32_t>(std::lround(CtlArray[lblAGCDecayIndex].Value));
    }

    SetReadout(lblOutVolIndex, R.OutputAttenuation, false);
    Check(W.chkNB, R.AFNRActive);
    const CtlArrayEntry& NB = CtlArray[lblNBIndex];
    // Turns the level into a readout position: on a range of 0 to 100, a level of 0.2 gives 100 x
    // 2.5 x 0.2 = 50, and 0.4 reaches the top.
    SetReadout(lblNBIndex, (NB.Max - NB.Min) * 2.5f * R.NBLevel, false);

    // The noise reducer: its strength first, so the record's values land in that strength's set.
    Check(W.chkNoiseReducer, R.LMSNRActive);
    if (R.LMSNRStrength >= 0 && R.LMSNRStrength <= 2) {
        Choose(W.optNR, R.LMSNRStrength);
        ReceiverControls::optNR_Click(R.LMSNRStrength);
        NRLevelIndex = R.LMSNRStrength;
    }
    if (clsLMSFilter_S* NR = ProcessingObjects::LMSNoiseReducer.get()) {
        // Set here as well because optNR_Click returns early when the receiver controls are not
        // installed; the values below must still land in the right strength.
        if (R.LMSNRStrength >= 0 && R.LMSNRStrength <= 2) NR->Strength(R.LMSNRStrength);
        if (W.sldNoiseReducer) {
            // The slider goes before Mu on purpose. Its change handler writes a Mu rounded to the
            // slider's step, so 0.000254 becomes 0.00025, and the assignment further down then
            // puts the record's exact value back. A Mu outside the slider's range leaves the
            // slider where it is.
            const auto Position = CLng(R.LMSNRMu * 100000.0);
            if (Position && *Position >= W.sldNoiseReducer->Min() && *Position <= W.sldNoiseReducer->Max())
                W.sldNoiseReducer->SetValue(*Position);
        }
        NR->Active = R.LMSNRActive;
        NR->Algorithm = R.LMSNRAlgorithm;
        NR->DelayLineLen(R.LMSNRDelayLineLen);
        NR->FilterTaps(R.LMSNRFilterTaps);
        NR->LeakageFactor = R.LMSNRLeakageFactor;
        NR->Mu = R.LMSNRMu;
        NR->NormaliseGain = R.LMSNRNormaliseGain;
        if (W.frNoiseReducer) W.frNoiseReducer->SetCaption(NR->Algorithm == 1 ? "NR(b)" : "NR(a)");
    }

    // The notch object alone takes the notch's values; the adjust panel's readouts and boxes
    // show them only while the panel is set to the notch.
    Check(W.chkLMSNotch, R.LMSNotchActive);
    if (clsLMSFilter_S* N = ProcessingObjects::LMSNotchFilter.get()) {
        N->Active = R.LMSNotchActive;
        N->Algorithm = R.LMSNotchAlgorithm;
        N->DelayLineLen(R.LMSNotchDelayLineLen);
        N->FilterTaps(R.LMSNotchFilterTaps);
        N->LeakageFactor = R.LMSNotchLeakageFactor;
        N->Mu = R.LMSNotchMu;
        N->NormaliseGain = R.LMSNotchNormaliseGain;
        // The Tag is "1" while the panel edits the noise reducer. A missing panel or a Tag that is
        // not a number counts as the notch.
        const bool PanelOnNotch = !W.frLMSAdjust || ToDouble(W.frLMSAdjust->Tag).value_or(0.0) != 1.0;
        if (PanelOnNotch) {
            // The values are read back from the filter and not from R, so the readouts show what
            // it actually took.
            SetReadout(lblLMSDelayLineLenIndex, static_cast<float>(N->DelayLineLen()), true);
            SetReadout(lblLMSFilterTapsIndex, static_cast<float>(N->FilterTaps()), true);
            SetReadout(lblLMSLeakageFactorIndex, static_cast<float>(N->LeakageFactor * 100000.0), true);
            SetReadout(lblLMSMuIndex, static_cast<float>(N->Mu * 100000.0), true);
            Check(W.chkLMSNormaliseGain, N->NormaliseGain);
            Check(W.chkLMSAlgorithmB, N->Algorithm == 1);
        }
    }
    SetReadout(lblTinySCRCapPFIndex, static_cast<float>(R.CapPF), true);
    if (V && W.NewLogRecord) W.NewLogRecord(V->TunedFrequency());
    // Last of all, so the noted state is the one the handlers and limits really produced. Noted
    // earlier, the rest of the apply would look like a move by the user.
    NoteLiveState();
}

void CaptureRadioSettings(RadioSettings& R) {
    clsVFO* V = W.TuningCore ? W.TuningCore() : nullptr;
    // Back from tenths of a hertz to hertz. Here and below, a value that does not convert leaves
    // the record's own in place.
    if (V) R.FreqCurrent = CLng(V->TunedFrequency() / 10.0).value_or(R.FreqCurrent);
    const Tuning T = TuningNow();
    R.RITCurrent = T.StoredRIT();
    R.BFOCurrent = T.UserRIT();
    R.HiSideLo = HiSideLoFlag;
    // The side is stored as two flags, and here they are always opposites. ApplyRadioSettings
    // reads LowSideLO.
    R.LowSideLO = !HiSideLoFlag;
    R.FilterMode = CurFilterMode;
    R.FilterHi = CurFilterHi;
    R.FilterLo = CurFilterLo;
    R.MusicModeActive = W.chkMusic && W.chkMusic->Value() == ui::CheckBox::vbChecked;
    R.DynFilterActive = DynFilterActive;
    R.IFFilterActive = IFFilterOn;
    R.IFFilterMode = CurIFFilterMode;
    // The edges the IF readouts show: in "Track" the filters in use follow the audio filter.
    R.IFFilterHi = CLng(CtlArray[lblIFHiIndex].Value).value_or(R.IFFilterHi);
    R.IFFilterLo = CLng(CtlArray[lblIFLoIndex].Value).value_or(R.IFFilterLo);
    // The times are taken only when the mode has an entry. The mode itself is stored as it stands,
    // and ApplyRadioSettings brings it into 0 to 3.
    if (AGCMode >= 0 && static_cast<size_t>(AGCMode) < AGCPresets.size()) {
        R.AGCAttack = static_cast<float>(AGCPresets[static_cast<size_t>(AGCMode)].Attack);
        R.AGCDecay = static_cast<float>(AGCPresets[static_cast<size_t>(AGCMode)].Decay);
    }
    R.AGCOn = AGCOn;
    R.AGCMode = AGCMode;
    R.NotchActive = NotchActive;
    R.NotchMode = NotchMode;
    R.NotchType = NotchType;
    R.NotchMirror = NotchMirror;
    R.NotchFilterCenter = CLng(CtlArray[lblNotchCIndex].Value).value_or(R.NotchFilterCenter);
    R.NotchFilterWidth = CLng(CtlArray[lblNotchWIndex].Value).value_or(R.NotchFilterWidth);
    R.DemodMode = CurDemodMode;
    R.OutputAttenuation = CtlArray[lblOutVolIndex].Value;
    R.AFNRActive = NBOn;
    R.NBLevel = NBLevel;
    // Where a filter or the blanker does not exist, its fields keep what the record already held.
    // A record passed in should therefore start from sensible values.
    if (const clsLMSFilter_S* F = ProcessingObjects::LMSNoiseReducer.get()) {
        R.LMSNRActive = F->Active;
        R.LMSNRAlgorithm = F->Algorithm;
        R.LMSNRDelayLineLen = F->DelayLineLen();
        R.LMSNRFilterTaps = F->FilterTaps();
        R.LMSNRMu = F->Mu;
        R.LMSNRLeakageFactor = F->LeakageFactor;
        R.LMSNRNormaliseGain = F->NormaliseGain;
        R.LMSNROpt = F->Opt;
    }
    if (const clsLMSFilter_S* F = ProcessingObjects::LMSNotchFilter.get()) {
        R.LMSNotchActive = F->Active;
        R.LMSNotchAlgorithm = F->Algorithm;
        R.LMSNotchDelayLineLen = F->DelayLineLen();
        R.LMSNotchFilterTaps = F->FilterTaps();
        R.LMSNotchMu = F->Mu;
        R.LMSNotchLeakageFactor = F->LeakageFactor;
        R.LMSNotchNormaliseGain = F->NormaliseGain;
        R.LMSNotchOpt = F->Opt;
    }
    if (const clsNoiseBlanker* B = ProcessingObjects::NoiseBlanker.get()) {
        R.NoiseBlankerActive = B->Active;
        R.NoiseBlankerAlgorithm = B->BlankerAlgorithm;
        R.NoiseBlankerThreshold = static_cast<double>(B->Threshold());
        R.NoiseBlankingOpt = B->BlankingOpt;
    }
    R.CapPF = CLng(CtlArray[lblTinySCRCapPFIndex].Value).value_or(R.CapPF);
    // Set on every capture, whether or not a value differs, so a captured record counts as one to
    // be saved.
    R.Changed = true;
}

void NoteLiveState() {
    // Starts from a default record, as LiveStateMoved does. Fields that the capture skips are then
    // the same on both sides and cannot pass for a move.
    NotedState = RadioSettings{};
    CaptureRadioSettings(NotedState);
    StateNoted = true;
}

bool LiveStateMoved() {
    // With nothing noted there is nothing to compare with, and the answer is the cautious one: it
    // moved.
    if (!StateNoted) return true;
    RadioSettings Live;
    CaptureRadioSettings(Live);
    return !modBandPlan::SameReceiverState(Live, NotedState);
}

void SelectPreset(Preset& P) {
    const Busy Guard(SelectPresetBusy);
    if (Guard) ApplyRadioSettings(P.Settings);
}

// ---- Selection --------------------------------------------------------------------------------

void SelectBandPlan(int32_t Index) {
    const Busy Guard(SelectBandPlanBusy);
    auto& Plans = modBandPlan::BandPlans;
    // A wrong index or a nested call leaves before anything is changed, so the current plan stays
    // selected.
    if (!Guard || Index < 0 || static_cast<size_t>(Index) >= Plans.size()) return;
    CurrentMainBandIndex = Index;
    for (BandPlan& Other : Plans) Other.Active = Other.Index == Index;
    BandPlan& Plan = Plans[static_cast<size_t>(Index)];
    // A plan is read on its first selection only. The splash window covers that wait.
    if (!Plan.Loaded) {
        frmSplash1& Splash = frmSplash1::Instance();
        Splash.Show(false, W.Main);
        if (Splash.lblBandPlan()) Splash.lblBandPlan()->SetCaption(Plan.Name);
        // Lets the splash draw before the load holds up the thread. It can also deliver waiting
        // clicks, and the guard above then drops a second band selection.
        ui::DoEvents();
        modBandPlan::InitSubBands(Plan);
        modBandPlan::LoadBandPlan(Plan);
        Splash.Hide();
    }
    if (Plan.SubBands.empty()) return;  // a refused load of a plan never shown
    Plan.Active = true;
    if (W.cboSubBandSelect) W.cboSubBandSelect->Clear();
    if (W.lstSubBandSelect) W.lstSubBandSelect->Clear();
    // Hidden first, so that buttons beyond the new plan's sub-bands do not stay behind from the
    // old one.
    if (W.optSubBand)
        for (const int I : W.optSubBand->Indexes()) W.optSubBand->Item(I).SetVisible(false);
    if (W.frPresets) W.frPresets->SetCaption(Plan.Caption);
    // NumSubBands is used as the highest index and not as a count: with 4 and five sub-bands
    // loaded the loop covers 0 to 4. The size of the list limits it when fewer were loaded.
    const int32_t Last = std::min(Plan.NumSubBands, static_cast<int32_t>(Plan.SubBands.size()) - 1);
    for (int32_t N = 0; N <= Last; ++N) {
        const SubBand& S = Plan.SubBands[static_cast<size_t>(N)];
        if (W.optSubBand && W.optSubBand->Exists(N)) {
            ui::OptionButton& B = W.optSubBand->Item(N);
            B.SetCaption(SubBandButtonCaption(B, S.Caption));
            B.SetToolTipText(S.Description);
            B.SetVisible(S.Used);
        }
        if (W.cboSubBandSelect) W.cboSubBandSelect->AddItem(S.Caption);
        if (W.lstSubBandSelect) W.lstSubBandSelect->AddItem(S.Caption);
    }
    if (W.cboSubBandSelect) W.cboSubBandSelect->SetListIndex(Plan.ActiveSubBand);
    if (W.lstSubBandSelect) W.lstSubBandSelect->SetListIndex(Plan.ActiveSubBand);
    // The sub-band selection below shows the presets and applies the active record.
    // A sub-band without an active preset stays so: the sub-band timer then keeps the
    // sub-band's own state in step, and the plan's file keeps what it said.
    optSubBand_Click(Plan.ActiveSubBand);
}

void optSubBand_Click(int32_t Index) {
    const Busy Guard(SubBandBusy);
    BandPlan* Plan = CurrentPlan();
    if (!Guard || !Plan || Index < 0 || static_cast<size_t>(Index) >= Plan->SubBands.size()) return;
    if (W.optSubBand) {
        for (const int I : W.optSubBand->Indexes()) W.optSubBand->Item(I).SetForeColor(I == Index ? Red : DarkRed);
        // Setting the button and the lists can raise their events and lead back here; SubBandBusy
        // makes such a call return.
        if (W.optSubBand->Exists(Index)) W.optSubBand->Item(Index).SetValue(true);
    }
    // Must be stored before the preset is handled, because optPreset_MouseUp finds its sub-band
    // through CurrentSubBand.
    Plan->ActiveSubBand = Index;
    SubBand& S = Plan->SubBands[static_cast<size_t>(Index)];
    const auto& Steps = TuningStepArray;
    // Takes the first listed step that is not above the stored one. In a list running 10000, 1000,
    // 100, a stored 500 selects the third. When all are larger nothing is set, and during loading
    // the step is left alone.
    if (S.Settings.TuneStep >= 1 && !(W.Loading && W.Loading()) && W.SetTuningStepFromList) {
        for (size_t P = 0; P < Steps.size(); ++P)
            if (Steps[P] <= S.Settings.TuneStep) {
                W.SetTuningStepFromList(static_cast<int32_t>(P), true);
                break;
            }
    }
    // There are 18 preset buttons, so further records are not shown.
    for (int32_t M = 0; M < std::min<int32_t>(18, static_cast<int32_t>(S.Presets.size())); ++M) {
        Preset& P = S.Presets[static_cast<size_t>(M)];
        // A preset without a frequency cannot be the one in use. Clearing the mark here sends the
        // test below to the sub-band's own state.
        if (P.Settings.FreqCurrent <= 0) P.Active = false;
        ShowPresetButton(M, P);
    }
    const bool PresetInUse = S.ActivePreset >= 0 && static_cast<size_t>(S.ActivePreset) < S.Presets.size() &&
                             S.Presets[static_cast<size_t>(S.ActivePreset)].Active;
    if (PresetInUse) {
        // Goes the way of a left click, so that the colours, the description and LastChosenPreset
        // follow as well.
        optPreset_MouseUp(S.ActivePreset, LeftButton, 0);
    } else {
        ColourPresets(DarkCyan);
        if (W.optPreset)
            for (const int I : W.optPreset->Indexes()) W.optPreset->Item(I).SetValue(false);
        ApplyRadioSettings(S.Settings);
    }
    if (W.lstSubBandSelect && Index < W.lstSubBandSelect->ListCount()) W.lstSubBandSelect->SetListIndex(Index);
    if (W.cboSubBandSelect && Index < W.cboSubBandSelect->ListCount()) W.cboSubBandSelect->SetListIndex(Index);
}

void cboBandSelect_KeyDown(int KeyCode, int /*Shift*/) {
    constexpr int KeyInsert = 45;
    if (KeyCode != KeyInsert || !W.cboBandSelect) return;
    const std::string Name = TypedOnOneLine(ui::InputBox("Enter New Band Plan Name", frmSupervisor::ProductName));
    // Read after the input box has closed, so the rename goes to the entry that is selected then.
    // The position in the list serves as the index into the plans.
    const int I = W.cboBandSelect->ListIndex();
    if (Name.empty() || I < 0 || static_cast<size_t>(I) >= modBandPlan::BandPlans.size()) return;
    modBandPlan::BandPlans[static_cast<size_t>(I)].Caption = Name;
    // Taken out and put back at the same position, which keeps the list in step with the order of
    // the plans.
    W.cboBandSelect->RemoveItem(I);
    W.cboBandSelect->AddItem(Name, I);
    W.cboBandSelect->SetListIndex(I);  // shows the plan again under its new name
}

void optSubBand_MouseDown(int32_t Index, int Button, int /*Shift*/) {
    constexpr uint32_t Silver = 0xC0C0C0;
    BandPlan* Plan = CurrentPlan();
    if (!W.optSubBand || !W.optSubBand->Exists(Index) || !Plan || Index < 0 ||
        static_cast<size_t>(Index) >= Plan->SubBands.size())
        return;
    ui::OptionButton& B = W.optSubBand->Item(Index);
    if (Button == RightButton) {
        // A rename only: the receiver stays on the sub-band and frequency it has.
        const std::string Name = TypedOnOneLine(ui::InputBox("Enter SubBand Name", frmSupervisor::ProductName));
        // The size is checked a second time because events can run while the input box is open,
        // and the plan may have changed meanwhile. An empty answer keeps the old name.
        if (Name.empty() || static_cast<size_t>(Index) >= Plan->SubBands.size()) return;
        Plan->SubBands[static_cast<size_t>(Index)].Caption = Name;  // the lists keep the old one until redrawn
        B.SetCaption(SubBandButtonCaption(B, Name));
        return;
    }
    for (const int I : W.optSubBand->Indexes()) W.optSubBand->Item(I).SetForeColor(I == Index ? Cyan : Silver);
    B.SetValue(true);
    // Stored before the button is switched off and on below, so that a handler run by that change
    // already sees the new sub-band.
    Plan->ActiveSubBand = Index;
    if (Button == LeftButton) {
        // Chosen again even when it was already the selected one.
        B.SetValue(false);
        B.SetValue(true);
    }
}

void optPreset_MouseUp(int32_t Index, int Button, int Shift) {
    const Busy Guard(PresetUpBusy);
    if (!Guard) return;
    SubBand* S = CurrentSubBand();
    if (!S || Index < 0 || Index >= 18 || static_cast<size_t>(Index) >= S->Presets.size()) return;
    ColourPresets(static_cast<uint32_t>(PublicVars::SDRColourSchemes.Label));
    // Set for any button, not just the left: the commands of the right-click menu find their
    // preset through ActivePreset.
    S->ActivePreset = Index;
    // The settings are read when a preset is first used. This comes before the frequency is tested
    // below, as an unread record could otherwise pass for an unused one.
    if (!S->Presets[static_cast<size_t>(Index)].Settings.Loaded)
        modBandPlan::LoadPresetRadioSettings(CurrentMainBandIndex, CurrentPlan()->ActiveSubBand, Index);
    Preset& P = S->Presets[static_cast<size_t>(Index)];
    if (Button == LeftButton) {
        if (P.Settings.FreqCurrent <= 0) {
            // An unused preset: the last used one again, or nothing when none was chosen yet.
            if (LastChosenPreset < 0) return;
            S->ActivePreset = LastChosenPreset;
        } else {
            LastChosenPreset = Index;
            // At most one preset of a sub-band is active, so the others are cleared before this
            // one is marked.
            for (Preset& Other : S->Presets) Other.Active = false;
            P.Active = true;
        }
        Preset& Chosen = S->Presets[static_cast<size_t>(S->ActivePreset)];
        if (W.optPreset && W.optPreset->Exists(S->ActivePreset)) {
            W.optPreset->Item(S->ActivePreset).SetValue(true);
            W.optPreset->Item(S->ActivePreset).SetForeColor(Cyan);
        }
        ApplyRadioSettings(Chosen.Settings);
        if (W.lblPresetDesc) W.lblPresetDesc->SetCaption(Chosen.Description);
    } else if (Button == RightButton && Shift == ShiftMask) {
        // Storing comes before the button is redrawn, since its caption and tool tip are made from
        // the new frequency and description.
        StorePresetFromCurrent(P);
        ShowPresetButton(Index, P);
        SelectPreset(P);
    } else if (Button == RightButton) {
        if (W.PopupPresetMenu) W.PopupPresetMenu(Index);
    }
}

// ---- The user-preset menu and editor --------------------------------------------------------

namespace {

bool EditMenuBusy = false, SaveMenuBusy = false;

Preset* ActivePresetRecord() {
    SubBand* S = CurrentSubBand();
    // The same limit of 18 as for the buttons. Null tells the menu commands that there is nothing
    // to edit.
    if (!S || S->ActivePreset < 0 || S->ActivePreset >= 18 || static_cast<size_t>(S->ActivePreset) >= S->Presets.size())
        return nullptr;
    return &S->Presets[static_cast<size_t>(S->ActivePreset)];
}

// The editor on EditPreset, modal over the main window; true when it was saved.
bool RunEditor() {
    // The dialog gets its record, title and button text through the shared EditPreset variables,
    // so the caller fills them in and clears EditPresetSaved first. Closing it without saving
    // leaves that flag false.
    frmEditUserPreset Dialog;
    Dialog.Show(true, W.Main);
    if (Dialog.IsLoaded()) Dialog.Unload();
    return EditPresetSaved;
}

// A saved edit into the preset at ActivePreset, marked Changed so the exit save writes its
// receiver state too, then put on the receiver.
void TakeEditedPreset(Preset& Target) {
    // Needs a current sub-band, with Target being the preset at its ActivePreset: the button
    // redrawn below is found by that index, the record by the reference.
    SubBand& S = *CurrentSubBand();
    const int32_t M = S.ActivePreset;
    if (EditPreset.Active)  // one preset of a sub-band is the one in use
        for (Preset& Other : S.Presets) Other.Active = false;
    // The whole record is replaced, its Active mark included, which is why the other marks are
    // cleared before this line.
    Target = EditPreset;
    Target.Settings.Changed = true;
    if (W.optPreset && W.optPreset->Exists(M)) {
        ui::OptionButton& B = W.optPreset->Item(M);
        // A used preset shows the caption typed in the editor, not the kilohertz that
        // ShowPresetButton would put there.
        if (Target.Settings.FreqCurrent > 0) {
            B.SetCaption(Target.Caption);
            B.SetToolTipText(Target.Description);
        } else {
            ShowPresetButton(M, Target);  // emptied by the edit
        }
        B.SetValue(true);
    }
    SelectPreset(Target);
}

}  // namespace

void PopupUserPresets(int32_t Index) {
    const SubBand* S = CurrentSubBand();
    if (!S || Index < 0 || static_cast<size_t>(Index) >= S->Presets.size()) return;
    const bool Used = S->Presets[static_cast<size_t>(Index)].Settings.FreqCurrent > 0;
    // The result is the position of the chosen item. Editing is greyed out for an unused preset,
    // and a menu closed without a choice ends in the default case.
    switch (ui::PopupMenu("mnuUserPresets", {"Save to Preset", "Edit Preset"}, {true, Used})) {
        case 0: mnuUserPresets_Save_Click(); break;
        case 1: mnuUserPresets_Edit_Click(); break;
        default: break;
    }
}

void mnuUserPresets_Edit_Click() {
    const Busy Guard(EditMenuBusy);
    Preset* P = ActivePresetRecord();
    if (!Guard || !P) return;
    // The editor works on a copy, so cancelling it leaves the preset untouched.
    EditPreset = *P;
    EditPreset.Active = true;
    EditPresetSaved = false;
    EditPresetTitle = "Edit Preset " + std::to_string(P->Index + 1);  // numbered as the buttons
    EditPresetSaveCaption = "&Update";
    if (RunEditor()) TakeEditedPreset(*P);
}

void mnuUserPresets_Save_Click() {
    const Busy Guard(SaveMenuBusy);
    Preset* P = ActivePresetRecord();
    if (!Guard || !P) return;
    EditPreset = *P;
    EditPreset.Active = false;
    EditPreset.When = modBandPlan::NowStamp();
    // The whole live state, as Shift + right click stores it: a record holding only mode, filter
    // and frequency would put its defaults (AGC times, offsets, edges) on the receiver when
    // chosen. The LO side stays the preset's: the editor's own box sets it.
    const bool LowSideLO = EditPreset.Settings.LowSideLO;
    CaptureRadioSettings(EditPreset.Settings);
    EditPreset.Settings.LowSideLO = LowSideLO;
    // The record now holds real settings. Without the mark, the next click on the preset would
    // read the stored ones over them.
    EditPreset.Settings.Loaded = true;
    if (clsVFO* V = W.TuningCore ? W.TuningCore() : nullptr) EditPreset.Settings.HiSideLo = V->HiSideLo;
    EditPresetSaved = false;
    EditPresetTitle = "Save Current Settings to Preset " + std::to_string(P->Index + 1);
    EditPresetSaveCaption = "&Save";
    if (RunEditor()) TakeEditedPreset(*P);
}

void StorePresetFromCurrent(Preset& P) {
    // First, because the caption and the description below are made from the frequency it stores.
    CaptureRadioSettings(P.Settings);
    P.Caption = PresetButtonCaption(P);  // the file names the preset as its button does
    P.When = modBandPlan::NowStamp();
    P.Description = Format(P.Settings.FreqCurrent, "#,###0 Hz");
}

// ---- Descriptions ----------------------------------------------------------------------------

namespace {

bool Digits(std::string_view S, size_t From, size_t Count) {
    // Tested before the loop, so that a string too short for the field gives false and is not read
    // past its end.
    if (S.size() < From + Count) return false;
    for (size_t I = From; I < From + Count; ++I)
        if (S[I] < '0' || S[I] > '9') return false;
    return true;
}

std::string Caption(ui::OptionButtonArray* Group, int32_t Index) {
    // An empty text when the group or the element is missing, for instance for a mode that has no
    // button.
    return Group && Group->Exists(Index) ? Group->Item(Index).Caption() : std::string();
}

const char* const CrLf = "\r\n";

// Beside the pointer: the button's anchor, the pointer within the button, the window's origin.
void ShowPopup(bool IsPreset, int32_t Index, double X, double Y, const std::string& Title, const std::string& Text) {
    frmPresetDesc& Popup = frmPresetDesc::Instance();
    // Without an anchor hook the pop-up is placed from the pointer and the window alone.
    const auto [AX, AY] = W.Anchor ? W.Anchor(IsPreset, Index) : std::pair<float, float>{0.0f, 0.0f};
    // Three offsets add up to a screen position: an anchor at 120, the pointer 8 into the button
    // and the window at 300 give 428.
    const double Left = AX + X + (W.Main ? W.Main->Left() : 0);
    const double Top = AY + Y + (W.Main ? W.Main->Top() : 0);
    Popup.Move(static_cast<int>(std::lround(Left)), static_cast<int>(std::lround(Top)), Popup.Width(), Popup.Height());
    Popup.Show(false, W.Main);  // to the front as well
    ui::DoEvents();
    Popup.lblCaption.SetCaption(Title);
    Popup.lblPresetDesc.SetCaption(Text);
    // The keys stay with the main window (a window system may activate the pop-up anyway).
    if (W.Main) W.Main->SetFocus();
}

bool PresetHoverBusy = false;

void HideLists() {
    if (W.cboBandSelect) W.cboBandSelect->SetVisible(false);
    if (W.cboSubBandSelect) W.cboSubBandSelect->SetVisible(false);
    if (W.lstSubBandSelect) W.lstSubBandSelect->SetVisible(false);
}

}  // namespace

std::string PresetDescText(const Preset& P) {
    const RadioSettings& R = P.Settings;
    std::string Date, Time;
    const std::string_view When = P.When;
    // Only a stamp laid out as YYYY-MM-DD hh:mm is rewritten, to YYYY/MM/DD and hh:mm. Whatever
    // follows the minutes is dropped.
    if (Digits(When, 0, 4) && When[4] == '-' && Digits(When, 5, 2) && When[7] == '-' && Digits(When, 8, 2) &&
        Digits(When, 11, 2) && When[13] == ':' && Digits(When, 14, 2)) {
        Date = std::string(When.substr(0, 4)) + "/" + std::string(When.substr(5, 2)) + "/" + std::string(When.substr(8, 2));
        Time = std::string(When.substr(11, 5));
    } else {
        // No date: its characters as they stand.
        Date = std::string(When.substr(0, std::min<size_t>(10, When.size())));
        // The length is tested first because substr throws when its start lies beyond the end.
        Time = When.size() > 11 ? std::string(When.substr(11, 5)) : std::string();
    }
    // The modulation and filter names are the captions of their buttons, so the text uses the same
    // words as the window.
    return "Frequency=" + Format(R.FreqCurrent / 1000000.0, "#0.000 MHz") + CrLf + "Modulation=" +
           Caption(W.optMode, R.DemodMode) + CrLf + "Filter=" + Caption(W.optFilter, R.FilterMode) + CrLf +
           "Date=" + Date + CrLf + "Time=" + Time;
}

std::string SubBandDescText(const SubBand& S) {
    return "Band=" + S.Caption + CrLf + "Freq Lo=" + std::to_string(S.FreqMin) + CrLf + "Freq Hi=" +
           std::to_string(S.FreqMax);
}

void optPreset_MouseMove(int32_t Index, double X, double Y) {
    // ShowPopup lets waiting events run, so another mouse move can arrive before this one is done.
    // The guard drops it.
    const Busy Guard(PresetHoverBusy);
    const BandPlan* Plan = CurrentPlan();
    SubBand* S = CurrentSubBand();
    if (!Guard || !Plan || !Plan->Loaded || !S || Index < 0 || static_cast<size_t>(Index) >= S->Presets.size()) return;
    const Preset& P = S->Presets[static_cast<size_t>(Index)];
    if (PresetDescVisible) ShowPopup(true, Index, X, Y, P.Description, PresetDescText(P));
    else frmPresetDesc::Instance().Hide();
    if (W.lblPresetDesc) {
        W.lblPresetDesc->SetCaption(" " + P.Description);
        W.lblPresetDesc->SetVisible(true);
    }
}

void optSubBand_MouseMove(int32_t Index, double X, double Y) {
    HideLists();
    if (W.lblSubBand) W.lblSubBand->SetVisible(true);
    const BandPlan* Plan = CurrentPlan();
    if (!Plan || !Plan->Loaded || Index < 0 || static_cast<size_t>(Index) >= Plan->SubBands.size()) return;
    const SubBand& S = Plan->SubBands[static_cast<size_t>(Index)];
    if (PresetDescVisible) ShowPopup(false, Index, X, Y, S.Description, SubBandDescText(S));
    else frmPresetDesc::Instance().Hide();
}

void optPreset_KeyDown(int /*KeyCode*/, int Shift) {
    constexpr int CtrlMask = 2;
    // Ctrl must be the only modifier held; any other combination leaves the setting alone.
    if (Shift != CtrlMask) return;
    PresetDescVisible = !PresetDescVisible;
    if (!PresetDescVisible) frmPresetDesc::Instance().Hide();
}

namespace {
bool PresetFocusBusy = false;

bool Over(const ui::Control& C, double X, double Y) {
    // Only the upper half counts: a control at Left 10, 100 wide and 20 high is hit for X between
    // 10 and 110 with Y below 10.
    return X > C.Left() && X < C.Left() + C.Width() && Y < C.Height() / 2.0;
}
}  // namespace

void frPresets_MouseMove(double X, double Y) {
    // Before this frame gets its focus colour, so that clearing the others cannot take it away
    // again.
    if (W.UnFocusFrames) W.UnFocusFrames();
    if (W.frPresets) W.frPresets->SetForeColor(static_cast<uint32_t>(PublicVars::SDRColourSchemes.FrameFocus));
    HideLists();
    if (W.lstSubBandSelect) W.lstSubBandSelect->SetEnabled(false);
    if (W.lblSubBand) W.lblSubBand->SetVisible(true);
    if (W.cboBandSelect && Over(*W.cboBandSelect, X, Y)) W.cboBandSelect->SetVisible(true);
    // A sub-band list that is disabled stays hidden; lblSubBand_MouseMove enables it. When it is
    // shown, the label gives way to it.
    if (W.cboSubBandSelect && W.cboSubBandSelect->Enabled() && Over(*W.cboSubBandSelect, X, Y)) {
        W.cboSubBandSelect->SetVisible(true);
        if (W.lblSubBand) W.lblSubBand->SetVisible(false);
    }
    frmPresetDesc::Instance().Hide();
    if (W.UnhighlightReadout) W.UnhighlightReadout(0);
}

void picSubBands_MouseMove() {
    frmPresetDesc::Instance().Hide();
    HideLists();
}

void picPresets_MouseMove() {
    if (W.lblPresetDesc) W.lblPresetDesc->SetVisible(false);
}

void lblSubBand_MouseMove() {
    if (W.lblSubBand) W.lblSubBand->SetVisible(false);
    if (!W.cboSubBandSelect) return;
    // Shown and enabled before it is given the focus, since a hidden or disabled control cannot
    // take it.
    W.cboSubBandSelect->SetVisible(true);
    W.cboSubBandSelect->SetEnabled(true);
    W.cboSubBandSelect->SetFocus();
}

void lstSubBandSelect_MouseMove(double X, double Y) {
    ui::ListBox* L = W.lstSubBandSelect;
    if (L && X > 0 && X < L->Width() && L->Top() + Y < L->Height() / 2.0) L->SetFocus();
}

void cboBandSelect_LostFocus() {
    if (W.cboBandSelect) W.cboBandSelect->SetVisible(false);
}

void cboSubBandSelect_LostFocus() {
    if (W.cboBandSelect) W.cboBandSelect->SetVisible(false);
}

void optPreset_GotFocus(int32_t Index, bool ByKeyboard) {
    const Busy Guard(PresetFocusBusy);
    // Focus gained with the mouse is ignored, because the button's release does the work: a right
    // click for the menu would otherwise apply the preset first. The guard covers focus changes
    // caused by the selection itself.
    if (!Guard || !ByKeyboard) return;
    optPreset_MouseUp(Index, LeftButton, 0);
}

}  // namespace PresetsPanel
