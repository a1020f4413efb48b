#pragma once
// Shared libraries, loaded by absolute path from the program folder only. The library search
// path and the current directory are never consulted, so a library planted elsewhere cannot be
// picked up in place of ours.
//
// A library is named as the program names it, e.g. "Orvik.dll": a name ending in ".dll" (any
// letter case), or with no extension at all, stands for NAME.so or libNAME.so; any other name
// stands for that file itself. Files are matched with their exact case first, then ignoring
// ASCII letter case. A name with a folder in it ("/" or "\") is refused.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The file names Name stands for, best first (letter case aside).
std::vector<std::string> LibraryFileNames(std::string_view Name);
// The file in the program folder that Name stands for; nothing when there is none.
std::optional<std::filesystem::path> ResolveLibrary(std::string_view Name);
// The same in a given folder.
std::optional<std::filesystem::path> ResolveLibraryIn(const std::filesystem::path& Folder, std::string_view Name);

class Library {
public:
    // Resolves Name in the program folder and loads it (all symbols bound now, kept local).
    // Null when it is not there or the loader refuses it; Error, when given, then says why.
    static std::unique_ptr<Library> Load(std::string_view Name, std::string* Error = nullptr);

    ~Library();  // unloads
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The address of an exported symbol, or null.
    void* Symbol(const char* Name) const;
    template <class Fn>
    Fn SymbolAs(const char* Name) const {
        return reinterpret_cast<Fn>(Symbol(Name));
    }

    // The file loaded, as a full path.
    const std::filesystem::path& Path() const { return File; }

private:
    Library(void* LoadedHandle, std::filesystem::path LoadedFile);
    void* Handle;
    std::filesystem::path File;
};

}  // namespace plat
