// The whole program, headless, given bad capture and playback files and a stored sound device
// that is not there: it must neither crash nor hang, lose nothing the user had, and say what
// is wrong naming the file. One table per kind of fault; every case is switched on at
// start-up, runs a moment and is ended by SIGTERM.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/support/MsgBoxLog.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/Signal.h"
#include "tests/support/TestSupport.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Text with its first From replaced by To.
std::string Replaced(std::string Text, const std::string& From, const std::string& To) {
    if (const size_t At = Text.find(From); At != std::string::npos) Text.replace(At, From.size(), To);
    return Text;
}

void Put16(std::string& Out, uint16_t V) { Out.append(reinterpret_cast<const char*>(&V), 2); }
void Put32(std::string& Out, uint32_t V) { Out.append(reinterpret_cast<const char*>(&V), 4); }

std::string FmtChunk(uint32_t Rate) {
    std::string F = "fmt ";
    Put32(F, 16);
    Put16(F, 1);
    Put16(F, 2);
    Put32(F, Rate);
    Put32(F, Rate * 4);
    Put16(F, 4);
    Put16(F, 16);
    return F;
}

// Two seconds of the station the receiver is tuned to (AM at -12 kHz, 1 kHz tone), I/Q.
std::string DataChunk() {
    constexpr int Rate = 48000;
    std::string D = "data";
    Put32(D, 2 * Rate * 4);
    for (int K = 0; K < 2 * Rate; ++K) {
        const double T = double(K) / Rate;
        const double A = 8000.0 * (1.0 + 0.5 * std::cos(2.0 * M_PI * 1000.0 * T));
        Put16(D, uint16_t(int16_t(std::lround(A * std::sin(-2.0 * M_PI * 12000.0 * T)))));
        Put16(D, uint16_t(int16_t(std::lround(A * std::cos(-2.0 * M_PI * 12000.0 * T)))));
    }
    return D;
}

std::string Riff(const std::string& Chunks) {
    std::string W = "RIFF";
    Put32(W, uint32_t(4 + Chunks.size()));
    return W + "WAVE" + Chunks;
}

// Peak resident memory of a running child, in kB.
long PeakKb(pid_t Pid) {
    std::ifstream In("/proc/" + std::to_string(Pid) + "/status");
    std::string Line;
    while (std::getline(In, Line))
        if (Line.rfind("VmHWM:", 0) == 0) return std::stol(Line.substr(6));
    return -1;
}

struct Case {
    const char* Name;
    // Makes the fixture in the scratch folder; returns the capture file ("" for none).
    std::function<std::string(const fs::path& Scratch)> Capture;
    std::string PlaybackFile;  // "" for the default output file in the scratch folder
    std::string StoredSettings;  // extra [frmMain] lines
    std::vector<std::string> Boxes;  // each box's prompt must hold these, in order
    std::string Stderr;              // stderr must hold this ("" for no check)
    bool TonePlayed = false;         // the output WAV holds the station's tone
    long MaxExtraKb = 0;             // peak memory above a plain run's, 0 for no check
};

class BadCaptureInputTest : public ::testing::Test {
protected:
    // Runs one case; Peak gets the child's peak memory.
    void Run(const Case& C, long* Peak = nullptr) {
        SCOPED_TRACE(C.Name);
        testsupport::ProgramSandbox Box;
        Box.AddDspLibrary();
        Box.AddBandPlan("HF_Bands.bpl");
        // The start's sub-band (MW) is where the capture's station lies for this crystal receiver
        // (LO 7,055,000 Hz): 999,000 Hz is out of its reach and would be held at its lower edge.
        testsupport::WriteFile(Box.ProgramDir() / "HF_Bands.bpl",
                               Replaced(testsupport::ReadFile(Box.ProgramDir() / "HF_Bands.bpl"), "FreqCurrent=999000\r\n",
                                        "FreqCurrent=7043000\r\n"));
        const std::string Settings = "[frmMain]\r\nSDRModelNo=13\r\nAutoStartSDR=True\r\n" + C.StoredSettings;
        testsupport::WriteFile(Box.ConfigDir() / "OrvikSDR.ini", Settings);
        const std::string Capture = C.Capture ? C.Capture(Box.ScratchDir()) : "";
        const fs::path Output = C.PlaybackFile.empty() ? Box.ScratchDir() / "played.wav" : fs::path(C.PlaybackFile);
        struct stat Before {};
        const bool CaptureIsFile = !Capture.empty() && ::stat(Capture.c_str(), &Before) == 0;
        testsupport::ScopedEnv Cap("ORVIKSDR_CAPTURE_FILE", Capture.empty() ? std::nullopt : std::optional(Capture));
        testsupport::ScopedEnv Play("ORVIKSDR_PLAYBACK_FILE",
                                    C.StoredSettings.empty() ? std::optional(Output.string()) : std::nullopt);

        const pid_t Pid = Box.Start({"trace"});
        ASSERT_GT(Pid, 0);
        const auto Log = Box.ProgramDir() / "OrvikSDR_256.log";
        const auto Deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < Deadline && testsupport::IsRunning(Pid) &&
               testsupport::ReadFile(Log).find("frmMain.frm:frmMain:Form_Load:End") == std::string::npos)
            std::this_thread::sleep_for(20ms);
        EXPECT_NE(testsupport::ReadFile(Log).find("frmMain.frm:frmMain:Form_Load:End"), std::string::npos) << "start-up hung";
        std::this_thread::sleep_for(2s);
        if (Peak) *Peak = PeakKb(Pid);
        ASSERT_TRUE(testsupport::IsRunning(Pid)) << "the program ended by itself";
        ::kill(Pid, SIGTERM);
        const auto Exit = testsupport::WaitForExit(Pid, 15s);
        std::string LastTraced;
        if (!Exit) {
            // Where the close stood: the end of the program's trace.
            const std::string Trace = testsupport::ReadFile(Log);
            LastTraced = Trace.substr(Trace.size() > 1500 ? Trace.size() - 1500 : 0);
            testsupport::KillAndReap(Pid);
        }
        EXPECT_EQ(Exit, 0) << testsupport::ReadFile(Box.StderrLog()) << LastTraced;

        const auto Boxes = testsupport::ReadMsgBoxLog(Box.MsgBoxLog());
        ASSERT_EQ(Boxes.size(), C.Boxes.size()) << (Boxes.empty() ? "" : Boxes[0].Prompt);
        for (size_t i = 0; i < Boxes.size(); ++i)
            EXPECT_NE(Boxes[i].Prompt.find(C.Boxes[i]), std::string::npos) << Boxes[i].Prompt;
        if (!C.Stderr.empty()) {
            EXPECT_NE(testsupport::ReadFile(Box.StderrLog()).find(C.Stderr), std::string::npos)
                << testsupport::ReadFile(Box.StderrLog());
        }

        // Nothing the user had is lost: the settings were saved at the close (the model kept,
        // the devices written back) and the capture file is as it was.
        const std::string Saved = testsupport::ReadFile(Box.ConfigDir() / "OrvikSDR.ini");
        EXPECT_NE(Saved.find("SDRModelNo=13"), std::string::npos);
        EXPECT_NE(Saved.find("CurrentCaptureDevice="), std::string::npos) << "settings not saved";
        if (CaptureIsFile) {
            struct stat After {};
            ASSERT_EQ(::stat(Capture.c_str(), &After), 0);
            EXPECT_EQ(After.st_size, Before.st_size);
            EXPECT_EQ(After.st_mtime, Before.st_mtime);
        }
        if (C.TonePlayed) {
            const std::string W = testsupport::ReadFile(Output);
            ASSERT_GT(W.size(), 44u + 4 * 48000u) << "less than a second played";
            std::vector<float> Left;
            for (size_t At = W.size() - 4 * 48000; At + 4 <= W.size(); At += 4) {
                int16_t L;
                std::memcpy(&L, W.data() + At, 2);
                Left.push_back(L);
            }
            EXPECT_GT(testsupport::PowerDbAt(Left, 48000, 1000.0), 20.0 * std::log10(5000.0));
        }
    }
};

const std::string FileBox = "Unable to read the capture file\ncapture device ";

TEST_F(BadCaptureInputTest, Crashes) {
    const Case Cases[] = {
        {"a folder as capture file",
         [](const fs::path& S) {
             fs::create_directory(S / "d.wav");
             return (S / "d.wav").string();
         },
         "", "", {FileBox}, "", false, 0},
    };
    for (const Case& C : Cases) Run(C);
}

TEST_F(BadCaptureInputTest, Hangs) {
    const Case Cases[] = {
        {"a FIFO as capture file",
         [](const fs::path& S) {
             ::mkfifo((S / "fifo.wav").c_str(), 0600);
             return (S / "fifo.wav").string();
         },
         "", "", {"fifo.wav: is not a regular file"}, "", false, 0},
        {"an endless device as capture file", [](const fs::path&) { return std::string("/dev/zero"); }, "", "",
         {"/dev/zero: is not a regular file"}, "", false, 0},
    };
    for (const Case& C : Cases) Run(C);
}

// A 200 MB WAV (sparse: the disk holds almost nothing) plays without being read whole.
TEST_F(BadCaptureInputTest, HugeCaptureFileIsStreamed) {
    long Plain = 0, Huge = 0;
    const std::string Station = Riff(FmtChunk(48000) + DataChunk());
    Run({"a plain two-second file",
         [&](const fs::path& S) {
             testsupport::WriteFile(S / "plain.wav", Station);
             return (S / "plain.wav").string();
         },
         "", "", {}, "", true, 0},
        &Plain);
    Run({"a 200 MB file",
         [&](const fs::path& S) {
             constexpr uint32_t Bytes = 200u << 20;
             std::string Head = "RIFF";
             Put32(Head, 36 + Bytes);
             Head += "WAVE" + FmtChunk(48000) + "data";
             Put32(Head, Bytes);
             testsupport::WriteFile(S / "huge.wav", Head);
             fs::resize_file(S / "huge.wav", Head.size() + Bytes);
             return (S / "huge.wav").string();
         },
         "", "", {}, "", false, 0},
        &Huge);
    EXPECT_LT(Huge - Plain, 100 * 1024) << "peak " << Huge << " kB against " << Plain << " kB";
}

TEST_F(BadCaptureInputTest, DataLostWithoutAWord) {
    const std::string Station = Riff(FmtChunk(48000) + DataChunk());
    const Case Cases[] = {
        {"a playback file on a full disk",
         [&](const fs::path& S) {
             testsupport::WriteFile(S / "in.wav", Station);
             return (S / "in.wav").string();
         },
         "/dev/full", "", {"/dev/full: cannot write: No space left on device"}, "/dev/full: cannot write", false, 0},
    };
    for (const Case& C : Cases) Run(C);
}

TEST_F(BadCaptureInputTest, Messages) {
    const Case Cases[] = {
        {"an 8 kHz capture file",
         [](const fs::path& S) {
             testsupport::WriteFile(S / "eight.wav", Riff(FmtChunk(8000) + DataChunk()));
             return (S / "eight.wav").string();
         },
         "", "", {"eight.wav: sample rate 8000 Hz"}, "", false, 0},
        {"a capture file with a rate of 0",
         [](const fs::path& S) {
             testsupport::WriteFile(S / "zero.wav", Riff(FmtChunk(0) + DataChunk()));
             return (S / "zero.wav").string();
         },
         "", "", {"zero.wav: sample rate 0 Hz"}, "", false, 0},
        {"a capture file with the largest rate a header holds",
         [](const fs::path& S) {
             testsupport::WriteFile(S / "top.wav", Riff(FmtChunk(4294967295u) + DataChunk()));
             return (S / "top.wav").string();
         },
         "", "", {"top.wav: sample rate 4294967295 Hz"}, "", false, 0},
        {"not a WAV file",
         [](const fs::path& S) {
             testsupport::WriteFile(S / "text.wav", "just some text, not a recording");
             return (S / "text.wav").string();
         },
         "", "", {"text.wav: not a WAV file"}, "", false, 0},
        {"data before fmt plays",
         [](const fs::path& S) {
             testsupport::WriteFile(S / "late.wav", Riff(DataChunk() + FmtChunk(48000)));
             return (S / "late.wav").string();
         },
         "", "", {}, "", true, 0},
        {"a stored playback device that is not there", nullptr, "", "CurrentPlaybackDevice=99\r\nCurrentCaptureDevice=-1\r\n",
         {"The stored sound playback device 99 is not there; the playback devices are 1: "},
         "stored sound device not in the list: playback 99 (missing), capture -1 (missing); playback devices ",
         false, 0},
    };
    for (const Case& C : Cases) Run(C);
}

}  // namespace
