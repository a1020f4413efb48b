// The plug-in modules export their entry points and nothing else.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The names of the defined global and weak symbols in the dynamic symbol table of a 64-bit
// ELF file; empty when the file is no such file.
std::set<std::string> DynamicExports(const fs::path& File) {
    const std::string Image = testsupport::ReadFile(File);
    std::set<std::string> Names;
    if (Image.size() < sizeof(Elf64_Ehdr) || std::memcmp(Image.data(), ELFMAG, SELFMAG) != 0 ||
        Image[EI_CLASS] != ELFCLASS64)
        return Names;
    Elf64_Ehdr Header;
    std::memcpy(&Header, Image.data(), sizeof Header);
    auto Section = [&](size_t Index) {
        Elf64_Shdr S{};
        const size_t At = Header.e_shoff + Index * Header.e_shentsize;
        if (Index < Header.e_shnum && At + sizeof S <= Image.size()) std::memcpy(&S, Image.data() + At, sizeof S);
        return S;
    };
    for (size_t i = 0; i < Header.e_shnum; ++i) {
        const Elf64_Shdr Symbols = Section(i);
        if (Symbols.sh_type != SHT_DYNSYM || Symbols.sh_entsize != sizeof(Elf64_Sym)) continue;
        const Elf64_Shdr Strings = Section(Symbols.sh_link);
        for (size_t At = Symbols.sh_offset; At + sizeof(Elf64_Sym) <= Symbols.sh_offset + Symbols.sh_size &&
                                            At + sizeof(Elf64_Sym) <= Image.size();
             At += sizeof(Elf64_Sym)) {
            Elf64_Sym Sym;
            std::memcpy(&Sym, Image.data() + At, sizeof Sym);
            const unsigned Bind = ELF64_ST_BIND(Sym.st_info);
            if (Sym.st_shndx == SHN_UNDEF || (Bind != STB_GLOBAL && Bind != STB_WEAK)) continue;
            if (Strings.sh_offset + Sym.st_name < Image.size())
                Names.insert(std::string(Image.c_str() + Strings.sh_offset + Sym.st_name));
        }
    }
    return Names;
}

const std::set<std::string> Common = {
    "InitHW", "OpenHW", "StartHW", "StopHW", "CloseHW", "SetHWLO", "GetHWLO", "GetHWSR", "GetStatus",
    "SetCallback", "ShowGUI", "HideGUI", "IFLimitsChanged", "RawDataReady", "ExtIOTestSetHook"};

TEST(ExtIOPlugin, ExportsOnlyItsEntryPoints) {
    std::set<std::string> Full = Common;
    Full.insert({"TuneChanged", "ModeChanged", "GetTune", "GetFilters", "GetMode"});
    EXPECT_EQ(DynamicExports(testsupport::BuildProgramDir() / "ExtIO_Test.so"), Full);
    EXPECT_EQ(DynamicExports(testsupport::BuildProgramDir() / "ExtIO_TestMin.so"), Common);
}

TEST(ExtIOPlugin, BuildsWithoutLibPrefixIntoTheProgramFolder) {
    for (const char* Name : {"ExtIO_Test.so", "ExtIO_TestMin.so"}) {
        EXPECT_TRUE(fs::is_regular_file(testsupport::BuildProgramDir() / Name)) << Name;
        EXPECT_FALSE(fs::exists(testsupport::BuildProgramDir() / (std::string("lib") + Name))) << Name;
    }
}

}  // namespace
