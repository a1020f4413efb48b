/*
 * Checks IniDocument in memory, without files: each test parses a literal text, edits or queries
 * it, and compares the outcome with the exact result expected. Together they fix that names match
 * without regard to case, that repeated sections are treated differently by listing and by
 * removal, and that a refused edit leaves the text as it was.
 */
#include <gtest/gtest.h>

#include "platform/profile/IniDocument.h"

namespace {

using plat::IniDocument;

// Whatever the input, an unchanged document writes back the very same bytes.
TEST(IniDocument, UnchangedTextComesBackByteForByte) {
    // Mixed line ends, a missing last line end, an unclosed header and a lone carriage return have
    // to survive parsing.
    const char* Texts[] = {
        "",
        "\r\n",
        "[A]\r\nx=1",
        "[A]\nx = 1 \r\n; c\n\n[B]\r\n  y=2  \r\n",
        "\xEF\xBB\xBF[A]\r\nx=1\r\n",
        "no section\r\n=odd\r\n[unclosed\r\nk\r\n",
        "stray\rcr\r\n",
    };
    for (const char* Text : Texts) {
        IniDocument Doc(Text);
        EXPECT_EQ(Doc.Text(), Text);
    }
}

TEST(IniDocument, ByteOrderMarkDoesNotHideTheFirstHeader) {
    IniDocument Doc("\xEF\xBB\xBF[Band]\r\nName=80m\r\n");
    EXPECT_EQ(Doc.Get("band", "name", "-"), "80m");
    // Low has to join the existing section behind the mark, not start a second [Band].
    Doc.Set("Band", "Low", "3500");
    EXPECT_EQ(Doc.Text(), "\xEF\xBB\xBF[Band]\r\nName=80m\r\nLow=3500\r\n");
}

TEST(IniDocument, SectionAndKeyNamesListEachNameOnceInFileOrder) {
    const IniDocument Doc(
        "k0=before any section\r\n[Main]\r\nb=1\r\n;c=2\r\na=3\r\nB=4\r\nnot a key\r\n"
        "[Other]\r\nz=1\r\n[MAIN]\r\nlater=1\r\n");
    EXPECT_EQ(Doc.SectionNames(), (std::vector<std::string>{"Main", "Other"}));
    // ;c is a comment, B repeats b, "not a key" has no equals sign and later stands under the
    // second [MAIN], so none of them is listed.
    EXPECT_EQ(Doc.KeyNames("main"), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(Doc.KeyNames("missing").empty());
    EXPECT_TRUE(Doc.HasSection("other"));
    EXPECT_FALSE(Doc.HasSection("k0"));
}

TEST(IniDocument, RemoveTakesTheKeyOutOfEveryCopyOfTheSection) {
    IniDocument Doc("[A]\r\nk=1\r\nj=2\r\nK=3\r\n[B]\r\nk=4\r\n[a]\r\nk=5\r\n");
    // Lines k and K go from [A] and k from [a]; both headers stay, and so does k in [B].
    EXPECT_TRUE(Doc.Remove("a", "K"));
    EXPECT_EQ(Doc.Text(), "[A]\r\nj=2\r\n[B]\r\nk=4\r\n[a]\r\n");
    EXPECT_FALSE(Doc.Find("A", "k"));
    EXPECT_FALSE(Doc.Remove("A", "k"));
}

TEST(IniDocument, RemoveSectionTakesEveryCopyWithItsLines) {
    IniDocument Doc("; head\r\n[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n[a]\r\nk=3\r\n");
    EXPECT_TRUE(Doc.RemoveSection("A"));
    // The blank line before [B] belongs to the removed section; the comment above [A] does not.
    EXPECT_EQ(Doc.Text(), "; head\r\n[B]\r\nk=2\r\n");
    EXPECT_FALSE(Doc.RemoveSection("A"));
}

struct StoreCase {
    const char* Section;
    const char* Key;
    const char* Value;
    bool Storable;
};

// Anything that would read back as other names, another value or extra lines is refused.
TEST(IniDocument, SetRefusesWhatWouldNotReadBack) {
    const StoreCase Cases[] = {
        {"A", "k", "v", true},
        {"A", "k", "", true},
        {"A", "k", "a=b;c[d]", true},
        {"Spaced name", "Mu(0)", " padded ", true},
        {"A", "k", "one\r\ntwo", false},
        {"A", "k", "one\ntwo", false},
        {"A", "k", "one\rtwo", false},
        {"A\n[B]", "k", "v", false},
        {"A]", "k", "v", false},
        {"", "k", "v", false},
        {" ", "k", "v", false},
        {"A", "", "v", false},
        {"A", "k=x", "v", false},
        {"A", "[k", "v", false},
        {"A", ";k", "v", false},
        {"A", "k\n", "v", false},
    };
    for (const StoreCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << "[" << C.Section << "] " << C.Key << "=" << C.Value);
        IniDocument Doc("[A]\r\nk=old\r\n");
        EXPECT_EQ(IniDocument::CanStore(C.Section, C.Key, C.Value), C.Storable);
        EXPECT_EQ(Doc.Set(C.Section, C.Key, C.Value), C.Storable);
        if (C.Storable) {
            // Outer blanks are trimmed on reading, so " padded " is the accepted value that comes
            // back changed.
            EXPECT_EQ(Doc.Get(C.Section, C.Key, "-"), std::string(C.Value) == " padded " ? "padded" : C.Value);
        } else {
            EXPECT_EQ(Doc.Text(), "[A]\r\nk=old\r\n");
        }
    }
}

}  // namespace
