#pragma once
// Reads one named section of an ELF file from its section headers, without loading the file.
// 32-bit and 64-bit files of either byte order are understood.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace plat {

enum class ElfSectionStatus {
    Ok,
    CannotOpen,   // no such file, or not readable
    NotElf,       // no ELF identification at the start
    Unsupported,  // an ELF class or byte order we do not know
    Truncated,    // a header, table or section reaches past the end of the file
    NoSection,    // no section of that name (or one without contents in the file)
};

struct ElfSection {
    ElfSectionStatus Status = ElfSectionStatus::CannotOpen;
    std::vector<uint8_t> Data;
};

ElfSection ReadElfSection(const std::filesystem::path& File, std::string_view Name);

}  // namespace plat
