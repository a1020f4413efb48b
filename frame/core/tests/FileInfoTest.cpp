/*
 * Exercises CFileInfo against real files in a temporary folder, and its static size and date
 * formatters against fixed values. Setting FullPathName makes the object look up the entry, and
 * the other getters then answer for it. The tests also fix what survives when a later path is
 * missing or too long, and that the attribute and time setters change the file itself.
 */
#include "frame/core/CFileInfo.h"

#include <gtest/gtest.h>

#include <ctime>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

struct SizeCase {
    int64_t Size;
    const char* Text;
    // Names a failing case by its size; without it GoogleTest would print the raw bytes of the
    // struct.
    friend void PrintTo(const SizeCase& C, std::ostream* Os) { *Os << C.Size; }
};
class FormatFileSizeTable : public testing::TestWithParam<SizeCase> {};

TEST_P(FormatFileSizeTable, PicksUnitAndDecimalsBySize) {
    EXPECT_EQ(CFileInfo::FormatFileSize(GetParam().Size), GetParam().Text);
}

// With k the whole number of kilobytes, two decimals are shown for k up to 9, one up to 99 and
// none up to 999. The same pattern repeats for MB at 9999, 99999 and 999999, and then GB begins.
// The choice uses k before rounding, so 10239 bytes (9.999 KB, k = 9) show as 10.00KB. Units
// change at 1000, not 1024, so 1024000 bytes give 0.98MB.
INSTANTIATE_TEST_SUITE_P(Sizes, FormatFileSizeTable, testing::Values(
    SizeCase{0, "0 bytes"},
    SizeCase{1023, "1,023 bytes"},
    SizeCase{1024, "1.00KB (1,024 bytes)"},
    SizeCase{1536, "1.50KB (1,536 bytes)"},
    SizeCase{1152, "1.13KB (1,152 bytes)"},              // 1.125: half away from zero
    SizeCase{10239, "10.00KB (10,239 bytes)"},           // still k = 9
    SizeCase{10240, "10.0KB (10,240 bytes)"},
    SizeCase{102399, "100.0KB (102,399 bytes)"},         // k = 99
    SizeCase{102400, "100KB (102,400 bytes)"},
    SizeCase{1023999, "1000KB (1,023,999 bytes)"},       // k = 999
    SizeCase{1024000, "0.98MB (1,024,000 bytes)"},       // k = 1000 switches to MB
    SizeCase{1048576, "1.00MB (1,048,576 bytes)"},
    SizeCase{10239999, "9.77MB (10,239,999 bytes)"},     // k = 9999
    SizeCase{10240000, "9.8MB (10,240,000 bytes)"},
    SizeCase{102399999, "97.7MB (102,399,999 bytes)"},   // k = 99999
    SizeCase{102400000, "98MB (102,400,000 bytes)"},
    SizeCase{1023999999, "977MB (1,023,999,999 bytes)"}, // k = 999999
    SizeCase{1024000000, "0.95GB (1,024,000,000 bytes)"},
    SizeCase{5368709120, "5.00GB (5,368,709,120 bytes)"}));

class LocalZone {
public:
    // Env is a member and so is set before the body runs; tzset then makes the C library take up
    // the new TZ value.
    explicit LocalZone(const char* Zone) : Env("TZ", Zone) { ::tzset(); }
    ~LocalZone() { ::tzset(); }  // after Env restores the previous zone

private:
    testsupport::ScopedEnv Env;
};

TEST(FormatFileDate, LongDateAndTimeInLocalTime) {
    const sys_seconds Afternoon = sys_days{year{2024} / March / 5} + hours{15} + minutes{7} + seconds{9};
    // Five seconds past midnight: hour 0 has to appear as 12 AM.
    const sys_seconds Midnight = sys_days{year{2023} / December / 31} + seconds{5};
    {
        LocalZone Utc("UTC0");
        EXPECT_EQ(CFileInfo::FormatFileDate(Afternoon), "Tuesday, March 5, 2024 3:07:09 PM");
        EXPECT_EQ(CFileInfo::FormatFileDate(Midnight), "Sunday, December 31, 2023 12:00:05 AM");
    }
    // A POSIX offset counts hours west of UTC, hence the minus sign. 15:07:09 UTC becomes
    // 17:07:09, shown as 5:07:09 PM.
    LocalZone Ahead("XXX-2");  // two hours east of UTC
    EXPECT_EQ(CFileInfo::FormatFileDate(Afternoon), "Tuesday, March 5, 2024 5:07:09 PM");
}

// Gives each test a folder of its own, removed together with the fixture.
class CFileInfoFiles : public testing::Test {
protected:
    testsupport::TempDir Dir{"orvik-fileinfo"};
    // Ends in "/", as the paths returned by FilePath and ShortPath do.
    std::string Folder() const { return Dir.Path().string() + "/"; }
};

TEST_F(CFileInfoFiles, ReadsNamesSizesAndAttributes) {
    testsupport::WriteFile(Dir / "Notes.txt", std::string(1536, 'n'));
    CFileInfo F;
    F.FullPathName((Dir / "Notes.txt").string());
    ASSERT_TRUE(F.FileExists());
    EXPECT_TRUE(F.PathExists());
    EXPECT_EQ(F.FileSize(), 1536u);
    EXPECT_EQ(F.FileSizeHigh(), 0u);
    EXPECT_LE(F.CompressedFileSize(), 1536u);
    EXPECT_EQ(F.FileName(), "Notes.txt");
    EXPECT_EQ(F.FilePath(), Folder());
    EXPECT_EQ(F.FullPathName(), Folder() + "Notes.txt");
    EXPECT_EQ(F.FileExtension(), "txt");
    // The short name is the name in capitals, but the short path keeps the original spelling.
    EXPECT_EQ(F.ShortName(), "NOTES.TXT");
    EXPECT_EQ(F.ShortPathName(), F.FullPathName());
    EXPECT_EQ(F.ShortPath(), Folder());
    EXPECT_EQ(F.DisplayName(), "Notes.txt");
    EXPECT_EQ(F.TypeName(), "TXT File");
    // AttrNormal stands alone, for a file with no other attribute; a hidden file or a folder
    // reports its own attribute without it.
    EXPECT_EQ(F.Attributes(), CFileInfo::AttrNormal);
    EXPECT_EQ(F.hIcon(), 0);
    EXPECT_EQ(CFileInfo::FormatFileSize(F.FileSize()), "1.50KB (1,536 bytes)");
}

TEST_F(CFileInfoFiles, NamesWithoutExtensionHiddenFilesAndFolders) {
    testsupport::WriteFile(Dir / "README", "r");
    testsupport::WriteFile(Dir / ".config.ini", "c");
    fs::create_directory(Dir / "plans.d");

    CFileInfo F;
    F.FullPathName((Dir / "README").string());
    EXPECT_EQ(F.FileExtension(), "");
    EXPECT_EQ(F.TypeName(), "File");

    F.FullPathName((Dir / ".config.ini").string());
    // The leading dot is what makes the file hidden; the extension still comes from the last dot.
    EXPECT_TRUE(F.attrHidden());
    EXPECT_EQ(F.FileExtension(), "ini");
    EXPECT_EQ(F.Attributes(), CFileInfo::AttrHidden);

    F.FullPathName((Dir / "plans.d").string());
    // The ".d" of the folder's name has no influence on its type text.
    EXPECT_EQ(F.Attributes(), CFileInfo::AttrDirectory);
    EXPECT_EQ(F.TypeName(), "File folder");
    EXPECT_EQ(F.FileSize(), 0u);
}

// After a failed lookup FullPathName names the missing file, while FileName still belongs to the
// one before. Callers must therefore ask FileExists before using the other values.
TEST_F(CFileInfoFiles, MissingFileLeavesTheRestAsItWas) {
    testsupport::WriteFile(Dir / "a.bpl", "x");
    CFileInfo F;
    F.FullPathName((Dir / "a.bpl").string());
    F.FullPathName((Dir / "gone.bpl").string());
    EXPECT_FALSE(F.FileExists());
    EXPECT_TRUE(F.PathExists());
    EXPECT_EQ(F.FullPathName(), Folder() + "gone.bpl");
    EXPECT_EQ(F.FileName(), "a.bpl");

    F.FullPathName(Folder());  // a folder path with its trailing "/" names no entry
    EXPECT_FALSE(F.FileExists());
}

TEST_F(CFileInfoFiles, ReadOnlyIsWrittenToTheFile) {
    testsupport::WriteFile(Dir / "cal.txt", "x");
    CFileInfo F;
    F.FullPathName((Dir / "cal.txt").string());
    F.attrReadOnly(true);
    EXPECT_TRUE(F.attrReadOnly());
    // Checks the file's own permission bits, so a setter that only changed the object would fail.
    EXPECT_EQ(fs::status(Dir / "cal.txt").permissions() & fs::perms::owner_write, fs::perms::none);
    F.attrReadOnly(false);
    EXPECT_FALSE(F.attrReadOnly());
    EXPECT_NE(fs::status(Dir / "cal.txt").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(F.Attributes(), CFileInfo::AttrNormal);
}

TEST_F(CFileInfoFiles, TimesAreWrittenAndReadBack) {
    testsupport::WriteFile(Dir / "t.log", "x");
    CFileInfo F;
    F.FullPathName((Dir / "t.log").string());
    const CFileInfo::Date Modified = sys_days{year{2020} / January / 2} + hours{3};
    const CFileInfo::Date Accessed = sys_days{year{2021} / June / 30} + hours{12};
    F.ModifyTime(Modified);
    F.LastAccessTime(Accessed);
    // Setting the access time must leave the modification time just written as it was.
    EXPECT_EQ(F.ModifyTime(), Modified);
    EXPECT_EQ(F.LastAccessTime(), Accessed);
    // A fresh object has nothing remembered, so its answer has to come from the file.
    CFileInfo Again;
    Again.FullPathName((Dir / "t.log").string());
    EXPECT_EQ(Again.ModifyTime(), Modified);
}

TEST_F(CFileInfoFiles, LongPathsChangeNothing) {
    testsupport::WriteFile(Dir / "a.txt", "x");
    CFileInfo F;
    F.FullPathName((Dir / "a.txt").string());
    // This path of 301 characters is ignored altogether: unlike a short path to a missing file, it
    // doesn't even replace FullPathName, and the object keeps describing a.txt.
    F.FullPathName("/" + std::string(300, 'a'));
    EXPECT_EQ(F.FullPathName(), Folder() + "a.txt");
    EXPECT_TRUE(F.FileExists());
}

}  // namespace
