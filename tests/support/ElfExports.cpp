/*
 * Works on the file's raw bytes, so the library is neither loaded nor run. The section headers are
 * walked for dynamic symbol tables, and the string section linked to each table supplies the
 * names, which the set sorts and keeps once each.
 */
#include "tests/support/ElfExports.h"

#include <elf.h>

#include <cstring>

#include "tests/support/TestSupport.h"

namespace testsupport {

std::set<std::string> DynamicExports(const std::filesystem::path& File) {
    const std::string Image = ReadFile(File);
    std::set<std::string> Names;
    if (Image.size() < sizeof(Elf64_Ehdr) || std::memcmp(Image.data(), ELFMAG, SELFMAG) != 0 ||
        Image[EI_CLASS] != ELFCLASS64)
        return Names;
    Elf64_Ehdr Header;
    std::memcpy(&Header, Image.data(), sizeof Header);
    // Copied out because an offset in the file need not be aligned for the struct. An index out of
    // range gives a zeroed header, whose type matches no symbol table.
    auto Section = [&](size_t Index) {
        Elf64_Shdr S{};
        const size_t At = Header.e_shoff + Index * Header.e_shentsize;
        if (Index < Header.e_shnum && At + sizeof S <= Image.size()) std::memcpy(&S, Image.data() + At, sizeof S);
        return S;
    };
    for (size_t I = 0; I < Header.e_shnum; ++I) {
        const Elf64_Shdr Symbols = Section(I);
        if (Symbols.sh_type != SHT_DYNSYM || Symbols.sh_entsize != sizeof(Elf64_Sym)) continue;
        const Elf64_Shdr Strings = Section(Symbols.sh_link);
        for (size_t At = Symbols.sh_offset; At + sizeof(Elf64_Sym) <= Symbols.sh_offset + Symbols.sh_size &&
                                            At + sizeof(Elf64_Sym) <= Image.size();
             At += sizeof(Elf64_Sym)) {
            Elf64_Sym Sym;
            std::memcpy(&Sym, Image.data() + At, sizeof Sym);
            const unsigned Bind = ELF64_ST_BIND(Sym.st_info);
            // An undefined symbol is one the file imports rather than offers.
            if (Sym.st_shndx == SHN_UNDEF || (Bind != STB_GLOBAL && Bind != STB_WEAK)) continue;
            // st_name is an offset into the string section, and the name runs to its zero byte.
            if (Strings.sh_offset + Sym.st_name < Image.size())
                Names.insert(std::string(Image.c_str() + Strings.sh_offset + Sym.st_name));
        }
    }
    return Names;
}

}  // namespace testsupport
