#pragma once
// INI profile files read and written one key at a time (band plans, colour themes,
// Dream.ini, config.ini). Every call goes to the file; see IniDocument.h for the syntax.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile/IniDocument.h"

namespace plat {

// The trimmed value of Key in the first Section of File; Default when the file, the
// section or the key is missing (an empty value is returned as empty text).
std::string GetPrivateProfileString(std::string_view Section, std::string_view Key, std::string_view Default,
                                    const std::filesystem::path& File);

// Writes Key=Value into Section of File: replaces the value in place, adds the key at the
// end of its section or the section at the end of the file, or creates the file. Nothing
// else in the file changes, and the file is replaced atomically. False when the file
// cannot be written (missing folder, read-only or unreadable file, not a regular file)
// or when the names or the value cannot be stored in one line (IniDocument::CanStore);
// the file is then untouched.
bool WritePrivateProfileString(std::string_view Section, std::string_view Key, std::string_view Value,
                               const std::filesystem::path& File);

// Every section name in File, and the key names of its first Section; empty when missing.
std::vector<std::string> GetPrivateProfileSectionNames(const std::filesystem::path& File);
std::vector<std::string> GetPrivateProfileKeyNames(std::string_view Section, const std::filesystem::path& File);

}  // namespace plat
