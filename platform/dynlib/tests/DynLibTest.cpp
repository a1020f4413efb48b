/*
 * Checks how a Windows-style library name is turned into a file of the program folder, and how
 * that file is then loaded, queried and unloaded. Each test builds throwaway folders and points
 * ORVIKSDR_HOME at one of them, so the outcome depends on the files the test wrote and not on the
 * machine. The table and the absolute-path test exercise name resolution alone with dummy one-byte
 * files, while the load tests install a real fixture library or a broken one. Environment, working
 * directory and folders are held by scope objects, so they must be declared in the order they
 * depend on each other: they are undone in reverse.
 */
#include "platform/dynlib/DynLib.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "platform/version/tests/fixtures/VersionFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct ResolveCase {
    std::vector<std::string> Files;  // in the program folder
    std::string Name;
    std::string Expected;  // file name, or "" for none
    // googletest finds this by argument lookup and shows it for a failing row, for example
    // "Orvik.dll -> libOrvik.so".
    friend void PrintTo(const ResolveCase& C, std::ostream* Os) { *Os << C.Name << " -> " << C.Expected; }
};

class ResolveTable : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTable, FindsTheRightFileInTheProgramFolder) {
    const ResolveCase& C = GetParam();
    testsupport::TempDir Dir("orvik-dynlib");
    for (const std::string& F : C.Files) testsupport::WriteFile(Dir / F, "x");
    // These two baits exist for every row: a real file one folder down, and a folder whose name
    // looks like a library. Rows with an empty file list rely on them, so "Folder.dll" must come
    // back empty although libFolder.so exists.
    fs::create_directory(Dir / "sub");
    testsupport::WriteFile(Dir / "sub" / "libOrvik.so", "x");
    fs::create_directory(Dir / "libFolder.so");

    testsupport::ScopedEnv Home("ORVIKSDR_HOME", Dir.Path().string());
    const auto Found = plat::ResolveLibrary(C.Name);
    if (C.Expected.empty()) {
        // The streamed text is evaluated only when the check fails, which is when Found holds a
        // value to print.
        EXPECT_FALSE(Found) << *Found;
    } else {
        // ASSERT rather than EXPECT, since the next lines dereference Found.
        ASSERT_TRUE(Found);
        EXPECT_EQ(*Found, Dir / C.Expected);
        EXPECT_TRUE(Found->is_absolute());
    }
}

// Names differing only in case can coexist here, so the rows need a case-sensitive file system.
// With nsp.SO and NSP.so and no exact match, 'N' (0x4E) sorts before 'n' (0x6E), hence NSP.so.
INSTANTIATE_TEST_SUITE_P(Names, ResolveTable, testing::Values(
    ResolveCase{{"libOrvik.so"}, "Orvik.dll", "libOrvik.so"},
    ResolveCase{{"Orvik.so"}, "Orvik.dll", "Orvik.so"},
    ResolveCase{{"libOrvik.so", "Orvik.so"}, "Orvik.dll", "Orvik.so"},      // NAME.so first
    ResolveCase{{"libOrvik.so"}, "Orvik.DLL", "libOrvik.so"},               // extension in any case
    ResolveCase{{"libOrvik.so"}, "Orvik", "libOrvik.so"},                   // no extension: as .dll
    ResolveCase{{"liborvik.so"}, "Orvik.dll", "liborvik.so"},               // case-insensitive
    ResolveCase{{"NSP.SO"}, "nsp.dll", "NSP.SO"},
    ResolveCase{{"ORVIK.SO", "libOrvik.so"}, "Orvik.dll", "libOrvik.so"},   // exact case wins
    ResolveCase{{"nsp.SO", "NSP.so"}, "nsp.DLL", "NSP.so"},                 // several spellings: byte order
    ResolveCase{{"libOrvik.so"}, "libOrvik.so", "libOrvik.so"},             // other names: the file itself
    ResolveCase{{"libOrvik.so"}, "LIBORVIK.SO", "libOrvik.so"},
    ResolveCase{{"ExtIO_FenwaH.so"}, "extio_fenwah.dll", "ExtIO_FenwaH.so"},
    ResolveCase{{"libOrvik.so"}, "libOrvik.so.1", ""},
    ResolveCase{{"libOrvik.so"}, "Missing.dll", ""},
    ResolveCase{{}, "sub/libOrvik.so", ""},                                  // folders are refused
    ResolveCase{{}, "sub\\libOrvik.so", ""},
    ResolveCase{{"libOrvik.so"}, "./libOrvik.so", ""},
    ResolveCase{{}, "Folder.dll", ""},                                       // a folder is no library
    ResolveCase{{"libOrvik.so"}, "", ""},
    ResolveCase{{"libOrvik.so"}, "..", ""},
    ResolveCase{{".so", "lib.so"}, ".dll", ""}));

TEST(ResolveLibrary, AbsoluteNameIsRefusedEvenWhenTheFileExists) {
    testsupport::TempDir Dir("orvik-dynlib");
    testsupport::WriteFile(Dir / "libOrvik.so", "x");
    testsupport::ScopedEnv Home("ORVIKSDR_HOME", Dir.Path().string());
    EXPECT_FALSE(plat::ResolveLibrary((Dir / "libOrvik.so").string()));
}

class WorkingDirectory {
public:
    // Previous is read in the initializer list, before the body changes the directory; swapping
    // the two would save the new folder.
    explicit WorkingDirectory(const fs::path& Dir) : Previous(fs::current_path()) { fs::current_path(Dir); }
    ~WorkingDirectory() { fs::current_path(Previous); }

private:
    fs::path Previous;
};

// A library beside the working directory or on the search path is never the program's.
TEST(LoadLibrary, NothingComesFromTheCurrentDirectoryOrTheSearchPath) {
    // Program stays empty on purpose: the fixture is installed only in Elsewhere, under both
    // spellings tried for Orvik.dll, so a hit can come only from the wrong place.
    testsupport::TempDir Program("orvik-program"), Elsewhere("orvik-elsewhere");
    ASSERT_TRUE(versionfixtures::Install("dsp330", Elsewhere.Path(), "libOrvik.so"));
    ASSERT_TRUE(versionfixtures::Install("dsp330", Elsewhere.Path(), "Orvik.so"));
    testsupport::ScopedEnv Home("ORVIKSDR_HOME", Program.Path().string());
    testsupport::ScopedEnv Search("LD_LIBRARY_PATH", Elsewhere.Path().string());
    // Declared last so that the old directory is restored before Elsewhere is removed.
    WorkingDirectory Cwd(Elsewhere.Path());

    EXPECT_FALSE(plat::ResolveLibrary("Orvik.dll"));
    EXPECT_FALSE(plat::ResolveLibrary("libOrvik.so"));
    std::string Error;
    EXPECT_EQ(plat::Library::Load("Orvik.dll", &Error), nullptr);
    EXPECT_NE(Error.find("Orvik.dll"), std::string::npos);
}

// Looks for the path in the process's own memory map, which Linux lists in /proc/self/maps. An
// unreadable map gives false.
bool IsMapped(const fs::path& File) {
    std::ifstream Maps("/proc/self/maps");
    std::string Line;
    while (std::getline(Maps, Line))
        if (Line.find(File.string()) != std::string::npos) return true;
    return false;
}

TEST(LoadLibrary, BindsSymbolsAndUnloadsOnDestruction) {
    testsupport::TempDir Program("orvik-program");
    ASSERT_TRUE(versionfixtures::Install("dsp330", Program.Path(), "libOrvik.so"));
    testsupport::ScopedEnv Home("ORVIKSDR_HOME", Program.Path().string());

    auto Lib = plat::Library::Load("Orvik.dll");
    ASSERT_NE(Lib, nullptr);
    EXPECT_EQ(Lib->Path(), Program / "libOrvik.so");
    EXPECT_TRUE(IsMapped(Lib->Path()));
    EXPECT_EQ(Lib->Symbol("NoSuchRoutine"), nullptr);
    // SymbolAs cannot check the signature, so these types must agree with the fixture's routines.
    auto InitDDS = Lib->SymbolAs<void (*)(int32_t, int32_t, int32_t)>("InitDDS");
    auto Calls = Lib->SymbolAs<const int32_t* (*)()>("FixtureInitDDSCalls");
    ASSERT_NE(InitDDS, nullptr);
    ASSERT_NE(Calls, nullptr);
    InitDDS(30, 16, 2048);
    EXPECT_EQ(Calls()[0], 1);
    EXPECT_EQ(Calls()[3], 2048);

    // Copied first, because Lib is gone after the reset. InitDDS and Calls point into the unloaded
    // library from then on and must not be called.
    const fs::path File = Lib->Path();
    Lib.reset();
    EXPECT_FALSE(IsMapped(File));
}

TEST(LoadLibrary, FileThatIsNoLibraryIsRefusedWithAReason) {
    testsupport::TempDir Program("orvik-program");
    // The file has a name that resolution accepts, so the failure has to come from loading its
    // contents.
    testsupport::WriteFile(Program / "libBroken.so", "not a shared object");
    testsupport::ScopedEnv Home("ORVIKSDR_HOME", Program.Path().string());
    std::string Error;
    EXPECT_EQ(plat::Library::Load("Broken.dll", &Error), nullptr);
    EXPECT_FALSE(Error.empty());
}

}  // namespace
