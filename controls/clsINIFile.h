#pragma once
// An INI file read once into memory and answering any number of lookups. Band-plan files
// rely on its matching: a header is a line whose first character is "[" (stored trimmed of
// spaces) and matches a section whose "[name]" it contains; a key line is one whose first
// characters are the key, then optional spaces and "="; the value keeps its trailing spaces.
// Letters compare without regard to case, the first match wins.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

class clsINIFile {
public:
    enum class FileState { Read, Missing, Unreadable, NotText };

    // Reads the file and rebuilds the lines and the section table. Lines end at LF (one CR
    // before it dropped); a leading byte-order mark is skipped; text that is not UTF-8 is
    // taken as Windows-1252. A missing or unreadable file, or one holding a NUL byte (no
    // text), leaves no sections and gives false.
    bool init(const std::filesystem::path& IniFilename);
    // The same on text already read (UTF-8 or Windows-1252 bytes).
    void Parse(std::string_view Bytes);

    std::string GetItem(std::string_view Section, std::string_view Key, std::string_view DefaultValue) const;
    std::string LoadItem(std::string_view Section, std::string_view Key, std::string_view DefaultValue) const {
        return GetItem(Section, Key, DefaultValue);
    }

    FileState State() const { return LastState; }
    const std::error_code& Error() const { return LastError; }  // why a file was Unreadable
    size_t SectionCount() const { return SectionIndex.empty() ? 0 : SectionIndex.size() - 1; }

private:
    std::vector<std::string> Lines;
    std::vector<std::string> LowerLines;  // ASCII letters lowered, for the lookups
    std::vector<size_t> SectionIndex;     // header line indices, then the end marker
    FileState LastState = FileState::Missing;
    std::error_code LastError;
    // Consecutive reads mostly ask for the same section.
    mutable std::string CachedSection;
    mutable size_t CachedHeader = 0;
    mutable bool CacheValid = false;
};
