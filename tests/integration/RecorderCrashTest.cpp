// A recording survives the end of the program: a termination request finishes it, a kill
// leaves it for the next Record to keep. The program runs headless with a driver pressing
// Record on the received file audio and logging every block the recorder takes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ProgramRunner.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavFile.h"

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

class RecorderCrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        Box.AddDspLibrary();
        Box.AddBandPlan("HF_Bands.bpl");
        Box.Executable = RECORDER_DRIVER;
        // Halves of four blocks, so three of them are on disk within a second.
        fs::create_directory(Recordings);
        testsupport::WriteFile(Box.ConfigDir() / "OrvikSDR.ini",
                               "[frmMain]\r\nSDRModelNo=13\r\nAutoStartSDR=True\r\nSaveRecordingsPath=" + Recordings.string() +
                                   "\r\n[WavFile]\r\nRecBlockSizeInSamples=8192\r\n");
        std::vector<int16_t> Iq(2 * 48000);
        for (size_t K = 0; K < Iq.size(); ++K) Iq[K] = static_cast<int16_t>((K * 7919) % 20000 - 10000);
        testsupport::WriteWav16(Input, Iq, 2, 48000);
        Box.ExtraEnv = {"ORVIKSDR_CAPTURE_FILE=" + Input.string(), "ORVIK_DRIVER_BLOCKS=" + BlockLog.string(),
                        "ORVIK_DRIVER_READY=" + Ready.string()};
    }
    void TearDown() override {
        if (Pid > 0 && testsupport::IsRunning(Pid)) testsupport::KillAndReap(Pid);
    }
    // Starts the driver and waits until three halves are written.
    void RunUntilReady(bool Pause) {
        if (Pause) Box.ExtraEnv.push_back("ORVIK_DRIVER_PAUSE=1");
        Pid = Box.Start();
        ASSERT_GT(Pid, 0);
        const auto Deadline = std::chrono::steady_clock::now() + 60s;
        while (!fs::exists(Ready) && testsupport::IsRunning(Pid) && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(fs::exists(Ready)) << testsupport::ReadFile(Box.StderrLog());
    }
    fs::path Temp() const { return fs::exists(Recordings / "~OrvikWAV.TMP") ? Recordings / "~OrvikWAV.TMP" : fs::path(); }
    static uint32_t Le32(const std::string& S, size_t At) {
        uint32_t V = 0;
        std::memcpy(&V, S.data() + At, 4);
        return V;
    }

    testsupport::ProgramSandbox Box;
    fs::path Input = Box.ScratchDir() / "iq.wav";
    fs::path BlockLog = Box.ScratchDir() / "blocks.raw";
    fs::path Ready = Box.ScratchDir() / "ready";
    fs::path Recordings = Box.ScratchDir() / "recordings";
    pid_t Pid = -1;
};

TEST_F(RecorderCrashTest, ATerminationRequestFinishesTheRecordingWithEverySample) {
    RunUntilReady(false);
    ::kill(Pid, SIGTERM);
    ASSERT_EQ(testsupport::WaitForExit(Pid, 20s), 0);
    const fs::path File = Temp();
    ASSERT_FALSE(File.empty());
    const std::string F = testsupport::ReadFile(File);
    const std::string Logged = testsupport::ReadFile(BlockLog);
    ASSERT_GE(F.size(), 44u);
    const uint32_t Data = Le32(F, 40);
    EXPECT_EQ(Le32(F, 4), 36 + Data);
    ASSERT_EQ(Data, Logged.size()) << "every block taken is in the file";
    EXPECT_EQ(F.compare(44, Data, Logged), 0);
    ASSERT_EQ(F.substr(44 + Data, 5), "Orvik");
    size_t Records = 0;
    for (size_t I = 49 + Data; I < F.size(); I += 2)
        if (F[I] == '\0') ++Records;
    EXPECT_EQ(Records, 3u);
}

// The program's own home, as a user has it: settings in ~/.config/OrvikSDR and nothing else
// set. A recording ended by a termination request exits cleanly and the settings saved at
// the end stay inside that home.
TEST_F(RecorderCrashTest, ATerminationFromTheUsersHomeStoresOnlyItsSettingsThere) {
    const testsupport::TempDir Home("orvik-user-home");
    const fs::path Settings = Home.Path() / ".config" / "OrvikSDR" / "OrvikSDR.ini";
    fs::create_directories(Settings.parent_path());
    fs::copy_file(Box.ConfigDir() / "OrvikSDR.ini", Settings);
    const std::string Seeded = testsupport::ReadFile(Settings);
    for (const char* Name : {"ORVIKSDR_CONFIG_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        Box.ExtraEnv.push_back(std::string(Name) + "=");
    Box.ExtraEnv.push_back("HOME=" + Home.Path().string());
    RunUntilReady(false);
    ::kill(Pid, SIGTERM);
    ASSERT_EQ(testsupport::WaitForExit(Pid, 20s), 0) << testsupport::ReadFile(Box.StderrLog());
    EXPECT_NE(testsupport::ReadFile(Settings), Seeded) << "the settings were saved at the end";
    EXPECT_EQ(testsupport::ReadFile(Box.ConfigDir() / "OrvikSDR.ini"), Seeded) << "the sandbox's own store is unused";
    for (const auto& Entry : fs::recursive_directory_iterator(Home.Path())) {
        if (!Entry.is_regular_file()) continue;
        const fs::path Relative = fs::relative(Entry.path(), Home.Path());
        EXPECT_EQ(Relative.parent_path(), fs::path(".config/OrvikSDR")) << Relative;
    }
}

TEST_F(RecorderCrashTest, AKilledRecordingIsKeptByTheNextRecordSampleForSample) {
    RunUntilReady(true);
    ::kill(Pid, SIGKILL);
    testsupport::WaitForExit(Pid, 10s);
    const std::string Logged = testsupport::ReadFile(BlockLog);
    const uint64_t OnDisk = std::stoull(testsupport::ReadFile(Ready)) * 2;  // 16-bit samples written at Pause
    EXPECT_GE(OnDisk, 3u * 8192 * 2);
    const fs::path File = Temp();
    ASSERT_FALSE(File.empty());
    EXPECT_EQ(Le32(testsupport::ReadFile(File), 40), 0u) << "a killed recording still has its placeholder header";

    // The next run: Record keeps the earlier recording under a new name.
    fs::remove(Ready);
    fs::remove(BlockLog);
    RunUntilReady(false);
    ::kill(Pid, SIGTERM);
    ASSERT_EQ(testsupport::WaitForExit(Pid, 20s), 0);
    fs::path Kept;
    for (const auto& E : fs::directory_iterator(File.parent_path()))
        if (E.path().filename().string().rfind("Recovered-", 0) == 0) Kept = E.path();
    ASSERT_FALSE(Kept.empty());
    const std::string F = testsupport::ReadFile(Kept);
    const uint32_t Data = Le32(F, 40);
    EXPECT_EQ(Data, OnDisk) << "exactly the halves written before the kill";
    EXPECT_EQ(Le32(F, 4), 36 + Data);
    ASSERT_EQ(F.size(), 44 + Data);
    EXPECT_EQ(F.compare(44, Data, Logged.substr(0, Data)), 0);
    const bool Said = testsupport::ReadFile(Box.MsgBoxLog()).find("Recovered-") != std::string::npos;
    EXPECT_TRUE(Said) << "the user is told where the recording went";
}

}  // namespace
