#pragma once
// Whole-file reads and crash-safe whole-file replacement for the small text files the
// program keeps (INI profiles, the settings store).
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace plat {

// Reads the whole file into Text. False with Ec set when it is missing
// (std::errc::no_such_file_or_directory), a folder, or unreadable.
bool ReadWholeFile(const std::filesystem::path& File, std::string& Text, std::error_code& Ec);

// Replaces File with Text: writes a temporary file in the same folder, flushes it to the
// disk and renames it over File, so a crash at any moment leaves either the old or the new
// complete file. An existing file keeps its permission bits, a new one gets 0666 less the
// umask; a symbolic link is followed and its target replaced. The folder must exist.
// With DurableRename the folder is flushed too; otherwise call SyncFolder later (until
// then a power cut may bring back the old file, never a damaged one). False when the file
// could not be replaced; it is then untouched and no temporary file is left behind.
bool WriteFileAtomically(const std::filesystem::path& File, std::string_view Text, bool DurableRename);

// Flushes a folder's entries (renames into it) to the disk.
bool SyncFolder(const std::filesystem::path& Folder);

}  // namespace plat
