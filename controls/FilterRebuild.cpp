#include "controls/FilterRebuild.h"

#include <cmath>
#include <memory>
#include <vector>

#include "frame/FiltersChanged.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "platform/ui/Pump.h"
#include "spectrum/clsSpectrumAnalyser.h"

namespace FilterRebuild {

namespace {

using ProcessingObjects::AudioFilter;
using ProcessingObjects::AudioFilter2;
using ProcessingObjects::CarrierNotchFilter;
using ProcessingObjects::HilbertFilter0;
using ProcessingObjects::HilbertFilter1;
using ProcessingObjects::IFFilter;
using ProcessingObjects::IFFilterCopy;
using ProcessingObjects::IQAMFilterI;
using ProcessingObjects::IQAMFilterQ;
using ProcessingObjects::LMSFilter;
using ProcessingObjects::SSBFilterI;
using ProcessingObjects::SSBFilterQ;

constexpr int32_t ModeAM = 0, ModeUSB = 1, ModeLSB = 2, ModeDRM = 3, ModeFM = 4, ModeBC = 5, ModeSAM = 6,
                  ModeAM1 = 7, ModePass = 8;
constexpr int32_t IFOff = 0, IFMan = 1, IFTrack = 2;

bool RebuildBusy = false;
std::vector<float> CoeffsT;  // IF filter taps handed to the analyser

// Clears the busy flag on every way out.
struct BusyGuard {
    BusyGuard() { RebuildBusy = true; }
    ~BusyGuard() { RebuildBusy = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
};

// Pumps while a block is being processed. On this one thread a block that starts inside the
// pump has finished when the pump returns, so a flag still set after the limit belongs to a
// block below us on the stack: false then.
bool WaitForChain() {
    if (!DspBusy) return true;
    const auto Deadline = std::chrono::steady_clock::now() + DspBusyWaitLimit;
    while (DspBusy) {
        ui::DoEvents();
        if (DspBusy && std::chrono::steady_clock::now() >= Deadline) return false;
    }
    return true;
}

// Leaves the flag set for the statistics timer. Called with the busy flag held, so the
// setter's own rebuild (receiver off) returns at once.
void Defer() {
    if (!PublicVars::FiltersChanged()) PublicVars::SetFiltersChanged(true);
}

// The IF filter's edges from the mode, the IF filter mode and the input kind.
void SetIFFilterEdges(clsFFTFilter& Filter) {
    const int32_t Mode = CurDemodMode, IFMode = CurIFFilterMode;
    const auto Symmetric = [&Filter] {
        Filter.FHigh = IFCentre + CurFilterHi;
        Filter.FLow = IFCentre - CurFilterHi;
    };
    // Read only in "Man" mode and for modes 0 .. 8, so always within the table.
    const auto ManRecord = [Mode] { return IFFilterTable[IFMan][static_cast<size_t>(Mode)]; };

    switch (Mode) {
    case ModeAM:
    case ModeFM:
    case ModeBC:
    case ModeSAM:
    case ModeAM1:
        if (IFMode == IFMan) {
            const IFFilterSetting Record = ManRecord();
            Filter.FHigh = IFCentre + Record.Hi;
            Filter.FLow = IFCentre - Record.Lo;
        } else {
            Symmetric();
        }
        return;
    case ModeDRM:
    case ModePass:
        Symmetric();
        return;
    case ModeUSB:
    case ModeLSB: {
        int32_t Hi = 0, Lo = 0;
        if (IFMode == IFMan) {
            const IFFilterSetting Record = ManRecord();
            Hi = Record.Hi;
            Lo = Record.Lo;
        } else if (IFMode == IFTrack) {
            Hi = CurFilterHi;
            Lo = CurFilterLo;
        } else {
            return;  // "Off": the edges of the last rebuild stay
        }
        // With I/Q input the upper sideband lies below the IF centre unless "IQ Upper" is
        // ticked; with audio input it lies above it on a high-side LO.
        const bool UpperAbove = IQInput ? IQSelectUpper : HiSideLoFlag;
        const bool Above = (Mode == ModeUSB) ? UpperAbove : !UpperAbove;
        if (Above) {
            Filter.FLow = IFCentre + Lo;
            Filter.FHigh = IFCentre + Hi;
        } else {
            Filter.FLow = IFCentre - Hi;
            Filter.FHigh = IFCentre - Lo;
        }
        return;
    }
    default:
        return;  // no such mode: nothing to place
    }
}

// The designs, in order; false ends the rebuild. Deferred is set when the chain held us up.
bool Rebuild(bool& Deferred) {
    const auto Wait = [&Deferred] {
        if (WaitForChain()) return true;
        Deferred = true;
        return false;
    };

    // The chain may hold the flag when we are called: no filter changes under a block.
    if (!Wait()) return false;

    if (!IFFilter) return false;
    SetIFFilterEdges(*IFFilter);
    if (!IFFilter->MakeFilter() || !Wait()) return false;

    // Not applied by the chain; kept with the IF band for I/Q input.
    if (!IFFilterCopy) return false;
    if (IQInput) {
        IFFilterCopy->QPhase = false;
        IFFilterCopy->FHigh = IFFilter->FHigh;
        IFFilterCopy->FLow = IFFilter->FLow;
        IFFilterCopy->Active = true;
        if (!IFFilterCopy->MakeFilter() || !Wait()) return false;
    } else {
        IFFilterCopy->Active = false;
    }

    if (!HilbertFilter0) return false;
    HilbertFilter0->QPhase = false;
    if (IQInput) {
        HilbertFilter0->FHigh = PublicConstants::SampleRate / 2 - 1;
        HilbertFilter0->FLow = 0;
    } else {
        HilbertFilter0->FHigh = IFFilter->FHigh;
        HilbertFilter0->FLow = IFFilter->FLow;
    }
    if (!HilbertFilter0->MakeFilter() || !Wait()) return false;

    if (!HilbertFilter1) return false;
    HilbertFilter1->QPhase = !HilbertFilter0->QPhase;
    HilbertFilter1->FHigh = HilbertFilter0->FHigh;
    HilbertFilter1->FLow = HilbertFilter0->FLow;
    if (!HilbertFilter1->MakeFilter() || !Wait()) return false;

    if (!CarrierNotchFilter) return false;
    CarrierNotchFilter->QPhase = false;
    CarrierNotchFilter->FHigh = IFCentre + 100;
    CarrierNotchFilter->FLow = IFCentre - 100;
    CarrierNotchFilter->BandReject = true;
    if (!CarrierNotchFilter->MakeFilter() || !Wait()) return false;

    if (!IQAMFilterI) return false;
    IQAMFilterI->QPhase = false;
    switch (CurDemodMode) {
    case ModeAM:
    case ModeFM:
        IQAMFilterI->FHigh = IFFilter->FHigh;
        IQAMFilterI->FLow = IFFilter->FLow;
        break;
    case ModeAM1:  // the IF band moved down to baseband
        IQAMFilterI->FHigh = IFFilter->FHigh - IFCentre;
        IQAMFilterI->FLow = IFFilter->FLow - IFCentre;
        break;
    case ModeSAM:
        IQAMFilterI->FLow = IQInput ? 10000 : 0;
        IQAMFilterI->FHigh = IQInput ? 14000 : 5000;
        break;
    default:
        break;
    }
    if (!IQAMFilterI->MakeFilter() || !Wait()) return false;

    if (!IQAMFilterQ) return false;
    IQAMFilterQ->QPhase = CurDemodMode != ModeAM1;
    IQAMFilterQ->FHigh = IQAMFilterI->FHigh;
    IQAMFilterQ->FLow = IQAMFilterI->FLow;
    if (!IQAMFilterQ->MakeFilter() || !Wait()) return false;

    if (!AudioFilter) return false;
    AudioFilter->FHigh = CurFilterHi;
    AudioFilter->FLow = CurFilterLo;
    if (!AudioFilter->MakeFilter() || !Wait()) return false;

    // Not applied by the chain; follows the audio edges while someone switches it on.
    if (!AudioFilter2) return false;
    if (AudioFilter2->Active) {
        AudioFilter2->FHigh = CurFilterHi;
        AudioFilter2->FLow = CurFilterLo;
        if (!AudioFilter2->MakeFilter() || !Wait()) return false;
    }

    if (!LMSFilter) return false;
    if (LMSFilter->Active && LMSFilter->IsInitialised) {
        LMSFilter->FHigh = AudioFilter->FHigh;
        LMSFilter->FLow = AudioFilter->FLow;
        if (!LMSFilter->MakeFilter() || !Wait()) return false;
    }

    if (!SSBFilterI) return false;
    SSBFilterI->FHigh = CurFilterHi;
    SSBFilterI->FLow = CurFilterLo;
    SSBFilterI->QPhase = false;
    if (!SSBFilterI->MakeFilter() || !Wait()) return false;

    if (!SSBFilterQ) return false;
    SSBFilterQ->FHigh = SSBFilterI->FHigh;
    SSBFilterQ->FLow = SSBFilterI->FLow;
    SSBFilterQ->QPhase = !SSBFilterI->QPhase;
    if (!SSBFilterQ->MakeFilter()) return false;
    ui::DoEvents();
    return Wait();
}

}  // namespace

void InitFilterTables() {
    struct IFDefaults {
        int32_t ManHi, ManLo, TrackHi, TrackLo;
    };
    // Index CurDemodMode: AM, USB, LSB, DRM, FM, BC, SAM, AM1, Pass.
    constexpr std::array<IFDefaults, 9> IFStart{{
        {4500, 4500, 4500, 4500},
        {3300, 150, 3300, 150},
        {0, 6000, 0, 6000},
        {5500, 5500, 5500, 5500},
        {10000, 10000, 10000, 10000},
        {5500, 5500, 5500, 5500},
        {3300, 3300, 3300, 150},
        {4500, 4500, 4500, 4500},
        {0, 0, 0, 0},
    }};
    for (size_t Mode = 0; Mode < IFStart.size(); ++Mode) {
        const IFDefaults& D = IFStart[Mode];
        IFFilterTable[IFOff][Mode] = IFFilterSetting{};
        IFFilterTable[IFMan][Mode] = IFFilterSetting{D.ManHi, D.ManLo, D.ManHi, D.ManLo};
        IFFilterTable[IFTrack][Mode] = IFFilterSetting{D.TrackHi, D.TrackLo, D.TrackHi, D.TrackLo};
    }

    struct PresetEdges {
        int32_t DefHi, DefLo;
    };
    constexpr std::array<PresetEdges, 5> PresetStart{{{5000, 50}, {600, 200}, {2300, 150}, {3300, 150}, {4000, 150}}};
    for (size_t I = 0; I < PresetStart.size(); ++I) {
        const PresetEdges& P = PresetStart[I];
        FilterPresets[I] = FilterPreset{P.DefHi, P.DefLo, P.DefHi, P.DefLo, P.DefLo, false};
    }
}

void MakeFilters() {
    if (RebuildBusy) return;
    BusyGuard Guard;

    bool Deferred = false;
    if (!Rebuild(Deferred)) {
        if (Deferred) Defer();
        return;
    }

    const size_t Count = static_cast<size_t>(PublicConstants::BlockSize > 0 ? PublicConstants::BlockSize : 0) + 1;
    if (CoeffsT.size() != Count) CoeffsT.assign(Count, 0.0f);
    if (!IFFilter->GetFilterCoeffs_T_S(CoeffsT)) return;
    if (SpectrumAnalyser) SpectrumAnalyser->LoadFilterCoeffs_T_S(CoeffsT);
}

bool Busy() { return RebuildBusy; }

std::span<const float> IFFilterCoeffs() { return CoeffsT; }

}  // namespace FilterRebuild
