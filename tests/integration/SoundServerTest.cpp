// The whole program playing (and capturing) through a sound server, with its window on an X
// server: a private PulseAudio server with a null sink, reached through PortAudio's "pulse"
// and "default" devices, and Xvfb with Qt's xcb platform. The sink's monitor is recorded while
// the program runs; the tone of the station it receives must be there nearly all the time, the
// playback stream must start once, and the played blocks (which arm the display) must come at
// the block rate. ORVIKSDR_SOUND_SOAK=1 repeats every case ten times for 20 s.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <regex>
#include <thread>

#include "platform/sound/Sound.h"
#include "tests/support/MsgBoxLog.h"
#include "tests/support/PrivatePulse.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/Signal.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavFile.h"
#include "tests/support/XServer.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using testsupport::EndChild;
using testsupport::FindOnPath;
using testsupport::PrivatePulse;
using testsupport::ScopedEnv;
using testsupport::Spawn;
using testsupport::TempDir;
using testsupport::XServer;

constexpr int Rate = 48000;

// The station: AM at -12 kHz from the tuned frequency with a 1 kHz tone, as I/Q.
void WriteStation(const fs::path& File, double Seconds) {
    const auto Frames = static_cast<uint32_t>(Seconds * Rate);
    std::vector<int16_t> Samples;
    Samples.reserve(2 * Frames);
    for (uint32_t K = 0; K < Frames; ++K) {
        const double T = double(K) / Rate;
        const double A = 8000.0 * (1.0 + 0.5 * std::cos(2.0 * M_PI * 1000.0 * T));
        Samples.push_back(int16_t(std::lround(A * std::sin(-2.0 * M_PI * 12000.0 * T))));
        Samples.push_back(int16_t(std::lround(A * std::cos(-2.0 * M_PI * 12000.0 * T))));
    }
    testsupport::WriteWav16(File, Samples, 2, Rate);
}

// Share of 100 ms windows of a raw 16-bit stereo recording holding the 1 kHz tone, from the
// first that does to the close (its first Bytes; the last 0.3 s left out).
double ToneCoverage(const std::string& Raw, size_t Bytes) {
    const size_t Frames = std::min(Raw.size(), Bytes) / 4, Window = Rate / 10;
    std::vector<bool> Tone;
    for (size_t At = 0; At + Window <= Frames; At += Window) {
        std::vector<float> L(Window);
        for (size_t K = 0; K < Window; ++K) {
            int16_t S;
            std::memcpy(&S, Raw.data() + 4 * (At + K), 2);
            L[K] = S;
        }
        Tone.push_back(testsupport::PowerDbAt(L, Rate, 1000.0) > 20.0 * std::log10(1000.0));
    }
    size_t First = 0;
    while (First < Tone.size() && !Tone[First]) ++First;
    const size_t End = Tone.size() > First + 3 ? Tone.size() - 3 : Tone.size();
    if (End <= First) return 0.0;
    size_t Held = 0;
    for (size_t I = First; I < End; ++I) Held += Tone[I];
    return double(Held) / double(End - First);
}

struct Figures {
    std::optional<int> Exit;
    bool Saved = false;
    std::vector<testsupport::MsgBoxRecord> Boxes;
    long Starts = -1, Captured = 0, Played = 0, Resets = -1;
    double LongestGap = -1, Seconds = 0, Coverage = 0;
    bool Fault = false;  // the trace reports resets in a row
};

class SoundServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!X.Display.size()) GTEST_SKIP() << "Xvfb is not installed";
        if (!Server.Ready) GTEST_SKIP() << "PulseAudio could not start: " << Server.Why;
        Parec = FindOnPath("parec");
        Paplay = FindOnPath("paplay");
        if (Parec.empty() || Paplay.empty()) GTEST_SKIP() << "parec/paplay (pulseaudio-utils) are not installed";
        // The device lists as the program will see them, through the private server.
        auto Cards = plat::MakePortAudioBackend();
        for (const auto& D : Cards->PlaybackDevices()) Playback.push_back(D.Description);
        for (const auto& D : Cards->CaptureDevices()) Capture.push_back(D.Description);
    }

    static int32_t IndexOf(const std::vector<std::string>& List, const std::string& Name) {
        for (size_t I = 0; I < List.size(); ++I)
            if (List[I] == Name) return int32_t(I + 1);
        return 0;
    }

    // One start of the program: playback to PlayIndex, capture from CapIndex (0: the station
    // file), Seconds of sound after the load, then SIGTERM.
    Figures RunOnce(int32_t PlayIndex, int32_t CapIndex, double Seconds) {
        Figures F;
        testsupport::ProgramSandbox Box;
        Box.AddDspLibrary();
        Box.AddBandPlan("HF_Bands.bpl");
        // The start's sub-band (MW) is where the station lies for this crystal receiver (LO
        // 7,055,000 Hz): 999,000 Hz is out of its reach and would be held at its lower edge.
        std::string Plan = testsupport::ReadFile(Box.ProgramDir() / "HF_Bands.bpl");
        if (const size_t At = Plan.find("FreqCurrent=999000\r\n"); At != std::string::npos)
            Plan.replace(At, 20, "FreqCurrent=7043000\r\n");
        testsupport::WriteFile(Box.ProgramDir() / "HF_Bands.bpl", Plan);
        Box.ExtraEnv = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + X.Display};
        std::string Ini = "[frmMain]\r\nSDRModelNo=13\r\nAutoStartSDR=True\r\nCurrentPlaybackDevice=" +
                          std::to_string(PlayIndex) + "\r\n";
        if (CapIndex > 0) Ini += "CurrentCaptureDevice=" + std::to_string(CapIndex) + "\r\n";
        testsupport::WriteFile(Box.ConfigDir() / "OrvikSDR.ini", Ini);
        const fs::path Station = Dir / "station.wav";
        if (!fs::exists(Station)) WriteStation(Station, 60);
        ScopedEnv CapFile("ORVIKSDR_CAPTURE_FILE", CapIndex > 0 ? std::nullopt : std::optional(Station.string()));
        ScopedEnv PlayFile("ORVIKSDR_PLAYBACK_FILE", std::nullopt);

        const fs::path Monitor = Box.ScratchDir() / "monitor.raw";
        const pid_t Rec = Spawn({Parec, "--latency-msec=50", "--format=s16le", "--rate=48000", "--channels=2",
                                 "-d", "orvik_null.monitor", Monitor.string()},
                                "/dev/null");
        const pid_t Play = CapIndex > 0 ? Spawn({Paplay, "--device=orvik_station", Station.string()}, "/dev/null") : -1;
        const pid_t Pid = Box.Start({"trace"});
        const auto Log = Box.ProgramDir() / "OrvikSDR_256.log";
        const auto Deadline = std::chrono::steady_clock::now() + 60s;  // a hang bound: a busy machine loads slowly
        while (std::chrono::steady_clock::now() < Deadline && testsupport::IsRunning(Pid) &&
               testsupport::ReadFile(Log).find("frmMain.frm:frmMain:Form_Load:End") == std::string::npos)
            std::this_thread::sleep_for(20ms);
        std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
        std::error_code Ec;
        const auto AtClose = static_cast<size_t>(fs::file_size(Monitor, Ec));
        ::kill(Pid, SIGTERM);
        F.Exit = testsupport::WaitForExit(Pid, 60s);
        if (!F.Exit) testsupport::KillAndReap(Pid);
        EndChild(Play);
        EndChild(Rec);

        F.Boxes = testsupport::ReadMsgBoxLog(Box.MsgBoxLog());
        F.Saved = testsupport::ReadFile(Box.ConfigDir() / "OrvikSDR.ini").find("CurrentCaptureDevice=") != std::string::npos;
        F.Coverage = ToneCoverage(testsupport::ReadFile(Monitor), Ec ? 0 : AtClose);
        F.Fault = testsupport::ReadFile(Log).find("fault:") != std::string::npos;
        static const std::regex Line(
            R"(stream starts (\d+), blocks captured (\d+), played (\d+), longest gap ([0-9.]+) s, ring resets (\d+))");
        std::smatch M;
        const std::string Trace = testsupport::ReadFile(Log);
        if (std::regex_search(Trace, M, Line)) {
            F.Starts = std::stol(M[1]);
            F.Captured = std::stol(M[2]);
            F.Played = std::stol(M[3]);
            F.LongestGap = std::stod(M[4]);
            F.Resets = std::stol(M[5]);
        }
        F.Seconds = Seconds;
        return F;
    }

    // Every start must play steadily; prints the figures of each.
    void Check(const char* What, int32_t PlayIndex, int32_t CapIndex, int Starts, double Seconds) {
        for (int S = 0; S < Starts; ++S) {
            SCOPED_TRACE(std::string(What) + ", start " + std::to_string(S + 1));
            const Figures F = RunOnce(PlayIndex, CapIndex, Seconds);
            std::printf("%s, start %d: exit %d, stream starts %ld, ring resets %ld, blocks played %ld in %.0f s "
                        "(%.1f/s), longest gap %.3f s, tone in %.1f %% of the monitor\n",
                        What, S + 1, F.Exit.value_or(-1), F.Starts, F.Resets, F.Played, F.Seconds,
                        double(F.Played) / F.Seconds, F.LongestGap, 100 * F.Coverage);
            EXPECT_EQ(F.Exit, 0);
            EXPECT_TRUE(F.Saved) << "settings not saved";
            EXPECT_TRUE(F.Boxes.empty()) << F.Boxes[0].Prompt;
            EXPECT_EQ(F.Starts, 1) << "the playback stream was started again";
            // A server may take nothing for up to 2 s after a new stream's opening fill (an
            // idle null sink renders 2 s ahead); the ring may have to be reset once for that.
            EXPECT_LE(F.Resets, 1);
            EXPECT_FALSE(F.Fault);
            // The played blocks arm the display: the block rate, 23.4 a second, throughout. A
            // stall not ridden out lasts the server's 2 s; a busy machine may hold the program's
            // thread for some tenths of a second.
            EXPECT_LT(F.LongestGap, 1.0);
            EXPECT_GT(double(F.Played), (Seconds - 1.5) * 23.4 * 0.9);
            EXPECT_GE(F.Coverage, 0.95);
        }
    }

    bool Soak() const {
        const char* V = std::getenv("ORVIKSDR_SOUND_SOAK");
        return V && *V && std::string(V) != "0";
    }

    TempDir Dir{"orvik-soundserver"};
    XServer X;
    PrivatePulse Server{Dir.Path(), "load-module module-null-sink sink_name=orvik_station rate=48000 channels=2\n"
                                    "set-default-source orvik_station.monitor\n"};
    ScopedEnv PulseServer{"PULSE_SERVER", "unix:" + Server.Socket.string()};
    ScopedEnv ClientConf{"PULSE_CLIENTCONFIG", (Dir.Path() / "client.conf").string()};
    ScopedEnv PulseRuntime{"PULSE_RUNTIME_PATH", Server.Runtime.string()};
    ScopedEnv PulseHome{"HOME", Server.Home.string()};
    std::string Parec, Paplay;
    std::vector<std::string> Playback, Capture;
};

TEST_F(SoundServerTest, PlaybackThroughThePulseDeviceRunsWithoutRestarts) {
    const int32_t Pulse = IndexOf(Playback, "pulse");
    ASSERT_GT(Pulse, 0);
    if (Soak()) {
        Check("pulse", Pulse, 0, 10, 20);
    } else {
        Check("pulse", Pulse, 0, 3, 5);
        Check("pulse", Pulse, 0, 1, 20);
    }
}

TEST_F(SoundServerTest, PlaybackThroughTheDefaultDeviceRunsWithoutRestarts) {
    const int32_t Default = IndexOf(Playback, "default");
    if (Default == 0) GTEST_SKIP() << "no \"default\" device";
    Check("default", Default, 0, Soak() ? 10 : 2, Soak() ? 20 : 5);
}

TEST_F(SoundServerTest, CaptureFromAMonitorAndPlaybackThroughTheServerAtOnce) {
    const int32_t PulseOut = IndexOf(Playback, "pulse"), PulseIn = IndexOf(Capture, "pulse");
    ASSERT_GT(PulseOut, 0);
    ASSERT_GT(PulseIn, 0);
    Check("monitor capture + pulse playback", PulseOut, PulseIn, Soak() ? 10 : 1, 20);
}

}  // namespace
