#pragma once
// Runs a check in a forked child, for what must not touch the test process itself (its nice
// level, its user id, its locks). The child's exit code is the check's result.
#include <csignal>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace proctest {

// Exit code of Body run in a child; -1 when the child did not exit normally.
inline int RunInChild(const std::function<int()>& Body) {
    const pid_t Pid = ::fork();
    if (Pid == 0) ::_exit(Body());
    if (Pid < 0) return -1;
    int Status = 0;
    while (::waitpid(Pid, &Status, 0) < 0) {
    }
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

// Root passes every permission check; a child drops to "nobody" to see what a user sees.
inline constexpr uid_t NobodyId = 65534;
inline bool DropToNobody() {
    if (::geteuid() != 0) return true;
    return ::setgroups(0, nullptr) == 0 && ::setresgid(NobodyId, NobodyId, NobodyId) == 0 &&
           ::setresuid(NobodyId, NobodyId, NobodyId) == 0;
}

}  // namespace proctest
