#pragma once
// The per-user settings store: text values by application, section and key, kept in one
// INI file per application, "<App>.ini" in SettingsDir(), that a person can read and edit.
// Section and key names match without regard to letter case. Callers store numbers as
// decimal text and Booleans as "True"/"False". GUI thread only.
//
// Every write replaces the file atomically, so a crash or kill at any moment leaves the
// old or the new complete file. Saves either write at once or are collected in memory and
// written together (SetSettingsWriteDelay). A value with blanks at either end, or one that starts and
// ends with a double quote, is written inside an extra pair of double quotes so that it
// reads back exactly; a value stored in quotes by hand reads back without them.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// $ORVIKSDR_CONFIG_DIR when set, else $XDG_CONFIG_HOME/OrvikSDR, else ~/.config/OrvikSDR.
// Created by the first save.
std::filesystem::path SettingsDir();

// The stored value, or Default when the key (or its section, or the file) is missing.
std::string GetSetting(std::string_view App, std::string_view Section, std::string_view Key,
                       std::string_view Default);

// False when the value could not be stored: the file could not be read (it is then never
// overwritten), or a name or the value cannot be kept on one line (line breaks, "]" in a
// section, "=" in a key, an empty name); writing at once, also when the file or its folder
// cannot be written, and memory and file then still agree on the old value. A collected
// save that later fails to reach the disk stays in memory (SettingsSaveProblem tells).
// Saving the value already stored writes nothing.
bool SaveSetting(std::string_view App, std::string_view Section, std::string_view Key, std::string_view Value);

// Deletes one key, or with an empty Key the whole section (every copy of it).
void DeleteSetting(std::string_view App, std::string_view Section, std::string_view Key = {});

// Zero (the start): every save and delete replaces the file at once. Otherwise they are
// collected in memory and written in one replacement per file by WriteDueSettings, once the
// oldest collected change is Delay old, or by FlushSettings. Edits made to the file by hand
// meanwhile are kept: the collected changes are applied to the file as it is at the write.
void SetSettingsWriteDelay(std::chrono::milliseconds Delay);

// Writes the collected changes that have waited their delay. False when a write failed.
bool WriteDueSettings();

// Writes every collected change, then makes every write so far durable on the disk (the
// renames, too). True when it is.
bool FlushSettings();

// Forgets what was read and what was collected, so the next call reads the file again.
void ReloadSettings();

// The first change of this run that could not be stored: the file, and the reason as the
// system gives it ("Permission denied", "No space left on device", "not a regular file").
// The file keeps what it held before. A write that succeeds later clears nothing: the
// changes of the failed write may be gone (writing at once) or late.
struct SettingsProblem {
    std::filesystem::path File;
    std::string Reason;
};
std::optional<SettingsProblem> SettingsSaveProblem();
void ClearSettingsSaveProblem();

// A settings file that exists but cannot be read (a folder, a FIFO, a device, no
// permission) is left as it is and the program runs on defaults; each such file is told
// once per run on stderr and to this hook (the trace log). Notices given before a hook is
// installed reach it when it is installed.
void SetSettingsNoticeHook(std::function<void(const std::string&)> Hook);

}  // namespace plat
