#include "dsp/Orvik.h"

#include <gtest/gtest.h>

#include "platform/dynlib/DynLib.h"
#include "platform/version/tests/fixtures/VersionFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// A temporary program folder, and module state that starts from something the probe must
// overwrite or clear.
class ProgramFolder : public testing::Test {
protected:
    void SetUp() override {
        Orvik::UnloadDspLibrary();
        Orvik::SPLEnabled = true;
        Orvik::SPLAvailable = true;
        Orvik::OrvikDllVersion = "stale";
        Orvik::OrvikDllPath = "stale";
        Orvik::OrvikDllMajor = Orvik::OrvikDllMinor = Orvik::OrvikDllRevision = Orvik::OrvikDllBuild = 99;
        Orvik::DspLibraryPresent = true;
    }
    void TearDown() override { Orvik::UnloadDspLibrary(); }
    void Install(const char* Fixture, const char* As) {
        ASSERT_TRUE(versionfixtures::Install(Fixture, Dir.Path(), As));
    }

    testsupport::TempDir Dir{"orvik-probe"};
    testsupport::ScopedEnv Home{"ORVIKSDR_HOME", Dir.Path().string()};
};

struct ProbeCase {
    const char* Orvik;  // fixture installed as libOrvik.so, or nullptr
    const char* Nsp;    // fixture installed as NspName, or nullptr
    const char* NspName;
    const char* Version;
    bool PathFilled;
    int32_t Major, Minor, Revision, Build;
    bool SplAvailable;
    friend void PrintTo(const ProbeCase& C, std::ostream* Os) {
        *Os << (C.Orvik ? C.Orvik : "none") << "+" << (C.Nsp ? C.Nsp : "none") << " as " << C.NspName;
    }
};

class Probe : public ProgramFolder, public testing::WithParamInterface<ProbeCase> {};

TEST_P(Probe, RecordsWhatItFinds) {
    const ProbeCase& C = GetParam();
    if (C.Orvik) Install(C.Orvik, "libOrvik.so");
    if (C.Nsp) Install(C.Nsp, C.NspName);

    Orvik::ProbeDspLibraries();
    EXPECT_EQ(Orvik::OrvikDllVersion, C.Version);
    EXPECT_EQ(Orvik::OrvikDllPath, C.PathFilled ? (Dir / "libOrvik.so").string() : "");
    EXPECT_EQ(Orvik::OrvikDllMajor, C.Major);
    EXPECT_EQ(Orvik::OrvikDllMinor, C.Minor);
    EXPECT_EQ(Orvik::OrvikDllRevision, C.Revision);
    EXPECT_EQ(Orvik::OrvikDllBuild, C.Build);
    EXPECT_EQ(Orvik::SPLAvailable, C.SplAvailable);
    EXPECT_FALSE(Orvik::SPLEnabled);
}

INSTANTIATE_TEST_SUITE_P(Folders, Probe, testing::Values(
    // Missing library: empty version, build 0 (start-up then asks both questions).
    ProbeCase{nullptr, nullptr, "", "", false, 0, 0, 0, 0, false},
    ProbeCase{"dspnone", nullptr, "", "", false, 0, 0, 0, 0, false},
    ProbeCase{"dsp329", nullptr, "", "1.0.0.329", true, 1, 0, 0, 329, false},
    ProbeCase{"dsp330", nullptr, "", "1.0.0.330", true, 1, 0, 0, 330, false},
    ProbeCase{"dspbig", nullptr, "", "1, 40000, 0, 33000", true, 1, 40000, 0, 33000, false},
    ProbeCase{"usonly", nullptr, "", "1.0.0.330", true, 1, 0, 0, 330, false},
    // The fast library only in its exact version text.
    ProbeCase{"dsp330", "nsp", "libnsp.so", "1.0.0.330", true, 1, 0, 0, 330, true},
    ProbeCase{"dsp330", "nsp", "nsp.so", "1.0.0.330", true, 1, 0, 0, 330, true},
    ProbeCase{"dsp330", "nspblank", "libnsp.so", "1.0.0.330", true, 1, 0, 0, 330, false},
    ProbeCase{"dsp330", "nspdots", "libnsp.so", "1.0.0.330", true, 1, 0, 0, 330, false},
    ProbeCase{"dsp330", "dspnone", "libnsp.so", "1.0.0.330", true, 1, 0, 0, 330, false},
    ProbeCase{nullptr, "nsp", "libnsp.so", "", false, 0, 0, 0, 0, true},
    // Our library without a translation entry must not show the fast library's text.
    ProbeCase{"notrans", "nsp", "libnsp.so", "", true, 1, 0, 0, 330, true}));

TEST_F(ProgramFolder, InitDspLibraryCallsInitDDSOnce) {
    Install("dsp330", "libOrvik.so");
    Orvik::InitDspLibrary(30, 16, 2048);
    EXPECT_TRUE(Orvik::DspLibraryPresent);
    ASSERT_NE(Orvik::Dll().InitDDS, nullptr);

    // The same file, loaded again, shares the fixture's record of the call.
    auto Lib = plat::Library::Load("Orvik.dll");
    ASSERT_NE(Lib, nullptr);
    auto Calls = Lib->SymbolAs<const int32_t* (*)()>("FixtureInitDDSCalls");
    ASSERT_NE(Calls, nullptr);
    EXPECT_EQ(Calls()[0], 1);
    EXPECT_EQ(Calls()[1], 30);
    EXPECT_EQ(Calls()[2], 16);
    EXPECT_EQ(Calls()[3], 2048);
}

// Without the library, or without the routine, the call is a failed step: nothing is called.
TEST_F(ProgramFolder, MissingLibraryOrRoutineIsAFailedStep) {
    Orvik::InitDspLibrary(30, 16, 2048);
    EXPECT_FALSE(Orvik::DspLibraryPresent);
    EXPECT_FALSE(Orvik::LoadDspLibrary());
    EXPECT_EQ(Orvik::Dll().InitDDS, nullptr);
    EXPECT_FALSE(Orvik::DllCall(&Orvik::DllRoutines::InitDDS, 1, 2, 3));

    // The library arriving later is not picked up: the first outcome stands.
    Install("dsp330", "libOrvik.so");
    EXPECT_FALSE(Orvik::LoadDspLibrary());

    Orvik::UnloadDspLibrary();
    fs::remove(Dir / "libOrvik.so");
    Install("nsp", "libOrvik.so");  // a library without InitDDS
    Orvik::DspLibraryPresent = true;
    Orvik::InitDspLibrary(30, 16, 2048);
    EXPECT_TRUE(Orvik::LoadDspLibrary());
    EXPECT_EQ(Orvik::Dll().InitDDS, nullptr);
    EXPECT_FALSE(Orvik::DspLibraryPresent);
}

}  // namespace
