// The live receiver state captured into a band-plan record.
#include "controls/modBandPlan.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "mainwindow/frmMain.h"
#include "spectrum/ReadoutTable.h"

void frmMain::CaptureRadioSettings(RadioSettings& R) {
    clsVFO* V = ReceiverObjects::VFO.get();
    R.FreqCurrent = V ? V->TunedFrequency() / 10 : 0;
    R.RITCurrent = RITOffset;
    R.BFOCurrent = static_cast<int32_t>(CtlArray[lblBFOIndex].Value);
    R.HiSideLo = HiSideLoFlag;
    R.LowSideLO = !HiSideLoFlag;
    R.FilterMode = CurFilterMode;
    R.FilterHi = CurFilterHi;
    R.FilterLo = CurFilterLo;
    R.MusicModeActive = C && C->chkMusic.Value() == ui::CheckBox::vbChecked;
    R.DynFilterActive = DynFilterActive;
    R.IFFilterActive = IFFilterOn;
    R.IFFilterMode = CurIFFilterMode;
    R.IFFilterLo = IFFilterLo;
    R.IFFilterHi = IFFilterHi;
    // The AGC times of the option in use; the applied-preset row takes them too.
    if (AGCMode >= 0 && static_cast<size_t>(AGCMode) < AGCPresets.size()) {
        R.AGCAttack = static_cast<float>(AGCPresets[static_cast<size_t>(AGCMode)].Attack);
        R.AGCDecay = static_cast<float>(AGCPresets[static_cast<size_t>(AGCMode)].Decay);
        AGCPresets[4].Attack = AGCPresets[static_cast<size_t>(AGCMode)].Attack;
        AGCPresets[4].Decay = AGCPresets[static_cast<size_t>(AGCMode)].Decay;
    }
    R.AGCOn = AGCOn;
    R.AGCMode = AGCMode;
    R.NotchActive = NotchActive;
    R.NotchMode = NotchMode;
    R.NotchType = NotchType;
    R.NotchFilterCenter = NotchCentre;
    R.NotchFilterWidth = NotchWidth;
    R.NotchMirror = NotchMirror;
    R.DemodMode = CurDemodMode;
    R.OutputAttenuation = PublicVars::OutputAttenuation;
    R.AFNRActive = NBOn;
    R.NBLevel = NBLevel;
    if (const clsLMSFilter_S* F = ProcessingObjects::LMSNoiseReducer.get()) {
        R.LMSNRActive = F->Active;
        R.LMSNRAlgorithm = F->Algorithm;
        R.LMSNRFilterTaps = F->FilterTaps();
        R.LMSNRDelayLineLen = F->DelayLineLen();
        R.LMSNRMu = F->Mu;
        R.LMSNRLeakageFactor = F->LeakageFactor;
        R.LMSNROpt = F->Opt;
        R.LMSNRNormaliseGain = F->NormaliseGain;
    }
    if (const clsLMSFilter_S* F = ProcessingObjects::LMSNotchFilter.get()) {
        R.LMSNotchActive = F->Active;
        R.LMSNotchAlgorithm = F->Algorithm;
        R.LMSNotchFilterTaps = F->FilterTaps();
        R.LMSNotchDelayLineLen = F->DelayLineLen();
        R.LMSNotchMu = F->Mu;
        R.LMSNotchLeakageFactor = F->LeakageFactor;
        R.LMSNotchOpt = F->Opt;
        R.LMSNotchNormaliseGain = F->NormaliseGain;
    }
    if (const clsNoiseBlanker* B = ProcessingObjects::NoiseBlanker.get()) {
        R.NoiseBlankerActive = B->Active;
        R.NoiseBlankerThreshold = B->Threshold();
        R.NoiseBlankingOpt = B->BlankingOpt;
        R.NoiseBlankerAlgorithm = B->BlankerAlgorithm;
    }
    R.CapPF = static_cast<int32_t>(CtlArray[30].Value);
    R.Changed = true;
}
