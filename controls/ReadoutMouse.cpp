// The mouse on the readout labels of the receive frames, and the sliders that show or set the
// same quantities.
#include <cmath>

#include "controls/ReceiverControls.h"
#include "controls/ReceiverControlsState.h"
#include "frame/FiltersChanged.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/Convert.h"
#include "frame/core/Format.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "spectrum/MouseOverS.h"
#include "spectrum/ReadoutTable.h"

namespace ReceiverControls {

using namespace detail;

namespace {

// Colours are stored with red in the low byte and blue in the high one, so 0xFFFF00 reads as blue
// 255, green 255, red 0.
constexpr uint32_t PairLit = 0xFFFF00, PairDim = 0xC0C000;  // RGB(0,255,255), RGB(0,192,192)

struct {
    bool NotchWidth, AGCAttack, AGCDecay;
} Busy{};

// There is no range check, and a negative index would become a huge size_t, so callers pass a
// table constant or check the index first.
CtlArrayEntry& Entry(int Index) { return CtlArray[static_cast<size_t>(Index)]; }

// The entry's own handler wins over the one MouseOverS gives. H is a separate std::function, so it
// stays alive even if the call replaces the entry's handler; with neither set, nothing runs.
void RunHandler(int Index) {
    const std::function<void()> H = Entry(Index).Handler ? Entry(Index).Handler : MouseOverS::HandlerFor(Index);
    if (H) H();
}

// Mirrors a quantity within the slider's range, and mirrors it back, so one function serves both
// directions: in a range of 0 to 5000 an edge of 2700 sits at 2300, and 2300 gives 2700.
int32_t Inverted(const ui::Slider& S, int32_t Quantity) { return S.Max() + S.Min() - Quantity; }

void SetPairColour(int Index, uint32_t Colour) {
    ui::Label* Desc = Index == 0 ? K.lblFloDesc : K.lblFHiDesc;
    ui::Label* Value = Index == 0 ? K.lblFLo : K.lblFHi;
    Desc->SetForeColor(Colour);
    Value->SetForeColor(Colour);
}

}  // namespace

void lblBFO_MouseDown(int Button) {
    if (Button != 2 || !MouseOverS::TakesInput(lblBFOIndex)) return;
    CtlArrayEntry& E = Entry(lblBFOIndex);
    E.Value = E.Default;
    CaptionOf(lblBFOIndex);
    RITOffset = PublicConstants::SampleRate / 4;
    MouseOverS::lblBFO_Wheel();
}

// Index 0 is turned away along with those outside the table. The left button only marks the AGC
// attack readout in HotReadout; a reset needs the right button and writes the entry before its
// handler runs, since the handler takes no arguments.
void ReadoutLabel_MouseDown(int16_t Index, int Button) {
    if (Index <= 0 || Index >= CtlArrayCount) return;
    if (Button == 1) {
        if (Index == lblAGCAttackIndex) HotReadout = lblAGCAttackIndex;
        return;
    }
    if (Button != 2) return;
    CtlArrayEntry& E = Entry(Index);
    switch (Index) {
    case lblLMSMuIndex:
    case lblLMSLeakageFactorIndex:
    case lblLMSFilterTapsIndex:
    case lblLMSDelayLineLenIndex:
    case lblNotchCIndex:
    case lblNotchWIndex:
    case lblOutVolIndex:
    case lblTinySCRCapPFIndex:
        E.Value = E.Default;
        RunHandler(Index);
        return;
    case lblNBIndex:
        E.Value = E.Default;
        // The entry keeps the exact default while the slider gets a whole number: 2.5 becomes 2.
        // Have guards the slider pointer, which is set only between Install and Remove.
        if (Have) K.sldNB->SetValue(RoundEven(E.Default));
        MouseOverS::lblNB_Wheel();
        return;
    case lblAGCAttackIndex:
    case lblAGCDecayIndex:
        // No default from the AGC mode: the middle of the range becomes it.
        if (!(E.Default > 0)) E.Default = (E.Max - E.Min) / 2;
        E.Value = E.Default;
        CaptionOf(Index);
        RunHandler(Index);
        return;
    case lblBFOIndex:
        lblBFO_MouseDown(Button);
        return;
    case lblIFShiftIndex:
        E.Value = E.Default;
        CaptionOf(Index);
        MouseOverS::lblIFShift_Wheel();
        return;
    case lblFilterHiIndex:
    case lblFilterLoIndex: {
        // Without a preset from 0 to 4 there is no default to go back to, so the click changes
        // nothing. With MusicOn the low edge returns to 50, the edge ApplyMusicRule sets, and not
        // to DefLo.
        if (CurFilterMode < 0 || CurFilterMode > 4) return;
        const FilterPreset& P = FilterPresets[static_cast<size_t>(CurFilterMode)];
        if (Index == lblFilterHiIndex) E.Value = static_cast<float>(P.DefHi);
        else E.Value = MusicOn ? 50.0f : static_cast<float>(P.DefLo);
        CaptionOf(Index);
        if (Index == lblFilterHiIndex) MouseOverS::lblFilterHi_Wheel();
        else MouseOverS::lblFilterLo_Wheel();
        return;
    }
    case lblIFHiIndex:
    case lblIFLoIndex: {
        // "&DRM" and "&Pass" have no table edges of their own: the entry's default holds.
        const bool OwnDefault = CurDemodMode == 3 || CurDemodMode == 8 || CurDemodMode < 0 || CurDemodMode > 7 ||
                                CurIFFilterMode < 0 || CurIFFilterMode > 2;
        if (OwnDefault) {
            E.Value = E.Default;
        } else {
            const IFFilterSetting& R =
                IFFilterTable[static_cast<size_t>(CurIFFilterMode)][static_cast<size_t>(CurDemodMode)];
            E.Value = static_cast<float>(Index == lblIFHiIndex ? R.DefHi : R.DefLo);
        }
        CaptionOf(Index);
        if (Index == lblIFHiIndex) MouseOverS::lblIFHi_Wheel();
        else MouseOverS::lblIFLo_Wheel();
        return;
    }
    default:
        return;
    }
}

// The reset target is the edge that optFilter_Click keeps as text in the slider's Tag; a Tag that
// is no number leaves Edge at 0. For slider 1, range 0 to 5000, a Tag of 1000 gives position 4000.
void sldBW_MouseDown(int Index, int Button) {
    if (!Have || Button != 2 || (Index != 0 && Index != 1)) return;
    ui::Slider& S = K.sldBW->Item(Index);
    int32_t Edge = 0;
    if (Index == 0 && MusicOn) Edge = 50;
    else if (auto V = ToDouble(S.Tag)) Edge = RoundEven(*V);
    S.SetValue(Inverted(S, Edge));
    PublicVars::SetFiltersChanged(true);
}

void sldBW_MouseMove(int Index, double X, double Y) {
    if (!Have || (Index != 0 && Index != 1)) return;
    ui::Slider& S = K.sldBW->Item(Index);
    // Taking the focus on each move is what lets sldBW_LostFocus dim the labels later, when
    // another control gets it.
    S.SetFocus();
    const bool Inside = X > 50 && X < S.Width() - 50 && Y > 50 && Y < S.Height() - 50;
    SetPairColour(Index, Inside ? PairLit : PairDim);
}

void sldBW_LostFocus(int Index) {
    if (!Have || (Index != 0 && Index != 1)) return;
    SetPairColour(Index, PairDim);
}

void sldNotch_Change() {
    if (!Have || NotchBusy) return;
    // The user's position is the centre (not inverted), applied as the readout applies it.
    Entry(lblNotchCIndex).Value = static_cast<float>(K.sldNotch->Value());
    // This call must come before the lines below: they read NotchCentre, which this handler does
    // not set itself.
    MouseOverS::lblNotchC_Wheel();
    NotchBusy = true;
    K.sldNotch->SetToolTipText("Notch Centre : " + ::Format(NotchCentre, "#,###0 Hz"));
    NotchLo = NotchCentre - NotchWidth / 2;
    NotchHi = NotchCentre + NotchWidth / 2;
    if (ProcessingObjects::NotchFilter && ProcessingObjects::NotchFilter->Active) NotchChanged = true;
    CaptionOf(lblNotchCIndex);
    NotchBusy = false;
}

void sldNotchWidth_Change() {
    if (!Have) return;
    BusyGuard Guard(Busy.NotchWidth);
    if (!Guard) return;
    const ui::Slider& S = *K.sldNotchWidth;
    const int32_t Width = Inverted(S, S.Value());
    NotchWidth = Width;
    K.lblNotchWidth->SetCaption(::Format(Width, "###0"));
    // Halves are whole numbers: centre 1000 and width 101 give 950 to 1050. Centre 100 with width
    // 300 would start at -50, so the low edge becomes 0 while the high edge stays at 250.
    NotchLo = NotchCentre - Width / 2;
    if (NotchLo <= 0) NotchLo = 0;  // a band-reject edge below 0 Hz has no meaning
    NotchHi = NotchCentre + Width / 2;
    K.sldNotchWidth->SetToolTipText("Notch Width : " + ::Format(Width, "#,###0 Hz"));
    NotchChanged = true;
}

void sldNotchWidth_MouseDown(int Button) {
    if (!Have || Button != 2) return;
    // In the range 10 to 1000 a width of 200 is position 810; sldNotchWidth_Change mirrors that
    // back to 200.
    K.sldNotchWidth->SetValue(Inverted(*K.sldNotchWidth, 200));
}

void sldAGCAttack_Change() {
    if (!Have) return;
    BusyGuard Guard(Busy.AGCAttack);
    if (!Guard) return;
    const float Position = static_cast<float>(K.sldAGCAttack->Value());
    MouseOverS::ApplyAGCDecayTenths(Position);
    K.sldAGCAttack->SetToolTipText("AGC Attack=" + Str(Position / 10.0f) + " S");
}

void sldAGCDecay_Change() {
    if (!Have) return;
    BusyGuard Guard(Busy.AGCDecay);
    if (!Guard) return;
    MouseOverS::ApplyAGCAttackTenths(static_cast<float>(K.sldAGCDecay->Value()));
    K.sldAGCDecay->SetToolTipText("AGC Decay=" + Str(AGCAttackTime) + " mS");
}

void sldNB_MouseDown(int Button) {
    if (!Have || Button != 2) return;
    K.sldNB->SetValue(RoundEven(Entry(lblNBIndex).Default));
    MouseOverS::lblNB_Wheel();
}

namespace detail {

// K must be filled and the sliders' starting positions set before this runs, otherwise setting
// those positions would already reach the handlers.
void ConnectReadoutMouse() {
    K.sldNotch->OnChange = [] { sldNotch_Change(); };
    K.sldNotchWidth->OnChange = [] { sldNotchWidth_Change(); };
    K.sldNotchWidth->OnMouseDown = [](int B, int, double, double) { sldNotchWidth_MouseDown(B); };
    K.sldAGCAttack->OnChange = [] { sldAGCAttack_Change(); };
    K.sldAGCDecay->OnChange = [] { sldAGCDecay_Change(); };
    K.sldNB->OnMouseDown = [](int B, int, double, double) { sldNB_MouseDown(B); };
    if (!K.ReadoutLabel) return;
    for (int16_t I : {lblFilterHiIndex, lblFilterLoIndex, lblNBIndex, lblOutVolIndex, lblNotchCIndex, lblNotchWIndex,
                      lblAGCAttackIndex, lblAGCDecayIndex, lblIFHiIndex, lblIFLoIndex, lblBFOIndex, lblIFShiftIndex,
                      lblLMSMuIndex, lblLMSLeakageFactorIndex, lblLMSFilterTapsIndex, lblLMSDelayLineLenIndex,
                      lblTinySCRCapPFIndex}) {
        ui::Label* L = K.ReadoutLabel(I);
        if (!L) continue;
        L->OnMouseDown = [I](int Button, int, double, double) { ReadoutLabel_MouseDown(I, Button); };
        L->OnMouseMove = [I](int, int, double, double) {
            if (On.DarkenControls) On.DarkenControls();
            int16_t Index = I;
            if (On.HighlightReadout) On.HighlightReadout(Index);
        };
    }
}

}  // namespace detail

}  // namespace ReceiverControls
