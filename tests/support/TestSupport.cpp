/*
 * Gives tests temporary state that undoes itself: constructors create or record something and
 * destructors put it back, so guards over the same state must end in reverse order of creation.
 * The file helpers handle whole files as raw bytes and report no errors; a file that cannot be
 * opened reads as empty text.
 */
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir(std::string_view Prefix) {
    std::random_device Rd;
    std::mt19937_64 Gen(Rd());
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        auto Candidate = std::filesystem::temp_directory_path() /
                         (std::string(Prefix) + "-" + std::to_string(Gen() % 1000000000ULL));
        std::error_code Ec;
        // False for a folder that already exists, so a name taken by another process leads to a
        // new number, not a shared folder.
        if (std::filesystem::create_directory(Candidate, Ec)) {
            Dir = Candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
}

ScopedEnv::ScopedEnv(std::string Name, std::optional<std::string> Value) : VarName(std::move(Name)) {
    // Copied before the change, since setenv may invalidate getenv's pointer. Previous stays empty
    // for an unset variable, which differs from one set to empty text.
    if (const char* Old = std::getenv(VarName.c_str())) Previous = Old;
    if (Value) ::setenv(VarName.c_str(), Value->c_str(), 1);
    else ::unsetenv(VarName.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (Previous) ::setenv(VarName.c_str(), Previous->c_str(), 1);
    else ::unsetenv(VarName.c_str());
}

ScopedCurrentFolder::ScopedCurrentFolder() : Previous(std::filesystem::current_path()) {}

ScopedCurrentFolder::~ScopedCurrentFolder() {
    // With an error_code a failure cannot throw out of the destructor, which would end the
    // program.
    std::error_code Ec;
    std::filesystem::current_path(Previous, Ec);
}

std::string ReadFile(const std::filesystem::path& File) {
    std::ifstream In(File, std::ios::binary);
    std::ostringstream Ss;
    Ss << In.rdbuf();
    return Ss.str();
}

void WriteFile(const std::filesystem::path& File, std::string_view Text) {
    std::ofstream Out(File, std::ios::binary | std::ios::trunc);
    Out.write(Text.data(), static_cast<std::streamsize>(Text.size()));
}

std::vector<std::string> SplitLines(const std::string& Text) {
    std::vector<std::string> Lines;
    std::istringstream In(Text);
    for (std::string L; std::getline(In, L);) {
        // getline removes only the LF: "a\r\n\r\nb" gives "a", "" and "b".
        if (!L.empty() && L.back() == '\r') L.pop_back();
        Lines.push_back(L);
    }
    return Lines;
}

std::filesystem::path BuildProgramDir() {
#ifdef ORVIK_PROGRAM_DIR
    return ORVIK_PROGRAM_DIR;
#else
    return {};
#endif
}

std::filesystem::path ShippedFile(const std::string& Name) { return std::filesystem::path(ORVIK_DATA_SOURCE_DIR) / Name; }

}  // namespace testsupport
