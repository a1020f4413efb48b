#pragma once
// A temporary settings store, the BFO readout and the trace log recorded through their hooks,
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

// The BFO readout as the clock generator reaches it: its handler applies the LO correction,
// and its value is the user's RIT, which the clock generator must leave alone. Events keeps
// the order of the calls; Corrections the LO correction each run of the handler found.
struct ReadoutRecorder {
    float BFO = -1e9f;
    int WheelRuns = 0;
    std::vector<int32_t> Corrections;
    std::vector<std::string> Events;

    void Install() {
        BFOReadout::SetValue = [this](float V) {
            BFO = V;
            Events.push_back("BFO");
        };
        BFOReadout::lblBFO_Wheel = [this] {
            ++WheelRuns;
            Corrections.push_back(LOCorrection);
            Events.push_back("lblBFO_Wheel");
        };
    }
    static void Uninstall() {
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
        LOError = LOCorrection = ReportedLO = 0;
        Readouts.Install();
        CY27EE16Hooks::Trace = [this](std::string_view Text) { TraceLines.emplace_back(Text); };
    }
    void TearDown() override {
        ReadoutRecorder::Uninstall();
        CY27EE16Hooks::Trace = nullptr;
        TuneResolution = SavedResolution;
        LOError = LOCorrection = ReportedLO = 0;
        PublicConstants::InitConstants();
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
        Readouts.Corrections.clear();
        Readouts.WheelRuns = 0;
    }

    testsupport::TempDir Config{"orvik-cy27ee16"};
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Config.Path().string()};
    RecordingI2C Bus;
    ReadoutRecorder Readouts;
    std::vector<std::string> TraceLines;
    int32_t SavedResolution = 0;
};
