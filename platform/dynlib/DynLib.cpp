/*
 * Turns a Windows-style library name into a file in one folder and loads that file with dlopen.
 * Load passes the name to ResolveLibrary, which searches the program folder through
 * ResolveLibraryIn; the candidates come from LibraryFileNames and are tried by exact spelling
 * before letter case is ignored. Failures come back as an empty optional or a null pointer, with a
 * reason if the caller asked for one. A Library object owns its handle and unloads it when
 * destroyed, so it must outlive every use of the symbols taken from it.
 */
#include "platform/dynlib/DynLib.h"

#include <dlfcn.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "platform/process/AppPaths.h"

namespace fs = std::filesystem;

namespace plat {

namespace {

// Only A to Z change, whatever the locale; the bytes of non-ASCII characters compare exactly.
char Lower(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

bool EqualsIgnoringCase(std::string_view A, std::string_view B) {
    return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) { return Lower(X) == Lower(Y); });
}

bool EndsWithIgnoringCase(std::string_view Text, std::string_view Tail) {
    return Text.size() >= Tail.size() && EqualsIgnoringCase(Text.substr(Text.size() - Tail.size()), Tail);
}

}  // namespace

std::vector<std::string> LibraryFileNames(std::string_view Name) {
    std::string_view Stem = Name;
    // Only the final ".dll" is cut, so "v1.2.dll" gives v1.2.so and libv1.2.so, while "v1.2" is
    // taken as a complete file name.
    if (EndsWithIgnoringCase(Name, ".dll")) Stem = Name.substr(0, Name.size() - 4);
    else if (Name.find('.') != std::string_view::npos) return {std::string(Name)};
    if (Stem.empty()) return {};
    return {std::string(Stem) + ".so", "lib" + std::string(Stem) + ".so"};
}

namespace {

bool IsFile(const fs::path& P) {
    std::error_code Ec;
    // The error-code overload reports a missing or unreadable path as false instead of throwing.
    return fs::is_regular_file(P, Ec);
}

}  // namespace

std::optional<fs::path> ResolveLibraryIn(const fs::path& Folder, std::string_view Name) {
    // These names could lead out of the folder or name no file in it, and an embedded NUL would
    // cut the path short once it is passed on as a C string.
    if (Name.empty() || Name == "." || Name == ".." || Name.find_first_of("/\\") != std::string_view::npos ||
        Name.find('\0') != std::string_view::npos)
        return std::nullopt;
    // An empty or relative folder would hand dlopen a bare or working-directory name.
    std::error_code Ec;
    if (Folder.empty()) return std::nullopt;
    const fs::path Dir = fs::absolute(Folder, Ec);
    if (Ec) return std::nullopt;

    const std::vector<std::string> Names = LibraryFileNames(Name);
    for (const std::string& Candidate : Names)
        if (IsFile(Dir / Candidate)) return Dir / Candidate;

    // Case-insensitive: among several spellings of one candidate, the first in byte order.
    std::vector<std::vector<std::string>> Matches(Names.size());
    // A folder that cannot be opened or read further ends the loop through Ec without an
    // exception; matches found so far still count.
    for (fs::directory_iterator It(Dir, Ec), End; !Ec && It != End; It.increment(Ec)) {
        const std::string Entry = It->path().filename().string();
        for (size_t i = 0; i < Names.size(); ++i)
            if (EqualsIgnoringCase(Entry, Names[i]) && IsFile(It->path())) Matches[i].push_back(Entry);
    }
    // Candidate order outranks spelling: any match for NAME.so is taken before one for libNAME.so.
    // Sorting makes the choice independent of the order in which the folder is listed.
    for (auto& M : Matches) {
        if (M.empty()) continue;
        std::sort(M.begin(), M.end());
        return Dir / M.front();
    }
    return std::nullopt;
}

std::optional<fs::path> ResolveLibrary(std::string_view Name) { return ResolveLibraryIn(ProgramDir(), Name); }

std::unique_ptr<Library> Library::Load(std::string_view Name, std::string* Error) {
    const std::optional<fs::path> File = ResolveLibrary(Name);
    if (!File) {
        if (Error) *Error = std::string(Name) + ": not found in the program folder";
        return nullptr;
    }
    // The path always holds a "/", so dlopen takes it as it is and searches nowhere.
    void* Handle = ::dlopen(File->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle) {
        if (Error) {
            // dlerror clears its message once read, so it is called a single time and the pointer
            // kept.
            const char* Why = ::dlerror();
            *Error = Why ? Why : File->string() + ": cannot be loaded";
        }
        return nullptr;
    }
    // The constructor is private, which rules out make_unique. Only a loaded handle gets here, so
    // the destructor needs no null check.
    return std::unique_ptr<Library>(new Library(Handle, *File));
}

Library::Library(void* LoadedHandle, fs::path LoadedFile) : Handle(LoadedHandle), File(std::move(LoadedFile)) {}

Library::~Library() { ::dlclose(Handle); }

void* Library::Symbol(const char* Name) const { return Name ? ::dlsym(Handle, Name) : nullptr; }

}  // namespace plat
