#pragma once
// The receiver objects as start-up creates them, for the tests that run the receiver set-up
// over the real objects, and their release: the tuning core first, then the rest in reverse.
// ReceiverSetupFixture adds the constants, an empty settings store and program folder, no
// model chosen, and message boxes answered OK with their prompts recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/modSetupRX.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/TestSupport.h"

namespace receiverobjects {

inline void Create() {
    using namespace ReceiverObjects;
    VFO = std::make_unique<clsVFO>();
    DDSSerialIF = std::make_unique<clsDDSSerialIF>();
    DDSParallelIF = std::make_unique<clsDDSParallelIF>();
    DDSNullIF = std::make_unique<clsDDSNullIF>();
    FTDIDRB30 = std::make_unique<clsFTDIDRB30>();
    FTDIUS232C = std::make_unique<clsFTDIUS232C>();
    FT232IF = std::make_unique<clsFT232IF>();
    FTDIUSB = std::make_unique<clsFTDIUSB>();
    AD9834 = std::make_unique<clsAD9834>();
    AD9835 = std::make_unique<clsAD9835>();
    AD9850 = std::make_unique<clsAD9850>();
    AD9851 = std::make_unique<clsAD9851>();
    AD9951 = std::make_unique<clsAD9951>();
    SoftDDS = std::make_unique<clsSoftDDS>();
    Hamlib = std::make_unique<clsHamlib>();
    EXTIODDS = std::make_unique<clsEXTIODDS>();
}

inline void Release() {
    using namespace ReceiverObjects;
    VFO.reset();
    EXTIODDS.reset();
    Hamlib.reset();
    SoftDDS.reset();
    AD9951.reset();
    AD9851.reset();
    AD9850.reset();
    AD9835.reset();
    AD9834.reset();
    FTDIUSB.reset();
    FT232IF.reset();
    FTDIUS232C.reset();
    FTDIDRB30.reset();
    DDSNullIF.reset();
    DDSParallelIF.reset();
    DDSSerialIF.reset();
}

}  // namespace receiverobjects

class ReceiverSetupFixture : public ::testing::Test {
protected:
    // Tag names the temporary folders.
    explicit ReceiverSetupFixture(const std::string& Tag)
        : Config("orvik-" + Tag), Home("orvik-" + Tag + "-home") {}

    void SetUp() override {
        PublicConstants::InitConstants();
        CurrentIFOffset = PublicConstants::IFOffset;
        plat::ReloadSettings();
        BeforeObjects();
        RXDefinitions::IsInitialised = false;
        modSetupRX::CurrentModelNo = 0;
        SDRModelNo = 0;
        EnableShaftEncoder = false;
        receiverobjects::Create();
        AfterObjects();
        ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
            Boxes.push_back(R.Prompt);
            return ui::vbOK;
        });
    }
    void TearDown() override {
        modSetupRX::ReleaseRX();
        receiverobjects::Release();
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
