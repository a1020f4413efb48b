#pragma once
// The per-user settings store: text values by application, section and key, kept in one
// INI file per application, "<App>.ini" in SettingsDir(), that a person can read and edit.
// Section and key names match without regard to letter case. Callers store numbers as
// decimal text and Booleans as "True"/"False". GUI thread only.
//
// Every save rewrites the file atomically, so a crash or kill at any moment leaves the
// old or the new complete file. A value with blanks at either end, or one that starts and
// ends with a double quote, is written inside an extra pair of double quotes so that it
// reads back exactly; a value stored in quotes by hand reads back without them.
#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

// $ORVIKSDR_CONFIG_DIR when set, else $XDG_CONFIG_HOME/OrvikSDR, else ~/.config/OrvikSDR.
// Created by the first save.
std::filesystem::path SettingsDir();

// The stored value, or Default when the key (or its section, or the file) is missing.
std::string GetSetting(std::string_view App, std::string_view Section, std::string_view Key,
                       std::string_view Default);

// False when the value could not be stored: the file or its folder cannot be written or
// read, or a name or the value cannot be kept on one line (line breaks, "]" in a section,
// "=" in a key, an empty name). Memory and file then still agree on the old value.
// Saving the value already stored writes nothing.
bool SaveSetting(std::string_view App, std::string_view Section, std::string_view Key, std::string_view Value);

// Deletes one key, or with an empty Key the whole section (every copy of it).
void DeleteSetting(std::string_view App, std::string_view Section, std::string_view Key = {});

// Makes every save so far durable on the disk (the renames, too). True when it is.
bool FlushSettings();

// Forgets what was read, so the next call reads the file again.
void ReloadSettings();

}  // namespace plat
