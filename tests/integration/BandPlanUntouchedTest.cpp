// Only the user's own actions change a band plan: a start of the whole program that the user
// leaves alone, closed by the power switch's "&Close" or a termination request, leaves the
// shipped plan byte for byte as it was, also after an earlier run chose another sub-band.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/ProgramRunner.h"
#include "tests/support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

constexpr auto StartTimeout = 30s;
constexpr auto CloseTimeout = 60s;

enum class CloseBy { CloseButton, Terminate };

// Equal texts, or the first lines where they part, for the failure message.
::testing::AssertionResult SameText(const std::string& Now, const std::string& Was) {
    if (Now == Was) return ::testing::AssertionSuccess();
    const auto A = testsupport::SplitLines(Now), B = testsupport::SplitLines(Was);
    auto Failure = ::testing::AssertionFailure() << "the plan changed";
    int Shown = 0;
    for (size_t I = 0; I < std::max(A.size(), B.size()) && Shown < 12; ++I) {
        const std::string L = I < A.size() ? A[I] : "(none)", R = I < B.size() ? B[I] : "(none)";
        if (L == R) continue;
        Failure << "\n  line " << I + 1 << ": " << R << " -> " << L;
        ++Shown;
    }
    return Failure;
}

class BandPlanUntouchedTest : public ::testing::Test {
protected:
    void SetUp() override {
        Box.AddDspLibrary();
        Box.AddBandPlan("HF_Bands.bpl");
    }
    void TearDown() override {
        if (Pid > 0 && testsupport::IsRunning(Pid)) testsupport::KillAndReap(Pid);
    }
    fs::path Plan() const { return Box.ProgramDir() / "HF_Bands.bpl"; }

    // One run of the program; SubBand >= 0 presses that sub-band's button once it is up.
    void Run(CloseBy How, int SubBand = -1) {
        Box.Executable = PLAN_DRIVER;
        Box.ExtraEnv.clear();
        if (SubBand >= 0) Box.ExtraEnv.push_back("ORVIK_DRIVER_SUBBAND=" + std::to_string(SubBand));
        std::vector<std::string> Args = {"trace"};
        if (How == CloseBy::Terminate) {
            Box.Executable.clear();  // the program itself, ended by the signal
        }
        Pid = Box.Start(Args);
        ASSERT_GT(Pid, 0);
        if (How == CloseBy::Terminate) {
            const fs::path Log = Box.ProgramDir() / "OrvikSDR_256.log";
            const auto Deadline = std::chrono::steady_clock::now() + StartTimeout;
            while (testsupport::ReadFile(Log).find("frmMain.frm:frmMain:Form_Load:End") == std::string::npos &&
                   std::chrono::steady_clock::now() < Deadline)
                std::this_thread::sleep_for(20ms);
            // Several ticks of the sub-band timer (300 ms) with nobody at the controls.
            std::this_thread::sleep_for(1500ms);
            ::kill(Pid, SIGTERM);
        }
        EXPECT_EQ(testsupport::WaitForExit(Pid, CloseTimeout), 0) << testsupport::ReadFile(Box.StderrLog());
        Pid = -1;
    }

    testsupport::ProgramSandbox Box;
    pid_t Pid = -1;
};

TEST_F(BandPlanUntouchedTest, AStartLeftAloneLeavesThePlanAsItWas) {
    const std::string Shipped = testsupport::ReadFile(Plan());
    ASSERT_NE(Shipped.find("ActiveSubBand=1\r\n"), std::string::npos);
    for (const CloseBy How : {CloseBy::CloseButton, CloseBy::Terminate}) {
        SCOPED_TRACE(How == CloseBy::CloseButton ? "&Close" : "SIGTERM");
        Run(How);
        EXPECT_TRUE(SameText(testsupport::ReadFile(Plan()), Shipped));
    }
}

// The sub-band in use has an active preset that leaves its filter edges to the filter preset
// (-1); the settings hold another RIT offset and preset tracking is on.
TEST_F(BandPlanUntouchedTest, AnActivePresetAndTheWindowsOwnRITStayOutOfThePlan) {
    std::string Plan0 = testsupport::ReadFile(Plan());
    const size_t Sub1 = Plan0.find("[SubBand.1]");
    ASSERT_NE(Sub1, std::string::npos);
    const size_t Active = Plan0.find("ActivePreset=-1\r\n", Sub1);
    ASSERT_NE(Active, std::string::npos);
    Plan0.replace(Active, 17, "ActivePreset=0\r\n");
    Plan0 += "\r\n[Preset.1.0]\r\nIndex=0\r\nName=HF_Bands.SubBand(1).Preset(0)\r\nCaption=999\r\n"
             "Description=999,000 Hz\r\nActive=True\r\nWhen=2026-01-01 10:00:00\r\nDemodMode=0\r\n"
             "FreqCurrent=999000\r\nRITCurrent=12000\r\nBFOCurrent=0\r\nFilterMode=2\r\nFilterHi=-1\r\nFilterLo=-1\r\n";
    testsupport::WriteFile(Plan(), Plan0);
    testsupport::WriteFile(Box.ConfigDir() / "OrvikSDR.ini",
                           "[frmMain]\r\nSDRModelNo=13\r\nRITSetting=0\r\nAutoTrackPresets=True\r\n");
    for (const CloseBy How : {CloseBy::CloseButton, CloseBy::Terminate}) {
        SCOPED_TRACE(How == CloseBy::CloseButton ? "&Close" : "SIGTERM");
        Run(How);
        EXPECT_TRUE(SameText(testsupport::ReadFile(Plan()), Plan0));
        // The window keeps its own RIT: model 13's LO is fixed and has none, whatever was stored.
        EXPECT_NE(testsupport::ReadFile(Box.ConfigDir() / "OrvikSDR.ini").find("RITSetting=12000\r\n"), std::string::npos);
    }
}

TEST_F(BandPlanUntouchedTest, ChoosingASubBandStoresOnlyTheChoiceAndTheNextStartKeepsIt) {
    std::string Chosen = testsupport::ReadFile(Plan());
    const size_t At = Chosen.find("ActiveSubBand=1\r\n");
    ASSERT_NE(At, std::string::npos);
    Chosen.replace(At, 17, "ActiveSubBand=0\r\n");

    Run(CloseBy::CloseButton, 0);  // "LW"
    ASSERT_TRUE(SameText(testsupport::ReadFile(Plan()), Chosen)) << "choosing a sub-band changes which one is active, nothing more";
    for (const CloseBy How : {CloseBy::CloseButton, CloseBy::Terminate}) {
        SCOPED_TRACE(How == CloseBy::CloseButton ? "&Close" : "SIGTERM");
        Run(How);
        EXPECT_TRUE(SameText(testsupport::ReadFile(Plan()), Chosen));
    }
}

}  // namespace
