/*
 * Turns clicks on the mode, filter, IF, AGC, mute and notch controls into shared receiver state,
 * readout table entries and the look of the controls themselves. Handlers return early when no
 * controls are installed, and many hold a busy flag because setting a control raises its event
 * again. Values go into the shared variables and table entries first; the MouseOverS wheel
 * handlers then work from them, and filter changes are flagged through PublicVars. Choosing a mode
 * reruns the IF filter handler, since that filter's edges depend on the mode. Install has to come
 * first, as it fills the control pointers before it connects the events.
 */
#include "controls/ReceiverControls.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "controls/ReceiverControlsState.h"
#include "frame/FiltersChanged.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/Convert.h"
#include "frame/core/Format.h"
#include "frame/core/SharedVars.h"
#include "frame/modIsProcessRunning.h"
#include "platform/ui/Pump.h"
#include "receive/OrvikDX8.h"
#include "spectrum/MouseOverS.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/clsSpectrumAnalyser.h"

namespace ReceiverControls {

using namespace detail;

namespace detail {

// Ties go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4. NaN
// and infinity give 0; a finite value must fit in 32 bits, because the cast is undefined beyond
// them.
int32_t RoundEven(double Value) {
    if (!std::isfinite(Value)) return 0;
    return static_cast<int32_t>(std::nearbyint(Value));
}

bool Ticked(const ui::CheckBox& Box) { return Box.Value() == ui::CheckBox::vbChecked; }

void ColourGroup(ui::OptionButtonArray& Group, int Chosen) {
    for (int I : Group.Indexes()) Group.Item(I).SetForeColor(I == Chosen ? ChosenColour : UnchosenColour);
}

void Pump() {
    if (On.Pump) On.Pump();
}

// Takes the click handler out while the box is set, so the program's own change does not run it.
// The explicit nullptr is needed because a moved-from std::function is not guaranteed to be empty.
void SetQuietly(ui::CheckBox& Box, int Value) {
    const std::function<void()> Handler = std::move(Box.OnClick);
    Box.OnClick = nullptr;
    Box.SetValue(Value);
    Box.OnClick = Handler;
}

// The buttons of a group share one OnClick, so the handler is silenced for the whole group during
// the change. An index with no button leaves the selection as it was.
void SelectQuietly(ui::OptionButtonArray& Group, int Index) {
    ui::OptionButton* B = Group.Find(Index);
    if (!B) return;
    const std::function<void(int)> Handler = std::move(Group.OnClick);
    Group.OnClick = nullptr;
    B->SetValue(true);
    Group.OnClick = Handler;
}

void CaptionOf(int Index) {
    const CtlArrayEntry& E = CtlArray[static_cast<size_t>(Index)];
    if (E.Control) E.Control->SetCaption(::Format(E.Value, E.Format));
}

}  // namespace detail

namespace {

using ProcessingObjects::AudioFilter;
using ProcessingObjects::DynamicFilter;
using ProcessingObjects::HilbertFilter0;
using ProcessingObjects::HilbertFilter1;
using ProcessingObjects::IFFilter;
using ProcessingObjects::NotchFilter;
using ProcessingObjects::SSBFilterI;
using ProcessingObjects::SSBFilterQ;

// These numbers are the option buttons' indexes and also pick columns of IFFilterTable, as the IF
// modes pick its rows. Changing one means reordering the buttons and the table with it.
constexpr int ModeUSB = 1, ModeLSB = 2, ModeDRM = 3, ModePass = 8;
constexpr int IFOff = 0, IFMan = 1, IFTrack = 2;
constexpr int NotchAF = 0, NotchIF = 1;

// Each handler has its own flag, so optMode_Click can still call optFilter_Click and
// optIFFilter_Click while it is itself closed to a second entry.
struct {
    bool Mode, IFFilterMode, IFFilterSwitch, AGC, Notch, NotchAuto, NotchType, BW, Filter;
} Busy{};

int32_t PrevDemodMode = 0;
// The range the notch-centre readout shows; the load gives it the IF range.
int ShownNotchRange = NotchIF;

CtlArrayEntry& Entry(int Index) { return CtlArray[static_cast<size_t>(Index)]; }

// A filter object that does not exist is skipped, while the callers still set their own flags,
// such as DynFilterActive or NotchActive.
void SetActive(std::unique_ptr<clsFFTFilter>& F, bool Value) {
    if (F) F->Active = Value;
}

void Changed() { PublicVars::SetFiltersChanged(true); }

void ShowNotchMarker(bool Value) {
    if (SpectrumAnalyser) SpectrumAnalyser->LetShowNotch(Value);
}

// The low edge rule of "&Music" for the current preset. ShowInReadout false leaves the
// low-edge readout to the caller (a tracking IF filter shows the edge around the carrier).
void ApplyMusicRule(bool MusicTicked, bool ShowInReadout = true) {
    if (CurFilterMode < 0 || CurFilterMode > 4) return;
    FilterPreset& P = FilterPresets[static_cast<size_t>(CurFilterMode)];
    if (MusicTicked) {
        // The low edge in force is saved before 50 replaces it: from 300, ticking stores 300, and
        // unticking brings 300 back. A second ticked call in a row would store 50 instead, which
        // is why optFilter_Click reloads P.Lo before it comes here.
        P.MusicSavedLo = CurFilterLo;
        MusicOn = true;
        P.Music = true;
        CurFilterLo = 50;
    } else {
        // optFilter_Click also gets here for a preset without music, so MusicSavedLo, and not
        // P.Lo, decides the low edge in that case too.
        CurFilterLo = P.MusicSavedLo;
        MusicOn = false;
        P.Music = false;
    }
    if (!ShowInReadout) {
        Changed();
        return;
    }
    Entry(lblFilterLoIndex).Value = static_cast<float>(CurFilterLo);
    MouseOverS::lblFilterLo_Wheel();
    CaptionOf(lblFilterLoIndex);
    Changed();
}

// Slider position of an edge on an inverted slider, and back.
int32_t Inverted(const ui::Slider& S, int32_t Quantity) { return S.Max() + S.Min() - Quantity; }

// Writes the table entry only. Nothing is clamped, captioned or applied, so the caller has to
// follow with CaptionOf or a wheel handler.
void SetReadout(int Index, float Value, float Default) {
    CtlArrayEntry& E = Entry(Index);
    E.Value = Value;
    E.Default = Default;
}

// Shows the wanted range of the notch centre: the shown centre goes into its own range only,
// the wanted one comes back (the audio centre as its absolute value), with the fixed limits.
void ShowNotchRange(int Wanted) {
    if (Wanted == ShownNotchRange) return;
    CtlArrayEntry& E = Entry(lblNotchCIndex);
    // A copy of the wanted range, used after the shown centre has been stored away. Only centres
    // are saved, as the limits never change: an audio centre stored as -1200 comes back as 1200.
    // The new centre is not applied here; chkNotchType_Click does that through lblNotchC_Wheel.
    const NotchCentreRange Next = NotchCentreRanges[static_cast<size_t>(Wanted)];
    NotchCentreRanges[static_cast<size_t>(ShownNotchRange)].Centre = E.Value;
    E.Value = Wanted == NotchAF ? std::fabs(Next.Centre) : Next.Centre;
    E.Max = Next.Max;
    E.Min = Next.Min;
    ShownNotchRange = Wanted;
}

void ShowNotchLabels(bool Visible) {
    for (ui::Control* C : {static_cast<ui::Control*>(Entry(lblNotchCIndex).Control), static_cast<ui::Control*>(K.lblNotchCDesc),
                           static_cast<ui::Control*>(Entry(lblNotchWIndex).Control), static_cast<ui::Control*>(K.lblNotchWDesc),
                           static_cast<ui::Control*>(K.chkNotchType)})
        if (C) C->SetVisible(Visible);
}

void ManualNotch() {
    NotchMode = 0;
    ShowNotchLabels(true);
    SetActive(NotchFilter, true);
    NotchChanged = true;
    ShowNotchMarker(true);
    // The automatic notch forces the audio range, so the type box is read again here to bring back
    // the range that belongs to it.
    chkNotchType_Click();
}

void AutomaticNotch() {
    NotchMode = 1;
    ShowNotchLabels(false);
    // NotchType and its box are left alone, which is what lets ManualNotch find the user's choice
    // again later.
    ShowNotchRange(NotchAF);
    SetActive(NotchFilter, true);
    NotchChanged = true;
    ShowNotchMarker(true);
}

// The bandwidth sliders' positions, their captions and tooltips at the audio edges; the
// change events this raises return at once.
void ShowBandwidthSliders() {
    // The earlier value is put back rather than false, because sldBW_Change already holds this
    // flag when it arrives here through UpdateBandwidthSliders and must keep it until it returns.
    const bool Was = Busy.BW;
    Busy.BW = true;
    struct Side {
        ui::Slider& S;
        ui::Label& Caption;
        int32_t Edge;
        const char* Tip;
    };
    for (const Side& D : {Side{K.sldBW->Item(0), *K.lblFLo, CurFilterLo, "Flo : "},
                          Side{K.sldBW->Item(1), *K.lblFHi, CurFilterHi, "Fhi : "}}) {
        D.S.SetValue(Inverted(D.S, D.Edge));
        D.Caption.SetCaption(::Format(D.Edge, "#0"));
        D.S.SetToolTipText(std::string(D.Tip) + ::Format(D.Edge, "#,##0 Hz"));
    }
    Busy.BW = Was;
}

// The audio-edge readouts as the edges themselves (not around the carrier), so that a step on
// them starts from the filter in force.
void ShowAbsoluteEdges() {
    Entry(lblFilterHiIndex).Value = static_cast<float>(CurFilterHi);
    Entry(lblFilterLoIndex).Value = static_cast<float>(CurFilterLo);
    if (CurFilterMode >= 0 && CurFilterMode <= 4) {
        const FilterPreset& P = FilterPresets[static_cast<size_t>(CurFilterMode)];
        Entry(lblFilterHiIndex).Default = static_cast<float>(P.DefHi);
        Entry(lblFilterLoIndex).Default = static_cast<float>(P.DefLo);
    }
    CaptionOf(lblFilterHiIndex);
    CaptionOf(lblFilterLoIndex);
}

}  // namespace

// ---- Mode and audio filter ---------------------------------------------------------------

void optMode_Click(int Index) {
    if (!Have || Index < 0 || Index > 8) return;
    BusyGuard Guard(Busy.Mode);
    if (!Guard) return;
    PrevDemodMode = CurDemodMode;
    ColourGroup(*K.optMode, Index);
    K.shpSAMLock->SetVisible(false);
    SelectQuietly(*K.optMode, Index);
    // CurDemodMode is still the old mode while this hook runs. The guard above drops a mode click
    // that arrives in the meantime.
    Pump();
    CurDemodMode = Index;

    const bool Passing = Index == ModeDRM || Index == ModePass;
    const bool Sideband = Index == ModeUSB || Index == ModeLSB;
    // USB and LSB switch on all five filters, DRM and pass-through none of them, and the other
    // modes just the audio and Hilbert filters.
    for (auto* F : {&AudioFilter, &HilbertFilter0, &HilbertFilter1}) SetActive(*F, !Passing);
    for (auto* F : {&SSBFilterI, &SSBFilterQ}) SetActive(*F, Sideband);
    Changed();

    if (PrevDemodMode != CurDemodMode) {
        if (PrevDemodMode == ModeDRM) {
            // The sound devices may have stayed open during DRM, depending on CloseSoundcardOnDRM,
            // so they are prepared and started only if they are not already prepared, and only
            // while the receiver runs.
            if (ReceiverRunning && SoundCard && !SoundCard->Prepared) {
                SoundCard->PrepareDevices();
                SoundCard->StartSound();
            }
            if (DreamCloseOnModeChange) modIsProcessRunning::CloseProcessWindows();
            optFilter_Click(static_cast<int16_t>(CurFilterMode));
        }
        if (CurDemodMode == ModeDRM) {
            // Sound is stopped and the devices released before the RunDREAM hook is called, so
            // they are no longer held here when it starts.
            if (SoundCard && SoundCard->Prepared && CloseSoundcardOnDRM) {
                SoundCard->StopSound();
                SoundCard->ReleaseDevices();
            }
            if (On.RunDREAM) On.RunDREAM();
        }
    }
    // The IF edges depend on the demodulation mode, so the current IF choice is worked out again,
    // even for a click on the mode already in force. With IFFilterOn false the call only reselects
    // the button.
    optIFFilter_Click(CurIFFilterMode);
    Changed();
}

// Indexes 0 to 4 choose a preset, and a higher one reloads the current preset. -1 keeps the edges
// in force and refreshes what depends on them, while -2 first takes the edges back from the slider
// Tags. Anything lower is ignored.
void optFilter_Click(int16_t Index) {
    if (!Have || Index < -2) return;
    BusyGuard Guard(Busy.Filter);  // selecting the button raises this again
    if (!Guard) return;
    if (Index >= 0 && Index <= 4) {
        ColourGroup(*K.optFilter, Index);
        SelectQuietly(*K.optFilter, Index);
        CurFilterMode = Index;
    }
    if (Index >= 0 && CurFilterMode >= 0 && CurFilterMode <= 4) {
        const FilterPreset& P = FilterPresets[static_cast<size_t>(CurFilterMode)];
        CurFilterLo = P.Lo;
        CurFilterHi = P.Hi;
        Entry(lblFilterHiIndex).Default = static_cast<float>(P.DefHi);
        Entry(lblFilterLoIndex).Default = static_cast<float>(P.DefLo);
        if (CurIFFilterMode == IFTrack) {
            // The audio-edge readouts show the passband relative to the carrier.
            const auto F = [](int32_t V) { return static_cast<float>(V); };
            if (CurDemodMode == ModeUSB) {
                SetReadout(lblFilterHiIndex, F(CurFilterHi), F(P.DefHi));
                SetReadout(lblFilterLoIndex, F(CurFilterLo), F(P.DefLo));
            } else if (CurDemodMode == ModeLSB) {
                // In LSB the passband lies below the carrier, so both edges change sign: a preset
                // of 300 to 2700 shows -2700 in the high readout and -300 in the low one. The
                // non-sideband modes below show 2700 and -2700.
                SetReadout(lblFilterHiIndex, F(-P.Hi), F(-P.DefHi));
                SetReadout(lblFilterLoIndex, F(-P.Lo), F(-P.DefLo));
            } else {
                SetReadout(lblFilterHiIndex, F(P.Hi), F(P.DefHi));
                SetReadout(lblFilterLoIndex, F(-P.Hi), F(-P.DefHi));
            }
            CaptionOf(lblFilterHiIndex);
            MouseOverS::lblIFHi_Wheel();
            CaptionOf(lblFilterLoIndex);
            MouseOverS::lblIFLo_Wheel();
        } else if (CurIFFilterMode == IFMan) {
            // The preset becomes the manual IF filter's default.
            if (CurDemodMode == ModeUSB || CurDemodMode == ModeLSB) {
                IFFilterSetting& R = IFFilterTable[IFMan][static_cast<size_t>(CurDemodMode)];
                R.DefHi = P.DefHi;
                R.DefLo = P.DefLo;
            } else {
                // Outside the sidebands the low default takes the high edge too, matching the
                // tracking readouts, which show that edge on both sides of the carrier. Only the
                // defaults are written; the manual edges Hi and Lo stay as they are.
                for (size_t M : {0u, 3u, 4u, 5u, 6u, 7u}) {
                    IFFilterTable[IFMan][M].DefHi = P.DefHi;
                    IFFilterTable[IFMan][M].DefLo = P.DefHi;
                }
            }
        }
        const bool Music = P.Music;
        MusicOn = Music;
        // Set quietly because the rule is applied just below. If chkMusic_Click ran as well, the
        // rule would be applied twice and the second pass would save 50 as the low edge to return
        // to.
        SetQuietly(*K.chkMusic, Music ? ui::CheckBox::vbChecked : ui::CheckBox::vbUnchecked);
        const bool Tracking = CurIFFilterMode == IFTrack;
        ApplyMusicRule(Music, !Tracking);
        if (Tracking && Music && (CurDemodMode == ModeUSB || CurDemodMode == ModeLSB)) {
            Entry(lblFilterLoIndex).Value = static_cast<float>(CurDemodMode == ModeLSB ? -CurFilterLo : CurFilterLo);
            CaptionOf(lblFilterLoIndex);
        }
    }
    if (Index == -2) {
        // The Tags still hold the edges of the last pass through this function, since they are
        // rewritten only further down. chkDynFilter_Click uses this to restore the edges when the
        // dynamic filter goes off; slider moves made since then are dropped. A Tag that is no
        // number leaves its edge unchanged.
        if (auto V = ToDouble(K.sldBW->Item(0).Tag)) CurFilterLo = RoundEven(*V);
        if (auto V = ToDouble(K.sldBW->Item(1).Tag)) CurFilterHi = RoundEven(*V);
    }
    CurFilterWidth = CurFilterHi - CurFilterLo;
    K.sldBW->Item(0).Tag = Str(CurFilterLo);
    K.sldBW->Item(1).Tag = Str(CurFilterHi);
    if (DynamicFilter) {
        // The dynamic filter stays a tenth of the width inside each edge: 300 to 2700 is 2400
        // wide, which gives 540 to 2460.
        DynamicFilter->FLow = RoundEven(CurFilterLo + 0.1 * CurFilterWidth);
        DynamicFilter->FHigh = RoundEven(CurFilterHi - 0.1 * CurFilterWidth);
    }
    // The sliders, their captions and tooltips always show the new edges; the edge readouts
    // too, except where a tracking IF filter shows them around the carrier (set above).
    ShowBandwidthSliders();
    if (CurIFFilterMode != IFTrack) ShowAbsoluteEdges();
    Changed();
}

void chkMusic_Click() {
    if (!Have) return;
    ApplyMusicRule(K.chkMusic->Value() != 0);
}

void chkDynFilter_Click() {
    if (!Have) return;
    if (K.chkDynFilter->Value() == ui::CheckBox::vbChecked) {
        DynFilterActive = true;
        SetActive(DynamicFilter, true);
    } else {
        DynFilterActive = false;
        SetActive(DynamicFilter, false);
        optFilter_Click(-2);
    }
}

void UpdateBandwidthSliders() {
    if (!Have) return;
    // A separate flag is needed because sldBW_Change already holds Busy.BW when it calls this, and
    // testing that one would stop the update.
    static bool Updating = false;
    BusyGuard Guard(Updating);
    if (!Guard) return;
    ShowBandwidthSliders();
    // Both edges are copied before the first wheel handler runs, so the low readout gets the edge
    // as it was on entry, whatever that handler does to the shared ones.
    const int32_t Lo = CurFilterLo, Hi = CurFilterHi;
    Entry(lblFilterHiIndex).Value = static_cast<float>(Hi);
    CaptionOf(lblFilterHiIndex);
    MouseOverS::lblFilterHi_Wheel();
    Entry(lblFilterLoIndex).Value = static_cast<float>(Lo);
    CaptionOf(lblFilterLoIndex);
    MouseOverS::lblFilterLo_Wheel();
}

void sldBW_Change(int Index) {
    if (!Have || (Index != 0 && Index != 1)) return;
    BusyGuard Guard(Busy.BW);
    if (!Guard) return;
    const ui::Slider& S = K.sldBW->Item(Index);
    const int32_t Edge = Inverted(S, S.Value());
    (Index == 0 ? CurFilterLo : CurFilterHi) = Edge;
    Changed();
    UpdateBandwidthSliders();
}

// ---- IF filter, AGC, mute ------------------------------------------------------------------

void optIFFilter_Click(int Index) {
    if (!Have) return;
    BusyGuard Guard(Busy.IFFilterMode);
    if (!Guard) return;
    // CurIFFilterMode is untouched on this path, so the selection goes back to the mode in force.
    // IFFilterOn must therefore be true before a caller can change the mode.
    if (!IFFilterOn || Index < IFOff || Index > IFTrack) {
        SelectQuietly(*K.optIFFilter, CurIFFilterMode);  // refused
        return;
    }
    CurIFFilterMode = Index;
    K.chkIFFilter->SetValue(ui::CheckBox::vbChecked);
    ui::Label* Hi = Entry(lblIFHiIndex).Control;
    ui::Label* Lo = Entry(lblIFLoIndex).Control;
    if (Index == IFOff) {
        // The click this raises runs chkIFFilter_Click, which switches off the filter, IFFilterOn
        // and both readouts. Its own request for tracking is dropped by the guard held here, so
        // CurIFFilterMode stays at off.
        K.chkIFFilter->SetValue(ui::CheckBox::vbUnchecked);
        for (ui::Label* L : {Hi, Lo})
            if (L) L->SetEnabled(false);
    } else if (Index == IFMan) {
        for (ui::Label* L : {Hi, Lo}) {
            if (!L) continue;
            L->SetVisible(true);
            L->SetEnabled(true);
        }
        if (CurDemodMode >= 0 && CurDemodMode <= 8) {
            const IFFilterSetting& R = IFFilterTable[IFMan][static_cast<size_t>(CurDemodMode)];
            SetReadout(lblIFHiIndex, static_cast<float>(R.Hi), static_cast<float>(R.DefHi));
            SetReadout(lblIFLoIndex, static_cast<float>(R.Lo), static_cast<float>(R.DefLo));
        }
    } else {
        // The labels are hidden in tracking mode, but their entries are still filled below because
        // the wheel handlers at the end run in each of the three modes.
        for (ui::Label* L : {Hi, Lo})
            if (L) L->SetVisible(false);
        if (CurFilterMode >= 0 && CurFilterMode <= 4) {
            const FilterPreset& P = FilterPresets[static_cast<size_t>(CurFilterMode)];
            const auto F = [](int32_t V) { return static_cast<float>(V); };
            if (CurDemodMode == ModeUSB) {
                SetReadout(lblIFHiIndex, F(P.Hi), F(P.DefHi));
                SetReadout(lblIFLoIndex, F(P.Lo), F(P.DefLo));
            } else if (CurDemodMode == ModeLSB) {
                // Below the carrier the two edges swap places: with 300 to 2700 the high readout's
                // value is 300 and the low one's is 2700.
                SetReadout(lblIFHiIndex, F(P.Lo), F(-P.DefLo));
                SetReadout(lblIFLoIndex, F(P.Hi), F(P.DefHi));
            } else {
                SetReadout(lblIFHiIndex, F(P.Hi), F(P.DefHi));
                SetReadout(lblIFLoIndex, F(P.Hi), F(P.DefHi));
            }
        }
    }
    // Only "Track" shows the audio edges around the carrier.
    if (Index != IFTrack) ShowAbsoluteEdges();
    ColourGroup(*K.optIFFilter, Index);
    SelectQuietly(*K.optIFFilter, Index);
    MouseOverS::lblIFHi_Wheel();
    MouseOverS::lblIFLo_Wheel();
    Changed();
}

void chkIFFilter_Click() {
    if (!Have) return;
    BusyGuard Guard(Busy.IFFilterSwitch);
    if (!Guard) return;
    if (K.chkIFFilter->Value() == ui::CheckBox::vbChecked) {
        SetActive(IFFilter, true);
        // This must be true before the call below, because optIFFilter_Click refuses a change
        // while it is false.
        IFFilterOn = true;
        Entry(lblIFHiIndex).Disabled = Entry(lblIFLoIndex).Disabled = false;
        // A filter switched on in mode "Off" tracks the audio filter: "Off" would leave the
        // sideband edges of an earlier rebuild in place while the box showed it off.
        optIFFilter_Click(CurIFFilterMode == IFOff ? IFTrack : CurIFFilterMode);
        Changed();
    } else {
        // Tracking is chosen while IFFilterOn is still true, otherwise it would be refused. That
        // call ticks the box, so the box is unticked afterwards; the click this raises is stopped
        // by the guard.
        optIFFilter_Click(IFTrack);
        K.chkIFFilter->SetValue(ui::CheckBox::vbUnchecked);
        SetActive(IFFilter, false);
        IFFilterOn = false;
        Entry(lblIFHiIndex).Disabled = Entry(lblIFLoIndex).Disabled = true;
        Changed();
    }
}

void optAGC_Click(int Index) {
    if (!Have || Index < 0) return;
    BusyGuard Guard(Busy.AGC);
    if (!Guard) return;
    if (Index > 3) Index = 3;
    AGCMode = Index;
    AGCOn = Index > 0;
    K.chkAGC->SetValue(AGCOn ? ui::CheckBox::vbChecked : ui::CheckBox::vbUnchecked);
    if (AGCOn) {
        ColourGroup(*K.optAGC, Index);
        SelectQuietly(*K.optAGC, Index);
        const AGCSetting& A = AGCPresets[static_cast<size_t>(AGCMode)];
        CtlArrayEntry& Attack = Entry(lblAGCAttackIndex);
        // A preset below the readout's lower limit is raised to it, so with a limit of 1 an attack
        // of 0 becomes 1. The default is taken over without that check.
        Attack.Value = std::max(static_cast<float>(A.Attack), Attack.Min);
        Attack.Default = static_cast<float>(A.DefaultAttack);
        CtlArrayEntry& Decay = Entry(lblAGCDecayIndex);
        Decay.Value = std::max(static_cast<float>(A.Decay), Decay.Min);
        Decay.Default = static_cast<float>(A.DefaultDecay);
        MouseOverS::lblAGCAttack_Wheel();
        MouseOverS::lblAGCDecay_Wheel();
    } else {
        SelectQuietly(*K.optAGC, AGCMode);
    }
}

// AGCMode is left alone, so switching AGC off and on with this box keeps the speed chosen by the
// buttons. Only the readouts' Disabled flags follow.
void chkAGC_Click() {
    if (!Have) return;
    const bool Value = Ticked(*K.chkAGC);
    K.chkAGC->SetForeColor(Value ? ChosenColour : UnchosenColour);
    AGCOn = Value;
    Entry(lblAGCAttackIndex).Disabled = Entry(lblAGCDecayIndex).Disabled = !Value;
}

void chkMute_Click() {
    if (!Have) return;
    const bool Value = Ticked(*K.chkMute);
    K.chkMute->SetForeColor(Value ? ChosenColour : UnchosenColour);
    MuteAf = Value;
}

// ---- Notch -------------------------------------------------------------------------------

void chkNotchOn_Click() {
    if (!Have) return;
    if (K.chkNotchOn->Value() != 0) {
        if (K.optNotch->Find(0) && K.optNotch->Item(0).Value()) NotchMode = 0;
        else if (K.optNotch->Find(1) && K.optNotch->Item(1).Value()) NotchMode = 1;
        NotchActive = true;
        SetActive(NotchFilter, true);
        NotchChanged = true;
        ShowNotchMarker(true);
        Entry(lblNotchCIndex).Disabled = Entry(lblNotchWIndex).Disabled = false;
    } else {
        NotchActive = false;
        SetActive(NotchFilter, false);
        ShowNotchMarker(false);
        Entry(lblNotchCIndex).Disabled = Entry(lblNotchWIndex).Disabled = true;
    }
}

void optNotch_Click(int Index) {
    if (!Have) return;
    BusyGuard Guard(Busy.Notch);
    if (!Guard) return;
    if (!NotchActive || Index < 0 || Index > 1) {
        SelectQuietly(*K.optNotch, NotchMode);
        return;
    }
    ColourGroup(*K.optNotch, Index);
    SelectQuietly(*K.optNotch, Index);
    NotchMode = Index;
    if (Index == 0) ManualNotch();
    else AutomaticNotch();
}

void chkNotchAuto_Click() {
    if (!Have) return;
    BusyGuard Guard(Busy.NotchAuto);
    if (!Guard) return;
    if (!NotchActive) {
        K.chkNotchAuto->SetValue(NotchMode == 1 ? ui::CheckBox::vbChecked : ui::CheckBox::vbUnchecked);
        return;
    }
    if (K.chkNotchAuto->Value() == ui::CheckBox::vbChecked) AutomaticNotch();
    else ManualNotch();
}

void chkNotchType_Click() {
    if (!Have) return;
    BusyGuard Guard(Busy.NotchType);
    if (!Guard) return;
    if (!NotchActive) {
        K.chkNotchType->SetValue(NotchType != 0 ? ui::CheckBox::vbChecked : ui::CheckBox::vbUnchecked);
        return;
    }
    const int Type = K.chkNotchType->Value() != 0 ? NotchIF : NotchAF;
    // The range and NotchType change before the wheel handler is called, so that it finds the
    // centre and limits of the new type and not those of the old one.
    ShowNotchRange(Type);
    NotchType = Type;
    MouseOverS::lblNotchC_Wheel();
}

void chkNotchMirror_Click() {
    if (!Have) return;
    if (NotchActive) {
        NotchMirror = K.chkNotchMirror->Value() != 0;
        NotchChanged = true;
    } else {
        // With the notch off the click is undone. This handler has no busy flag, so the box is set
        // quietly to keep it from being entered again.
        SetQuietly(*K.chkNotchMirror, NotchMirror ? ui::CheckBox::vbChecked : ui::CheckBox::vbUnchecked);
    }
}

// Can differ from NotchType: the automatic notch shows the audio range even when the type box is
// set to IF.
int NotchRangeShown() { return ShownNotchRange; }

// ---- Installation ---------------------------------------------------------------------------

namespace {

// The sliders as the window creates them: orientation, steps, range, position, tooltip. Set
// before their events are connected, so no handler runs.
void DesignSliders() {
    struct Design {
        ui::Slider* S;
        ui::Slider::Orientation Dir;
        int32_t Large, Small, Min, Max, Initial;
        const char* Tip;
    };
    using O = ui::Slider::Orientation;
    // The initial values are positions, not quantities. On the inverted width slider, 100 in the
    // range 10 to 1000 stands for a width of 910, and NotchWidth does not follow because no
    // handler is connected yet.
    const Design Sliders[] = {
        {&K.sldBW->Item(0), O::Vertical, 100, 50, 0, 1999, 30, ""},
        {&K.sldBW->Item(1), O::Vertical, 100, 50, 0, 5000, 1000, ""},
        {K.sldNotch, O::Vertical, 580, 10, 100, 3000, 1000, "Notch Centre :"},
        {K.sldNotchWidth, O::Vertical, 10, 1, 10, 1000, 100, "Notch Width :"},
        {K.sldAGCAttack, O::Vertical, 1, 1, 5, 50, 30, ""},
        {K.sldAGCDecay, O::Vertical, 10, 10, 10, 200, 95, ""},
        {K.sldNoiseReducer, O::Horizontal, 6, 2, 1, 1000, 17, "LMS MU factor"},
        {K.sldNBlanker, O::Horizontal, 4, 1, -50, -10, -10, "Blanking Threshold"},
    };
    for (const Design& D : Sliders) {
        D.S->SetOrientation(D.Dir);
        D.S->SetLargeChange(D.Large);
        D.S->SetSmallChange(D.Small);
        D.S->SetMin(D.Min);
        D.S->SetMax(D.Max);
        D.S->SetValue(D.Initial);
        if (*D.Tip) D.S->SetToolTipText(D.Tip);
    }
}

// Texts go to indexes 0, 1, 2 and so on. The count goes up even when a button is missing, so the
// later texts still reach the right buttons.
void Tip(ui::OptionButtonArray& Group, std::initializer_list<const char*> Tips) {
    int I = 0;
    for (const char* T : Tips) {
        if (ui::OptionButton* B = Group.Find(I)) B->SetToolTipText(T);
        ++I;
    }
}

// The tooltips the controls are created with.
void GiveToolTips() {
    Tip(*K.optMode, {"AM Demodulation", "Single Sideband - Upper Sideband", "Single Sideband - Lower Sideband",
                     "DRM - Set Params in Config, DREAM Tab", "Frequency Demodulation", "AM Demodulation ",
                     "Synchronous AM", "AM Demodulation", "Pass IF in to AF out"});
    Tip(*K.optFilter, {"Strong AM Broadcast", "CW", "DX SSB", "Strong SSB", "AM Talk Radio"});
    Tip(*K.optIFFilter, {"OFF", "Manually Set IF Filter", "Tracks Main Filters"});
    Tip(*K.optAGC, {"AGC OFF", "Fast (CW)", "Normal (AM)", "Slow (SSB)"});
    Tip(*K.optNotch, {"Manual Notch", "Auto Notch"});
    Tip(*K.optNR, {"Low", "Medium", "High"});
    Tip(*K.optNBlanker, {"Low", "Medium", "High"});
    const std::pair<ui::Control*, const char*> Tips[] = {
        {K.chkMusic, "Set LO frequ. cutoff to 50Hz, Bass Boost"},
        {K.chkDynFilter, "AF Filter centered on the Strongest Peak Frequency"},
        {K.chkIFFilter, "IF Filter On/Off"},
        {K.chkAGC, "AGC On/off"},
        {K.chkMute, "Mute AF Output"},
        {K.chkNotchOn, "Notch On/Off"},
        {K.chkNotchAuto, "Auto Notch Mode"},
        {K.chkNotchType, "AF or IF Notch"},
        {K.chkNotchMirror, "Notch Mirror"},
        {K.chkNoiseReducer, "LMS Noise Reduction - Right Click for Manual Configuration"},
        {K.frNoiseReducer, "Click to Set LMS Algorithm Type"},
        {K.chkNBlanker, "Impulse Noise Blanker"},
        {K.frNoiseBlanker, "Click to Set Blanker Type"},
        {K.chkNB, "Experimental Noise Reducer"},
        {K.chkLMSNotch, "Adaptive LMS Notch Filter - Right Click for Manual Configuration"},
        {K.chkLMSAlgorithmB, "Type B LMS Algorithm"},
        {K.chkLMSNormaliseGain, "Normalise Gain of LMS Filter?"},
        {K.lblFLo, "Band Pass Lo"},
        {K.lblFloDesc, "Bandpass LO frequency cutoff point"},
        {K.lblFHi, "Band Pass High"},
        {K.lblFHiDesc, "Bandpass High Frequency Cutoff"},
    };
    for (const auto& [C, T] : Tips) C->SetToolTipText(T);
    if (!K.ReadoutLabel) return;
    const std::pair<int, const char*> ReadoutTips[] = {
        {lblFilterHiIndex, " HF Cutoff"},      {lblFilterLoIndex, "LF Cutoff"},
        {lblNBIndex, "Noise Reduction"},       {lblOutVolIndex, "AF Out Level"},
        {lblNotchCIndex, "Centre Freq"},       {lblNotchWIndex, "Width"},
        {lblAGCAttackIndex, "Attack"},         {lblAGCDecayIndex, "Decay"},
        {lblIFHiIndex, "Hi Freq Cutoff"},      {lblIFLoIndex, "Lo Freq Cutoff"},
        {lblBFOIndex, "RIT Adjust"},           {lblIFShiftIndex, "IF Shift"},
        {lblLMSMuIndex, "Mu"},                 {lblLMSLeakageFactorIndex, "Leakage Factor"},
        {lblLMSFilterTapsIndex, "Number of Taps in the FIR filter"},
        {lblLMSDelayLineLenIndex, "Number of Samples delay line BEFORE FIR Filter"},
    };
    for (const auto& [I, T] : ReadoutTips)
        if (ui::Label* L = K.ReadoutLabel(I)) L->SetToolTipText(T);
}

// The lambdas capture at most an index, and the functions they call test Have first. An event that
// arrives after Remove therefore returns without touching the emptied control set.
void ConnectModeAndFilters() {
    K.optMode->OnClick = [](int I) { optMode_Click(I); };
    K.optFilter->OnClick = [](int I) { optFilter_Click(static_cast<int16_t>(I)); };
    K.chkMusic->OnClick = [] { chkMusic_Click(); };
    K.chkDynFilter->OnClick = [] { chkDynFilter_Click(); };
    K.optIFFilter->OnClick = [](int I) { optIFFilter_Click(I); };
    K.chkIFFilter->OnClick = [] { chkIFFilter_Click(); };
    K.optAGC->OnClick = [](int I) { optAGC_Click(I); };
    K.chkAGC->OnClick = [] { chkAGC_Click(); };
    K.chkMute->OnClick = [] { chkMute_Click(); };
    K.chkNotchOn->OnClick = [] { chkNotchOn_Click(); };
    K.optNotch->OnClick = [](int I) { optNotch_Click(I); };
    K.chkNotchAuto->OnClick = [] { chkNotchAuto_Click(); };
    K.chkNotchType->OnClick = [] { chkNotchType_Click(); };
    K.chkNotchMirror->OnClick = [] { chkNotchMirror_Click(); };
    for (int I : {0, 1}) {
        ui::Slider& S = K.sldBW->Item(I);
        S.OnChange = [I] { sldBW_Change(I); };
        S.OnMouseDown = [I](int Button, int, double, double) { sldBW_MouseDown(I, Button); };
        S.OnMouseMove = [I](int, int, double X, double Y) { sldBW_MouseMove(I, X, Y); };
        S.OnLostFocus = [I] { sldBW_LostFocus(I); };
    }
}

}  // namespace

// Only pointers are copied, so the controls still belong to the caller and must live until Remove.
// Have is set after K is filled, and the slider ranges and positions are set before the events are
// connected. ShownNotchRange is reset so that the next range change saves the shown centre under
// the IF range.
void Install(const Controls& Set, Hooks Hk) {
    K = Set;
    On = std::move(Hk);
    Have = true;
    ShownNotchRange = NotchIF;
    DesignSliders();
    GiveToolTips();
    ConnectModeAndFilters();
    ConnectNoiseControls();
    ConnectReadoutMouse();
}

void Remove() {
    Have = false;
    K = {};
    On = {};
}

bool Installed() { return Have; }

}  // namespace ReceiverControls
