#include "platform/profile/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

bool WriteAll(int Fd, std::string_view Text) {
    const char* P = Text.data();
    size_t Left = Text.size();
    while (Left > 0) {
        const ssize_t N = ::write(Fd, P, Left);
        if (N < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        P += N;
        Left -= static_cast<size_t>(N);
    }
    return true;
}

std::filesystem::path FolderOf(const std::filesystem::path& File) {
    std::filesystem::path Folder = File.parent_path();
    return Folder.empty() ? std::filesystem::path(".") : Folder;
}

}  // namespace

bool ReadWholeFile(const std::filesystem::path& File, std::string& Text, std::error_code& Ec) {
    Text.clear();
    Ec.clear();
    const int Fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) {
        Ec = LastError();
        return false;
    }
    struct stat St {};
    if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
        Ec = S_ISDIR(St.st_mode) ? std::make_error_code(std::errc::is_a_directory) : LastError();
        ::close(Fd);
        return false;
    }
    char Buffer[16384];
    for (;;) {
        const ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
        if (N < 0) {
            if (errno == EINTR) continue;
            Ec = LastError();
            ::close(Fd);
            Text.clear();
            return false;
        }
        if (N == 0) break;
        Text.append(Buffer, static_cast<size_t>(N));
    }
    ::close(Fd);
    return true;
}

bool SyncFolder(const std::filesystem::path& Folder) {
    const int Fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0) return false;
    // Some file systems cannot sync a folder at all; there is nothing more to do then.
    const bool Ok = ::fsync(Fd) == 0 || errno == EINVAL;
    ::close(Fd);
    return Ok;
}

bool WriteFileAtomically(const std::filesystem::path& Requested, std::string_view Text, bool DurableRename) {
    if (Requested.empty() || !Requested.has_filename()) return false;
    // A linked file is updated where it lives; renaming over the link would cut it.
    std::filesystem::path File = Requested;
    std::error_code Ec;
    if (std::filesystem::is_symlink(Requested, Ec)) {
        std::filesystem::path Target = std::filesystem::canonical(Requested, Ec);
        if (!Ec) File = std::move(Target);
    }
    const std::filesystem::path Folder = FolderOf(File);

    struct stat Old {};
    const bool HadFile = ::stat(File.c_str(), &Old) == 0;
    if (HadFile && !S_ISREG(Old.st_mode)) return false;

    // Unique per process and call; O_EXCL keeps us off anybody else's file.
    static std::atomic<unsigned> Counter{0};
    std::filesystem::path Temp;
    int Fd = -1;
    for (int Attempt = 0; Attempt < 100 && Fd < 0; ++Attempt) {
        Temp = Folder / ("." + File.filename().string() + ".tmp." + std::to_string(::getpid()) + "." +
                         std::to_string(Counter++));
        Fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Fd < 0 && errno != EEXIST) return false;
    }
    if (Fd < 0) return false;

    bool Ok = true;
    if (HadFile) Ok = ::fchmod(Fd, Old.st_mode & 07777) == 0;
    Ok = Ok && WriteAll(Fd, Text);
    // Without the data on disk before the rename, a power cut could leave an empty file.
    Ok = Ok && ::fsync(Fd) == 0;
    Ok = (::close(Fd) == 0) && Ok;
    Ok = Ok && ::rename(Temp.c_str(), File.c_str()) == 0;
    if (!Ok) {
        ::unlink(Temp.c_str());
        return false;
    }
    // The new file is in place; a failed folder sync only leaves the rename less durable.
    if (DurableRename) SyncFolder(Folder);
    return true;
}

}  // namespace plat
