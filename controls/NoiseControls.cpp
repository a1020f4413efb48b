// Noise reducer, noise blanker, LMS notch and the floating LMS adjust panel.
#include <cmath>

#include "controls/ReceiverControls.h"
#include "controls/ReceiverControlsState.h"
#include "dsp/clsLMSFilter_S.h"
#include "dsp/clsNoiseBlanker.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/Convert.h"
#include "frame/core/SharedVars.h"
#include "spectrum/MouseOverS.h"
#include "spectrum/ReadoutTable.h"

namespace ReceiverControls {

using namespace detail;

namespace {

using ProcessingObjects::LMSFilter;
using ProcessingObjects::LMSNoiseReducer;
using ProcessingObjects::LMSNotchFilter;
using ProcessingObjects::NoiseBlanker;

// The panel's Tag says which filter it edits. Anything other than "1" counts as the notch.
constexpr const char* NotchTag = "0";
constexpr const char* ReducerTag = "1";

// Whether the panel has been placed beside each box since it last changed object.
bool PlacedByNotch = false, PlacedByReducer = false;
// A code move of the noise-reducer slider that must not write Mu.
bool ReducerSliderQuiet = false;

CtlArrayEntry& Entry(int Index) { return CtlArray[static_cast<size_t>(Index)]; }

void RunHandler(int Index) {
    // The table's own handler comes first, with the one from MouseOverS as the fallback. The copy
    // keeps it alive while it runs.
    const std::function<void()> H = Entry(Index).Handler ? Entry(Index).Handler : MouseOverS::HandlerFor(Index);
    if (H) H();
}

bool PanelShowsReducer() { return K.frLMSAdjust->Tag == ReducerTag; }

// Where the panel's boxes write their values. It is null when that filter does not exist, so
// callers test it.
clsLMSFilter_S* PanelObject() { return PanelShowsReducer() ? LMSNoiseReducer.get() : LMSNotchFilter.get(); }

void ShowReducerAlgorithm(int32_t Algorithm, const char* TypeALetter) {
    // Any algorithm other than 0 or 1 leaves the caption and tool tip as they are.
    if (Algorithm == 0) {
        K.frNoiseReducer->SetCaption("NR(a)");
        K.frNoiseReducer->SetToolTipText(std::string("Type ") + TypeALetter + " - Click to change LMS Algorithm");
    } else if (Algorithm == 1) {
        K.frNoiseReducer->SetCaption("NR(b)");
        K.frNoiseReducer->SetToolTipText("Type B - Click to change LMS Algorithm");
    }
}

// The panel's top-left at the right edge of Box, in the window's coordinates.
void PlaceBeside(const ui::Control& Box) {
    int X = Box.Left() + Box.Width(), Y = Box.Top();
    // Each holder's position is added until one that is not itself a control, such as the window,
    // ends the climb. A box at Left 10 and 80 wide, in a frame at Left 200, puts the panel at X =
    // 290.
    for (ui::Container* C = &Box.Parent(); C;) {
        auto* Holder = dynamic_cast<ui::Control*>(C);
        if (!Holder) break;
        X += Holder->Left();
        Y += Holder->Top();
        C = &Holder->Parent();
    }
    K.frLMSAdjust->Move(X, Y);
}

void TogglePanel(const char* Tag, ui::CheckBox& Box, clsLMSFilter_S* Object, const char* Caption) {
    ui::Frame& Panel = *K.frLMSAdjust;
    // A second click on the same box closes the panel; a click on the other box turns it over to
    // the other filter without closing it.
    if (Panel.Visible() && Panel.Tag == Tag) {
        Panel.SetVisible(false);
        return;
    }
    // Tag is compared as a std::string: comparing two char pointers would compare addresses, not
    // text.
    bool& Placed = Tag == std::string(NotchTag) ? PlacedByNotch : PlacedByReducer;
    if (Panel.Tag != Tag) {
        Panel.Tag = Tag;
        Placed = false;
    }
    // The panel is placed once after each change of filter, so while it serves the same filter it
    // reopens where the user dragged it.
    if (!Placed) {
        PlaceBeside(Box);
        Placed = true;
    }
    const bool Reducer = Tag == std::string(ReducerTag);
    if (Reducer) {
        Panel.SetVisible(true);
        Panel.ZOrder();
    }
    // The Tag must already name this object, because the handlers run from here write to whichever
    // filter the Tag selects.
    if (Object) ShowLmsParameters(*Object);
    // Colours are 0xBBGGRR, so red is in the lowest byte.
    constexpr uint32_t Red = 0x0000FF, Blue = 0xFF0000, White = 0xFFFFFF;
    K.lblLMSNotchAdjustDismiss->SetForeColor(Red);
    K.picLMSNotchAdjustCaption->SetBackColor(Blue);
    for (ui::Label* L : {K.lblLMSNotchAdjustCaption, K.lblLMSNotchAdjustDismiss}) L->SetBackColor(Blue);
    K.lblLMSNotchAdjustCaption->SetForeColor(White);
    K.lblLMSNotchAdjustCaption->SetCaption(Caption);
    Panel.SetVisible(true);
    Panel.ZOrder();
}

}  // namespace

void optNR_Click(int Index) {
    if (!Have || Index < 0 || Index > 2) return;
    clsLMSFilter_S* NR = LMSNoiseReducer.get();
    if (!NR) return;
    // First, because the lines below read the values that belong to the new strength.
    NR->Strength(Index);
    if (K.frLMSAdjust->Visible() && PanelShowsReducer()) {
        const auto Set = [](int I, float Default, float Value) {
            Entry(I).Default = Default;
            Entry(I).Value = Value;
            RunHandler(I);
        };
        // Max is set before the value, since Set runs the readout's handler at once and the
        // handler should meet the new limit.
        Entry(lblLMSDelayLineLenIndex).Max = static_cast<float>(NR->MaxDelayLine);
        Set(lblLMSDelayLineLenIndex, static_cast<float>(NR->DefDelayLineLen()), static_cast<float>(NR->DelayLineLen()));
        Entry(lblLMSFilterTapsIndex).Max = static_cast<float>(NR->MaxFilterTaps);
        Set(lblLMSFilterTapsIndex, static_cast<float>(NR->DefFilterTaps), static_cast<float>(NR->FilterTaps()));
        // Mu and the leakage factor are shown in units of 0.00001: a Mu of 0.00025 reads 25.
        Set(lblLMSMuIndex, static_cast<float>(NR->DefMu * 100000.0), static_cast<float>(NR->Mu * 100000.0));
        Set(lblLMSLeakageFactorIndex, static_cast<float>(NR->DefLeakageFactor * 100000.0),
            static_cast<float>(NR->LeakageFactor * 100000.0));
        K.chkLMSNormaliseGain->SetValue(NR->NormaliseGain ? 1 : 0);
        K.chkLMSAlgorithmB->SetValue(NR->Algorithm == 1 ? 1 : 0);
    }
    NRLevelIndex = Index;
    // A Mu the slider cannot show leaves it at its end and is kept as it is.
    ui::Slider& S = *K.sldNoiseReducer;
    const int32_t Wanted = RoundEven(NR->Mu * 100000.0);
    const bool Shown = Wanted >= S.Min() && Wanted <= S.Max();
    // Moving the slider raises its change event, which would write a rounded or clipped position
    // into Mu. The flag silences that, and the direct call below writes Mu only when the slider
    // can show it: 0.000254 then becomes 25 and so 0.00025.
    ReducerSliderQuiet = true;
    S.SetValue(Wanted);
    ReducerSliderQuiet = false;
    if (Shown) sldNoiseReducer_Change();
}

void chkNoiseReducer_Click() {
    if (!Have) return;
    // Kept even when there is no filter object, since chkLMSNotch_Click reads it to decide whether
    // LMSFilter may go off.
    NoiseReducerOn = K.chkNoiseReducer->Value() != 0;
    if (clsLMSFilter_S* NR = LMSNoiseReducer.get()) {
        // The coefficients are cleared before the filter goes active, so it does not start from
        // what it had learnt before it was switched off.
        if (NoiseReducerOn) NR->ResetCoeffs();
        NR->Active = NoiseReducerOn;
    }
}

void chkNoiseReducer_MouseUp(int Button) {
    // The left button belongs to the click handler; any other opens or closes the panel.
    if (!Have || Button == 1) return;
    TogglePanel(ReducerTag, *K.chkNoiseReducer, LMSNoiseReducer.get(), "LMS NoiseReducer");
}

void frNoiseReducer_MouseUp(int Button) {
    if (!Have) return;
    clsLMSFilter_S* NR = LMSNoiseReducer.get();
    if (!NR) return;
    if (Button == 1) {
        NR->Algorithm = NR->Algorithm % 2 == 0 ? 1 : 0;
        ShowReducerAlgorithm(NR->Algorithm, "A");
    }
    // The panel's box follows only while the panel edits the noise reducer: otherwise its
    // handler would give the LMS notch the noise reducer's algorithm.
    if (K.frLMSAdjust->Visible() && PanelShowsReducer()) K.chkLMSAlgorithmB->SetValue(NR->Algorithm == 1 ? 1 : 0);
}

void optNBlanker_Click(int Index) {
    if (!Have || Index < 0 || Index > 2) return;
    // Remembered so that a right click on the slider can return to this option.
    BlankingOptIndex = Index;
    if (NoiseBlanker) NoiseBlanker->BlankingOpt = Index;
    // The slider runs on negative numbers and sldNBlanker_Change takes the magnitude: option 0
    // stands at -35 and gives a threshold of 35.
    constexpr int32_t Positions[] = {-35, -25, -15};
    K.sldNBlanker->SetValue(Positions[Index]);
    // Called directly so that the threshold is set even when the slider already stood at this
    // position.
    sldNBlanker_Change();
}

void chkNBlanker_Click() {
    if (!Have) return;
    if (NoiseBlanker) NoiseBlanker->Active = K.chkNBlanker->Value() == ui::CheckBox::vbChecked;
}

void frNoiseBlanker_MouseUp(int Button) {
    if (!Have || Button != 1 || !NoiseBlanker) return;
    NoiseBlanker->BlankerAlgorithm = NoiseBlanker->BlankerAlgorithm == 0 ? 1 : 0;
    if (NoiseBlanker->BlankerAlgorithm == 0) {
        K.frNoiseBlanker->SetCaption("NB(a)");
        K.frNoiseBlanker->SetToolTipText("Type A - Click to change Blanker type");
    } else {
        K.frNoiseBlanker->SetCaption("NB(b)");
        K.frNoiseBlanker->SetToolTipText("Type B - Click to change Blanker type");
    }
}

void chkNB_Click() {}

void chkLMSNotch_Click() {
    if (!Have) return;
    if (K.chkLMSNotch->Value() == ui::CheckBox::vbChecked) {
        if (LMSNotchFilter) {
            LMSNotchFilter->ResetCoeffs();
            LMSNotchFilter->Active = true;
        }
        if (LMSFilter) LMSFilter->Active = true;
    } else {
        if (LMSNotchFilter) LMSNotchFilter->Active = false;
        // The noise reducer may still need LMSFilter, so the notch turns it off only when the
        // reducer is off as well.
        if (LMSFilter && !NoiseReducerOn) LMSFilter->Active = false;
    }
}

void chkLMSNotch_MouseUp(int Button) {
    if (!Have || Button == 1) return;
    TogglePanel(NotchTag, *K.chkLMSNotch, LMSNotchFilter.get(), "LMS Notch");
}

void chkLMSAlgorithmB_Click() {
    if (!Have) return;
    // The box serves both filters, so its value goes to the one the panel shows. The caption of
    // the noise-reducer frame follows only when that is the reducer.
    clsLMSFilter_S* L = PanelObject();
    const int32_t Algorithm = K.chkLMSAlgorithmB->Value() == 1 ? 1 : 0;
    if (L) L->Algorithm = Algorithm;
    if (PanelShowsReducer()) ShowReducerAlgorithm(Algorithm, "a");
}

void chkLMSNormaliseGain_Click() {
    if (!Have) return;
    if (clsLMSFilter_S* L = PanelObject()) L->NormaliseGain = K.chkLMSNormaliseGain->Value() == 1;
}

void cmdLMSNotchAdjustDefaults_Click() {
    if (!Have) return;
    // The defaults are those last stored by ShowLmsParameters or optNR_Click, so they belong to
    // the filter on the panel. The delay line length keeps its value.
    for (int I : {lblLMSFilterTapsIndex, lblLMSLeakageFactorIndex, lblLMSMuIndex}) {
        Entry(I).Value = Entry(I).Default;
        RunHandler(I);
    }
    // The box's handler passes this on to the filter on the panel.
    K.chkLMSNormaliseGain->SetValue(ui::CheckBox::vbChecked);
}

void cmdLMSNotchAdjustQuit_Click() {
    if (Have) K.frLMSAdjust->SetVisible(false);
}

void lblLMSNotchAdjustDismiss_Click() { cmdLMSNotchAdjustQuit_Click(); }

// Filter must be the object that the panel's Tag selects: the handlers run here write to that
// object, and with another one they would copy Filter's values into it.
void ShowLmsParameters(clsLMSFilter_S& Filter) {
    if (!Have) return;
    const auto Set = [](int I, float Default, float Value) {
        Entry(I).Default = Default;
        Entry(I).Value = Value;
        RunHandler(I);
    };
    Set(lblLMSMuIndex, static_cast<float>(Filter.DefMu * 100000.0), static_cast<float>(Filter.Mu * 100000.0));
    Set(lblLMSLeakageFactorIndex, static_cast<float>(Filter.DefLeakageFactor * 100000.0),
        static_cast<float>(Filter.LeakageFactor * 100000.0));
    Entry(lblLMSFilterTapsIndex).Max = static_cast<float>(Filter.MaxFilterTaps);
    Set(lblLMSFilterTapsIndex, static_cast<float>(Filter.DefFilterTaps), static_cast<float>(Filter.FilterTaps()));
    Entry(lblLMSDelayLineLenIndex).Max = static_cast<float>(Filter.MaxDelayLine);
    Set(lblLMSDelayLineLenIndex, static_cast<float>(Filter.DefDelayLineLen()), static_cast<float>(Filter.DelayLineLen()));
    // Their handlers apply the same values to the object the panel shows.
    const bool Gain = Filter.NormaliseGain;
    // Both values are read before either box is set, so nothing that the first box's handler
    // writes can alter what the second box is given.
    const int32_t Algorithm = Filter.Algorithm;
    K.chkLMSNormaliseGain->SetValue(Gain ? 1 : 0);
    K.chkLMSAlgorithmB->SetValue(Algorithm == 1 ? 1 : 0);
}

void sldNoiseReducer_Change() {
    // optNR_Click moves the slider under this flag when Mu must stay as it is.
    if (!Have || ReducerSliderQuiet) return;
    clsLMSFilter_S* NR = LMSNoiseReducer.get();
    if (!NR) return;
    // The inverse of the scaling in optNR_Click: position 25 gives a Mu of 0.00025.
    NR->Mu = K.sldNoiseReducer->Value() / 100000.0;
    K.sldNoiseReducer->SetToolTipText(Str(NR->Mu));
}

void sldNoiseReducer_MouseDown(int Button) {
    if (!Have || Button != 2) return;
    // A right click goes back to strength 0. The handler is called here directly once the button
    // has been selected.
    SelectQuietly(*K.optNR, 0);
    optNR_Click(0);
}

void sldNBlanker_Change() {
    if (!Have) return;
    // Positions are negative, the threshold is not: -25 becomes 25.
    if (NoiseBlanker) NoiseBlanker->Threshold(static_cast<float>(std::abs(K.sldNBlanker->Value())));
}

void sldNBlanker_MouseDown(int Button) {
    if (!Have || Button != 2) return;
    // Running the last option again puts the slider back: for option 1 it returns to -25 and the
    // threshold to 25.
    optNBlanker_Click(BlankingOptIndex);
}

void LMSPanelCaption_MouseDown(double X, double Y) {
    Dragging = true;
    // The grabbed point, measured within the strip and not in the window.
    DragStartX = RoundEven(X);
    DragStartY = RoundEven(Y);
}

void LMSPanelCaption_MouseMove(double X, double Y) {
    if (!Have || !Dragging) return;
    ui::Frame& Panel = *K.frLMSAdjust;
    // The strip moves with the panel, so the pointer's offset from the grabbed point is exactly
    // the distance still to go. Grabbed at 10 with the pointer now at 14, the panel moves 4 to the
    // right, which puts the pointer at 10 again; the start point therefore needs no update.
    Panel.Move(RoundEven(Panel.Left() - DragStartX + X), RoundEven(Panel.Top() - DragStartY + Y));
    Pump();
}

void LMSPanelCaption_MouseUp() { Dragging = false; }

namespace detail {

// K must hold the window's controls before this runs, as they are used here without a test.
void ConnectNoiseControls() {
    K.optNR->OnClick = [](int I) { optNR_Click(I); };
    K.chkNoiseReducer->OnClick = [] { chkNoiseReducer_Click(); };
    K.chkNoiseReducer->OnMouseUp = [](int B, int, double, double) { chkNoiseReducer_MouseUp(B); };
    K.frNoiseReducer->OnMouseUp = [](int B, int, double, double) { frNoiseReducer_MouseUp(B); };
    K.optNBlanker->OnClick = [](int I) { optNBlanker_Click(I); };
    K.chkNBlanker->OnClick = [] { chkNBlanker_Click(); };
    K.frNoiseBlanker->OnMouseUp = [](int B, int, double, double) { frNoiseBlanker_MouseUp(B); };
    K.chkNB->OnClick = [] { chkNB_Click(); };
    K.chkLMSNotch->OnClick = [] { chkLMSNotch_Click(); };
    K.chkLMSNotch->OnMouseUp = [](int B, int, double, double) { chkLMSNotch_MouseUp(B); };
    K.chkLMSAlgorithmB->OnClick = [] { chkLMSAlgorithmB_Click(); };
    K.chkLMSNormaliseGain->OnClick = [] { chkLMSNormaliseGain_Click(); };
    K.cmdLMSNotchAdjustDefaults->OnClick = [] { cmdLMSNotchAdjustDefaults_Click(); };
    K.cmdLMSNotchAdjustQuit->OnClick = [] { cmdLMSNotchAdjustQuit_Click(); };
    K.lblLMSNotchAdjustDismiss->OnClick = [] { lblLMSNotchAdjustDismiss_Click(); };
    K.sldNoiseReducer->OnChange = [] { sldNoiseReducer_Change(); };
    K.sldNoiseReducer->OnMouseDown = [](int B, int, double, double) { sldNoiseReducer_MouseDown(B); };
    K.sldNBlanker->OnChange = [] { sldNBlanker_Change(); };
    K.sldNBlanker->OnMouseDown = [](int B, int, double, double) { sldNBlanker_MouseDown(B); };
    // The casts give both list entries one type, without which the braced list would not compile.
    // The picture and the label on it drag the panel alike.
    for (ui::Control* Strip : {static_cast<ui::Control*>(K.picLMSNotchAdjustCaption),
                               static_cast<ui::Control*>(K.lblLMSNotchAdjustCaption)}) {
        Strip->OnMouseDown = [](int, int, double X, double Y) { LMSPanelCaption_MouseDown(X, Y); };
        Strip->OnMouseMove = [](int, int, double X, double Y) { LMSPanelCaption_MouseMove(X, Y); };
        Strip->OnMouseUp = [](int, int, double, double) { LMSPanelCaption_MouseUp(); };
    }
    // Newly connected controls have not been placed yet, so the first opening puts the panel
    // beside its box again.
    PlacedByNotch = PlacedByReducer = false;
}

}  // namespace detail

}  // namespace ReceiverControls
