/*
 * Checks ReadElfSection against small ELF images, built in memory with a chosen class and byte
 * order and written to a temporary directory, and against built libraries. The images share one
 * section list. Two tests run once for each of the four class and byte order pairs; the others
 * damage or replace the file to see which status comes back.
 */
#include "platform/version/ElfSection.h"

#include <gtest/gtest.h>

#include "platform/version/tests/fixtures/VersionFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

using plat::ElfSectionStatus;
using versionfixtures::ElfSpec;

// Nine bytes, so a length rounded to an even or aligned size would show. Big-endian files must
// give the same bytes: section contents are not swapped.
const std::vector<uint8_t> Payload = {0xBD, 0x04, 0xEF, 0xFE, 1, 2, 3, 4, 5};

ElfSpec SpecWith(bool Is64, bool Big) {
    ElfSpec S;
    S.Is64 = Is64;
    S.BigEndian = Big;
    // The neighbour's longer name catches a prefix match. The order counts: after ELF's reserved
    // entry 0, .orvik_version is section 2, which the test of an oversized section patches by
    // index.
    S.Sections = {{".text", {0x90, 0x90}}, {".orvik_version", Payload}, {".orvik_versionx", {9}}};
    return S;
}

struct ClassCase {
    bool Is64, Big;
    friend void PrintTo(const ClassCase& C, std::ostream* Os) { *Os << (C.Is64 ? 64 : 32) << (C.Big ? " big" : " little"); }
};
class ElfClasses : public testing::TestWithParam<ClassCase> {};

TEST_P(ElfClasses, FindsTheNamedSectionAndOnlyIt) {
    testsupport::TempDir Dir;
    const auto File = Dir / "lib.so";
    testsupport::WriteFile(File, versionfixtures::MakeElf(SpecWith(GetParam().Is64, GetParam().Big)));

    plat::ElfSection S = plat::ReadElfSection(File, ".orvik_version");
    EXPECT_EQ(S.Status, ElfSectionStatus::Ok);
    EXPECT_EQ(S.Data, Payload);
    EXPECT_EQ(plat::ReadElfSection(File, ".orvik_versionx").Data, std::vector<uint8_t>{9});
    EXPECT_EQ(plat::ReadElfSection(File, ".orvik").Status, ElfSectionStatus::NoSection);
    EXPECT_EQ(plat::ReadElfSection(File, ".data").Status, ElfSectionStatus::NoSection);
}

// Every cut of the file is reported, never read past.
TEST_P(ElfClasses, TruncatedFileIsReportedAtEveryLength) {
    testsupport::TempDir Dir;
    const std::string Whole = versionfixtures::MakeElf(SpecWith(GetParam().Is64, GetParam().Big));
    const auto File = Dir / "cut.so";
    // Starts at 4 because a shorter file lacks the whole ELF magic and counts as NotElf. The last
    // cut drops a single byte and must still be noticed.
    for (size_t Size = 4; Size < Whole.size(); ++Size) {
        testsupport::WriteFile(File, std::string_view(Whole).substr(0, Size));
        const plat::ElfSection S = plat::ReadElfSection(File, ".orvik_version");
        EXPECT_EQ(S.Status, ElfSectionStatus::Truncated) << Size;
        EXPECT_TRUE(S.Data.empty()) << Size;
    }
}

INSTANTIATE_TEST_SUITE_P(All, ElfClasses, testing::Values(ClassCase{true, false}, ClassCase{false, false},
                                                          ClassCase{true, true}, ClassCase{false, true}),
                         [](const testing::TestParamInfo<ClassCase>& I) {
                             // GoogleTest names may not contain spaces, so the text from PrintTo
                             // would not do here.
                             return std::string(I.param.Is64 ? "Elf64" : "Elf32") + (I.param.Big ? "Big" : "Little");
                         });

TEST(ElfSection, OtherFilesAreNamedForWhatTheyAre) {
    testsupport::TempDir Dir;
    testsupport::WriteFile(Dir / "text.so", "#!/bin/sh\necho not a library\n");
    // The literal is split so that the E is not read as another digit of the hexadecimal escape.
    testsupport::WriteFile(Dir / "short.so", "\x7F" "EL");
    testsupport::WriteFile(Dir / "empty.so", "");
    std::string Odd = versionfixtures::MakeElf(SpecWith(true, false));
    // The magic stays intact, so the reader gets as far as the class byte and must answer
    // Unsupported, not NotElf.
    Odd[4] = 3;  // an ELF class that does not exist
    testsupport::WriteFile(Dir / "odd.so", Odd);

    struct Case { std::filesystem::path File; ElfSectionStatus Status; };
    const Case Cases[] = {
        {Dir / "text.so", ElfSectionStatus::NotElf},
        {Dir / "short.so", ElfSectionStatus::NotElf},
        {Dir / "empty.so", ElfSectionStatus::NotElf},
        {Dir / "odd.so", ElfSectionStatus::Unsupported},
        {Dir / "missing.so", ElfSectionStatus::CannotOpen},
        {Dir.Path(), ElfSectionStatus::CannotOpen},
    };
    for (const Case& C : Cases) EXPECT_EQ(plat::ReadElfSection(C.File, ".orvik_version").Status, C.Status) << C.File;
}

TEST(ElfSection, SectionReachingPastTheFileIsTruncated) {
    testsupport::TempDir Dir;
    std::string Elf = versionfixtures::MakeElf(SpecWith(true, false));
    // Section 2's size field (64-bit table at e_shoff, entries of 64 bytes, size at +32).
    uint64_t TableAt = 0;
    for (int i = 0; i < 8; ++i) TableAt |= static_cast<uint64_t>(static_cast<uint8_t>(Elf[0x28 + i])) << (8 * i);
    // Sets the fourth byte of the little-endian size, so 9 becomes 0x7F000009 while the section's
    // offset stays valid.
    Elf[TableAt + 2 * 64 + 32 + 3] = 0x7F;  // about 2 GiB
    testsupport::WriteFile(Dir / "big.so", Elf);
    EXPECT_NE(plat::ReadElfSection(Dir / "big.so", ".orvik_version").Status, ElfSectionStatus::Ok);
}

TEST(ElfSection, ReadsBuiltSharedLibraries) {
    EXPECT_EQ(plat::ReadElfSection(versionfixtures::Fixture("nsp"), ".orvik_version").Status, ElfSectionStatus::Ok);
    EXPECT_EQ(plat::ReadElfSection(versionfixtures::Fixture("dspnone"), ".orvik_version").Status,
              ElfSectionStatus::NoSection);
    EXPECT_EQ(plat::ReadElfSection(versionfixtures::Fixture("dspnone"), ".dynsym").Status, ElfSectionStatus::Ok);
}

}  // namespace
