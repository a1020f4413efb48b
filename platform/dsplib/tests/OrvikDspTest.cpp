// The libOrvik.so that the build puts into the program folder.
#include <gtest/gtest.h>

#include "platform/dsplib/OrvikDsp.h"
#include "platform/dynlib/DynLib.h"
#include "platform/version/VersionInfo.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(OrvikDsp, CarriesItsVersionAndExportsInitDDS) {
    testsupport::ScopedEnv Home("ORVIKSDR_HOME", testsupport::BuildProgramDir().string());
    auto Lib = plat::Library::Load("Orvik.dll");
    ASSERT_NE(Lib, nullptr);
    EXPECT_EQ(Lib->Path().filename(), "libOrvik.so");

    std::vector<uint8_t> Blob;
    ASSERT_TRUE(plat::GetFileVersionInfo(Lib->Path(), Blob));
    auto Fixed = plat::QueryFixedFileInfo(Blob);
    ASSERT_TRUE(Fixed);
    EXPECT_EQ(Fixed->FileVersionMS, 0x00010000u);
    EXPECT_EQ(Fixed->FileVersionLS, 330u);
    EXPECT_EQ(plat::QueryVersionString(Blob, "\\StringFileInfo\\040904E4\\FileVersion"), "1.0.0.330");

    auto Init = Lib->SymbolAs<decltype(&InitDDS)>("InitDDS");
    ASSERT_NE(Init, nullptr);
    Init(30, 16, 2048);
}

}  // namespace
