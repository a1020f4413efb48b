#pragma once
// A private program folder holding the numeric library, an empty settings store and the
// built-in sound devices only, for the main window's tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dsp/Orvik.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestSupport.h"

class ProgramFolderFixture : public ::testing::Test {
protected:
    ProgramFolderFixture() {
        std::filesystem::copy_file(testsupport::BuildProgramDir() / "libOrvik.so", Home.Path() / "libOrvik.so");
    }
    void SetUp() override {
        plat::ReloadSettings();
        Orvik::UnloadDspLibrary();  // bind again from this folder
    }
    void TearDown() override { plat::ReloadSettings(); }

    testsupport::TempDir Config{"orvik-main"};
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Config.Path().string()};
    testsupport::TempDir Home{"orvik-main-home"};
    testsupport::ScopedEnv HomeEnv{"ORVIKSDR_HOME", Home.Path().string()};
    testsupport::TempDir Data{"orvik-main-data"};
    testsupport::ScopedEnv DataEnv{"XDG_DATA_HOME", Data.Path().string()};
    // No real sound card: capture 1 is the signal generator, playback 1 the null output.
    testsupport::ScopedEnv Simulate{"ORVIKSDR_SIMULATE", "serial,parport,ftdi,tinyscr,sound"};
    testsupport::ScopedEnv CaptureFile{"ORVIKSDR_CAPTURE_FILE", std::nullopt};
    testsupport::ScopedEnv PlaybackFile{"ORVIKSDR_PLAYBACK_FILE", std::nullopt};
};
