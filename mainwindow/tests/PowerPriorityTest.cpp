// The power switch's priority, tried in a child process so the test run keeps its own: "On",
// "Off", "On" with each stored class, as root and as an ordinary user.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "mainwindow/PowerPriority.h"

namespace {

// Crosses the pipe from child to parent as raw bytes, so it must stay trivially copyable: no
// strings or other owning members. A default one, with Ran false, stands for a child that never
// reported.
struct Outcome {
    int FirstOn = 0;   // nice after the first "On"
    int Last = 0;      // nice after "On", "Off", "On"
    bool AllOther = true;  // every thread under the normal time-sharing policy
    bool Ran = false;
};

// Walks the process's thread ids under /proc. An unreadable folder gives false, and so does a
// thread whose policy query fails, since -1 is not SCHED_OTHER.
bool EveryThreadTimeSharing() {
    DIR* Tasks = ::opendir("/proc/self/task");
    if (!Tasks) return false;
    bool Other = true;
    while (const dirent* E = ::readdir(Tasks)) {
        // "." and ".." are no thread ids; std::stoi would throw on them.
        if (E->d_name[0] == '.') continue;
        const int Policy = ::sched_getscheduler(std::stoi(E->d_name));
        if (Policy != SCHED_OTHER) Other = false;
    }
    ::closedir(Tasks);
    return Other;
}

// Forks because an ordinary user cannot undo a raised nice, nor a process its dropped root rights.
Outcome InChild(int32_t Stored, bool DropPrivileges) {
    int Pipe[2];
    if (::pipe(Pipe) != 0) return {};
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::close(Pipe[0]);
        if (DropPrivileges && ::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(3);
        Outcome O;
        PowerPriority::Apply(Stored);
        errno = 0;
        O.FirstOn = ::getpriority(PRIO_PROCESS, 0);
        O.AllOther = EveryThreadTimeSharing();
        PowerPriority::Apply(PowerPriority::Idle);
        O.AllOther = O.AllOther && EveryThreadTimeSharing();
        PowerPriority::Apply(Stored);
        O.Last = ::getpriority(PRIO_PROCESS, 0);
        O.AllOther = O.AllOther && EveryThreadTimeSharing();
        O.Ran = true;
        // The few bytes fit the pipe's buffer, so the child need not wait for the reader. _exit
        // then keeps it from running the test runner's own exit work.
        const bool Written = ::write(Pipe[1], &O, sizeof O) == static_cast<ssize_t>(sizeof O);
        ::_exit(Written ? 0 : 4);
    }
    ::close(Pipe[1]);
    Outcome O;
    // With the parent's write end closed, a child that died early yields end of file here instead
    // of a hang.
    if (Child < 0 || ::read(Pipe[0], &O, sizeof O) != static_cast<ssize_t>(sizeof O)) O = {};
    ::close(Pipe[0]);
    int Status = 0;
    if (Child > 0) ::waitpid(Child, &Status, 0);
    return O;
}

TEST(PowerPriority, OnOffOnEndsWhereTheFirstOnWasAndNeverRealTime) {
    const int Start = ::getpriority(PRIO_PROCESS, 0);
    struct Case {
        int32_t Stored;
        int PrivilegedNice;  // with the right to lower nice
    };
    const Case Cases[] = {{256, -20}, {128, -10}, {32, 0}, {64, 19}, {7, 0}};
    for (bool Drop : {false, true}) {
        for (const Case& C : Cases) {
            const Outcome O = InChild(C.Stored, Drop);
            ASSERT_TRUE(O.Ran) << C.Stored;
            EXPECT_TRUE(O.AllOther) << C.Stored;
            // Catches an "Off" that raises nice: unprivileged from 0, going to 19 could not be
            // reversed, so Last would be 19 against FirstOn 0.
            EXPECT_EQ(O.Last, O.FirstOn) << C.Stored << (Drop ? " unprivileged" : " as started");
            if (::geteuid() == 0 && !Drop && Start == 0) {
                EXPECT_EQ(O.FirstOn, C.PrivilegedNice) << C.Stored;
            }
            if (Drop || ::geteuid() != 0) {
                EXPECT_GE(O.FirstOn, Start) << "an ordinary user cannot lower nice";
            }
        }
    }
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), Start) << "the test's own process is untouched";
}

}  // namespace
