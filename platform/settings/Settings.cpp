#include "platform/settings/Settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

using Clock = std::chrono::steady_clock;

// A change not yet on disk, kept so that it can be applied again to a file edited meanwhile.
struct Change {
    enum class Kind { Set, RemoveKey, RemoveSection } What;
    std::string Section, Key, Value;

    bool ApplyTo(IniDocument& Doc) const {
        switch (What) {
        case Kind::Set: return Doc.Set(Section, Key, Value);
        case Kind::RemoveKey: return Doc.Remove(Section, Key);
        case Kind::RemoveSection: return Doc.RemoveSection(Section);
        }
        return false;
    }
};

struct StoreFile {
    IniDocument Doc;     // the file as read or written, with the collected changes applied
    FileStamp Stamp;     // of the file as last read or written
    bool Readable = false;  // false: the file exists but could not be read; never overwrite it
    std::string ReadReason;
    std::vector<Change> Collected;
    Clock::time_point FirstCollected;
};

// Keyed by the resolved file, so a changed ORVIKSDR_CONFIG_DIR is a different store.
// Never destroyed: the store stays usable to the end of the process, whatever static object
// still holds on to it.
std::map<std::filesystem::path, StoreFile>& Cache() {
    static auto* Files = new std::map<std::filesystem::path, StoreFile>;
    return *Files;
}

// Folders with renames not yet flushed to the disk.
std::set<std::filesystem::path>& UnsyncedFolders() {
    static auto* Folders = new std::set<std::filesystem::path>;
    return *Folders;
}

std::chrono::milliseconds WriteDelay{0};
std::optional<SettingsProblem> FirstProblem;
std::function<void(const std::string&)> NoticeHook;
std::vector<std::string> EarlyNotices;
std::set<std::filesystem::path> FilesNoticed;

void Notice(const std::string& Text) {
    std::fprintf(stderr, "OrvikSDR: %s\n", Text.c_str());
    if (NoticeHook) NoticeHook(Text);
    else EarlyNotices.push_back(Text);
}

void RecordProblem(const std::filesystem::path& File, std::string Reason) {
    if (!FirstProblem) FirstProblem = SettingsProblem{File, std::move(Reason)};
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
        Store.ReadReason.clear();
        return;
    }
    Store.Doc = IniDocument();
    Store.Readable = Ec == std::errc::no_such_file_or_directory;
    Store.ReadReason = Store.Readable ? std::string() : FileErrorText(Ec);
    if (!Store.Readable && FilesNoticed.insert(File).second)
        Notice("settings file " + File.string() + " cannot be read (" + Store.ReadReason +
               "); starting with defaults and leaving the file as it is");
}

StoreFile& Loaded(const std::filesystem::path& File) {
    auto [It, Added] = Cache().try_emplace(File);
    if (Added) {
        // Left by a process killed while it wrote; nobody renames them any more.
        RemoveStaleTemporaries(File);
        Load(It->second, File);
    }
    return It->second;
}

StoreFile& ForWriting(const std::filesystem::path& File) {
    StoreFile& Store = Loaded(File);
    // Edited on disk meanwhile: read again. Collected changes are applied at their write.
    if (Store.Collected.empty() && StampOf(File) != Store.Stamp) Load(Store, File);
    return Store;
}

// Writes Doc as the new file; only then does it become the cached contents.
bool WriteStore(StoreFile& Store, const std::filesystem::path& File, IniDocument Doc) {
    const std::filesystem::path Folder = File.parent_path();
    std::error_code Ec;
    std::filesystem::create_directories(Folder, Ec);
    if (!Ec && StampOf(File).Exists && ::access(File.c_str(), W_OK) != 0)
        Ec = std::error_code(errno, std::generic_category());
    if (Ec || !WriteFileAtomically(File, Doc.Text(), false, &Ec)) {
        RecordProblem(File, FileErrorText(Ec));
        return false;
    }
    Store.Doc = std::move(Doc);
    Store.Stamp = StampOf(File);
    UnsyncedFolders().insert(Folder);
    return true;
}

// Writes the collected changes, applied to the file as it now is.
bool WriteCollected(StoreFile& Store, const std::filesystem::path& File) {
    if (Store.Collected.empty()) return true;
    if (StampOf(File) != Store.Stamp) {
        std::vector<Change> Changes = std::move(Store.Collected);
        Load(Store, File);
        Store.Collected = std::move(Changes);
        // Memory keeps the session's values whether or not they can reach the file.
        for (const Change& C : Store.Collected) C.ApplyTo(Store.Doc);
        if (!Store.Readable) {
            RecordProblem(File, Store.ReadReason);
            return false;
        }
    }
    if (!WriteStore(Store, File, Store.Doc)) return false;
    Store.Collected.clear();
    return true;
}

// Applies one change: in memory and on disk at once, or collected for a later write.
bool Apply(const std::filesystem::path& File, StoreFile& Store, Change C) {
    if (WriteDelay.count() > 0) {
        if (!C.ApplyTo(Store.Doc)) return true;  // nothing to remove
        if (Store.Collected.empty()) Store.FirstCollected = Clock::now();
        Store.Collected.push_back(std::move(C));
        return true;
    }
    IniDocument Doc = Store.Doc;
    if (!C.ApplyTo(Doc)) return true;
    return WriteStore(Store, File, std::move(Doc));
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
    auto Stored = Loaded(StoreFileOf(App)).Doc.Find(Section, Key);
    return Stored ? ValueOf(std::move(*Stored)) : std::string(Default);
}

bool SaveSetting(std::string_view App, std::string_view Section, std::string_view Key, std::string_view Value) {
    const std::string Stored = StoredForm(Value);
    if (!UsableApp(App) || !IniDocument::CanStore(Section, Key, Stored)) return false;
    const std::filesystem::path File = StoreFileOf(App);
    StoreFile& Store = ForWriting(File);
    if (!Store.Readable) {
        RecordProblem(File, Store.ReadReason);
        return false;
    }
    if (auto Old = Store.Doc.Find(Section, Key); Old && ValueOf(std::move(*Old)) == Value) return true;
    return Apply(File, Store, {Change::Kind::Set, std::string(Section), std::string(Key), Stored});
}

void DeleteSetting(std::string_view App, std::string_view Section, std::string_view Key) {
    if (!UsableApp(App)) return;
    const std::filesystem::path File = StoreFileOf(App);
    StoreFile& Store = ForWriting(File);
    if (!Store.Readable) return;
    Apply(File, Store,
          {Key.empty() ? Change::Kind::RemoveSection : Change::Kind::RemoveKey, std::string(Section), std::string(Key), {}});
}

void SetSettingsWriteDelay(std::chrono::milliseconds Delay) { WriteDelay = std::max(Delay, std::chrono::milliseconds(0)); }

bool WriteDueSettings() {
    bool Ok = true;
    const auto Now = Clock::now();
    for (auto& [File, Store] : Cache()) {
        if (Store.Collected.empty() || Now - Store.FirstCollected < WriteDelay) continue;
        if (WriteCollected(Store, File)) continue;
        Store.FirstCollected = Now;  // a full disk is tried again after another delay, not at every call
        Ok = false;
    }
    return Ok;
}

bool FlushSettings() {
    bool Ok = true;
    for (auto& [File, Store] : Cache()) Ok = WriteCollected(Store, File) && Ok;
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

std::optional<SettingsProblem> SettingsSaveProblem() { return FirstProblem; }

void ClearSettingsSaveProblem() { FirstProblem.reset(); }

void SetSettingsNoticeHook(std::function<void(const std::string&)> Hook) {
    NoticeHook = std::move(Hook);
    if (!NoticeHook) return;
    for (const std::string& Text : std::exchange(EarlyNotices, {})) NoticeHook(Text);
}

}  // namespace plat
