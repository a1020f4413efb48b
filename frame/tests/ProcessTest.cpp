/*
 * Tests finding a process by name, closing the decoder process and recognising a development
 * environment by its program path. Real child processes play the decoder: the fixture links a
 * uniquely named file to sleep, starts it and remembers its pid. The close tests put a pid in the
 * global DreamProcessId, call CloseProcessWindows and read from ProcessWindowList which pid it
 * closed. TearDown resets those globals and ends the children still running.
 */
#include "frame/modIsProcessRunning.h"

#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "frame/DebugTools.h"
#include "frame/core/SharedVars.h"
#include "platform/process/Process.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using modIsProcessRunning::ProcessWindowList;

namespace {

// Polls up to 400 times with 5 ms pauses, so it gives up after about two seconds; false means the
// child is still alive.
bool WaitUntilGone(int32_t Pid) {
    for (int I = 0; I < 400; ++I) {
        if (!plat::IsLiveChild(Pid)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::string Upper(std::string Text) {
    // toupper is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char.
    for (char& C : Text) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    return Text;
}

TEST(TrimAtNul, Cases) {
    struct Case { std::string Text; std::string Trimmed; };
    // The explicit lengths keep the embedded NULs, at which a plain literal would end: 9 letters,
    // 2 NULs and 4 more letters make 15.
    const Case Cases[] = {
        {"dream.exe", "dream.exe"}, {"", ""},
        {std::string("dream.exe\0\0junk", 15), "dream.exe"}, {std::string("\0dream", 6), ""},
    };
    for (const Case& C : Cases) EXPECT_EQ(modIsProcessRunning::TrimAtNul(C.Text), C.Trimmed);
}

// Decoder stand-ins: sleep run under private names, so no real program can match them.
class DecoderProcess : public testing::Test {
protected:
    void TearDown() override {
        DreamProcessId = 0;
        ProcessWindowList.clear();
        plat::SetProcRoot({});
        for (const int32_t Pid : Started)
            if (plat::RequestCloseChild(Pid)) WaitUntilGone(Pid);
    }
    int32_t StartDecoder(const std::string& Name) {
        // The link's name becomes the program name the search sees, while sleep does the running.
        // Its argument of 30 seconds ends a child that no test closes.
        const fs::path Link = Dir / Name;
        fs::create_symlink("/usr/bin/sleep", Link);
        const int32_t Pid = plat::StartProcess(Link.string(), {"30"});
        if (Pid > 0) Started.push_back(Pid);
        return Pid;
    }
    testsupport::TempDir Dir{"orvik-decoder"};
    std::vector<int32_t> Started;
    // Unique to this run: a stand-in left running by an earlier run must not be taken for ours.
    const std::string Tag = std::to_string(::getpid() % 100000) + "x" + std::to_string(std::random_device{}() % 1000);
};

TEST_F(DecoderProcess, IsProcessRunningFindsTheNameInAnyLetterCaseWithOrWithoutExe) {
    const std::string Name = "OrvDrm" + Tag + ".exe";  // a Windows-style program name
    const std::string Bare = "OrvDrm" + Tag;
    // Nothing may match before the start, or the 1 expected below would prove nothing.
    ASSERT_EQ(modIsProcessRunning::IsProcessRunning(Name), 0);
    const int32_t Pid = StartDecoder(Name);
    ASSERT_GT(Pid, 0);
    EXPECT_EQ(modIsProcessRunning::IsProcessRunning(Upper(Name)), 1);
    EXPECT_EQ(modIsProcessRunning::IsProcessRunning(Bare), 1);
    EXPECT_EQ(modIsProcessRunning::IsProcessRunning(Upper(Bare)), 1);

    // Closing is only a request, so the child must be seen to go before the search can be expected
    // to give 0.
    ASSERT_TRUE(plat::RequestCloseChild(Pid));
    ASSERT_TRUE(WaitUntilGone(Pid));
    EXPECT_EQ(modIsProcessRunning::IsProcessRunning(Name), 0);
}

TEST_F(DecoderProcess, UnreadableProcessListGivesMinusOne) {
    plat::SetProcRoot(Dir / "no-proc");
    EXPECT_EQ(modIsProcessRunning::IsProcessRunning("DREAM.exe"), -1);
}

TEST_F(DecoderProcess, CloseEndsOnlyOurDecoderAndOnlyOnce) {
    const int32_t Other = StartDecoder("OrvOth" + Tag);
    const int32_t Decoder = StartDecoder("OrvDec" + Tag);
    ASSERT_GT(Other, 0);
    ASSERT_GT(Decoder, 0);

    DreamProcessId = Decoder;
    modIsProcessRunning::CloseProcessWindows();
    EXPECT_EQ(ProcessWindowList, std::vector<int32_t>{Decoder});
    EXPECT_TRUE(WaitUntilGone(Decoder));
    EXPECT_TRUE(plat::IsLiveChild(Other));

    // The decoder has gone (and been reaped): nothing is left to close.
    modIsProcessRunning::CloseProcessWindows();
    // DreamProcessId still holds the old pid here; the second call must drop it from the list as
    // well as send nothing.
    EXPECT_TRUE(ProcessWindowList.empty());
    EXPECT_TRUE(plat::IsLiveChild(Other));
}

TEST_F(DecoderProcess, CloseLeavesEveryOtherProcessAlone) {
    const int32_t Ours = StartDecoder("OrvOur" + Tag);
    ASSERT_GT(Ours, 0);
    // The copy sleeps in pause until a signal arrives, and leaves by _exit so that it runs none of
    // the test program's exit handlers.
    const pid_t Foreign = ::fork();  // our child, but not one we started as a decoder
    if (Foreign == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(Foreign, 0);

    // To kill, 0 means the caller's process group and -1 every process it may signal. With init,
    // our parent, ourselves and the forked child, these are the pids that must be refused.
    for (const int32_t Pid : {0, -1, 1, static_cast<int32_t>(::getppid()), static_cast<int32_t>(::getpid()),
                              static_cast<int32_t>(Foreign)}) {
        DreamProcessId = Pid;
        modIsProcessRunning::CloseProcessWindows();
        EXPECT_TRUE(ProcessWindowList.empty()) << Pid;
    }
    // A signal sent by mistake gets 20 ms to take effect before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int Status = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs and its pid once it has ended.
    EXPECT_EQ(::waitpid(Foreign, &Status, WNOHANG), 0) << "the foreign child was signalled";
    EXPECT_TRUE(plat::IsLiveChild(Ours));
    ::kill(Foreign, SIGKILL);
    ::waitpid(Foreign, &Status, 0);
}

TEST_F(DecoderProcess, DecoderThatEndedByItselfIsNotSignalled) {
    const int32_t Pid = plat::StartProcess("/usr/bin/true", {});
    ASSERT_GT(Pid, 0);
    ASSERT_TRUE(WaitUntilGone(Pid));
    DreamProcessId = Pid;
    modIsProcessRunning::CloseProcessWindows();
    EXPECT_TRUE(ProcessWindowList.empty());
}

TEST(DebugTools, ProgramIsNotHostedByADevelopmentEnvironment) {
    EXPECT_FALSE(DebugTools::InIDE());
    struct Case { std::string Module; bool Hosted; };
    // The last path has 3 + 252 + 9 = 264 characters; its first 255 stop just before the host's
    // name, so it does not match.
    const Case Cases[] = {
        {"/opt/Qt/Tools/QtCreator/bin/qtcreator", true},
        {"/usr/bin/OrvikSDR", false},
        {"qtcreator", true},
        {"/x/" + std::string(252, 'a') + "qtcreator", false},  // only the first 255 characters count
    };
    for (const Case& C : Cases)
        EXPECT_EQ(DebugTools::IsHostedBy(C.Module, DebugTools::DevelopmentHostName), C.Hosted) << C.Module;
}

}  // namespace
