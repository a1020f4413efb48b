#pragma once
// Shared fixture of the receive-chain tests: the numeric library in a temporary program
// folder, settings in a temporary folder, the constants, the processing objects, the work
// arrays and the receiver state as the main window's load leaves them, and signal makers
// for I/Q and plain-audio input. DesignFilters designs the filters for a mode by the
// program's own filter rebuild.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "frame/tests/StartupObjectsFixture.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "platform/settings/Settings.h"
#include "controls/FilterRebuild.h"
#include "receive/AudioLevel.h"
#include "receive/Demodulators.h"
#include "receive/ReceiveChain.h"
#include "receive/ReceiveWork.h"
#include "receive/SampleBlock.h"
#include "spectrum/clsSpectrumAnalyser.h"
#include "tests/support/Signal.h"
#include "tests/support/TestSupport.h"

namespace chaintest {

enum Mode : int32_t { AM = 0, USB = 1, LSB = 2, DRM = 3, FM = 4, BC = 5, SAM = 6, AM1 = 7, Pass = 8 };

constexpr double Fs = 48000.0;
constexpr double Pi = std::numbers::pi;

// One complex baseband sample source, evaluated at time t (seconds).
using IQSignal = std::function<std::complex<double>(double)>;
// One real IF sample source.
using RealSignal = std::function<double(double)>;

inline int16_t ToSample(double V) {
    if (!std::isfinite(V)) return 0;
    return static_cast<int16_t>(std::clamp(std::nearbyint(V), -32768.0, 32767.0));
}

// A tone at Hz on the complex baseband (negative: below the LO).
inline IQSignal IQTone(double Hz, double Amplitude) {
    return [=](double t) { return std::polar(Amplitude, 2.0 * Pi * Hz * t); };
}

inline IQSignal Sum(IQSignal A, IQSignal B) {
    return [=](double t) { return A(t) + B(t); };
}

class ChainFixture : public frametest::StartupObjects {
protected:
    void SetUp() override {
        StartupObjects::SetUp();
        if (HasFatalFailure()) return;
        ProcessingObjects::CreateProcessingObjects();
        ReceiveWork::Allocate();
        FilterRebuild::InitFilterTables();
        SetDefaults();
        AudioLevel::ResetState();
        Demodulators::ResetState();
        ReceiveChain::ResetState();
        SpectrumAnalyser = nullptr;
        Block1.assign(static_cast<size_t>(PublicConstants::BlockSize) + 1, 0);
        Block2 = Block1;
    }

    void TearDown() override {
        ReceiveChain::ResetState();
        ReceiveChain::FilePlayingHook = nullptr;
        ReceiveChain::SAMLockHook = nullptr;
        ReceiveWork::Release();
        SetDefaults();
        StartupObjects::TearDown();
    }

    // The receiver state after the main window's load, with a short AGC memory so a test
    // settles within a few blocks.
    static void SetDefaults() {
        IFCentre = 12000;
        RITOffset = 12000;
        BFOOffset = 0;
        HiSideLoFlag = true;
        IQSelectUpper = false;
        VFOControl = true;
        SpectrumSource = 0;
        NotchType = 0;
        NotchMode = 0;
        DynFilterActive = false;
        SoundcardCorrection = 0.0;
        SoundcardCorrectionAmpBalance = 0.0;
        CurDemodMode = AM;
        CurIFFilterMode = 0;
        IQInput = false;
        PublicVars::OutputAttenuation = 0.0f;
        AGCOn = true;
        DspBusy = false;
        if (!AGCPeakHistory.empty()) std::fill(AGCPeakHistory.begin(), AGCPeakHistory.end(), 0.0f);
        if (PublicConstants::BlockSize > 0) {
            AudioLevel::SetAGCHistoryLength(4);
            AudioLevel::SetAGCAttackSamples(48);
        }
    }

    // The program's filter rebuild for a mode and input kind, the IF filter tracking the mode
    // and the audio edges.
    static void DesignFilters(int32_t DemodMode, bool IQ, int32_t FilterLo, int32_t FilterHi) {
        CurDemodMode = DemodMode;
        CurFilterLo = FilterLo;
        CurFilterHi = FilterHi;
        IQInput = IQ;
        CurIFFilterMode = 2;
        FilterRebuild::MakeFilters();
    }

    // Runs Blocks I/Q blocks of Signal through the I/Q chain (I block first) and returns the
    // audio of the last Kept blocks.
    std::vector<float> RunIQ(const IQSignal& Signal, int32_t Blocks, int32_t Kept) {
        std::vector<float> Audio;
        const int32_t N = PublicConstants::BlockSize;
        for (int32_t b = 0; b < Blocks; ++b) {
            for (int32_t n = 0; n < N; ++n) {
                const std::complex<double> V = Signal(static_cast<double>(SampleCount++) / Fs);
                Block1[static_cast<size_t>(n)] = ToSample(V.real());
                Block2[static_cast<size_t>(n)] = ToSample(V.imag());
            }
            ReceiveChain::DoDSPIQ(Block1, Block2, N);
            if (b >= Blocks - Kept) Audio.insert(Audio.end(), Block1.begin(), Block1.begin() + N);
        }
        return Audio;
    }

    // The same for plain audio input through the audio-input chain.
    std::vector<float> RunAudio(const RealSignal& Signal, int32_t Blocks, int32_t Kept) {
        std::vector<float> Audio;
        const int32_t N = PublicConstants::BlockSize;
        for (int32_t b = 0; b < Blocks; ++b) {
            for (int32_t n = 0; n < N; ++n) {
                Block1[static_cast<size_t>(n)] = ToSample(Signal(static_cast<double>(SampleCount++) / Fs));
                Block2[static_cast<size_t>(n)] = 0;
            }
            ReceiveChain::DoDSP(Block1, Block2, N);
            if (b >= Blocks - Kept) Audio.insert(Audio.end(), Block1.begin(), Block1.begin() + N);
        }
        return Audio;
    }

    SampleBlock Block1, Block2;
    int64_t SampleCount = 0;
};

// Signal-to-noise ratio of a tone in dB: the tone fitted by least squares (cosine, sine and
// a constant), everything else counted as noise.
inline double ToneSnrDb(const std::vector<float>& X, double Hz) {
    const size_t N = X.size();
    double Scc = 0, Sss = 0, Ssc = 0, Sc = 0, Ss = 0, Sxc = 0, Sxs = 0, Sx = 0;
    for (size_t n = 0; n < N; ++n) {
        const double w = 2.0 * Pi * Hz * static_cast<double>(n) / Fs;
        const double c = std::cos(w), s = std::sin(w), x = X[n];
        Scc += c * c; Sss += s * s; Ssc += s * c; Sc += c; Ss += s;
        Sxc += x * c; Sxs += x * s; Sx += x;
    }
    // Normal equations of [c s 1] * [a b d]' ~ x, solved by Cramer's rule.
    const double M[3][3] = {{Scc, Ssc, Sc}, {Ssc, Sss, Ss}, {Sc, Ss, static_cast<double>(N)}};
    const double R[3] = {Sxc, Sxs, Sx};
    auto Det = [](const double A[3][3]) {
        return A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) - A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
               A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
    };
    const double D = Det(M);
    double Coef[3];
    for (int k = 0; k < 3; ++k) {
        double T[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) T[i][j] = (j == k) ? R[i] : M[i][j];
        Coef[k] = Det(T) / D;
    }
    double Noise = 0;
    for (size_t n = 0; n < N; ++n) {
        const double w = 2.0 * Pi * Hz * static_cast<double>(n) / Fs;
        const double e = X[n] - (Coef[0] * std::cos(w) + Coef[1] * std::sin(w) + Coef[2]);
        Noise += e * e;
    }
    Noise /= static_cast<double>(N);
    const double Tone = (Coef[0] * Coef[0] + Coef[1] * Coef[1]) / 2.0;
    return 10.0 * std::log10(Tone / std::max(Noise, 1e-30));
}

inline double LevelDb(const std::vector<float>& X, double Hz) { return testsupport::PowerDbAt(X, Fs, Hz); }

}  // namespace chaintest
