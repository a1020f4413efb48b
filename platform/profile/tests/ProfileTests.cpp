/*
 * Runs the profile functions against real files in a temporary folder. The tables hold file texts
 * as literals: a read case is written to disk and queried, a write case starts from its Before
 * text, makes one change and compares the whole file with After. The plain tests cover what such a
 * table cannot, such as missing folders, permissions, links and a series of writes. The last test
 * turns to ReadWholeFile and its size bound.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/profile/AtomicFile.h"
#include "platform/profile/Profile.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

struct ReadCase {
    // Becomes the end of the test's name, so it has to be unique in the table and made of letters,
    // digits or underscores.
    const char* Name;
    const char* Text;
    const char* Section;
    const char* Key;
    const char* Expected;  // the default is always "<default>"
};

class ProfileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, FindsTheValueOrGivesTheDefault) {
    const ReadCase& C = GetParam();
    TempDir Dir("profile");
    WriteFile(Dir / "test.ini", C.Text);
    EXPECT_EQ(plat::GetPrivateProfileString(C.Section, C.Key, "<default>", Dir / "test.ini"), C.Expected);
}

// Lookup stops at the first section whose name matches: j stands only in the second [a], so the
// answer is the default. Within a line the first equals sign separates, hence k=a=b gives a=b, and
// blanks are cut at both ends while inner ones and quotes stay. An empty value counts as found.
// Key names are compared whole, so Active does not match ActiveSubBand.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    testing::Values(
        ReadCase{"CaseInsensitiveNames", "[mainband]\r\ncaption = Wide\r\n", "MainBand", "CAPTION", "Wide"},
        ReadCase{"FirstOfDuplicateSections", "[A]\r\nk=1\r\n[a]\r\nk=2\r\nj=3\r\n", "A", "k", "1"},
        ReadCase{"LaterDuplicateSectionIsNotSearched", "[A]\r\nk=1\r\n[a]\r\nj=3\r\n", "A", "j", "<default>"},
        ReadCase{"FirstOfDuplicateKeys", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "1"},
        ReadCase{"MissingSection", "[A]\r\nk=1\r\n", "B", "k", "<default>"},
        ReadCase{"MissingKey", "[A]\r\nk=1\r\n[B]\r\nj=2\r\n", "A", "j", "<default>"},
        ReadCase{"EmptyValueIsNotTheDefault", "[A]\r\nk=\r\n", "A", "k", ""},
        ReadCase{"EmptyFile", "", "A", "k", "<default>"},
        ReadCase{"LfLineEnds", "[A]\nx=0\nk = 2\n[B]\nk=3\n", "A", "k", "2"},
        ReadCase{"BlanksAroundNamesAndValue", "  [ A ]  \r\n \t k \t=  v w \t \r\n", "A", "k", "v w"},
        ReadCase{"CommentLineIsNoKey", "[A]\r\n;k=1\r\n  ; k=2\r\nk=3\r\n", "A", "k", "3"},
        ReadCase{"LastLineWithoutLineEnd", "[A]\r\nj=1\r\nk=2", "A", "k", "2"},
        ReadCase{"QuotesAreKept", "[A]\r\nk=\"x y\"\r\n", "A", "k", "\"x y\""},
        ReadCase{"KeyThatStartsALongerKey", "[A]\r\nActiveSubBand=1\r\n", "A", "Active", "<default>"},
        ReadCase{"KeysBeforeTheFirstSection", "k=1\r\n[A]\r\n", "A", "k", "<default>"},
        ReadCase{"ValueHoldingEquals", "[A]\r\nk=a=b\r\n", "A", "k", "a=b"},
        ReadCase{"TextAfterTheHeader", "[A] ; note\r\nk=1\r\n", "A", "k", "1"},
        ReadCase{"SectionNameWithBlanks", "[window geometry]\r\nanaldemvis=1\r\n", "Window Geometry", "AnalDemVis",
                 "1"}),
    [](const testing::TestParamInfo<ReadCase>& Info) { return std::string(Info.param.Name); });

TEST(ProfileRead, MissingFileGivesTheDefault) {
    TempDir Dir("profile");
    EXPECT_EQ(plat::GetPrivateProfileString("A", "k", "dflt", Dir / "none.ini"), "dflt");
    EXPECT_TRUE(plat::GetPrivateProfileSectionNames(Dir / "none.ini").empty());
    EXPECT_TRUE(plat::GetPrivateProfileKeyNames("A", Dir / "none.ini").empty());
}

TEST(ProfileRead, ListsSectionAndKeyNames) {
    TempDir Dir("profile");
    WriteFile(Dir / "plan.bpl", "[Band0]\r\nName=160m\r\nLow=1810\r\n[Band1]\r\nName=80m\r\n[band0]\r\nHigh=2000\r\n");
    EXPECT_EQ(plat::GetPrivateProfileSectionNames(Dir / "plan.bpl"), (std::vector<std::string>{"Band0", "Band1"}));
    // High sits under the second [band0], which repeats Band0 without regard to case, so neither
    // the section list nor the key list shows anything of it.
    EXPECT_EQ(plat::GetPrivateProfileKeyNames("BAND0", Dir / "plan.bpl"), (std::vector<std::string>{"Name", "Low"}));
}

struct WriteCase {
    const char* Name;
    std::optional<const char*> Before;  // nullopt: no file yet
    const char* Section;
    const char* Key;
    const char* Value;
    const char* After;
};

class ProfileWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyWhatItMust) {
    const WriteCase& C = GetParam();
    TempDir Dir("profile");
    const auto File = Dir / "test.ini";
    // Without a Before text the file must not exist at all, which differs from an empty one: the
    // write then creates it.
    if (C.Before) WriteFile(File, *C.Before);
    ASSERT_TRUE(plat::WritePrivateProfileString(C.Section, C.Key, C.Value, File));
    EXPECT_EQ(ReadFile(File), C.After);
    EXPECT_EQ(plat::GetPrivateProfileString(C.Section, C.Key, "<default>", File), C.Value);
    // The temporary file is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), {}), 1);
}

// A replaced value keeps the line's own spacing and key spelling: "\tk = 1 " becomes "\tk = 22 ".
// Text after a semicolon belongs to the value, so emptying "k = v ;x" leaves "k = ". A new key
// goes right after the section's last key, ahead of blank lines and of a comment leading to the
// next header. A new section after other text is set off by one blank line, which is not doubled
// if already there. Added lines take the file's line end; an empty or new file gets CRLF.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWrite,
    testing::Values(
        WriteCase{"ReplaceInPlaceKeepingSpellingAndComments",
                  "; colours\r\n[Main]\r\nCaption = Old value\r\n;Caption=x\r\nx=1\r\n", "MAIN", "caption", "New",
                  "; colours\r\n[Main]\r\nCaption = New\r\n;Caption=x\r\nx=1\r\n"},
        WriteCase{"ReplaceKeepsTheLinesSpacing", "[A]\n\tk = 1 \n", "A", "k", "22", "[A]\n\tk = 22 \n"},
        WriteCase{"ReplaceEmptyValue", "[A]\r\nk=\r\nj=1\r\n", "A", "k", "v", "[A]\r\nk=v\r\nj=1\r\n"},
        WriteCase{"ReplaceWithEmptyValue", "[A]\r\nk = v ;x\r\n", "A", "k", "", "[A]\r\nk = \r\n"},
        WriteCase{"ReplaceFirstOfDuplicateKeys", "[A]\r\nk=1\r\nK=2\r\n", "a", "K", "9", "[A]\r\nk=9\r\nK=2\r\n"},
        WriteCase{"AppendKeyToFirstOfSeveralSections", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "a", "z", "3",
                  "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
        WriteCase{"AppendKeyBeforeTrailingBlankLines", "[A]\r\nx=1\r\n\r\n\r\n", "A", "z", "3",
                  "[A]\r\nx=1\r\nz=3\r\n\r\n\r\n"},
        WriteCase{"AppendKeyBeforeCommentLeadingToNextSection", "[A]\r\nx=1\r\n; next\r\n[B]\r\n", "A", "z", "3",
                  "[A]\r\nx=1\r\nz=3\r\n; next\r\n[B]\r\n"},
        WriteCase{"AppendKeyToEmptySection", "[A]\r\n[B]\r\nz=1\r\n", "A", "z", "3", "[A]\r\nz=3\r\n[B]\r\nz=1\r\n"},
        WriteCase{"AppendKeyToFirstOfDuplicateSections", "[A]\r\nx=1\r\n[a]\r\nz=9\r\n", "A", "z", "3",
                  "[A]\r\nx=1\r\nz=3\r\n[a]\r\nz=9\r\n"},
        WriteCase{"AppendKeyAfterLastLineWithoutLineEnd", "[A]\r\nx=1", "A", "z", "3", "[A]\r\nx=1\r\nz=3\r\n"},
        WriteCase{"AppendSectionAtEnd", "k=0\r\n[A]\r\nx=1\r\n", "window geometry", "analdemvis", "0",
                  "k=0\r\n[A]\r\nx=1\r\n\r\n[window geometry]\r\nanaldemvis=0\r\n"},
        WriteCase{"AppendSectionAfterLastLineWithoutLineEnd", "[A]\r\nx=1", "B", "y", "2",
                  "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
        WriteCase{"AppendSectionAfterBlankLine", "[A]\r\nx=1\r\n\r\n", "B", "y", "2", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
        WriteCase{"LfFileKeepsLfLineEnds", "[A]\nx=1\n", "A", "z", "3", "[A]\nx=1\nz=3\n"},
        WriteCase{"LfFileGetsLfSection", "[A]\nx=1\n", "B", "z", "3", "[A]\nx=1\n\n[B]\nz=3\n"},
        WriteCase{"EmptyFile", "", "receiver", "flipspectrum", "1", "[receiver]\r\nflipspectrum=1\r\n"},
        WriteCase{"CreateFile", std::nullopt, "receiver", "flipspectrum", "1", "[receiver]\r\nflipspectrum=1\r\n"},
        WriteCase{"SameValueLeavesFileAlone", "[A]\nk = 1 \n", "A", "k", "1", "[A]\nk = 1 \n"}),
    [](const testing::TestParamInfo<WriteCase>& Info) { return std::string(Info.param.Name); });

TEST(ProfileWrite, RefusedWritesLeaveEverythingAlone) {
    TempDir Dir("profile");
    const auto File = Dir / "test.ini";
    WriteFile(File, "[A]\r\nk=1\r\n");
    EXPECT_FALSE(plat::WritePrivateProfileString("A", "k", "2\r\n[B]", File));
    EXPECT_FALSE(plat::WritePrivateProfileString("A", "k=j", "2", File));
    EXPECT_FALSE(plat::WritePrivateProfileString("A]", "k", "2", File));
    EXPECT_EQ(ReadFile(File), "[A]\r\nk=1\r\n");

    // No folder is created for the file, and a folder is not a file.
    EXPECT_FALSE(plat::WritePrivateProfileString("A", "k", "1", Dir / "nowhere" / "test.ini"));
    // A missing folder gives the same no_such_file_or_directory as a missing file, so the call
    // gets past the read and is refused by the writing step.
    EXPECT_FALSE(std::filesystem::exists(Dir / "nowhere"));
    std::filesystem::create_directory(Dir / "folder.ini");
    EXPECT_FALSE(plat::WritePrivateProfileString("A", "k", "1", Dir / "folder.ini"));
    EXPECT_TRUE(std::filesystem::is_directory(Dir / "folder.ini"));
    EXPECT_FALSE(plat::WritePrivateProfileString("A", "k", "1", ""));
}

TEST(ProfileWrite, ReadOnlyFileIsNotReplaced) {
    // Permission bits do not hold root back: access with W_OK would succeed and the write would go
    // through.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    TempDir Dir("profile");
    const auto File = Dir / "test.ini";
    WriteFile(File, "[A]\r\nk=1\r\n");
    ::chmod(File.c_str(), 0444);
    // Renaming needs write permission on the folder, not on the file, so the file's own mode has
    // to be asked for separately.
    EXPECT_FALSE(plat::WritePrivateProfileString("A", "k", "2", File));
    EXPECT_EQ(ReadFile(File), "[A]\r\nk=1\r\n");
}

// Replacing by rename must not reset the file's permissions or cut a link to it.
TEST(ProfileWrite, KeepsPermissionsAndLinks) {
    TempDir Dir("profile");
    const auto Real = Dir / "real.thm";
    WriteFile(Real, "[Colours]\r\nBack=0\r\n");
    ::chmod(Real.c_str(), 0640);
    std::filesystem::create_symlink(Real, Dir / "link.thm");

    // A rename onto link.thm itself would put a regular file in place of the link and leave
    // real.thm with Back=0.
    ASSERT_TRUE(plat::WritePrivateProfileString("Colours", "Back", "255", Dir / "link.thm"));
    EXPECT_TRUE(std::filesystem::is_symlink(Dir / "link.thm"));
    EXPECT_EQ(ReadFile(Real), "[Colours]\r\nBack=255\r\n");
    struct stat St {};
    ASSERT_EQ(::stat(Real.c_str(), &St), 0);
    // 07777 drops the file type bits from st_mode. 0640 is neither the 0600 of a mkstemp file nor
    // the usual 0644, so a mode not carried over is noticed.
    EXPECT_EQ(St.st_mode & 07777, 0640u);
}

TEST(ProfileWrite, SeveralWritesBuildAReadableFile) {
    TempDir Dir("profile");
    const auto File = Dir / "Dream.ini";
    ASSERT_TRUE(plat::WritePrivateProfileString("window geometry", "analdemvis", "0", File));
    ASSERT_TRUE(plat::WritePrivateProfileString("receiver", "flipspectrum", "1", File));
    // Matches the first section despite the capitals: other goes in above the blank line that
    // parts it from [receiver]. The fourth write likewise changes the value in place and keeps the
    // spelling flipspectrum.
    ASSERT_TRUE(plat::WritePrivateProfileString("Window Geometry", "other", "5", File));
    ASSERT_TRUE(plat::WritePrivateProfileString("RECEIVER", "FlipSpectrum", "0", File));
    EXPECT_EQ(ReadFile(File),
              "[window geometry]\r\nanaldemvis=0\r\nother=5\r\n\r\n[receiver]\r\nflipspectrum=0\r\n");
}

}  // namespace

namespace {

// A read with a size bound refuses a file above it before reading, and keeps nothing of it.
TEST(WholeFileRead, RefusesAFileAboveItsBound) {
    testsupport::TempDir Dir("profile");
    const std::filesystem::path File = Dir.Path() / "a.ini";
    testsupport::WriteFile(File, "[S]\nK=1\n");
    // The file is 8 bytes long: a bound of 8 still reads it and 7 does not. Zero is a real bound
    // rather than no limit, and UINTMAX_MAX has to work without wrapping round.
    const struct {
        uintmax_t Bound;
        bool Read;
    } Cases[] = {{8, true}, {7, false}, {0, false}, {UINTMAX_MAX, true}};
    for (const auto& C : Cases) {
        // Preset so that a refused read that left the caller's text in place would be caught.
        std::string Text = "old";
        std::error_code Ec;
        EXPECT_EQ(plat::ReadWholeFile(File, Text, Ec, C.Bound), C.Read) << C.Bound;
        EXPECT_EQ(Text, C.Read ? "[S]\nK=1\n" : "") << C.Bound;
        EXPECT_EQ(Ec == std::errc::file_too_large, !C.Read) << C.Bound;
    }
}

}  // namespace
