/*
 * Turns changes in the receiver's on-screen readouts into settings for the tuning, filters, AGC,
 * notch, noise reduction and spectrum display. State is shared through CtlArray, where an entry
 * holds a readout's value, range, step, format and handler. A step changes the entry's value, then
 * RefreshReadout limits it, rewrites the caption and runs the handler, which reads the value back
 * from the table. Handlers therefore take no arguments and need the entry to be set before they
 * are called. Filter and notch handlers mainly store new edges and raise a changed flag, while the
 * BFO handler also runs the filter rebuild hook itself.
 */
#include "spectrum/MouseOverS.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "dsp/Orvik.h"
#include "frame/FiltersChanged.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/BusyGuard.h"
#include "frame/core/Convert.h"
#include "frame/core/Format.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsTinySCR.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/Pump.h"
#include "spectrum/TuningNow.h"
#include "spectrum/clsSpectrumAnalyser.h"

namespace MouseOverS {
namespace {

using PublicConstants::BlockSize;
using PublicConstants::BlockTime;
using PublicConstants::BinWidth;
using PublicConstants::SampleRate;

// Nearest integer, halves to even, held within 32 bits (readout values are bounded, but a
// NaN or a wild value must not become undefined behaviour).
int32_t Round(double Value) {
    if (std::isnan(Value)) return 0;
    // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The limits below are tested on
    // the double, before the cast, because casting an out-of-range double to an integer is
    // undefined.
    const double R = std::nearbyint(Value);
    if (R >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (R <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(R);
}

// Re-entry flags for the handlers that use BusyGuard. Setting a control or pumping events can lead
// back into a handler that is still running, and the nested call then returns at once. The flags
// are separate because handlers also call one another: lblBFO_Wheel runs lblIFShift_Wheel, which a
// single shared flag would block.
struct BusyFlags {
    bool lbl7Seg, FilterHi, FilterLo, NB, OutVol, NotchC, NotchW, AGCAttack, AGCDecay, IFHi, IFLo,
        SpectrumSmooth, BFO, Y1Bright, Y2Bright, IFShift, FrameRate, SldScopeTune, LMSMu,
        LMSLeakageFactor, LMSFilterTaps, LMSDelayLineLen, TinySCRCapPF;
};
BusyFlags Busy{};

// Does no range check. Functions that receive an index from outside test it first; the handlers
// pass fixed index constants.
CtlArrayEntry& Entry(int Index) { return CtlArray[static_cast<size_t>(Index)]; }

// Writes the label text and leaves the entry's Value alone, so a handler can show a converted
// figure, such as seconds for a readout held in tenths.
void Caption(int Index, double Value) {
    CtlArrayEntry& E = Entry(Index);
    if (E.Control) E.Control->SetCaption(::Format(Value, E.Format));
}

// A tracking IF filter in "&LSB" shows the audio edges below the carrier, as negative numbers.
bool EdgeShownBelowCarrier(int32_t Index, float Value) {
    return (Index == lblFilterHiIndex || Index == lblFilterLoIndex) && Value < 0.0f && CurIFFilterMode == 2 &&
           CurDemodMode == 2;
}

// Not above Max, then not below Min.
void LimitHighFirst(CtlArrayEntry& E) {
    // The order matters if the range is ever inverted: with Max 3 and Min 5, a value of 4 drops to
    // 3 and then rises to 5, so Min wins.
    if (E.Value > E.Max) E.Value = E.Max;
    if (E.Value < E.Min) E.Value = E.Min;
}

// Must pass before IFFilterTable is indexed with the current modes: a negative mode cast to size_t
// would become a huge index.
bool ValidFilterCell() {
    return CurIFFilterMode >= 0 && CurIFFilterMode < static_cast<int32_t>(IFFilterTable.size()) &&
           CurDemodMode >= 0 && CurDemodMode < static_cast<int32_t>(IFFilterTable[0].size());
}

// Returns null when AGCMode has no preset row. Callers still apply the new time then, but have
// nowhere to remember it.
AGCSetting* CurrentAGCRow() {
    if (AGCMode < 0 || AGCMode >= static_cast<int32_t>(AGCPresets.size())) return nullptr;
    return &AGCPresets[static_cast<size_t>(AGCMode)];
}

// The LMS object the LMS panel shows: the noise reducer when its tag is 1, else the notch.
clsLMSFilter_S* PanelLMSObject() {
    // With no callback, or a tag that is not a number, this stays 0 and selects the notch. The
    // object chosen may not exist, so callers test for null.
    double Tag = 0.0;
    if (MainControls.LMSPanelTag) {
        if (auto V = ToDouble(MainControls.LMSPanelTag())) Tag = *V;
    }
    return Tag == 1.0 ? ProcessingObjects::LMSNoiseReducer.get() : ProcessingObjects::LMSNotchFilter.get();
}

// Delivers waiting user interface events, so other handlers may run before this returns. Shared
// values read before the call may be out of date after it.
void Pump() { ui::DoEvents(); }

}  // namespace

// At least one block is kept, so the AGC history never has length zero. The attack below may be
// zero samples.
int32_t ClampAGCHistoryLength(int32_t Blocks) { return std::clamp<int32_t>(Blocks, 1, 2048); }
int32_t ClampAGCAttackSamples(int32_t Samples) { return std::clamp<int32_t>(Samples, 0, 2048); }

// ---- Stepping -------------------------------------------------------------------------------

StepRange StepLimits(int32_t Index) {
    // An edge shown below the carrier has its range mirrored, which also swaps the ends: 100 to
    // 5000 becomes -5000 to -100. An index outside the table gets a default StepRange.
    if (Index < 0 || Index >= CtlArrayCount) return {};
    const CtlArrayEntry& E = Entry(Index);
    if (EdgeShownBelowCarrier(Index, E.Value)) return {-E.Max, -E.Min};
    return {E.Min, E.Max};
}

// Expects the new number to be in the entry already, because the sign of a filter edge decides
// which range StepLimits returns. The order is limit, caption, handler, so the handler sees a
// value within range and may replace the plain caption with a converted one.
void RefreshReadout(int32_t Index) {
    if (Index < 0 || Index >= CtlArrayCount) return;
    CtlArrayEntry& E = Entry(Index);
    const StepRange R = StepLimits(Index);
    if (E.Value >= R.Max) E.Value = R.Max;
    if (E.Value <= R.Min) E.Value = R.Min;
    // A label whose caption is empty stays empty.
    if (E.Control && !E.Control->Caption().empty()) E.Control->SetCaption(::Format(E.Value, E.Format));
    if (E.Handler) {
        // Running the copy keeps the callable alive even if E.Handler is replaced during the call.
        const std::function<void()> Handler = E.Handler;  // it may refill the table
        Handler();
    }
}

bool TakesInput(int32_t Index) {
    // A fixed LO's BFO readout holds the software oscillator's in-band offset; it is off.
    return Index != lblBFOIndex || VFOControl;
}

// The raw step may overshoot, and RefreshReadout pulls it back: 98 plus a step of 5 with Max 100
// ends at 100. The handler runs even when the value ends where it began.
void IncrementReadout(int32_t Index) {
    if (Index < 0 || Index >= CtlArrayCount || !TakesInput(Index)) return;
    Entry(Index).Value += Entry(Index).Step;
    RefreshReadout(Index);
}

void DecrementReadout(int32_t Index) {
    if (Index < 0 || Index >= CtlArrayCount || !TakesInput(Index)) return;
    Entry(Index).Value -= Entry(Index).Step;
    RefreshReadout(Index);
}

void AddToReadout(int32_t Index, double Amount) {
    if (Index < 0 || Index >= CtlArrayCount || !TakesInput(Index)) return;
    // The sum is made in double, since Amount is a double, and narrowed to float once at the end.
    Entry(Index).Value = static_cast<float>(Entry(Index).Value + Amount);
    RefreshReadout(Index);
}

// ---- Frequency display and spectrum wheel ----------------------------------------------------

void lbl7Seg_Wheel() {
    BusyGuard Guard(Busy.lbl7Seg);
    if (!Guard) return;
    // The direction comes from the sign of the last wheel message, not from the readout's Value.
    // Zero counts as up.
    const bool Down = Entry(lbl7SegIndex).LastMessage.WParam < 0;
    if (clsVFO* VFO = ReceiverObjects::VFO.get()) {
        if (Down) VFO->Dec_Freq(0);
        else VFO->Inc_Freq(0);
    }
    // The dial follows the VFO step, and the pump then lets the window catch up before the guard
    // is released.
    if (MainControls.MoveDialTuner) MainControls.MoveDialTuner(Down ? -1 : 1);
    Pump();
}

void picScope_Wheel() {
    // Tunes nothing itself but leaves a request for other code to pick up. While the VFO's step
    // lock is set the wheel is ignored, and earlier requests stay as they were.
    clsVFO* VFO = ReceiverObjects::VFO.get();
    if (VFO && VFO->TuneStepLock) return;
    const int32_t W = Entry(PicScopeIndex).LastMessage.WParam;
    // Setting one request clears the other, so a quick reversal of the wheel cannot leave both
    // pending. A zero message changes neither.
    if (W > 0) {
        TuneUpRequest = true;
        TuneDownRequest = false;
    } else if (W < 0) {
        TuneDownRequest = true;
        TuneUpRequest = false;
    }
}

// ---- Analyser channels ---------------------------------------------------------------------

void lblScopeChn1Gain_Wheel() {
    // The four channel handlers pass the readout on unrounded and write no caption, since
    // RefreshReadout has already shown the value.
    if (SpectrumAnalyser) SpectrumAnalyser->LetChn1Gain(Entry(lblScopeChn1GainIndex).Value);
}
void lblScopeChn1Shift_Wheel() {
    if (SpectrumAnalyser) SpectrumAnalyser->LetChn1Shift(Entry(lblScopeChn1ShiftIndex).Value);
}
void lblScopeChn2Gain_Wheel() {
    if (SpectrumAnalyser) SpectrumAnalyser->LetChn2Gain(Entry(lblScopeChn2GainIndex).Value);
}
void lblScopeChn2Shift_Wheel() {
    if (SpectrumAnalyser) SpectrumAnalyser->LetChn2Shift(Entry(lblScopeChn2ShiftIndex).Value);
}

void lblSpectrumSmooth_Wheel() {
    BusyGuard Guard(Busy.SpectrumSmooth);
    if (!Guard) return;
    // The analyser gets a whole number, while the caption below is made from the unrounded value.
    if (SpectrumAnalyser) SpectrumAnalyser->LetSpectrumSmooth(Round(Entry(lblSpectrumSmoothIndex).Value));
    Caption(lblSpectrumSmoothIndex, Entry(lblSpectrumSmoothIndex).Value);
}

void lblY1Bright_Wheel() {
    BusyGuard Guard(Busy.Y1Bright);
    if (!Guard) return;
    // Channels count from 0 here, so Y1 is channel 0 and Y2 is channel 1.
    if (SpectrumAnalyser)
        SpectrumAnalyser->SetChannelBrightness(0, static_cast<int16_t>(Round(Entry(lblY1BrightIndex).Value)));
}

void lblY2Bright_Wheel() {
    BusyGuard Guard(Busy.Y2Bright);
    if (!Guard) return;
    if (SpectrumAnalyser)
        SpectrumAnalyser->SetChannelBrightness(1, static_cast<int16_t>(Round(Entry(lblY2BrightIndex).Value)));
}

void lblFrameRate_Wheel() {
    BusyGuard Guard(Busy.FrameRate);
    if (!Guard) return;
    const float V = Entry(lblFrameRateIndex).Value;
    if (SpectrumAnalyser) SpectrumAnalyser->LetFrameRate(Round(V));
    // BinWidth is also the number of blocks per second, so this is frames per second.
    if (V != 0.0f) Caption(lblFrameRateIndex, static_cast<double>(BinWidth / V));
}

// ---- Span and centre of the display ---------------------------------------------------------

void lblScopeXWidth_Wheel() {
    // Serves width and centre changes alike, as it reads both entries. Mode 0 shows a window of
    // bins cut from the full screen width; mode 1 sets the number of points itself.
    clsSpectrumAnalyser* A = SpectrumAnalyser;
    if (!A) return;
    CtlArrayEntry& Width = Entry(lblScopeXWidthIndex);
    CtlArrayEntry& Centre = Entry(lblScopeXCentreIndex);
    const int32_t Mode = A->mode();
    if (Mode == 0) {
        ScopeSpanBins = Round(Width.Value);
        // Free is the room left for moving the window. If the span is wider than the screen,
        // Centre.Max is negative for now, but limiting to Min afterwards brings the centre back to
        // 0 and then to 1.
        int32_t Free = A->ScreenWidth - ScopeSpanBins;
        Centre.Max = static_cast<float>(Free);
        if (Free < 0) Free = 0;
        Centre.Min = 0.0f;
        if (ScopeSpanBins != PreviousScopeSpanBins) {
            // Keep the span centred: move its start by half the change.
            const int32_t Difference = ScopeSpanBins - PreviousScopeSpanBins;
            // Going from 2048 to 1024 bins gives a difference of -1024, so a start value of 1
            // moves up by 512 to 513. The window then covers bins 512 to 1536, the middle of a
            // 2048-bin screen.
            const float Half = static_cast<float>(std::abs(static_cast<double>(Difference)) / 2.0);
            if (Difference > 0) Centre.Value -= Half;
            else Centre.Value += Half;
            // Remembers the requested span, before any clipping below, so that the next change is
            // measured from it.
            PreviousScopeSpanBins = ScopeSpanBins;
        }
        Centre.Default = static_cast<float>(Free) / 2.0f;
        if (Centre.Value > Centre.Max) Centre.Value = Centre.Max;
        if (Centre.Value < Centre.Min) Centre.Value = Centre.Min;
        if (Centre.Value > static_cast<float>(A->ScreenWidth)) Centre.Value = static_cast<float>(A->ScreenWidth);
        // Centre.Value is the window's start counted from 1, so 1 stands for bin 0 and the next
        // line subtracts 1.
        if (Centre.Value < 1.0f) Centre.Value = 1.0f;
        ScopeStartBin = Round(Centre.Value - 1.0f);
        ScopeStopBin = ScopeStartBin + ScopeSpanBins;
        // The strip's scale is set in Hz, so a position on it can be used directly as a frequency.
        // The extra 1 counts the stop bin as well.
        if (ui::PictureBox* Strip = A->picSldScopeTune()) {
            const double HzPerBin = A->HzPerBin();
            Strip->SetScaleLeft(HzPerBin * ScopeStartBin);
            Strip->SetScaleWidth(HzPerBin * (ScopeStopBin - ScopeStartBin + 1));
        }
        if (ScopeStartBin < 0) ScopeStartBin = 0;
        if (ScopeStopBin > A->ScreenWidth) ScopeStopBin = A->ScreenWidth;
        // Taken again after clipping: on a 1000-bin screen a requested 1200 starts at 0, stops at
        // 1000 and so becomes 1000.
        ScopeSpanBins = ScopeStopBin - ScopeStartBin;
        A->LetStartBin(ScopeStartBin);
        A->LetStopBin(ScopeStopBin);
    } else if (Mode == 1) {
        // The span is counted from Width.Min, with a floor of 10 points. With Min 100, Max 2100
        // and a value of 600, 500 points are shown as bins 0 to 499.
        ScopeSpanBins = std::min(std::max(Round(Width.Value - Width.Min), 10), Round(Width.Max - Width.Min));
        A->ScreenWidth = ScopeSpanBins;
        A->LetStartBin(0);
        A->LetStopBin(ScopeSpanBins - 1);
    }
    ShowScopeCentre();
    // Read back from the analyser so the shared span matches the bins it holds. In mode 1 this is
    // one less than the number of points, 499 for 500, which is why the time caption adds 1: 500
    // blocks of 0.02 s over 10 divisions give 1 s per division.
    ScopeSpanBins = A->StopBin() - A->StartBin();
    if (Mode == 0) {
        Caption(lblScopeXWidthIndex, static_cast<double>(A->HzPerDiv()));
    } else if (Mode == 1 && A->HorizDivs() != 0) {
        Caption(lblScopeXWidthIndex,
                static_cast<double>(BlockTime) * (ScopeSpanBins + 1) / static_cast<double>(A->HorizDivs()));
    }
    A->UpdateShpScopeTune();
}

void ShowScopeCentre() {
    const clsSpectrumAnalyser* A = SpectrumAnalyser;
    if (!A) return;
    // Adds half the visible width to the offset, plus the bins past StopBin, which count as
    // frequency below the window. With no offset, 10 divisions of 1000 Hz and 500 such bins of 10
    // Hz, the centre is 5000 + 5000 = 10000 Hz.
    const double CentreHz = static_cast<double>(A->FOffset) +
                            static_cast<double>(A->HorizDivs()) / 2.0 * static_cast<double>(A->HzPerDiv()) +
                            static_cast<double>(A->HzPerBin()) * (A->ScreenWidth - A->StopBin() - 1);
    Caption(lblScopeXCentreIndex, CentreHz);
}

void ApplyScopeView() {
    clsSpectrumAnalyser* A = SpectrumAnalyser;
    if (!A) return;
    // In mode 0 the width handler does the whole job, since it also reads the centre entry. That
    // is why this function can stand in the handler table for a readout of its own.
    if (A->mode() == 0) {
        lblScopeXWidth_Wheel();
    } else if (A->mode() == 1) {
        const CtlArrayEntry& Width = Entry(lblScopeXWidthIndex);
        const int32_t Points = std::min(std::max(Round(Width.Value - Width.Min), 10), Round(Width.Max));
        A->ScreenWidth = Points;
        A->LetStartBin(0);
        A->LetStopBin(Points - 1);
    }
    A->UpdateShpScopeTune();
}

// ---- Audio and IF filter edges -------------------------------------------------------------

void lblFilterHi_Wheel() {
    BusyGuard Guard(Busy.FilterHi);
    if (!Guard) return;
    CtlArrayEntry& E = Entry(lblFilterHiIndex);
    // Shown below the carrier, the readout's distance from it is the edge.
    const bool Below = EdgeShownBelowCarrier(lblFilterHiIndex, E.Value);
    // The range is held as positive distances, so the sign is removed for limiting and put back
    // afterwards. With Max 3000, a readout of -3200 becomes 3200, then 3000; CurFilterHi gets 3000
    // and the readout ends at -3000.
    if (Below) E.Value = -E.Value;
    LimitHighFirst(E);
    CurFilterHi = Round(E.Value);
    if (Below) E.Value = -E.Value;
    // In IF filter mode 2 the IF filter tracks the audio filter, so its high edge is stored for
    // this demodulation mode too.
    if (CurIFFilterMode == 2 && ValidFilterCell()) {
        IFFilterTable[2][static_cast<size_t>(CurDemodMode)].Hi = CurFilterHi;
        IFFilterHi = CurFilterHi;
    }
    PublicVars::SetFiltersChanged(true);
}

void lblFilterLo_Wheel() {
    BusyGuard Guard(Busy.FilterLo);
    if (!Guard) return;
    CtlArrayEntry& E = Entry(lblFilterLoIndex);
    const bool Below = EdgeShownBelowCarrier(lblFilterLoIndex, E.Value);
    if (Below) E.Value = -E.Value;
    // Min is tested first here, so with an inverted range Max would win, the reverse of
    // LimitHighFirst.
    if (E.Value < E.Min) E.Value = E.Min;
    if (E.Value > E.Max) E.Value = E.Max;
    CurFilterLo = Round(E.Value);
    if (Below) E.Value = -E.Value;
    // Mode 2 is left out, so a readout with its sign flipped back to negative never reaches the
    // table here.
    if (CurIFFilterMode == 2 && CurDemodMode != 1 && CurDemodMode != 2 && ValidFilterCell()) {
        // Double-sideband modes: the rebuild makes the IF passband IFCentre +- FilterHi.
        IFFilterTable[2][static_cast<size_t>(CurDemodMode)].Lo = Round(E.Value);
        // The passband is symmetrical, so the lower side also takes the high audio edge: a
        // FilterHi of 4000 reaches 4000 either side of IFCentre.
        IFFilterLo = CurFilterHi;
    }
    PublicVars::SetFiltersChanged(true);
}

void lblIFHi_Wheel() {
    BusyGuard Guard(Busy.IFHi);
    if (!Guard) return;
    CtlArrayEntry& E = Entry(lblIFHiIndex);
    LimitHighFirst(E);
    // The table remembers the edge for this pair of filter and demodulation modes. The working
    // copy below is set even when the modes have no cell.
    if (ValidFilterCell())
        IFFilterTable[static_cast<size_t>(CurIFFilterMode)][static_cast<size_t>(CurDemodMode)].Hi = Round(E.Value);
    IFFilterHi = Round(E.Value);
    Caption(lblIFHiIndex, E.Value);
    PublicVars::SetFiltersChanged(true);
}

void lblIFLo_Wheel() {
    BusyGuard Guard(Busy.IFLo);
    if (!Guard) return;
    CtlArrayEntry& E = Entry(lblIFLoIndex);
    LimitHighFirst(E);
    // As for the high edge: limit first, store for the current mode pair, then update the working
    // copy and request new filters.
    if (ValidFilterCell())
        IFFilterTable[static_cast<size_t>(CurIFFilterMode)][static_cast<size_t>(CurDemodMode)].Lo = Round(E.Value);
    IFFilterLo = Round(E.Value);
    Caption(lblIFLoIndex, E.Value);
    PublicVars::SetFiltersChanged(true);
}

void lblIFShift_Wheel() {
    BusyGuard Guard(Busy.IFShift);
    if (!Guard) return;
    // V is used for the caption alone; the centre comes from TuningNow().
    const float V = Entry(lblIFShiftIndex).Value;
    // The shift moves what is heard as the RIT would, on the half in use; the hardware's LO
    // error stays made up and a fixed LO's in-band part stays where the tuning put it.
    IFCentre = TuningNow().IFCentreForShift();
    Caption(lblIFShiftIndex, V);
    PublicVars::SetFiltersChanged(true);
}

// ---- Noise reduction and output level ------------------------------------------------------

void lblNB_Wheel() {
    BusyGuard Guard(Busy.NB);
    if (!Guard) return;
    CtlArrayEntry& E = Entry(lblNBIndex);
    E.Busy = true;  // the slider and dial must not copy their values back meanwhile
    if (MainControls.DialNBMax) {
        const float Limit = static_cast<float>(MainControls.DialNBMax());
        if (E.Value > Limit) E.Value = Limit;
    }
    // Scales the readout by 2.5 times its range: 50 in a range of 0 to 100 gives a level of 0.2,
    // captioned as 20.
    NBLevel = E.Value / ((E.Max - E.Min) * 2.5f);
    Caption(lblNBIndex, static_cast<double>(NBLevel) * 100.0);
    if (MainControls.SetSldNB) MainControls.SetSldNB(Round(E.Value));
    // Pumping after each control is moved lets the resulting events arrive while E.Busy is still
    // set. Clearing the flag first would let them write back into the readout.
    Pump();
    if (MainControls.SetDialNB) MainControls.SetDialNB(Round(E.Value));
    Pump();
    E.Busy = false;
}

void lblOutVol_Wheel() {
    BusyGuard Guard(Busy.OutVol);
    if (!Guard) return;
    const float V = Entry(lblOutVolIndex).Value;
    if (MainControls.SetDialOutVol) MainControls.SetDialOutVol(Round(V));
    Pump();
    if (MainControls.SetSldOutVolume) MainControls.SetSldOutVolume(Round(V));
    Pump();
    // Comes last because it both sets the level used for output and writes the dB caption from the
    // entry's value.
    ShowOutputVolumeDb();
}

void ShowOutputVolumeDb() {
    CtlArrayEntry& E = Entry(lblOutVolIndex);
    const float V = E.Value;
    // Zero and NaN give 0, so the caption never shows an infinite or undefined level.
    const auto Log10Abs = [](double X) { return X == 0.0 || std::isnan(X) ? 0.0 : std::log10(std::fabs(X)); };
    // OutputAttenuation carries two kinds of value, told apart by sign: negative is a setting for
    // the playback volume, above 1 is a factor for the samples. Zero means neither. A readout of
    // 1000 gives a factor of 2, captioned as about +6.02 dB.
    if (V < -50.0f) {
        // Negative: an attenuation in 1/100 dB for the playback volume.
        PublicVars::OutputAttenuation = V;
        if (E.Control) E.Control->SetCaption(::Format(20.0 * Log10Abs(V / 100.0), "-" + E.Format));
    } else if (V > 1.0f) {
        // Positive: a gain the audio stage applies to the samples.
        PublicVars::OutputAttenuation = 1.0f + V / 1000.0f;
        if (E.Control)
            E.Control->SetCaption(::Format(20.0 * Log10Abs(PublicVars::OutputAttenuation), "+" + E.Format));
    } else if (V >= -1.0f) {
        PublicVars::OutputAttenuation = 0.0f;
        if (E.Control) E.Control->SetCaption(::Format(0.0, E.Format));
    }
}

// ---- Notch -------------------------------------------------------------------------------

void lblNotchC_Wheel() {
    if (NotchBusy) return;  // the notch slider is moving the centre
    BusyGuard Guard(Busy.NotchC);
    if (!Guard) return;
    // NotchBusy is shared with the notch slider, while Busy.NotchC covers this handler alone. It
    // must be cleared again before leaving, or later centre changes would be ignored.
    NotchBusy = true;
    CtlArrayEntry& E = Entry(lblNotchCIndex);
    double F = 0.0;
    // For type 0 the readout is the notch frequency itself. For other types it is a distance from
    // the IF offset.
    if (NotchType == 0) {
        LimitHighFirst(E);
        F = E.Value;
    } else {
        const bool HiSideLo = ReceiverObjects::VFO ? ReceiverObjects::VFO->HiSideLo : HiSideLoFlag;
        // The side depends on whether the two flags agree. With an offset of 12000 and a readout
        // of 1000, the notch goes to 11000 when they are equal and to 13000 when they differ.
        F = HiSideLo == IQInput ? static_cast<double>(CurrentIFOffset) - E.Value
                                : static_cast<double>(CurrentIFOffset) + E.Value;
    }
    NotchCentre = Round(F);
    NotchLo = NotchCentre - NotchWidth / 2;
    NotchHi = NotchCentre + NotchWidth / 2;
    // Raised after the centre and edges are stored, so code that acts on it finds the new values.
    // An inactive notch needs no rebuild for a moved centre.
    if (ProcessingObjects::NotchFilter && ProcessingObjects::NotchFilter->Active) NotchChanged = true;
    NotchBusy = false;
    Caption(lblNotchCIndex, E.Value);
}

void lblNotchW_Wheel() {
    BusyGuard Guard(Busy.NotchW);
    if (!Guard) return;
    CtlArrayEntry& E = Entry(lblNotchWIndex);
    // Must be saved before NotchWidth is overwritten below.
    PreviousNotchWidth = NotchWidth;
    LimitHighFirst(E);
    NotchWidth = Round(E.Value);
    Caption(lblNotchWIndex, E.Value);
    NotchLo = NotchCentre - NotchWidth / 2;
    // A wide notch near zero would start at a negative frequency: centre 100 and width 300 give
    // -50, which becomes 0, while the upper edge stays at 250.
    if (NotchLo <= 0) NotchLo = 0;
    NotchHi = NotchCentre + NotchWidth / 2;
    NotchChanged = true;
}

// ---- AGC ---------------------------------------------------------------------------------

void ApplyAGCDecayTenths(float Tenths) {
    AGCDecayTime = Tenths / 10.0f;
    // BinWidth is also the number of blocks per second.
    AGCHistoryLength = ClampAGCHistoryLength(Round(static_cast<double>(BinWidth * AGCDecayTime)));
    // A readout of 25 is 2.5 s, which at 40 blocks per second makes 100 blocks. Count is also held
    // to the size of the weight array so the ramp cannot write past its end.
    const int32_t Count = std::min<int32_t>(AGCHistoryLength, static_cast<int32_t>(AGCPeakWeights.size()));
    if (Count > 0) Orvik::DllCall(&Orvik::DllRoutines::VectorRamp_S_1, 1.0f, 0.0f, AGCPeakWeights.data(), Count);
}

void ApplyAGCAttackTenths(float Tenths) {
    // Rounded to whole milliseconds, halves to even, so a readout of 25 gives 2.
    AGCAttackTime = Round(Tenths / 10.0);
    // BlockSize over BlockTime is the sample rate: 2048 samples in 0.04 s is 51200 per second, so
    // 2 ms becomes 102 samples. A zero BlockTime leaves the previous count in place.
    if (BlockTime != 0.0f)
        AGCAttackSamples = ClampAGCAttackSamples(
            Round(static_cast<double>(BlockSize) / static_cast<double>(BlockTime) * AGCAttackTime / 1000.0));
}
// Readout 13 (label lblAGCAttack) holds the decay in tenths of a second and is the AGC row's
// Attack field; readout 14 (label lblAGCDecay) holds the attack in tenths of a millisecond and
// is the row's Decay field. The crossing is the controls' own naming.

void lblAGCAttack_Wheel() {
    BusyGuard Guard(Busy.AGCAttack);
    if (!Guard) return;
    const float V = Entry(lblAGCAttackIndex).Value;
    ApplyAGCDecayTenths(V);
    Caption(lblAGCAttackIndex, AGCDecayTime);
    // The row keeps the readout's own tenths, not the converted seconds shown in the caption.
    if (AGCSetting* Row = CurrentAGCRow()) Row->Attack = Round(V);
}

void lblAGCDecay_Wheel() {
    BusyGuard Guard(Busy.AGCDecay);
    if (!Guard) return;
    const float V = Entry(lblAGCDecayIndex).Value;
    ApplyAGCAttackTenths(V);
    // Shows the rounded time in use, while the row below keeps the readout's tenths.
    Caption(lblAGCDecayIndex, AGCAttackTime);
    if (AGCSetting* Row = CurrentAGCRow()) Row->Decay = Round(V);
}

// ---- BFO and RIT -------------------------------------------------------------------------

void lblBFO_Wheel() {
    BusyGuard Guard(Busy.BFO);
    if (!Guard) return;
    const ui::NoticeHold Hold;  // the filter rebuild pumps events before the RIT line is set
    // BFOOffset must be stored before the next line takes its snapshot in T, which the steps below
    // rely on.
    BFOOffset = TuningNow().BFOForReadout(Entry(lblBFOIndex).Value);
    const Tuning T = TuningNow();
    // "IF Shift" and "RIT" show what the user set: a fixed LO's in-band part and the hardware's
    // LO error are the receiver's own.
    Entry(lblIFShiftIndex).Value = static_cast<float>(T.UserRIT());
    // Called directly to caption the shift and request new filters. It also sets IFCentre, which
    // the next line then replaces with the snapshot's value.
    lblIFShift_Wheel();
    IFCentre = T.IFCentre();
    Caption(lblBFOIndex, T.UserRIT());
    if (PublicVars::MakeFiltersHook) PublicVars::MakeFiltersHook();
    // Asks TuningNow() afresh instead of using T, because events pumped during the rebuild may
    // have changed the tuning.
    RITOffset = TuningNow().RITLine();
    if (SpectrumAnalyser) SpectrumAnalyser->UpdateShpScopeTune();
}

void PutRITLine(int32_t Rit) {
    const Tuning T = TuningNow();
    if (!T.VFOControl) {
        // A fixed LO is tuned inside the chain: moving what is heard is a retune, so the
        // digits, the stored frequency and the chain stay together.
        clsVFO* V = ReceiverObjects::VFO.get();
        const int32_t Readout = T.ReadoutForRITLine(Rit, true);
        // Moved is how far the BFO would have to shift. The frequency is held in tenths of that
        // unit, so going from 600 to 800 moves it by 2000. The sum is made in 64 bits and limited
        // before narrowing, so it cannot wrap; no movement means no retune.
        const int64_t Moved = int64_t{T.BFOForReadout(Readout)} - T.BFO;
        if (V && Moved != 0) V->LetTunedFrequency(static_cast<int32_t>(std::clamp<int64_t>(T.TunedDeci + Moved * 10, 0, INT32_MAX)));
        return;
    }
    // Set at once, although lblBFO_Wheel works the line out again after the filters are rebuilt.
    RITOffset = Rit;
    // The marker stays where it was put: the BFO is what the LO correction leaves to the user.
    Entry(lblBFOIndex).Value = static_cast<float>(T.ReadoutForRITLine(Rit, true));
    lblBFO_Wheel();
}

void picSldScopeTune_Wheel() {
    BusyGuard Guard(Busy.SldScopeTune);
    if (!Guard) return;
    clsSpectrumAnalyser* A = SpectrumAnalyser;
    const CtlArrayEntry& E = Entry(picSldScopeTuneIndex);
    double Right = 0.0;
    // The width in Hz of the bins past StopBin, the same term that ShowScopeCentre adds. It stays
    // 0 without an analyser.
    if (A) Right = static_cast<double>(A->HzPerBin()) * (A->ScreenWidth - A->StopBin() - 1);
    Caption(picSldScopeTuneIndex, E.Value);
    const double MarkerWidth = std::abs(static_cast<double>(CurFilterHi) - CurFilterLo);
    ui::Shape* Marker = A ? A->shpScopeTune() : nullptr;
    ui::PictureBox* Strip = A ? A->picSldScopeTune() : nullptr;
    if (Marker) Marker->SetWidth(MarkerWidth);
    const double StripLeft = Strip ? Strip->ScaleLeft() : 0.0;
    int32_t Rit = 0;
    // In modes 1 and 2 the marker lies to one side of the carrier, so half its width is taken off
    // or added. With a value of 5000, a strip start of 2000, Right at 1000 and edges of 300 and
    // 3000, mode 1 gives 2650 and mode 2 gives 5350. Other modes use the value as it is.
    if (CurDemodMode == 1) Rit = Round(E.Value - StripLeft + Right - MarkerWidth / 2.0);
    else if (CurDemodMode == 2) Rit = Round(E.Value - StripLeft + Right + MarkerWidth / 2.0);
    else Rit = Round(E.Value);
    PutRITLine(Rit);
    // Drawn last, since PutRITLine may have retuned the receiver or changed the filter.
    if (A) A->UpdateShpScopeTune();
}

// ---- LMS filters and preselector -----------------------------------------------------------

void lblLMSMu_Wheel() {
    BusyGuard Guard(Busy.LMSMu);
    if (!Guard) return;
    clsLMSFilter_S* L = PanelLMSObject();
    if (!L) return;
    // The readout counts in steps of 0.00001, so 500 means 0.005. The caption shows the converted
    // figure.
    L->Mu = static_cast<double>(Entry(lblLMSMuIndex).Value) / 100000.0;
    Caption(lblLMSMuIndex, L->Mu);
}

void lblLMSLeakageFactor_Wheel() {
    BusyGuard Guard(Busy.LMSLeakageFactor);
    if (!Guard) return;
    clsLMSFilter_S* L = PanelLMSObject();
    if (!L) return;
    // Uses the same scale as Mu, on whichever LMS object the panel shows at this moment.
    L->LeakageFactor = static_cast<double>(Entry(lblLMSLeakageFactorIndex).Value) / 100000.0;
    Caption(lblLMSLeakageFactorIndex, L->LeakageFactor);
}

void lblLMSFilterTaps_Wheel() {
    BusyGuard Guard(Busy.LMSFilterTaps);
    if (!Guard) return;
    clsLMSFilter_S* L = PanelLMSObject();
    if (!L) return;
    L->FilterTaps(Round(Entry(lblLMSFilterTapsIndex).Value));
    Caption(lblLMSFilterTapsIndex, L->FilterTaps());  // the object may have limited it
}

void lblLMSDelayLineLen_Wheel() {
    BusyGuard Guard(Busy.LMSDelayLineLen);
    if (!Guard) return;
    clsLMSFilter_S* L = PanelLMSObject();
    if (!L) return;
    L->DelayLineLen(Round(Entry(lblLMSDelayLineLenIndex).Value));
    // Reads the length back from the object, as for the taps, so the caption shows what is in use.
    Caption(lblLMSDelayLineLenIndex, L->DelayLineLen());
}

void lblTinySCRCapPF_Wheel() {
    BusyGuard Guard(Busy.TinySCRCapPF);
    if (!Guard) return;
    const CtlArrayEntry& E = Entry(lblTinySCRCapPFIndex);
    if (clsTinySCR* Scr = ReceiverObjects::TinySCR.get()) {
        // Automatic tuning is switched off before the value is written, since the capacitance is
        // now set by hand. The caption and tip below are updated even with no TinySCR present.
        Scr->LetAutoTuneCap(false);
        Scr->LetCapPF(Round(E.Value));
    }
    Caption(lblTinySCRCapPFIndex, E.Value);
    if (E.Control) E.Control->SetToolTipText("Manual Capacitance Adjust");
}

// ---- Table of handlers ---------------------------------------------------------------------

std::function<void()> HandlerFor(int32_t Index) {
    // The position in this list is the readout's index, so the order must match the index
    // constants: lblAGCAttack_Wheel is in slot 13, for example. Inserting a line in the middle
    // would give the later readouts the wrong handlers.
    static void (*const Handlers[CtlArrayCount])() = {
        nullptr,
        lbl7Seg_Wheel,
        lblScopeChn1Gain_Wheel,
        lblScopeChn1Shift_Wheel,
        lblScopeChn2Gain_Wheel,
        lblScopeChn2Shift_Wheel,
        lblScopeXWidth_Wheel,
        lblFilterHi_Wheel,
        lblFilterLo_Wheel,
        lblNB_Wheel,
        lblOutVol_Wheel,
        lblNotchC_Wheel,
        lblNotchW_Wheel,
        lblAGCAttack_Wheel,
        lblAGCDecay_Wheel,
        ApplyScopeView,
        picScope_Wheel,
        lblIFHi_Wheel,
        lblIFLo_Wheel,
        lblSpectrumSmooth_Wheel,
        lblBFO_Wheel,
        lblY1Bright_Wheel,
        lblY2Bright_Wheel,
        lblIFShift_Wheel,
        lblFrameRate_Wheel,
        picSldScopeTune_Wheel,
        lblLMSMu_Wheel,
        lblLMSLeakageFactor_Wheel,
        lblLMSFilterTaps_Wheel,
        lblLMSDelayLineLen_Wheel,
        lblTinySCRCapPF_Wheel,
    };
    // Slot 0 is a placeholder. An index outside the list gives an empty function, which
    // RefreshReadout tests for before calling.
    if (Index < 1 || Index >= CtlArrayCount) return {};
    return Handlers[Index];
}

}  // namespace MouseOverS
