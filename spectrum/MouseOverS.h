#pragma once
// The readouts' change handlers and the routines that step a readout. A handler reads the new
// value from its own CtlArray entry, applies it to the receiver, the analyser or the
// processing objects and usually writes the entry's caption. Every handler may be called
// directly at any time; those with a busy flag return at once when re-entered (handlers that
// run the message pump can be). UI thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "hardware/ShaftEncoder.h"  // EncoderIntervalHistory, InitEncoderHistory
#include "spectrum/ReadoutTable.h"

namespace MouseOverS {

// The main window's controls the handlers move. The main window installs them at load; an
// empty member is skipped. The tuning strip and its passband marker are reached through the
// analyser, which the main window hands them.
struct ReadoutControls {
    std::function<void(int32_t Delta)> MoveDialTuner;  // one position up (+1) or down (-1)
    std::function<int32_t()> DialNBMax;                // upper limit of dialNB
    std::function<void(int32_t)> SetDialNB;            // position of dialNB
    std::function<void(int32_t)> SetSldNB;             // Value of sldNB
    std::function<void(int32_t)> SetDialOutVol;        // position of dialOutVol
    std::function<void(int32_t)> SetSldOutVolume;      // Value of sldOutVolume
    std::function<std::string()> LMSPanelTag;          // Tag of frLMSAdjust: "1" the noise reducer
};
inline ReadoutControls MainControls;

// Span of the spectrum display in bins, its first and last bin, and the span the span
// handler saw last (0 until it first runs, so that run moves the span position by half).
inline int32_t ScopeSpanBins = 0;
inline int32_t ScopeStartBin = 0;
inline int32_t ScopeStopBin = 0;
inline int32_t PreviousScopeSpanBins = 0;

// The range a step may move entry Index in: its own Min and Max, except for the audio-edge
// readouts while a tracking IF filter in "&LSB" shows them below the carrier as negative
// numbers; their range is then negated (the change handlers take the distance as the edge).
struct StepRange {
    float Min = 0.0f, Max = 0.0f;
};
StepRange StepLimits(int32_t Index);

// Keyboard stepping of entry Index (1 .. 30): change the value, then RefreshReadout.
void IncrementReadout(int32_t Index);
void DecrementReadout(int32_t Index);
void AddToReadout(int32_t Index, double Amount);
// Clamps the value (upper bound first), writes the caption when the label shows one, runs
// the handler.
void RefreshReadout(int32_t Index);

// Output level of readout 10: OutputAttenuation and its caption (also the slider's change).
void ShowOutputVolumeDb();
// Handler of readout 15; also run after the analyser's view or spectrum source changes.
void ApplyScopeView();
// The centre readout of the sweep from the analyser's view and tuned offset.
void ShowScopeCentre();

// One handler per entry, in entry order.
void lbl7Seg_Wheel();               // 1
void lblScopeChn1Gain_Wheel();      // 2
void lblScopeChn1Shift_Wheel();     // 3
void lblScopeChn2Gain_Wheel();      // 4
void lblScopeChn2Shift_Wheel();     // 5
void lblScopeXWidth_Wheel();        // 6
void lblFilterHi_Wheel();           // 7
void lblFilterLo_Wheel();           // 8
void lblNB_Wheel();                 // 9
void lblOutVol_Wheel();             // 10
void lblNotchC_Wheel();             // 11
void lblNotchW_Wheel();             // 12
void lblAGCAttack_Wheel();          // 13: the AGC decay
void lblAGCDecay_Wheel();           // 14: the AGC attack
                                    // 15: ApplyScopeView
void picScope_Wheel();              // 16
void lblIFHi_Wheel();               // 17
void lblIFLo_Wheel();               // 18
void lblSpectrumSmooth_Wheel();     // 19
void lblBFO_Wheel();                // 20
// The RIT line moved to Rit (Hz) by the strip or the marker: with VFO control the RIT follows;
// a fixed LO is retuned by as much, since there the line is the tuned frequency's place.
void PutRITLine(int32_t Rit);
// Whether the user may step entry Index (the BFO readout is off without VFO control).
bool TakesInput(int32_t Index);
void lblY1Bright_Wheel();           // 21
void lblY2Bright_Wheel();           // 22
void lblIFShift_Wheel();            // 23
void lblFrameRate_Wheel();          // 24
void picSldScopeTune_Wheel();       // 25
void lblLMSMu_Wheel();              // 26
void lblLMSLeakageFactor_Wheel();   // 27
void lblLMSFilterTaps_Wheel();      // 28
void lblLMSDelayLineLen_Wheel();    // 29
void lblTinySCRCapPF_Wheel();       // 30

// The handler of entry Index as the main window stores it (empty for 0 and out of range).
std::function<void()> HandlerFor(int32_t Index);

// AGC clamps: the AGC reads AGCPeakWeights up to AGCHistoryLength and ramps the gain over
// AGCAttackSamples, both at most one block long.
int32_t ClampAGCHistoryLength(int32_t Blocks);   // 1 .. BlockSize
int32_t ClampAGCAttackSamples(int32_t Samples);  // 0 .. BlockSize
// What readout 13 applies (the AGC decay: AGCDecayTime, AGCHistoryLength and the ramp of
// AGCPeakWeights) and readout 14 (the attack: AGCAttackTime, AGCAttackSamples), from a value
// in the readout's tenths; the AGC sliders apply theirs through the same routines.
void ApplyAGCDecayTenths(float Tenths);
void ApplyAGCAttackTenths(float Tenths);

}  // namespace MouseOverS
