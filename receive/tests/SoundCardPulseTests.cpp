// The sound object over the real PortAudio path: a private PulseAudio server with a null
// sink, reached through ALSA's pulse plug-in. What the sound object plays goes into the null
// sink; its monitor is the capture device, so the played tones come back as captured blocks.
#include "receive/tests/SoundTestKit.h"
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

// The pulseaudio executable on PATH, or empty.
std::string FindOnPath(const std::string& Name) {
    const char* Path = std::getenv("PATH");
    std::string Dirs = Path ? Path : "/usr/bin:/bin";
    size_t At = 0;
    while (At <= Dirs.size()) {
        const size_t End = std::min(Dirs.find(':', At), Dirs.size());
        const fs::path Candidate = fs::path(Dirs.substr(At, End - At)) / Name;
        if (access(Candidate.c_str(), X_OK) == 0) return Candidate.string();
        At = End + 1;
    }
    return {};
}

bool CanConnect(const fs::path& Socket) {
    const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Fd < 0) return false;
    sockaddr_un Addr{};
    Addr.sun_family = AF_UNIX;
    std::strncpy(Addr.sun_path, Socket.c_str(), sizeof Addr.sun_path - 1);
    const bool Ok = connect(Fd, reinterpret_cast<sockaddr*>(&Addr), sizeof Addr) == 0;
    close(Fd);
    return Ok;
}

// A PulseAudio server of its own: private runtime, state and home folders, a unix socket
// that anyone may use, and a null sink whose monitor is the default source. It runs as root
// too (with a warning), so CI and a developer's machine start it the same way.
class PrivatePulse {
public:
    explicit PrivatePulse(const fs::path& Root)
        : Runtime(Root / "run"), Home(Root / "home"), Socket(Runtime / "native"), Log(Root / "pulse.log") {
        fs::create_directories(Runtime);
        fs::create_directories(Home / ".config" / "pulse");
        fs::permissions(Runtime, fs::perms::owner_all, fs::perm_options::replace);
        testsupport::WriteFile(Root / "server.pa",
                               "load-module module-native-protocol-unix auth-anonymous=1 socket=" + Socket.string() +
                                   "\n"
                                   "load-module module-null-sink sink_name=orvik_null rate=48000 channels=2\n"
                                   "set-default-sink orvik_null\n"
                                   "set-default-source orvik_null.monitor\n");
        testsupport::WriteFile(Root / "client.conf", "autospawn = no\n");
        const std::string Exe = FindOnPath("pulseaudio");
        if (Exe.empty()) {
            Why = "pulseaudio is not installed";
            return;
        }

        std::vector<std::string> Env;
        for (char** E = environ; *E; ++E) {
            const std::string_view V(*E);
            if (V.starts_with("HOME=") || V.starts_with("XDG_RUNTIME_DIR=") || V.starts_with("PULSE_")) continue;
            Env.emplace_back(V);
        }
        Env.push_back("HOME=" + Home.string());
        Env.push_back("XDG_RUNTIME_DIR=" + Runtime.string());
        Env.push_back("PULSE_RUNTIME_PATH=" + Runtime.string());
        Env.push_back("PULSE_STATE_PATH=" + (Runtime / "state").string());
        const std::vector<std::string> Args = {
            Exe, "-n", "-F", (Root / "server.pa").string(), "--daemonize=no", "--exit-idle-time=-1",
            "--disallow-exit", "--use-pid-file=no", "--log-target=stderr", "--disable-shm=yes"};
        std::vector<char*> Argv, Envp;
        for (const auto& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
        Argv.push_back(nullptr);
        for (auto& E : Env) Envp.push_back(E.data());
        Envp.push_back(nullptr);

        posix_spawn_file_actions_t Files;
        posix_spawn_file_actions_init(&Files);
        posix_spawn_file_actions_addopen(&Files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&Files, 1, Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&Files, 1, 2);
        const int Rc = posix_spawn(&Pid, Exe.c_str(), &Files, nullptr, Argv.data(), Envp.data());
        posix_spawn_file_actions_destroy(&Files);
        if (Rc != 0) {
            Pid = -1;
            Why = std::string("pulseaudio did not run: ") + std::strerror(Rc);
            return;
        }
        // Ready once its socket answers; it may also give up (no permission, bad module).
        const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < End) {
            if (CanConnect(Socket)) {
                Ready = true;
                return;
            }
            int Status = 0;
            if (waitpid(Pid, &Status, WNOHANG) == Pid) {
                Pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Why = "pulseaudio did not start:\n" + testsupport::ReadFile(Log);
    }

    ~PrivatePulse() {
        if (Pid <= 0) return;
        kill(Pid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (waitpid(Pid, nullptr, WNOHANG) == Pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
    }

    bool Ready = false;
    std::string Why;
    const fs::path Runtime, Home, Socket, Log;

private:
    pid_t Pid = -1;
};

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
    Card.StopSound();
    Card.ReleaseDevices();
    EXPECT_TRUE(Done) << Captured << " blocks captured; last levels: left " << LeftOwn << " dB at " << LeftHz
                      << " Hz, " << LeftOther << " dB at " << RightHz << " Hz; right " << RightOwn << " dB at "
                      << RightHz << " Hz, " << RightOther << " dB at " << LeftHz << " Hz";
    EXPECT_TRUE(Program.Boxes.empty());
}

}  // namespace
