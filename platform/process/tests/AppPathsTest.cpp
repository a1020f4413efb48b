/*
 * Checks which folder plat reports as the program's own and which as its data folder. The first
 * tests steer the lookup through ORVIKSDR_HOME and compare it with the path of the running binary.
 * The fixture then points both the program and the user data home at temporary folders, so no real
 * user data is touched. Where the program folder has to be read-only, the lookup runs in a forked
 * child without root rights, and the child's exit code tells the parent which check failed.
 */
#include "platform/process/AppPaths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/process/tests/ForkHelpers.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

TEST(AppPaths, ExecutableIsThisTestProgram) {
    EXPECT_EQ(plat::ExecutablePath().filename(), "platform_process_tests");
    EXPECT_TRUE(plat::ExecutablePath().is_absolute());
    EXPECT_EQ(plat::ExecutableName(), "platform_process_tests");
}

TEST(AppPaths, ProgramDirIsTheOverrideOrTheExecutablesFolder) {
    testsupport::TempDir Home("orvik-home");
    {
        testsupport::ScopedEnv Env("ORVIKSDR_HOME", Home.Path().string());
        EXPECT_EQ(plat::ProgramDir(), Home.Path());
    }
    {
        testsupport::ScopedEnv Env("ORVIKSDR_HOME", std::nullopt);
        EXPECT_EQ(plat::ProgramDir(), plat::ExecutablePath().parent_path());
    }
    {
        testsupport::ScopedEnv Env("ORVIKSDR_HOME", "");  // set but empty counts as not set
        EXPECT_EQ(plat::ProgramDir(), plat::ExecutablePath().parent_path());
    }
}

// A program folder with shipped data and a user data home, both temporary.
class DataFolder : public testing::Test {
protected:
    void SetUp() override {
        // "Broadcast.BPL" has its extension in capitals, so seeding that compares extensions by
        // exact case would miss it. The content names the file, which lets a later check tell a
        // shipped copy from an edited one.
        for (const char* Name : {"Amateur.bpl", "Broadcast.BPL", "Night.thm", "TinySCR.cal", "Dream.ini"})
            testsupport::WriteFile(Program / Name, std::string("shipped ") + Name);
        testsupport::WriteFile(Program / "libOrvik.so", "library");
        testsupport::WriteFile(Program / "readme.txt", "text");
        fs::create_directory(Program / "sub.bpl");  // a folder, not a band plan
    }
    testsupport::TempDir Program{"orvik-program"};
    testsupport::TempDir UserData{"orvik-userdata"};
    // Members are built in declaration order, so both folders must stand above the variables whose
    // values are read from their paths.
    testsupport::ScopedEnv HomeEnv{"ORVIKSDR_HOME", Program.Path().string()};
    testsupport::ScopedEnv DataEnv{"XDG_DATA_HOME", UserData.Path().string()};
};

TEST_F(DataFolder, WritableProgramFolderIsTheDataFolder) {
    EXPECT_EQ(plat::DataDir(), Program.Path());
    EXPECT_FALSE(fs::exists(UserData / "OrvikSDR"));
}

// The user's side runs in a child as an ordinary user (root may write anywhere).
TEST_F(DataFolder, ReadOnlyProgramFolderMovesDataToTheUserAndSeedsIt) {
    const fs::path Data = UserData / "OrvikSDR";
    fs::create_directories(Data);
    // This file is there before seeding starts, and its text differs from the shipped one, so an
    // overwrite would show as code 3.
    testsupport::WriteFile(Data / "Amateur.bpl", "edited by the user");
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(UserData.Path().c_str(), proctest::NobodyId, proctest::NobodyId), 0);
        ASSERT_EQ(::chown(Data.c_str(), proctest::NobodyId, proctest::NobodyId), 0);
    } else {
        // Without root, DropToNobody changes nothing and the child still owns the folder, so write
        // permission has to be taken from the owner too.
        ASSERT_EQ(::chmod(Program.Path().c_str(), 0555), 0);
    }

    const int Code = proctest::RunInChild([&] {
        if (!proctest::DropToNobody()) return 10;
        if (plat::DataDir() != Data) return 1;
        for (const char* Name : {"Broadcast.BPL", "Night.thm", "TinySCR.cal", "Dream.ini"})
            if (testsupport::ReadFile(Data / Name) != std::string("shipped ") + Name) return 2;
        if (testsupport::ReadFile(Data / "Amateur.bpl") != "edited by the user") return 3;
        if (fs::exists(Data / "libOrvik.so") || fs::exists(Data / "readme.txt") || fs::exists(Data / "sub.bpl"))
            return 4;
        return 0;
    });
    ::chmod(Program.Path().c_str(), 0755);
    EXPECT_EQ(Code, 0) << "1: wrong folder, 2: not seeded, 3: user's file replaced, 4: other files copied";
}

TEST_F(DataFolder, RelativeDataHomeFallsBackToTheHomeFolder) {
    testsupport::TempDir Home("orvik-userhome");
    testsupport::ScopedEnv HomeDirEnv("HOME", Home.Path().string());
    // Shadows the fixture's absolute XDG_DATA_HOME for this test, so the expected path has to come
    // from HOME instead.
    testsupport::ScopedEnv Relative("XDG_DATA_HOME", "relative/data");
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(Home.Path().c_str(), proctest::NobodyId, proctest::NobodyId), 0);
    } else {
        ASSERT_EQ(::chmod(Program.Path().c_str(), 0555), 0);
    }
    const fs::path Expected = Home / ".local/share/OrvikSDR";
    const int Code = proctest::RunInChild([&] {
        if (!proctest::DropToNobody()) return 10;
        if (plat::DataDir() != Expected) return 1;
        return fs::exists(Expected / "Night.thm") ? 0 : 2;
    });
    ::chmod(Program.Path().c_str(), 0755);
    EXPECT_EQ(Code, 0) << "1: wrong folder, 2: not created and seeded";
}

}  // namespace
