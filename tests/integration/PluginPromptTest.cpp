// The plug-ins' own boxes and dialogs in the whole program, run headless: they are answered by
// the program's answer script like its own boxes, and a termination signal while one waits for
// a person ends the program at once with the settings saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <thread>

#include "tests/support/MsgBoxLog.h"
#include "tests/support/ProgramRunner.h"

using namespace std::chrono_literals;
using testsupport::ProgramSandbox;

namespace {

using testsupport::WaitFor;

constexpr auto StartTimeout = 20s;
constexpr auto HangTimeout = 30s;

bool Has(const std::vector<std::string>& Lines, const std::string& Text) {
    return std::find(Lines.begin(), Lines.end(), Text) != Lines.end();
}

struct PluginCase {
    const char* Name;
    int Model;
    const char* Library;
    bool Radio;  // the simulated TZ-4 radio is there: its device choice opens
    const char* Waiting;  // what waits for a person: the start of a box's prompt, or the choice
};

void PrintTo(const PluginCase& C, std::ostream* Os) { *Os << C.Name; }

class PluginPrompt : public ::testing::TestWithParam<PluginCase> {
protected:
    void SetUp() override {
        Box.AddDspLibrary();
        Box.AddBandPlan("HF_Bands.bpl");
        const PluginCase& C = GetParam();
        Box.AddFile(testsupport::BuildProgramDir() / C.Library, C.Library);
        testsupport::WriteFile(Box.ConfigDir() / "OrvikSDR.ini",
                               "[frmMain]\r\nSDRModelNo=" + std::to_string(C.Model) + "\r\nDRM.DreamCloseOnExit=True\r\n");
        // No FTDI adapter and, unless asked for, no radio: the plug-ins say so in a box.
        Box.ExtraEnv.push_back(std::string("ORVIKSDR_SIMULATE=") + (C.Radio ? "usbxpress" : "serial"));
        Box.ExtraEnv.push_back("ORVIKSDR_USBXPRESS_LOG=" + (Box.ScratchDir() / "usb.log").string());
    }
    void TearDown() override {
        if (Child > 0 && testsupport::IsRunning(Child)) testsupport::KillAndReap(Child);
    }
    std::vector<std::string> Trace() const {
        return testsupport::SplitLines(testsupport::ReadFile(Box.ProgramDir() / "OrvikSDR_256.log"));
    }
    std::string Settings() const { return testsupport::ReadFile(Box.ConfigDir() / "OrvikSDR.ini"); }
    std::vector<std::string> Usb() const { return testsupport::SplitLines(testsupport::ReadFile(Box.ScratchDir() / "usb.log")); }

    ProgramSandbox Box;
    pid_t Child = -1;
};

// Nobody answers (no script): the box or the device choice waits until SIGTERM.
TEST_P(PluginPrompt, TerminationWhileItWaitsEndsTheProgramWithTheSettingsSaved) {
    const PluginCase& C = GetParam();
    Box.ScriptedBoxes = false;
    Child = Box.Start({"trace"});
    ASSERT_GT(Child, 0);
    // The plug-in is being opened: its model's set-up has begun and does not end.
    ASSERT_TRUE(WaitFor([&] { return Has(Trace(), "modSetupRx.SetRx:End"); }, StartTimeout));
    std::this_thread::sleep_for(700ms);
    ASSERT_FALSE(Has(Trace(), "modSetupRx.InitialiseRX:End")) << "nothing waited";
    ASSERT_TRUE(testsupport::IsRunning(Child));

    const auto Begin = std::chrono::steady_clock::now();
    ::kill(Child, SIGTERM);
    const auto Exit = testsupport::WaitForExit(Child, HangTimeout);
    const auto Took = std::chrono::steady_clock::now() - Begin;
    ASSERT_TRUE(Exit.has_value()) << "the program did not end";
    EXPECT_EQ(*Exit, 0);
    EXPECT_LT(Took, 2s);
    const std::string Ini = Settings();
    EXPECT_NE(Ini.find("SDRModelNo=" + std::to_string(C.Model)), std::string::npos) << Ini;
    EXPECT_NE(Ini.find("CurrentCaptureDevice="), std::string::npos) << "the close did not save\n" << Ini;
    // The waiting box was closed for the exit, not answered by anyone.
    const auto Boxes = testsupport::ReadMsgBoxLog(Box.MsgBoxLog());
    if (std::string(C.Waiting) != "choice") {
        ASSERT_FALSE(Boxes.empty());
        EXPECT_EQ(Boxes[0].Prompt.rfind(C.Waiting, 0), 0u) << Boxes[0].Prompt;
        for (const auto& B : Boxes) EXPECT_EQ(B.Source, "closing") << B.Prompt;
    }
    const std::vector<std::string> Sent = Usb();
    EXPECT_TRUE(std::none_of(Sent.begin(), Sent.end(), [](const std::string& L) { return L.rfind("open", 0) == 0; }))
        << "a radio was opened after the close began";
}

const PluginCase Cases[] = {
    {"TZ4DeviceNotFound", 32, "ExtIO_TZ4.so", false, "TZ-4 Device not found."},
    {"TZ4DeviceChoice", 32, "ExtIO_TZ4.so", true, "choice"},
    {"FenwaHModuleNotFound", 31, "ExtIO_FenwaH.so", false, "FenwaH module not found."},
};
INSTANTIATE_TEST_SUITE_P(Plugins, PluginPrompt, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<PluginCase>& I) { return std::string(I.param.Name); });

// The answer script reaches the plug-ins' boxes and the TZ-4's device choice, in the program's
// order, and the log has them as it has the program's own.
class PluginScript : public ::testing::Test {
protected:
    void SetUp() override {
        Box.AddDspLibrary();
        Box.AddBandPlan("HF_Bands.bpl");
        Box.AddFile(testsupport::BuildProgramDir() / "ExtIO_TZ4.so", "ExtIO_TZ4.so");
        testsupport::WriteFile(Box.ConfigDir() / "OrvikSDR.ini", "[frmMain]\r\nSDRModelNo=32\r\n");
        Box.ExtraEnv.push_back("ORVIKSDR_USBXPRESS_LOG=" + (Box.ScratchDir() / "usb.log").string());
    }
    void TearDown() override {
        if (Child > 0 && testsupport::IsRunning(Child)) testsupport::KillAndReap(Child);
    }
    // Runs until the main window is up, then closes it.
    void RunAndClose() {
        if (Child > 0 && testsupport::IsRunning(Child)) testsupport::KillAndReap(Child);
        Child = Box.Start({"trace"});
        ASSERT_GT(Child, 0);
        ASSERT_TRUE(WaitFor(
            [&] {
                const auto Lines = testsupport::SplitLines(testsupport::ReadFile(Box.ProgramDir() / "OrvikSDR_256.log"));
                return Has(Lines, "frmMain.frm:frmMain:Form_Load:End");
            },
            StartTimeout))
            << "the main window did not come up";
        ::kill(Child, SIGTERM);
        ASSERT_TRUE(testsupport::WaitForExit(Child, HangTimeout).has_value());
    }
    std::string LogText() const { return testsupport::ReadFile(Box.MsgBoxLog()); }

    ProgramSandbox Box;
    pid_t Child = -1;
};

TEST_F(PluginScript, RetryAndCancelReachTheDeviceNotFoundBox) {
    Box.ExtraEnv.push_back("ORVIKSDR_SIMULATE=serial");  // no radio
    Box.MsgBoxAnswers = "retry,cancel";
    RunAndClose();
    // The plug-in's boxes; the host's own (the start frequency, 999,000 Hz, is out of reach of
    // the LO the plug-in reports) is another matter.
    std::vector<testsupport::MsgBoxRecord> Boxes;
    for (const testsupport::MsgBoxRecord& R : testsupport::ReadMsgBoxLog(Box.MsgBoxLog()))
        if (R.Title != "OrvikSDR") Boxes.push_back(R);
    ASSERT_EQ(Boxes.size(), 2u) << LogText();
    for (size_t I = 0; I < 2; ++I) {
        EXPECT_EQ(Boxes[I].Title, "Error");
        EXPECT_EQ(Boxes[I].Prompt, "TZ-4 Device not found.  \nCheck USB and power supply connections and try again");
        EXPECT_EQ(Boxes[I].Buttons, 5 + 16 + 256) << "Retry/Cancel, critical, Cancel preselected";
        EXPECT_EQ(Boxes[I].Source, "script");
    }
    EXPECT_EQ(Boxes[0].Answer, "retry");
    EXPECT_EQ(Boxes[1].Answer, "cancel");
}

TEST_F(PluginScript, TheDeviceChoiceIsTakenOrCancelledByTheScript) {
    Box.ExtraEnv.push_back("ORVIKSDR_SIMULATE=usbxpress");
    for (const auto& [Answer, Opened] : {std::pair{"ok", true}, std::pair{"cancel", false}}) {
        SCOPED_TRACE(Answer);
        std::filesystem::remove(Box.MsgBoxLog());
        std::filesystem::remove(Box.ScratchDir() / "usb.log");
        std::filesystem::remove(Box.ProgramDir() / "OrvikSDR_256.log");
        Box.MsgBoxAnswers = Answer;
        RunAndClose();
        const std::string Log = LogText();
        EXPECT_NE(Log.find(std::string(R"({"kind":"choice","title":"Select Device","answer":")") + Answer +
                           R"(","source":"script"})"),
                  std::string::npos)
            << Log;
        const auto Usb = testsupport::SplitLines(testsupport::ReadFile(Box.ScratchDir() / "usb.log"));
        EXPECT_EQ(std::any_of(Usb.begin(), Usb.end(), [](const std::string& L) { return L.rfind("open", 0) == 0; }), Opened)
            << testsupport::ReadFile(Box.ScratchDir() / "usb.log");
    }
}

}  // namespace
