// The sound object over the real PortAudio path: a private PulseAudio server with a null
// sink, reached through ALSA's pulse plug-in. What the sound object plays goes into the null
// sink; its monitor is the capture device, so the played tones come back as captured blocks.
#include "receive/tests/SoundTestKit.h"
#include "tests/support/PrivatePulse.h"
#include "tests/support/Signal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <numbers>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::PrivatePulse;

// 1-based index of the first name that is one of Wanted, in the order of Wanted; 0 if none.
int32_t IndexOfDevice(const std::vector<std::string>& Names, std::initializer_list<std::string_view> Wanted) {
    for (std::string_view W : Wanted)
        for (size_t i = 0; i < Names.size(); ++i)
            if (Names[i] == W) return static_cast<int32_t>(i + 1);
    return 0;
}

std::string Joined(const std::vector<std::string>& Names) {
    std::string Out;
    for (const auto& N : Names) Out += "\n  " + N;
    return Out;
}

TEST(SoundCardPulseAudio, TonesPlayedIntoANullSinkComeBackFromItsMonitor) {
    TempDir Dir("orvik-pulse");
    PrivatePulse Server(Dir.Path());
    if (!Server.Ready) GTEST_SKIP() << "PulseAudio could not start, so the real sound path is not tested: " << Server.Why;

    // Every client of this process talks to the private server only.
    ScopedEnv Pulse("PULSE_SERVER", "unix:" + Server.Socket.string());
    ScopedEnv ClientConf("PULSE_CLIENTCONFIG", (Dir / "client.conf").string());
    ScopedEnv Home("HOME", Server.Home.string());
    ScopedEnv Runtime("XDG_RUNTIME_DIR", Server.Runtime.string());
    ScopedEnv RuntimePath("PULSE_RUNTIME_PATH", Server.Runtime.string());
    // The real cards are wanted here, whatever the test environment simulates.
    const char* Sim = std::getenv("ORVIKSDR_SIMULATE");
    std::string Simulated = Sim ? Sim : "";
    if (Simulated.find("sound") != std::string::npos) Simulated = "serial,parport,ftdi,tinyscr";
    ScopedEnv Simulate("ORVIKSDR_SIMULATE", Simulated);

    soundtest::ProgramSound Program(plat::MakeSoundSystem());
    OrvikDX8& Card = *Program.Card;
    std::vector<std::string> Cap, Play;
    Card.GetCapDeviceNames(Cap);
    Card.GetPlayDeviceNames(Play);
    const int32_t CapIndex = IndexOfDevice(Cap, {"pulse", "default"});
    const int32_t PlayIndex = IndexOfDevice(Play, {"pulse", "default"});
    ASSERT_GT(CapIndex, 0) << "no PulseAudio capture device among:" << Joined(Cap);
    ASSERT_GT(PlayIndex, 0) << "no PulseAudio playback device among:" << Joined(Play);
    Card.LetCurrentCaptureDevice(CapIndex);
    Card.LetCurrentPlaybackDevice(PlayIndex);

    // Every block is answered with 1500 Hz on the left and 2500 Hz on the right.
    constexpr double Rate = 48000, LeftHz = 1500, RightHz = 2500, Amplitude = 8000;
    SampleBlock Left(static_cast<size_t>(PublicConstants::BlockSize) + 1),
        Right(static_cast<size_t>(PublicConstants::BlockSize) + 1);
    int64_t Sample = 0;
    int Blocks = 0;
    bool Heard = false;
    double LeftOwn = -400, LeftOther = -400, RightOwn = -400, RightOther = -400;
    Card.DataReady = [&](SampleBlock& C1, SampleBlock& C2, int32_t N) {
        ++Blocks;
        std::vector<float> L(C1.begin(), C1.begin() + N), R(C2.begin(), C2.begin() + N);
        LeftOwn = testsupport::PowerDbAt(L, Rate, LeftHz);
        LeftOther = testsupport::PowerDbAt(L, Rate, RightHz);
        RightOwn = testsupport::PowerDbAt(R, Rate, RightHz);
        RightOther = testsupport::PowerDbAt(R, Rate, LeftHz);
        // Full level is 20*log10(Amplitude) = 78 dB; the sink may scale a little.
        if (LeftOwn > 60 && RightOwn > 60 && LeftOwn - LeftOther > 40 && RightOwn - RightOther > 40) Heard = true;
        for (int32_t k = 0; k < N; ++k, ++Sample) {
            const double t = static_cast<double>(Sample) / Rate;
            Left[static_cast<size_t>(k)] = static_cast<int16_t>(std::lrint(Amplitude * std::sin(2 * std::numbers::pi * LeftHz * t)));
            Right[static_cast<size_t>(k)] = static_cast<int16_t>(std::lrint(Amplitude * std::sin(2 * std::numbers::pi * RightHz * t)));
        }
        Card.Output(Left, Right, N);
    };

    ASSERT_TRUE(Card.StartSound()) << "LastErr " << Card.LastErr();
    // Playback begins after three blocks and the buffer's first round; then the tones return
    // with the sink's latency. Ten seconds is far beyond that.
    const bool Done = soundtest::PumpUntil([&] { return Heard; }, 10000);
    const int Captured = Blocks;
    // Off and on again: the device streams pause and resume; the server never sees a new
    // stream (which it may leave waiting for seconds).
    Card.StopSound();
    Heard = false;
    ASSERT_TRUE(Card.StartSound());
    const bool Again = soundtest::PumpUntil([&] { return Heard; }, 10000);
    EXPECT_TRUE(Again) << "no tone after switching off and on";
    EXPECT_EQ(Card.Health().DeviceStarts, 1);
    Card.StopSound();
    Card.ReleaseDevices();
    EXPECT_TRUE(Done) << Captured << " blocks captured; last levels: left " << LeftOwn << " dB at " << LeftHz
                      << " Hz, " << LeftOther << " dB at " << RightHz << " Hz; right " << RightOwn << " dB at "
                      << RightHz << " Hz, " << RightOther << " dB at " << LeftHz << " Hz";
    EXPECT_TRUE(Program.Boxes.empty());
}

}  // namespace
