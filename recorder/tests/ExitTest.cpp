// A recorder save, run as a process of its own from an empty home, ends cleanly: nothing is
// stored after the tests ended (the colour and file dialogs' shared object used to store its
// custom colours from its destructor, into the user's real settings, after the settings
// layer had gone) and the home it was given stays empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "tests/support/ProgramRunner.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XServer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(RecorderExit, ASaveFromAnEmptyHomeEndsCleanlyAndStoresNothingThere) {
    const testsupport::TempDir Home("orvik-empty-home");
    const testsupport::TempDir Out("orvik-exit");
    const testsupport::ScopedEnv HomeEnv("HOME", Home.Path().string());
    const testsupport::ScopedEnv NoConfig("XDG_CONFIG_HOME", std::nullopt);
    const testsupport::ScopedEnv NoOverride("ORVIKSDR_CONFIG_DIR", std::nullopt);
    const pid_t Pid = testsupport::Spawn({fs::read_symlink("/proc/self/exe").string(),
                                          "--gtest_filter=RecorderTest.SaveNamesTheFileAsChosen"},
                                         Out / "out.txt");
    ASSERT_GT(Pid, 0);
    const auto Exit = testsupport::WaitForExit(Pid, 120s);
    ASSERT_TRUE(Exit.has_value());
    EXPECT_EQ(*Exit, 0) << testsupport::ReadFile(Out / "out.txt");
    EXPECT_TRUE(fs::is_empty(Home.Path()));
}

}  // namespace
