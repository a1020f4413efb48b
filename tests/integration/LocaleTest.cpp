// Numbers read the same whatever the user's locale: under a locale that writes a decimal comma
// the whole program still reads "10.7e6" typed into the configuration window as 10,700,000.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/DecimalCommaLocale.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

// Start, the typing, "OK" and the close: a loaded machine can stretch each to seconds.
constexpr auto RunTimeout = 90s;

TEST(DecimalCommaLocale, AnIFFrequencyTypedWithAPointIsReadWhole) {
    std::string Why;
    const std::filesystem::path Locales = testsupport::DecimalCommaLocaleFolder(Why);
    ASSERT_FALSE(Locales.empty()) << Why;
    struct Case {
        const char* Typed;
        const char* Stored;
    };
    for (const Case C : {Case{"10.7e6", "IFFrequency=10700000\r\n"}, Case{"455.5", "IFFrequency=456\r\n"}}) {
        SCOPED_TRACE(C.Typed);
        testsupport::ProgramSandbox Box;
        Box.AddDspLibrary();
        Box.AddBandPlan("HF_Bands.bpl");
        Box.Executable = CONFIG_DRIVER;
        // The user's locale as a desktop session sets it; nothing more specific overrides it.
        Box.ExtraEnv = {"LANG=" + std::string(testsupport::DecimalCommaLocaleName), "LC_ALL=", "LC_NUMERIC=",
                        "LOCPATH=" + Locales.string(), "ORVIK_DRIVER_IF=" + std::string(C.Typed)};
        const pid_t Pid = Box.Start();
        ASSERT_GT(Pid, 0);
        const std::optional<int> Exit = testsupport::WaitForExit(Pid, RunTimeout);
        if (!Exit) testsupport::KillAndReap(Pid);
        ASSERT_EQ(Exit, 0) << testsupport::ReadFile(Box.StderrLog());
        const std::string Ini = testsupport::ReadFile(Box.ConfigDir() / "OrvikSDR.ini");
        EXPECT_NE(Ini.find(C.Stored), std::string::npos) << Ini;
    }
}

}  // namespace
