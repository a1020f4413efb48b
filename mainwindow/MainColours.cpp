// The main window's colour scheme, the frame under the mouse and the readout under the
// mouse: the one the wheel and the keys adjust.
#include <cctype>
#include <string>

#include "controls/frmPresetDesc.h"
#include "frame/core/PublicFuncs.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "mainwindow/frmMain.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/clsSpectrumAnalyser.h"

namespace {

// Scheme colours are signed and controls take unsigned ones; the cast keeps the bit pattern.
uint32_t Colour(int32_t C) { return static_cast<uint32_t>(C); }

std::string Lower(std::string Text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold beyond ASCII.
    for (char& Ch : Text) Ch = static_cast<char>(std::tolower(static_cast<unsigned char>(Ch)));
    return Text;
}

// Every control of a container and of the frames and pictures inside it, in creation order.
template <class Fn>
void ForEachControl(const ui::Container& In, const Fn& Visit) {
    for (ui::Control* C : In.Controls()) {
        Visit(*C);
        // A container is visited before its contents, and controls without contents end the
        // recursion.
        if (const auto* Inner = dynamic_cast<const ui::Container*>(C)) ForEachControl(*Inner, Visit);
    }
}

}  // namespace

// Works from the general to the particular: a pass over all controls colours them by type, then
// the lines below it overwrite single controls. Moving an override above the pass would lose it.
// Before the controls exist the call does nothing.
void frmMain::ReColour() {
    if (!C) return;
    const auto& S = PublicVars::SDRColourSchemes;
    const uint32_t Back = BackColor();
    // The first matching type decides, and a control of none of these types keeps its colours.
    ForEachControl(*this, [&](ui::Control& Ctl) {
        if (dynamic_cast<ui::Frame*>(&Ctl)) {
            Ctl.SetBackColor(Back);
            Ctl.SetForeColor(Colour(S.FrameNormal));
        } else if (dynamic_cast<ui::Label*>(&Ctl) || dynamic_cast<ui::OptionButton*>(&Ctl) ||
                   dynamic_cast<ui::CheckBox*>(&Ctl)) {
            Ctl.SetBackColor(Back);
            Ctl.SetForeColor(Colour(S.Label));
        } else if (dynamic_cast<ui::ComboBox*>(&Ctl)) {
            // On the window's background the box's own black text would not show.
            Ctl.SetBackColor(Back);
            Ctl.SetForeColor(Colour(S.Label));
        } else if (dynamic_cast<ui::TextBox*>(&Ctl) || dynamic_cast<ui::Shape*>(&Ctl)) {
            Ctl.SetBackColor(Back);
        } else if (dynamic_cast<ui::PictureBox*>(&Ctl)) {
            // These keep their own colours.
            const std::string Name = Lower(Ctl.Name());
            if (Name != "picfkeyscaption" && Name != "picsldscopetune" && Name != "piclmsnotchadjustcaption") {
                // A new background clears the picture, as it always did.
                Ctl.SetBackColor(Back);
                static_cast<ui::PictureBox&>(Ctl).Cls();
            }
        }
    });
    frmMainControls& K = *C;
    K.picTuneDial.SetBackColor(K.Readouts.dialtuner.BackColor());

    // Entry 0 is left out, since index 0 stands for no readout. E.Control may be null for an entry
    // without a control.
    for (int I = 1; I < CtlArrayCount; ++I) {
        CtlArrayEntry& E = CtlArray[static_cast<size_t>(I)];
        E.FocusColour = S.ScrollableLabelFocus;
        E.NormalColour = S.ScrollableLabelNormal;
        if (E.Control) E.Control->SetForeColor(Colour(E.NormalColour));
    }
    // The frequency display belongs to entry 1 and follows the tuning colour. This has to come
    // after the loop, which has just given entry 1 the ordinary readout colours.
    CtlArray[1].NormalColour = PublicFuncs::ShadeColour(S.Tuning, 85);
    CtlArray[1].FocusColour = S.Tuning;
    for (int I : K.lbl7Seg.Indexes()) K.lbl7Seg.Item(I).SetForeColor(Colour(CtlArray[1].NormalColour));
    K.lbl7Seg100MHz.SetForeColor(Colour(CtlArray[1].NormalColour));
    const uint32_t Point = Colour(PublicFuncs::ShadeColour(S.Tuning, 50));
    for (int I : K.shpDP.Indexes()) {
        ui::Shape& Dp = K.shpDP.Item(I);
        Dp.SetFillColor(Point);
        Dp.SetBorderColor(Point);
        Dp.SetBackColor(Point);
        Dp.SetFillStyle(ui::Shape::FillSolid);
    }
    for (int I : K.lblScale.Indexes()) K.lblScale.Item(I).SetForeColor(Colour(PublicFuncs::ShadeColour(S.Tuning, 75)));

    // The list's type is spelled out because its members are pointers to different control
    // classes, from which no common type could be deduced.
    for (ui::Control* Ctl : std::initializer_list<ui::Control*>{&K.lblTuningRate, &K.chkTuneLo, &K.Readouts.lblBFO,
                                                                &K.lblBFODesc, &K.lbllblTinySCR})
        Ctl->SetForeColor(Colour(S.Tuning));
    K.lblTuneDialRate.SetForeColor(0);
    K.lblClock.SetForeColor(Colour(PublicFuncs::ShadeColour(S.Tuning, 75)));
    K.lblRecordSize.SetForeColor(Colour(S.ScrollableLabelFocus));
    K.lblRecordTime.SetForeColor(Colour(S.ScrollableLabelFocus));
    K.optPwr.Item(0).SetForeColor(0x00FF00);
    K.optPwr.Item(1).SetForeColor(0x0000FF);
    K.optPwr.Item(2).SetForeColor(0x00FFFF);
    // Without an analyser the picture keeps the background from the general pass. The second
    // picture copies the first, so the two match in either case.
    if (Analyser) K.picScope.Item(0).SetBackColor(Colour(Analyser->ScopeBackColour()));
    K.picScope.Item(1).SetBackColor(K.picScope.Item(0).BackColor());
    K.picSmeter.Item(0).SetBackColor(0);
    K.picSmeter.Item(1).SetBackColor(K.picSmeter.Item(0).BackColor());
    K.picSmeter.Item(2).SetBackColor(K.picSmeter.Item(0).BackColor());
    // Comes last because the general pass has cleared the pictures, the meter's scale with them.
    DrawSMeterScale();
}

// Resets every frame, since no record is kept of which one was lit. The sub-band label is no frame
// but shares their colour, so it is reset by name.
void frmMain::UnFocusFrames() {
    if (!C) return;
    const uint32_t Normal = Colour(PublicVars::SDRColourSchemes.FrameNormal);
    ForEachControl(*this, [&](ui::Control& Ctl) {
        if (dynamic_cast<ui::Frame*>(&Ctl)) Ctl.SetForeColor(Normal);
    });
    C->lblSubBand.SetForeColor(Normal);
}

// Calls that arrive while one is still at work are dropped, so a colour change that sets off
// another mouse event cannot recurse.
void frmMain::FocusFrame(ui::Frame& Frame) {
    if (FocusFrameBusy) return;
    FocusFrameBusy = true;
    UnFocusFrames();
    Frame.SetForeColor(Colour(PublicVars::SDRColourSchemes.FrameFocus));
    FocusFrameBusy = false;
}

// A negative Index means the readout that is already hot, and the number found is written back to
// the caller: with HotReadout at 7, -1 becomes 7 and entry 7 is painted again. Passing 7 itself
// then changes nothing. A disabled entry or one out of range leaves HotReadout as it was.
void frmMain::HighlightReadout(int16_t& Index, bool TakeFocus) {
    if (HighlightBusy || !C) return;
    HighlightBusy = true;
    if (HotReadout != Index) {
        if (Index < 0) Index = HotReadout;
        if (Index >= 0 && Index < CtlArrayCount && !CtlArray[static_cast<size_t>(Index)].Disabled) {
            CtlArrayEntry& E = CtlArray[static_cast<size_t>(Index)];
            HotReadout = Index;
            // Keys go to the window's key handling, not to a visible control.
            if (TakeFocus) C->Picture1.SetFocus();
            if (E.Control) {
                E.Control->SetForeColor(Colour(E.FocusColour));
                if (HiLiteBorder) E.Control->SetBorderStyle(1);
            }
        }
    }
    HighlightBusy = false;
}

// A negative Index again means the hot readout. With 0 no label is touched, but HotReadout is
// cleared all the same, as it is for any other index.
void frmMain::UnhighlightReadout(int16_t Index) {
    if (Index < 0) Index = HotReadout;
    if (Index > 0 && Index < CtlArrayCount) {
        const CtlArrayEntry& E = CtlArray[static_cast<size_t>(Index)];
        if (E.Control) {
            E.Control->SetForeColor(Colour(E.NormalColour));
            E.Control->SetBorderStyle(0);
        }
    }
    HotReadout = 0;
}

// Returns the window to its resting look: the sub-band label takes the place of the hidden lists,
// and all readouts lose their highlight without a check of which one was hot.
void frmMain::DarkenControls() {
    if (!C) return;
    frmPresetDesc::Instance().Hide();
    C->cboBandSelect.SetVisible(false);
    C->cboSubBandSelect.SetVisible(false);
    C->lstSubBandSelect.SetVisible(false);
    C->lblSubBand.SetVisible(true);
    for (int I = 0; I < CtlArrayCount; ++I) {
        const CtlArrayEntry& E = CtlArray[static_cast<size_t>(I)];
        if (!E.Control) continue;
        E.Control->SetForeColor(Colour(E.NormalColour));
        E.Control->SetBorderStyle(0);
    }
    for (int I : C->lblSpectrumFreq.Indexes()) C->lblSpectrumFreq.Item(I).SetVisible(false);
    HotReadout = 0;
}

// The frames and bands under the mouse, and every adjustable readout.
void frmMain::WireHighlighting() {
    // The controls must have been created by now; unlike the methods above, this one does not test
    // C.
    frmMainControls& K = *C;
    struct Band {
        ui::Frame& Frame;
        bool Through;  // focus through FocusFrame (with its re-entry flag)
        bool ClearsHot;
        // Indexes into CtlArray of the readouts that go back to normal when the mouse moves over
        // the frame itself, for example 13 and 14 for the AGC frame.
        std::vector<int16_t> Readouts;
    };
    const Band Bands[] = {
        {K.frAFOut, false, true, {10}},       {K.frAGC, false, true, {13, 14}},    {K.frDemod, false, true, {7, 8}},
        {K.frDispMode, false, true, {}},      {K.frFilters, false, true, {7, 8}},  {K.frIFFilter, false, true, {17, 18}},
        {K.frNB, true, true, {9}},            {K.frNotch, true, true, {11, 12}},   {K.frScopeChn1Ctl, true, false, {}},
        {K.frScopeChn2Ctl, true, false, {}},  {K.frScopeMode, true, false, {}},    {K.frScopeSweep, true, false, {}},
        {K.frScopeYMode, true, false, {}},
    };
    for (const Band& B : Bands) {
        ui::Frame* F = &B.Frame;
        // Flags and list are copied into the handler because Bands is gone once this method
        // returns; the frame belongs to the controls, so a pointer is enough.
        F->OnMouseMove = [this, F, Through = B.Through, Clears = B.ClearsHot, List = B.Readouts](int, int, double, double) {
            if (Through) {
                FocusFrame(*F);
            } else {
                UnFocusFrames();
                F->SetForeColor(Colour(PublicVars::SDRColourSchemes.FrameFocus));
            }
            if (Clears) UnhighlightReadout(0);
            for (int16_t R : List) UnhighlightReadout(R);
        };
    }
    K.frFreqCtl.OnMouseMove = [this](int, int, double, double) { UnFocusFrames(); };
    OnMouseMove = [this](int, int, double, double) {
        DarkenControls();
        HotReadout = 0;
    };
    K.picCalib.OnMouseMove = [this](int, int, double, double) { DarkenControls(); };

    // A readout under the mouse takes the wheel and the keys.
    for (int16_t I = 1; I < CtlArrayCount; ++I) {
        ui::Label* L = K.Readouts.LabelFor(I);
        // Label1 is shared by readouts that have no label of their own; a handler on it would be
        // replaced by each later index.
        if (!L || L == &K.Readouts.Label1) continue;
        L->OnMouseMove = [this, I](int, int, double, double) {
            // Darkening first clears the previous highlight and sets HotReadout to 0, so
            // HighlightReadout does not take the readout for one already lit.
            DarkenControls();
            // HighlightReadout may write to its argument, and the captured value is const, so it
            // gets a copy.
            int16_t Index = I;
            HighlightReadout(Index);
        };
    }
}
