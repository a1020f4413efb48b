/*
 * Drives plat::SingleInstance and checks who gets the lock, where its file lands and what is
 * reported when no lock can be made. The first fixture points XDG_RUNTIME_DIR at a temporary
 * folder, which keeps the lock files out of the user's real one; the second takes the variable
 * away and works on the fallback folder under /tmp. Rivals for the lock are further objects in
 * this process where that is enough, and child processes where the holder must be a separate
 * process or must die.
 */
#include "platform/process/SingleInstance.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/process/Process.h"
#include "platform/process/tests/ForkHelpers.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using plat::InstanceLock;

namespace {

constexpr const char* AppName = "OrvikLockTest";

class SingleInstanceTest : public testing::Test {
protected:
    // Runtime must stay above RuntimeEnv: the variable's value is read from it, and members are
    // destroyed in reverse, so the variable goes before the folder does.
    testsupport::TempDir Runtime{"orvik-runtime"};
    testsupport::ScopedEnv RuntimeEnv{"XDG_RUNTIME_DIR", Runtime.Path().string()};
};

// Both objects live in one process, so the lock has to tell holders apart by object; a lock owned
// by the process as a whole, such as an fcntl record lock, would let Second in. Second also shows
// that a refused object can try again later.
TEST_F(SingleInstanceTest, SecondAcquireFailsUntilTheFirstReleases) {
    plat::SingleInstance First, Second;
    ASSERT_EQ(First.Lock(AppName), InstanceLock::Acquired);
    EXPECT_EQ(First.LockPath(), Runtime / "OrvikLockTest.lock");
    EXPECT_EQ(Second.Lock(AppName), InstanceLock::AlreadyRunning);
    EXPECT_FALSE(Second.Held());

    plat::SingleInstance Other;  // another program name is not a second instance
    EXPECT_EQ(Other.Lock("OrvikOtherApp"), InstanceLock::Acquired);

    First.Release();
    EXPECT_EQ(Second.Lock(AppName), InstanceLock::Acquired);
}

TEST_F(SingleInstanceTest, AcquireGivesNoHolderOnlyWhenAnotherHoldsTheLock) {
    std::unique_ptr<plat::SingleInstance> First = plat::SingleInstance::Acquire(AppName);
    ASSERT_NE(First, nullptr);
    EXPECT_TRUE(First->Held());
    EXPECT_EQ(plat::SingleInstance::Acquire(AppName), nullptr);
    // Destroying the holder has to free the lock, with no call to Release.
    First.reset();
    EXPECT_NE(plat::SingleInstance::Acquire(AppName), nullptr);

    // No lock can be made: the check fails, and the program still starts.
    std::unique_ptr<plat::SingleInstance> Unchecked = plat::SingleInstance::Acquire("");
    ASSERT_NE(Unchecked, nullptr);
    EXPECT_FALSE(Unchecked->Held());
}

TEST_F(SingleInstanceTest, AnotherProcessIsRefusedWhileWeHoldTheLock) {
    plat::SingleInstance Ours;
    ASSERT_EQ(Ours.Lock(AppName), InstanceLock::Acquired);
    // The child reports through its return value, because a test failure recorded in the child's
    // copy of memory would not reach this process.
    const int Code = proctest::RunInChild([] {
        plat::SingleInstance Theirs;
        return Theirs.Lock(AppName) == InstanceLock::AlreadyRunning ? 0 : 1;
    });
    EXPECT_EQ(Code, 0);
}

// The pipe puts the steps in order: the child sends one byte only after it has tried to lock, and
// the parent's read waits for that byte. The parent closes its own write end first, so a child
// that dies early gives end of file instead of a wait without end.
TEST_F(SingleInstanceTest, LockOfAKilledHolderIsFree) {
    int Ready[2];
    ASSERT_EQ(::pipe(Ready), 0);
    const pid_t Holder = ::fork();
    if (Holder == 0) {
        plat::SingleInstance Theirs;
        const char State = Theirs.Lock(AppName) == InstanceLock::Acquired ? 'A' : 'F';
        [[maybe_unused]] auto Written = ::write(Ready[1], &State, 1);
        // The child must not return from here, or it would run the rest of the test program as a
        // second copy.
        for (;;) ::pause();
    }
    ASSERT_GT(Holder, 0);
    ::close(Ready[1]);
    char State = 0;
    ASSERT_EQ(::read(Ready[0], &State, 1), 1);
    ::close(Ready[0]);
    ASSERT_EQ(State, 'A');

    plat::SingleInstance Ours;
    EXPECT_EQ(Ours.Lock(AppName), InstanceLock::AlreadyRunning);
    ::kill(Holder, SIGKILL);
    // The kill only sends the signal; waiting for the child makes sure it is gone, and its
    // descriptors closed, before the next attempt.
    int Status = 0;
    ::waitpid(Holder, &Status, 0);
    EXPECT_EQ(Ours.Lock(AppName), InstanceLock::Acquired);  // the stale file does not block
}

TEST_F(SingleInstanceTest, ProgramsWeStartDoNotInheritTheLock) {
    plat::SingleInstance Ours;
    ASSERT_EQ(Ours.Lock(AppName), InstanceLock::Acquired);
    // The child sleeps far longer than the test needs, so it is still running when Next tries to
    // lock.
    const int32_t Child = plat::StartProcess("/usr/bin/sleep", {"30"});
    ASSERT_GT(Child, 0);
    Ours.Release();
    plat::SingleInstance Next;
    EXPECT_EQ(Next.Lock(AppName), InstanceLock::Acquired);
    EXPECT_TRUE(plat::RequestCloseChild(Child));
    // Gives the child at most about 2 seconds to end, 400 rounds of 5 ms; running out of rounds is
    // not a failure.
    for (int I = 0; I < 400 && plat::IsLiveChild(Child); ++I)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST_F(SingleInstanceTest, NameIsMadeSafeForAFileName) {
    plat::SingleInstance Holder;
    // Slashes and the space turn into underscores while the dots stay. With no separator left, the
    // leading dots are plain characters and the file stays inside Runtime.
    ASSERT_EQ(Holder.Lock("../Orvik SDR/x"), InstanceLock::Acquired);
    EXPECT_EQ(Holder.LockPath(), Runtime / ".._Orvik_SDR_x.lock");
    plat::SingleInstance Empty;
    EXPECT_EQ(Empty.Lock(""), InstanceLock::Unavailable);
}

// A lock that cannot be made says why, in words, so the start can tell the user.
TEST_F(SingleInstanceTest, ALockThatCannotBeMadeSaysWhy) {
    // A folder in the place of the lock file makes opening it for writing fail even for root,
    // which missing permissions would not.
    fs::create_directory(Runtime / "OrvikLockTest.lock");
    struct Case {
        const char* Name;
        std::string Reason;
    };
    const Case Cases[] = {
        {AppName, (Runtime / "OrvikLockTest.lock").string() + ": Is a directory"},
        {"", "no program name to name the lock after"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::unique_ptr<plat::SingleInstance> Holder = plat::SingleInstance::Acquire(C.Name);
        ASSERT_NE(Holder, nullptr);
        EXPECT_FALSE(Holder->Held());
        EXPECT_EQ(Holder->Reason(), C.Reason);
    }
    plat::SingleInstance Other;  // a name that can be locked says nothing
    EXPECT_EQ(Other.Lock("OrvikOtherApp"), InstanceLock::Acquired);
    EXPECT_EQ(Other.Reason(), "");
}

// Without a runtime folder the lock lives in a private folder under /tmp.
class FallbackFolder : public testing::Test {
protected:
    // Clears what an earlier run with the same process id may have left. On a symbolic link,
    // remove_all takes away the link and not what it points to, which the planted link test relies
    // on in TearDown.
    void SetUp() override {
        std::error_code Ec;
        fs::remove_all(Folder, Ec);
    }
    void TearDown() override {
        std::error_code Ec;
        fs::remove_all(Folder, Ec);
    }
    testsupport::ScopedEnv NoRuntime{"XDG_RUNTIME_DIR", std::nullopt};
    // Name comes before Folder because Folder is built from it. With process id 4321 and user id
    // 1000 the folder is /tmp/OrvikLockTest4321-1000, the path the lock is expected to choose by
    // itself.
    const std::string Name = "OrvikLockTest" + std::to_string(::getpid());
    const fs::path Folder = fs::path("/tmp") / (Name + "-" + std::to_string(::geteuid()));
};

TEST_F(FallbackFolder, IsCreatedPrivate) {
    plat::SingleInstance Holder;
    ASSERT_EQ(Holder.Lock(Name), InstanceLock::Acquired);
    EXPECT_EQ(Holder.LockPath(), Folder / (Name + ".lock"));
    struct stat St{};
    ASSERT_EQ(::stat(Folder.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0700u);
    EXPECT_EQ(St.st_uid, ::geteuid());
}

TEST_F(FallbackFolder, OpenFolderOfOursIsClosedToOthers) {
    ASSERT_EQ(::mkdir(Folder.c_str(), 0777), 0);
    // The umask cuts the mode given to mkdir, for example 0777 to 0755 with umask 022, so chmod
    // sets the open mode for certain.
    ASSERT_EQ(::chmod(Folder.c_str(), 0777), 0);
    plat::SingleInstance Holder;
    ASSERT_EQ(Holder.Lock(Name), InstanceLock::Acquired);
    struct stat St{};
    ASSERT_EQ(::stat(Folder.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0700u);
}

TEST_F(FallbackFolder, PlantedSymlinkIsRefused) {
    testsupport::TempDir Elsewhere("orvik-planted");
    fs::create_directory_symlink(Elsewhere.Path(), Folder);
    plat::SingleInstance Holder;
    EXPECT_EQ(Holder.Lock(Name), InstanceLock::Unavailable);
    // Being refused is not enough: nothing may have been created through the link either.
    EXPECT_FALSE(fs::exists(Elsewhere / (Name + ".lock")));
}

TEST_F(FallbackFolder, FolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder owned by another user";
    const std::string Target = Folder.string();
    // Only the child gives up root, so the parent can still remove the folder afterwards. The
    // folder already has mode 0700, which leaves its owner as the reason to refuse it. Result 2
    // means the user could not be changed, 3 that mkdir failed.
    ASSERT_EQ(proctest::RunInChild([&] {
                  if (!proctest::DropToNobody()) return 2;
                  return ::mkdir(Target.c_str(), 0700) == 0 ? 0 : 3;
              }),
              0);
    plat::SingleInstance Holder;
    EXPECT_EQ(Holder.Lock(Name), InstanceLock::Unavailable);
}

}  // namespace
