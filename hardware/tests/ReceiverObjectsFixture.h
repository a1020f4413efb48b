#pragma once
// For the tests that run the receiver set-up over the real receiver objects (created and
// released as start-up and the main window do). ReceiverSetupFixture adds the constants, an empty settings store and program folder, no
// model chosen, and message boxes answered OK with their prompts recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "hardware/DeviceNotice.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/modSetupRX.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/TestSupport.h"

class ReceiverSetupFixture : public ::testing::Test {
protected:
    // Tag names the temporary folders.
    explicit ReceiverSetupFixture(const std::string& Tag)
        : Config("orvik-" + Tag), Home("orvik-" + Tag + "-home") {}

    void SetUp() override {
        PublicConstants::InitConstants();
        CurrentIFOffset = PublicConstants::IFOffset;
        plat::ReloadSettings();
        DeviceNotice::Reset();
        BeforeObjects();
        RXDefinitions::IsInitialised = false;
        modSetupRX::CurrentModelNo = 0;
        SDRModelNo = 0;
        EnableShaftEncoder = false;
        ReceiverObjects::Create();
        AfterObjects();
        ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
            Boxes.push_back(R.Prompt);
            return ui::vbOK;
        });
    }
    void TearDown() override {
        DeviceNotice::Reset();  // a box still due would show in the next test
        modSetupRX::ReleaseRX();
        ReceiverObjects::Release();
        AfterRelease();
        ui::SetMsgBoxResponder(nullptr);
        frmLog::Reset();
        TraceOn = false;
        IQInput = false;
        TuneResolution = 0;
        std::filesystem::current_path(StartDir);
        plat::ReloadSettings();
    }
    // What a test adds around the objects: simulated devices, readout hooks.
    virtual void BeforeObjects() {}
    virtual void AfterObjects() {}
    virtual void AfterRelease() {}

    testsupport::TempDir Config;
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Config.Path().string()};
    testsupport::TempDir Home;
    testsupport::ScopedEnv HomeEnv{"ORVIKSDR_HOME", Home.Path().string()};
    std::filesystem::path StartDir = std::filesystem::current_path();
    std::vector<std::string> Boxes;
};
