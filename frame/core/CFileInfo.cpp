/*
 * Keeps a snapshot of one file's directory entry and formats dates and sizes for display. Setting
 * the path and each setter lead to Refresh, whose single read fills the fields, so the getters
 * give the state at that moment and not the present one. A setter puts the new value in its field,
 * tries to write what can be written if the last read found the file, and the re-read then
 * replaces the field with what the file system kept. Write errors are not reported and show only
 * in the value read back.
 */
#include "frame/core/CFileInfo.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "frame/core/Format.h"

namespace fs = std::filesystem;

namespace {

// Full paths live in a buffer of 260 characters with its terminating zero.
constexpr size_t MaxPath = 260;

bool ExpandFullPath(std::string_view Name, std::string& Out) {
    if (Name.empty()) return false;
    std::error_code Ec;
    const fs::path Full = fs::absolute(fs::path(Name), Ec);
    if (Ec) return false;
    // Resolves "." and ".." in the text alone, so symbolic links in the path are not followed.
    std::string Text = Full.lexically_normal().string();
    // The limit counts the closing zero: 259 characters pass, 260 are refused and Out stays
    // untouched.
    if (Text.size() >= MaxPath) return false;
    Out = std::move(Text);
    return true;
}

// Works byte by byte and keeps the length, which Refresh relies on when it cuts ShortFolder from
// ShortFull.
std::string Upper(std::string Text) {
    std::transform(Text.begin(), Text.end(), Text.begin(),
                   [](unsigned char C) { return static_cast<char>(std::toupper(C)); });
    return Text;
}

CFileInfo::Date ToDate(const struct statx_timestamp& T) {
    using namespace std::chrono;
    return system_clock::from_time_t(static_cast<time_t>(T.tv_sec)) +
           duration_cast<system_clock::duration>(nanoseconds(T.tv_nsec));
}

struct timespec ToTimespec(CFileInfo::Date When) {
    using namespace std::chrono;
    // Division rounds towards zero, so times before 1970 give a negative remainder, which the
    // system call does not accept. For -1.5 s it yields -1 and -500000000, corrected below to -2
    // and 500000000.
    const auto Ns = duration_cast<nanoseconds>(When.time_since_epoch()).count();
    struct timespec T {};
    T.tv_sec = static_cast<time_t>(Ns / 1000000000);
    T.tv_nsec = static_cast<long>(Ns % 1000000000);
    if (T.tv_nsec < 0) {
        T.tv_nsec += 1000000000;
        --T.tv_sec;
    }
    return T;
}

// Writes one of the two times the file system lets us set; the other is left alone.
void WriteTime(const std::string& File, bool Access, CFileInfo::Date When) {
    // Entry 0 is the access time and entry 1 the modification time. Both start as "omit", then the
    // one wanted is overwritten.
    struct timespec Times[2];
    Times[0].tv_nsec = UTIME_OMIT;
    Times[1].tv_nsec = UTIME_OMIT;
    Times[Access ? 0 : 1] = ToTimespec(When);
    ::utimensat(AT_FDCWD, File.c_str(), Times, 0);
}

}  // namespace

void CFileInfo::FullPathName(std::string_view NewName) {
    std::string Full;
    if (!ExpandFullPath(NewName, Full)) return;
    FullPath = std::move(Full);
    Refresh();
}

// The first statx follows a symbolic link; the second describes the link itself, so a link whose
// target is gone still counts as existing.
void CFileInfo::Refresh() {
    const fs::path Path(FullPath);
    struct statx S {};
    const unsigned Wanted = STATX_BASIC_STATS | STATX_BTIME;
    // A path naming a folder with a trailing "/" names no directory entry.
    if (FullPath.empty() || !Path.has_filename() ||
        (::statx(AT_FDCWD, FullPath.c_str(), AT_STATX_SYNC_AS_STAT, Wanted, &S) != 0 &&
         ::statx(AT_FDCWD, FullPath.c_str(), AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, Wanted, &S) != 0)) {
        // Only Exists changes here, so the other fields keep their earlier values.
        Exists = false;
        return;
    }
    Exists = true;
    FolderExists = true;

    const bool IsFolder = S_ISDIR(S.stx_mode);
    const bool IsRegular = S_ISREG(S.stx_mode);
    const uint64_t Size = IsRegular ? S.stx_size : 0;
    // The 64-bit size is split in two: 5368709120 bytes give SizeHigh 1 and SizeLow 1073741824.
    SizeLow = static_cast<uint32_t>(Size & 0xFFFFFFFF);
    SizeHigh = static_cast<uint32_t>(Size >> 32);
    // Space taken on disk, which is less than the size only for sparse files.
    const uint64_t OnDisk = IsRegular ? std::min<uint64_t>(Size, S.stx_blocks * 512) : 0;
    // Blocks count 512 bytes each. A 10-byte file in 8 blocks takes 4096 bytes, but the minimum
    // above reports 10.
    CompressedLow = static_cast<uint32_t>(OnDisk & 0xFFFFFFFF);
    CompressedHigh = static_cast<uint32_t>(OnDisk >> 32);

    Name = Path.filename().string();
    Attrs = 0;
    // Looks at the owner's permission bit alone, not at whether the current user may write.
    if (!(S.stx_mode & S_IWUSR)) Attrs |= AttrReadOnly;
    if (Name.starts_with('.')) Attrs |= AttrHidden;
    if (IsFolder) Attrs |= AttrDirectory;
    else if (!IsRegular) Attrs |= AttrSystem;
    if (Attrs == 0) Attrs = AttrNormal;

    Modified = ToDate(S.stx_mtime);
    Accessed = ToDate(S.stx_atime);
    Created = (S.stx_mask & STATX_BTIME) ? ToDate(S.stx_btime) : Modified;

    // The parent of "/a" is "/", which already ends in a slash; other parents such as "/usr" need
    // one added, since FullPath is rebuilt by plain joining.
    Folder = Path.parent_path().string();
    if (Folder.empty() || Folder.back() != '/') Folder += '/';
    FullPath = Folder + Name;
    // The last point counts: "a.tar.gz" gives "gz", and ".profile" gives "profile".
    const size_t Dot = Name.rfind('.');
    Extension = Dot == std::string::npos ? std::string() : Name.substr(Dot + 1);
    Short = Upper(Name);
    ShortFull = FullPath;
    ShortFolder = ShortFull.substr(0, ShortFull.size() - Short.size());
    Display = Name;
    if (IsFolder) {
        Type = "File folder";
    } else {
        Type = Upper(Extension) + " File";
        // Without an extension the text is " File"; this removes the leading space.
        Type.erase(0, Type.find_first_not_of(' '));
    }
}

// Compares with the cached bits, so an unchanged value never reaches the disk. If the file exists,
// Refresh works the bits out anew and drops those that could not be stored.
void CFileInfo::Attributes(uint32_t Value) {
    if (Value == Attrs) return;
    Attrs = Value;
    if (Exists) {
        std::error_code Ec;
        const fs::perms Now = fs::status(FullPath, Ec).permissions();
        if (!Ec) {
            // Setting read-only removes write permission for owner, group and others, but clearing
            // it gives it back to the owner alone: 0664 becomes 0444, then 0644.
            const bool ReadOnly = Value & AttrReadOnly;
            if (ReadOnly && (Now & fs::perms::owner_write) != fs::perms::none)
                fs::permissions(FullPath, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                fs::perm_options::remove, Ec);
            else if (!ReadOnly && (Now & fs::perms::owner_write) == fs::perms::none)
                fs::permissions(FullPath, fs::perms::owner_write, fs::perm_options::add, Ec);
        }
    }
    Refresh();
}

void CFileInfo::CreationTime(Date When) {
    // The value set lasts only while the file is missing; otherwise Refresh overwrites it.
    Created = When;  // the birth time cannot be written on Linux
    Refresh();
}

void CFileInfo::LastAccessTime(Date When) {
    Accessed = When;
    if (Exists) WriteTime(FullPath, true, When);
    Refresh();
}

void CFileInfo::ModifyTime(Date When) {
    Modified = When;
    if (Exists) WriteTime(FullPath, false, When);
    Refresh();
}

std::string CFileInfo::FormatFileDate(Date When) {
    static constexpr const char* Days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                                           "Saturday"};
    static constexpr const char* Months[] = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
    const time_t Seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::seconds>(When));
    struct tm T {};
    // A time the C library cannot convert gives an empty text.
    if (!::localtime_r(&Seconds, &T)) return {};
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int Hour12 = T.tm_hour % 12 == 0 ? 12 : T.tm_hour % 12;
    char Text[96];
    std::snprintf(Text, sizeof Text, "%s, %s %d, %d %d:%02d:%02d %s", Days[T.tm_wday], Months[T.tm_mon], T.tm_mday,
                  T.tm_year + 1900, Hour12, T.tm_min, T.tm_sec, T.tm_hour < 12 ? "AM" : "PM");
    return Text;
}

std::string CFileInfo::FormatFileSize(int64_t Size) {
    if (Size < 1024) return Format(static_cast<double>(Size), "#,##0") + " bytes";
    // The whole number of kilobytes picks unit and decimals, keeping about three digits. Megabytes
    // begin at 1000 KB, not 1024: 1,024,000 bytes have K = 1000 and show as "0.98MB (1,024,000
    // bytes)".
    const int64_t K = Size / 1024;
    const double Kb = static_cast<double>(Size) / 1024.0;
    const double Mb = static_cast<double>(Size) / 1048576.0;
    std::string Text;
    if (K <= 9) Text = Format(Kb, "0.00") + "KB";
    else if (K < 100) Text = Format(Kb, "0.0") + "KB";
    else if (K < 1000) Text = Format(Kb, "0") + "KB";
    else if (K < 10000) Text = Format(Mb, "0.00") + "MB";
    else if (K <= 99999) Text = Format(Mb, "0.0") + "MB";
    else if (K <= 999999) Text = Format(Mb, "0") + "MB";
    else Text = Format(static_cast<double>(Size) / 1073741824.0, "0.00") + "GB";
    return Text + " (" + Format(static_cast<double>(Size), "#,##0") + " bytes)";
}
