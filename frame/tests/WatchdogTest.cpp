/*
 * Checks how the supervisor's timer decides that the program is over and what it does then: unload
 * the other forms, ask a decoder process to close, write settings and end. Ending goes through the
 * EndProcess hook, which the fixture replaces so that the exit code lands in EndedWith and the
 * test process lives on. Most tests call Timer1_Timer directly after setting up the forms, and one
 * lets the event loop fire it. The process id, the close flag, the hook and the settings are
 * shared by the whole program, so they are put back after use.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <thread>

#include "frame/core/SharedVars.h"
#include "frame/frmSupervisor.h"
#include "platform/process/Process.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Form.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Pump.h"
#include "tests/support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

// A form with no content that counts its unloads. The two used here differ in their names alone,
// so the name is what marks one of them as the main window.
class PlainForm : public ui::Form {
public:
    explicit PlainForm(std::string Name) : ui::Form(std::move(Name)) {}
    int Unloads = 0;

protected:
    void Form_Unload(int& /*Cancel*/) override { ++Unloads; }
};

// A stand-in for the DRM decoder: notes a close request in a file and ends.
std::filesystem::path WriteDecoder(const testsupport::TempDir& Dir) {
    const auto Script = Dir / "dream.sh";
    // The path for the note arrives as $1. A shell runs a trap once its current command has ended,
    // so the short sleep keeps the answer to TERM within about 20 ms.
    testsupport::WriteFile(Script, "#!/bin/sh\n"
                                   "trap 'echo closed > \"$1\"; exit 0' TERM\n"
                                   "while :; do sleep 0.02; done\n");
    ::chmod(Script.c_str(), 0755);
    return Script;
}

bool WaitForFile(const std::filesystem::path& File, std::chrono::milliseconds Timeout) {
    const auto Deadline = std::chrono::steady_clock::now() + Timeout;
    while (std::chrono::steady_clock::now() < Deadline) {
        if (std::filesystem::exists(File)) return true;
        std::this_thread::sleep_for(10ms);
    }
    // A last look, for a file that appeared during the final sleep.
    return std::filesystem::exists(File);
}

class WatchdogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Captures this fixture, so TearDown must clear it before the object goes. EndedWith stays
        // empty until the supervisor asks to end, which lets a test tell "not ended" from "ended
        // with 0".
        frmSupervisor::EndProcess = [this](int Code) { EndedWith = Code; };
        Supervisor.Load();
        DreamProcessId = 0;
    }
    void TearDown() override {
        frmSupervisor::EndProcess = nullptr;
        // A test that failed halfway may leave its script running in an endless loop.
        for (int32_t Pid : plat::LiveChildren()) plat::RequestCloseChild(Pid);
        DreamProcessId = 0;
        DreamCloseOnExit = false;
        Supervisor.Ending = true;  // no "End" entry for a test's supervisor
        for (ui::Form* F : {static_cast<ui::Form*>(&Main), static_cast<ui::Form*>(&Other)})
            if (F->IsLoaded()) F->Unload();
        Supervisor.Unload();
    }
    // Starts the script with the marker path as its argument. A TERM that came before the trap was
    // set would kill the shell with no marker written, and the test would wrongly read that as no
    // close request.
    int32_t StartDecoder() {
        const auto Script = WriteDecoder(Dir);
        const int32_t Pid = plat::StartProcess(Script.string(), {Marker().string()});
        EXPECT_GT(Pid, 0);
        std::this_thread::sleep_for(100ms);  // let the shell install its trap
        return Pid;
    }
    std::filesystem::path Marker() const { return Dir / "closed.txt"; }

    testsupport::TempDir Dir{"orvik-watchdog"};
    frmSupervisor Supervisor;
    PlainForm Main{"frmMain"};
    PlainForm Other{"frmConfig"};
    std::optional<int> EndedWith;
};

TEST_F(WatchdogTest, LoadedMainWindowKeepsTheProgramAliveEvenHidden) {
    Main.Load();
    Main.Hide();
    Supervisor.Timer1()->SetEnabled(true);
    // The tick is called by hand, so the result doesn't depend on the timer's interval.
    Supervisor.Timer1_Timer();
    EXPECT_FALSE(EndedWith);
    EXPECT_TRUE(Supervisor.Timer1()->Enabled());
}

TEST_F(WatchdogTest, MainWindowGoneUnloadsTheRestAndEnds) {
    Main.Show();
    Other.Show();
    Supervisor.Timer1()->SetEnabled(true);
    Main.Unload();
    Supervisor.Timer1_Timer();
    ASSERT_TRUE(EndedWith);
    EXPECT_EQ(*EndedWith, 0);
    EXPECT_FALSE(Supervisor.Timer1()->Enabled());
    EXPECT_FALSE(Other.IsLoaded());
    // Exactly one unload: the form is neither skipped nor unloaded twice on the way out.
    EXPECT_EQ(Other.Unloads, 1);
    EXPECT_TRUE(Supervisor.IsLoaded());
}

TEST_F(WatchdogTest, DecoderIsAskedToCloseOnlyWhenTheUserWantsIt) {
    for (bool CloseOnExit : {true, false}) {
        // Removes what the pass before left, or its marker would count for this one.
        std::filesystem::remove(Marker());
        EndedWith.reset();
        Main.Show();
        DreamProcessId = StartDecoder();
        DreamCloseOnExit = CloseOnExit;
        Main.Unload();
        Supervisor.Timer1_Timer();
        ASSERT_TRUE(EndedWith);
        if (CloseOnExit) {
            EXPECT_TRUE(WaitForFile(Marker(), 3s));
        } else {
            // A request not made can only be shown by waiting: 300 ms is many times the script's
            // 20 ms sleep. That the child still runs afterwards rules out an end without a marker.
            std::this_thread::sleep_for(300ms);
            EXPECT_FALSE(std::filesystem::exists(Marker()));
            EXPECT_TRUE(plat::IsLiveChild(DreamProcessId));
            plat::RequestCloseChild(DreamProcessId);
        }
    }
}

TEST_F(WatchdogTest, NoDecoderStartedClosesNothing) {
    DreamCloseOnExit = true;
    // 0 stands for no decoder. On POSIX, a signal sent to process id 0 reaches the caller's whole
    // process group, so this value must never be used as a target.
    DreamProcessId = 0;
    Supervisor.Timer1_Timer();
    EXPECT_TRUE(EndedWith);
}

TEST_F(WatchdogTest, RunsOnItsOwnOnceArmed) {
    // No main form is loaded, so the first tick should end the program; a short interval keeps the
    // wait small.
    Supervisor.Timer1()->SetInterval(50);
    Supervisor.Timer1()->SetEnabled(true);
    const auto Deadline = std::chrono::steady_clock::now() + 3s;
    while (!EndedWith && std::chrono::steady_clock::now() < Deadline) ui::DoEvents();
    EXPECT_TRUE(EndedWith);
}

// While the program runs, the watchdog writes the collected settings; at the end, a change
// that could not be stored is told once, naming the file and the reason.
TEST_F(WatchdogTest, WritesCollectedSettingsAndTellsOnceOfThoseThatCouldNotBeStored) {
    const auto Config = Dir / "cfg";
    testsupport::ScopedEnv ConfigEnv("ORVIKSDR_CONFIG_DIR", Config.string());
    // Comes after the environment variable is set, so that the settings are read anew from the
    // test's own folder.
    plat::ReloadSettings();
    plat::ClearSettingsSaveProblem();
    plat::SetSettingsWriteDelay(1ms);
    std::vector<std::string> Boxes;
    ui::SetMsgBoxResponder([&](const ui::MsgBoxRequest& R) {
        Boxes.push_back(R.Prompt);
        return ui::vbOK;
    });
    const auto File = Config / "OrvikSDR.ini";

    Main.Show();
    ASSERT_TRUE(plat::SaveSetting("OrvikSDR", "frmMain", "SDRModelNo", "4"));
    EXPECT_FALSE(std::filesystem::exists(File));
    // Longer than the 1 ms write delay, so the collected change is due when the tick comes.
    std::this_thread::sleep_for(5ms);
    Supervisor.Timer1_Timer();
    EXPECT_EQ(testsupport::ReadFile(File), "[frmMain]\r\nSDRModelNo=4\r\n");

    // The file becomes a folder: the close's changes cannot be stored.
    ASSERT_TRUE(plat::SaveSetting("OrvikSDR", "frmMain", "SDRModelNo", "5"));
    // The value 5 is still only collected at this point. A folder under the file's name makes the
    // later write fail whatever rights the test runs with.
    std::filesystem::remove(File);
    std::filesystem::create_directory(File);
    Main.Unload();
    Supervisor.Timer1_Timer();
    ASSERT_TRUE(EndedWith);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].rfind("The settings could not be saved to " + File.string() + "\nit is a folder\n", 0), 0u)
        << Boxes[0];
    Supervisor.Timer1_Timer();  // a second way to the end tells nothing new
    EXPECT_EQ(Boxes.size(), 1u);

    // The responder holds a reference to Boxes, so it has to go before that vector does.
    ui::SetMsgBoxResponder({});
    plat::SetSettingsWriteDelay(0ms);
    plat::ClearSettingsSaveProblem();
    plat::ReloadSettings();
}

}  // namespace
