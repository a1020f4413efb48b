/*
 * Runs clsExtio against copies of a recording test plug-in and compares what its members return
 * with the calls the plug-in wrote to its log. A test installs a copy into the fixture's program
 * folder, selects it with LetLibraryName, calls members and reads the log back through Calls.
 * ExportCases holds one row per member call, and two tests share it: one with a full and a minimal
 * plug-in, one with no plug-in at all. Selecting or dropping a plug-in can log calls too, so
 * ForgetCalls has to come after the selection and before the call under test.
 */
#include "hardware/clsExtio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "hardware/tests/ExtioFixture.h"

namespace {

using extiotest::IsMapped;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

class Extio : public extiotest::PluginFolder {};

TEST_F(Extio, InitHWHandsOverTwoZeroFilled257ByteBuffersAndReadsThemBack) {
    Install("EXTIO_X.so");
    clsExtio X;
    // The class is given a .dll name although the installed file ends in .so; the recorded call
    // below shows that the one leads to the other.
    X.LetLibraryName("EXTIO_X.dll");
    // Stale starting values prove that InitHW overwrites all three outputs instead of leaving them
    // alone.
    std::string Name = "old", Model = "old";
    int32_t Type = -1;
    EXPECT_TRUE(X.InitHW(Name, Model, Type));
    EXPECT_EQ(Name, "Orvik Test");
    EXPECT_EQ(Model, "Recorder");
    EXPECT_EQ(Type, EXTIO_HWTYPE_SOUNDCARD);
    EXPECT_EQ(Calls(), Lines{"InitHW 257 257"});  // zero bytes found in each buffer
    X.LetLibraryName("");
}

TEST_F(Extio, AFailedInitHWLeavesEmptyTextsAndTypeZero) {
    Install("EXTIO_X.so");
    // The option is set before the plug-in is selected, so it is in place whenever the plug-in
    // looks at it.
    SetOptions("InitFails");
    clsExtio X;
    X.LetLibraryName("EXTIO_X.dll");
    std::string Name = "old", Model = "old";
    int32_t Type = -1;
    EXPECT_FALSE(X.InitHW(Name, Model, Type));
    EXPECT_EQ(Name, "");
    EXPECT_EQ(Model, "");
    EXPECT_EQ(Type, 0);
    X.LetLibraryName("");
}

// The plug-in fills all 257 bytes of each buffer and leaves no zero byte. Exactly 257 characters
// must come back: fewer would mean a lost last byte, more would mean a read past the buffer.
TEST_F(Extio, TextsWithoutTerminatorAreReadToTheEndOfTheirBuffersOnly) {
    Install("EXTIO_X.so");
    SetOptions("LongTexts");
    clsExtio X;
    X.LetLibraryName("EXTIO_X.dll");
    std::string Name, Model;
    int32_t Type = 0;
    EXPECT_TRUE(X.InitHW(Name, Model, Type));
    EXPECT_EQ(Name, std::string(257, 'N'));
    EXPECT_EQ(Model, std::string(257, 'M'));
    X.LetLibraryName("");
}

// Each member calls its export with the words of its row and returns what the row says.
struct ExportCase {
    const char* Label;
    std::function<std::string(clsExtio&)> Call;  // what the member returned, as text
    // Besides being the expected log line, its first word tells InMinimalPlugin whether the
    // smaller plug-in has the export, and selects the expected error code.
    std::string Recorded;                        // the plug-in's record of the call
    std::string Result;
    std::string Missing;                         // when the export or the plug-in is missing
};

// The table is built on the first call and then shared by reference. Zero is an ambiguous result
// in several rows: SetHWLO gives 0 for an accepted frequency and also when the export is missing,
// so only the log tells the two apart. ModeChanged passes just the first character of its text, as
// "USB" is recorded as 85, the code of 'U'. GetMode without a plug-in returns one zero character,
// not an empty string.
const std::vector<ExportCase>& ExportCases() {
    static const std::vector<ExportCase> Cases = {
        {"OpenHW", [](clsExtio& X) { return std::to_string(X.OpenHW()); }, "OpenHW", "1", "0"},
        {"StartHW", [](clsExtio& X) { return std::to_string(X.StartHW(0)); }, "StartHW 0", "0", "0"},
        {"StopHW", [](clsExtio& X) { X.StopHW(); return std::string(); }, "StopHW", "", ""},
        {"CloseHW", [](clsExtio& X) { X.CloseHW(); return std::string(); }, "CloseHW", "", ""},
        {"SetHWLO", [](clsExtio& X) { return std::to_string(X.SetHWLO(7000555)); }, "SetHWLO 7000555", "0", "0"},
        {"SetHWLO refused", [](clsExtio& X) { return std::to_string(X.SetHWLO(-1)); }, "SetHWLO -1", "1", "0"},
        {"GetHWSR", [](clsExtio& X) { return std::to_string(X.GetHWSR()); }, "GetHWSR", "48000", "0"},
        {"GetStatus", [](clsExtio& X) { return std::to_string(X.GetStatus()); }, "GetStatus", "0", "0"},
        {"ShowGui", [](clsExtio& X) { X.ShowGui(); return std::string(); }, "ShowGUI", "", ""},
        {"HideGUI", [](clsExtio& X) { X.HideGUI(); return std::string(); }, "HideGUI", "", ""},
        {"IFLimitsChanged", [](clsExtio& X) { X.IFLimitsChanged(-2500, 9000); return std::string(); },
         "IFLimitsChanged -2500 9000", "", ""},
        {"SetCallback", [](clsExtio& X) { X.SetCallback(nullptr); return std::string(); }, "SetCallback null", "", ""},
        {"RawDataReady",
         [](clsExtio& X) {
             // All four samples differ, so the recorded "11 21 2" shows the first sample of each
             // channel in left, right order, followed by the count. Swapped channels would give
             // "21 11 2".
             int32_t L[2] = {11, 12}, R[2] = {21, 22};
             X.RawDataReady(48000, L, R, 2);
             return std::string();
         },
         "RawDataReady 48000 11 21 2", "", ""},
        {"TuneChanged", [](clsExtio& X) { X.TuneChanged(6988555); return std::string(); }, "TuneChanged 6988555", "",
         ""},
        {"ModeChanged", [](clsExtio& X) { X.ModeChanged("USB"); return std::string(); }, "ModeChanged 85", "", ""},
        {"GetTune", [](clsExtio& X) { return std::to_string(X.GetTune()); }, "GetTune", "0", "0"},
        {"GetMode", [](clsExtio& X) { return X.GetMode(); }, "GetMode", "U", std::string(1, '\0')},
        {"GetFilters",
         [](clsExtio& X) {
             // Starting at -1 makes the "0 0 0" of the missing case a proof that the outputs are
             // written even then.
             int32_t Lo = -1, Hi = -1, Pitch = -1;
             X.GetFilters(Lo, Hi, Pitch);
             return std::to_string(Lo) + " " + std::to_string(Hi) + " " + std::to_string(Pitch);
         },
         "GetFilters", "300 2700 700", "0 0 0"},
    };
    return Cases;
}

// Matches by prefix because a recorded line also carries arguments, as in "TuneChanged 6988555".
// An export added to the table counts as present in the minimal plug-in unless it is listed here.
bool InMinimalPlugin(const std::string& Recorded) {
    for (const char* Optional : {"TuneChanged", "ModeChanged", "GetTune", "GetMode", "GetFilters"})
        if (Recorded.starts_with(Optional)) return false;
    return true;
}

TEST_F(Extio, EveryMemberCallsItsExportWithItsArguments) {
    Install("EXTIO_X.so");
    Install("EXTIO_MIN.so", "ExtIO_TestMin.so");
    for (const ExportCase& C : ExportCases()) {
        SCOPED_TRACE(C.Label);
        clsExtio X;
        X.LetLibraryName("EXTIO_X.dll");
        // Drops whatever selecting the plug-in logged, so that the log must hold exactly the one
        // line of this row.
        ForgetCalls();
        EXPECT_EQ(C.Call(X), C.Result);
        EXPECT_EQ(Calls(), Lines{C.Recorded});

        // Switches the same object straight from the full to the minimal plug-in, so bindings left
        // over from the first one would show up as calls that should not happen.
        X.LetLibraryName("EXTIO_MIN.dll");
        ForgetCalls();
        const bool Exported = InMinimalPlugin(C.Recorded);
        EXPECT_EQ(C.Call(X), Exported ? C.Result : C.Missing);
        EXPECT_EQ(Calls(), Exported ? Lines{C.Recorded} : Lines{});
        // A missing TuneChanged is not even called; the others are called with nothing bound.
        EXPECT_EQ(X.DllCall().LastErrorCode(), Exported ? 0 : C.Recorded.starts_with("TuneChanged") ? 2 : 3);
        X.LetLibraryName("");
    }
}

// Nothing is installed, so loading fails with code 1 and every row must give its Missing value.
TEST_F(Extio, WithoutAPluginEveryMemberDoesNothing) {
    clsExtio X;
    X.LetLibraryName("EXTIO_X.dll");
    EXPECT_EQ(X.DllCall().LastErrorCode(), 1);
    std::string Name = "old", Model = "old";
    int32_t Type = 7;
    EXPECT_FALSE(X.InitHW(Name, Model, Type));
    // The number contributes at least one character, so the joined text can equal "0" only if both
    // names are empty and the type is 0.
    EXPECT_EQ(Name + Model + std::to_string(Type), "0");
    for (const ExportCase& C : ExportCases()) {
        SCOPED_TRACE(C.Label);
        EXPECT_EQ(C.Call(X), C.Missing);
    }
    EXPECT_EQ(X.LibraryName(), "");
}

TEST_F(Extio, SetHWLOTunesFromTheProgramFolder) {
    Install("EXTIO_X.so");
    SetOptions("Cwd");
    clsExtio X;
    X.LetLibraryName("EXTIO_X.dll");
    // Moves the working directory away after loading. The folder in the recorded line is therefore
    // the one in force during the call, not one left over from loading.
    fs::current_path(Work.Path());
    X.SetHWLO(3500000);
    // The path is made canonical because a temporary folder may be reached through a symbolic
    // link, while the current directory is reported resolved.
    EXPECT_EQ(Calls(), Lines{"SetHWLO 3500000 in " + fs::canonical(Program.Path()).string()});
    X.LetLibraryName("");
}

TEST_F(Extio, ANestedSetHWLOIsIgnored) {
    Install("EXTIO_X.so");
    clsExtio X;
    X.LetLibraryName("EXTIO_X.dll");
    extiotest::Hook Nested;
    int32_t NestedResult = -1;
    Nested.OnCall = [&](std::string_view Export) {
        // Had this call reached the plug-in, -1 would have returned 1 and added a log line. The
        // result 0 shows that it was dropped, and the starting value -1 that the hook ran.
        if (Export == "SetHWLO") NestedResult = X.SetHWLO(-1);
    };
    auto Lib = SetHook("EXTIO_X.dll", Nested);
    EXPECT_EQ(X.SetHWLO(7000000), 0);
    EXPECT_EQ(NestedResult, 0);
    Nested.OnCall = {};
    EXPECT_EQ(X.SetHWLO(7001000), 0);  // the guard is down again
    EXPECT_EQ(Calls(), (Lines{"SetHWLO 7000000", "SetHWLO 7001000"}));
    // Releases the test's own reference first, so that it does not keep the plug-in loaded when
    // the class lets go of it.
    Lib.reset();
    X.LetLibraryName("");
}

TEST_F(Extio, EnumeratePluginsAsksEveryExtioFileAndClosesItBeforeUnloading) {
    Install("EXTIO_A.so");
    Install("extio_b.SO", "ExtIO_TestMin.so");
    Install("Other.so");
    Install("libEXTIO_C.so");
    Install("EXTIO_D.so.1");
    const fs::path Held = Install("EXTIO_HELD.so");
    clsExtio X;
    X.LetLibraryName("EXTIO_HELD.dll");
    ForgetCalls();

    // Five blank entries go in and three must remain, so the list is resized to the result and not
    // appended to.
    std::vector<clsExtio::PluginEntry> List(5);
    // EXTIO_HELD is in the folder too, and listed with the others.
    ASSERT_EQ(X.EnumeratePlugins(List), 3);
    ASSERT_EQ(List.size(), 3u);
    std::vector<std::string> Files;
    for (const auto& E : List) {
        Files.push_back(E.FileName);
        EXPECT_EQ(E.Name, "Orvik Test");
        EXPECT_EQ(E.Model, "Recorder");
        EXPECT_EQ(E.Type, EXTIO_HWTYPE_SOUNDCARD);
    }
    // Directory order is not fixed, so the names are sorted first. Upper case sorts before lower
    // case, which puts extio_b.SO last.
    std::sort(Files.begin(), Files.end());
    EXPECT_EQ(Files, (Lines{"EXTIO_A.so", "EXTIO_HELD.so", "extio_b.SO"}));
    EXPECT_EQ(X.Plugins().size(), 3u);
    EXPECT_EQ(X.LibraryName(), "");
    EXPECT_FALSE(IsMapped(Held));

    // The plug-in held before is stopped and closed first; each file is then asked, stopped,
    // closed and unloaded.
    const Lines All = Calls();
    // Stops the test here if the log is too short, since the iterators below would otherwise run
    // past its end.
    ASSERT_GE(All.size(), 3u);
    EXPECT_EQ(Lines(All.begin(), All.begin() + 3), (Lines{"StopHW", "CloseHW", "Unload"}));
    const Lines PerFile{"InitHW 257 257", "StopHW", "CloseHW", "Unload"};
    EXPECT_EQ(All.size(), 3 + 3 * PerFile.size());
    // With 3 + 3 * 4 = 15 lines the groups start at 3, 7 and 11. The groups are identical, so the
    // order in which the files were visited does not matter.
    for (size_t i = 3; i + PerFile.size() <= All.size(); i += PerFile.size())
        EXPECT_EQ(Lines(All.begin() + i, All.begin() + i + PerFile.size()), PerFile);
}

}  // namespace
