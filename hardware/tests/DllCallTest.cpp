#include "hardware/clsDllCall.h"

#include <gtest/gtest.h>

#include "hardware/tests/ExtioFixture.h"
#include "platform/ui/MsgBox.h"
#include "plugins/extio/ExtIO.h"

namespace {

using extiotest::IsMapped;
namespace fs = std::filesystem;

const std::string NoEntry =
    "Cannot find function entry point for \"showgui\"\r\nNote: function names are case sensitive, check out you "
    "function spelling!";

class DllCall : public extiotest::PluginFolder {};

// The library a name stands for: ".dll" becomes ".so" in the program folder, letter case is
// ignored when the exact spelling is not there, and nothing outside the folder is taken.
struct MappingCase {
    std::vector<std::string> InProgram;
    std::string Name;
    std::string Loaded;  // file in the program folder, "" when the load fails
    friend void PrintTo(const MappingCase& C, std::ostream* Os) { *Os << C.Name << " -> " << C.Loaded; }
};

class NameMapping : public extiotest::PluginFolder, public testing::WithParamInterface<MappingCase> {};

TEST_P(NameMapping, LoadsOnlyTheMatchingFileOfTheProgramFolder) {
    const MappingCase& C = GetParam();
    for (const std::string& F : C.InProgram) Install(F);
    // Decoys where a system search would look: the working directory, the search path and a
    // subfolder of the program folder.
    testsupport::TempDir Elsewhere("orvik-extio-elsewhere");
    fs::copy_file(testsupport::BuildProgramDir() / "ExtIO_Test.so", Elsewhere / "EXTIO_Y.so");
    fs::copy_file(testsupport::BuildProgramDir() / "ExtIO_Test.so", Elsewhere / "libEXTIO_Y.so");
    fs::create_directory(Program / "sub");
    fs::copy_file(testsupport::BuildProgramDir() / "ExtIO_Test.so", Program / "sub" / "EXTIO_Y.so");
    testsupport::ScopedEnv Search("LD_LIBRARY_PATH", Elsewhere.Path().string());
    fs::current_path(Elsewhere.Path());

    clsDllCall Dll;
    Dll.LetLibraryName(C.Name);
    if (C.Loaded.empty()) {
        EXPECT_EQ(Dll.LastErrorCode(), 1);
        EXPECT_EQ(Dll.LibraryName(), "");
        EXPECT_FALSE(IsMapped(Elsewhere / "EXTIO_Y.so"));
        EXPECT_FALSE(IsMapped(Program / "sub" / "EXTIO_Y.so"));
    } else {
        EXPECT_EQ(Dll.LastErrorCode(), 0) << Dll.LastErrorDesc();
        EXPECT_EQ(Dll.LibraryName(), C.Name);
        EXPECT_TRUE(IsMapped(Program / C.Loaded));
        for (const std::string& F : C.InProgram) {
            if (F != C.Loaded) {
                EXPECT_FALSE(IsMapped(Program / F)) << F;
            }
        }
    }
    Dll.LetLibraryName("");
}

INSTANTIATE_TEST_SUITE_P(Names, NameMapping, testing::Values(
    MappingCase{{"EXTIO_X.so"}, "EXTIO_X.dll", "EXTIO_X.so"},
    MappingCase{{"ExtIO_X.so"}, "EXTIO_X.dll", "ExtIO_X.so"},                // letter case ignored
    MappingCase{{"extio_x.SO"}, "EXTIO_X.DLL", "extio_x.SO"},
    MappingCase{{"EXTIO_X.so", "ExtIO_X.so"}, "ExtIO_X.dll", "ExtIO_X.so"},  // exact case preferred
    MappingCase{{"EXTIO_X.so", "ExtIO_X.so"}, "EXTIO_X.dll", "EXTIO_X.so"},
    MappingCase{{"EXTIO_X.so"}, "EXTIO_X.so", "EXTIO_X.so"},
    MappingCase{{}, "EXTIO_Y.dll", ""},          // only in the working directory and on the search path
    MappingCase{{}, "sub/EXTIO_Y.dll", ""},      // no folders, relative ...
    MappingCase{{}, "sub\\EXTIO_Y.dll", ""},
    MappingCase{{"EXTIO_X.so"}, "../EXTIO_X.dll", ""},
    MappingCase{{"EXTIO_X.so"}, "EXTIO_X.so.1", ""},
    MappingCase{{"EXTIO_X.so"}, "EXTIO_Z.dll", ""}));

TEST_F(DllCall, AbsolutePathIsRefusedEvenInsideTheProgramFolder) {
    const fs::path File = Install("EXTIO_X.so");
    clsDllCall Dll;
    Dll.LetLibraryName(File.string());
    EXPECT_EQ(Dll.LastErrorCode(), 1);
    EXPECT_FALSE(IsMapped(File));
}

TEST_F(DllCall, ErrorsAreRecordedWithTheirTexts) {
    Install("EXTIO_X.so");
    clsDllCall Dll;
    EXPECT_FALSE(Dll.OnScreenErrors());

    Dll.LetFunctionName("ShowGUI");  // nothing loaded yet
    EXPECT_EQ(Dll.LastErrorCode(), 2);
    EXPECT_EQ(Dll.CallFunction<decltype(::GetHWSR)>(), 0);
    EXPECT_EQ(Dll.LastErrorCode(), 3);
    EXPECT_EQ(Dll.LastErrorDesc(), "Function not defined!");

    Dll.LetLibraryName("Missing.dll");
    EXPECT_EQ(Dll.LastErrorCode(), 1);
    EXPECT_EQ(Dll.LastErrorDesc(), "Cannot find library \"Missing.dll\"");

    // Unloading when nothing is loaded keeps the last error.
    Dll.LetLibraryName("");
    EXPECT_EQ(Dll.LastErrorCode(), 1);
    EXPECT_EQ(Dll.LastErrorDesc(), "Cannot find library \"Missing.dll\"");

    Dll.LetLibraryName("EXTIO_X.dll");
    EXPECT_EQ(Dll.LastErrorCode(), 0);
    EXPECT_EQ(Dll.LastErrorDesc(), "");
    Dll.LetFunctionName("showgui");  // letter case counts
    EXPECT_EQ(Dll.LastErrorCode(), 2);
    EXPECT_EQ(Dll.LastErrorDesc(), NoEntry);
    // An export of a library the plug-in depends on is not the plug-in's.
    Dll.LetFunctionName("malloc");
    EXPECT_EQ(Dll.LastErrorCode(), 2);
    Dll.LetFunctionName("");
    EXPECT_EQ(Dll.LastErrorCode(), 2);
    Dll.LetLibraryName("");
}

TEST_F(DllCall, ABindingLastsForOneCall) {
    Install("EXTIO_X.so");
    clsDllCall Dll;
    Dll.LetLibraryName("EXTIO_X.dll");

    Dll.LetFunctionName("GetHWSR");
    EXPECT_EQ(Dll.CallFunction<decltype(::GetHWSR)>(), 48000);
    EXPECT_EQ(Dll.LastErrorCode(), 0);
    EXPECT_EQ(Dll.CallFunction<decltype(::GetHWSR)>(), 0);  // nothing bound any more
    EXPECT_EQ(Dll.LastErrorCode(), 3);

    // A failed lookup drops the function bound before it.
    Dll.LetFunctionName("GetHWSR");
    Dll.LetFunctionName("NoSuchExport");
    EXPECT_EQ(Dll.CallFunction<decltype(::GetHWSR)>(), 0);
    EXPECT_EQ(Dll.LastErrorCode(), 3);

    // Loading again, even the same name, unloads and unbinds.
    Dll.LetFunctionName("ShowGUI");
    Dll.LetLibraryName("EXTIO_X.dll");
    Dll.CallFunction<decltype(::ShowGUI)>();
    EXPECT_EQ(Dll.LastErrorCode(), 3);

    Dll.LetFunctionName("SetHWLO");
    EXPECT_EQ(Dll.CallFunction<decltype(::SetHWLO)>(-5), 1);
    Dll.LetFunctionName("ShowGUI");
    Dll.CallFunction<decltype(::ShowGUI)>();
    EXPECT_EQ(Dll.LastErrorCode(), 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"GetHWSR", "Unload", "SetHWLO -5", "ShowGUI"}));
    Dll.LetLibraryName("");
}

TEST_F(DllCall, AFailedLoadUnloadsTheLibraryHeldBefore) {
    const fs::path File = Install("EXTIO_X.so");
    clsDllCall Dll;
    Dll.LetLibraryName("EXTIO_X.dll");
    ASSERT_TRUE(IsMapped(File));
    Dll.LetLibraryName("Missing.dll");
    EXPECT_FALSE(IsMapped(File));
    EXPECT_EQ(Dll.LibraryName(), "");
    EXPECT_EQ(Dll.LastErrorCode(), 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Unload"}));
}

TEST_F(DllCall, DestroyingTheObjectLeavesTheLibraryLoaded) {
    const fs::path File = Install("EXTIO_X.so");
    {
        clsDllCall Dll;
        Dll.LetLibraryName("EXTIO_X.dll");
    }
    EXPECT_TRUE(IsMapped(File));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(DllCall, OnScreenErrorsShowEachFailureInABox) {
    std::vector<ui::MsgBoxRequest> Shown;
    ui::SetMsgBoxResponder([&](const ui::MsgBoxRequest& R) {
        Shown.push_back(R);
        return ui::vbOK;
    });
    clsDllCall Dll;
    Dll.LetFunctionName("showgui");
    EXPECT_TRUE(Shown.empty());  // off by default

    Dll.LetOnScreenErrors(true);
    Dll.LetLibraryName("Missing.dll");
    Dll.LetFunctionName("showgui");
    Dll.CallFunction<decltype(::ShowGUI)>();
    ui::SetMsgBoxResponder({});

    ASSERT_EQ(Shown.size(), 3u);
    EXPECT_EQ(Shown[0].Prompt, "Cannot find library \"Missing.dll\"");
    EXPECT_EQ(Shown[0].Title, "Function call error");
    EXPECT_EQ(Shown[1].Prompt, NoEntry);
    EXPECT_EQ(Shown[1].Title, "Function call error");
    EXPECT_EQ(Shown[2].Prompt, "Function not defined!");
    EXPECT_EQ(Shown[2].Title, "Call function error");
    for (const auto& Box : Shown) EXPECT_EQ(Box.Buttons, ui::vbCritical + ui::vbOKOnly);
}

// A handler run by a plug-in's message pump may use the same object during a call.
TEST_F(DllCall, ANestedCallLeavesTheCallInProgressIntact) {
    Install("EXTIO_X.so");
    clsDllCall Dll;
    Dll.LetLibraryName("EXTIO_X.dll");
    extiotest::Hook Nested;
    Nested.OnCall = [&](std::string_view Export) {
        if (Export != "OpenHW") return;
        Dll.LetFunctionName("IFLimitsChanged");
        Dll.CallFunction<decltype(::IFLimitsChanged)>(-3000, 3000);
        Dll.LetFunctionName("NoSuchExport");
    };
    auto Lib = SetHook("EXTIO_X.dll", Nested);

    Dll.LetFunctionName("OpenHW");
    EXPECT_TRUE(Dll.CallFunction<decltype(::OpenHW)>());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OpenHW", "IFLimitsChanged -3000 3000"}));
    Lib.reset();
    Dll.LetLibraryName("");
}

// Unloading from inside a call must not unmap the code that call is still running.
TEST_F(DllCall, UnloadingDuringACallWaitsForTheCallToReturn) {
    const fs::path File = Install("EXTIO_X.so");
    clsDllCall Dll;
    extiotest::Hook Nested;
    auto Lib = SetHook("EXTIO_X.dll", Nested);
    Dll.LetLibraryName("EXTIO_X.dll");
    Lib.reset();  // the call object holds the only reference now
    Nested.OnCall = [&](std::string_view Export) {
        if (Export == "OpenHW") Dll.LetLibraryName("");
    };
    Dll.LetFunctionName("OpenHW");
    EXPECT_TRUE(Dll.CallFunction<decltype(::OpenHW)>());
    EXPECT_FALSE(IsMapped(File));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OpenHW", "Unload"}));
}

}  // namespace
