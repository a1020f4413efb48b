#include "platform/settings/Settings.h"

#include <cstdlib>
#include <map>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/profile/AtomicFile.h"
#include "platform/profile/IniDocument.h"

namespace plat {
namespace {

// Tells whether the file changed under us (a person editing it while the program runs).
struct FileStamp {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    long long MTimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::filesystem::path& File) {
    struct stat St {};
    if (::stat(File.c_str(), &St) != 0) return {};
    return {true, St.st_dev, St.st_ino, St.st_size,
            static_cast<long long>(St.st_mtim.tv_sec) * 1000000000LL + St.st_mtim.tv_nsec};
}

struct StoreFile {
    IniDocument Doc;
    FileStamp Stamp;
    bool Readable = false;  // false: the file exists but could not be read; never overwrite it
};

// Keyed by the resolved file, so a changed ORVIKSDR_CONFIG_DIR is a different store.
std::map<std::filesystem::path, StoreFile>& Cache() {
    static std::map<std::filesystem::path, StoreFile> Files;
    return Files;
}

// Folders with renames not yet flushed to the disk.
std::set<std::filesystem::path>& UnsyncedFolders() {
    static std::set<std::filesystem::path> Folders;
    return Folders;
}

std::string EnvText(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value ? Value : "";
}

// The application name becomes a file name; it must not reach outside the folder.
bool UsableApp(std::string_view App) {
    return !App.empty() && App != "." && App != ".." && App.find_first_of(std::string_view("/\0", 2)) ==
                                                             std::string_view::npos;
}

std::filesystem::path StoreFileOf(std::string_view App) { return SettingsDir() / (std::string(App) + ".ini"); }

void Load(StoreFile& Store, const std::filesystem::path& File) {
    // Stamp first: a change made while we read makes the next save read again.
    Store.Stamp = StampOf(File);
    std::string Text;
    std::error_code Ec;
    if (ReadWholeFile(File, Text, Ec)) {
        Store.Doc.Parse(Text);
        Store.Readable = true;
    } else {
        Store.Doc = IniDocument();
        Store.Readable = Ec == std::errc::no_such_file_or_directory;
    }
}

StoreFile& ForReading(const std::filesystem::path& File) {
    auto [It, Added] = Cache().try_emplace(File);
    if (Added) Load(It->second, File);
    return It->second;
}

StoreFile& ForWriting(const std::filesystem::path& File) {
    auto [It, Added] = Cache().try_emplace(File);
    if (Added || StampOf(File) != It->second.Stamp) Load(It->second, File);
    return It->second;
}

// Writes Doc as the new file; only then does it become the cached contents.
bool Commit(StoreFile& Store, const std::filesystem::path& File, IniDocument Doc) {
    const std::filesystem::path Folder = File.parent_path();
    std::error_code Ec;
    std::filesystem::create_directories(Folder, Ec);
    if (Ec) return false;
    if (Store.Stamp.Exists && ::access(File.c_str(), W_OK) != 0) return false;
    if (!WriteFileAtomically(File, Doc.Text(), false)) return false;
    Store.Doc = std::move(Doc);
    Store.Stamp = StampOf(File);
    UnsyncedFolders().insert(Folder);
    return true;
}

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// The file's reader trims values and keeps quotes; one extra pair of quotes carries the
// values that would not survive that.
std::string StoredForm(std::string_view Value) {
    const bool Quote = !Value.empty() && (IsBlank(Value.front()) || IsBlank(Value.back()) ||
                                          (Value.size() >= 2 && Value.front() == '"' && Value.back() == '"'));
    return Quote ? "\"" + std::string(Value) + "\"" : std::string(Value);
}

std::string ValueOf(std::string Stored) {
    if (Stored.size() >= 2 && Stored.front() == '"' && Stored.back() == '"') return Stored.substr(1, Stored.size() - 2);
    return Stored;
}

}  // namespace

std::filesystem::path SettingsDir() {
    if (std::string Dir = EnvText("ORVIKSDR_CONFIG_DIR"); !Dir.empty()) return Dir;
    // A relative XDG_CONFIG_HOME is invalid and is to be ignored.
    if (std::string Xdg = EnvText("XDG_CONFIG_HOME"); !Xdg.empty() && Xdg.front() == '/')
        return std::filesystem::path(Xdg) / "OrvikSDR";
    std::string Home = EnvText("HOME");
    if (Home.empty())
        if (const passwd* Pw = ::getpwuid(::getuid()); Pw && Pw->pw_dir) Home = Pw->pw_dir;
    return std::filesystem::path(Home) / ".config" / "OrvikSDR";
}

std::string GetSetting(std::string_view App, std::string_view Section, std::string_view Key,
                       std::string_view Default) {
    if (!UsableApp(App)) return std::string(Default);
    auto Stored = ForReading(StoreFileOf(App)).Doc.Find(Section, Key);
    return Stored ? ValueOf(std::move(*Stored)) : std::string(Default);
}

bool SaveSetting(std::string_view App, std::string_view Section, std::string_view Key, std::string_view Value) {
    const std::string Stored = StoredForm(Value);
    if (!UsableApp(App) || !IniDocument::CanStore(Section, Key, Stored)) return false;
    const std::filesystem::path File = StoreFileOf(App);
    StoreFile& Store = ForWriting(File);
    if (!Store.Readable) return false;
    if (auto Old = Store.Doc.Find(Section, Key); Old && ValueOf(std::move(*Old)) == Value) return true;
    IniDocument Doc = Store.Doc;
    Doc.Set(Section, Key, Stored);
    return Commit(Store, File, std::move(Doc));
}

void DeleteSetting(std::string_view App, std::string_view Section, std::string_view Key) {
    if (!UsableApp(App)) return;
    const std::filesystem::path File = StoreFileOf(App);
    StoreFile& Store = ForWriting(File);
    if (!Store.Readable) return;
    IniDocument Doc = Store.Doc;
    if (Key.empty() ? Doc.RemoveSection(Section) : Doc.Remove(Section, Key)) Commit(Store, File, std::move(Doc));
}

bool FlushSettings() {
    bool Ok = true;
    auto& Folders = UnsyncedFolders();
    for (auto It = Folders.begin(); It != Folders.end();) {
        std::error_code Ec;
        // A folder removed since (a test's store) holds nothing left to keep.
        if (SyncFolder(*It) || !std::filesystem::exists(*It, Ec)) {
            It = Folders.erase(It);
        } else {
            Ok = false;
            ++It;
        }
    }
    return Ok;
}

void ReloadSettings() { Cache().clear(); }

}  // namespace plat
