// Each plug-in file exports exactly the interface functions it has, under their exact names.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The defined global and weak names of a 64-bit ELF file's dynamic symbol table.
std::set<std::string> DynamicExports(const fs::path& File) {
    const std::string Image = testsupport::ReadFile(File);
    std::set<std::string> Names;
    if (Image.size() < sizeof(Elf64_Ehdr) || std::memcmp(Image.data(), ELFMAG, SELFMAG) != 0 || Image[EI_CLASS] != ELFCLASS64)
        return Names;
    Elf64_Ehdr Header;
    std::memcpy(&Header, Image.data(), sizeof Header);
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
        for (size_t At = Symbols.sh_offset;
             At + sizeof(Elf64_Sym) <= Symbols.sh_offset + Symbols.sh_size && At + sizeof(Elf64_Sym) <= Image.size();
             At += sizeof(Elf64_Sym)) {
            Elf64_Sym Sym;
            std::memcpy(&Sym, Image.data() + At, sizeof Sym);
            const unsigned Bind = ELF64_ST_BIND(Sym.st_info);
            if (Sym.st_shndx == SHN_UNDEF || (Bind != STB_GLOBAL && Bind != STB_WEAK)) continue;
            if (Strings.sh_offset + Sym.st_name < Image.size()) Names.insert(Image.c_str() + Strings.sh_offset + Sym.st_name);
        }
    }
    return Names;
}

TEST(PluginExports, EachPluginExportsExactlyItsColumn) {
    const std::set<std::string> FenwaH = {"InitHW",  "OpenHW",    "StartHW",     "StopHW",          "CloseHW",
                                          "SetHWLO", "GetHWLO",   "GetHWSR",     "GetStatus",       "SetCallback",
                                          "ShowGUI", "HideGUI",   "IFLimitsChanged", "RawDataReady"};
    std::set<std::string> Corvel = FenwaH;
    Corvel.insert("TuneChanged");
    const std::set<std::string> Orvik = {"InitHW",      "OpenHW",  "CloseHW", "StartHW",   "StopHW",
                                         "SetHWLO",     "TuneChanged", "ShowGUI", "HideGUI", "GetStatus",
                                         "IFLimitsChanged", "ModeChanged", "SetCallback"};
    EXPECT_EQ(Orvik.size(), 13U);
    const struct {
        const char* File;
        const std::set<std::string>& Exports;
    } Plugins[] = {{"ExtIO_FenwaH.so", FenwaH}, {"ExtIO_corvel.so", Corvel}, {"EXTIO_Orvik.so", Orvik}};
    for (const auto& P : Plugins) {
        SCOPED_TRACE(P.File);
        const fs::path File = testsupport::BuildProgramDir() / P.File;
        EXPECT_EQ(DynamicExports(File), P.Exports);
        // Letter case counts.
        void* Lib = dlopen(File.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(Lib, nullptr) << dlerror();
        for (const char* Other : {"inithw", "INITHW", "initHW", "SetHwLo", "sethwlo"}) EXPECT_EQ(dlsym(Lib, Other), nullptr) << Other;
        EXPECT_NE(dlsym(Lib, "InitHW"), nullptr);
        dlclose(Lib);
    }
}

}  // namespace
