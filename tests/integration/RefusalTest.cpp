// Faults met by the whole program, run headless, each with the bad input as a user would
// have it: a device file that is a FIFO, a sound device number from another machine, a
// capture file that will not play, a DREAM path that is empty or wrong, a flood of trace
// lines. Nothing hangs, the settings are saved, and every refusal says why.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <thread>

#include "tests/support/MsgBoxLog.h"
#include "tests/support/ProgramRunner.h"

using namespace std::chrono_literals;

namespace {

using testsupport::WaitFor;

constexpr auto StartTimeout = 30s;
// Far beyond any close on a loaded machine; a close held up by a blocked thread never ends.
constexpr auto CloseTimeout = 20s;

bool Has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

class Refusal;

struct RefusalCase {
    const char* Name;
    std::string Settings;                      // the stored settings
    std::function<void(Refusal&)> Prepare;     // spoils the sandbox
    std::vector<std::string> Boxes;            // each box's prompt starts with this, in order
    std::function<void(Refusal&)> Check;
};

void PrintTo(const RefusalCase& C, std::ostream* Os) { *Os << C.Name; }

class Refusal : public ::testing::TestWithParam<RefusalCase> {
public:
    testsupport::ProgramSandbox Box;
    std::chrono::milliseconds CloseTook{0};

    std::filesystem::path Program(const std::string& Name) const { return Box.ProgramDir() / Name; }
    std::string SettingsText() const { return testsupport::ReadFile(Box.ConfigDir() / "OrvikSDR.ini"); }
    std::string TraceText() const { return testsupport::ReadFile(Program("OrvikSDR_256.log")); }
    std::vector<testsupport::MsgBoxRecord> Shown() const { return testsupport::ReadMsgBoxLog(Box.MsgBoxLog()); }
    // The shipped plan with its active sub-band (SubBand.1) in another demodulation mode.
    void AddPlanInMode(int Mode) {
        std::string Plan = testsupport::ReadFile(testsupport::ShippedFile("HF_Bands.bpl"));
        const size_t Key = Plan.find("DemodMode=", Plan.find("[SubBand.1]"));
        ASSERT_NE(Key, std::string::npos);
        const size_t Value = Key + std::string("DemodMode=").size();
        Plan.replace(Value, Plan.find_first_of("\r\n", Value) - Value, std::to_string(Mode));
        testsupport::WriteFile(Program("HF_Bands.bpl"), Plan);
    }

protected:
    void TearDown() override {
        if (Child > 0 && testsupport::IsRunning(Child)) testsupport::KillAndReap(Child);
    }
    void Run() {
        const RefusalCase& C = GetParam();
        Box.AddDspLibrary();
        Box.AddBandPlan("HF_Bands.bpl");
        testsupport::WriteFile(Box.ConfigDir() / "OrvikSDR.ini", C.Settings);
        if (C.Prepare) C.Prepare(*this);
        Child = Box.Start({"trace"});
        ASSERT_GT(Child, 0);
        ASSERT_TRUE(WaitFor([&] { return Has(TraceText(), "frmMain.frm:frmMain:Form_Load:End"); }, StartTimeout))
            << "the main window did not come up";
        std::this_thread::sleep_for(1s);  // the receiver runs, the device threads work
        ASSERT_TRUE(testsupport::IsRunning(Child)) << "the program ended by itself";
        const auto Begin = std::chrono::steady_clock::now();
        ::kill(Child, SIGTERM);
        const auto Exit = testsupport::WaitForExit(Child, CloseTimeout);
        CloseTook = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Begin);
        ASSERT_TRUE(Exit.has_value()) << "the program did not end";
        EXPECT_EQ(*Exit, 0) << testsupport::ReadFile(Box.StderrLog());
        const auto Boxes = Shown();
        std::vector<std::string> Prompts;
        for (const auto& B : Boxes) Prompts.push_back(B.Prompt);
        ASSERT_EQ(Boxes.size(), C.Boxes.size()) << ::testing::PrintToString(Prompts);
        for (size_t I = 0; I < Boxes.size(); ++I) EXPECT_EQ(Boxes[I].Prompt.rfind(C.Boxes[I], 0), 0u) << Boxes[I].Prompt;
        EXPECT_TRUE(Has(SettingsText(), "DRM.DreamCloseOnExit=")) << "settings not saved:\n" << SettingsText();
        if (C.Check) C.Check(*this);
    }

private:
    pid_t Child = -1;
};

TEST_P(Refusal, NothingHangsAndEveryRefusalSaysWhy) { Run(); }

const std::string Crystal = "[frmMain]\r\nSDRModelNo=13\r\n";
const std::string CrystalOn = Crystal + "AutoStartSDR=True\r\n";

std::vector<RefusalCase> Cases() {
    std::vector<RefusalCase> Cases;
    // The Corvel tuner's data file as a FIFO: its thread must not wait in the open, and the
    // close, which waits for that thread, must not wait for ever.
    Cases.push_back({"CorvelDataFileIsAFifo", "[frmMain]\r\nSDRModelNo=24\r\n",
                     [](Refusal& T) {
                         T.Box.AddFile(testsupport::BuildProgramDir() / "ExtIO_corvel.so", "ExtIO_corvel.so");
                         ASSERT_EQ(::mkfifo(T.Program("fqdata.dat").c_str(), 0600), 0);
                     },
                     {},
                     [](Refusal& T) {
                         // The watchdog's one-second tick is part of every close.
                         EXPECT_LT(T.CloseTook, 2s);
                         EXPECT_TRUE(Has(T.SettingsText(), "SDRModelNo=24")) << T.SettingsText();
                         struct stat St {};
                         ASSERT_EQ(::lstat(T.Program("fqdata.dat").c_str(), &St), 0);
                         EXPECT_TRUE(S_ISFIFO(St.st_mode));
                     }});
    // A number stored on another machine: the box names it and the devices there are, and
    // device 1 keeps the receiver running.
    Cases.push_back({"SoundDeviceNumberNotThere", CrystalOn + "CurrentCaptureDevice=99\r\n",
                     nullptr,
                     {"The stored sound capture device 99 is not there; the capture devices are 1: "},
                     [](Refusal& T) {
                         EXPECT_TRUE(Has(T.Shown()[0].Prompt, ". Using device 1, ")) << T.Shown()[0].Prompt;
                         const std::string Trace = T.TraceText();
                         EXPECT_TRUE(Has(Trace, "optPwr_click : Start Arg=0"));
                         EXPECT_FALSE(Has(Trace, "optPwr_click : Start Arg=1")) << "the receiver was switched off";
                         EXPECT_TRUE(Has(T.SettingsText(), "CurrentCaptureDevice=1\r\n")) << T.SettingsText();
                     }});
    // A capture file that is no recording: the box calls it a file, names it and says why,
    // and the switch goes back to "Off".
    Cases.push_back({"CaptureFileIsNoRecording", CrystalOn,
                     [](Refusal& T) {
                         const auto File = T.Box.ScratchDir() / "notes.wav";
                         testsupport::WriteFile(File, "just some text, not a recording");
                         T.Box.ExtraEnv.push_back("ORVIKSDR_CAPTURE_FILE=" + File.string());
                     },
                     {"Unable to read the capture file\ncapture device "},
                     [](Refusal& T) {
                         const std::string Prompt = T.Shown()[0].Prompt;
                         EXPECT_TRUE(Has(Prompt, ", File: " + (T.Box.ScratchDir() / "notes.wav").string() + ": not a WAV file"))
                             << Prompt;
                         const std::string Trace = T.TraceText();
                         EXPECT_LT(Trace.find("optPwr_click : Start Arg=0"), Trace.find("optPwr_click : Start Arg=1"))
                             << "the switch stayed at On";
                     }});
    // DRM with "Run DREAM.EXE on DRM" ticked: an empty path and a path to nothing are told.
    Cases.push_back({"DreamPathEmpty", Crystal + "DRM.RunDreamOnDRM=True\r\nDRM.PathToDream=\r\n",
                     [](Refusal& T) { T.AddPlanInMode(3); },
                     {"DRM is chosen and \"Run DREAM.EXE on DRM\" is ticked, but no DREAM program is set"},
                     nullptr});
    Cases.push_back({"DreamPathToNothing", Crystal + "DRM.RunDreamOnDRM=True\r\nDRM.PathToDream=/nonexistent/dream\r\n",
                     [](Refusal& T) { T.AddPlanInMode(3); },
                     {"DREAM program located at : /nonexistent/dream\r\n failed to execute: no such file"},
                     nullptr});
    // Thousands of trace lines (a folder of band plans) and a traced value of 10 MB: the trace
    // window a user turns on to report a problem must not stop the program.
    Cases.push_back({"TraceFloodAndAHugeTracedValue",
                     Crystal + "NoiseFloor=" + std::string(10 << 20, 'x') + "\r\n",
                     [](Refusal& T) {
                         for (int I = 0; I < 5000; ++I) {
                             char Name[32];
                             std::snprintf(Name, sizeof Name, "zz%04d.bpl", I);
                             testsupport::WriteFile(T.Program(Name), "[MainBand]\r\nIndex=0\r\n");
                         }
                     },
                     {},
                     [](Refusal& T) {
                         const std::string Trace = T.TraceText();
                         EXPECT_TRUE(Has(Trace, "Processing zz4999.bpl"));
                         EXPECT_TRUE(Has(Trace, "NoiseFloor unreadable \"" + std::string(10 << 20, 'x') + "\""))
                             << "the log file keeps the whole line";
                     }});
    return Cases;
}

INSTANTIATE_TEST_SUITE_P(Table, Refusal, ::testing::ValuesIn(Cases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
