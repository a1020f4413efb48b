#pragma once
// Shared fixture of the demodulator and levelling tests: the numeric library in a temporary
// program folder, the shared constants, the processing objects and work arrays as start-up
// makes them, and the shared AGC, level and notch variables at known values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "frame/tests/StartupObjectsFixture.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "platform/settings/Settings.h"
#include "receive/AudioLevel.h"
#include "receive/Demodulators.h"
#include "receive/OrvikDX8.h"
#include "receive/ReceiveWork.h"
#include "tests/support/TestSupport.h"

namespace demodtest {

constexpr int32_t N = 2048;     // BlockSize
constexpr double Rate = 48000;  // SampleRate

// A work array as the chains have them: SegmentSize + 1 samples.
inline std::vector<float> Work() { return std::vector<float>(2 * N + 1, 0.0f); }
// Its block.
inline std::span<float> First(std::vector<float>& V) { return std::span<float>(V).first(N); }

class ReceiveObjects : public frametest::StartupObjects {
protected:
    void SetUp() override {
        StartupObjects::SetUp();
        if (HasFatalFailure()) return;
        ProcessingObjects::CreateProcessingObjects();
        ReceiveWork::Allocate();
        Demodulators::ResetState();
        AudioLevel::ResetState();
        AGCOn = false;
        AGCHistoryLength = 1;
        AGCAttackSamples = 0;
        AGCGain = 0.0f;
        PowerHistoryIndex = 0;
        RMSHistoryIndex = 0;
        AudioPeakFrequency = 0;
        PublicVars::OutputAttenuation = 0.0f;
        DynFilterActive = false;
        NotchType = 0;
        CurFilterLo = 150;
        CurFilterHi = 3300;
        RunningInIDE = false;
        SoundCard = nullptr;
    }
    void TearDown() override {
        ReceiveWork::Release();
        RunningInIDE = false;
        SoundCard = nullptr;
        StartupObjects::TearDown();
    }
};

// Designs one of the shared filters for a band.
inline void Design(clsFFTFilter& F, int32_t Lo, int32_t Hi, bool QPhase = false) {
    F.FLow = Lo;
    F.FHigh = Hi;
    F.QPhase = QPhase;
    F.PhaseAngle = 0.0;
    ASSERT_TRUE(F.MakeFilter());
}

}  // namespace demodtest
