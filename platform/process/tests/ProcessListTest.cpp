/*
 * Checks the process list, the matching of executable names and the handling of child processes.
 * List tests read a made-up folder laid out like /proc, so names, states and odd cases are fixed
 * in advance. Child tests start small system programs for real and look at them through the real
 * /proc. The root folder and the record of started children are shared by the whole test process,
 * so the fixture restores the root and guards end the children they hold.
 */
#include "platform/process/Process.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* SleepPath = "/usr/bin/sleep";

// Polls until the child has ended and been reaped; false after a generous two seconds.
bool WaitUntilGone(int32_t Pid) {
    // 400 rounds of 5 ms make the two seconds. IsLiveChild does the reaping itself, so this loop
    // must not call waitpid for the same child.
    for (int I = 0; I < 400; ++I) {
        if (!plat::IsLiveChild(Pid)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Ends a child at the end of a test whatever the test did.
struct ChildGuard {
    int32_t Pid = -1;
    ~ChildGuard() {
        // A failed start leaves -1 here and is skipped. RequestCloseChild returns false for a
        // child that has already ended, so a test may close it first without harm.
        if (Pid > 0 && plat::RequestCloseChild(Pid)) WaitUntilGone(Pid);
    }
};

TEST(SameExecutableName, Cases) {
    struct Case { const char* A; const char* B; bool Same; };
    const Case Cases[] = {
        {"DREAM.exe", "dream", true},     {"DREAM.exe", "dream.exe", true},
        {"dream", "DREAM.EXE", true},     {"Dream", "dReAm", true},
        {"dream", "dreamer", false},      {"dream.exe", "dream.ex", false},
        {"dream.exe.exe", "dream.exe", false},  // only one ".exe" is optional
        {"", "", false},                  {".exe", "", false},
        {"a.exe", "A", true},             {"dream.bin", "dream", false},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(plat::SameExecutableName(C.A, C.B), C.Same) << C.A << " / " << C.B;
        // The swapped call shows that ".exe" is optional on either side. "dream.exe.exe" loses one
        // suffix and becomes "dream.exe", while "dream.exe" becomes "dream", so the two differ.
        EXPECT_EQ(plat::SameExecutableName(C.B, C.A), C.Same) << C.B << " / " << C.A;
    }
}

// A folder laid out like /proc, so the names the kernel would show are under the test's control.
class FakeProc : public testing::Test {
protected:
    void SetUp() override {
        // The explicit length of 40 keeps the zero bytes that separate arguments in cmdline;
        // without it the string would end at the first one. The three names differ on purpose, as
        // for a Windows program run through a loader.
        AddProcess("100", "dream\n", "/opt/wine/bin/wine64-preloader",
                   std::string("C:\\Program Files\\Dream\\dream.exe\0--flag\0", 40), 'S');
        AddProcess("200", "zombieprog\n", "", std::string(), 'Z');
        // The comm text is cut to the kernel's 15 characters, and the link target carries the "
        // (deleted)" that Linux adds once the file is gone. ExeName is expected without that
        // suffix.
        AddProcess("300", "averylongprogra\n", "/usr/bin/averylongprogramname (deleted)",
                   std::string("averylongprogramname\0", 21), 'R');
        AddProcess("400", "kworker/0:1\n", "", std::string(), 'I');   // kernel thread: no exe, no cmdline
        AddProcess("500", "x) Z\n", "", std::string(), 'S');  // a name that looks like a zombie's state
        fs::create_directories(Root / "self");                          // not a process entry
        testsupport::WriteFile(Root / "uptime", "1.0 1.0\n");
        plat::SetProcRoot(Root.Path());
    }
    // Runs before the Root member is destroyed, so plat is not left pointing at a deleted folder.
    void TearDown() override { plat::SetProcRoot({}); }

    void AddProcess(const std::string& Pid, const std::string& Comm, const std::string& Exe,
                    const std::string& CmdLine, char State) {
        const fs::path Dir = Root / Pid;
        fs::create_directories(Dir);
        testsupport::WriteFile(Dir / "comm", Comm);
        testsupport::WriteFile(Dir / "cmdline", CmdLine);
        // Cuts the newline from Comm and gives lines such as "100 (dream) S 1 1 1". For pid 500
        // the line is "500 (x) Z) S 1 1 1": the state follows the last ')', and a reader stopping
        // at the first one would see Z and take it for a zombie.
        testsupport::WriteFile(Dir / "stat", Pid + " (" + Comm.substr(0, Comm.size() - 1) + ") " + State + " 1 1 1\n");
        // The target need not exist, since a symbolic link may dangle and its text is what gets
        // read.
        if (!Exe.empty()) fs::create_symlink(Exe, Dir / "exe");
    }

    testsupport::TempDir Root{"orvik-proc"};
};

TEST_F(FakeProc, SnapshotReadsEachNameAndLeavesZombiesOut) {
    std::vector<plat::ProcessEntry> Entries;
    ASSERT_TRUE(plat::TakeProcessSnapshot(Entries));
    // Five processes were added and the zombie 200 is dropped; "self" and "uptime" must not count
    // either.
    ASSERT_EQ(Entries.size(), 4u);
    for (const plat::ProcessEntry& E : Entries) {
        EXPECT_NE(E.Pid, 200);
        if (E.Pid == 100) {
            EXPECT_EQ(E.Comm, "dream");
            EXPECT_EQ(E.ExeName, "wine64-preloader");
            EXPECT_EQ(E.Argv0Name, "dream.exe");
        }
        if (E.Pid == 300) {
            EXPECT_EQ(E.ExeName, "averylongprogramname");
        }
        if (E.Pid == 400) {
            EXPECT_EQ(E.Argv0Name, "");
        }
    }
}

TEST_F(FakeProc, IsProcessRunningMatchesAnyOfTheNames) {
    struct Case { const char* Name; int Expected; };
    const Case Cases[] = {
        {"DREAM.exe", 1},             // comm, and the Windows path in argv[0]
        {"wine64-preloader", 1},      // the executable file
        {"zombieprog", 0},            // ended but not yet reaped: not running
        {"averylongprogramname", 1},  // longer than comm keeps: found through exe and argv[0]
        {"AVERYLONGPROGRA.EXE", 1},   // the truncated comm itself
        {"kworker/0:1", 1},
        {"x) Z", 1},                  // ')' in a name does not confuse the state field
        {"notthere", 0},
        {"", 0},
    };
    for (const Case& C : Cases) EXPECT_EQ(plat::IsProcessRunning(C.Name), C.Expected) << C.Name;
}

TEST_F(FakeProc, UnreadableProcessListGivesMinusOne) {
    // A list that cannot be read has to stay distinct from "not running", hence -1 and not 0.
    plat::SetProcRoot(Root / "missing");
    EXPECT_EQ(plat::IsProcessRunning("dream"), -1);
    std::vector<plat::ProcessEntry> Entries;
    EXPECT_FALSE(plat::TakeProcessSnapshot(Entries));
}

TEST(ChildProcess, StartedChildIsFoundByNameUntilItEnds) {
    // A private name for sleep: the kernel names the process after the file that was run.
    testsupport::TempDir Dir("orvik-child");
    // Six letters and at most six digits stay within the 15 characters of comm, so the name is not
    // truncated.
    const std::string Name = "OrvSlp" + std::to_string(::getpid() % 1000000);
    const fs::path Link = Dir / Name;
    fs::create_symlink(SleepPath, Link);
    // Shows that nobody uses the name yet, so the later 1 must come from this child.
    ASSERT_EQ(plat::IsProcessRunning(Name), 0);

    // Nothing below waits for the start, so the child has to run under its new name by the time
    // StartProcess returns. The exe link leads to the real sleep program; the private name shows
    // in comm and argv[0].
    ChildGuard Child{plat::StartProcess(Link.string(), {"30"})};
    ASSERT_GT(Child.Pid, 0);
    EXPECT_TRUE(plat::IsLiveChild(Child.Pid));
    EXPECT_EQ(plat::IsProcessRunning(Name), 1);
    std::string Upper = Name;
    for (char& C : Upper) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    EXPECT_EQ(plat::IsProcessRunning(Upper), 1);
    EXPECT_EQ(plat::IsProcessRunning(Upper + ".exe"), 1);
    EXPECT_EQ(::getpgid(Child.Pid), Child.Pid);  // its own process group

    EXPECT_TRUE(plat::RequestCloseChild(Child.Pid));
    ASSERT_TRUE(WaitUntilGone(Child.Pid));
    EXPECT_EQ(plat::IsProcessRunning(Name), 0);
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(Child.Pid)));  // reaped: no zombie left
}

TEST(ChildProcess, ArgumentsReachTheProgramVerbatimWithoutAShell) {
    testsupport::TempDir Dir("orvik-args");
    // Space, semicolon, substitution, wildcard and quotes would each mean something to a shell.
    const fs::path Odd = Dir / "a b;$(touch x)*'\"";
    const int32_t Pid = plat::StartProcess("/usr/bin/touch", {Odd.string()});
    ASSERT_GT(Pid, 0);
    ASSERT_TRUE(WaitUntilGone(Pid));
    EXPECT_TRUE(fs::exists(Odd));
    // Exactly one entry: had the path been split at its space, touch would have made a file named
    // "a" here.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 1);
}

TEST(ChildProcess, MissingProgramIsNotStarted) {
    // Compared with the earlier count and not with zero, so children left by other tests do not
    // matter.
    const size_t Before = plat::LiveChildren().size();
    EXPECT_EQ(plat::StartProcess("/nonexistent/dream", {}), -1);
    EXPECT_EQ(plat::StartProcess("", {}), -1);
    EXPECT_EQ(plat::LiveChildren().size(), Before);
}

TEST(ChildProcess, CloseRequestReachesOnlyOurLiveChildren) {
    // A child of this process that StartProcess did not start.
    const pid_t Foreign = ::fork();
    if (Foreign == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(Foreign, 0);

    ChildGuard Ended{plat::StartProcess("/usr/bin/true", {})};
    ASSERT_GT(Ended.Pid, 0);
    // Waiting here makes sure the child is reaped, so its id is a stale one when it is tried
    // below.
    ASSERT_TRUE(WaitUntilGone(Ended.Pid));

    // To kill(), 0 means the caller's own process group and -1 every process it may signal, so
    // these two must be stopped before the system call. The rest are real or former ids that
    // StartProcess does not hold as live children.
    for (const int32_t Pid : {0, -1, 1, static_cast<int32_t>(::getppid()), static_cast<int32_t>(::getpid()),
                              static_cast<int32_t>(Foreign), Ended.Pid})
        EXPECT_FALSE(plat::RequestCloseChild(Pid)) << Pid;

    // Gives a signal sent by mistake time to end the foreign child before it is looked at.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int Status = 0;
    // With WNOHANG, 0 means the child exists and has not changed state; its pid would mean it had
    // ended.
    EXPECT_EQ(::waitpid(Foreign, &Status, WNOHANG), 0) << "the foreign child was signalled";
    ::kill(Foreign, SIGKILL);
    ::waitpid(Foreign, &Status, 0);
}

TEST(ChildProcess, LiveChildrenListsRunningChildrenOldestFirst) {
    ChildGuard A{plat::StartProcess(SleepPath, {"30"})};
    ChildGuard B{plat::StartProcess(SleepPath, {"30"})};
    ASSERT_GT(A.Pid, 0);
    ASSERT_GT(B.Pid, 0);
    std::vector<int32_t> Live = plat::LiveChildren();
    auto PosA = std::find(Live.begin(), Live.end(), A.Pid), PosB = std::find(Live.begin(), Live.end(), B.Pid);
    ASSERT_NE(PosA, Live.end());
    ASSERT_NE(PosB, Live.end());
    // Both iterators point into the same vector, so the smaller one is the earlier entry, here the
    // child started first.
    EXPECT_LT(PosA, PosB);

    ASSERT_TRUE(plat::RequestCloseChild(A.Pid));
    ASSERT_TRUE(WaitUntilGone(A.Pid));
    Live = plat::LiveChildren();
    EXPECT_EQ(std::find(Live.begin(), Live.end(), A.Pid), Live.end());
    // Ending the older child must remove that entry alone; the guard closes the other one when the
    // test returns.
    EXPECT_NE(std::find(Live.begin(), Live.end(), B.Pid), Live.end());
}

}  // namespace
