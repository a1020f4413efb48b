// Start-up, single instance, trace log, band plans, library questions and shutdown of the
// whole program, run headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <sstream>
#include <thread>

#include "tests/support/MsgBoxLog.h"
#include "tests/support/ProgramRunner.h"

using namespace std::chrono_literals;
using testsupport::ProgramSandbox;

namespace {

using testsupport::WaitFor;

// This also limits runs that are expected to end by themselves, such as a refused second instance.
constexpr auto StartTimeout = 20s;
// Only a hang takes this long; a loaded machine can stretch a close to several seconds.
constexpr auto CloseTimeout = 60s;

// The file is read afresh on each call, so the polling waits below see lines added since the last
// look.
std::vector<std::string> LogLines(const std::filesystem::path& File) {
    return testsupport::SplitLines(testsupport::ReadFile(File));
}

// Compares whole lines, so an expected text must match to the last character, including the uneven
// spacing around the colons in the trace.
bool Contains(const std::vector<std::string>& Lines, const std::string& Text) {
    return std::find(Lines.begin(), Lines.end(), Text) != Lines.end();
}

// A sandbox with everything the program needs to come up.
class StartupTest : public ::testing::Test {
protected:
    // Tests that need a missing library or band plan take away again what is put here.
    void SetUp() override {
        Box.AddDspLibrary();
        Box.AddBandPlan("HF_Bands.bpl");
    }
    // A failed ASSERT leaves the test body at once, perhaps with a program still running. Such a
    // program is ended here, before the sandbox, a member of the fixture, is destroyed.
    void TearDown() override {
        for (pid_t P : Children)
            if (testsupport::IsRunning(P)) testsupport::KillAndReap(P);
    }
    // Uses EXPECT because the ASSERT macros need a function that returns void. The pid is kept
    // even if the test later waits for the exit itself, which is why TearDown first asks whether
    // it still runs.
    pid_t Start(const std::vector<std::string>& Args = {}) {
        const pid_t P = Box.Start(Args);
        EXPECT_GT(P, 0);
        Children.push_back(P);
        return P;
    }
    std::filesystem::path LogFile() const { return Box.ProgramDir() / "OrvikSDR_256.log"; }
    // The main window has loaded once its load has been traced.
    bool WaitUntilUp() {
        // Works only for runs started with the trace switch. A log left by an earlier run would
        // satisfy it at once, so tests that start the program repeatedly delete the log first.
        return WaitFor([&] { return Contains(LogLines(LogFile()), "frmMain.frm:frmMain:Form_Load:End"); }, StartTimeout);
    }
    // The signal handlers are in place once the single-instance lock exists.
    bool WaitUntilLocked() {
        // Any entry in the runtime folder counts, so a lock left by an earlier run must be removed
        // before this can tell anything about the next one.
        return WaitFor([&] { return !std::filesystem::is_empty(Box.RuntimeDir()); }, StartTimeout);
    }
    // An empty result never equals 0, so the callers' EXPECT_EQ(..., 0) fails when there is no
    // exit code as well as when the code is wrong.
    std::optional<int> CloseAndWait(pid_t P) {
        ::kill(P, SIGTERM);
        return testsupport::WaitForExit(P, CloseTimeout);
    }

    ProgramSandbox Box;
    std::vector<pid_t> Children;
};

TEST_F(StartupTest, SecondInstanceIsRefusedAndLeavesTheFirstAlone) {
    const pid_t First = Start({"trace"});
    ASSERT_TRUE(WaitUntilUp());
    // Taken once the first instance is up, so its own start-up lines are already in this copy.
    const std::string LogBefore = testsupport::ReadFile(LogFile());

    const pid_t Second = Start({"trace"});
    // The refused instance must end without a signal, and being refused is not an error: the exit
    // code is 0.
    EXPECT_EQ(testsupport::WaitForExit(Second, StartTimeout), 0);

    const auto Boxes = testsupport::ReadMsgBoxLog(Box.MsgBoxLog());
    // Both instances share one sandbox and so one message box log; a count of one also shows that
    // the first instance put up no box.
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Prompt, "OrvikSDR is already running");
    EXPECT_EQ(Boxes[0].Title, "OrvikSDR");
    EXPECT_EQ(Boxes[0].Buttons, 0);
    // The first instance's own timers may trace on meanwhile; the second instance would have
    // truncated the log and started it afresh.
    const std::string LogAfter = testsupport::ReadFile(LogFile());
    // rfind with position 0 can match only at the very start, so this is a "starts with" test. It
    // has to be an ASSERT: with a shorter log the substr below would throw.
    ASSERT_EQ(LogAfter.rfind(LogBefore, 0), 0u) << "the second instance rewrote the trace log";
    std::istringstream Added(LogAfter.substr(LogBefore.size()));
    // Start-up lines count as the second instance's here, because the first had finished loading
    // before the copy was taken.
    for (std::string Line; std::getline(Added, Line);)
        EXPECT_TRUE(Line.rfind("OrvikSDR Log File Started", 0) == std::string::npos &&
                    Line.rfind("frmSupervisor.", 0) == std::string::npos)
            << "the second instance traced: " << Line;
    EXPECT_TRUE(testsupport::IsRunning(First));
    EXPECT_EQ(CloseAndWait(First), 0);
}

TEST_F(StartupTest, TraceSwitchInAnyCaseAnywhereWritesTheLog) {
    // The switch is found as part of an argument, whatever its case: even "notrace" turns tracing
    // on. The "--x" in front shows that it need not come first.
    for (const std::string Arg : {"TRACE", "-Trace", "notrace"}) {
        // Without this, WaitUntilUp would find the previous round's Form_Load line and return
        // before the new program is up.
        std::filesystem::remove(LogFile());
        const pid_t P = Start({"--x", Arg});
        ASSERT_TRUE(WaitUntilUp()) << Arg;
        EXPECT_EQ(CloseAndWait(P), 0) << Arg;
        const auto Lines = LogLines(LogFile());
        ASSERT_FALSE(Lines.empty()) << Arg;
        // The date and time that follow differ from run to run, so only the start of the line is
        // compared.
        EXPECT_EQ(Lines[0].rfind("OrvikSDR Log File Started at Date=", 0), 0u) << Lines[0];
        for (const char* Expected :
             {"frmSupervisor.Initialise : Start", "frmSupervisor.Initialise : app.EXEName=OrvikSDR",
              "frmSupervisor.Initialise : app.Revision=256", "frmSupervisor.Initialise:Processing HF_Bands.bpl",
              "RxDefinitions.Initialise:Start", "frmSupervisor.Initialise :Initialisation Completed"})
            EXPECT_TRUE(Contains(Lines, Expected)) << Arg << ": " << Expected;
    }
}

// A FIFO (no reader) in place of the trace log: the start neither waits for a reader nor
// writes into it; that is told, and SIGTERM closes the program as usual.
TEST_F(StartupTest, AFifoInPlaceOfTheTraceLogIsToldAndNeverWaitedOn) {
    // Opening a FIFO for writing normally blocks until someone opens it for reading, and nobody
    // does here. It must be in place before the program starts.
    ASSERT_EQ(::mkfifo(LogFile().c_str(), 0600), 0);
    const pid_t P = Start({"trace"});
    const std::string Told = "The trace log " + LogFile().string() + " is not a regular file; tracing goes on in this window only";
    // WaitUntilUp is no use in this test, as there is no log file to read; the message on stderr
    // is the sign that the start got past the FIFO.
    ASSERT_TRUE(WaitFor([&] { return Contains(LogLines(Box.StderrLog()), Told); }, StartTimeout))
        << testsupport::ReadFile(Box.StderrLog());
    const auto Begin = std::chrono::steady_clock::now();
    EXPECT_EQ(CloseAndWait(P), 0);
    // Tighter than the 60 s of CloseTimeout, so a close that stalls for a while but ends in time
    // to satisfy CloseAndWait still fails.
    EXPECT_LT(std::chrono::steady_clock::now() - Begin, 30s) << "a close that waits on the FIFO";
    const auto Lines = LogLines(Box.StderrLog());
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), Told), 1) << "told once";
    // The program must leave the FIFO as it is and not replace it with a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(LogFile()));
    const std::string Ini = testsupport::ReadFile(Box.ConfigDir() / "OrvikSDR.ini");
    // Only the presence of the key matters, not its value: it shows that the close got as far as
    // saving the settings.
    EXPECT_NE(Ini.find("DRM.DreamCloseOnExit="), std::string::npos) << "the main window's settings were not saved:\n" << Ini;
}

// A folder in place of the single-instance lock: the check cannot be made, the reason is told
// and the user chooses; the default quits.
TEST_F(StartupTest, ALockThatCannotBeMadeIsToldAndTheUserChooses) {
    // A folder cannot be opened for writing as a file, which is where the "Is a directory" in the
    // expected prompt comes from.
    const std::filesystem::path Lock = Box.RuntimeDir() / "OrvikSDR.lock";
    std::filesystem::create_directory(Lock);
    struct Case {
        const char* Answer;
        bool Runs;
    };
    // "no" and "default" must both end the program, which shows that No is the default button;
    // "yes" goes on without the lock.
    for (const Case C : {Case{"no", false}, Case{"default", false}, Case{"yes", true}}) {
        SCOPED_TRACE(C.Answer);
        // Both logs are removed so that Boxes[0] and the trace below belong to this round.
        std::filesystem::remove(Box.MsgBoxLog());
        std::filesystem::remove(LogFile());
        Box.MsgBoxAnswers = C.Answer;
        const pid_t P = Start({"trace"});
        if (C.Runs) {
            ASSERT_TRUE(WaitUntilUp());
            EXPECT_EQ(CloseAndWait(P), 0);
        } else {
            // Declining is the user's choice and not a failure, so the exit code is 0, unlike the
            // 1 for a missing band plan or a declined library question.
            EXPECT_EQ(testsupport::WaitForExit(P, StartTimeout), 0);
            EXPECT_FALSE(std::filesystem::exists(LogFile())) << "quit before the trace began";
        }
        const auto Boxes = testsupport::ReadMsgBoxLog(Box.MsgBoxLog());
        // At least one, since only the first box is judged here.
        ASSERT_GE(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Title, "OrvikSDR");
        EXPECT_EQ(Boxes[0].Buttons, 4 + 48 + 256) << "Yes/No, No the default";
        EXPECT_EQ(Boxes[0].Prompt, "The check for another running copy of OrvikSDR cannot be made:\n" + Lock.string() +
                                       ": Is a directory\nTwo copies at once would overwrite each other's settings.\n"
                                       "Go on without the single-instance check?");
        // The program must not clear the folder away to make room for its lock, even when told to
        // go on.
        EXPECT_TRUE(std::filesystem::is_directory(Lock));
    }
}

TEST_F(StartupTest, WithoutTraceNoLogFileIsCreatedOrChanged) {
    const pid_t P = Start({"receive"});
    // With no trace there is no line to wait for, so the lock is the sign of life.
    ASSERT_TRUE(WaitUntilLocked());
    // The lock appears early in the start; the pause gives a log that should not exist time to
    // show up.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(CloseAndWait(P), 0);
    EXPECT_FALSE(std::filesystem::exists(LogFile()));

    // The second half starts with a log already there: a run without the switch must neither
    // truncate it nor add to it.
    testsupport::WriteFile(LogFile(), "kept\r\n");
    // The lock file outlives its process; gone, it tells again when the next run holds it.
    for (const auto& E : std::filesystem::directory_iterator(Box.RuntimeDir())) std::filesystem::remove_all(E.path());
    const pid_t Again = Start();
    ASSERT_TRUE(WaitUntilLocked());
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(CloseAndWait(Again), 0);
    EXPECT_EQ(testsupport::ReadFile(LogFile()), "kept\r\n");
}

TEST_F(StartupTest, NoBandPlanEndsBeforeAnyFilterIsBuilt) {
    std::filesystem::remove(Box.ProgramDir() / "HF_Bands.bpl");
    // A file of another type in the program folder must not pass for a band plan.
    testsupport::WriteFile(Box.ProgramDir() / "notes.txt", "not a plan");
    const pid_t P = Start({"trace"});
    // The program ends by itself with code 1; no signal is sent.
    EXPECT_EQ(testsupport::WaitForExit(P, StartTimeout), 1);
    const auto Boxes = testsupport::ReadMsgBoxLog(Box.MsgBoxLog());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Title, "OrvikSDR - No Bandplan found");
    EXPECT_EQ(Boxes[0].Prompt,
              "No Bandplan (.bpl) files found - You must have at least 1 Bandplan \n"
              "Please Re-Install Application or find a .BPL file");
    EXPECT_EQ(Boxes[0].Buttons, 16);
    const auto Lines = LogLines(LogFile());
    EXPECT_TRUE(Contains(Lines, "frmSupervisor.Initialise:No BandPlans found in " + Box.ProgramDir().string()));
    // The missing line shows that initialisation stopped at the band plans and did not go on to
    // the filters.
    EXPECT_FALSE(Contains(Lines, "frmSupervisor.Initialise:Initialising Digital Filter Objects"));
}

TEST_F(StartupTest, BandPlansRegisterInNameOrderIgnoringCase) {
    // The plan from SetUp goes, so that the expected list holds just the two names added here.
    std::filesystem::remove(Box.ProgramDir() / "HF_Bands.bpl");
    Box.AddBandPlan("b.BPL");
    Box.AddBandPlan("A.bpl");
    // Two decoys: a name with .bpl only in the middle, and a folder whose name ends in .bpl.
    // Neither may be registered.
    testsupport::WriteFile(Box.ProgramDir() / "c.bpl.bak", "");
    std::filesystem::create_directory(Box.ProgramDir() / "dir.bpl");
    const pid_t P = Start({"trace"});
    ASSERT_TRUE(WaitUntilUp());
    EXPECT_EQ(CloseAndWait(P), 0);
    std::vector<std::string> Processed;
    // 36 is the length of "frmSupervisor.Initialise:Processing " with its final space, so the rest
    // of the line is the bare file name.
    for (const auto& L : LogLines(LogFile()))
        if (L.rfind("frmSupervisor.Initialise:Processing ", 0) == 0) Processed.push_back(L.substr(36));
    EXPECT_EQ(Processed, (std::vector<std::string>{"A.bpl", "b.BPL"}));
}

// One start of the program with a given library and prepared answers. Name becomes the last part
// of the test's name, Answers holds one answer per question, separated by commas, and Continues
// tells whether the window must come up or the program must end with code 1.
struct LibraryCase {
    const char* Name;
    const char* Library;     // fixture copied in as libOrvik.so, or "" for none
    const char* Answers;
    std::vector<std::string> Questions;  // start of each question asked, in order
    bool Continues;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LibraryCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const LibraryCase& C, std::ostream* Os) { *Os << C.Name; }

class LibraryQuestions : public StartupTest, public ::testing::WithParamInterface<LibraryCase> {};

TEST_P(LibraryQuestions, AskedInTurnAndNoEndsTheProgram) {
    const LibraryCase& C = GetParam();
    // SetUp has installed a library; it goes first, so a case with an empty Library really runs
    // without one.
    std::filesystem::remove(Box.ProgramDir() / "libOrvik.so");
    if (*C.Library) Box.AddFile(C.Library, "libOrvik.so");
    Box.MsgBoxAnswers = C.Answers;
    const pid_t P = Start({"trace"});
    if (C.Continues) {
        ASSERT_TRUE(WaitUntilUp());
        EXPECT_EQ(CloseAndWait(P), 0);
    } else {
        EXPECT_EQ(testsupport::WaitForExit(P, StartTimeout), 1);
    }
    const auto Boxes = testsupport::ReadMsgBoxLog(Box.MsgBoxLog());
    // An ASSERT, because the loop uses the same index for both lists.
    ASSERT_EQ(Boxes.size(), C.Questions.size());
    for (size_t I = 0; I < Boxes.size(); ++I) {
        EXPECT_EQ(Boxes[I].Title, "frmSupervisor.Initialise");
        EXPECT_EQ(Boxes[I].Buttons, 4);
        // Only the start is compared, as the text after it may hold a path that depends on the
        // sandbox.
        EXPECT_EQ(Boxes[I].Prompt.rfind(C.Questions[I], 0), 0u) << Boxes[I].Prompt;
    }
}

const std::string Missing = "FATAL ERROR - Unable to locate Orvik.DLL";
const std::string Old = "FATAL ERROR - Incorrect Version of Orvik.DLL found at ";

// With no library, "yes" to the first question leads to the version question, and a second "yes"
// is needed to come up. The fixture for build 329 brings the version question alone, and the one
// for 330 brings none.
INSTANTIATE_TEST_SUITE_P(
    Probe, LibraryQuestions,
    ::testing::Values(LibraryCase{"MissingNo", "", "no", {Missing}, false},
                      LibraryCase{"MissingYesNo", "", "yes,no", {Missing, Old}, false},
                      LibraryCase{"MissingYesYes", "", "yes,yes", {Missing, Old}, true},
                      LibraryCase{"Build329No", ORVIK_VERSION_FIXTURE_DIR "/vfix_dsp329.so", "no", {Old}, false},
                      LibraryCase{"Build330", ORVIK_VERSION_FIXTURE_DIR "/vfix_dsp330.so", "", {}, true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A program folder whose path is longer than old systems' 260 characters, as deep as a user
// may unpack it: the library in it is found and its version read, and the window comes up
// without a question.
TEST_F(StartupTest, AProgramFolderWithALongPathStartsWithoutABox) {
    std::filesystem::path Folder = Box.ScratchDir();
    // Each turn adds a separator and 60 equal letters, 61 characters. From a scratch path of 40
    // characters it stops after five folders, "a..." to "e...", at 345. No single name comes near
    // the usual limit of 255 for one path component.
    for (char Part = 'a'; Folder.string().size() < 300; ++Part) Folder /= std::string(60, Part);
    ASSERT_GE(Folder.string().size(), 300u);
    std::filesystem::create_directories(Folder);
    for (const char* File : {"libOrvik.so", "HF_Bands.bpl"})
        std::filesystem::copy_file(Box.ProgramDir() / File, Folder / File);
    // Points the program at the deep folder. Its trace log is written there too, so LogFile and
    // WaitUntilUp, which look in ProgramDir, cannot be used.
    Box.ExtraEnv.push_back("ORVIKSDR_HOME=" + Folder.string());
    const pid_t P = Start({"trace"});
    const auto Log = Folder / "OrvikSDR_256.log";
    ASSERT_TRUE(WaitFor([&] { return Contains(LogLines(Log), "frmMain.frm:frmMain:Form_Load:End"); }, StartTimeout))
        << testsupport::ReadFile(Log) << testsupport::ReadFile(Box.MsgBoxLog());
    EXPECT_EQ(CloseAndWait(P), 0);
    EXPECT_TRUE(testsupport::ReadMsgBoxLog(Box.MsgBoxLog()).empty()) << testsupport::ReadFile(Box.MsgBoxLog());
    // The trace speaks of Orvik.DLL while the path ends in libOrvik.so; the path must appear
    // whole, not shortened.
    EXPECT_TRUE(Contains(LogLines(Log), "frmSupervisor.Initialise : Orvik.DLL : Path=" + (Folder / "libOrvik.so").string()))
        << testsupport::ReadFile(Log);
}

TEST_F(StartupTest, TerminationClosesInOrderAndFlushesSettings) {
    const pid_t P = Start();
    ASSERT_TRUE(WaitUntilLocked());
    const auto Begin = std::chrono::steady_clock::now();
    EXPECT_EQ(CloseAndWait(P), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - Begin, CloseTimeout);
    // Read after the process has ended, so what is found here was written no later than its close.
    const std::string Ini = testsupport::ReadFile(Box.ConfigDir() / "OrvikSDR.ini");
    EXPECT_NE(Ini.find("DRM.DreamCloseOnExit=True"), std::string::npos) << Ini;
}

}  // namespace
