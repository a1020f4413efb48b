// The libOrvik.so that the build puts into the program folder.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/dsplib/OrvikDsp.h"
#include "platform/dynlib/DynLib.h"
#include "platform/version/ElfSection.h"
#include "platform/version/VersionInfo.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(OrvikDsp, CarriesItsVersionAndExportsInitDDS) {
    // The variable is set before Load, which looks only in ProgramDir(), and stays set until the
    // test ends.
    testsupport::ScopedEnv Home("ORVIKSDR_HOME", testsupport::BuildProgramDir().string());
    auto Lib = plat::Library::Load("Orvik.dll");
    ASSERT_NE(Lib, nullptr);
    // "Orvik.dll" stands for Orvik.so and then libOrvik.so; the file name shows that the second
    // candidate was the one found.
    EXPECT_EQ(Lib->Path().filename(), "libOrvik.so");

    std::vector<uint8_t> Blob;
    ASSERT_TRUE(plat::GetFileVersionInfo(Lib->Path(), Blob));
    auto Fixed = plat::QueryFixedFileInfo(Blob);
    ASSERT_TRUE(Fixed);
    // Each half packs two 16-bit numbers: 0x00010000 is 1 and 0, and 330 is 0 and 330, which
    // together match the string 1.0.0.330.
    EXPECT_EQ(Fixed->FileVersionMS, 0x00010000u);
    EXPECT_EQ(Fixed->FileVersionLS, 330u);
    EXPECT_EQ(plat::QueryVersionString(Blob, "\\StringFileInfo\\040904E4\\FileVersion"), "1.0.0.330");

    // decltype only takes the type from the header and does not use the linked function, so the
    // call below goes through the address found in the loaded library.
    auto Init = Lib->SymbolAs<decltype(&InitDDS)>("InitDDS");
    ASSERT_NE(Init, nullptr);
    Init(30, 16, 2048);
}

// The dynamic symbols of a 64-bit little-endian ELF file: defined and undefined names.
struct DynamicSymbols {
    std::set<std::string> Defined, Undefined;
};

DynamicSymbols ReadDynamicSymbols(const std::filesystem::path& File) {
    DynamicSymbols Out;
    const plat::ElfSection Sym = plat::ReadElfSection(File, ".dynsym");
    const plat::ElfSection Str = plat::ReadElfSection(File, ".dynstr");
    // Unreadable sections give empty sets, not a failure, so the caller must check that something
    // was read.
    if (Sym.Status != plat::ElfSectionStatus::Ok || Str.Status != plat::ElfSectionStatus::Ok) return Out;
    constexpr size_t EntrySize = 24;  // Elf64_Sym
    // Entry 0 of an ELF symbol table is a reserved empty one, so reading starts at the second. The
    // bound leaves out a truncated last entry.
    for (size_t At = EntrySize; At + EntrySize <= Sym.Data.size(); At += EntrySize) {
        uint32_t NameAt = 0;
        uint16_t Section = 0;
        std::memcpy(&NameAt, &Sym.Data[At], 4);
        std::memcpy(&Section, &Sym.Data[At + 6], 2);
        // The upper four bits of this byte are the binding and the lower four the type: 0x12 is a
        // global (1) function (2).
        const uint8_t Binding = Sym.Data[At + 4] >> 4;
        // Weak symbols are left out of both sets, so the counts and the allocator check cover
        // non-weak names only.
        if (NameAt >= Str.Data.size() || Binding == 2 /* weak */) continue;
        const std::string Name(reinterpret_cast<const char*>(&Str.Data[NameAt]));
        (Section == 0 ? Out.Undefined : Out.Defined).insert(Name);
    }
    return Out;
}

// Only the C routines are exported (everything else has hidden visibility), and the library
// allocates nothing: it imports no allocator.
TEST(OrvikDsp, ExportsOnlyItsRoutinesAndImportsNoAllocator) {
    const DynamicSymbols Symbols = ReadDynamicSymbols(testsupport::BuildProgramDir() / "libOrvik.so");
    // The number is exact: adding or removing an exported routine means changing it here as well.
    EXPECT_EQ(Symbols.Defined.size(), 70u);
    for (const std::string& Name : Symbols.Defined) EXPECT_NE(Name.rfind("_Z", 0), 0u) << Name << " is a C++ name";
    EXPECT_EQ(Symbols.Defined.count("InitDDS"), 1u);
    EXPECT_EQ(Symbols.Defined.count("FFT_S_2"), 1u);
    EXPECT_EQ(Symbols.Defined.count("CallBack"), 1u);
    for (const char* Allocator : {"malloc", "calloc", "realloc", "free", "posix_memalign", "aligned_alloc", "_Znwm",
                                  "_Znam", "_ZnwmRKSt9nothrow_t", "_ZnwmSt11align_val_t"})
        EXPECT_EQ(Symbols.Undefined.count(Allocator), 0u) << Allocator;
    // An empty set would let every allocator check above pass without proving anything.
    EXPECT_GT(Symbols.Undefined.size(), 0u) << "the symbol table was not read";
}

}  // namespace
