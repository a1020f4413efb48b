/*
 * Reads whole files with a size limit and replaces files by way of a temporary one in the target's
 * own folder, because a rename swaps a file in one step only within one file system. A replacement
 * runs in a fixed order: create the temporary file, write it, flush it, close it, rename it, then
 * flush the folder if asked. Temporary names carry the process id and a counter, which keeps
 * writers apart and later lets the cleanup tell whether the writer still runs. Moving a file tries
 * a plain rename first and copies only when the two paths lie on different file systems.
 */
#include "platform/profile/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace plat {
namespace {

// Reads errno, so it has to be called before any other system call, close included, can overwrite
// it.
std::error_code LastError() { return {errno, std::generic_category()}; }

// A single write may take only part of the text, so P and Left move on by what was accepted until
// nothing is left. A call interrupted before it wrote anything is repeated. Empty text succeeds
// without a write.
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

// A bare name such as "settings.ini" has an empty parent path, which cannot be opened as a folder;
// "." stands for the same place.
std::filesystem::path FolderOf(const std::filesystem::path& File) {
    std::filesystem::path Folder = File.parent_path();
    return Folder.empty() ? std::filesystem::path(".") : Folder;
}

}  // namespace

bool ReadWholeFile(const std::filesystem::path& File, std::string& Text, std::error_code& Ec, uintmax_t MaxBytes) {
    Text.clear();
    Ec.clear();
    // Non-blocking: opening a FIFO without a writer would otherwise wait for one for ever.
    const int Fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0) {
        Ec = LastError();
        return false;
    }
    struct stat St {};
    if (::fstat(Fd, &St) != 0) {
        Ec = LastError();
        ::close(Fd);
        return false;
    }
    // The type is checked on the open descriptor and not on the path, so it holds for the very
    // file that is read below.
    if (!S_ISREG(St.st_mode)) {
        Ec = std::make_error_code(S_ISDIR(St.st_mode) ? std::errc::is_a_directory : std::errc::not_supported);
        ::close(Fd);
        return false;
    }
    // Used both before and during reading, so it also drops whatever Text has gathered by then.
    const auto TooLarge = [&] {
        Ec = std::make_error_code(std::errc::file_too_large);
        ::close(Fd);
        Text.clear();
        return false;
    };
    // Refuses by the reported size before anything is read. The loop below counts again, since the
    // size may be out of date or reported as 0, as for files under /proc.
    if (static_cast<uintmax_t>(St.st_size) > MaxBytes) return TooLarge();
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
        if (Text.size() + static_cast<size_t>(N) > MaxBytes) return TooLarge();  // grown while read
        Text.append(Buffer, static_cast<size_t>(N));
    }
    ::close(Fd);
    return true;
}

std::string FileErrorText(const std::error_code& Ec) {
    // The type checks in this file set these two codes themselves; the system's own wording for
    // them would not tell the user what is wrong with the path.
    if (Ec == std::errc::not_supported) return "not a regular file";
    if (Ec == std::errc::is_a_directory) return "it is a folder";
    return Ec.message();
}

bool SyncFolder(const std::filesystem::path& Folder) {
    const int Fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0) return false;
    // Some file systems cannot sync a folder at all; there is nothing more to do then.
    const bool Ok = ::fsync(Fd) == 0 || errno == EINVAL;
    ::close(Fd);
    return Ok;
}

bool WriteFileAtomically(const std::filesystem::path& Requested, std::string_view Text, bool DurableRename,
                         std::error_code* Error) {
    std::error_code Ignored;
    // Callers may pass no Error; the code below then writes to a local one and needs no null
    // checks.
    std::error_code& Why = Error ? *Error : Ignored;
    Why.clear();
    if (Requested.empty() || !Requested.has_filename()) {
        Why = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    // A linked file is updated where it lives; renaming over the link would cut it.
    std::filesystem::path File = Requested;
    std::error_code Ec;
    if (std::filesystem::is_symlink(Requested, Ec)) {
        std::filesystem::path Target = std::filesystem::canonical(Requested, Ec);
        if (!Ec) File = std::move(Target);
    }
    const std::filesystem::path Folder = FolderOf(File);

    struct stat Old {};
    // Old serves twice: it turns away folders and devices before anything is created, and its
    // permission bits are copied to the new file below.
    const bool HadFile = ::stat(File.c_str(), &Old) == 0;
    if (HadFile && !S_ISREG(Old.st_mode)) {
        Why = std::make_error_code(S_ISDIR(Old.st_mode) ? std::errc::is_a_directory : std::errc::not_supported);
        return false;
    }

    // Unique per process and call; O_EXCL keeps us off anybody else's file.
    static std::atomic<unsigned> Counter{0};
    std::filesystem::path Temp;
    int Fd = -1;
    // A name already taken, perhaps left by a dead process that had the same id, moves on to the
    // next counter value. Any other error ends the search at once, as another name would not help.
    // For settings.ini, process 812 and counter 3 the name is ".settings.ini.tmp.812.3".
    for (int Attempt = 0; Attempt < 100 && Fd < 0; ++Attempt) {
        Temp = Folder / ("." + File.filename().string() + ".tmp." + std::to_string(::getpid()) + "." +
                         std::to_string(Counter++));
        Fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Fd < 0 && errno != EEXIST) {
            Why = LastError();
            return false;
        }
    }
    if (Fd < 0) {
        Why = std::make_error_code(std::errc::file_exists);
        return false;
    }

    // Keeps the reason of the first failed step. It reads errno, so the system call has to be its
    // argument, with nothing in between.
    const auto Step = [&Why](bool Done) {
        if (!Done && !Why) Why = LastError();
        return Done;
    };
    bool Ok = true;
    // The umask has already cut the mode given to open; fchmod is not subject to it, so the old
    // bits arrive whole.
    if (HadFile) Ok = Step(::fchmod(Fd, Old.st_mode & 07777) == 0);
    Ok = Ok && Step(WriteAll(Fd, Text));
    // Without the data on disk before the rename, a power cut could leave an empty file.
    Ok = Ok && Step(::fsync(Fd) == 0);
    // Step stands before Ok so that the descriptor is closed after a failed write too. A failed
    // close also counts, since some file systems report write errors only there.
    Ok = Step(::close(Fd) == 0) && Ok;
    Ok = Ok && Step(::rename(Temp.c_str(), File.c_str()) == 0);
    // Why is already set here, so the unlink may change errno freely.
    if (!Ok) {
        ::unlink(Temp.c_str());
        return false;
    }
    // The new file is in place; a failed folder sync only leaves the rename less durable.
    if (DurableRename) SyncFolder(Folder);
    return true;
}

// Works from names alone: the prefix picks out temporaries of this file, and the digits after it
// name the process that made them. For ".settings.ini.tmp.812.3" the rest is "812.3", so process
// 812 is asked about. A folder that cannot be listed ends the loop with the number removed so far.
int RemoveStaleTemporaries(const std::filesystem::path& File) {
    const std::string Prefix = "." + File.filename().string() + ".tmp.";
    int Removed = 0;
    std::error_code Ec;
    for (std::filesystem::directory_iterator It(FolderOf(File), Ec), End; !Ec && It != End; It.increment(Ec)) {
        const std::string Name = It->path().filename().string();
        if (Name.compare(0, Prefix.size(), Prefix) != 0) continue;
        // ".<name>.tmp.<pid>.<counter>": a writer that still runs may be about to rename it.
        const std::string Rest = Name.substr(Prefix.size());
        const size_t Dot = Rest.find('.');
        // Both parts must be digits with a dot between them; a name of another shape is left
        // alone.
        if (Dot == 0 || Dot == std::string::npos ||
            Rest.find_first_not_of("0123456789") != Dot || Rest.find_first_not_of("0123456789", Dot + 1) != std::string::npos)
            continue;
        const long Pid = std::strtol(Rest.substr(0, Dot).c_str(), nullptr, 10);
        // Our own files are skipped, since another thread may be in the middle of a replacement.
        if (Pid <= 0 || Pid == ::getpid()) continue;
        // Signal 0 delivers nothing and only tests whether the process exists. ESRCH alone proves
        // that it is gone; a refusal such as EPERM means that it runs under another user.
        if (::kill(static_cast<pid_t>(Pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code RemoveEc;
        std::error_code TypeEc;
        if (It->is_regular_file(TypeEc) && std::filesystem::remove(It->path(), RemoveEc)) ++Removed;
    }
    return Removed;
}

}  // namespace plat

namespace plat {

bool MoveFileReplacing(const std::filesystem::path& From, const std::filesystem::path& To, std::error_code* Error) {
    std::error_code Ignored;
    std::error_code& Why = Error ? *Error : Ignored;
    Why.clear();
    struct stat Src {};
    if (::stat(From.c_str(), &Src) != 0) {
        Why = LastError();
        return false;
    }
    // A plain rename would move a folder just as well, so anything but a regular file is turned
    // away first.
    if (!S_ISREG(Src.st_mode)) {
        Why = std::make_error_code(S_ISDIR(Src.st_mode) ? std::errc::is_a_directory : std::errc::not_supported);
        return false;
    }
    const std::filesystem::path Folder = FolderOf(To);
    if (::rename(From.c_str(), To.c_str()) == 0) {
        SyncFolder(Folder);
        return true;
    }
    // EXDEV means that the paths lie on different file systems, the one case in which copying can
    // do what rename could not.
    if (errno != EXDEV) {
        Why = LastError();
        return false;
    }
    // Another file system: a full copy beside the target first, so the target is replaced in one step.
    const int In = ::open(From.c_str(), O_RDONLY | O_CLOEXEC);
    if (In < 0) {
        Why = LastError();
        return false;
    }
    static std::atomic<unsigned> Counter{0};
    std::filesystem::path Temp;
    int Out = -1;
    for (int Attempt = 0; Attempt < 100 && Out < 0; ++Attempt) {
        // The ".move." part keeps these names apart from those of WriteFileAtomically, which has a
        // counter of its own.
        Temp = Folder / ("." + To.filename().string() + ".move." + std::to_string(::getpid()) + "." +
                         std::to_string(Counter++));
        Out = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Src.st_mode & 0666);
        if (Out < 0 && errno != EEXIST) break;
    }
    if (Out < 0) {
        Why = errno == EEXIST ? std::make_error_code(std::errc::file_exists) : LastError();
        ::close(In);
        return false;
    }
    const auto Step = [&Why](bool Done) {
        if (!Done && !Why) Why = LastError();
        return Done;
    };
    bool Ok = true;
    std::string Buffer(1 << 20, '\0');
    while (Ok) {
        const ssize_t N = ::read(In, Buffer.data(), Buffer.size());
        if (N < 0 && errno == EINTR) continue;
        if (!Step(N >= 0)) break;
        if (N == 0) break;
        Ok = Step(WriteAll(Out, std::string_view(Buffer.data(), static_cast<size_t>(N))));
    }
    ::close(In);
    Ok = Ok && Step(::fsync(Out) == 0);
    // Closed whatever happened before, as in WriteFileAtomically.
    Ok = Step(::close(Out) == 0) && Ok;
    Ok = Ok && Step(::rename(Temp.c_str(), To.c_str()) == 0);
    if (!Ok) {
        ::unlink(Temp.c_str());
        return false;
    }
    // The new name is flushed before the source goes, so that a power cut is less likely to find
    // neither.
    SyncFolder(Folder);
    ::unlink(From.c_str());  // the copy is safe in place; a source left behind loses nothing
    return true;
}

}  // namespace plat
