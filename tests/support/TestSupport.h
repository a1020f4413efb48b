#pragma once
// Shared fixtures for every test binary: temporary folders and scoped environment variables.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A fresh folder under the system temp dir, removed with everything in it on destruction.
class TempDir {
public:
    explicit TempDir(std::string_view Prefix = "orvik");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return Dir; }
    std::filesystem::path operator/(std::string_view Name) const { return Dir / Name; }

private:
    std::filesystem::path Dir;
};

// Sets (or unsets, with nullopt) an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(std::string Name, std::optional<std::string> Value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string VarName;
    std::optional<std::string> Previous;
};

// Puts the current folder back on destruction: code under test that changes it (plug-in
// hosts move into the program folder) must not move the tests after it.
class ScopedCurrentFolder {
public:
    ScopedCurrentFolder();
    ~ScopedCurrentFolder();
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    std::filesystem::path Previous;
};

std::string ReadFile(const std::filesystem::path& File);
void WriteFile(const std::filesystem::path& File, std::string_view Text);
// The lines of a text, each without its line end (LF or CR LF).
std::vector<std::string> SplitLines(const std::string& Text);

// The build's program folder (executable, libraries, shipped data).
std::filesystem::path BuildProgramDir();
// A file as shipped (the source tree's data folder): the build's program folder is also the
// running program's data folder, where its copies change as the program is used.
std::filesystem::path ShippedFile(const std::string& Name);

}  // namespace testsupport
