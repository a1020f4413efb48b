/*
 * Checks version blobs from three sides: the raw bytes that BuildVersionBlob writes, the values
 * that the queries read back, and the blobs stored in ELF files. Most blob tests start from one
 * sample resource, so its texts, tables and translations are tied to the expected numbers below.
 * Damaged blobs are fed to the same queries to show that they fail or answer without reading
 * outside. The file tests use built libraries for real contents and generated images for missing,
 * invalid or padded sections.
 */
#include "platform/version/VersionInfo.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/version/tests/fixtures/VersionFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

using plat::VersionResource;

// Separate from the reader's own Word, so a mistake there cannot hide a mistake in the written
// layout.
uint16_t WordAt(const std::vector<uint8_t>& B, size_t At) {
    return static_cast<uint16_t>(B[At] | (B[At + 1] << 8));
}
uint32_t DWordAt(const std::vector<uint8_t>& B, size_t At) {
    return WordAt(B, At) | (static_cast<uint32_t>(WordAt(B, At + 2)) << 16);
}

VersionResource SampleResource() {
    // The second table and the two translations make lookups choose between languages. The empty
    // Comments value stands before FileDescription, so a search must step over a block without a
    // value. The description has characters of two, three and four UTF-8 bytes, the last of which
    // needs a surrogate pair in the blob.
    VersionResource R;
    R.Fixed.FileVersionMS = 0x00010000;      // 1.0
    R.Fixed.FileVersionLS = 0x0000014A;      // .0.330
    R.Fixed.ProductVersionMS = 0x00040005;   // 4.5
    R.Fixed.ProductVersionLS = 0x00020002;   // .2.2
    R.Fixed.FileFlags = 0x21;
    R.Fixed.FileOS = 0x40004;
    R.Fixed.FileType = 2;
    R.Fixed.FileSubtype = 7;
    R.StringTables.push_back({0x0409, 1252,
                              {{"CompanyName", "Orvik"},
                               {"FileVersion", "1.0.0.330"},
                               {"Comments", ""},
                               {"FileDescription", "Bokm\u00E5l \u20AC \U0001F4FB"}}});
    R.StringTables.push_back({0x0407, 1252, {{"CompanyName", "Orvik GmbH"}}});
    R.Translations = {{0x0407, 1252}, {0x0409, 1200}};
    return R;
}

// The published layout, checked byte by byte rather than through the reader.
TEST(VersionBlob, RootFollowsThePublishedLayout) {
    const std::vector<uint8_t> B = plat::BuildVersionBlob(SampleResource());
    // The root's header, key and padding take 40 bytes and the fixed information 52. Stopping here
    // if the blob is shorter keeps the reads below inside it.
    ASSERT_GE(B.size(), 92u);
    EXPECT_EQ(WordAt(B, 0), B.size());  // total length
    EXPECT_EQ(WordAt(B, 2), 52);        // value length: the fixed information
    EXPECT_EQ(WordAt(B, 4), 0);         // binary
    const std::u16string Key = u"VS_VERSION_INFO";
    for (size_t i = 0; i < Key.size(); ++i) EXPECT_EQ(WordAt(B, 6 + 2 * i), Key[i]);
    EXPECT_EQ(WordAt(B, 36), 0);  // key terminator; 38 bytes so far, padded to 40
    EXPECT_EQ(DWordAt(B, 40), 0xFEEF04BDu);
    EXPECT_EQ(DWordAt(B, 44), 0x00010000u);
    EXPECT_EQ(DWordAt(B, 48), 0x00010000u);
    EXPECT_EQ(DWordAt(B, 52), 0x0000014Au);
    // FileType is field 9 counting from 0, so it lies at byte 76.
    EXPECT_EQ(DWordAt(B, 40 + 4 * 9), 2u);  // file type
    // Holds here because the blob ends with 4-byte translation entries. The writer does not pad
    // after the last block, so a blob ending in a text may have another remainder.
    EXPECT_EQ(B.size() % 4, 0u);
}

TEST(VersionBlob, RoundTripsFixedInformationStringsAndTranslations) {
    const VersionResource R = SampleResource();
    const std::vector<uint8_t> B = plat::BuildVersionBlob(R);

    auto Fixed = plat::QueryFixedFileInfo(B);
    ASSERT_TRUE(Fixed);
    EXPECT_EQ(Fixed->Signature, plat::FixedFileInfoSignature);
    EXPECT_EQ(Fixed->FileVersionMS, R.Fixed.FileVersionMS);
    EXPECT_EQ(Fixed->FileVersionLS, R.Fixed.FileVersionLS);
    EXPECT_EQ(Fixed->ProductVersionLS, R.Fixed.ProductVersionLS);
    EXPECT_EQ(Fixed->FileFlags, 0x21u);
    EXPECT_EQ(Fixed->FileOS, 0x40004u);
    EXPECT_EQ(Fixed->FileSubtype, 7u);

    auto T = plat::QueryTranslations(B);
    ASSERT_EQ(T.size(), 2u);
    EXPECT_EQ(T[0].Language, 0x0407);
    EXPECT_EQ(T[0].CodePage, 1252);
    EXPECT_EQ(T[1].CodePage, 1200);

    plat::VersionValue V;
    ASSERT_TRUE(plat::VerQueryValue(B, "\\VarFileInfo\\Translation", V));
    EXPECT_FALSE(V.IsText);
    EXPECT_EQ(V.Data.size(), 8u);

    struct Lookup { const char* Path; const char* Value; };
    // 04E4 in the table keys is code page 1252 in hexadecimal.
    const Lookup Found[] = {
        {"\\StringFileInfo\\040904E4\\CompanyName", "Orvik"},
        {"\\StringFileInfo\\040904E4\\FileVersion", "1.0.0.330"},
        {"\\StringFileInfo\\040704E4\\CompanyName", "Orvik GmbH"},
        {"\\stringfileinfo\\040904e4\\fileversion", "1.0.0.330"},  // keys ignore case
        {"StringFileInfo\\040904E4\\FileVersion", "1.0.0.330"},     // leading separator optional
        {"\\StringFileInfo\\040904E4\\Comments", ""},               // present but empty
        {"\\StringFileInfo\\040904E4\\FileDescription", "Bokm\u00E5l \u20AC \U0001F4FB"},
    };
    for (const Lookup& L : Found) {
        auto S = plat::QueryVersionString(B, L.Path);
        ASSERT_TRUE(S) << L.Path;
        EXPECT_EQ(*S, L.Value) << L.Path;
    }
    // FileVersion exists in the 0409 table but not in 0407, so there is no falling back between
    // languages. Company and CompanyNameX show that a key must match in full, neither as a prefix
    // nor with extra letters.
    const char* Missing[] = {
        "\\StringFileInfo\\040904E4\\ProductName",
        "\\StringFileInfo\\040704E4\\FileVersion",
        "\\StringFileInfo\\041104E4\\CompanyName",
        "\\StringFileInfo\\040904E4\\CompanyNameX",
        "\\StringFileInfo\\040904E4\\Company",
        "\\VarFileInfo\\Translations",
        "\\NoSuchBlock",
    };
    for (const char* Path : Missing) EXPECT_FALSE(plat::QueryVersionString(B, Path)) << Path;
}

TEST(VersionBlob, TextValueLengthCountsCharacters) {
    const std::vector<uint8_t> B = plat::BuildVersionBlob(SampleResource());
    plat::VersionValue V;
    ASSERT_TRUE(plat::VerQueryValue(B, "\\StringFileInfo\\040904E4\\FileVersion", V));
    EXPECT_TRUE(V.IsText);
    // The view is measured in bytes and leaves out the terminator, giving 18, while the stored
    // word checked below counts 9 characters and the terminator, giving 10.
    EXPECT_EQ(V.Data.size(), 2u * 9);  // "1.0.0.330" without its terminator
    // The block's value-length word counts 16-bit characters including the terminator. The
    // value follows the header and the key "FileVersion" with its zero (30 bytes), padded to 32.
    const size_t BlockStart = static_cast<size_t>(V.Data.data() - B.data()) - 32;
    EXPECT_EQ(WordAt(B, BlockStart + 2), 10);
}

TEST(VersionBlob, WithoutTablesOrTranslationOnlyTheRootRemains) {
    VersionResource R;
    const std::vector<uint8_t> B = plat::BuildVersionBlob(R);
    // The 40 bytes before the fixed information plus its 52; empty containers are not written.
    EXPECT_EQ(B.size(), 92u);
    EXPECT_TRUE(plat::QueryFixedFileInfo(B));
    EXPECT_TRUE(plat::QueryTranslations(B).empty());
    EXPECT_FALSE(plat::QueryVersionString(B, "\\StringFileInfo\\040904E4\\FileVersion"));
}

TEST(VersionBlob, TooLargeForSixteenBitLengthsIsRefused) {
    VersionResource R;
    // The value length, 40001 characters, would still fit its word. The block does not: 24 bytes
    // of header and key plus 80002 bytes of text make 80026, above 65535.
    R.StringTables.push_back({0x0409, 1252, {{"Comments", std::string(40000, 'x')}}});
    EXPECT_TRUE(plat::BuildVersionBlob(R).empty());
}

// A damaged blob must never be read outside its bytes (the sanitizer build checks that).
TEST(VersionBlob, DamagedBlobsAreReadSafely) {
    const std::vector<uint8_t> Good = plat::BuildVersionBlob(SampleResource());
    // Results are ignored, since changed bytes may still leave a valid answer; what matters is
    // that each query comes back.
    auto QueryAll = [](const std::vector<uint8_t>& B) {
        plat::VersionValue V;
        plat::VerQueryValue(B, "\\", V);
        plat::QueryFixedFileInfo(B);
        plat::QueryTranslations(B);
        plat::QueryVersionString(B, "\\StringFileInfo\\040904E4\\FileDescription");
        plat::QueryVersionString(B, "\\StringFileInfo\\040704E4\\CompanyName");
    };
    for (size_t Size = 0; Size < Good.size(); ++Size) {
        const std::vector<uint8_t> Cut(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Size));
        QueryAll(Cut);
        // The root claims more bytes than there are: no lookup succeeds.
        EXPECT_FALSE(plat::QueryFixedFileInfo(Cut)) << Size;
    }
    // A fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 Gen(1234);
    for (int Round = 0; Round < 2000; ++Round) {
        std::vector<uint8_t> B = Good;
        // Up to four bytes change, since a position can be drawn twice. Lengths, types, keys and
        // values can all be hit.
        for (int k = 0; k < 4; ++k) B[Gen() % B.size()] = static_cast<uint8_t>(Gen());
        QueryAll(B);
    }
}

TEST(VersionBlob, RootWithAnotherKeyIsNotVersionInformation) {
    std::vector<uint8_t> B = plat::BuildVersionBlob(SampleResource());
    // Byte 6 is the low half of the key's first character, so V becomes X. The lengths stay valid
    // and only the key comparison can refuse the blob.
    B[6] = 'X';
    plat::VersionValue V;
    EXPECT_FALSE(plat::VerQueryValue(B, "\\", V));
}

struct LanguageCase {
    uint16_t Id;
    const char* Name;
    friend void PrintTo(const LanguageCase& C, std::ostream* Os) { *Os << C.Id; }
};
class VerLanguageNameTable : public testing::TestWithParam<LanguageCase> {};
TEST_P(VerLanguageNameTable, GivesTheWindowsEnglishName) {
    EXPECT_EQ(plat::VerLanguageName(GetParam().Id), GetParam().Name);
}
// 0x0000 has its own table entry, while 0x7777 has none and reaches the fallback; both give the
// same text.
INSTANTIATE_TEST_SUITE_P(Common, VerLanguageNameTable, testing::Values(
    LanguageCase{0x0409, "English (United States)"}, LanguageCase{0x0407, "German (Germany)"},
    LanguageCase{0x0809, "English (United Kingdom)"}, LanguageCase{0x040C, "French (France)"},
    LanguageCase{0x0410, "Italian (Italy)"}, LanguageCase{0x0C0A, "Spanish (Spain, International Sort)"},
    LanguageCase{0x0000, "Language Neutral"}, LanguageCase{0x7777, "Language Neutral"}));

// ---- Files ---------------------------------------------------------------------------------

TEST(FileVersionInfo, ReadsTheSectionOfABuiltLibrary) {
    std::vector<uint8_t> B;
    ASSERT_TRUE(plat::GetFileVersionInfo(versionfixtures::Fixture("dsp330"), B));
    EXPECT_EQ(plat::GetFileVersionInfoSize(versionfixtures::Fixture("dsp330")), B.size());
    auto F = plat::QueryFixedFileInfo(B);
    ASSERT_TRUE(F);
    EXPECT_EQ(F->FileVersionMS, 0x00010000u);
    // The low half holds the fourth number and the high half the third, so 0.330 is simply 330.
    EXPECT_EQ(F->FileVersionLS, 330u);
    EXPECT_EQ(F->ProductVersionLS, 330u);  // defaults to the file version
    EXPECT_EQ(F->FileType, 2u);            // shared libraries are DLLs
    EXPECT_EQ(plat::QueryVersionString(B, "\\StringFileInfo\\040904E4\\FileVersion"), "1.0.0.330");
    auto T = plat::QueryTranslations(B);
    ASSERT_EQ(T.size(), 1u);
    EXPECT_EQ(T[0].Language, 0x0409);
    EXPECT_EQ(T[0].CodePage, 1252);
}

TEST(FileVersionInfo, BuildDescriptionsGiveTheirDefaultsAndOptions) {
    std::vector<uint8_t> B;
    ASSERT_TRUE(plat::GetFileVersionInfo(versionfixtures::Fixture("dspbig"), B));
    // 40000 and 33000 lie above 32767, so they would turn negative if a version part were handled
    // as a signed 16-bit number.
    EXPECT_EQ(plat::QueryVersionString(B, "\\StringFileInfo\\040904E4\\FileVersion"), "1, 40000, 0, 33000");
    EXPECT_EQ(plat::QueryVersionString(B, "\\StringFileInfo\\040904E4\\ProductVersion"), "1, 40000, 0, 33000");

    ASSERT_TRUE(plat::GetFileVersionInfo(versionfixtures::Fixture("usonly"), B));
    auto T = plat::QueryTranslations(B);
    ASSERT_EQ(T.size(), 1u);
    // The translation names German while the strings sit in the 0409 table. The queries do not
    // connect the two: a caller that builds its path from the translation alone finds nothing
    // here.
    EXPECT_EQ(T[0].Language, 0x0407);
    EXPECT_EQ(plat::QueryVersionString(B, "\\StringFileInfo\\040904E4\\CompanyName"), "US Company");
    EXPECT_FALSE(plat::QueryVersionString(B, "\\StringFileInfo\\040704E4\\CompanyName"));

    ASSERT_TRUE(plat::GetFileVersionInfo(versionfixtures::Fixture("nspblank"), B));
    // The trailing blank is part of the stored text and must come back, as the reader trims
    // nothing but the terminator.
    EXPECT_EQ(plat::QueryVersionString(B, "\\StringFileInfo\\040904E4\\FileVersion"), "4, 5, 2, 2 ");

    ASSERT_TRUE(plat::GetFileVersionInfo(versionfixtures::Fixture("notrans"), B));
    EXPECT_TRUE(plat::QueryTranslations(B).empty());
}

TEST(FileVersionInfo, FilesWithoutVersionInformationGiveSizeZero) {
    testsupport::TempDir Dir;
    testsupport::WriteFile(Dir / "text.txt", "not a binary");
    versionfixtures::ElfSpec Garbage;
    // The section exists and is readable, so the refusal comes from the blob check: the first word
    // is 0x5A5A, or 23130, far more than the 64 bytes present.
    Garbage.Sections = {{".orvik_version", std::vector<uint8_t>(64, 0x5A)}};
    testsupport::WriteFile(Dir / "garbage.so", versionfixtures::MakeElf(Garbage));
    const std::filesystem::path Files[] = {versionfixtures::Fixture("dspnone"), Dir / "text.txt",
                                           Dir / "garbage.so", Dir / "missing.so", Dir.Path()};
    for (const auto& File : Files) {
        EXPECT_EQ(plat::GetFileVersionInfoSize(File), 0u) << File;
        std::vector<uint8_t> B{1, 2, 3};
        EXPECT_FALSE(plat::GetFileVersionInfo(File, B)) << File;
    }
}

TEST(FileVersionInfo, SectionPaddingIsNotPartOfTheBlob) {
    testsupport::TempDir Dir;
    std::vector<uint8_t> Blob = plat::BuildVersionBlob(SampleResource());
    const size_t BlobSize = Blob.size();
    // Twelve zero bytes after the root imitate padding. The root's own length word, not the
    // section's size, must decide where the returned blob ends.
    Blob.resize(BlobSize + 12, 0);
    versionfixtures::ElfSpec Spec;
    Spec.Sections = {{".data", {1, 2, 3}}, {".orvik_version", Blob}};
    testsupport::WriteFile(Dir / "padded.so", versionfixtures::MakeElf(Spec));
    std::vector<uint8_t> B;
    ASSERT_TRUE(plat::GetFileVersionInfo(Dir / "padded.so", B));
    EXPECT_EQ(B.size(), BlobSize);
}

}  // namespace
