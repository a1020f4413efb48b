// Each plug-in file exports exactly the interface functions it has, under their exact names.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/ElfExports.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::DynamicExports;

// Compares whole sets, so a missing function and a stray extra export both fail. The forwarding
// plug-in's set is FenwaH's without GetHWLO, GetHWSR and RawDataReady, plus TuneChanged and
// ModeChanged: 14 - 3 + 2 = 13.
TEST(PluginExports, EachPluginExportsExactlyItsColumn) {
    const std::set<std::string> FenwaH = {"InitHW",  "OpenHW",    "StartHW",     "StopHW",          "CloseHW",
                                          "SetHWLO", "GetHWLO",   "GetHWSR",     "GetStatus",       "SetCallback",
                                          "ShowGUI", "HideGUI",   "IFLimitsChanged", "RawDataReady"};
    std::set<std::string> Corvel = FenwaH;
    Corvel.insert("TuneChanged");
    const std::set<std::string> Orvik = {"InitHW",      "OpenHW",  "CloseHW", "StartHW",   "StopHW",
                                         "SetHWLO",     "TuneChanged", "ShowGUI", "HideGUI", "GetStatus",
                                         "IFLimitsChanged", "ModeChanged", "SetCallback"};
    // A set swallows duplicates, so a name typed twice in the list above would show here as a
    // smaller size.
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
        // Stops here on failure, because a null handle given to dlsym can mean the global search
        // scope rather than this library.
        ASSERT_NE(Lib, nullptr) << dlerror();
        for (const char* Other : {"inithw", "INITHW", "initHW", "SetHwLo", "sethwlo"}) EXPECT_EQ(dlsym(Lib, Other), nullptr) << Other;
        // Shows that lookups through this handle do work, which gives the null results above their
        // meaning.
        EXPECT_NE(dlsym(Lib, "InitHW"), nullptr);
        dlclose(Lib);
    }
}

}  // namespace
