/*
 * Exercises MoveFileReplacing on real files, within one folder and across file systems. The tests
 * look at both ends of the move: after success the target has the new bytes and the source is
 * gone, after failure the existing files keep their content. Entry counts after a success catch
 * temporary files left in the target folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "platform/profile/AtomicFile.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(MoveFileReplacing, MovesOrReplacesAndLeavesNothingBehind) {
    TempDir Dir("move");
    WriteFile(Dir / "a", "new");
    ASSERT_TRUE(plat::MoveFileReplacing(Dir / "a", Dir / "b"));
    EXPECT_EQ(ReadFile(Dir / "b"), "new");
    EXPECT_FALSE(fs::exists(Dir / "a"));

    WriteFile(Dir / "a", "newer");
    ASSERT_TRUE(plat::MoveFileReplacing(Dir / "a", Dir / "b"));
    EXPECT_EQ(ReadFile(Dir / "b"), "newer");
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 1);
}

TEST(MoveFileReplacing, FailuresKeepBothFilesAndGiveTheReason) {
    TempDir Dir("move");
    WriteFile(Dir / "target", "old");
    std::error_code Ec;
    EXPECT_FALSE(plat::MoveFileReplacing(Dir / "missing", Dir / "target", &Ec));
    EXPECT_EQ(Ec, std::errc::no_such_file_or_directory);
    EXPECT_EQ(ReadFile(Dir / "target"), "old");

    WriteFile(Dir / "src", "new");
    fs::create_directory(Dir / "folder");
    // With a file inside, the folder could not be cleared away by a plain remove either.
    WriteFile(Dir / "folder" / "x", "x");
    EXPECT_FALSE(plat::MoveFileReplacing(Dir / "src", Dir / "folder", &Ec));
    EXPECT_TRUE(Ec);
    EXPECT_EQ(ReadFile(Dir / "src"), "new");
    EXPECT_FALSE(plat::MoveFileReplacing(Dir / "src", Dir / "no-folder" / "t", &Ec));
    EXPECT_EQ(Ec, std::errc::no_such_file_or_directory);
    EXPECT_EQ(ReadFile(Dir / "src"), "new");
}

TEST(MoveFileReplacing, CopiesAcrossFileSystems) {
    TempDir Dir("move");
    struct stat A {}, B {};
    // With equal device numbers a plain rename would do, and the copying path would go untested.
    if (::stat("/dev/shm", &B) != 0 || ::stat(Dir.Path().c_str(), &A) != 0 || A.st_dev == B.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const fs::path Other = fs::path("/dev/shm") / ("orvik-move-" + std::to_string(::getpid()));
    fs::create_directory(Other);
    WriteFile(Other / "t", "old");
    // 3 << 20 is 3145728 bytes; the one odd byte at 12345 makes a misplaced early block show in
    // the comparison, as the length does for a truncated copy.
    std::string Big(3 << 20, 'x');
    Big[12345] = 'y';
    WriteFile(Dir / "src", Big);
    std::error_code Ec;
    EXPECT_TRUE(plat::MoveFileReplacing(Dir / "src", Other / "t", &Ec)) << Ec.message();
    EXPECT_EQ(ReadFile(Other / "t"), Big);
    EXPECT_FALSE(fs::exists(Dir / "src"));
    EXPECT_EQ(std::distance(fs::directory_iterator(Other), fs::directory_iterator()), 1);
    fs::remove_all(Other);
}

}  // namespace
