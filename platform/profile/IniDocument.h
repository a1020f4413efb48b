#pragma once
// An INI text held in memory line by line, so that changes touch only the lines they
// concern and everything else is written back byte for byte.
//
// Reading: a header is a line whose first non-blank character is "["; its name runs to
// the first "]" (text after it is ignored). A key line is any other line with "=" that is
// not a comment (first non-blank ";"); name and value are the text before and after the
// first "=", trimmed of blanks. Lines before the first header belong to no section.
// Section and key names match without regard to ASCII letter case and surrounding blanks;
// the first matching section, and in it the first matching key, wins. LF and CR LF line
// ends are both read; quotes are part of the value.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// One line as every INI reader and writer of the program sees it (the rules above).
enum class IniLineKind { Blank, Comment, Header, Key, Other };
struct IniLine {
    IniLineKind Kind = IniLineKind::Blank;
    std::string_view Name;  // header or key name, trimmed
    size_t Equals = 0;      // position of the "=" of a key line
    size_t ValueStart = 0;  // the trimmed value is [ValueStart, ValueEnd)
    size_t ValueEnd = 0;
};
// Offsets are into Text; Name points into it.
IniLine ClassifyIniLine(std::string_view Text);

class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(std::string_view Text) { Parse(Text); }

    void Parse(std::string_view Text);
    std::string Text() const;  // exactly the parsed text plus the changes made since
    bool Empty() const { return Lines.empty(); }

    // nullopt: no such section or key. A key with nothing after "=" gives empty text.
    std::optional<std::string> Find(std::string_view Section, std::string_view Key) const;
    std::string Get(std::string_view Section, std::string_view Key, std::string_view Default) const;

    // Replaces the value in place (the key keeps its spelling), or adds "Key=Value" after
    // the last entry of the section, or adds the section at the end. New lines use the
    // document's line end (that of its first line, CR LF when it has none).
    // False, and nothing changed, when the names or the value cannot be stored (CanStore).
    bool Set(std::string_view Section, std::string_view Key, std::string_view Value);

    // Remove every matching key line of every matching section, or every matching section
    // with all its lines up to the next header. True when anything was removed.
    bool Remove(std::string_view Section, std::string_view Key);
    bool RemoveSection(std::string_view Section);

    bool HasSection(std::string_view Section) const;
    // Names as first spelt in the text, each once, in text order. KeyNames lists the
    // keys of the first matching section.
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(std::string_view Section) const;

    // Whether a line "[Section]" and a line "Key=Value" read back as these names and this
    // value (trimmed): no line breaks anywhere, no "]" in the section name, no "=" in the
    // key, a key that does not start like a header or comment, and neither name empty.
    static bool CanStore(std::string_view Section, std::string_view Key, std::string_view Value);

private:
    struct Line {
        std::string Content;  // without its line end
        std::string Eol;      // "\r\n", "\n", or empty for a last line without one
    };
    std::vector<Line> Lines;

    std::string_view Visible(size_t Index) const;  // the content without a leading UTF-8 BOM
    std::optional<std::string_view> HeaderName(size_t Index) const;
    size_t FindSection(std::string_view Section, size_t From) const;  // npos: none
    size_t SectionEnd(size_t Header) const;                           // the next header or the end
    std::string NewEol() const;
};

}  // namespace plat
