#pragma once
// Whole-file reads and crash-safe whole-file replacement for the small text files the
// program keeps (INI profiles, the settings store).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace plat {

// Reads the whole file into Text. False with Ec set when it is missing
// (std::errc::no_such_file_or_directory), a folder (is_a_directory), not a regular file
// (a FIFO or a device: not_supported; never waited on), or unreadable; or, with nothing
// kept in Text, when it holds more than MaxBytes (file_too_large), found before it is read.
bool ReadWholeFile(const std::filesystem::path& File, std::string& Text, std::error_code& Ec,
                   uintmax_t MaxBytes = UINTMAX_MAX);

// The reason a read or write of File failed, as a person reads it ("Permission denied",
// "not a regular file", ...).
std::string FileErrorText(const std::error_code& Ec);

// Replaces File with Text: writes a temporary file in the same folder, flushes it to the
// disk and renames it over File, so a crash at any moment leaves either the old or the new
// complete file. An existing file keeps its permission bits, a new one gets 0666 less the
// umask; a symbolic link is followed and its target replaced. The folder must exist.
// With DurableRename the folder is flushed too; otherwise call SyncFolder later (until
// then a power cut may bring back the old file, never a damaged one). False when the file
// could not be replaced; it is then untouched, no temporary file is left behind, and Error
// (when given) holds the system's reason.
bool WriteFileAtomically(const std::filesystem::path& File, std::string_view Text, bool DurableRename,
                         std::error_code* Error = nullptr);

// Removes the temporary files of File that a process killed during a replacement left in
// its folder; those of a process still running are left alone. The number removed.
int RemoveStaleTemporaries(const std::filesystem::path& File);

// Flushes a folder's entries (renames into it) to the disk.
bool SyncFolder(const std::filesystem::path& Folder);

// Moves the regular file From to To, replacing To when it exists: a rename, then the target's
// folder is synced. Across file systems the file is copied into a temporary file beside To,
// flushed, renamed over To and the folder synced; only then is From removed. To is never
// deleted first: on failure it is untouched (and From still there), no temporary file is left,
// and Error (when given) holds the system's reason.
bool MoveFileReplacing(const std::filesystem::path& From, const std::filesystem::path& To,
                       std::error_code* Error = nullptr);

}  // namespace plat
