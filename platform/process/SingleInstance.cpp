#include "platform/process/SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace plat {

namespace {

std::string SafeName(std::string_view AppName) {
    std::string Name(AppName);
    for (char& C : Name) {
        const bool Keep = (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') ||
                          C == '.' || C == '_' || C == '-';
        if (!Keep) C = '_';
    }
    if (Name == "." || Name == "..") Name = "_";
    return Name;
}

// A shared /tmp lets anyone create our folder name first; only a folder that is ours and
// closed to others may hold the lock, or another user could hold it for us.
bool PrivateFolderReady(const fs::path& Folder) {
    if (::mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat St{};
    if (::lstat(Folder.c_str(), &St) != 0) return false;
    if (!S_ISDIR(St.st_mode) || St.st_uid != ::geteuid()) return false;
    if ((St.st_mode & 077) != 0 && ::chmod(Folder.c_str(), 0700) != 0) return false;
    return true;
}

}  // namespace

fs::path LockFolder(std::string_view AppName) {
    if (const char* Runtime = std::getenv("XDG_RUNTIME_DIR")) {
        const fs::path Folder = Runtime;
        std::error_code Ec;
        if (Folder.is_absolute() && fs::is_directory(Folder, Ec)) return Folder;
    }
    const fs::path Folder = fs::path("/tmp") / (SafeName(AppName) + "-" + std::to_string(::geteuid()));
    return PrivateFolderReady(Folder) ? Folder : fs::path();
}

SingleInstance::~SingleInstance() { Release(); }

std::unique_ptr<SingleInstance> SingleInstance::Acquire(std::string_view AppName) {
    auto Holder = std::make_unique<SingleInstance>();
    if (Holder->Lock(AppName) == InstanceLock::AlreadyRunning) return nullptr;
    return Holder;
}

InstanceLock SingleInstance::Lock(std::string_view AppName) {
    if (Held()) return InstanceLock::Acquired;
    Why.clear();
    if (AppName.empty()) {
        Why = "no program name to name the lock after";
        return InstanceLock::Unavailable;
    }
    const fs::path Folder = LockFolder(AppName);
    if (Folder.empty()) {
        Why = "no folder for the lock file: XDG_RUNTIME_DIR names none, and " +
              (fs::path("/tmp") / (SafeName(AppName) + "-" + std::to_string(::geteuid()))).string() +
              " cannot be used (it must be a folder of this user, closed to others)";
        return InstanceLock::Unavailable;
    }
    const fs::path File = Folder / (SafeName(AppName) + ".lock");

    // Close-on-exec: a DRM decoder started by us must not inherit the lock and keep it
    // after we have gone.
    const int NewFd = ::open(File.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (NewFd < 0) {
        Why = File.string() + ": " + std::strerror(errno);
        return InstanceLock::Unavailable;
    }
    int Result;
    do {
        Result = ::flock(NewFd, LOCK_EX | LOCK_NB);
    } while (Result != 0 && errno == EINTR);
    if (Result != 0) {
        const int Error = errno;
        ::close(NewFd);
        if (Error == EWOULDBLOCK) return InstanceLock::AlreadyRunning;
        Why = File.string() + ": " + std::strerror(Error);
        return InstanceLock::Unavailable;
    }

    // The holder's id, for people looking at the file; nothing reads it back.
    const std::string PidText = std::to_string(::getpid()) + "\n";
    if (::ftruncate(NewFd, 0) == 0) {
        [[maybe_unused]] const ssize_t Written = ::write(NewFd, PidText.data(), PidText.size());
    }
    Fd = NewFd;
    Path = File;
    return InstanceLock::Acquired;
}

void SingleInstance::Release() {
    if (Fd < 0) return;
    ::close(Fd);  // closing the only descriptor drops the lock; the file stays for the next start
    Fd = -1;
    Path.clear();
}

}  // namespace plat
