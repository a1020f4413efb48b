#pragma once
// Runs the whole program headless as a child process in a sandbox of temporary folders:
// program folder, settings, runtime (single-instance lock) and data folders of its own.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/TestSupport.h"

namespace testsupport {

class ProgramSandbox {
public:
    // The settings store starts with a receiver model that needs no hardware.
    ProgramSandbox();

    const std::filesystem::path& ProgramDir() const { return Program.Path(); }
    const std::filesystem::path& ConfigDir() const { return Config.Path(); }
    const std::filesystem::path& RuntimeDir() const { return Runtime.Path(); }
    std::filesystem::path MsgBoxLog() const { return Scratch / "msgbox.log"; }
    // What the program wrote to stderr (every run appends).
    std::filesystem::path StderrLog() const { return Scratch / "stderr.log"; }
    std::filesystem::path ScratchDir() const { return Scratch.Path(); }

    // Copies the built numeric library into the program folder.
    void AddDspLibrary();
    // Copies the shipped band plan into the program folder under the given name.
    void AddBandPlan(const std::string& FileName);
    // Copies a file into the program folder under the given name.
    void AddFile(const std::filesystem::path& From, const std::string& FileName);

    // Message-box answers consumed in order ("yes,no,ok").
    std::string MsgBoxAnswers;
    // False: no answer script at all, so a box waits for a person (offscreen: for ever).
    bool ScriptedBoxes = true;
    // "NAME=value" entries set over the sandbox's own (e.g. QT_QPA_PLATFORM=xcb).
    std::vector<std::string> ExtraEnv;
    // Another build of the program to start (a test driver); empty: the program itself.
    std::filesystem::path Executable;

    // Starts the program; returns its pid (or -1).
    pid_t Start(const std::vector<std::string>& Args = {});

private:
    TempDir Program{"orvik-prog"};
    TempDir Config{"orvik-cfg"};
    TempDir Runtime{"orvik-run"};
    TempDir Scratch{"orvik-scratch"};
};

// Waits for the child; its exit code, 128 + signal when killed, nullopt on time-out.
std::optional<int> WaitForExit(pid_t Pid, std::chrono::milliseconds Timeout);
// True while the child has not exited (without reaping it).
bool IsRunning(pid_t Pid);
// Kills and reaps a child that a failed test left behind.
void KillAndReap(pid_t Pid);

// Polls the condition every 20 ms until it holds or the time is up; its last answer.
bool WaitFor(const std::function<bool()>& Condition, std::chrono::milliseconds Timeout);

// Path of the program's executable in the build.
std::filesystem::path ProgramExecutable();

}  // namespace testsupport
