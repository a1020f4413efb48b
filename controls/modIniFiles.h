#pragma once
// INI files of the program's own (band plans, Dream.ini): one key written in place.
#include <filesystem>
#include <string_view>

namespace modIniFiles {

// Writes the key into the file, creating file and section as needed. A failure shows
// "ProfileSaveItem: ", the error number, a blank and the error text, and returns false.
bool ProfileSaveItem(std::string_view Section, std::string_view Key, std::string_view Value,
                     const std::filesystem::path& File);

}  // namespace modIniFiles
