#pragma once
// A temporary settings store, the readouts and the trace log recorded through their hooks,
// and a recording I2C transport; Wire sets the object up as the receiver set-up does for the
// "Elektor 2007-05 IQ SDR".
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cy27ee16/clsCY27EE16.h"
#include "cy27ee16/tests/RecordingTransport.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "hardware/BFOReadout.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestSupport.h"

// The shared RIT offset, the tuning strip, the analyser's I/Q state and the BFO readout as
// TuneHz reaches them; Events keeps the order of the calls.
struct ReadoutRecorder {
    int32_t RIT = 0;
    bool IQMode = false;
    bool IQUpper = false;
    float ScopeTune = -1e9f;
    float BFO = -1e9f;
    int WheelRuns = 0;
    std::vector<std::string> Events;

    void Install() {
        using namespace CY27EE16Hooks;
        CY27EE16Hooks::RITOffset = [this] { return RIT; };
        LetRITOffset = [this](int32_t Hz) {
            RIT = Hz;
            Events.push_back("RIT");
        };
        SetScopeTuneValue = [this](float V) {
            ScopeTune = V;
            Events.push_back("ScopeTune");
        };
        // The receiver's relation with the LO on the high side and the IF a quarter of the
        // sample rate: the complex view puts the upper half half a sample rate further up.
        BFOForRITLine = [this](int64_t Rit) {
            const int64_t Bfo = Rit - 12000 - (IQMode && Rit >= 24000 ? 24000 : 0);
            return static_cast<int32_t>(Bfo);
        };
        UpdateShpScopeTune = [this] { Events.push_back("UpdateShpScopeTune"); };
        BFOReadout::SetValue = [this](float V) {
            BFO = V;
            Events.push_back("BFO");
        };
        BFOReadout::lblBFO_Wheel = [this] {
            ++WheelRuns;
            Events.push_back("lblBFO_Wheel");
        };
    }
    static void Uninstall() {
        using namespace CY27EE16Hooks;
        CY27EE16Hooks::RITOffset = nullptr;
        LetRITOffset = nullptr;
        SetScopeTuneValue = nullptr;
        BFOForRITLine = nullptr;
        UpdateShpScopeTune = nullptr;
        BFOReadout::SetValue = nullptr;
        BFOReadout::lblBFO_Wheel = nullptr;
    }
};

class CY27EE16Test : public ::testing::Test {
protected:
    static constexpr const char* Section = "RXModel.Elektor 2007-05 IQ SDR";

    void SetUp() override {
        PublicConstants::InitConstants();
        plat::ReloadSettings();
        SavedResolution = TuneResolution;
        TuneResolution = 1000;
        Readouts.Install();
        CY27EE16Hooks::Trace = [this](std::string_view Text) { TraceLines.emplace_back(Text); };
    }
    void TearDown() override {
        ReadoutRecorder::Uninstall();
        CY27EE16Hooks::Trace = nullptr;
        TuneResolution = SavedResolution;
        plat::ReloadSettings();
    }

    // The receiver set-up's wiring for both models (clock 300 MHz, scaling 4, no crystal),
    // then Initialise; the recorder starts empty afterwards.
    void Wire(clsCY27EE16& Osc, clsDDSInterface* Transport) {
        Osc.LetFreqScaling(4.0f);
        Osc.LetName("DDSChip.CY27EE16");
        Osc.LetRxName(Section);
        Osc.LetClkIn(300000000);
        Osc.LetBaseFrequency(-1);
        Osc.LetIFHandler(Transport);
        ASSERT_TRUE(Osc.Initialise().Ok());
        Bus.Clear();
        Readouts.Events.clear();
    }

    testsupport::TempDir Config{"orvik-cy27ee16"};
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Config.Path().string()};
    RecordingI2C Bus;
    ReadoutRecorder Readouts;
    std::vector<std::string> TraceLines;
    int32_t SavedResolution = 0;
};
