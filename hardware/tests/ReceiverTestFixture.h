#pragma once
// A temporary settings store and program folder for the receiver hardware tests, the trace
// log captured per test, and message boxes answered and recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "hardware/DeviceNotice.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/TestSupport.h"

class ReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(Dir / "home");
        plat::ReloadSettings();
        frmLog::Reset();
        DeviceNotice::Reset();
        TraceOn = false;
        ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& Request) {
            Boxes.push_back(Request);
            return static_cast<int>(ui::vbOK);
        });
    }
    void TearDown() override {
        DeviceNotice::Reset();  // a box still due would show in the next test
        ui::SetMsgBoxResponder({});
        frmLog::Reset();
        TraceOn = false;
        plat::ReloadSettings();
    }

    // The lines the trace log received so far.
    static std::vector<std::string> TraceLines() {
        std::vector<std::string> Lines;
        auto* List = frmLog::Instance().lstLog();
        if (List == nullptr) return Lines;
        for (int I = 0; I < List->ListCount(); ++I) Lines.push_back(List->List(I));
        return Lines;
    }

    testsupport::ScopedCurrentFolder Cwd;  // the ExtIO host moves into the program folder
    testsupport::TempDir Dir{"orvik-hw"};
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", (Dir / "config").string()};
    testsupport::ScopedEnv HomeEnv{"ORVIKSDR_HOME", (Dir / "home").string()};
    std::vector<ui::MsgBoxRequest> Boxes;
};
