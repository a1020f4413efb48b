/*
 * Changes single values in an INI text and keeps the rest as it was, line ends and comments
 * included. The constructor cuts the text into lines and groups them in blocks: block 0 is what
 * precedes the first header, and each later block begins with its header. Set finds section and
 * key through maps of lowered names to positions, then rewrites a value, inserts a line or appends
 * a section; Text joins the pieces again. Since the maps hold positions, blocks are only appended
 * and new lines go in behind the known keys.
 */
#include "controls/IniEdits.h"

#include "platform/profile/IniDocument.h"

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

std::string_view Trim(std::string_view S) {
    while (!S.empty() && IsBlank(S.front())) S.remove_prefix(1);
    while (!S.empty() && IsBlank(S.back())) S.remove_suffix(1);
    return S;
}

// Trims and lowers ASCII letters only, so matching does not depend on the locale and other bytes
// compare exactly.
std::string Lowered(std::string_view S) {
    std::string Out(Trim(S));
    for (char& C : Out)
        if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
    return Out;
}

using Kind = plat::IniLineKind;
using Info = plat::IniLine;
Info Classify(std::string_view Text) { return plat::ClassifyIniLine(Text); }

}  // namespace

IniEdits::IniEdits(std::string_view Text) {
    // Set aside so that a header on the first line is still recognised; Text puts it back.
    if (Text.starts_with("\xEF\xBB\xBF")) {
        Bom = "\xEF\xBB\xBF";
        Text.remove_prefix(3);
    }
    Blocks.emplace_back();
    bool First = true;
    size_t Pos = 0;
    const bool HadText = !Text.empty() || !Bom.empty();
    while (HadText) {
        const size_t Nl = Text.find('\n', Pos);
        Line L;
        if (Nl == std::string_view::npos) {
            L.Content = std::string(Text.substr(Pos));
        } else {
            size_t End = Nl;
            L.Eol = "\n";
            if (End > Pos && Text[End - 1] == '\r') {
                --End;
                L.Eol = "\r\n";
            }
            L.Content = std::string(Text.substr(Pos, End - Pos));
        }
        // Added lines take the end of the first line that has one: "\r\n" for a text starting
        // "a\r\nb\n".
        if (First && !L.Eol.empty()) NewEol = L.Eol;
        First = First && L.Eol.empty();
        const Info I = Classify(L.Content);
        if (I.Kind == Kind::Header) {
            // The size before the append is the new block's index. emplace keeps an existing name,
            // so a repeated section gets a block of its own but Set uses the first.
            Sections.emplace(Lowered(I.Name), Blocks.size());
            Blocks.emplace_back();
        }
        Blocks.back().Lines.push_back(std::move(L));
        if (Nl == std::string_view::npos) break;
        Pos = Nl + 1;
        // A final line end starts no further line: "a\n" is one line, not two.
        if (Pos == Text.size()) break;
    }
    // Block 0 is left out: keys before the first header belong to no section.
    for (size_t B = 1; B < Blocks.size(); ++B) Index(Blocks[B]);
}

void IniEdits::Index(Block& B) const {
    B.Keys.clear();
    // Position 0 is the header, so in a section without entries a new key goes right below it.
    B.LastEntry = 0;
    for (size_t I = 1; I < B.Lines.size(); ++I) {
        const Info L = Classify(B.Lines[I].Content);
        // The first of repeated keys wins, as emplace does not replace.
        if (L.Kind == Kind::Key) B.Keys.emplace(Lowered(L.Name), I);
        if (L.Kind == Kind::Key || L.Kind == Kind::Other) B.LastEntry = I;
    }
}

bool IniEdits::Set(std::string_view Section, std::string_view Key, std::string_view Value) {
    // Refused before anything is touched, so a false result leaves the text unchanged.
    if (!plat::IniDocument::CanStore(Section, Key, Value)) return false;
    const std::string KeyLine = std::string(Trim(Key)) + "=" + std::string(Value);
    const auto Found = Sections.find(Lowered(Section));
    if (Found == Sections.end()) {
        // Past the last line of the text, with a blank line before a new section.
        Line* Last = nullptr;
        for (size_t B = Blocks.size(); B-- > 0 && !Last;)
            if (!Blocks[B].Lines.empty()) Last = &Blocks[B].Lines.back();
        if (Last) {
            // Without an end, the last line would run into the new header.
            if (Last->Eol.empty()) Last->Eol = NewEol;
            // The blank line does not move that block's LastEntry, so a key added there later
            // still lands above it.
            if (!Trim(Last->Content).empty()) Blocks.back().Lines.push_back({std::string(), NewEol});
        }
        Block New;
        New.Lines.push_back({"[" + std::string(Trim(Section)) + "]", NewEol});
        New.Lines.push_back({KeyLine, NewEol});
        New.Keys.emplace(Lowered(Key), 1);
        New.LastEntry = 1;
        Sections.emplace(Lowered(Section), Blocks.size());
        Blocks.push_back(std::move(New));
        return true;
    }
    Block& B = Blocks[Found->second];
    if (const auto K = B.Keys.find(Lowered(Key)); K != B.Keys.end()) {
        std::string& Content = B.Lines[K->second].Content;
        const Info I = Classify(Content);
        // Only the value's span is replaced, so the rest of the line stays; an empty value is
        // filled in right after the equals sign.
        const size_t Start = I.ValueStart < I.ValueEnd ? I.ValueStart : I.Equals + 1;
        Content.replace(Start, I.ValueEnd - Start, Value);
        return true;
    }
    // The last entry may be the text's unfinished final line, which the new key would otherwise
    // join.
    if (B.Lines[B.LastEntry].Eol.empty()) B.Lines[B.LastEntry].Eol = NewEol;
    const size_t At = B.LastEntry + 1;
    B.Lines.insert(B.Lines.begin() + static_cast<std::ptrdiff_t>(At), Line{KeyLine, NewEol});
    // Only blank and comment lines follow the last entry: no key moves.
    B.Keys.emplace(Lowered(Key), At);
    B.LastEntry = At;
    return true;
}

std::string IniEdits::Text() const {
    std::string Out = Bom;
    for (const Block& B : Blocks)
        for (const Line& L : B.Lines) {
            Out += L.Content;
            Out += L.Eol;
        }
    return Out;
}
