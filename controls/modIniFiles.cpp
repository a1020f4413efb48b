/*
 * Passes single-key reads and writes to the profile layer and keeps the last file read in parsed
 * form. A read compares path and file stamp with the kept copy, parses again on a difference, and
 * answers from the parsed document. A write leaves that copy alone and relies on the changed stamp
 * to make the next read parse the file again.
 */
#include "controls/modIniFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "controls/clsINIFile.h"
#include "platform/profile/AtomicFile.h"
#include "platform/profile/IniDocument.h"
#include "platform/profile/Profile.h"
#include "platform/ui/MsgBox.h"

namespace modIniFiles {
namespace {

constexpr size_t MaxValueLength = 2047;  // the profile reader's buffer less its terminator

struct ParsedFile {
    std::filesystem::path Path;
    struct stat Stamp {};
    plat::IniDocument Doc;
    bool Valid = false;
};

// Device and inode tell a file renamed over the old one; the change time tells an edit that kept
// size and modification time.
bool SameStamp(const struct stat& A, const struct stat& B) {
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino && A.st_size == B.st_size &&
           A.st_mtim.tv_sec == B.st_mtim.tv_sec && A.st_mtim.tv_nsec == B.st_mtim.tv_nsec &&
           A.st_ctim.tv_sec == B.st_ctim.tv_sec && A.st_ctim.tv_nsec == B.st_ctim.tv_nsec;
}

}  // namespace

bool ProfileSaveItem(std::string_view Section, std::string_view Key, std::string_view Value,
                     const std::filesystem::path& File) {
    errno = 0;
    if (plat::WritePrivateProfileString(Section, Key, Value, File)) return true;
    // A failure that left errno at 0 is reported as EIO, so the message has an error text.
    const int Error = errno != 0 ? errno : EIO;
    ui::MsgBox("ProfileSaveItem: " + std::to_string(Error) + " " + std::strerror(Error), ui::vbOKOnly | ui::vbExclamation);
    return false;
}

std::string ProfileGetItem(std::string_view Section, std::string_view Key, std::string_view Default,
                           const std::filesystem::path& File) {
    static ParsedFile Last;
    struct stat Now {};
    std::string Value;
    if (::stat(File.c_str(), &Now) != 0 || !S_ISREG(Now.st_mode)) {
        Value = plat::GetPrivateProfileString(Section, Key, Default, File);
    } else if (static_cast<uintmax_t>(Now.st_size) > clsINIFile::MaxFileBytes) {
        Value = std::string(Default);  // no plan is that large: never read whole
    } else {
        if (!Last.Valid || Last.Path != File || !SameStamp(Last.Stamp, Now)) {
            std::string Text;
            std::error_code Ec;
            Last.Valid = plat::ReadWholeFile(File, Text, Ec, clsINIFile::MaxFileBytes);
            Last.Path = File;
            // Taken before the read, so a change made during it shows as a new stamp on the next
            // call.
            Last.Stamp = Now;
            Last.Doc = plat::IniDocument(Last.Valid ? Text : std::string());
        }
        Value = Last.Doc.Get(Section, Key, Default);
    }
    if (Value.size() > MaxValueLength) Value.resize(MaxValueLength);
    return Value;
}

}  // namespace modIniFiles
