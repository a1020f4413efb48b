/*
 * Loads INI text into one flat list of headers and keys, plus a table marking where each section
 * begins. init checks the file and hands its text to Parse, which rebuilds both; Find then walks
 * only the entries between two neighbouring marks. Names are lowered when stored and when asked
 * for, so plain comparison suffices. Find is const yet remembers the last section found, so
 * lookups on one object from several threads need a lock.
 */
#include "controls/clsINIFile.h"

#include <sys/stat.h>

#include "controls/AnsiText.h"
#include "platform/profile/AtomicFile.h"
#include "platform/profile/IniDocument.h"

namespace {

std::string Lowered(std::string_view S) {
    std::string Out(S);
    for (char& C : Out)
        if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
    return Out;
}

std::string_view TrimBlanks(std::string_view S) {
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
    while (!S.empty() && (S.back() == ' ' || S.back() == '\t')) S.remove_suffix(1);
    return S;
}

}  // namespace

bool clsINIFile::init(const std::filesystem::path& IniFilename) {
    std::string Bytes;
    LastError.clear();
    LastSize = 0;
    struct stat St {};
    // The size is checked before reading, so an oversized regular file is refused without loading
    // it; anything else goes on to the read, which has the same limit.
    if (::stat(IniFilename.c_str(), &St) == 0 && S_ISREG(St.st_mode) &&
        static_cast<uintmax_t>(St.st_size) > MaxFileBytes) {
        // Parse sets the state to Read, so a refusal empties the tables first and stores its own
        // state afterwards.
        Parse({});
        LastSize = static_cast<uintmax_t>(St.st_size);
        LastState = FileState::TooLarge;
        return false;
    }
    if (!plat::ReadWholeFile(IniFilename, Bytes, LastError, MaxFileBytes)) {
        Parse({});
        if (LastError == std::errc::file_too_large) {  // grown since the look above
            LastSize = ::stat(IniFilename.c_str(), &St) == 0 ? static_cast<uintmax_t>(St.st_size) : MaxFileBytes + 1;
            LastState = FileState::TooLarge;
            return false;
        }
        LastState = LastError == std::errc::no_such_file_or_directory ? FileState::Missing : FileState::Unreadable;
        return false;
    }
    if (Bytes.find('\0') != std::string::npos) {
        Parse({});
        LastState = FileState::NotText;
        return false;
    }
    Parse(Bytes);
    return true;
}

void clsINIFile::Parse(std::string_view Bytes) {
    Entries.clear();
    SectionIndex.clear();
    CacheValid = false;
    LastState = FileState::Read;
    std::string Converted;
    if (!AnsiText::IsUtf8(Bytes)) {
        Converted = AnsiText::Cp1252ToUtf8(Bytes);
        // Bytes now views Converted, so that string is declared outside this block and must
        // outlive the loop below.
        Bytes = Converted;
    }
    if (Bytes.starts_with("\xEF\xBB\xBF")) Bytes.remove_prefix(3);

    size_t Pos = 0;
    while (Pos < Bytes.size()) {
        size_t Nl = Bytes.find('\n', Pos);
        if (Nl == std::string_view::npos) Nl = Bytes.size();
        size_t End = Nl;
        // Only a line ended by LF loses its CR; a CR that ends the whole text stays.
        if (End > Pos && End < Bytes.size() && Bytes[End - 1] == '\r') --End;
        const std::string_view Line = Bytes.substr(Pos, End - Pos);
        Pos = Nl + 1;
        const plat::IniLine L = plat::ClassifyIniLine(Line);
        if (L.Kind == plat::IniLineKind::Header) {
            SectionIndex.push_back(Entries.size());
            Entries.push_back({Lowered(L.Name), std::string()});
        } else if (L.Kind == plat::IniLineKind::Key && !SectionIndex.empty()) {
            Entries.push_back({Lowered(L.Name), std::string(Line.substr(L.ValueStart, L.ValueEnd - L.ValueStart))});
        }
    }
    // The end mark closes the last section as another header would: [A], x=1, [B] gives marks 0,
    // 2, 3, so A holds entry 1 and B holds nothing.
    SectionIndex.push_back(Entries.size());
}

std::string clsINIFile::GetItem(std::string_view Section, std::string_view Key, std::string_view DefaultValue) const {
    auto Value = Find(Section, Key);
    return Value ? std::move(*Value) : std::string(DefaultValue);
}

std::optional<std::string> clsINIFile::Find(std::string_view Section, std::string_view Key) const {
    if (SectionIndex.size() < 2) return std::nullopt;
    const std::string Name = Lowered(TrimBlanks(Section));
    size_t K = 0;
    if (CacheValid && CachedSection == Name) {
        K = CachedHeader;
    } else {
        const size_t Count = SectionIndex.size() - 1;
        while (K < Count && Entries[SectionIndex[K]].Name != Name) ++K;
        if (K == Count) return std::nullopt;
        CachedSection = Name;
        CachedHeader = K;
        CacheValid = true;
    }
    const std::string LowKey = Lowered(TrimBlanks(Key));
    for (size_t I = SectionIndex[K] + 1; I < SectionIndex[K + 1]; ++I)
        if (Entries[I].Name == LowKey) return Entries[I].Value;
    return std::nullopt;
}
