// The plug-in modules export their entry points and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/ElfExports.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::DynamicExports;

// Holds what both builds of the test plug-in export. The last two names are the tests' own
// controls.
const std::set<std::string> Common = {
    "InitHW", "OpenHW", "StartHW", "StopHW", "CloseHW", "SetHWLO", "GetHWLO", "GetHWSR", "GetStatus",
    "SetCallback", "ShowGUI", "HideGUI", "IFLimitsChanged", "RawDataReady", "ExtIOTestSetHook", "ExtIOTestMoveLO"};

// The sets are compared whole, so a leaked helper fails the test just as a missing entry point
// does. The smaller build must match Common exactly, without the five names inserted here.
TEST(ExtIOPlugin, ExportsOnlyItsEntryPoints) {
    std::set<std::string> Full = Common;
    Full.insert({"TuneChanged", "ModeChanged", "GetTune", "GetFilters", "GetMode"});
    EXPECT_EQ(DynamicExports(testsupport::BuildProgramDir() / "ExtIO_Test.so"), Full);
    EXPECT_EQ(DynamicExports(testsupport::BuildProgramDir() / "ExtIO_TestMin.so"), Common);
}

// A copy with the lib prefix left behind by an earlier build fails this too.
TEST(ExtIOPlugin, BuildsWithoutLibPrefixIntoTheProgramFolder) {
    for (const char* Name : {"ExtIO_Test.so", "ExtIO_TestMin.so"}) {
        EXPECT_TRUE(fs::is_regular_file(testsupport::BuildProgramDir() / Name)) << Name;
        EXPECT_FALSE(fs::exists(testsupport::BuildProgramDir() / (std::string("lib") + Name))) << Name;
    }
}

}  // namespace
