// A preset's apply (with the filter rebuilds it causes) and a capture, on the loaded main
// window offscreen with the chain's objects in place. Goal on one core: an apply well inside
// one sub-band timer period (300 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "bench/BenchMain.h"
#include "controls/FilterRebuild.h"
#include "controls/PresetsPanel.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/modRigList.h"
#include "hardware/modSetupRX.h"
#include "mainwindow/frmMain.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"

namespace {

// The program's start-up as far as the main window needs it, then the window loaded once.
void StartUp() {
    static bool Done = false;
    if (Done) return;
    Done = true;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int Argc = 1;
    static char Name[] = "PresetsBench";
    static char* Argv[] = {Name, nullptr};
    static auto App = std::make_unique<QApplication>(Argc, Argv);
    plat::ReloadSettings();
    PublicConstants::InitConstants();
    CurrentIFOffset = PublicConstants::IFOffset;
    PublicVars::SetDefaultColours();
    BuildTuningStepArray();
    RXDefinitions::Initialise();
    modRigList::InitRigList();
    modSetupRX::CurrentModelNo = 0;
    SDRModelNo = 0;
    ReceiverObjects::Create();
    ProcessingObjects::CreateProcessingObjects();
    ui::SetMsgBoxResponder([](const ui::MsgBoxRequest&) { return ui::vbOK; });
    plat::SaveSetting("OrvikSDR", "frmMain", "SDRModelNo", "0");
    frmMain::Instance().Show();
    bench::AtEnd([] {
        frmMain& Main = frmMain::Instance();
        if (Main.IsLoaded()) Main.Unload();
        modSetupRX::ReleaseRX();
        ReceiverObjects::Release();
        ProcessingObjects::ReleaseProcessingObjects();
        App.reset();
    });
}

RadioSettings Record(int32_t Freq, int32_t Mode, int32_t Filter) {
    RadioSettings R;
    PresetsPanel::CaptureRadioSettings(R);
    R.FreqCurrent = Freq;
    R.DemodMode = Mode;
    R.FilterMode = Filter;
    R.FilterHi = R.FilterLo = -1;
    R.NotchActive = true;
    R.NotchFilterWidth = 250;
    R.AGCMode = 2;
    return R;
}

// Two records in turn, each changing the mode, filter and notch, so every apply rebuilds.
void BM_Apply(benchmark::State& State) {
    StartUp();
    RadioSettings A = Record(7055000, 1, 2), B = Record(3650000, 2, 3);
    B.NotchActive = false;
    bool Odd = false;
    for (auto _ : State) {
        PresetsPanel::ApplyRadioSettings(Odd ? B : A);
        FilterRebuild::MakeFilters();  // the statistics timer's rebuild after the change
        Odd = !Odd;
    }
}
BENCHMARK(BM_Apply)->Unit(benchmark::kMillisecond);

void BM_Capture(benchmark::State& State) {
    StartUp();
    RadioSettings R;
    for (auto _ : State) {
        PresetsPanel::CaptureRadioSettings(R);
        benchmark::DoNotOptimize(R);
    }
}
BENCHMARK(BM_Capture)->Unit(benchmark::kMicrosecond);

}  // namespace
