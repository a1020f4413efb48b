// One spectrum frame as the running program makes it: the stored block's transform, averaging
// and log conversion, the graticule, labels, filter box and traces (the settings' defaults) drawn into the
// off-screen image, and the shown window's repaint that puts the image on the screen, at the
// display's default size (1024 display points on a 1024 x 300 pixel picture), every frame
// drawn.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <vector>

#include "dsp/Orvik.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Form.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/Units.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/clsSpectrumAnalyser.h"

namespace {

QApplication& App() {
    static int Argc = 1;
    static char Name[] = "SpectrumFrameBench";
    static char* Argv[] = {Name, nullptr};
    static QApplication* Instance = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(Argc, Argv);
    }();
    return *Instance;
}

struct Panel {
    ui::Form F{"frmMain"};
    ui::PictureBox Container{F, "picScopeContainer"};
    ui::PictureBox Pic0{Container, "picScope0"};
    ui::PictureBox Pic1{Container, "picScope1"};
    ui::PictureBox Strip{F, "picSldScopeTune"};
    ui::Shape Marker{Strip, "shpScopeTune"};
    std::unique_ptr<clsSpectrumAnalyser> A;
    std::vector<float> I, Q;

    explicit Panel(bool IQ) {
        F.Load();
        F.Move(0, 0, ui::PixelsToTwipsX(1100), ui::PixelsToTwipsY(400) + 453);
        Container.Move(0, 0, ui::PixelsToTwipsX(1024), ui::PixelsToTwipsY(300) + 453);
        for (ui::PictureBox* P : {&Pic0, &Pic1}) {
            P->Move(0, 0, ui::PixelsToTwipsX(1024), ui::PixelsToTwipsY(300));
            P->SetScaleLeft(0);
            P->SetScaleWidth(1024);
        }
        Strip.SetScaleWidth(24000);
        A = std::make_unique<clsSpectrumAnalyser>();
        A->FSampling = PublicConstants::SampleRate;
        A->Order = PublicConstants::FFTOrder;
        A->picDisplay0(&Pic0);
        A->picDisplay1(&Pic1);
        A->LetshpScopeTune(&Marker);
        A->LetpicSldScopeTune(&Strip);
        A->LetStartBin(0);
        A->LetStopBin(1 << (A->Order - 1));
        A->FOffset = 7050000;
        A->init();
        A->LetStopBin(A->ScreenWidth);
        A->LetIQMode(IQ);
        SpectrumSource = IQ ? 4 : 0;
        const int N = PublicConstants::BlockSize;
        I.resize(static_cast<size_t>(N));
        Q.resize(static_cast<size_t>(N));
        // What the live program shows from LiveBench's recording: an AM station 12 kHz below the
        // oscillator, 50 % with a 1 kHz tone, in light noise, so the trace has the same shape.
        uint32_t Seed = 12345;
        auto Noise = [&Seed] {
            Seed = Seed * 1664525u + 1013904223u;
            return static_cast<float>((static_cast<double>(Seed >> 8) / 8388608.0 - 1.0) * 30.0);
        };
        for (int n = 0; n < N; ++n) {
            const double t = static_cast<double>(n) / PublicConstants::SampleRate;
            const double Amp = 8000.0 * (1.0 + 0.5 * std::cos(2.0 * std::numbers::pi * 1000.0 * t));
            const double Phase = -2.0 * std::numbers::pi * 12000.0 * t;
            I[static_cast<size_t>(n)] = static_cast<float>(Amp * std::cos(Phase)) + Noise();
            Q[static_cast<size_t>(n)] = static_cast<float>(Amp * std::sin(Phase)) + Noise();
        }
    }
};

void Frames(benchmark::State& State, bool IQ) {
    App();
    plat::ReloadSettings();
    PublicConstants::InitConstants();
    CurrentIFOffset = PublicConstants::IFOffset;
    ResetCtlArray();
    CtlArray[lblFrameRateIndex].Value = 1;
    CurDemodMode = 1;
    CurFilterLo = 300;
    CurFilterHi = 2700;
    RITOffset = 12000;
    if (!Orvik::LoadDspLibrary()) {
        State.SkipWithError("libOrvik.so not found");
        return;
    }
    Panel P(IQ);
    P.F.Show();
    QCoreApplication::processEvents();
    for (auto _ : State) {
        P.A->LoadSamples_S(P.I, P.Q);
        P.A->Display();
        // The repaint the frame scheduled, as the event loop runs it after the display timer.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(P.A->Trace1().data());
    }
    P.A.reset();
    P.F.Unload();
}

void BM_SpectrumFrame(benchmark::State& State) { Frames(State, false); }
void BM_SpectrumFrameIQ(benchmark::State& State) { Frames(State, true); }

}  // namespace

BENCHMARK(BM_SpectrumFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumFrameIQ)->Unit(benchmark::kMicrosecond);
