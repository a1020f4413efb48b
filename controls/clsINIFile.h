#pragma once
// An INI file read once into memory and answering any number of lookups. It reads the lines
// as the profile writer that saves band plans does (plat::ClassifyIniLine): blanks around
// headers, keys and values are no part of them, so an indented key or "[ SubBand.1 ]" is
// found, and the save replaces the very line that was read. Letters compare without regard to
// case, the first section and the first key of a name win.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

class clsINIFile {
public:
    enum class FileState { Read, Missing, Unreadable, NotText, TooLarge };

    // Reads the file and rebuilds the lines and the section table. Lines end at LF (one CR
    // before it dropped); a leading byte-order mark is skipped; text that is not UTF-8 is
    // taken as Windows-1252. A missing or unreadable file, one holding a NUL byte (no text)
    // or one above MaxFileBytes leaves no sections and gives false.
    bool init(const std::filesystem::path& IniFilename);
    // The same on text already read (UTF-8 or Windows-1252 bytes).
    void Parse(std::string_view Bytes);

    std::string GetItem(std::string_view Section, std::string_view Key, std::string_view DefaultValue) const;
    // The value when the section holds the key.
    std::optional<std::string> Find(std::string_view Section, std::string_view Key) const;
    std::string LoadItem(std::string_view Section, std::string_view Key, std::string_view DefaultValue) const {
        return GetItem(Section, Key, DefaultValue);
    }

    // Files above this size are refused unread (TooLarge): a band plan is a few kilobytes, and
    // one of gigabytes would hold the start and the exit for many seconds.
    static constexpr uintmax_t MaxFileBytes = 16u << 20;

    FileState State() const { return LastState; }
    const std::error_code& Error() const { return LastError; }  // why a file was Unreadable
    size_t SectionCount() const { return SectionIndex.empty() ? 0 : SectionIndex.size() - 1; }

    uintmax_t FileBytes() const { return LastSize; }  // the size of a file refused as TooLarge

private:
    struct Entry {
        std::string Name;   // ASCII letters lowered
        std::string Value;  // empty for a header
    };
    std::vector<Entry> Entries;        // the headers and key lines, in file order
    std::vector<size_t> SectionIndex;  // the headers' entries, then the end marker
    FileState LastState = FileState::Missing;
    std::error_code LastError;
    uintmax_t LastSize = 0;
    // Consecutive reads mostly ask for the same section.
    mutable std::string CachedSection;
    mutable size_t CachedHeader = 0;
    mutable bool CacheValid = false;
};
