#pragma once
// Other processes: the list of running programs, and the child processes this program starts
// (the DRM decoder). Only children started here are ever signalled.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// One running process as /proc shows it. Each name is a bare file name, without folder.
struct ProcessEntry {
    int32_t Pid = 0;
    std::string Comm;       // /proc/<pid>/comm: the kernel keeps at most 15 characters
    std::string ExeName;    // file name of /proc/<pid>/exe; empty when not ours to read
    std::string Argv0Name;  // file name of argv[0] in /proc/<pid>/cmdline, '/' or '\' separated
};

// The running processes (zombies left out). False when /proc cannot be read.
bool TakeProcessSnapshot(std::vector<ProcessEntry>& Entries);

// Executable names compared without regard to ASCII letter case, a trailing ".exe" on either
// side ignored: "DREAM.exe" names the process "dream". An empty name matches nothing.
bool SameExecutableName(std::string_view A, std::string_view B);

// True when one of the entry's names (Comm, ExeName or Argv0Name) is ExeName.
bool EntryHasName(const ProcessEntry& Entry, std::string_view ExeName);

// 1 when a running process has that executable name, 0 when none has, -1 when the process
// list cannot be taken.
int IsProcessRunning(std::string_view ExeName);

// Test seam: read the process list from another folder laid out like /proc; empty restores /proc.
void SetProcRoot(const std::filesystem::path& Root);

// Starts Path with the arguments (argv[0] is Path) without a shell, in its own process group
// so a terminal's Ctrl+C reaches this program only. Returns the process id, or -1 when the
// program cannot be started; Why then gets the reason in words ("no such file", "is not
// executable", ...). The child is remembered until it has ended and been reaped.
int32_t StartProcess(const std::string& Path, const std::vector<std::string>& Args, std::string* Why = nullptr);

// True when Pid is a child started by StartProcess that has not ended. A child that has
// ended is reaped here and forgotten.
bool IsLiveChild(int32_t Pid);

// The children started by StartProcess that are still running, oldest first.
std::vector<int32_t> LiveChildren();

// Asks a child started by StartProcess to end (SIGTERM) and returns without waiting.
// Nothing is sent, and false returned, for pid <= 0, for a process this program did not start,
// and for a child that has already ended: a reaped id may belong to someone else by now.
bool RequestCloseChild(int32_t Pid);

// Reaps the children that have ended, so none lingers as a zombie.
void ReapChildren();

}  // namespace plat
