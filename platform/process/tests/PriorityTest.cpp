/*
 * Checks how stored priority numbers become nice levels and how far a process may move between
 * them. The mapping and the planning are pure calculations, tested from tables without touching
 * any process. The tests that really change the level run in a forked child, because a process
 * without privilege cannot lower its nice value again. Their exit codes name the step that failed.
 */
#include "platform/process/Priority.h"

#include <atomic>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "platform/process/tests/ForkHelpers.h"

using plat::PriorityClass;

namespace {

TEST(Priority, ClassValuesAreTheStoredNumbers) {
    struct Case { int32_t Value; bool Known; PriorityClass Class; int Nice; };
    const Case Cases[] = {
        {64, true, PriorityClass::Idle, 19},         {16384, true, PriorityClass::BelowNormal, 10},
        {32, true, PriorityClass::Normal, 0},        {32768, true, PriorityClass::AboveNormal, -5},
        {128, true, PriorityClass::High, -10},       {256, true, PriorityClass::Realtime, -20},
        {0, false, PriorityClass::Normal, 0},        {1, false, PriorityClass::Normal, 0},
        {-256, false, PriorityClass::Normal, 0},
    };
    for (const Case& C : Cases) {
        PriorityClass Class = PriorityClass::Normal;
        EXPECT_EQ(plat::PriorityClassFromValue(C.Value, Class), C.Known) << C.Value;
        // For unknown numbers just the refusal is checked; the class and nice columns of those
        // rows are fillers.
        if (!C.Known) continue;
        EXPECT_EQ(Class, C.Class) << C.Value;
        EXPECT_EQ(plat::NiceForClass(Class), C.Nice) << C.Value;
    }
}

TEST(Priority, PlanKeepsEveryLevelReachable) {
    // Floor is the lowest nice value the process may set, and 20 means it can lower nothing.
    // Lowering stops at the floor but never ends above the current level: High (-10) from 5 with
    // floor 0 gives 0, while Realtime from 0 with floor 20 stays at 0. Raising from below the
    // floor could not be undone, so it needs Allow: BelowNormal (10) from -5 with floor 0 stays at
    // -5.
    struct Case { PriorityClass Class; int Current; int Floor; bool Allow; int Planned; const char* Why; };
    const Case Cases[] = {
        // Privileged: every class as asked.
        {PriorityClass::Realtime, 0, -20, false, -20, "privileged realtime"},
        {PriorityClass::Idle, -20, -20, false, 19, "privileged back to idle"},
        {PriorityClass::Normal, 19, -20, false, 0, "privileged back to normal"},
        // Unprivileged, RLIMIT_NICE 0: nothing can be lowered, so nothing may be raised.
        {PriorityClass::Realtime, 0, 20, false, 0, "realtime limited to where we are"},
        {PriorityClass::Idle, 0, 20, false, 0, "idle refused: no way back"},
        {PriorityClass::Idle, 0, 20, true, 19, "idle when the caller accepts it"},
        {PriorityClass::Normal, 19, 20, false, 19, "stuck at idle once taken"},
        // RLIMIT_NICE 20 (floor 0): down to 0, and raises from 0 or above are undoable.
        {PriorityClass::Realtime, 0, 0, false, 0, "realtime limited to the floor"},
        {PriorityClass::High, 5, 0, false, 0, "high limited to the floor"},
        {PriorityClass::Idle, 0, 0, false, 19, "idle can be undone"},
        {PriorityClass::Normal, 19, 0, false, 0, "normal again after idle"},
        {PriorityClass::BelowNormal, -5, 0, false, -5, "raise from below the floor refused"},
        {PriorityClass::AboveNormal, 0, -10, false, -5, "above normal within the floor"},
        {PriorityClass::Normal, 0, 0, false, 0, "no change"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(plat::PlanNice(C.Class, C.Current, C.Floor, C.Allow), C.Planned) << C.Why;
}

int ThreadNice(pid_t Tid) {
    errno = 0;
    // Linux keeps a nice value per thread, so a thread id is accepted here. A result of -1 may be
    // a real level or a failure; neither passes the comparison with 19.
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(Tid));
}

// The levels are set in a child: a raised nice level could not be undone in the test process.
TEST(Priority, SetReachesEveryThread) {
    const int Code = proctest::RunInChild([] {
        // Zero means the worker has not yet reported its id. The main thread waits for it, so that
        // the worker surely exists when the class is set.
        std::atomic<pid_t> WorkerTid{0};
        std::atomic<bool> Stop{false};
        std::thread Worker([&] {
            WorkerTid = static_cast<pid_t>(::syscall(SYS_gettid));
            while (!Stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        while (WorkerTid == 0) std::this_thread::yield();
        // Without the second argument an unprivileged run would be refused idle, and the test
        // would depend on who runs it.
        const plat::PriorityResult R = plat::SetPriorityClass(PriorityClass::Idle, true);
        int Result = 0;
        if (!R.Ok || R.AppliedNice != 19 || R.Limited) Result = 1;
        else if (ThreadNice(WorkerTid) != 19) Result = 2;
        // Failures are collected in Result instead of returned at once, because destroying a
        // thread that is still joinable ends the process.
        Stop = true;
        Worker.join();
        return Result;
    });
    EXPECT_EQ(Code, 0) << "1: level not applied, 2: other thread left out";
}

TEST(Priority, UnprivilegedUserIsNotLeftAtIdle) {
    const int Code = proctest::RunInChild([] {
        // A limit of 0 puts the floor at 20 - 0 = 20, so no level can be lowered once root rights
        // are gone.
        const rlimit NoLowering{0, 0};
        if (::setrlimit(RLIMIT_NICE, &NoLowering) != 0 || !proctest::DropToNobody()) return 10;
        const int Start = plat::CurrentNice();  // 0 unless the tests run under nice
        // At 19 already, a refused idle would look the same as an accepted one.
        if (Start >= 19) return 11;
        const plat::PriorityResult Refused = plat::SetPriorityClass(PriorityClass::Idle);
        if (!Refused.Ok || !Refused.Limited || Refused.AppliedNice != Start) return 1;
        const plat::PriorityResult Realtime = plat::SetPriorityClass(PriorityClass::Realtime);
        if (!Realtime.Ok || !Realtime.Limited || Realtime.AppliedNice != Start) return 2;
        // Comes last because the step to 19 cannot be taken back in this child.
        const plat::PriorityResult Accepted = plat::SetPriorityClass(PriorityClass::Idle, true);
        if (!Accepted.Ok || Accepted.AppliedNice != 19) return 3;
        return 0;
    });
    EXPECT_EQ(Code, 0) << "1: idle taken without leave, 2: realtime not limited, 3: idle refused with leave";
}

}  // namespace
