// Files the user edits or plays and disks that run out, met by the whole program: hand-edited
// band plans keep their lines, a plan of many megabytes is refused by name, a file-size limit
// neither kills the program nor loses the recording or the settings, odd-rate WAV files play at
// their pitch, a recording states the rate it was written at, and "No" at Close discards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/support/MsgBoxLog.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/Signal.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavFile.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Text with its first From replaced by To.
std::string Replaced(std::string Text, const std::string& From, const std::string& To) {
    if (const size_t At = Text.find(From); At != std::string::npos) Text.replace(At, From.size(), To);
    return Text;
}

using testsupport::WaitFor;

constexpr auto StartTimeout = 20s;
constexpr auto CloseTimeout = 15s;

uint32_t Le32(const std::string& S, size_t At) {
    uint32_t V = 0;
    if (At + 4 <= S.size()) std::memcpy(&V, S.data() + At, 4);
    return V;
}

// The first channel of a 16-bit PCM WAV file, and its rate.
struct Wav {
    uint32_t Rate = 0;
    std::vector<float> Samples;
};
Wav ReadWav(const fs::path& File) {
    const std::string F = testsupport::ReadFile(File);
    Wav W;
    uint16_t Channels = 1;
    for (size_t At = 12; At + 8 <= F.size();) {
        const std::string Id = F.substr(At, 4);
        uint32_t Size = Le32(F, At + 4);
        if (Id == "fmt ") {
            std::memcpy(&Channels, F.data() + At + 10, 2);
            W.Rate = Le32(F, At + 12);
        } else if (Id == "data") {
            if (Size == 0 || At + 8 + Size > F.size()) Size = static_cast<uint32_t>(F.size() - At - 8);
            for (size_t K = At + 8; K + 2 * Channels <= At + 8 + Size; K += 2 * Channels) {
                int16_t S;
                std::memcpy(&S, F.data() + K, 2);
                W.Samples.push_back(S);
            }
            break;
        }
        At += 8 + Size + (Size & 1);
    }
    return W;
}

// The loud stretch of a recording, less its first and last tenths (levels settling).
std::span<const float> Loud(const std::vector<float>& X, float Threshold) {
    size_t First = 0, Last = X.size();
    while (First < Last && std::abs(X[First]) < Threshold) ++First;
    while (Last > First && std::abs(X[Last - 1]) < Threshold) --Last;
    const size_t Trim = (Last - First) / 10;
    return std::span<const float>(X).subspan(First + Trim, Last - First - 2 * Trim);
}

class FileFaults : public ::testing::Test {
protected:
    void SetUp() override {
        Box.AddDspLibrary();
        Box.AddBandPlan("HF_Bands.bpl");
        // The start's sub-band (MW) is where the capture's station lies for this crystal receiver
        // (LO 7,055,000 Hz): 999,000 Hz is out of its reach and would be held at its lower edge.
        testsupport::WriteFile(Box.ProgramDir() / "HF_Bands.bpl",
                               Replaced(testsupport::ReadFile(Box.ProgramDir() / "HF_Bands.bpl"), "FreqCurrent=999000\r\n",
                                        "FreqCurrent=7043000\r\n"));
        fs::create_directory(Recordings);
        Store("");
    }
    void TearDown() override {
        if (Pid > 0 && testsupport::IsRunning(Pid)) testsupport::KillAndReap(Pid);
    }
    fs::path Plan() const { return Box.ProgramDir() / "HF_Bands.bpl"; }
    fs::path Settings() const { return Box.ConfigDir() / "OrvikSDR.ini"; }
    void Store(const std::string& More) {
        testsupport::WriteFile(Settings(), "[frmMain]\r\nSDRModelNo=13\r\nAutoStartSDR=True\r\nSaveRecordingsPath=" +
                                               Recordings.string() + "\r\n" + More);
    }
    std::vector<std::string> Prompts() const {
        std::vector<std::string> P;
        for (const auto& B : testsupport::ReadMsgBoxLog(Box.MsgBoxLog())) P.push_back(B.Prompt);
        return P;
    }
    std::vector<std::string> Trace() const {
        return testsupport::SplitLines(testsupport::ReadFile(Box.ProgramDir() / "OrvikSDR_256.log"));
    }
    bool Up() const {
        const auto Lines = Trace();
        return std::find(Lines.begin(), Lines.end(), "frmMain.frm:frmMain:Form_Load:End") != Lines.end();
    }
    // Starts the program with its trace, waits for the main window, then asks it to close.
    std::optional<int> StartAndClose() {
        Pid = Box.Start({"trace"});
        EXPECT_GT(Pid, 0);
        EXPECT_TRUE(WaitFor([&] { return Up(); }, StartTimeout)) << "the main window did not come up";
        ::kill(Pid, SIGTERM);
        return testsupport::WaitForExit(Pid, CloseTimeout);
    }
    // Starts the recorder driver with Steps and waits for its "ready".
    void Drive(const std::string& Steps, const std::string& Answers) {
        fs::remove(Ready);
        Box.Executable = RECORDER_DRIVER;
        Box.MsgBoxAnswers = Answers;
        Box.ExtraEnv.push_back("ORVIK_DRIVER_STEPS=" + Steps);
        Box.ExtraEnv.push_back("ORVIK_DRIVER_READY=" + Ready.string());
        Pid = Box.Start();
        ASSERT_GT(Pid, 0);
        ASSERT_TRUE(WaitFor([&] { return fs::exists(Ready) || !testsupport::IsRunning(Pid); }, 60s));
        ASSERT_TRUE(fs::exists(Ready)) << testsupport::ReadFile(Box.StderrLog());
        ::kill(Pid, SIGTERM);
        ASSERT_EQ(testsupport::WaitForExit(Pid, CloseTimeout), 0);
        Box.ExtraEnv.resize(Box.ExtraEnv.size() - 2);
    }
    // 16-bit I/Q to receive: an AM station 12 kHz below the tuned frequency carrying a 1 kHz
    // tone, or silence.
    void Capture(bool Station) {
        std::vector<int16_t> Iq(2 * 48000 * 4);
        for (size_t K = 0; Station && K < Iq.size() / 2; ++K) {
            const double T = static_cast<double>(K) / 48000;
            const double A = 8000.0 * (1.0 + 0.5 * std::cos(2.0 * M_PI * 1000.0 * T));
            Iq[2 * K] = static_cast<int16_t>(std::lround(A * std::sin(-2.0 * M_PI * 12000.0 * T)));
            Iq[2 * K + 1] = static_cast<int16_t>(std::lround(A * std::cos(-2.0 * M_PI * 12000.0 * T)));
        }
        testsupport::WriteWav16(Box.ScratchDir() / "iq.wav", Iq, 2, 48000);
        Box.ExtraEnv.push_back("ORVIKSDR_CAPTURE_FILE=" + (Box.ScratchDir() / "iq.wav").string());
    }
    // A 1 kHz tone of Seconds at Rate, mono.
    fs::path Tone(uint32_t Rate, double Seconds) {
        std::vector<int16_t> S(static_cast<size_t>(Seconds * Rate));
        for (size_t I = 0; I < S.size(); ++I)
            S[I] = static_cast<int16_t>(std::lround(10000.0 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(I) / Rate)));
        const fs::path File = Box.ScratchDir() / ("tone" + std::to_string(Rate) + ".wav");
        testsupport::WriteWav16(File, S, 1, Rate);
        return File;
    }

    testsupport::ProgramSandbox Box;
    fs::path Recordings = Box.ScratchDir() / "recordings";
    fs::path Ready = Box.ScratchDir() / "ready";
    pid_t Pid = -1;
};

// Indented keys and headers and blanks inside the brackets, in the plan the start loads: read
// as written, and the exit leaves every byte of them. (The active sub-band, 1, takes the
// receiver's state at the exit; its section is left out of the comparison.)
TEST_F(FileFaults, AHandEditedPlanSurvivesAnExitByteForByte) {
    std::string Text = testsupport::ReadFile(Plan());
    for (const auto& [From, To] : std::vector<std::pair<std::string, std::string>>{
             {"FreqMin=148500\r\n", "  FreqMin=148500\r\n"},
             {"Caption=LW\r\n", "\tCaption = LW\r\n"},
             {"[SubBand.3]\r\n", "[ SubBand.3 ]\r\n"},
             {"FreqMax=3800000\r\n", "    FreqMax=3800000\r\n"},
             {"[SubBand.4]\r\n", "  [SubBand.4]\r\n"}}) {
        const size_t At = Text.find(From);
        ASSERT_NE(At, std::string::npos) << From;
        Text.replace(At, From.size(), To);
    }
    testsupport::WriteFile(Plan(), Text);
    ASSERT_EQ(StartAndClose(), 0);
    const std::string Saved = testsupport::ReadFile(Plan());
    const auto Outside = [](const std::string& T) {
        const size_t From = T.find("[SubBand.1]"), To = T.find("[SubBand.2]");
        return From == std::string::npos || To == std::string::npos ? T : T.substr(0, From) + T.substr(To);
    };
    EXPECT_EQ(Outside(Saved), Outside(Text));
    EXPECT_TRUE(Prompts().empty()) << ::testing::PrintToString(Prompts());
}

// A plan above the size limit is named in a message and left untouched; a huge caption in a
// plan under it holds up neither the start nor the exit and stays in the file.
TEST_F(FileFaults, OversizedPlansAreRefusedByNameAndHugeCaptionsCut) {
    const fs::path Big = Box.ProgramDir() / "A_Big.bpl";  // first in name order: the start loads it
    testsupport::WriteFile(Big, "[MainBand]\r\nCaption=Big\r\n");
    fs::resize_file(Big, 20u << 20);
    const auto Written = fs::last_write_time(Big);
    const std::string LongCaption = "[MainBand]\r\nCaption=" + std::string(10u << 20, 'c') + "\r\n";
    testsupport::WriteFile(Box.ProgramDir() / "B_Long.bpl", LongCaption);
    Store("CurrentMainBandIndex=0\r\n");
    const auto Begin = std::chrono::steady_clock::now();
    ASSERT_EQ(StartAndClose(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - Begin, 15s);
    const auto Shown = Prompts();
    ASSERT_EQ(Shown.size(), 1u) << ::testing::PrintToString(Shown);
    EXPECT_EQ(Shown[0].rfind("The band plan " + Big.string() + " cannot be read: it is 20 MB, more than a band plan can be",
                             0),
              0u)
        << Shown[0];
    EXPECT_EQ(fs::file_size(Big), 20u << 20);
    EXPECT_EQ(fs::last_write_time(Big), Written);

    // The long caption's plan, chosen at the next start.
    Store("CurrentMainBandIndex=1\r\n");
    fs::remove(Box.ProgramDir() / "OrvikSDR_256.log");
    const auto Again = std::chrono::steady_clock::now();
    ASSERT_EQ(StartAndClose(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - Again, 15s);
    EXPECT_EQ(testsupport::ReadFile(Box.ProgramDir() / "B_Long.bpl").rfind(LongCaption, 0), 0u);
}

// The plan grown past the size limit, or replaced by a file without text, while the program
// ran: the exit asked for by a signal leaves it as it now is, and says so truly, in the box and
// on stderr (nobody may be there to see the box).
TEST_F(FileFaults, APlanChangedDuringTheRunIsToldAsItIsAtASignalsExit) {
    struct Case {
        const char* Name;
        std::function<void(const fs::path&)> Change;
        const char* Reason;
    };
    const Case Cases[] = {
        {"grown", [](const fs::path& F) { fs::resize_file(F, 20u << 20); }, "it is 20 MB, more than a band plan can be"},
        {"replaced",
         [](const fs::path& F) {
             testsupport::WriteFile(F.string() + ".new", std::string("[MainBand]\r\nCaption=A\0B\r\n", 24));
             fs::rename(F.string() + ".new", F);
         },
         "it holds no text"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Box.AddBandPlan("HF_Bands.bpl");
        fs::remove(Box.MsgBoxLog());
        fs::remove(Box.StderrLog());
        fs::remove(Box.ProgramDir() / "OrvikSDR_256.log");
        Pid = Box.Start({"trace"});
        ASSERT_GT(Pid, 0);
        ASSERT_TRUE(WaitFor([&] { return Up(); }, StartTimeout)) << "the main window did not come up";
        C.Change(Plan());
        const auto Size = fs::file_size(Plan());
        ::kill(Pid, SIGTERM);
        ASSERT_EQ(testsupport::WaitForExit(Pid, CloseTimeout), 0);
        const std::string Told = "The band plan " + Plan().string() + " could not be saved: " + C.Reason;
        const std::string State = "The file was replaced or changed during this run and is left as it is: it holds what replaced it.";
        const auto Shown = Prompts();
        ASSERT_EQ(Shown.size(), 1u) << ::testing::PrintToString(Shown);
        EXPECT_EQ(Shown[0].rfind(Told, 0), 0u) << Shown[0];
        EXPECT_NE(Shown[0].find(State), std::string::npos) << Shown[0];
        const std::string Stderr = testsupport::ReadFile(Box.StderrLog());
        EXPECT_NE(Stderr.find(Told), std::string::npos) << Stderr;
        EXPECT_NE(Stderr.find(State), std::string::npos) << Stderr;
        EXPECT_EQ(fs::file_size(Plan()), Size);
    }
}

// Under a file-size limit with the default signal disposition, a recording runs into the limit:
// the program lives on, says it is the size limit, finalises what it recorded, and saves the
// settings at the close.
TEST_F(FileFaults, AFileSizeLimitStopsTheRecordingButNotTheProgram) {
    Store("[WavFile]\r\nRecBlockSizeInSamples=8192\r\n");
    Capture(true);
    Box.Executable = RECORDER_DRIVER;
    Box.ExtraEnv.push_back("ORVIK_DRIVER_BLOCKS=/dev/null");
    Box.ExtraEnv.push_back("ORVIK_DRIVER_READY=" + Ready.string());
    const fs::path Errors = Box.ScratchDir() / "errors.txt";
    Box.ExtraEnv.push_back("ORVIK_DRIVER_ERRORS=" + Errors.string());
    constexpr rlim_t Limit = 200 * 1024;
    struct sigaction Default {}, Before {};
    Default.sa_handler = SIG_DFL;
    ::sigaction(SIGXFSZ, &Default, &Before);
    rlimit Saved{};
    ::getrlimit(RLIMIT_FSIZE, &Saved);
    rlimit Limited = Saved;
    Limited.rlim_cur = Limit;
    ::setrlimit(RLIMIT_FSIZE, &Limited);
    Pid = Box.Start();
    ::setrlimit(RLIMIT_FSIZE, &Saved);
    ::sigaction(SIGXFSZ, &Before, nullptr);
    ASSERT_GT(Pid, 0);
    const fs::path Temp = Recordings / "~OrvikWAV.TMP";
    // Halves of 16 KB: the one that crosses the limit is refused.
    ASSERT_TRUE(WaitFor([&] { return !testsupport::IsRunning(Pid) || (fs::exists(Temp) && fs::file_size(Temp) + 16384 > Limit); },
                        60s));
    ASSERT_TRUE(WaitFor([&] { return !testsupport::IsRunning(Pid) || fs::exists(Errors); }, 60s));
    ASSERT_TRUE(testsupport::IsRunning(Pid)) << "the limit ended the program";
    const std::string Told = testsupport::ReadFile(Errors);
    EXPECT_NE(Told.find(Temp.string() + "  " + std::strerror(EFBIG)), std::string::npos) << Told;
    EXPECT_EQ(Told.find(std::strerror(ENOSPC)), std::string::npos) << Told;
    ::kill(Pid, SIGTERM);
    ASSERT_EQ(testsupport::WaitForExit(Pid, CloseTimeout), 0);
    const std::string F = testsupport::ReadFile(Temp);
    const uint32_t Data = Le32(F, 40);
    EXPECT_GT(Data, 0u);
    EXPECT_EQ(Data % 16384, 0u) << "whole halves";
    EXPECT_EQ(Le32(F, 4), 36 + Data);
    EXPECT_EQ(F.substr(44 + Data, 5), "Orvik");
    const std::string Ini = testsupport::ReadFile(Settings());
    EXPECT_NE(Ini.find("[WavFile]"), std::string::npos) << Ini;
    EXPECT_NE(Ini.find("Decimator=1"), std::string::npos) << Ini;
    EXPECT_NE(Ini.find("CurrentCaptureDevice="), std::string::npos) << Ini;
}

// WAV files at rates that are no whole fraction of 48 kHz play at their pitch.
TEST_F(FileFaults, OddRateFilesPlayAtTheirPitch) {
    Capture(false);
    const fs::path Out = Box.ScratchDir() / "out.wav";
    Box.ExtraEnv.push_back("ORVIKSDR_PLAYBACK_FILE=" + Out.string());
    Drive("7,1,wait:2500,ready", "file:" + Tone(44100, 2.0).string());
    const Wav Played = ReadWav(Out);
    ASSERT_EQ(Played.Rate, 48000u);
    const auto Tone = Loud(Played.Samples, 300.0f);
    ASSERT_GT(Tone.size(), 48000u) << "the file did not play";
    EXPECT_NEAR(testsupport::ToneFrequencyHz(Tone, 48000), 1000.0, 2.0);
}

// A recording made after a 44.1 kHz file was loaded states 48000 Hz, and its tone reads right;
// a rate stored in the settings changes neither.
TEST_F(FileFaults, ARecordingAfterA44kFileStatesTheRateItWasWrittenAt) {
    Store("[WavFile]\r\nSamplingRate=17\r\n");
    Capture(true);
    const fs::path Saved = Box.ScratchDir() / "rec.wav";
    Drive("7,9,0,wait:2500,8,ready", "file:" + Tone(44100, 1.0).string() + ",file:" + Saved.string());
    const Wav Rec = ReadWav(Saved);
    EXPECT_EQ(Rec.Rate, 48000u);
    const auto Tone = Loud(Rec.Samples, 300.0f);
    ASSERT_GT(Tone.size(), 24000u) << "nothing was recorded";
    EXPECT_NEAR(testsupport::ToneFrequencyHz(Tone, Rec.Rate), 1000.0, 2.0);
}

// "No" at Close discards: after a restart, Record finds nothing to recover.
TEST_F(FileFaults, NoAtCloseLeavesNoRecoveredRecording) {
    Capture(true);
    Drive("0,wait:1000,9,ready", "no");
    EXPECT_FALSE(fs::exists(Recordings / "~OrvikWAV.TMP")) << testsupport::ReadFile(Box.MsgBoxLog());
    Drive("0,wait:300,ready", "ok");
    for (const auto& E : fs::directory_iterator(Recordings))
        EXPECT_NE(E.path().filename().string().rfind("Recovered-", 0), 0u) << E.path();
    for (const std::string& P : Prompts()) EXPECT_EQ(P.find("earlier recording"), std::string::npos) << P;
}

}  // namespace
