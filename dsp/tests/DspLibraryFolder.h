#pragma once
// Shared fixture of the signal-block tests: a temporary program folder holding the built
// libOrvik.so and, when the build made it, libnsp.so; the probe has run, so the fast route
// is available exactly when the fast library is. Tests parameterised on the route call
// UseRoute first.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "dsp/NspLibrary.h"
#include "dsp/Orvik.h"
#include "tests/support/TestSupport.h"

namespace dsptest {

class DspLibraryFolder : public testing::Test {
protected:
    void SetUp() override {
        Reset();
        namespace fs = std::filesystem;
        const fs::path Built = testsupport::BuildProgramDir();
        std::error_code Ec;
        fs::copy_file(Built / "libOrvik.so", Dir / "libOrvik.so", Ec);
        ASSERT_FALSE(Ec) << "libOrvik.so: " << Ec.message();
        if (fs::exists(Built / "libnsp.so")) fs::copy_file(Built / "libnsp.so", Dir / "libnsp.so", Ec);
        Orvik::ProbeDspLibraries();
        ASSERT_FALSE(Orvik::OrvikDllPath.empty());
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        Orvik::UnloadNspLibrary();
        Orvik::UnloadDspLibrary();
        Orvik::SPLAvailable = false;
        Orvik::SPLEnabled = false;
    }

    testsupport::TempDir Dir{"orvik-dsp"};
    testsupport::ScopedEnv Home{"ORVIKSDR_HOME", Dir.Path().string()};
};

// A fixture of the route under test: false the numeric library, true the fast one.
class RouteTest : public DspLibraryFolder, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        DspLibraryFolder::SetUp();
        if (HasFatalFailure()) return;
        if (GetParam() && !Orvik::SPLAvailable) GTEST_SKIP() << "libnsp.so is not built";
        Orvik::SPLEnabled = GetParam();
    }
};

inline std::string RouteName(const testing::TestParamInfo<bool>& Info) { return Info.param ? "Nsp" : "Orvik"; }

}  // namespace dsptest
