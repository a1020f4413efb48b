#pragma once
// INI files read and written one key at a time (themes, Dream.ini, a preset's receiver state).
#include <filesystem>
#include <string>
#include <string_view>

namespace modIniFiles {

// Writes the key into the file, creating file and section as needed. A refused write shows
// "ProfileSaveItem: ", the error number, a blank and the error text, and returns false.
bool ProfileSaveItem(std::string_view Section, std::string_view Key, std::string_view Value,
                     const std::filesystem::path& File);

// The key's value (at most 2047 characters), empty text for an empty value, Default when the
// file, the section or the key is missing. The file's parsed text is kept while its size,
// time and identity stay the same, so a run of reads parses it once.
std::string ProfileGetItem(std::string_view Section, std::string_view Key, std::string_view Default,
                           const std::filesystem::path& File);

}  // namespace modIniFiles
