// The spectrum panel's controls, and the mouse and keys over the view and the tuning strip.
#include <algorithm>
#include <cmath>
#include <string>

#include "controls/ReceiverControls.h"
#include "frame/FiltersChanged.h"
#include "frame/core/Convert.h"
#include "frame/core/Format.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "mainwindow/frmMain.h"
#include "spectrum/MouseOverS.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/clsSpectrumAnalyser.h"

namespace {

// Connects the spectrum panel and the mouse and keys over the view to Analyser, the VFO and the
// RIT offset. The readouts share the CtlArray table, where an entry holds a value, its format, its
// control and a handler; code here writes the value first and then runs the handler or redraws.
// View mode and signal source are chosen separately, and together they decide whether the tuning
// strip shows. ScopeCursor leaves the frequency under the cursor in the pictures' tags, where
// ScopeMouseDown picks it up for tuning. Right clicks on the view are passed on to ScopeStripDrag,
// which moves the RIT.
constexpr int KeyLeft = 37, KeyRight = 39;
constexpr int QuickTuneTickMs = 5;

bool Ticked(const ui::CheckBox& Box) { return Box.Value() == ui::CheckBox::vbChecked; }
int CheckValue(bool On) { return On ? ui::CheckBox::vbChecked : ui::CheckBox::vbUnchecked; }

void RunHandler(int Index) {
    // Runs a copy, so the function stays alive even if the handler replaces its own table entry.
    // An entry with no handler is skipped.
    const std::function<void()> H = CtlArray[static_cast<size_t>(Index)].Handler;
    if (H) H();
}

// The readout back to its default: its caption too where Caption says so.
void RestoreDefault(int Index, bool Caption) {
    // The default is stored before the handler runs, so the handler finds it in the entry. An
    // entry without a control only misses the caption.
    CtlArrayEntry& E = CtlArray[static_cast<size_t>(Index)];
    E.Value = E.Default;
    if (Caption && E.Control) E.Control->SetCaption(Format(E.Value, E.Format));
    RunHandler(Index);
}

}  // namespace

// Analyser is tested when a click arrives and not here, so the panel can be wired before there is
// an analyser.
void frmMain::WireScopePanel() {
    frmMainControls& K = *C;
    K.chkChn1On.OnClick = [this] {
        if (Analyser) Analyser->LetChn1Enabled(Ticked(C->chkChn1On));
    };
    K.chkChn2On.OnClick = [this] {
        if (Analyser) Analyser->LetChn2Enabled(Ticked(C->chkChn2On));
    };
    K.chkSpectrumAutoGain.OnClick = [this] {
        if (Analyser) Analyser->AutoGain = Ticked(C->chkSpectrumAutoGain);
    };
    K.chkLog.OnClick = [this] {
        if (!Analyser) return;
        const int V = C->chkLog.Value();
        // The box works in reverse: unticked means logarithmic, ticked means linear. A value that
        // is neither leaves the log mode as it is.
        if (V == ui::CheckBox::vbUnchecked) Analyser->LetLogMode(true);
        else if (V == ui::CheckBox::vbChecked) Analyser->LetLogMode(false);
        Analyser->Letmode(Analyser->mode());  // stores and applies the view's settings again
    };
    K.chkSmoothSpectrum.OnClick = [this] {
        if (!Analyser) return;
        // A ticked box means fast drawing, and smoothing is its opposite, so the smoothing readout
        // shows only while the box is clear.
        const bool Fast = Ticked(C->chkSmoothSpectrum);
        Analyser->SmoothSpectrum = !Fast;
        Analyser->LetFastMode(Fast);
        C->Readouts.lblSpectrumSmooth.SetVisible(!Fast);
    };
    K.chkTrigOn.OnClick = [this](int Index) { chkTrigOn_Click(Index); };
    K.optSpectrumSource.OnClick = [this](int Index) { optSpectrumSource_Click(Index); };

    // The panel's readouts: the right button (any button for the centre) restores a default.
    ReadoutPanel::Panel& R = K.Readouts;
    struct Restorer {
        ui::Label& Label;
        int Index;
        bool AnyButton;
        bool Caption;
    };
    const Restorer Restorers[] = {
        {R.lblScopeChn1Gain, 2, false, true},   {R.lblScopeChn1Shift, 3, false, true},
        {R.lblScopeChn2Gain, 4, false, true},   {R.lblScopeChn2Shift, 5, false, true},
        {R.lblY1Bright, lblY1BrightIndex, false, true}, {R.lblY2Bright, lblY2BrightIndex, false, true},
        {R.lblScopeXWidth, 6, false, false},    {R.lblSpectrumSmooth, lblSpectrumSmoothIndex, false, false},
        {R.lblFrameRate, lblFrameRateIndex, false, false}, {R.lblScopeXCentre, 15, true, false},
    };
    for (const Restorer& T : Restorers) {
        // The fields are copied into the handler because the Restorers table is local and gone by
        // the time a button is pressed.
        T.Label.OnMouseDown = [Index = T.Index, Any = T.AnyButton, Caption = T.Caption](int Button, int, double, double) {
            if (Any || Button == 2) RestoreDefault(Index, Caption);
        };
    }
}

// Switches the view in a fixed order: the analyser changes mode, the controls that depend on the
// mode are hidden, the chosen view's controls are shown, and then the values are read back from
// the analyser. Letmode has to come first, or the panel would be filled from the previous view.
// ScopeModeBusy drops calls that arrive while the boxes are being set.
void frmMain::chkScopeMode_Click(int Index) {
    if (ScopeModeBusy || !C || !Analyser) return;
    ScopeModeBusy = true;
    frmMainControls& K = *C;
    clsSpectrumAnalyser& A = *Analyser;
    A.Letmode(Index);
    // Everything that depends on the mode is hidden first, and each branch shows its own. A
    // control shown in just one view must be in this list too, or it would linger after a switch.
    for (ui::Control* Ctl : std::initializer_list<ui::Control*>{
             &K.frScopeSweep, &K.frScopeYMode, &K.chkTrigOn.Item(1), &K.chkTrigOn.Item(2), &K.lblScopeCtl.Item(2),
             &K.lblScopeCtl.Item(3), &K.chkScopeShowFilters, &K.chkChn1On, &K.chkChn2On, &K.Readouts.lblScopeXCentre,
             &K.lblScopeCtl.Item(7)})
        Ctl->SetVisible(false);
    // Makes the boxes act as one choice: a click on the box already ticked leaves it ticked.
    for (int I : K.chkScopeMode.Indexes()) K.chkScopeMode.Item(I).SetValue(CheckValue(I == Index));
    K.picSldScopeTune.SetVisible(false);
    if (Index == 0) {
        for (ui::Control* Ctl : std::initializer_list<ui::Control*>{&K.chkChn1On, &K.chkChn2On, &K.frScopeYMode, &K.frScopeSweep})
            Ctl->SetVisible(true);
        K.frScopeSweep.SetCaption("Sweep");
        K.lblScopeCtl.Item(6).SetCaption("Hz/Div");
        // Entry 6 is the X-width readout. Its format changes with the unit, whole numbers for
        // Hz/Div and three decimals for ms/Div, and is set before lblScopeXWidth_Wheel runs at the
        // end.
        CtlArray[6].Format = "#,###";
        for (ui::Control* Ctl : std::initializer_list<ui::Control*>{&K.chkScopeShowFilters, &K.Readouts.lblScopeXCentre,
                                                                    &K.lblScopeCtl.Item(7)})
            Ctl->SetVisible(true);
        K.frScopeYMode.SetEnabled(true);
        K.frScopeYMode.SetVisible(true);
        // The same rule as in optSpectrumSource_Click: the tuning strip belongs to mode 0 with
        // source 0 or 1.
        if (SpectrumSource == 0 || SpectrumSource == 1) K.picSldScopeTune.SetVisible(true);
    } else {
        if (Index == 1) {
            for (ui::Control* Ctl : std::initializer_list<ui::Control*>{&K.chkChn1On, &K.chkChn2On, &K.frScopeSweep,
                                                                        &K.frScopeYMode})
                Ctl->SetVisible(true);
            K.frScopeSweep.SetCaption("Timebase");
            K.lblScopeCtl.Item(6).SetCaption("ms/Div");
            CtlArray[6].Format = "0.000";
            K.chkTrigOn.Item(1).SetVisible(true);
            K.chkTrigOn.Item(2).SetVisible(true);
            K.lblScopeCtl.Item(2).SetVisible(true);
        } else {
            K.frScopeYMode.SetVisible(true);
            K.lblScopeCtl.Item(2).SetVisible(true);
        }
        // The time and phase views always draw fast and linear.
        K.lblScopeCtl.Item(3).SetVisible(true);
        A.LetFastMode(true);
        A.LetLogMode(false);
        K.chkSmoothSpectrum.SetValue(ui::CheckBox::vbChecked);
        K.chkLog.SetValue(ui::CheckBox::vbChecked);
        // This comes after both branches, so the Y-mode frame ends up hidden here whatever they
        // showed.
        K.frScopeYMode.SetEnabled(false);
        K.frScopeYMode.SetVisible(false);
    }
    // From here on the panel follows the analyser's own state, not what the controls held before.
    K.chkChn1On.SetValue(CheckValue(A.Chn1Enabled()));
    K.chkTrigOn.Item(1).SetValue(CheckValue(A.Chn1Trig()));
    K.chkLog.SetValue(CheckValue(!A.LogMode()));
    K.chkSmoothSpectrum.SetValue(CheckValue(A.FastMode()));
    // Stores and shows a value without running the entry's handler, unlike RestoreDefault. Where
    // more is needed, the matching wheel function is called after it.
    auto Show = [](int Entry, float Value) {
        CtlArrayEntry& E = CtlArray[static_cast<size_t>(Entry)];
        E.Value = Value;
        if (E.Control) E.Control->SetCaption(Format(E.Value, E.Format));
    };
    Show(2, A.Chn1Gain());
    Show(3, A.Chn1Shift());
    MouseOverS::lblScopeChn1Shift_Wheel();
    K.chkChn2On.SetValue(CheckValue(A.Chn2Enabled()));
    K.chkTrigOn.Item(2).SetValue(CheckValue(A.Chn2Trig()));
    Show(4, A.Chn2Gain());
    Show(5, A.Chn2Shift());
    MouseOverS::lblScopeChn2Shift_Wheel();
    MouseOverS::ApplyScopeView();
    MouseOverS::lblScopeXWidth_Wheel();
    ScopeModeBusy = false;
}

void frmMain::chkTrigOn_Click(int Index) {
    if (TriggerBusy || !C) return;
    TriggerBusy = true;
    // Exactly the clicked box ends up ticked, even if the click had just cleared it. TriggerBusy
    // keeps these changes from entering the handler again.
    for (int I : C->chkTrigOn.Indexes()) C->chkTrigOn.Item(I).SetValue(CheckValue(I == Index));
    if (Analyser) Analyser->LetTriggerChn(static_cast<int16_t>(Index));
    TriggerBusy = false;
}

// Sets the frequency range the analyser shows for a source, then the markers that go with it.
// SpectrumSource is remembered because chkScopeMode_Click needs it to decide about the strip.
void frmMain::optSpectrumSource_Click(int Index) {
    if (!C || !Analyser) return;
    frmMainControls& K = *C;
    clsSpectrumAnalyser& A = *Analyser;
    const int32_t Rate = PublicConstants::SampleRate;
    SpectrumSource = Index;
    if (Index == 0 || Index == 1 || Index == 2 || Index == 4) {
        A.FStart = 0;
        A.FEnd = 2 * PublicConstants::IFOffset;
        A.ReverseSpectrum = HiSideLoFlag;
        const double Tuned = ReceiverObjects::VFO ? ReceiverObjects::VFO->TunedFrequency() / 10.0 : 0.0;
        // Puts the tuned frequency in the middle of the range. TunedFrequency is in tenths of a
        // hertz, hence the division by 10. With a range 24000 wide, no LO error and 7100000 Hz
        // tuned, the left edge is 7088000. A value CLng can't convert gives 0.
        A.FOffset = CLng(Tuned + LOErrorOnScale() - (A.FEnd - A.FStart) / 2.0).value_or(0);
        const bool Complex = Index == 1 && IQInput;
        // Overrides the HiSideLoFlag setting made above, so this must stay after it.
        if (Complex) A.ReverseSpectrum = false;
        A.LetIQMode(Complex);
        // The complex view uses the whole sampling rate and the others half of it: a rate of 48000
        // gives 48 or 24.
        const std::string Khz = Str((Complex ? Rate : Rate / 2) / 1000);
        K.cmdTune24Down.SetToolTipText("Tune Down -" + Khz + " KHz");
        K.cmdTune24Up.SetToolTipText("Tune Up +" + Khz + " KHz");
    } else if (Index == 3) {
        A.FStart = 0;
        A.FEnd = A.FSampling / 8;
        A.ReverseSpectrum = true;
        // A zero offset marks this as an audio view: ScopeCursor then shows a plain frequency, and
        // ScopeMouseDown ignores clicks.
        A.FOffset = 0;
    }
    // Strip, filter and RIT line are all switched off first, so a source without them can't
    // inherit them from the one before.
    K.picSldScopeTune.SetVisible(false);
    A.LetShowFilter(false);
    A.LetShowRITLine(false);
    if (A.mode() == 0 && (Index == 0 || Index == 1)) {
        K.picSldScopeTune.SetVisible(true);
        if (Ticked(K.chkScopeShowFilters)) A.LetShowFilter(true);
        A.LetShowRITLine(true);
    }
    // Gives the strip the same width in hertz as the spectrum. ScopeStripDrag relies on this when
    // it takes X as a frequency. A width of zero is never set as the scale.
    if (A.SpectrumWidth > 0) K.picSldScopeTune.SetScaleWidth(A.SpectrumWidth);
    MouseOverS::lblScopeXWidth_Wheel();
    MouseOverS::ApplyScopeView();
    PublicVars::SetFiltersChanged(true);
}

// ---- The view and the tuning strip ----

void frmMain::WireScopeMouse() {
    frmMainControls& K = *C;
    K.picScope.Item(0).OnMouseMove = [this](int, int, double X, double Y) { ScopeCursor(0, X, Y); };
    K.picScope.Item(1).OnMouseMove = [this](int, int, double X, double Y) { ScopeCursor(1, X, Y); };
    for (int I = 0; I < 2; ++I) {
        ui::PictureBox& P = K.picScope.Item(I);
        P.OnMouseDown = [this](int Button, int Shift, double X, double Y) { ScopeMouseDown(Button, Shift, X, Y); };
        P.OnMouseUp = [this](int Button, int Shift, double X, double Y) {
            // Repeating the right-button action on release puts the RIT where the button was let
            // go, not just where it went down.
            if (Button == 2) ScopeMouseDown(Button, Shift, X, Y);
        };
        P.OnKeyDown = [this](int KeyCode, int) {
            clsVFO* V = ReceiverObjects::VFO.get();
            if ((KeyCode == KeyLeft || KeyCode == KeyRight) && V) {
                // An arrow key only leaves a request and its step. The flags are set before
                // tmrTune is started below, so they are ready at its first tick.
                TuneDownRequest = KeyCode == KeyLeft;
                TuneUpRequest = KeyCode == KeyRight;
                TuneRequestStep = static_cast<float>(V->TuneStep());
                V->LetTuneStepLSD(V->TuneStep());
            }
            if (C) C->tmrTune.SetInterval(QuickTuneTickMs);
        };
    }
    K.picSldScopeTune.OnMouseMove = [this](int Button, int Shift, double X, double Y) { ScopeStripDrag(Button, Shift, X, Y); };
    K.picSldScopeTune.OnMouseDown = [this](int Button, int, double, double) {
        if (Button != 2) return;
        ReceiverControls::lblBFO_MouseDown(2);
        // Read after lblBFO_MouseDown, so that a change of RITOffset made there reaches the
        // strip's entry before the marker is redrawn.
        CtlArray[picSldScopeTuneIndex].Value = static_cast<float>(RITOffset);
        if (Analyser) Analyser->UpdateShpScopeTune();
    };
    K.picScopeContainer.OnMouseMove = [this](int, int, double, double) {
        // Here the mouse is outside the view, so the frequency labels beside the cursor are taken
        // away.
        for (int I : C->lblSpectrumFreq.Indexes()) C->lblSpectrumFreq.Item(I).SetVisible(false);
        UnFocusFrames();
        UnhighlightReadout(0);
    };
    K.picScopeCtls.OnMouseMove = [this](int, int, double, double) { UnhighlightReadout(0); };
    K.imgAreaScope.OnMouseMove = [this](int, int, double, double) {
        DarkenControls();
        for (int I : C->lblSpectrumFreq.Indexes()) C->lblSpectrumFreq.Item(I).SetVisible(false);
    };
}

// The frequency under the cursor, in the label beside it and in the pictures' tags.
void frmMain::ScopeCursor(int Index, double X, double Y) {
    UnFocusFrames();
    if (!C || !Analyser) return;
    frmMainControls& K = *C;
    clsSpectrumAnalyser& A = *Analyser;
    ui::PictureBox& Pic = K.picScope.Item(Index);
    Pic.SetFocus();
    double StepHz = 0;
    clsVFO* V = ReceiverObjects::VFO.get();
    if (ScrollWheelEnableOverScope) {
        HotReadout = PicScopeIndex;
        // The step follows the height: 0 at the top edge to 1000 Hz at the bottom.
        const double H = std::fabs(Pic.ScaleHeight());
        // Works whichever way the scale runs. With ScaleTop 100 and ScaleHeight -100, Y at 75 is a
        // quarter of the way down, and the step becomes 300 Hz. The clamp holds positions outside
        // the picture to its edges, and a height of zero counts as the top.
        const double Fraction = H > 0 ? std::clamp((Pic.ScaleTop() - Y) / H * (Pic.ScaleHeight() < 0 ? 1.0 : -1.0), 0.0, 1.0) : 0.0;
        StepHz = 100.0 * std::floor(10.0 * Fraction + 0.5);
        // Near the top edge the step would round to 0, which would tune nowhere, so 10 Hz is the
        // least.
        if (StepHz < 10) StepHz = 10;
        CtlArray[PicScopeIndex].ValueText = Str(StepHz);
        if (V) {
            // The VFO takes its step in tenths of a hertz, so 300 Hz is passed as 3000. The
            // request step is then read back from the VFO, so both hold the same value.
            V->LetTuneStep(StepHz * 10.0);
            TuneRequestStep = static_cast<float>(V->TuneStep());
            V->LetTuneStepLSD(V->TuneStep());
        }
    } else {
        HotReadout = 0;
    }
    double F = 0;
    const char* Pattern = "###0";
    const bool Rf = A.FOffset > A.FSampling;
    if (A.IQMode() && Rf) {
        // Scales X to hertz, adds the shift of the shown bins and then the offset. With a width of
        // 48000 over 480 pixels, X 240 gives 24000; 100 Hz bins and StopBin 500 take off 2000; an
        // offset of 7076000 makes 7098000.
        F = A.SpectrumWidth * X / std::max(1, A.ScreenWidth) + A.HzPerBin() * (A.ScreenWidth - A.StopBin()) + A.FOffset;
        Pattern = "#0 000 000";
    } else if (Rf) {
        F = A.HzPerBin() * X + 0.5 + A.FOffset;
        Pattern = "#0 000 000";
    } else {
        F = A.HzPerBin() * X + 0.5;
    }
    // The tag holds the number without its display format, so that ScopeMouseDown can convert it
    // back. Both pictures get it, because the click handler reads the first one whichever was
    // clicked.
    K.picScope.Item(0).Tag = Str(F);
    K.picScope.Item(1).Tag = K.picScope.Item(0).Tag;
    std::string Text = Format(F, Pattern);
    if (ScrollWheelEnableOverScope) Text += " : " + Format(StepHz, "###0");
    // The label's place in twips inside the picture, from the picture's scale.
    ui::PictureBox& First = K.picScope.Item(0);
    ui::Label& Label0 = K.lblSpectrumFreq.Item(0);
    auto ToTwipsX = [&](double U) { return (U - First.ScaleLeft()) / First.ScaleWidth() * First.Width(); };
    auto ToTwipsY = [&](double U) { return (U - First.ScaleTop()) / First.ScaleHeight() * First.Height(); };
    // Keeps the label 17 scale units to the right of the cursor, converted to the picture's own
    // measure. The limit below stops it at the right edge.
    double Left = ToTwipsX(X) + 17 * First.Width() / std::max(1.0, std::fabs(First.ScaleWidth()));
    const double MaxLeft = First.Width() - Label0.Width();
    if (Left > MaxLeft) Left = MaxLeft;
    const double Top = ToTwipsY(Y + First.ScaleHeight() / 256);
    for (int I : K.lblSpectrumFreq.Indexes()) {
        ui::Label& L = K.lblSpectrumFreq.Item(I);
        L.Move(static_cast<int>(std::lround(Left)), static_cast<int>(std::lround(Top)));
        L.SetCaption(Text);
        // Both labels are moved and captioned, but only the one in the picture under the cursor
        // may show.
        L.SetVisible(I == Index && !A.HideFreqToolTip());
    }
}

void frmMain::ScopeMouseDown(int Button, int Shift, double X, double Y) {
    if (!C || !Analyser) return;
    clsSpectrumAnalyser& A = *Analyser;
    if (A.FOffset <= A.FSampling) return;  // an audio view
    frmMainControls& K = *C;
    if (Button == 1) {
        // A click with no read-out before it tunes to the frequency at the click.
        const auto Read = ToDouble(K.picScope.Item(0).Tag);
        // ScopeCursor fills the tag when it holds no number yet; otherwise the last cursor reading
        // is used and this click's X is not.
        if (!Read) ScopeCursor(0, X, Y);
        const double V = ToDouble(K.picScope.Item(0).Tag).value_or(0.0);
        // Rounds to the nearest kHz and converts to tenths of a hertz in one step: 7098400 becomes
        // 7098 and then 70980000. If CLng can't convert the result, the tuning stays as it is.
        if (auto Tuned = CLng(std::floor(V / 1000.0 + 0.5) * 10000.0); Tuned && ReceiverObjects::VFO)
            ReceiverObjects::VFO->LetTunedFrequency(*Tuned);
    } else if (Button == 2) {
        const double Xr = std::floor(X + 0.5);
        // Turns the pixel into the strip's hertz: with a ScreenWidth of 479 and a spectrum 24000
        // wide, pixel 240 gives 12000.
        const double D = Xr * A.SpectrumWidth / (A.ScreenWidth + 1.0);
        double P = K.picSldScopeTune.ScaleLeft() + D;
        // In demodulation modes 1 and 2 ScopeStripDrag moves the position by half the marker's
        // width. The opposite shift made here cancels that, so the RIT lands on the clicked
        // frequency.
        if (CurDemodMode == 1) P += K.shpScopeTune.Width() / 2;
        if (CurDemodMode == 2) P -= K.shpScopeTune.Width() / 2;
        // Passed on as button 1, because ScopeStripDrag moves the RIT for no other button.
        ScopeStripDrag(1, Shift, P, Y);
    }
}

// The RIT marker follows a left drag on the strip.
void frmMain::ScopeStripDrag(int Button, int, double X, double) {
    if (!C || !Analyser) return;
    DarkenControls();
    int16_t Strip = picSldScopeTuneIndex;
    HighlightReadout(Strip);
    // Without the left button the strip is only highlighted. Positions left of zero are ignored,
    // so the RIT keeps its last value.
    if (Button != 1 || X < 0) return;
    clsSpectrumAnalyser& A = *Analyser;
    frmMainControls& K = *C;
    // The shift of the shown bins in hertz, used only in modes 1 and 2. In other modes X is taken
    // as the RIT directly.
    const double B = A.HzPerBin() * (A.ScreenWidth - A.StopBin() - 1.0);
    const double HalfMarker = K.shpScopeTune.Width() / 2;
    double Rit = X;
    if (CurDemodMode == 1) Rit = X - K.picSldScopeTune.ScaleLeft() + B - HalfMarker;
    if (CurDemodMode == 2) Rit = X - K.picSldScopeTune.ScaleLeft() + B + HalfMarker;
    const auto Rounded = CLng(Rit);
    if (!Rounded) return;
    RITOffset = *Rounded;
    const int32_t Rate = PublicConstants::SampleRate;
    // Takes the BFO from the RIT by removing the LO correction and a quarter of the rate: at 48000
    // with no correction, 12500 gives 500. With the upper IQ half selected another half rate comes
    // off, so 36500 also gives 500.
    int32_t Bfo = RITOffset - LOCorrectionOnRIT() - Rate / 4;
    if (A.IQMode() && IQSelectUpper) Bfo -= Rate / 2;
    CtlArray[lblBFOIndex].Value = static_cast<float>(Bfo);
    MouseOverS::lblBFO_Wheel();
    // Written after lblBFO_Wheel, so the strip's entry and the marker follow RITOffset as it
    // stands after that call.
    CtlArray[picSldScopeTuneIndex].Value = static_cast<float>(RITOffset);
    A.UpdateShpScopeTune();
}
