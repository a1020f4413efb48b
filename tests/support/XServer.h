#pragma once
// A private X server (Xvfb) on a free display, for tests of windows as users see them, and
// optionally a window manager on it, which decides about activation and stacking as a
// desktop does. Display is empty when Xvfb is not installed or did not start.
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// Runs a program with its standard output into Out (stdin on /dev/null, stderr too or, with
// ErrorsToo, into Out as well); its pid, or -1.
pid_t Spawn(const std::vector<std::string>& Args, const std::filesystem::path& Out, bool ErrorsToo = false);
// SIGTERM, then SIGKILL after five seconds; reaps it. Harmless for -1.
void EndChild(pid_t Pid);

class XServer {
public:
    explicit XServer(bool WithWindowManager = false);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    std::string Display;          // ":N"
    bool WindowManager = false;   // a window manager runs and manages the display
    std::string Why;              // why the server or the manager is missing

private:
    // One try; false when it is worth another.
    bool Start(bool WithWindowManager);
    pid_t ServerPid = -1, ManagerPid = -1;
};

}  // namespace testsupport
