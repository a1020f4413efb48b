#pragma once
// One running copy of the program per user: an flock()ed lock file named after the program.
// The kernel drops the lock when the holder ends in any way, a kill -9 included, so a stale
// file never blocks the next start.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

enum class InstanceLock {
    Acquired,        // this process is the only one
    AlreadyRunning,  // another process holds the lock
    Unavailable,     // no lock could be made (no usable folder); the check cannot be made
};

class SingleInstance {
public:
    SingleInstance() = default;
    ~SingleInstance();  // releases the lock
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // nullptr when another process holds the lock; otherwise the holder, to be kept for the
    // whole run. When no lock can be made at all the holder holds nothing (Held() false,
    // Reason() says why) and the caller decides whether to run without the check.
    static std::unique_ptr<SingleInstance> Acquire(std::string_view AppName);

    // Takes the lock "<AppName>.lock" in the lock folder (see LockFolder). Characters other
    // than letters, digits, '.', '_' and '-' in AppName become '_'. The lock is held as long
    // as the object lives.
    InstanceLock Lock(std::string_view AppName);
    bool Held() const { return Fd >= 0; }
    // Why the last Lock gave Unavailable, in words (the file or folder and the system's reason).
    const std::string& Reason() const { return Why; }
    const std::filesystem::path& LockPath() const { return Path; }
    void Release();

private:
    int Fd = -1;
    std::filesystem::path Path;
    std::string Why;
};

// $XDG_RUNTIME_DIR when it names a folder; otherwise /tmp/<AppName>-<uid>, created with mode
// 0700 and used only when it is a real folder owned by this user and closed to others.
// Empty when neither can be used.
std::filesystem::path LockFolder(std::string_view AppName);

}  // namespace plat
