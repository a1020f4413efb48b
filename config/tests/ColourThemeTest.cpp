/*
 * Checks colour themes from default values through text parsing to files on disk. Sample supplies
 * fifteen distinct colours, so a swapped, lost or wrongly touched swatch shows up in a comparison.
 * The file tests work in a temporary folder and mostly write or save a theme, load it over known
 * colours, then compare the colours, the bytes or the folder's contents. Two of the failed saves
 * run in a child process that gives up its privileges, because permission bits do not stop root.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

#include "config/ColourTheme.h"
#include "platform/process/tests/ForkHelpers.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace ColourTheme;

// Fifteen different colours, the extremes among them.
Colours Sample() {
    Colours C{};
    // Element 1 becomes 0x020406 and element 14 becomes 0x0F1E2D. No byte overflows into the next
    // (15 * 3 is 45), so the values stay distinct, also from the two extremes set below.
    for (size_t I = 0; I < C.size(); ++I) C[I] = static_cast<int32_t>(0x010203 * (I + 1));
    C[Background] = 0;
    C[YText] = 0xFFFFFF;
    return C;
}

// Sorted because a directory is listed in no particular order. Subfolders are included, and a
// temporary file left behind by Save would appear as an extra name.
std::vector<std::string> FilesIn(const fs::path& Folder) {
    std::vector<std::string> Names;
    for (const auto& E : fs::directory_iterator(Folder)) Names.push_back(E.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

TEST(ColourThemeDefaults, ControlsAndDisplayTabs) {
    // The two sets of defaults differ for FilterCurve (0xC0C0C0 against 0x0000C0), so one table
    // cannot stand in for the other.
    const Colours D = ControlDefaults();
    const struct {
        Swatch Which;
        int32_t Controls, Display;  // Display -1: the display tab leaves it
    } Cases[] = {
        {Background, 0x000000, -1},       {FrameFocus, 0xFFFF00, -1},     {FrameNormal, 0xBFBF00, -1},
        {Label, 0xBFBF00, -1},            {Tuning, 0x0000FF, -1},         {ScrollLabelNormal, 0xBFBF00, -1},
        {ScrollLabelFocus, 0x0000FF, -1}, {ScopeBack, 0x000000, 0},       {Graticule, 0x007F00, 0x007F00},
        {Y1, 0x00FF00, 0x00FF00},         {Y2, 0x00FFFF, 0x00FFFF},       {FilterCurve, 0xC0C0C0, 0x0000C0},
        {NotchFilter, 0xC0FF60, 0xC0FF60}, {XText, 0xFFFF00, 0xFFFF00},   {YText, 0xFF7F00, 0xFF7F00},
    };
    // Starting from Sample instead of zeros makes a wrongly overwritten swatch visible.
    const Colours Before = Sample();
    Colours Display = Before;
    ApplyScopeDefaults(Display);
    for (const auto& C : Cases) {
        EXPECT_EQ(D[C.Which], C.Controls) << KeyOf(C.Which);
        // -1 marks "unchanged" because 0 is a real default here (ScopeBack), so such a row is
        // compared with the colour from before the call.
        EXPECT_EQ(Display[C.Which], C.Display < 0 ? Before[C.Which] : C.Display) << KeyOf(C.Which);
    }
}

// Surrounding spaces and leading zeros are accepted, but signs, fractions, exponents, prefixes and
// trailing letters are not. 16777215 and 16777216 sit on either side of the upper limit, and
// 99999999999 does not even fit in 32 bits, so it must be refused and not wrapped into range.
TEST(ColourThemeValues, OnlyWholeNumbersOfTheColourRange) {
    const struct {
        const char* Text;
        std::optional<int32_t> Colour;
    } Cases[] = {
        {"0", 0},          {"16776960", 0xFFFF00}, {"16777215", 0xFFFFFF}, {" 255 ", 255},
        {"007", 7},        {"", std::nullopt},     {"abc", std::nullopt},  {"1.5", std::nullopt},
        {"-1", std::nullopt}, {"16777216", std::nullopt}, {"99999999999", std::nullopt},
        {"12abc", std::nullopt}, {"&HFF", std::nullopt}, {"1e3", std::nullopt},
    };
    for (const auto& C : Cases) EXPECT_EQ(ParseColour(C.Text), C.Colour) << '"' << C.Text << '"';
    EXPECT_EQ(NameOf("/home/user/themes/Night.thm"), "Night.thm");
    EXPECT_EQ(NameOf("Night.thm"), "Night.thm");
}

class ColourThemeFile : public testing::Test {
protected:
    // The framework makes a new fixture object for each test, so no test sees another's files.
    testsupport::TempDir Dir{"orvik-themes"};
};

TEST_F(ColourThemeFile, NewFileListsTheKeysInOrderWithCrLf) {
    const fs::path File = Dir / "Night.thm";
    ASSERT_TRUE(Save(File, ControlDefaults()).Written);
    // Values are written in decimal: 0xFFFF00 appears as 16776960 and 0xC0FF60 as 12648288. The
    // whole text is compared, so key order, the Name entry and the line ends are all fixed by this
    // test.
    const std::string Expected =
        "[SDRColours]\r\nName=Night.thm\r\nshpSDRBackGroundColour=0\r\nshpSDRFrameFocusColour=16776960\r\n"
        "shpSDRFrameNormalColour=12566272\r\nshpSDRLabelColour=12566272\r\nshpSDRTuningColour=255\r\n"
        "shpNormalScrollLabelColour=12566272\r\nshpFocusScrollLabelColour=255\r\nshpScopeBackColour=0\r\n"
        "shpScopeGraticuleColour=32512\r\nshpScopeY1Colour=65280\r\nshpScopeY2Colour=65535\r\n"
        "shpScopeNotchFilterColour=12648288\r\nshpScopeFilterCurveColour=12632256\r\n"
        "shpScopeXTextColour=16776960\r\nshpScopeYTextColour=16744192\r\n";
    EXPECT_EQ(testsupport::ReadFile(File), Expected);
    EXPECT_EQ(FilesIn(Dir.Path()), std::vector<std::string>{"Night.thm"}) << "no temporary file left";
}

TEST_F(ColourThemeFile, SaveThenLoadGivesTheColoursBack) {
    const fs::path File = Dir / "Round.thm";
    ASSERT_TRUE(Save(File, Sample()).Written);
    // Filled with other colours first, so a Load that did nothing would fail the comparison.
    Colours Loaded = ControlDefaults();
    const LoadResult R = Load(File, Loaded);
    EXPECT_TRUE(R.Read);
    EXPECT_TRUE(R.Rejected.empty());
    EXPECT_EQ(Loaded, Sample());
}

TEST_F(ColourThemeFile, SavingIntoAnExistingFileKeepsEverythingElse) {
    const fs::path File = Dir / "Mine.thm";
    // The colour section stands between two others, has an unknown key and ends in a blank line,
    // all of which Save must leave alone. It holds only one of the fifteen colour keys, so one is
    // replaced and fourteen are added.
    testsupport::WriteFile(File,
                           "; my theme\n[Other]\nKeep=1\n[SDRColours]\nComment=warm\nshpScopeY1Colour=5\n"
                           "Name=Old.thm\n\n[Last]\nX=2\n");
    ASSERT_TRUE(Save(File, Sample()).Written);
    const std::string Text = testsupport::ReadFile(File);
    const auto Lines = testsupport::SplitLines(Text);
    ASSERT_GE(Lines.size(), 8u);
    EXPECT_EQ(Lines[0], "; my theme");
    EXPECT_EQ(Lines[2], "Keep=1");
    EXPECT_EQ(Lines[4], "Comment=warm");
    EXPECT_EQ(Lines[5], "shpScopeY1Colour=" + std::to_string(Sample()[Y1])) << "replaced in place";
    EXPECT_EQ(Lines[6], "Name=Mine.thm");
    // The new keys go in before the blank line, inside [SDRColours]; placed at the end of the file
    // they would land in [Last].
    EXPECT_EQ(Lines[7], "shpSDRBackGroundColour=0") << "missing keys follow the section's last entry";
    EXPECT_NE(Text.find("\n[Last]\nX=2\n"), std::string::npos);
    EXPECT_EQ(Text.find('\r'), std::string::npos) << "the file keeps its own line ends";
    Colours Loaded{};
    Load(File, Loaded);
    EXPECT_EQ(Loaded, Sample());
}

// Damaged themes load what they can; every other swatch keeps its colour. A file without one
// usable colour is refused with the reason and changes nothing.
TEST_F(ColourThemeFile, DamagedFilesLoadWhatTheyCan) {
    const Colours Start = Sample();
    std::string Utf16 = "\xFF\xFE";
    // Each character is followed by a zero byte, which after the FF FE mark makes little-endian
    // UTF-16. The content would be a valid theme as plain text, so only the encoding can be the
    // reason for refusal.
    for (const char Ch : std::string("[SDRColours]\r\nshpScopeY1Colour=1193046\r\n")) Utf16 += std::string{Ch, '\0'};
    // 1193046 is 0x123456, a colour Sample does not contain. In "bad values" five of six entries
    // fail, the empty one included, yet the file counts as read because Y2 is usable. The binary
    // text is given a length because its first byte is zero, which would otherwise end the string
    // at once.
    const struct {
        const char* What;
        std::string Text;
        std::vector<Swatch> Loaded;  // these become 0x123456
        size_t Rejected;
        std::string Reason;  // "" when the file is read
    } Cases[] = {
        {"no section", "[Colours]\r\nshpScopeY1Colour=1193046\r\n", {}, 0,
         "It holds no colour of a theme (section [SDRColours] with keys such as shpSDRBackGroundColour)."},
        {"some keys", "[SDRColours]\r\nshpScopeY1Colour=1193046\r\nshpSDRTuningColour=1193046\r\n", {Y1, Tuning}, 0, ""},
        {"bad values",
         "[SDRColours]\nshpSDRBackGroundColour=abc\nshpSDRLabelColour=\nshpSDRTuningColour=1.5\n"
         "shpSDRFrameNormalColour=-1\nshpSDRFrameFocusColour=16777216\nshpScopeY2Colour=1193046\n",
         {Y2}, 5, ""},
        {"only bad values", "[SDRColours]\nshpSDRBackGroundColour=abc\nshpSDRLabelColour=-1\n", {}, 2,
         "None of its 2 colour values is a number from 0 to 16777215."},
        {"binary", std::string("\x00\xff[SDRColours]\x01\r\nshp\xfe=\x80\x00\r\n", 20), {}, 0,
         "It holds no colour of a theme (section [SDRColours] with keys such as shpSDRBackGroundColour)."},
        {"UTF-16", Utf16, {}, 0, "It is UTF-16 text; a theme file is plain (UTF-8 or ANSI) text."},
        {"empty", "", {}, 0, "It holds no colour of a theme (section [SDRColours] with keys such as shpSDRBackGroundColour)."},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        const fs::path File = Dir / "Damaged.thm";
        testsupport::WriteFile(File, C.Text);
        Colours Got = Start;
        const LoadResult R = Load(File, Got);
        // Read and Reason must agree: a reason is given exactly when the file is refused. Rejected
        // values alone do not make a refusal.
        EXPECT_EQ(R.Read, C.Reason.empty());
        EXPECT_EQ(R.Reason, C.Reason);
        EXPECT_EQ(R.Rejected.size(), C.Rejected);
        Colours Expected = Start;
        for (const Swatch S : C.Loaded) Expected[S] = 0x123456;
        EXPECT_EQ(Got, Expected);
    }
}

TEST_F(ColourThemeFile, UnreadableFileChangesNothingAndSaysWhy) {
    fs::create_directories(Dir / "folder.thm");
    for (const fs::path& File : {Dir / "missing.thm", Dir / "folder.thm"}) {
        Colours Got = Sample();
        const LoadResult R = Load(File, Got);
        EXPECT_FALSE(R.Read) << File;
        // Only the presence of a reason is checked for loading, while saving onto a folder has a
        // fixed text of its own.
        EXPECT_FALSE(R.Reason.empty()) << File;
        EXPECT_EQ(Got, Sample()) << File;
    }
    EXPECT_EQ(Save(Dir / "folder.thm", Sample()).Reason, "it is a folder");
}

// A theme that cannot be written is reported with the system's reason and the old file stays
// byte for byte: a read-only folder, a write-protected file (both seen as an ordinary user),
// and a write that fails halfway (the file-size limit stops it after 64 bytes).
TEST_F(ColourThemeFile, FailedSaveLeavesTheOldFileAsItWas) {
    const std::string Old = "[SDRColours]\r\nName=Old.thm\r\nshpScopeY1Colour=1\r\n";
    const fs::path Locked = Dir / "locked";
    fs::create_directories(Locked);
    testsupport::WriteFile(Locked / "Old.thm", Old);
    ::chmod((Locked / "Old.thm").c_str(), 0666);  // only the folder says no
    ::chmod(Dir.Path().c_str(), 0755);
    ::chmod(Locked.c_str(), 0555);
    // The outcome travels back as a number because a failed expectation inside a forked child
    // would not reach this process. 10 means the privileges could not be dropped, so nothing was
    // tested.
    const int InFolder = proctest::RunInChild([&] {
        if (!proctest::DropToNobody()) return 10;
        const SaveResult R = Save(Locked / "Old.thm", Sample());
        if (R.Written) return 1;
        return R.Reason == "Permission denied" ? 0 : 2;
    });
    ::chmod(Locked.c_str(), 0755);
    EXPECT_EQ(InFolder, 0) << "1: written, 2: no reason";
    // Read only after the folder's mode is restored.
    EXPECT_EQ(testsupport::ReadFile(Locked / "Old.thm"), Old);

    const fs::path Protected = Dir / "Protected.thm";
    testsupport::WriteFile(Protected, Old);
    ::chmod(Protected.c_str(), 0444);
    ::chmod(Dir.Path().c_str(), 0777);
    // Here the folder is writable and only the file is protected. Replacing a file by renaming
    // needs permission on the folder alone, so this case shows that Save respects the file's own
    // mode as well.
    const int ReadOnlyFile = proctest::RunInChild([&] {
        if (!proctest::DropToNobody()) return 10;
        return Save(Protected, Sample()).Written ? 1 : 0;
    });
    ::chmod(Dir.Path().c_str(), 0700);
    EXPECT_EQ(ReadOnlyFile, 0);
    EXPECT_EQ(testsupport::ReadFile(Protected), Old);

    const fs::path Halfway = Dir / "Halfway.thm";
    testsupport::WriteFile(Halfway, Old);
    // The lambda ends the limit as soon as Save returns, before the checks run. The old text is 48
    // bytes and fits under 64; the new one, with fifteen colour keys, does not, so the write
    // breaks off partway.
    const SaveResult R = [&] {
        const testsupport::FileSizeLimit Limit(64);
        return Save(Halfway, Sample());
    }();
    EXPECT_FALSE(R.Written);
    EXPECT_EQ(R.Reason, "File too large");
    EXPECT_EQ(testsupport::ReadFile(Halfway), Old);
    // Capitals sort before small letters, hence "locked" last.
    EXPECT_EQ(FilesIn(Dir.Path()), (std::vector<std::string>{"Halfway.thm", "Protected.thm", "locked"}))
        << "no temporary file left";
}

}  // namespace
