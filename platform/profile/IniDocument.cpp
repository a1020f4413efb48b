/*
 * Keeps an INI text as a list of lines, each with its own line end, and classifies the lines anew
 * on each query, so there is no index to keep in step with edits. Lookups run from the visible
 * text of a line to its header name, then to the first matching header and the end of its section,
 * and finally to the key lines in between. Edits change that same list, which shifts line numbers
 * and invalidates views into the lines, so positions found earlier have to be used with care.
 */
#include "platform/profile/IniDocument.h"

namespace plat {
namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr size_t None = std::string::npos;

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

std::string_view Trim(std::string_view S) {
    while (!S.empty() && IsBlank(S.front())) S.remove_prefix(1);
    while (!S.empty() && IsBlank(S.back())) S.remove_suffix(1);
    return S;
}

// Changes ASCII letters only and ignores the locale, so the bytes of UTF-8 characters are compared
// as they are.
char Lower(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

// Trims both names itself, so callers may pass them with blanks around them.
bool SameName(std::string_view A, std::string_view B) {
    A = Trim(A);
    B = Trim(B);
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (Lower(A[I]) != Lower(B[I])) return false;
    return true;
}

bool HasLineBreak(std::string_view S) { return S.find_first_of("\r\n") != std::string_view::npos; }

using LineKind = IniLineKind;
using LineInfo = IniLine;
LineInfo Classify(std::string_view Text) { return ClassifyIniLine(Text); }

// The first spelling stays: after "Gain", a later "GAIN" is not added.
void AddOnce(std::vector<std::string>& Names, std::string_view Name) {
    for (const std::string& N : Names)
        if (SameName(N, Name)) return;
    Names.emplace_back(Name);
}

}  // namespace

// The tests run in a fixed order: a comment or header that contains "=" must not be taken for a
// key line.
IniLine ClassifyIniLine(std::string_view Text) {
    IniLine Info;
    const std::string_view T = Trim(Text);
    if (T.empty()) return Info;
    if (T.front() == ';') {
        Info.Kind = IniLineKind::Comment;
        return Info;
    }
    if (T.front() == '[') {
        Info.Kind = IniLineKind::Header;
        std::string_view Name = T.substr(1);
        // Without a "]" the find gives npos and the name runs to the end of the line.
        Name = Name.substr(0, Name.find(']'));
        Info.Name = Trim(Name);
        return Info;
    }
    // Searches Text and not the trimmed T, because the offsets handed back count from the start of
    // Text.
    const size_t Eq = Text.find('=');
    Info.Kind = IniLineKind::Other;
    if (Eq == std::string_view::npos) return Info;
    Info.Name = Trim(Text.substr(0, Eq));
    // A line such as "=5" has no name to look up and stays Other.
    if (Info.Name.empty()) return Info;
    Info.Kind = IniLineKind::Key;
    Info.Equals = Eq;
    // Narrows the value from both ends. For "  Gain = 12 " the "=" is at 7 and the value is [9,
    // 11). If only blanks follow the "=", both ends meet at the end of the line and the value is
    // empty.
    size_t B = Eq + 1, E = Text.size();
    while (B < E && IsBlank(Text[B])) ++B;
    while (E > B && IsBlank(Text[E - 1])) --E;
    Info.ValueStart = B;
    Info.ValueEnd = E;
    return Info;
}

// "a\r\nb" becomes "a" with "\r\n" and "b" with an empty line end. Text that ends in a line break
// gets no extra empty line after it, so Text() gives back the same bytes.
void IniDocument::Parse(std::string_view Text) {
    Lines.clear();
    size_t Pos = 0;
    while (Pos < Text.size()) {
        const size_t Nl = Text.find('\n', Pos);
        if (Nl == std::string_view::npos) {
            Lines.push_back({std::string(Text.substr(Pos)), std::string()});
            break;
        }
        size_t End = Nl;
        std::string Eol = "\n";
        // The first test keeps Text[End - 1] from reading before the start of the text when it
        // opens with a line break.
        if (End > Pos && Text[End - 1] == '\r') {
            --End;
            Eol = "\r\n";
        }
        Lines.push_back({std::string(Text.substr(Pos, End - Pos)), std::move(Eol)});
        Pos = Nl + 1;
    }
}

std::string IniDocument::Text() const {
    std::string Out;
    for (const Line& L : Lines) {
        Out += L.Content;
        Out += L.Eol;
    }
    return Out;
}

// The view points into the stored line and is good only until that line changes. Offsets found in
// it count from after the mark, not from the start of Content.
std::string_view IniDocument::Visible(size_t Index) const {
    std::string_view V = Lines[Index].Content;
    // Editors on other systems like to start a file with a byte order mark.
    if (Index == 0 && V.starts_with(Utf8Bom)) V.remove_prefix(Utf8Bom.size());
    return V;
}

// An empty name, from "[]", is still a header and so differs from nullopt.
std::optional<std::string_view> IniDocument::HeaderName(size_t Index) const {
    const LineInfo Info = Classify(Visible(Index));
    if (Info.Kind != LineKind::Header) return std::nullopt;
    return Info.Name;
}

size_t IniDocument::FindSection(std::string_view Section, size_t From) const {
    for (size_t I = From; I < Lines.size(); ++I) {
        const auto Name = HeaderName(I);
        if (Name && SameName(*Name, Section)) return I;
    }
    return None;
}

// Returns one past the section's last line, so the entries are [Header + 1, result).
size_t IniDocument::SectionEnd(size_t Header) const {
    size_t I = Header + 1;
    while (I < Lines.size() && !HeaderName(I)) ++I;
    return I;
}

// The first line that has a line end decides, also in a text that mixes both kinds.
std::string IniDocument::NewEol() const {
    for (const Line& L : Lines)
        if (!L.Eol.empty()) return L.Eol;
    return "\r\n";
}

// Looks only into the first matching section: a key that stands only in a later section of the
// same name is not found.
std::optional<std::string> IniDocument::Find(std::string_view Section, std::string_view Key) const {
    const size_t Header = FindSection(Section, 0);
    if (Header == None) return std::nullopt;
    const size_t End = SectionEnd(Header);
    for (size_t I = Header + 1; I < End; ++I) {
        const std::string_view V = Visible(I);
        const LineInfo Info = Classify(V);
        if (Info.Kind == LineKind::Key && SameName(Info.Name, Key))
            return std::string(V.substr(Info.ValueStart, Info.ValueEnd - Info.ValueStart));
    }
    return std::nullopt;
}

std::string IniDocument::Get(std::string_view Section, std::string_view Key, std::string_view Default) const {
    auto Value = Find(Section, Key);
    return Value ? std::move(*Value) : std::string(Default);
}

bool IniDocument::CanStore(std::string_view Section, std::string_view Key, std::string_view Value) {
    const std::string_view S = Trim(Section), K = Trim(Key);
    if (S.empty() || HasLineBreak(S) || S.find(']') != std::string_view::npos) return false;
    if (K.empty() || HasLineBreak(K) || K.find('=') != std::string_view::npos) return false;
    // Such a key would read back as a header or a comment and could not be found again.
    if (K.front() == '[' || K.front() == ';') return false;
    return !HasLineBreak(Value);
}

// Tries three cases in turn: no such section, a key already there, a key to add. The checks and
// the building of the new line come first, so a refused call leaves the document as it was.
bool IniDocument::Set(std::string_view Section, std::string_view Key, std::string_view Value) {
    if (!CanStore(Section, Key, Value)) return false;
    const std::string Eol = NewEol();
    const std::string KeyLine = std::string(Trim(Key)) + "=" + std::string(Value);

    const size_t Header = FindSection(Section, 0);
    if (Header == None) {
        if (!Lines.empty()) {
            // A last line without a line end would otherwise run together with the text added
            // after it. A blank line is then put in before the new header unless the text already
            // ends with one.
            if (Lines.back().Eol.empty()) Lines.back().Eol = Eol;
            if (!Trim(Visible(Lines.size() - 1)).empty()) Lines.push_back({std::string(), Eol});
        }
        Lines.push_back({"[" + std::string(Trim(Section)) + "]", Eol});
        Lines.push_back({KeyLine, Eol});
        return true;
    }

    const size_t End = SectionEnd(Header);
    // Starts at the header, so in a section without entries the new line goes directly below it.
    size_t LastEntry = Header;
    for (size_t I = Header + 1; I < End; ++I) {
        const std::string_view V = Visible(I);
        const LineInfo Info = Classify(V);
        if (Info.Kind == LineKind::Key && SameName(Info.Name, Key)) {
            // Only the old value goes: the key keeps its spelling and the line its spacing.
            const size_t Offset = static_cast<size_t>(V.data() - Lines[I].Content.data());
            // An empty value has no start of its own, so the text is put right after the "=" and
            // any blanks there are replaced: "Key=   " set to 5 gives "Key=5". With "Key = old"
            // only "old" is replaced.
            const size_t Start = Info.ValueStart < Info.ValueEnd ? Info.ValueStart : Info.Equals + 1;
            Lines[I].Content.replace(Offset + Start, Info.ValueEnd - Start, Value);
            return true;
        }
        if (Info.Kind == LineKind::Key || Info.Kind == LineKind::Other) LastEntry = I;
    }
    // After the last entry, so blank lines and comments that lead into the next section
    // stay where they are.
    if (Lines[LastEntry].Eol.empty()) Lines[LastEntry].Eol = Eol;
    Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(LastEntry + 1), Line{KeyLine, Eol});
    return true;
}

bool IniDocument::Remove(std::string_view Section, std::string_view Key) {
    bool Removed = false;
    // Going on from Header + 1 works because lines are erased only below the header, whose own
    // index does not move.
    for (size_t Header = FindSection(Section, 0); Header != None; Header = FindSection(Section, Header + 1)) {
        size_t I = Header + 1;
        while (I < Lines.size() && !HeaderName(I)) {
            const LineInfo Info = Classify(Visible(I));
            if (Info.Kind == LineKind::Key && SameName(Info.Name, Key)) {
                Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(I));
                Removed = true;
            } else {
                ++I;
            }
        }
    }
    return Removed;
}

bool IniDocument::RemoveSection(std::string_view Section) {
    bool Removed = false;
    // The search goes on from Header itself: the lines after the erased section have moved up, and
    // the next header may now be at that index.
    for (size_t Header = FindSection(Section, 0); Header != None; Header = FindSection(Section, Header)) {
        const size_t End = SectionEnd(Header);
        Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(Header),
                    Lines.begin() + static_cast<std::ptrdiff_t>(End));
        Removed = true;
    }
    return Removed;
}

bool IniDocument::HasSection(std::string_view Section) const { return FindSection(Section, 0) != None; }

std::vector<std::string> IniDocument::SectionNames() const {
    std::vector<std::string> Names;
    for (size_t I = 0; I < Lines.size(); ++I)
        if (const auto Name = HeaderName(I)) AddOnce(Names, *Name);
    return Names;
}

// Gives an empty list both for a missing section and for one without keys; HasSection tells the
// two apart.
std::vector<std::string> IniDocument::KeyNames(std::string_view Section) const {
    std::vector<std::string> Names;
    const size_t Header = FindSection(Section, 0);
    if (Header == None) return Names;
    const size_t End = SectionEnd(Header);
    for (size_t I = Header + 1; I < End; ++I) {
        const LineInfo Info = Classify(Visible(I));
        if (Info.Kind == LineKind::Key) AddOnce(Names, Info.Name);
    }
    return Names;
}

}  // namespace plat
