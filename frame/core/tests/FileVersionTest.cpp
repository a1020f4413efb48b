/*
 * Tests the reading of version information from shared libraries: GetDllVersion, which finds a
 * library in the program folder and returns its four numbers, and CFileVersionInfo, which turns
 * the information into text. The inputs are prepared fixture libraries or small ELF files that
 * WriteVersionFile makes on the spot with chosen contents. Later tests reuse one CFileVersionInfo
 * for several files, because values from an earlier file can remain.
 */
#include <gtest/gtest.h>

#include "frame/core/CFileVersionInfo.h"
#include "frame/core/GetDLLVer.h"
#include "platform/version/VersionInfo.h"
#include "platform/version/tests/fixtures/VersionFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// An ELF file carrying the given version information (never loaded, only read).
void WriteVersionFile(const fs::path& File, const plat::VersionResource& R) {
    versionfixtures::ElfSpec Spec;
    // The version block sits in a section of its own, with no code around it, so the file can be
    // read for its version but not loaded as a library.
    Spec.Sections = {{".orvik_version", plat::BuildVersionBlob(R)}};
    testsupport::WriteFile(File, versionfixtures::MakeElf(Spec));
}

// Each argument packs two 16-bit numbers, the higher half first: MS 0x00010000 with LS 330 is
// version 1.0.0.330. File and product version get the same numbers.
plat::VersionResource WithVersion(uint32_t MS, uint32_t LS) {
    plat::VersionResource R;
    R.Fixed.FileVersionMS = MS;
    R.Fixed.FileVersionLS = LS;
    R.Fixed.ProductVersionMS = MS;
    R.Fixed.ProductVersionLS = LS;
    return R;
}

// ---- GetDllVersion -------------------------------------------------------------------------

struct DllCase {
    const char* Fixture;  // installed as libOrvik.so; nullptr: nothing installed
    bool Result;
    bool PathFilled;
    int32_t Major, Minor, Revision, Build;
    friend void PrintTo(const DllCase& C, std::ostream* Os) { *Os << (C.Fixture ? C.Fixture : "none"); }
};

class GetDllVersionCases : public testing::TestWithParam<DllCase> {};

// The requested "Orvik.dll" has to be found as libOrvik.so in the folder named by ORVIKSDR_HOME,
// so the variable must be set before the call.
TEST_P(GetDllVersionCases, ReportsPathAndNumbers) {
    const DllCase& C = GetParam();
    testsupport::TempDir Program("orvik-program");
    if (C.Fixture) {
        ASSERT_TRUE(versionfixtures::Install(C.Fixture, Program.Path(), "libOrvik.so"));
    }
    testsupport::ScopedEnv Home("ORVIKSDR_HOME", Program.Path().string());

    // Starting values that no case expects as a result, so an output left alone differs from one
    // that was written. On failure the numbers must become -1, while the path changes only if the
    // library was loaded.
    std::string Path = "unchanged";
    int32_t Major = 7, Minor = 7, Revision = 7, Build = 7;
    EXPECT_EQ(GetDLLVer::GetDllVersion("Orvik.dll", Path, Major, Minor, Revision, Build), C.Result);
    EXPECT_EQ(Path, C.PathFilled ? (Program / "libOrvik.so").string() : "unchanged");
    EXPECT_EQ(Major, C.Major);
    EXPECT_EQ(Minor, C.Minor);
    EXPECT_EQ(Revision, C.Revision);
    EXPECT_EQ(Build, C.Build);
}

// The result and the path are separate answers: dspnone is found and loaded, so its path is filled
// in although the call returns false. In dspbig, 40000 and 33000 would turn into -25536 and -32536
// if they passed through a signed 16-bit type.
INSTANTIATE_TEST_SUITE_P(Libraries, GetDllVersionCases, testing::Values(
    DllCase{"dsp330", true, true, 1, 0, 0, 330},
    DllCase{"dsp329", true, true, 1, 0, 0, 329},
    DllCase{"dspbig", true, true, 1, 40000, 0, 33000},   // numbers are unsigned 16-bit
    DllCase{"dspnone", false, true, -1, -1, -1, -1},     // loads, but carries no version
    DllCase{nullptr, false, false, -1, -1, -1, -1}));

// A readable version is not enough: the outcome must be the same as with no library installed.
TEST(GetDllVersion, FileThatCannotBeLoadedIsNotRead) {
    testsupport::TempDir Program("orvik-program");
    WriteVersionFile(Program / "libOrvik.so", WithVersion(0x00010000, 330));  // version, but no library
    testsupport::ScopedEnv Home("ORVIKSDR_HOME", Program.Path().string());
    std::string Path = "unchanged";
    // Starts at 0 so that the -1 checked below must come from the call.
    int32_t Major = 0, Minor = 0, Revision = 0, Build = 0;
    EXPECT_FALSE(GetDLLVer::GetDllVersion("Orvik.dll", Path, Major, Minor, Revision, Build));
    EXPECT_EQ(Path, "unchanged");
    EXPECT_EQ(Build, -1);
}

// ---- CFileVersionInfo ----------------------------------------------------------------------

TEST(CFileVersionInfo, ReadsEveryMemberOfALibrary) {
    // Assigning the path does the reading; the getters below return what it stored.
    CFileVersionInfo Info;
    Info.FullPathName(versionfixtures::Fixture("dsp330").string());
    EXPECT_EQ(Info.FullPathName(), versionfixtures::Fixture("dsp330").string());
    ASSERT_TRUE(Info.Available());
    EXPECT_EQ(Info.VerFile(), "1.00.0330");
    EXPECT_EQ(Info.VerProduct(), "1.00.0330");
    EXPECT_EQ(Info.VerStructure(), "1.0");
    EXPECT_EQ(Info.FileType(), "DLL");
    EXPECT_EQ(Info.FileOS(), "Unknown");
    EXPECT_EQ(Info.FileFlags(), "");
    EXPECT_EQ(Info.FileSubType(), "");

    // The rows stand in index order, since PredefinedName and PredefinedValue are asked by
    // position. An entry added in the middle would move those after it.
    struct Row { const char* Name; std::string Value; };
    const Row Rows[] = {
        {"Language", "English (United States)"}, {"Comments", "A comment"},
        {"Company Name", "Fixture Company"},     {"File Description", "DSP fixture"},
        {"File Version", "1.0.0.330"},           {"Internal Name", "Orvik"},
        {"Legal Copyright", "(c) Fixture Company"}, {"Legal Trademarks", "TM"},
        {"Original Filename", "libOrvik.so"},    {"Product Name", "Orvik DSP"},
        {"Product Version", "1.0"},              {"Private Build", "private"},
        {"Special Build", "special"},            {"LegalTrademarks1", "TM one"},
        {"LegalTrademarks2", "TM two"},
    };
    for (int32_t i = 0; i < 15; ++i) {
        EXPECT_EQ(Info.PredefinedName(i), Rows[i].Name) << i;
        EXPECT_EQ(Info.PredefinedValue(i), Rows[i].Value) << i;
    }
    // Indexes just outside 0 .. 14 and one far outside give empty text, not an error.
    for (int32_t Outside : {-1, 15, 1000}) {
        EXPECT_EQ(Info.PredefinedName(Outside), "");
        EXPECT_EQ(Info.PredefinedValue(Outside), "");
    }
    // The named getters must agree with the values read by index above.
    EXPECT_EQ(Info.CompanyName(), "Fixture Company");
    EXPECT_EQ(Info.FileVersion(), "1.0.0.330");
    EXPECT_EQ(Info.ProductVersion(), "1.0");
    EXPECT_EQ(Info.SpecialBuild(), "special");
}

// FileVersion returns the stored text untouched, commas included, whereas VerFile is built from
// the numbers 4, 5, 2 and 2.
TEST(CFileVersionInfo, FastLibraryReadsItsVersionTextAndNumbers) {
    CFileVersionInfo Info;
    Info.FullPathName(versionfixtures::Fixture("nsp").string());
    EXPECT_EQ(Info.FileVersion(), "4, 5, 2, 2");
    EXPECT_EQ(Info.VerFile(), "4.05.0202");
}

// Strings kept under US English while the translation entry names German.
TEST(CFileVersionInfo, FallsBackToTheUSEnglishTable) {
    CFileVersionInfo Info;
    Info.FullPathName(versionfixtures::Fixture("usonly").string());
    ASSERT_TRUE(Info.Available());
    // The language comes from the translation entry even when the texts are taken from another
    // table.
    EXPECT_EQ(Info.Language(), "German (Germany)");
    EXPECT_EQ(Info.CompanyName(), "US Company");
    EXPECT_EQ(Info.ProductName(), "US Product");
    EXPECT_EQ(Info.FileVersion(), "1.0.0.330");
}

// The company name decides the fallback. The US English table has none here, so the table of the
// translation is used, although the US one does hold a product name.
TEST(CFileVersionInfo, NoFallbackWhenTheUSTableLacksACompanyName) {
    testsupport::TempDir Dir;
    plat::VersionResource R = WithVersion(0x00010000, 1);
    R.Translations = {{0x0407, 1252}};
    // Both tables hold a ProductName with different text, so the value read shows which table was
    // used.
    R.StringTables = {{0x0409, 1252, {{"ProductName", "US Product"}}},
                      {0x0407, 1252, {{"ProductName", "Produkt"}}}};
    WriteVersionFile(Dir / "de.so", R);
    CFileVersionInfo Info;
    Info.FullPathName((Dir / "de.so").string());
    EXPECT_EQ(Info.CompanyName(), "");
    EXPECT_EQ(Info.ProductName(), "Produkt");
}

struct VerFileCase {
    uint32_t MS, LS;
    const char* Text;
    friend void PrintTo(const VerFileCase& C, std::ostream* Os) { *Os << C.Text; }
};
class VerFileFormat : public testing::TestWithParam<VerFileCase> {};

// One expected text serves both getters, because WithVersion stores the same numbers for file and
// product.
TEST_P(VerFileFormat, FormatsFileAndProductVersion) {
    testsupport::TempDir Dir;
    WriteVersionFile(Dir / "v.so", WithVersion(GetParam().MS, GetParam().LS));
    CFileVersionInfo Info;
    Info.FullPathName((Dir / "v.so").string());
    EXPECT_EQ(Info.VerFile(), GetParam().Text);
    EXPECT_EQ(Info.VerProduct(), GetParam().Text);
}

// The minor number gets at least two digits. A revision above zero is written with at least two
// digits and followed by the build with at least two: 2 and 2 give "0202", 12 and 345 give
// "12345". Otherwise the revision is dropped and the build gets at least four digits: 330 gives
// "0330". Larger numbers are never cut, so the text can't be split back into its parts reliably.
INSTANTIATE_TEST_SUITE_P(Versions, VerFileFormat, testing::Values(
    VerFileCase{0x00010000, 0x0000014A, "1.00.0330"},   // 1.0.0.330
    VerFileCase{0x00040005, 0x00020002, "4.05.0202"},   // 4.5.2.2
    VerFileCase{0x00010002, 0x00030004, "1.02.0304"},
    VerFileCase{0x000A0064, 0x000C0159, "10.100.12345"},
    VerFileCase{0x00010000, 0x0001FFFF, "1.00.0165535"},
    VerFileCase{0x00010000, 0x0000FFFF, "1.00.65535"},
    VerFileCase{0x00019C40, 0x000080E8, "1.40000.33000"},  // 1.40000.0.33000
    VerFileCase{0x00010002, 0x9C400007, "1.02.0007"}));    // revision 40000 counts as negative

// The numeric fields of the fixed version block, followed by the text expected for each.
struct FixedCase {
    uint32_t Flags, OS, Type, SubType;
    const char *FileFlags, *FileOS, *FileType, *FileSubType;
    friend void PrintTo(const FixedCase& C, std::ostream* Os) { *Os << C.FileType << "/" << C.FileSubType; }
};
class FixedFields : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedFields, NameFlagsSystemTypeAndSubType) {
    const FixedCase& C = GetParam();
    testsupport::TempDir Dir;
    plat::VersionResource R;
    R.Fixed.FileFlags = C.Flags;
    R.Fixed.FileOS = C.OS;
    R.Fixed.FileType = C.Type;
    R.Fixed.FileSubtype = C.SubType;
    WriteVersionFile(Dir / "f.so", R);
    CFileVersionInfo Info;
    Info.FullPathName((Dir / "f.so").string());
    EXPECT_EQ(Info.FileFlags(), C.FileFlags);
    EXPECT_EQ(Info.FileOS(), C.FileOS);
    EXPECT_EQ(Info.FileType(), C.FileType);
    EXPECT_EQ(Info.FileSubType(), C.FileSubType);
}

// Each known flag bit adds a word, in bit order and separated by blanks: 0x24 is 0x20 + 0x04 and
// gives "Patched Special", while the unknown 0x40 adds nothing. A subtype is named only for
// drivers (type 3) and fonts (type 4); other types leave it empty, even with a nonzero subtype as
// in the VxD row. A driver subtype without a name reads "Unknown".
INSTANTIATE_TEST_SUITE_P(Tables, FixedFields, testing::Values(
    FixedCase{0x3F, 262148, 1, 0, "Debug PreRel Patched Private Info Special", "NT-Win32", "Application", ""},
    FixedCase{0x01, 65537, 3, 9, "Debug", "DOS-Win16", "Driver", "Sound drv"},
    FixedCase{0x24, 65540, 3, 0, "Patched Special", "DOS-Win32", "Driver", "Unknown"},
    FixedCase{0x40, 131074, 4, 3, "", "OS/2-16 PM-16", "Font", "TrueType Font"},
    FixedCase{0x10, 196611, 5, 1, "Info", "OS/2-16 PM-32", "VxD", ""},
    FixedCase{0, 4, 7, 0, "", "Unknown", "Lib", ""},
    FixedCase{0, 0, 6, 0, "", "Unknown", "Unknown", ""}));

// What the last file set is kept when the next one does not say otherwise.
TEST(CFileVersionInfo, KeepsEarlierValuesWhereTheNextFileIsSilent) {
    // The order of the files matters here, as each step checks what the one before left behind in
    // the same object.
    testsupport::TempDir Dir;
    plat::VersionResource Driver;
    Driver.Fixed.FileType = 3;
    Driver.Fixed.FileSubtype = 10;
    WriteVersionFile(Dir / "drv.so", Driver);

    CFileVersionInfo Info;
    Info.FullPathName(versionfixtures::Fixture("dsp330").string());
    Info.FullPathName((Dir / "drv.so").string());  // no translation: the texts stay
    EXPECT_EQ(Info.FileSubType(), "Comm drv");
    EXPECT_EQ(Info.CompanyName(), "Fixture Company");
    Info.FullPathName(versionfixtures::Fixture("nsp").string());  // a DLL: subtype unchanged
    EXPECT_EQ(Info.FileSubType(), "Comm drv");
    EXPECT_EQ(Info.FileVersion(), "4, 5, 2, 2");
    // This file has a translation, so its texts are read anew, and a company name it lacks becomes
    // empty instead of staying "Fixture Company".
    EXPECT_EQ(Info.CompanyName(), "");

    // A file without version information replaces only the path and Available; the version text of
    // the file before remains. Available must be checked before the texts are trusted.
    Info.FullPathName(versionfixtures::Fixture("dspnone").string());
    EXPECT_FALSE(Info.Available());
    EXPECT_EQ(Info.FullPathName(), versionfixtures::Fixture("dspnone").string());
    EXPECT_EQ(Info.FileVersion(), "4, 5, 2, 2");
    Info.FullPathName((Dir / "missing.so").string());
    EXPECT_FALSE(Info.Available());
}

TEST(CFileVersionInfo, ExpandsNamesToFullPaths) {
    testsupport::TempDir Dir;
    fs::create_directory(Dir / "sub");
    fs::copy_file(versionfixtures::Fixture("dsp330"), Dir / "sub" / "lib.so");
    // The working directory belongs to the whole process, so it is changed only around the
    // assignment and then put back for the other tests.
    const fs::path Previous = fs::current_path();
    fs::current_path(Dir / "sub");
    CFileVersionInfo Info;
    // The name is made absolute during the assignment. The path read after the directory has
    // changed back therefore still points into "sub".
    Info.FullPathName("../sub/./lib.so");
    fs::current_path(Previous);
    EXPECT_EQ(Info.FullPathName(), (Dir / "sub" / "lib.so").string());
    EXPECT_TRUE(Info.Available());

    // An empty name is ignored, and the previous path stays.
    Info.FullPathName("");
    EXPECT_EQ(Info.FullPathName(), (Dir / "sub" / "lib.so").string());
    // A full path past old systems' 260 characters is read like any other.
    fs::path Deep = Dir.Path();
    // Adds folders named with 60 equal letters until the path has at least 300 characters. The
    // length is spread over several parts because common file systems limit a single name to 255
    // bytes.
    for (char Part = 'a'; Deep.string().size() < 300; ++Part) Deep /= std::string(60, Part);
    fs::create_directories(Deep);
    fs::copy_file(versionfixtures::Fixture("dsp330"), Deep / "lib.so");
    Info.FullPathName((Deep / "lib.so").string());
    EXPECT_EQ(Info.FullPathName(), (Deep / "lib.so").string());
    EXPECT_TRUE(Info.Available());
    // Unlike the empty name, a long path to a missing file is taken over, and only Available tells
    // that nothing was read. CFileInfo, by contrast, ignores a path of this length.
    const std::string Missing = "/" + std::string(300, 'a');
    Info.FullPathName(Missing);
    EXPECT_EQ(Info.FullPathName(), Missing);
    EXPECT_FALSE(Info.Available());
}

}  // namespace
