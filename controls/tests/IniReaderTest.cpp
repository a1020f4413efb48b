// The in-memory INI reader that band plans rely on, the one-key profile routines, and the
// 8-bit text of older files.
#include <gtest/gtest.h>

#include <string>

#include "controls/AnsiText.h"
#include "controls/IniEdits.h"
#include "controls/clsINIFile.h"
#include "controls/modIniFiles.h"
#include "platform/profile/IniDocument.h"
#include "tests/support/TestSupport.h"

#include <random>

namespace {

// Name appears in the failure message. The "<default>" marker is text that no case stores, which
// keeps a missing key distinct from a key with an empty value.
struct LookupCase {
    const char* Name;
    std::string Text;
    const char* Section;
    const char* Key;
    const char* Expected;  // "<default>" when the lookup must give its default
};

TEST(IniReaderTest, LookupsMatchAsStoredFilesExpect) {
    // Taken together the rows fix these rules: names match in any case and without surrounding
    // blanks, the first of two equal names wins, a line ends at LF with one CR before it dropped,
    // and text after a header's closing bracket is ignored.
    const LookupCase Cases[] = {
        {"header in any case", "[mainband]\r\nCaption=Wide\r\n", "MainBand", "Caption", "Wide"},
        {"blanks around equals", "[MainBand]\r\ncaption = Wide\r\n", "MainBand", "Caption", "Wide"},
        {"blanks around the value are no part of it", "[MainBand]\r\nCaption=  Wide  \r\n", "MainBand", "Caption",
         "Wide"},
        {"text after the bracket", "[MainBand] old plan\r\nCaption=Wide\r\n", "MainBand", "Caption", "Wide"},
        {"indented header", "[A]\r\nCaption=a\r\n [MainBand]\r\nCaption=b\r\n", "MainBand", "Caption", "b"},
        {"blanks inside the brackets", "[ SubBand.1 ]\r\nFreqMin=148500\r\n", "SubBand.1", "FreqMin", "148500"},
        {"indented key", "[MainBand]\r\n  FreqMin=148500\r\n", "MainBand", "FreqMin", "148500"},
        {"key indented by a tab", "[MainBand]\r\n\tCaption\t=\tWide\r\n", "MainBand", "Caption", "Wide"},
        {"header in other text is none", "[A]\r\nCaption=a\r\nold [MainBand]\r\nCaption=b\r\n", "MainBand",
         "Caption", "<default>"},
        {"key inside another name", "[MainBand]\r\nMyCaption=x\r\n", "MainBand", "Caption", "<default>"},
        {"commented key", "[MainBand]\r\n; Caption=x\r\n", "MainBand", "Caption", "<default>"},
        {"first of two sections", "[MainBand]\r\nCaption=one\r\n[MainBand]\r\nCaption=two\r\n", "MainBand",
         "Caption", "one"},
        {"first of two keys", "[MainBand]\r\nCaption=one\r\nCaption=two\r\n", "MainBand", "Caption", "one"},
        {"last line without line end", "[A]\r\nx=1\r\n[MainBand]\r\nCaption=last", "MainBand", "Caption", "last"},
        {"shorter key does not take a longer one", "[MainBand]\r\nActiveSubBand=3\r\nActive=True\r\n", "MainBand",
         "Active", "True"},
        {"longer key alone", "[MainBand]\r\nActiveSubBand=3\r\n", "MainBand", "Active", "<default>"},
        {"empty value is empty text", "[MainBand]\r\nCaption=\r\n", "MainBand", "Caption", ""},
        {"LF-only lines split", "[MainBand]\nCaption=Wide\nActive=True\n", "MainBand", "Active", "True"},
        {"one CR dropped before LF", "[MainBand]\r\nCaption=Wide\r\n", "MainBand", "Caption", "Wide"},
        {"lone CR does not split", "[MainBand]\rCaption=Wide\r", "MainBand", "Caption", "<default>"},
        {"byte-order mark skipped", "\xEF\xBB\xBF[MainBand]\r\nCaption=Wide\r\n", "MainBand", "Caption", "Wide"},
        {"section of another file part", "[SubBand.1]\r\nCaption=one\r\n[SubBand.10]\r\nCaption=ten\r\n",
         "SubBand.10", "Caption", "ten"},
        {"lines before the first header", "Caption=none\r\n[MainBand]\r\n", "MainBand", "Caption", "<default>"},
        {"empty file", "", "MainBand", "Caption", "<default>"},
        {"value with equals and brackets", "[MainBand]\r\nCaption=a=[b];c\r\n", "MainBand", "Caption", "a=[b];c"},
    };
    for (const LookupCase& C : Cases) {
        // A new reader for each case, so no lines carry over from the one before.
        clsINIFile Ini;
        Ini.Parse(C.Text);
        EXPECT_EQ(Ini.GetItem(C.Section, C.Key, "<default>"), C.Expected) << C.Name;
        // The second lookup routine has to give the same answer as GetItem for each row.
        EXPECT_EQ(Ini.LoadItem(C.Section, C.Key, "<default>"), C.Expected) << C.Name;
    }
}

// One reader goes through a missing file, a file with a NUL, a folder and a good file. Each
// failure must leave it empty with its own state, and none may stop a later load.
TEST(IniReaderTest, FilesThatGiveNoTextGiveDefaults) {
    testsupport::TempDir Dir;
    clsINIFile Ini;
    Ini.Parse("[MainBand]\r\nCaption=Wide\r\n");
    EXPECT_FALSE(Ini.init(Dir / "missing.bpl"));  // the old lines go too
    EXPECT_EQ(Ini.State(), clsINIFile::FileState::Missing);
    EXPECT_EQ(Ini.GetItem("MainBand", "Caption", "d"), "d");

    // The length is given because a plain C string would end at the NUL. Counting 10 for the
    // header, 2 for its line end, 8 for "Caption=" and 4 for the value gives 24, which leaves the
    // last line end out.
    testsupport::WriteFile(Dir / "nul.bpl", std::string("[MainBand]\r\nCaption=W\0de\r\n", 24));
    EXPECT_FALSE(Ini.init(Dir / "nul.bpl"));
    EXPECT_EQ(Ini.State(), clsINIFile::FileState::NotText);
    EXPECT_EQ(Ini.GetItem("MainBand", "Caption", "d"), "d");

    EXPECT_FALSE(Ini.init(Dir.Path()));  // a folder
    EXPECT_EQ(Ini.State(), clsINIFile::FileState::Unreadable);

    testsupport::WriteFile(Dir / "ok.bpl", "[MainBand]\r\nCaption=Wide\r\n");
    // The same object loads again after three failures, so a failed state does not stick.
    EXPECT_TRUE(Ini.init(Dir / "ok.bpl"));
    EXPECT_EQ(Ini.GetItem("MainBand", "Caption", "d"), "Wide");
}

// 40000 sections lie beyond 32767, the top of a signed 16-bit index. The first and last are looked
// up to show that both ends stay reachable.
TEST(IniReaderTest, ManySectionsLoad) {
    std::string Text;
    for (int I = 0; I < 40000; ++I) Text += "[S" + std::to_string(I) + "]\r\nKey=" + std::to_string(I) + "\r\n";
    clsINIFile Ini;
    Ini.Parse(Text);
    EXPECT_EQ(Ini.SectionCount(), 40000u);
    EXPECT_EQ(Ini.GetItem("S39999", "Key", ""), "39999");
    EXPECT_EQ(Ini.GetItem("S0", "Key", ""), "0");
}

TEST(IniReaderTest, Windows1252TextReadsAsUtf8) {
    clsINIFile Ini;
    // The blank after \xE9 also ends the hex escape; a letter from a to f there would be read as
    // part of it. That byte without continuation bytes is not valid UTF-8, so the text has to be
    // taken as Windows-1252.
    Ini.Parse("[MainBand]\r\nCaption=Caf\xE9 \x80\r\n");
    // 0x80 tells the code pages apart: it is the euro sign in Windows-1252 but a control character
    // in Latin-1.
    EXPECT_EQ(Ini.GetItem("MainBand", "Caption", ""), "Caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(IniReaderTest, AnsiTextRoundTrips) {
    std::string All;
    // Runs over the bytes 1 to 255, including the five that Windows-1252 leaves undefined (81, 8D,
    // 8F, 90 and 9D hex); these must survive the round trip too.
    for (int B = 1; B < 256; ++B) All += static_cast<char>(B);
    const std::string Wide = AnsiText::Cp1252ToUtf8(All);
    EXPECT_TRUE(AnsiText::IsUtf8(Wide));
    // The bytes stand in rising order, so 0x80 follows 0x7F as a continuation byte with no lead
    // byte.
    EXPECT_FALSE(AnsiText::IsUtf8(All));
    EXPECT_EQ(AnsiText::Utf8ToCp1252(Wide), All);
    // A character outside the code page makes the whole conversion give no value, instead of a
    // substitute character.
    EXPECT_EQ(AnsiText::Utf8ToCp1252("\xE4\xB8\xAD"), std::nullopt);  // a CJK character does not fit
    // These two bytes would spell U+0000, which fits in one byte; the sequence on the next line
    // would spell U+D800. A decoder that only checked the bit patterns would accept both.
    EXPECT_FALSE(AnsiText::IsUtf8("\xC0\x80"));                          // overlong
    EXPECT_FALSE(AnsiText::IsUtf8("\xED\xA0\x80"));                      // surrogate
    // The limit counts characters, not bytes: four characters here take five bytes, and the
    // two-byte letter is not split.
    EXPECT_EQ(AnsiText::LeftChars("Caf\xC3\xA9s!", 4), "Caf\xC3\xA9");
    EXPECT_EQ(AnsiText::LeftChars("ab", 6), "ab");
}

TEST(IniReaderTest, ProfileGetItemGivesValueDefaultOrEmpty) {
    testsupport::TempDir Dir;
    const auto File = Dir / "a.ini";
    testsupport::WriteFile(File, "[S]\r\nEmpty=\r\nLong=" + std::string(3000, 'x') + "\r\nKey=v\r\n");
    // A key that is present but empty gives empty text; the default is for a missing key, section
    // or file, as the next three lines show.
    EXPECT_EQ(modIniFiles::ProfileGetItem("S", "Empty", "d", File), "");
    EXPECT_EQ(modIniFiles::ProfileGetItem("S", "Missing", "d", File), "d");
    EXPECT_EQ(modIniFiles::ProfileGetItem("T", "Key", "d", File), "d");
    EXPECT_EQ(modIniFiles::ProfileGetItem("S", "Key", "d", Dir / "none.ini"), "d");
    // A value is cut at 2047 characters, so 3000 stored ones come back shortened without an error.
    EXPECT_EQ(modIniFiles::ProfileGetItem("S", "Long", "d", File), std::string(2047, 'x'));
    EXPECT_EQ(modIniFiles::ProfileGetItem("s", "key", "d", File), "v");

    // A changed file is read again, even at the same size.
    testsupport::WriteFile(File, "[S]\r\nKey=w\r\n");
    EXPECT_EQ(modIniFiles::ProfileGetItem("S", "Key", "d", File), "w");
    // The new value is as long as the old one, so the read after it cannot rely on a change in
    // length to notice the save.
    ASSERT_TRUE(modIniFiles::ProfileSaveItem("S", "Key", "z", File));
    EXPECT_EQ(modIniFiles::ProfileGetItem("S", "Key", "d", File), "z");
}

// The reader finds every key where the profile writer would replace it, with the same value:
// a save never puts defaults over lines the load did not see.
TEST(IniReaderTest, ReaderAndWriterReadTheSameLines) {
    // Chosen for what the two parsers could treat differently: duplicate sections, mixed line
    // ends, a lone CR at the end, an empty key name, tabs, a byte-order mark and keys before any
    // header.
    const std::string Texts[] = {
        "[A]\r\nk = 1 \r\n; note\r\n\r\n[b]\r\nK=2\r\n[A]\r\nk=dup\r\n",
        "[A]\nk=\nj=   \nother\n\n;c\n[ B ] tail\nz=1",
        "  [A]\r\n =x\r\nk=1\r",
        "\xEF\xBB\xBF [ a ]\r\n\t K =\tv w \r\n  j=a=b\r\nz\r\n[B]\r\n;k=no\r\n  k  =  yes  \r\n",
        "k=before\r\n[A]\r\nka=x\r\nk=y\r\n",
    };
    const char* Sections[] = {"A", "a", " B ", "b", "C"};
    const char* Keys[] = {"k", "K", "j", "z", "ka", "other"};
    // Five texts, five sections and six keys make 150 lookups. No expected values are written
    // down; what counts is that reader and writer agree, including on where the default applies.
    for (const std::string& Text : Texts) {
        clsINIFile Ini;
        Ini.Parse(Text);
        const plat::IniDocument Doc(Text);
        for (const char* S : Sections)
            for (const char* K : Keys)
                EXPECT_EQ(Ini.GetItem(S, K, "<default>"), Doc.Get(S, K, "<default>")) << Text << " [" << S << "] " << K;
    }
}

TEST(IniReaderTest, FileAboveTheLimitIsNotRead) {
    testsupport::TempDir Dir;
    const auto File = Dir / "big.bpl";
    testsupport::WriteFile(File, "[MainBand]\r\nCaption=Wide\r\n");
    std::filesystem::resize_file(File, clsINIFile::MaxFileBytes + 1);  // a sparse file: no disk used
    clsINIFile Ini;
    EXPECT_FALSE(Ini.init(File));
    EXPECT_EQ(Ini.State(), clsINIFile::FileState::TooLarge);
    // The size is still reported although the content was not read.
    EXPECT_EQ(Ini.FileBytes(), clsINIFile::MaxFileBytes + 1);
    EXPECT_EQ(Ini.GetItem("MainBand", "Caption", "d"), "d");
    // One byte less moves the result from TooLarge to NotText, which shows that the limit itself
    // is still allowed.
    std::filesystem::resize_file(File, clsINIFile::MaxFileBytes);
    EXPECT_FALSE(Ini.init(File));  // at the limit it is read: NUL bytes fill it
    EXPECT_EQ(Ini.State(), clsINIFile::FileState::NotText);
}

// Many keys set at once give the bytes of the profile writer's one-by-one rule, whatever the
// old text holds (line ends, byte-order mark, blanks, comments, duplicates, odd lines).
TEST(IniReaderTest, BatchedSetsEqualOneByOneSets) {
    const std::string Olds[] = {
        "",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBF[A]\nk=1\n",
        "x",
        "no header line\r\n\r\n",
        "[A]\r\nk = 1 \r\n; note\r\n\r\n[b]\r\nK=2\r\n[A]\r\nk=dup\r\n",
        "[A]\nk=\nj=   \nother\n\n;c\n[ B ] tail\nz=1",
        "  [A]\r\n =x\r\nk=1\r",
    };
    // Some names differ just in case or in blanks, so different spellings can hit one entry.
    const char* Sections[] = {"A", "a", "B", "New", " C "};
    const char* Keys[] = {"k", "K", "j", "z", "fresh", "other"};
    const char* Values[] = {"", "v", "a=b", " spaced ", "[x]"};
    // The fixed seed, with plain remainders instead of a library distribution, gives the same
    // choices on each run and platform. It is not reseeded per text, so each old text gets a
    // different stretch of the sequence.
    std::mt19937 Random(11);
    for (const std::string& Old : Olds) {
        IniEdits Batch(Old);
        plat::IniDocument One(Old);
        // There are 30 pairs of section and key, so 60 sets are bound to repeat some, and keys
        // already set get overwritten.
        for (int I = 0; I < 60; ++I) {
            // The divisors 5, 6 and 5 are the lengths of the three arrays and must change with
            // them.
            const char* S = Sections[Random() % 5];
            const char* K = Keys[Random() % 6];
            const char* V = Values[Random() % 5];
            // The results of the single calls have to agree as well, not just the final text.
            EXPECT_EQ(Batch.Set(S, K, V), One.Set(S, K, V));
        }
        EXPECT_EQ(Batch.Text(), One.Text()) << Old;
    }
}

}  // namespace
