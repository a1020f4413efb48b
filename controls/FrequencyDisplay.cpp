#include "controls/FrequencyDisplay.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "controls/modBandPlan.h"
#include "frame/FiltersChanged.h"
#include "frame/core/Convert.h"
#include "frame/core/Format.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Units.h"
#include "spectrum/MouseOverS.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/TuningNow.h"

namespace FrequencyDisplay {

namespace {

constexpr int StepDigits = 9;
constexpr uint32_t SwitchOnColour = ui::RGB(192, 0, 0), SwitchOffColour = ui::RGB(255, 0, 0);

// The window state of the display; all of it starts at 0 or empty with each load.
struct State {
    explicit State(const Controls& Given) : K(Given) {}
    Controls K;
    std::string LastShown;
    int32_t Hovered = 0;
    int32_t Marked = 0;
    int32_t LastClicked = 0;
    int32_t StepPosition = 0;
    bool OpeningSteps = false;  // the step list is being set to the step in force
};
std::unique_ptr<State> S;

clsVFO* TuningCore() { return ReceiverObjects::VFO.get(); }

uint32_t FocusColour() { return static_cast<uint32_t>(CtlArray[lbl7SegIndex].FocusColour); }
uint32_t NormalColour() { return static_cast<uint32_t>(CtlArray[lbl7SegIndex].NormalColour); }

ui::Label* Digit(int32_t I) { return S ? S->K.lbl7Seg.Find(I) : nullptr; }

bool Ticked(const ui::CheckBox& Box) { return Box.Value() == ui::CheckBox::vbChecked; }

// A number as the general number form writes it: no trailing zeros, "." as the point.
std::string General(double Value) {
    std::ostringstream Out;
    Out.imbue(std::locale::classic());
    Out.precision(15);
    Out << Value;
    return Out.str();
}

void PlaceMarker(int32_t I) {
    ui::Label* L = Digit(I);
    if (!L) return;
    ui::Shape& M = S->K.shpTuneStep;
    M.Move(L->Left() - 20, L->Top() + 150, L->Width() + 40, L->Height() - 150);
    M.SetBorderColor(FocusColour());
    M.SetVisible(true);
}

struct ListStep {
    int32_t Digit;
    float Divisor;
};
// The digit of the largest power of ten not above the step (0.1 Hz) and that power, which the
// step is divided by for the multiplier. A step that is one digit's unit thus reads and is
// marked as a click on that digit shows it ("1 KHz" as "x 1 KHz" on the kHz digit).
ListStep ListStepFor(int32_t Step) {
    ListStep D{8, 1};
    while (D.Digit > 0 && D.Divisor * 10 <= static_cast<float>(Step)) {
        --D.Digit;
        D.Divisor *= 10;
    }
    return D;
}

void ShowLock() {
    if (S && TuningCore()) S->K.imgTuneStepLock.SetVisible(TuningCore()->TuneStepLock);
}

}  // namespace

std::string StepCaption(int32_t DigitIndex, double Step) {
    if (DigitIndex <= 1) return "x " + General(std::trunc(Step / 10000000.0)) + " MHz";
    if (DigitIndex <= 4) return "x " + General(Step / 10000.0) + " KHz";
    if (DigitIndex <= 7) return "x " + General(Step / 10.0) + " Hz";
    return "x " + General(Step) + " dHz";
}

void Install(const Controls& C) {
    S = std::make_unique<State>(C);
    Controls& K = S->K;
    for (int I = 0; I < StepDigits; ++I) {
        ui::Label* L = K.lbl7Seg.Find(I);
        if (!L) continue;
        L->OnMouseMove = [I](int, int, double, double) { lbl7Seg_MouseMove(I); };
        L->OnDblClick = [I] { lbl7Seg_Click(I); };
        L->OnMouseDown = [I](int Button, int, double, double) {
            if (Button == 2) ShowVFOControlMenu(I);
        };
    }
    K.lbl7Seg.OnClick = [](int I) { lbl7Seg_Click(I); };
    K.lblScale.OnClick = [](int I) { lblScale_Click(I); };
    K.lblTuningRate.OnClick = [] { lblTuningRate_Click(); };
    K.lblTuningRate.OnMouseDown = [](int Button, int, double, double) {
        if (Button == 2) ShowTuningSteps(StepListPlace::BesideRate);
    };
    K.lblTuneDialRate.OnMouseDown = [](int Button, int, double, double) {
        if (Button == 2) ShowTuningSteps(StepListPlace::BesideDial);
    };
    K.imgTuneStepLock.OnDblClick = [] { imgTuneStepLock_DblClick(); };
    K.imgTuneStepLock.SetVisible(false);
    K.imgTuneStepLock.SetPicture(ui::StockImage::Padlock);
    K.cboTuningSteps.OnClick = [] { cboTuningSteps_Click(); };
    K.cboTuningSteps.OnKeyPress = [](int Key) {
        if (Key == 27 && S) S->K.cboTuningSteps.SetVisible(false);
    };
    K.cboTuningSteps.OnLostFocus = [] {
        if (S) S->K.cboTuningSteps.SetVisible(false);
    };
    K.chkTuneLo.OnClick = [] { chkTuneLo_Click(); };
    K.chkIQSelectUpper.OnClick = [] { chkIQSelectUpper_Click(); };
    K.chkFlipIQ.OnClick = [] { chkFlipIQ_Click(); };
    K.lbl7Seg100MHz.SetCaption("");
}

void Remove() { S.reset(); }

void Display7Seg(std::string& Text) {
    if (!S) return;
    if (Text == S->LastShown) return;
    S->LastShown = Text;
    for (char& Ch : Text) {
        if (Ch != '0') break;
        Ch = ' ';
    }
    // Laid from the right: the last character is the tenths, the one before the nine step
    // digits the hundreds of MHz.
    const int N = static_cast<int>(Text.size());
    auto CharacterFor = [&](int FromRight) {
        const int At = N - 1 - FromRight;
        return At >= 0 ? std::string(1, Text[static_cast<size_t>(At)]) : std::string();
    };
    for (int I = 0; I < StepDigits; ++I) {
        ui::Label* L = Digit(I);
        if (!L) continue;
        L->SetCaption(CharacterFor(StepDigits - 1 - I));
        L->Repaint();
    }
    const std::string Hundreds = CharacterFor(StepDigits);
    S->K.lbl7Seg100MHz.SetCaption(Hundreds == " " ? std::string() : Hundreds);
    S->K.lbl7Seg100MHz.Repaint();
    // The LO the radio reports it made, where it says so.
    const auto Osc = TuningNow().LOReadoutHz();
    S->K.lblStatsVal3.SetCaption(Osc ? Format(*Osc, "#0 000 000 Hz") : std::string());
}

void Display7SegInt32(int32_t& Frequency) {
    const int64_t Magnitude = std::llabs(static_cast<int64_t>(Frequency));
    std::string Digits = std::to_string(Magnitude);
    if (Digits.size() < StepDigits) Digits.insert(0, StepDigits - Digits.size(), '0');
    std::string Text = (Frequency < 0 ? "-" : "") + Digits;
    Display7Seg(Text);
}

void SetTuningStepDigit(int32_t& DigitIndex, float& Multiplier) {
    if (!S || DigitIndex < 0 || DigitIndex >= StepDigits) return;
    if (ui::Label* L = Digit(S->Marked)) L->SetForeColor(NormalColour());
    if (ui::Label* L = Digit(DigitIndex)) L->SetForeColor(FocusColour());
    clsVFO* V = TuningCore();
    if (V) {
        // A locked core keeps its step; the caption shows the step it has.
        V->LetTuneStep(std::pow(10.0, 8 - DigitIndex) * static_cast<double>(Multiplier));
        S->K.lblTuningRate.SetCaption(StepCaption(DigitIndex, V->TuneStep()));
    }
    S->Marked = DigitIndex;
    PlaceMarker(DigitIndex);
}

void SetTuningStepFromList(std::optional<int32_t> Position, bool Force) {
    clsVFO* V = TuningCore();
    if (!S || !V) return;
    if (Force) V->TuneStepLock = false;
    else if (V->TuneStepLock) return;
    const int32_t Upper = static_cast<int32_t>(TuningStepArray.size()) - 1;
    int32_t P = Position ? *Position : S->StepPosition + 1;
    if (P > Upper) P = 0;
    if (P < 0) P = Upper;
    S->StepPosition = P;
    if (Upper >= 0) {
        const int32_t Step = TuningStepArray[static_cast<size_t>(P)];
        V->LetTuneStepLSD(Step);
        ListStep D = ListStepFor(Step);
        float Multiplier = static_cast<float>(Step) / D.Divisor;
        SetTuningStepDigit(D.Digit, Multiplier);
    }
    V->TuneStepLock = true;
    // A locked step without the padlock leaves the user no way to see why hovering stopped
    // choosing steps, nor anything to double-click to unlock it.
    ShowLock();
}

void cboTuningSteps_Click() {
    if (!S || S->OpeningSteps) return;
    const int P = S->K.cboTuningSteps.ListIndex();
    if (P < 0 || P >= static_cast<int>(TuningStepArray.size())) return;
    auto& Plans = modBandPlan::BandPlans;
    // The window's load only shows the step in force; the user's choice alone goes into the
    // sub-band.
    if (!FormLoading && CurrentMainBandIndex >= 0 && static_cast<size_t>(CurrentMainBandIndex) < Plans.size()) {
        BandPlan& Plan = Plans[static_cast<size_t>(CurrentMainBandIndex)];
        if (Plan.ActiveSubBand >= 0 && static_cast<size_t>(Plan.ActiveSubBand) < Plan.SubBands.size()) {
            RadioSettings& R = Plan.SubBands[static_cast<size_t>(Plan.ActiveSubBand)].Settings;
            R.TuneStep = TuningStepArray[static_cast<size_t>(P)];
            R.Changed = true;
        }
    }
    SetTuningStepFromList(P, true);
}

void ShowTuningSteps(StepListPlace Place, int32_t DigitIndex) {
    if (!S) return;
    Controls& K = S->K;
    ui::ComboBox& List = K.cboTuningSteps;
    List.SetVisible(true);
    switch (Place) {
    case StepListPlace::BesideRate:
        List.Move(K.lblTuningRate.Left() - (List.Width() - K.lblTuningRate.Width()), K.lblTuningRate.Top());
        break;
    case StepListPlace::BesideDial: {
        // The dial sits in its panel; the list in the panel's frame.
        const int Left = K.picTuneDial.Left() + K.dialtuner.Left();
        const int Top = K.picTuneDial.Top() + K.dialtuner.Top();
        List.Move(Left, Top + K.dialtuner.Height() / 2 - List.Height() / 2);
        break;
    }
    case StepListPlace::UnderDigit:
        if (ui::Label* L = Digit(DigitIndex))
            List.Move(K.picFreqDisp.Left() + L->Left() - List.Width() / 2, L->Top() + K.picFreqDisp.Top() + L->Height());
        break;
    }
    // The list opens on the step in force, which the digits, the hover or a sub-band may
    // have changed since the list last chose one.
    if (const clsVFO* V = TuningCore()) {
        for (size_t I = 0; I < TuningStepArray.size(); ++I) {
            if (static_cast<double>(TuningStepArray[I]) != V->TuneStep()) continue;
            S->OpeningSteps = true;
            List.SetListIndex(static_cast<int>(I));
            S->OpeningSteps = false;
            break;
        }
    }
    List.SetBackColor(ui::vbButtonFace);
    List.SetForeColor(0);
    List.SetFocus();
}

void CloseTuningSteps() {
    if (S) S->K.cboTuningSteps.SetVisible(false);
}

void ShowVFOControlMenu(int32_t DigitIndex) {
    if (!S) return;
    // The menu's Tag carries the digit, as the window's own menu did.
    S->K.picFreqDisp.Tag = std::to_string(DigitIndex);
    const int Chosen = ui::PopupMenu("mnuVFOControl", {"Cancel", "-", "Set Tuning Rate", "Lock Tune Rate", "Unlock Tune rate"});
    if (Chosen >= 0) mnuVFOControlSub_Click(Chosen);
}

void mnuVFOControlSub_Click(int Index) {
    clsVFO* V = TuningCore();
    if (!S || !V) return;
    int32_t D = ToLong(S->K.picFreqDisp.Tag).value_or(0);
    switch (Index) {
    case 2:
        ShowTuningSteps(StepListPlace::UnderDigit, D);
        break;
    case 3: {
        V->TuneStepLock = false;
        TuneRateLocked = false;
        float One = 1;
        SetTuningStepDigit(D, One);
        V->TuneStepLock = true;
        TuneRateLocked = true;
        break;
    }
    case 4:
        TuneRateLocked = false;
        V->TuneStepLock = false;
        break;
    default:
        break;
    }
    ShowLock();
}

void lbl7Seg_MouseMove(int Index) {
    HotReadout = lbl7SegIndex;
    clsVFO* V = TuningCore();
    if (!S || !V || Index == S->Hovered || V->TuneStepLock || TuneRateLocked) return;
    if (ui::Label* L = Digit(S->Hovered)) L->SetForeColor(NormalColour());
    TuneRequestStep = static_cast<float>(std::pow(10.0, 8 - Index));
    TuneStepDigit = Index;
    int32_t D = Index;
    float One = 1;
    SetTuningStepDigit(D, One);
    S->Hovered = Index;
    if (ui::Label* L = Digit(Index)) L->SetForeColor(FocusColour());
    PlaceMarker(Index);
}

void lbl7Seg_Click(int Index) {
    clsVFO* V = TuningCore();
    if (!S || !V) return;
    bool NewLock = !V->TuneStepLock;
    if (Index != S->LastClicked) {
        NewLock = true;
        V->TuneStepLock = false;
        int32_t D = Index;
        float One = 1;
        SetTuningStepDigit(D, One);
    }
    S->LastClicked = Index;
    TuneRateLocked = NewLock;
    V->TuneStepLock = NewLock;
    S->K.imgTuneStepLock.SetVisible(NewLock);
}

void lblTuningRate_Click() {
    if (!S) return;
    ui::Label& L = S->K.lblTuningRate;
    if (TuneRateLocked) {
        TuneRateLocked = false;
        L.SetForeColor(FocusColour());
        L.SetToolTipText("Click to Lock Tuning Rate");
    } else {
        TuneRateLocked = true;
        L.SetForeColor(NormalColour());
        L.SetToolTipText("Click to Unlock Tuning Rate");
    }
}

void imgTuneStepLock_DblClick() {
    TuneRateLocked = false;
    if (clsVFO* V = TuningCore()) V->TuneStepLock = false;
    if (S) S->K.imgTuneStepLock.SetVisible(false);
}

void lblScale_Click(int Index) {
    clsVFO* V = TuningCore();
    if (!S || !V || Index < 0 || Index > 2) return;
    std::string Text = V->FormattedTunedFreq();
    // Counted from the right: the tenths, then the Hz, kHz and MHz groups; "MHz" clears
    // every digit left of the kHz group.
    const int N = static_cast<int>(Text.size());
    int From = 0, To = 0;  // character positions, To excluded
    if (Index == 2) From = N - 4, To = N - 1;
    if (Index == 1) From = N - 7, To = N - 4;
    if (Index == 0) From = 0, To = N - 7;
    for (int I = std::max(From, 0); I < To; ++I) Text[static_cast<size_t>(I)] = '0';
    int64_t Value = 0;
    for (char Ch : Text)
        if (Ch >= '0' && Ch <= '9') Value = Value * 10 + (Ch - '0');
    if (Value <= INT32_MAX) V->LetTunedFrequency(static_cast<int32_t>(Value));
    std::string Shown = V->FormattedTunedFreq();
    Display7Seg(Shown);
}

void chkTuneLo_Click() {
    if (!S) return;
    clsVFO* V = TuningCore();
    const bool Low = Ticked(S->K.chkTuneLo);
    S->K.chkTuneLo.SetForeColor(Low ? SwitchOnColour : SwitchOffColour);
    if (V) V->HiSideLo = !Low;
    HiSideLoFlag = !Low;
    MouseOverS::lblBFO_Wheel();
    PublicVars::SetFiltersChanged(true);
    if (V) {
        V->LetTunedFrequency(V->TunedFrequency());
        std::string Shown = V->FormattedTunedFreq();
        Display7Seg(Shown);
    }
    MouseOverS::lblNotchC_Wheel();
}

void chkIQSelectUpper_Click() {
    if (!S || VFOControl || !IQInput) return;
    const bool Upper = Ticked(S->K.chkIQSelectUpper);
    S->K.chkIQSelectUpper.SetForeColor(Upper ? SwitchOnColour : SwitchOffColour);
    IQSelectUpper = Upper;
}

void chkFlipIQ_Click() {
    if (S) FlipIQ = Ticked(S->K.chkFlipIQ);
}

}  // namespace FrequencyDisplay
