#pragma once
// A private program folder holding the numeric library, an empty settings store and the
// built-in sound devices only, for the main window's tests.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/modBandPlan.h"
#include "dsp/Orvik.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/modRigList.h"
#include "hardware/modSetupRX.h"
#include "mainwindow/frmMain.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"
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

    testsupport::ScopedCurrentFolder Cwd;  // the supervisor and the ExtIO host move into the program folder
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

// The program's start-up as far as the main window needs it: constants, the model table and
// rig list, the receiver and processing objects, every message box answered and recorded.
class StartedProgramFixture : public ProgramFolderFixture {
protected:
    void SetUp() override {
        ProgramFolderFixture::SetUp();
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
        modBandPlan::BandPlans.clear();
        ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
            Boxes.push_back(R.Prompt);
            return ui::vbOK;
        });
        ReceiverRunning = false;
    }
    void TearDown() override {
        if (Main.IsLoaded()) Main.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        modSetupRX::ReleaseRX();
        ReceiverObjects::Release();
        ProcessingObjects::ReleaseProcessingObjects();
        modBandPlan::BandPlans.clear();
        ui::SetMsgBoxResponder(nullptr);
        TraceOn = false;
        frmLog::Reset();
        ReceiverRunning = false;
        IQInput = VFOControl = PerfStatsOn = MuteAf = MuteAFOnDRM = PhaseBitCorrection = FlipIQ = false;
        FormCaptionOffOnPwrOn = TitleBarHidden = AutoStartSDR = false;
        // The window object lives as long as the process: unloaded while receiving without its
        // title bar it would start the next test without it, and measure its frame wrong.
        Main.SetTitleBar(true);
        SoundcardCorrection = SoundcardCorrectionAmpBalance = 0.0;
        NoiseFloor = 10.0f;
        RITOffset = 0;
        CurrentMainBandIndex = 0;
        ProgramFolderFixture::TearDown();
    }
    static void Store(const char* Key, const std::string& Value) { plat::SaveSetting("OrvikSDR", "frmMain", Key, Value); }
    static std::string Stored(const char* Key) {
        plat::ReloadSettings();
        return plat::GetSetting("OrvikSDR", "frmMain", Key, "<none>");
    }
    // The trace log's lines so far.
    static std::vector<std::string> TraceLines() {
        std::vector<std::string> Lines;
        if (ui::ListBox* List = frmLog::Instance().lstLog())
            for (int I = 0; I < List->ListCount(); ++I) Lines.push_back(List->List(I));
        return Lines;
    }
    // Loads the main window with receiver model Model stored.
    void Open(int Model = 13) {
        Store("SDRModelNo", std::to_string(Model));
        Main.Show();
        ASSERT_TRUE(Main.IsLoaded());
    }
    frmMainControls& K() { return *Main.Controls(); }
    // A band-plan record as start-up registers one (the file itself is not read here).
    void RegisterPlan(const std::string& Name) {
        modBandPlan::RegisterBandPlan((Home.Path() / (Name + ".bpl")).string(), Name + ".bpl");
    }

    frmMain& Main = frmMain::Instance();
    std::vector<std::string> Boxes;
};
