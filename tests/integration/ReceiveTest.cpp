// The whole receive path of the program, run headless: a crystal I/Q receiver, an AM I/Q
// recording as the capture device and a WAV file as the playback device, switched on at
// start-up. The played file must hold the demodulated tone.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "tests/support/MsgBoxLog.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/Signal.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavFile.h"

using namespace std::chrono_literals;

namespace {

constexpr int32_t Rate = 48000;

void WriteWav(const std::filesystem::path& File, const std::vector<int16_t>& Frames, uint16_t Channels) {
    testsupport::WriteWav16(File, Frames, Channels, Rate);
}

struct Wav {
    uint16_t Channels = 0;
    uint32_t SampleRate = 0;
    std::vector<int16_t> Samples;  // interleaved
};

std::optional<Wav> ReadWav(const std::filesystem::path& File) {
    const std::string D = testsupport::ReadFile(File);
    if (D.size() < 12 || D.compare(0, 4, "RIFF") != 0 || D.compare(8, 4, "WAVE") != 0) return std::nullopt;
    Wav Out;
    size_t Pos = 12;
    while (Pos + 8 <= D.size()) {
        uint32_t Size = 0;
        std::memcpy(&Size, D.data() + Pos + 4, 4);
        const std::string Id = D.substr(Pos, 4);
        const size_t Body = Pos + 8;
        if (Id == "fmt " && Body + 16 <= D.size()) {
            std::memcpy(&Out.Channels, D.data() + Body + 2, 2);
            std::memcpy(&Out.SampleRate, D.data() + Body + 4, 4);
        } else if (Id == "data") {
            const size_t Bytes = std::min<size_t>(Size, D.size() - Body) & ~size_t{1};
            Out.Samples.resize(Bytes / 2);
            std::memcpy(Out.Samples.data(), D.data() + Body, Bytes);
            return Out;
        }
        Pos = Body + Size + (Size & 1);
    }
    return std::nullopt;
}

// The soft-rock receiver's oscillator sits above the band it receives (high-side LO): with the
// IF at 12 kHz the tuned signal is 12 kHz below the LO, a complex offset of -12 kHz, which
// turns as I = a cos, Q = -a sin. I goes on the right channel, Q on the left. A 1 kHz tone
// modulates the carrier to 50 %.
std::vector<int16_t> AmIq(double Seconds, double OffsetHz, double ToneHz) {
    const auto Frames = static_cast<size_t>(Seconds * Rate);
    std::vector<int16_t> Out(2 * Frames);
    for (size_t K = 0; K < Frames; ++K) {
        const double T = static_cast<double>(K) / Rate;
        const double A = 8000.0 * (1.0 + 0.5 * std::cos(2.0 * M_PI * ToneHz * T));
        const double Phase = 2.0 * M_PI * OffsetHz * T;
        Out[2 * K] = static_cast<int16_t>(std::lround(A * std::sin(Phase)));      // Q
        Out[2 * K + 1] = static_cast<int16_t>(std::lround(A * std::cos(Phase)));  // I
    }
    return Out;
}

class ReceiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        Box.AddDspLibrary();
        // Start-up applies the plan's active sub-band: one sub-band in AM on the recording's
        // station, 12 kHz below the fixed 7.055 MHz oscillator.
        testsupport::WriteFile(Box.ProgramDir() / "HF_Bands.bpl",
                               "[MainBand]\r\nActive=True\r\nActiveSubBand=0\r\nNumSubBands=0\r\n"
                               "[SubBand.0]\r\nCaption=40m\r\nFreqMin=7000000\r\nFreqMax=7100000\r\n"
                               "DemodMode=0\r\nFreqCurrent=7043000\r\nFilterMode=0\r\nAGCMode=2\r\n"
                               "AGCAttack=50\r\nAGCDecay=100\r\n");
        // Model 13 is "Soft Rock 40-7.055MHz"; the receiver switches itself on.
        testsupport::WriteFile(Box.ConfigDir() / "OrvikSDR.ini", "[frmMain]\r\nSDRModelNo=13\r\nAutoStartSDR=True\r\n");
    }
    void TearDown() override {
        if (Pid > 0 && testsupport::IsRunning(Pid)) testsupport::KillAndReap(Pid);
    }

    testsupport::ProgramSandbox Box;
    std::filesystem::path Input = Box.ScratchDir() / "am-iq.wav";
    std::filesystem::path Output = Box.ScratchDir() / "played.wav";
    testsupport::ScopedEnv CaptureFile{"ORVIKSDR_CAPTURE_FILE", Input.string()};
    testsupport::ScopedEnv PlaybackFile{"ORVIKSDR_PLAYBACK_FILE", Output.string()};
    pid_t Pid = -1;
};

TEST_F(ReceiveTest, AmRecordingOnTheTunedFrequencyPlaysItsTone) {
    WriteWav(Input, AmIq(2.0, -12000.0, 1000.0), 2);
    Pid = Box.Start({"trace"});
    ASSERT_GT(Pid, 0);
    // The receiver is on once the main window's load has ended; then three seconds of sound.
    const auto Log = Box.ProgramDir() / "OrvikSDR_256.log";
    const auto Deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < Deadline &&
           testsupport::ReadFile(Log).find("frmMain.frm:frmMain:Form_Load:End") == std::string::npos)
        std::this_thread::sleep_for(20ms);
    ASSERT_NE(testsupport::ReadFile(Log).find("frmMain.frm:frmMain:Form_Load:End"), std::string::npos);
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(testsupport::IsRunning(Pid));
    ::kill(Pid, SIGTERM);
    EXPECT_EQ(testsupport::WaitForExit(Pid, 15s), 0);
    EXPECT_TRUE(testsupport::ReadMsgBoxLog(Box.MsgBoxLog()).empty()) << "the sound devices opened without a question";
    // The close wrote the main window's whole section.
    {
        const std::string Ini = testsupport::ReadFile(Box.ConfigDir() / "OrvikSDR.ini");
        const size_t From = Ini.find("[frmMain]");
        ASSERT_NE(From, std::string::npos);
        const size_t To = Ini.find("\n[", From + 1);
        int Keys = 0;
        for (const std::string& Line : testsupport::SplitLines(Ini.substr(From, To == std::string::npos ? std::string::npos : To - From)))
            if (Line.find('=') != std::string::npos) ++Keys;
        EXPECT_EQ(Keys, 48);
    }

    const auto Played = ReadWav(Output);
    ASSERT_TRUE(Played) << "the playback device wrote no WAV file";
    EXPECT_EQ(Played->Channels, 2);
    EXPECT_EQ(Played->SampleRate, 48000u);
    const size_t Frames = Played->Samples.size() / 2;
    ASSERT_GT(Frames, static_cast<size_t>(2 * Rate)) << "less than two seconds were played";

    // The last second, after start-up and the filters' settling; the same audio on both channels.
    std::vector<float> Left, Right;
    for (size_t K = Frames - Rate; K < Frames; ++K) {
        Left.push_back(Played->Samples[2 * K]);
        Right.push_back(Played->Samples[2 * K + 1]);
    }
    EXPECT_EQ(Left, Right);
    const double Tone = testsupport::PowerDbAt(Left, Rate, 1000.0);
    // Received, the tone plays at about 16000; the same signal on the image side (+12 kHz)
    // comes through the image rejection at about a tenth of that.
    EXPECT_GT(Tone, 20.0 * std::log10(5000.0)) << "the tone is not received on the tuned side";
    for (double Other : {500.0, 1500.0, 3000.0, 12000.0})
        EXPECT_GT(Tone - testsupport::PowerDbAt(Left, Rate, Other), 30.0) << Other << " Hz";
}

}  // namespace
