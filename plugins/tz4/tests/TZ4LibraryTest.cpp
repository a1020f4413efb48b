// ExtIO_TZ4.so as a library: what it exports, and how it works in a process without a
// QApplication (boxes become stderr lines, the selection takes its preselected entry).
#include <QCoreApplication>
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "plugins/extio/ExtIO.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

fs::path Library() { return testsupport::BuildProgramDir() / "ExtIO_TZ4.so"; }

// Defined global and weak names in the dynamic symbol table of a 64-bit ELF file.
std::set<std::string> DynamicExports(const fs::path& File) {
    // An input too short for an ELF header, or without the ELF magic, gives an empty set, so the
    // export test fails on missing names instead of reading past the image.
    const std::string Image = testsupport::ReadFile(File);
    std::set<std::string> Names;
    if (Image.size() < sizeof(Elf64_Ehdr) || std::memcmp(Image.data(), ELFMAG, SELFMAG) != 0) return Names;
    Elf64_Ehdr Header;
    std::memcpy(&Header, Image.data(), sizeof Header);
    // Copies section header Index out of the image. One that would run past the end stays all
    // zero, which is type SHT_NULL, so the loop below skips it.
    auto Section = [&](size_t Index) {
        Elf64_Shdr S{};
        const size_t At = Header.e_shoff + Index * Header.e_shentsize;
        if (At + sizeof S <= Image.size()) std::memcpy(&S, Image.data() + At, sizeof S);
        return S;
    };
    for (size_t I = 0; I < Header.e_shnum; ++I) {
        const Elf64_Shdr Symbols = Section(I);
        if (Symbols.sh_type != SHT_DYNSYM) continue;
        // For a dynamic symbol table, sh_link is the index of the string table holding its names.
        const Elf64_Shdr Strings = Section(Symbols.sh_link);
        for (size_t At = Symbols.sh_offset; At + sizeof(Elf64_Sym) <= Symbols.sh_offset + Symbols.sh_size;
             At += sizeof(Elf64_Sym)) {
            Elf64_Sym Sym;
            std::memcpy(&Sym, Image.data() + At, sizeof Sym);
            const int Bind = ELF64_ST_BIND(Sym.st_info);
            // Undefined entries are imports from other libraries, and local ones cannot be linked
            // against; neither is an export.
            if (Sym.st_shndx == SHN_UNDEF || (Bind != STB_GLOBAL && Bind != STB_WEAK)) continue;
            Names.insert(Image.data() + Strings.sh_offset + Sym.st_name);
        }
    }
    return Names;
}

TEST(Tz4Library, ExportsExactlyTheDecidedNames) {
    std::set<std::string> Plain, Members;
    // In the mangled prefix, 17 is the length of CMyClassInterface. Anything not starting with it,
    // C++ helpers included, lands in Plain and must be on the list below.
    for (const std::string& Name : DynamicExports(Library()))
        (Name.rfind("_ZN17CMyClassInterface", 0) == 0 ? Members : Plain).insert(Name);
    const std::set<std::string> Expected{
        "InitHW", "OpenHW", "StartHW", "StopHW", "CloseHW", "SetHWLO", "GetHWLO", "GetHWSR",
        "GetStatus", "SetCallback", "ShowGUI", "HideGUI", "IFLimitsChanged", "TuneChanged", "GetTune",
        "GetFilters", "GetMode", "RawDataReady",
        "CallDlg", "GetDeviceList", "SelectDevice", "OpenHWStandalone", "GetIobufPtr"};
    EXPECT_EQ(Plain, Expected);  // no ModeChanged, and nothing of its own helpers or libraries
    // Members are checked for presence only, so an additional one passes. Each suffix is the
    // mangled rest of the name: 12SetFrequencyEi is SetFrequency(int), C1Ev the constructor,
    // aSERKS_ the copy assignment.
    for (const char* Member : {"C1Ev", "D1Ev", "aSERKS_", "12SetUSBDeviceEPv", "13SetSampleFreqEi",
                               "13GetSampleFreqEv", "12SetFrequencyEi", "10BandswitchEi", "8SetPhaseEf",
                               "8MuteRcvrEv", "10UnMuteRcvrEv", "14SetBootloadReqEv", "14GetBootloadReqEv",
                               "16ClearBootloadReqEv", "12ClearCommandEv", "11GetIobufPtrEv"})
        EXPECT_TRUE(Members.contains(std::string("_ZN17CMyClassInterface") + Member)) << Member;
}

class Tz4Windowless : public testing::Test {
protected:
    Tz4Windowless() {
        // The environment members below are already set when this body runs, so the library loads
        // under them. RTLD_NOW makes an unresolved function fail here rather than at its first
        // call.
        Handle = dlopen(Library().c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(Handle, nullptr) << dlerror();
    }
    ~Tz4Windowless() override {
        // Runs before the members are destroyed, so the library is closed while its environment
        // and work directory still exist.
        if (Handle) dlclose(Handle);
    }
    template <typename Fn>
    Fn Bind(const char* Name) {
        // dlsym knows no types: Fn must match the export's real signature.
        return reinterpret_cast<Fn>(dlsym(Handle, Name));
    }
    Lines Usb() const {
        if (!fs::exists(Work / "usb.log")) return {};
        return testsupport::SplitLines(testsupport::ReadFile(Work / "usb.log"));
    }

    // Declared first because the log and config paths below are built from it.
    testsupport::TempDir Work{"orvik-tz4-lib"};
    testsupport::ScopedEnv Simulate{"ORVIKSDR_SIMULATE", "usbxpress"};
    testsupport::ScopedEnv Log{"ORVIKSDR_USBXPRESS_LOG", (Work / "usb.log").string()};
    testsupport::ScopedEnv Config{"ORVIKSDR_CONFIG_DIR", (Work / "config").string()};
    void* Handle = nullptr;
};

TEST_F(Tz4Windowless, TheHostsCallsWorkWithoutWindows) {
    testsupport::ScopedEnv Script("ORVIKSDR_USBXPRESS_SCRIPT", "serials=B|A");
    ASSERT_EQ(QCoreApplication::instance(), nullptr);  // a widget made now would abort the process
    auto InitHWFn = Bind<bool (*)(char*, char*, int32_t*)>("InitHW");
    ASSERT_NE(InitHWFn, nullptr);
    char Name[EXTIO_TEXT_BUFFER_SIZE] = {}, Model[EXTIO_TEXT_BUFFER_SIZE] = {};
    int32_t Type = 0;
    EXPECT_TRUE(InitHWFn(Name, Model, &Type));
    // The selection shows serials sorted, A then B, and preselects the last. B is the first radio
    // in the script, number 0, hence "open 0 h1" below.
    EXPECT_TRUE(Bind<bool (*)()>("OpenHW")());  // the preselected entry: "B", the last shown
    EXPECT_EQ(Bind<int32_t (*)(int32_t)>("StartHW")(0), 0);
    Bind<void (*)()>("ShowGUI")();
    Bind<void (*)()>("ShowGUI")();
    EXPECT_EQ(Bind<int32_t (*)(int32_t)>("SetHWLO")(7000000), 0);
    // The grid spacing is 75 MHz / 4096, about 18310.55 Hz. 7,000,000 Hz lies between points 382
    // and 383; the upper one, 383, is 7,012,939 Hz with the fraction dropped.
    EXPECT_EQ(Bind<int32_t (*)()>("GetHWLO")(), 7012939);
    EXPECT_EQ(Bind<int32_t (*)()>("GetHWSR")(), 48000);
    Bind<void (*)()>("StopHW")();
    Bind<void (*)()>("CloseHW")();
    Bind<void (*)()>("HideGUI")();
    const Lines Calls = Usb();
    EXPECT_NE(std::find(Calls.begin(), Calls.end(), "open 0 h1"), Calls.end());
    EXPECT_NE(std::find(Calls.begin(), Calls.end(), "write h1 d0 01 00 40 FC 45 00"), Calls.end());
    // Being last also shows that HideGUI, called after CloseHW, recorded nothing.
    EXPECT_EQ(Calls.back(), "close h1");
}

TEST_F(Tz4Windowless, BoxesBecomeStderrLinesAnsweredCancel) {
    testsupport::ScopedEnv Script("ORVIKSDR_USBXPRESS_SCRIPT", "countfail=-1");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Bind<bool (*)()>("OpenHW")());
    EXPECT_EQ(Bind<int32_t (*)()>("OpenHWStandalone")(), 0);
    const std::string Err = testing::internal::GetCapturedStderr();
    // The box text's line break is printed as a space, so two spaces and the break become three
    // spaces. One line per open call shows the answer was not Retry, which would have asked again.
    const std::string Line = "Error: TZ-4 Device not found.   Check USB and power supply connections and try again\n";
    EXPECT_EQ(Err, Line + Line);
    Bind<void (*)()>("CloseHW")();
}

}  // namespace
