#include "controls/clsINIFile.h"

#include "controls/AnsiText.h"
#include "platform/profile/AtomicFile.h"

namespace {

std::string Lowered(std::string_view S) {
    std::string Out(S);
    for (char& C : Out)
        if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
    return Out;
}

std::string_view TrimSpaces(std::string_view S) {
    while (!S.empty() && S.front() == ' ') S.remove_prefix(1);
    while (!S.empty() && S.back() == ' ') S.remove_suffix(1);
    return S;
}

}  // namespace

bool clsINIFile::init(const std::filesystem::path& IniFilename) {
    std::string Bytes;
    LastError.clear();
    if (!plat::ReadWholeFile(IniFilename, Bytes, LastError)) {
        Parse({});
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
    Lines.clear();
    LowerLines.clear();
    SectionIndex.clear();
    CacheValid = false;
    LastState = FileState::Read;
    std::string Converted;
    if (!AnsiText::IsUtf8(Bytes)) {
        Converted = AnsiText::Cp1252ToUtf8(Bytes);
        Bytes = Converted;
    }
    if (Bytes.starts_with("\xEF\xBB\xBF")) Bytes.remove_prefix(3);

    size_t Pos = 0;
    for (;;) {
        const size_t Nl = Bytes.find('\n', Pos);
        if (Nl == std::string_view::npos) {
            Lines.emplace_back(Bytes.substr(Pos));  // the last line, empty after a final line end
            break;
        }
        size_t End = Nl;
        if (End > Pos && Bytes[End - 1] == '\r') --End;
        Lines.emplace_back(Bytes.substr(Pos, End - Pos));
        Pos = Nl + 1;
    }
    if (Bytes.empty()) Lines.clear();
    LowerLines.reserve(Lines.size());
    for (size_t I = 0; I < Lines.size(); ++I) {
        if (!Lines[I].empty() && Lines[I][0] == '[') {
            Lines[I] = std::string(TrimSpaces(Lines[I]));
            SectionIndex.push_back(I);
        }
        LowerLines.push_back(Lowered(Lines[I]));
    }
    SectionIndex.push_back(Lines.size());
}

std::string clsINIFile::GetItem(std::string_view Section, std::string_view Key, std::string_view DefaultValue) const {
    if (SectionIndex.size() < 2) return std::string(DefaultValue);
    const std::string Header = Lowered("[" + std::string(Section) + "]");
    size_t K = 0;
    if (CacheValid && CachedSection == Header) {
        K = CachedHeader;
    } else {
        const size_t Count = SectionIndex.size() - 1;
        while (K < Count && LowerLines[SectionIndex[K]].find(Header) == std::string::npos) ++K;
        if (K == Count) return std::string(DefaultValue);
        CachedSection = Header;
        CachedHeader = K;
        CacheValid = true;
    }
    const std::string LowKey = Lowered(Key);
    for (size_t I = SectionIndex[K] + 1; I < SectionIndex[K + 1]; ++I) {
        if (LowerLines[I].find(LowKey) == std::string::npos) continue;
        std::string_view Rest = std::string_view(Lines[I]).substr(std::min(Key.size(), Lines[I].size()));
        while (!Rest.empty() && Rest.front() == ' ') Rest.remove_prefix(1);
        if (Rest.empty() || Rest.front() != '=') continue;
        Rest.remove_prefix(1);
        while (!Rest.empty() && Rest.front() == ' ') Rest.remove_prefix(1);
        return std::string(Rest);
    }
    return std::string(DefaultValue);
}
