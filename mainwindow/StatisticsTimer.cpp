#include "mainwindow/StatisticsTimer.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "dsp/Orvik.h"
#include "dsp/OrvikWrappers.h"
#include "frame/FiltersChanged.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/Format.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "mainwindow/ReceiveBlocks.h"
#include "receive/ReceiveChain.h"
#include "spectrum/TuningNow.h"

namespace {

constexpr int32_t NoiseFloorBlocks = 234;  // about ten seconds of blocks
constexpr int32_t DynFilterMinMove = 100;  // Hz
constexpr int32_t AutoNotchHalfWidth = 100;  // Hz

template <class T>
void Call(const std::function<T>& F, auto&&... Args) {
    if (F) F(std::forward<decltype(Args)>(Args)...);
}

std::string WithDb(double Value, const char* ValuePattern, double Db, const char* DbPattern) {
    return Format(Value, ValuePattern) + Format(Db, DbPattern);
}

}  // namespace

std::string StatisticsTimer::PeakCaption(float Mean) {
    return WithDb(Mean, "##,##0  ", 20.0 * Orvik::Log10Abs(Mean / 32767.0), "###,##0 dB");
}

uint32_t StatisticsTimer::PeakColour(float Mean) {
    if (Mean >= 0.0f && Mean < 2048.0f) return Yellow;
    if (Mean >= 2048.0f && Mean <= 16383.0f) return Green;
    return Red;
}

std::string StatisticsTimer::GainCaption(float Gain) {
    return WithDb(Gain, "#0  ", 20.0 * Orvik::Log10Abs(Gain), "#0.0 dB");
}

std::string StatisticsTimer::LoadCaption(float LoadValue) { return Format(LoadValue, "#0%"); }

std::string StatisticsTimer::TimeCaption(float Microseconds) { return Format(Microseconds, "#,##0 uS"); }

uint32_t StatisticsTimer::LoadColour(float LoadValue) { return LoadValue < 0.9f ? Green : Red; }

std::string StatisticsTimer::OscillatorCaption(double Hz) { return Format(Hz, "#0 000 000 Hz"); }

float StatisticsTimer::MeasureNoiseFloor() {
    const int32_t N = std::min<int32_t>(NoiseFloorBlocks, static_cast<int32_t>(PowerHistory.size()));
    if (N <= 0 || PublicConstants::BlockSize <= 0) return 0.0f;
    const auto Sum = Orvik::DllCall(&Orvik::DllRoutines::Sum_S_1, PowerHistory.data(), N);
    if (!Sum || *Sum < 0.0f) return 0.0f;
    return static_cast<float>(std::sqrt(*Sum / (double(NoiseFloorBlocks) * PublicConstants::BlockSize)));
}

void StatisticsTimer::Run() {
    if (Busy) return;
    Busy = true;
    Deferred = false;
    SMeter();
    if (!(On.Minimised && On.Minimised()) && PerfStatsOn) Statistics();

    // Filters change only while the chain is idle. Below a chain that is itself pumping it
    // never gets idle: the rest waits for the next run, with FiltersChanged and NotchChanged
    // still set.
    if (!ChainIdle()) {
        Deferred = true;
        Busy = false;
        return;
    }
    if (PublicVars::FiltersChanged()) {
        PublicVars::SetFiltersChanged(false);  // with the receiver off this rebuilds by itself
        Call(On.MakeFilters);
        if (!ChainIdle()) {
            Deferred = true;
            Busy = false;
            return;
        }
        Call(On.UpdateShpScopeTune);
    }
    if (DynFilterActive || NotchMode == 1) NotchCentre = AudioPeakFrequency;
    MoveDynamicFilter();
    if (Deferred) {
        Busy = false;
        return;
    }
    AutoNotch();
    RebuildNotch();

    // The LO a plug-in's radio reports it made, where it says so.
    if (ReceiverObjects::VFO) {
        const auto LO = TuningNow().LOReadoutHz();
        Call(On.SetStat, 3, LO ? OscillatorCaption(*LO) : std::string());
    }
    Controls();
    Busy = false;
}

void StatisticsTimer::SMeter() {
    const int32_t N = PublicConstants::RMSHistoryLength;
    float Level = 0.0f;
    if (N > 0 && RMSHistory.size() >= static_cast<size_t>(N)) {
        if (const auto Sum = Orvik::DllCall(&Orvik::DllRoutines::Sum_S_1, RMSHistory.data(), N))
            Level = *Sum / static_cast<float>(N);
    }
    // The stored floor stays; "ZeroS" measures a new one.
    if (SMeterZeroRequest) {
        SMeterZeroRequest = false;
        NoiseFloor = MeasureNoiseFloor();
    }
    Level -= NoiseFloor;
    if (Level < 0.0f) Level = 0.0f;
    SMeterLevel = Level;
    Call(On.UpdateSMeter, SMeterLevel);
}

void StatisticsTimer::Statistics() {
    const int32_t L = ReceiveBlocks::HistoryUpper;
    if (const auto S = Orvik::DllCall(&Orvik::DllRoutines::Sum_Int16_1, Blocks.PeakInHistory.data(), L)) {
        MeanPeakIn = static_cast<float>(*S) / L;
        Call(On.SetStat, 0, PeakCaption(MeanPeakIn));
        Call(On.SetStatColour, 0, PeakColour(MeanPeakIn));
    }
    if (const auto S = Orvik::DllCall(&Orvik::DllRoutines::Sum_Int16_1, Blocks.PeakOutHistory.data(), L)) {
        MeanPeakOut = static_cast<float>(*S) / L;
        Call(On.SetStat, 1, PeakCaption(MeanPeakOut));
    }
    Call(On.SetStat, 2, GainCaption(AGCGain));
    if (const auto S = Orvik::DllCall(&Orvik::DllRoutines::Sum_Int32_1, Blocks.DspTimeHistory.data(), L)) {
        MeanDspTime = *S / L;
        const float T = PublicConstants::BlockTime;
        Load = T > 0.0f ? MeanDspTime / 1000000.0f / T : 0.0f;
        Call(On.SetStat, 4, LoadCaption(Load));
        Call(On.SetStat, 5, TimeCaption(MeanDspTime));
        Call(On.SetStatColour, 4, LoadColour(Load));
        Call(On.SetStatColour, 5, LoadColour(Load));
    }
}

// Pumps once; the chain runs whole blocks inside a notification, so if it is still busy after
// that it is suspended below this run and waiting for it would never end.
bool StatisticsTimer::ChainIdle() { return ReceiveChain::WaitWhileDspBusy(On.Pump); }

void StatisticsTimer::MoveDynamicFilter() {
    clsFFTFilter* F = ProcessingObjects::DynamicFilter.get();
    if (!F || !DynFilterActive) return;
    const int32_t Move = AudioPeakFrequency - LastDynFilterPeak;
    if (std::abs(Move) <= DynFilterMinMove) return;
    F->FHigh += Move;
    F->FLow += Move;
    if (F->Active) {
        // The high edge stays within the top fifth of the audio band, the low edge within its
        // bottom tenth.
        const double W = CurFilterHi - CurFilterLo;
        if (F->FHigh < CurFilterHi - 0.2 * W) F->FHigh = static_cast<int32_t>(std::nearbyint(CurFilterHi - 0.2 * W));
        if (F->FHigh > CurFilterHi) F->FHigh = CurFilterHi;
        if (F->FLow > CurFilterLo + 0.1 * W) F->FLow = static_cast<int32_t>(std::nearbyint(CurFilterLo + 0.1 * W));
        if (F->FLow < CurFilterLo) F->FLow = CurFilterLo;
        F->MakeFilter();
        if (!ChainIdle()) Deferred = true;
    }
    LastDynFilterPeak = AudioPeakFrequency;
}

void StatisticsTimer::AutoNotch() {
    clsFFTFilter* F = ProcessingObjects::NotchFilter.get();
    if (!F || !F->Active || NotchMode != 1) return;
    NotchLo = NotchCentre - AutoNotchHalfWidth;
    NotchHi = NotchCentre + AutoNotchHalfWidth;
    if (std::abs(NotchCentre - LastNotchCentre) > F->HzPerBin) NotchChanged = true;
}

void StatisticsTimer::RebuildNotch() {
    if (!NotchChanged) return;
    NotchChanged = false;
    clsFFTFilter* F = ProcessingObjects::NotchFilter.get();
    clsFFTFilter* F2 = ProcessingObjects::NotchFilter2.get();
    if ((NotchMode == 0 || NotchMode == 1) && F) {
        F->FLow = NotchLo;
        F->FHigh = NotchHi;
        F->BandReject = !NotchMirror;  // mirrored: a band-pass around the centre
        F->MakeFilter();
        if (F2) {
            F2->Active = F->Active;
            F2->FLow = F->FLow;
            F2->FHigh = F->FHigh;
            F2->BandReject = !NotchMirror;
            F2->MakeFilter();
        }
    }
    LastNotchCentre = NotchCentre;
}

void StatisticsTimer::ShowModelControls() {
    Call(On.ShowIQSelectUpper, !VFOControl);
    // "Low Side LO" belongs to every model that tunes an oscillator.
    Call(On.ShowTuneLo, VFOControl);
    Call(On.ShowSAM, !IQInput);
    Call(On.ShowCorrectedIF, IQInput);
}

void StatisticsTimer::Controls() {
    // Where "IQ Upper" takes the place of "Low Side LO", the hidden box keeps the side the
    // tuning core chose for the tuned frequency: forcing the high side there would hear the
    // station's mirror about the LO.
    ShowModelControls();
}
