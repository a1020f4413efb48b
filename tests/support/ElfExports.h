#pragma once
// What a built shared object offers to dlsym, read from the file itself.
#include <filesystem>
#include <set>
#include <string>

namespace testsupport {

// The names of the defined global and weak symbols in the dynamic symbol table of a 64-bit
// ELF file; empty when the file is no such file.
std::set<std::string> DynamicExports(const std::filesystem::path& File);

}  // namespace testsupport
