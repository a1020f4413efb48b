// What the running receiver costs: the built program started headless in a sandbox of its own
// (program folder, settings, runtime and data folders), with "AutoStartSDR", a crystal I/Q
// receiver model and the playback recorded into a WAV file. After a warm-up, the process's CPU
// time (every thread, from /proc) is taken over the measuring time and given as a share of one
// core, with the peak resident memory (VmHWM). Four configurations: a generated I/Q recording
// as capture with the spectrum analyser on and shown (display size "Full"), the same with the
// analyser on in the default size "Ext", which does not show it, the same with it off, and the
// built-in signal generator as capture. Each run must end with the station's tone in the played file: a run
// that stopped receiving would look cheap.
//
//   LiveBench [--program=DIR]... [--runs=N] [--warmup=S] [--seconds=S] [--config=NAME]...
//
// DIR is a program folder holding OrvikSDR, libOrvik.so and the band plan (default: this
// build's). Given more than once, the programs run side by side, so that they are compared
// under the same load. All instances of one run start together; each uses a small share of
// one core. Exit status 0 when every run received its station and ended cleanly.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/Signal.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavFile.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int32_t Rate = 48000;

struct Config {
    std::string Name;
    bool FromFile;            // the generated recording as capture; otherwise the signal generator
    bool Spectrum;            // the spectrum analyser on
    const char* DisplayMode;  // the stored display size ("3" Full shows the spectrum); null: the default, Ext
    double ToneHz;            // the tone the tuned station carries
};

// The receiver model tunes 12 kHz below its oscillator; the recording's station sits there with
// a 1 kHz tone. Of the generator's band, the AM station 3 kHz below carries 400 Hz and is the
// one inside the default 5 kHz AM filter.
// "file" shows the spectrum as a user with it on sees it; "file-ext" keeps the analyser on in
// the default display size, which does not show it.
const Config Configs[] = {
    {"file", true, true, "3", 1000.0},
    {"file-ext", true, true, nullptr, 1000.0},
    {"file-nospectrum", true, false, nullptr, 1000.0},
    {"generator", false, true, nullptr, 400.0},
};

// Stereo I/Q with I on the right channel: an AM station at -12 kHz, 50 % with a 1 kHz tone, in
// light noise from a fixed-state generator.
void WriteRecording(const fs::path& File, double Seconds) {
    const auto Frames = static_cast<size_t>(Seconds * Rate);
    std::vector<int16_t> Samples;
    Samples.reserve(2 * Frames);
    uint32_t Seed = 12345;
    auto Noise = [&Seed] {
        Seed = Seed * 1664525u + 1013904223u;
        return (static_cast<double>(Seed >> 8) / 8388608.0 - 1.0) * 30.0;
    };
    for (size_t K = 0; K < Frames; ++K) {
        const double T = static_cast<double>(K) / Rate;
        const double A = 8000.0 * (1.0 + 0.5 * std::cos(2.0 * std::numbers::pi * 1000.0 * T));
        const double Phase = -2.0 * std::numbers::pi * 12000.0 * T;
        Samples.push_back(static_cast<int16_t>(std::lround(A * std::sin(Phase) + Noise())));  // Q
        Samples.push_back(static_cast<int16_t>(std::lround(A * std::cos(Phase) + Noise())));  // I
    }
    testsupport::WriteWav16(File, Samples, 2, Rate);
}

// The left channel of a 16-bit WAV file, from its data chunk.
std::vector<float> ReadLeft(const fs::path& File, uint16_t& Channels) {
    const std::string D = testsupport::ReadFile(File);
    std::vector<float> Out;
    Channels = 0;
    if (D.size() < 12 || D.compare(0, 4, "RIFF") != 0) return Out;
    size_t Pos = 12;
    while (Pos + 8 <= D.size()) {
        uint32_t Size = 0;
        std::memcpy(&Size, D.data() + Pos + 4, 4);
        const size_t Body = Pos + 8;
        if (D.compare(Pos, 4, "fmt ") == 0 && Body + 4 <= D.size()) std::memcpy(&Channels, D.data() + Body + 2, 2);
        if (D.compare(Pos, 4, "data") == 0 && Channels > 0) {
            // A recording still running has not written its size yet: take what is there.
            const size_t End = Size == 0 || Body + Size > D.size() ? D.size() : Body + Size;
            for (size_t At = Body; At + 2 * Channels <= End; At += 2 * Channels) {
                int16_t V = 0;
                std::memcpy(&V, D.data() + At, 2);
                Out.push_back(V);
            }
            return Out;
        }
        Pos = Body + Size + (Size & 1);
    }
    return Out;
}

struct ProcTimes {
    bool Ok = false;
    double CpuSeconds = 0;
};

ProcTimes CpuOf(pid_t Pid) {
    std::ifstream In("/proc/" + std::to_string(Pid) + "/stat");
    std::string Line;
    if (!std::getline(In, Line)) return {};
    // The command name may hold blanks: fields are counted after its closing parenthesis.
    const size_t Close = Line.rfind(')');
    if (Close == std::string::npos) return {};
    std::istringstream Fields(Line.substr(Close + 2));
    std::string F;
    unsigned long long UTime = 0, STime = 0;
    for (int Field = 3; Fields >> F; ++Field) {
        if (Field == 14) UTime = std::stoull(F);
        if (Field == 15) {
            STime = std::stoull(F);
            break;
        }
    }
    return {true, static_cast<double>(UTime + STime) / static_cast<double>(sysconf(_SC_CLK_TCK))};
}

double PeakResidentMB(pid_t Pid) {
    std::ifstream In("/proc/" + std::to_string(Pid) + "/status");
    std::string Line;
    while (std::getline(In, Line))
        if (Line.rfind("VmHWM:", 0) == 0) return std::stod(Line.substr(6)) / 1024.0;
    return -1;
}

std::optional<int> WaitFor(pid_t Pid, std::chrono::milliseconds Timeout) {
    const auto Deadline = std::chrono::steady_clock::now() + Timeout;
    for (;;) {
        int Status = 0;
        const pid_t R = ::waitpid(Pid, &Status, WNOHANG);
        if (R == Pid) return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
        if (R < 0) return std::nullopt;
        if (std::chrono::steady_clock::now() > Deadline) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

// One program started in a sandbox of its own.
class Instance {
public:
    Instance(const fs::path& ProgramDir, const Config& C, const fs::path& Recording) : Conf(C) {
        for (const char* File : {"libOrvik.so", "libnsp.so", "HF_Bands.bpl"})
            if (fs::exists(ProgramDir / File)) fs::copy_file(ProgramDir / File, Program.Path() / File);
        std::string Ini = "[frmMain]\r\nSDRModelNo=13\r\nAutoStartSDR=True\r\n";
        if (C.DisplayMode) Ini += std::string("DisplayMode=") + C.DisplayMode + "\r\n";
        if (!C.Spectrum) Ini += "[SpectrumAnalyser]\r\nActive=False\r\n";
        testsupport::WriteFile(Settings.Path() / "OrvikSDR.ini", Ini);
        fs::permissions(Runtime.Path(), fs::perms::owner_all);
        Played = Scratch.Path() / "played.wav";

        std::vector<std::string> Own = {
            "ORVIKSDR_HOME=" + Program.Path().string(),
            "ORVIKSDR_CONFIG_DIR=" + Settings.Path().string(),
            "XDG_RUNTIME_DIR=" + Runtime.Path().string(),
            "XDG_DATA_HOME=" + (Scratch.Path() / "data").string(),
            "QT_QPA_PLATFORM=offscreen",
            "ORVIKSDR_SIMULATE=serial,parport,ftdi,tinyscr",  // never a port of this machine
            "ORVIKSDR_MSGBOX_LOG=" + (Scratch.Path() / "msgbox.log").string(),
            "ORVIKSDR_MSGBOX_ANSWERS=ok",
            "ORVIKSDR_PLAYBACK_FILE=" + Played.string(),
        };
        if (C.FromFile) Own.push_back("ORVIKSDR_CAPTURE_FILE=" + Recording.string());
        std::vector<std::string> Env;
        for (char** E = environ; *E; ++E) {
            const std::string Entry(*E);
            const std::string Name = Entry.substr(0, Entry.find('=') + 1);
            const bool Ours = std::any_of(Own.begin(), Own.end(), [&](const std::string& O) { return O.rfind(Name, 0) == 0; });
            // A capture file of the caller's would override the generator.
            if (!Ours && Name != "ORVIKSDR_CAPTURE_FILE=") Env.push_back(Entry);
        }
        Env.insert(Env.end(), Own.begin(), Own.end());
        std::vector<char*> EnvP, ArgP;
        for (auto& E : Env) EnvP.push_back(E.data());
        EnvP.push_back(nullptr);
        std::string Exe = (ProgramDir / "OrvikSDR").string();
        ArgP = {Exe.data(), nullptr};
        if (::posix_spawn(&Pid, Exe.c_str(), nullptr, nullptr, ArgP.data(), EnvP.data()) != 0) Pid = -1;
    }
    ~Instance() {
        if (Pid > 0 && !Ended) {
            ::kill(Pid, SIGKILL);
            WaitFor(Pid, 5s);
        }
    }

    const Config& Conf;
    pid_t Pid = -1;
    bool Ended = false;
    ProcTimes Start;
    double CpuShare = -1, PeakMB = -1;
    fs::path Played;
    std::string Fault;

    // Ends the program as a termination request does and checks what it played.
    void Finish(double MinimumSeconds) {
        PeakMB = PeakResidentMB(Pid);
        ::kill(Pid, SIGTERM);
        const std::optional<int> Code = WaitFor(Pid, 30s);
        Ended = Code.has_value();
        if (!Code) Fault = "did not end after SIGTERM";
        else if (*Code != 0) Fault = "ended with status " + std::to_string(*Code);
        uint16_t Channels = 0;
        const std::vector<float> Left = ReadLeft(Played, Channels);
        const double Seconds = static_cast<double>(Left.size()) / Rate;
        if (Fault.empty() && Seconds < MinimumSeconds) {
            Fault = "played only " + std::to_string(Seconds) + " s";
        } else if (Fault.empty()) {
            // The last five seconds: the tone well above the audio band around it.
            const std::span<const float> Tail(Left.data() + Left.size() - 5 * Rate, 5 * Rate);
            const double Tone = testsupport::PowerDbAt(Tail, Rate, Conf.ToneHz);
            double Other = -400;
            for (double F : {Conf.ToneHz * 0.75, Conf.ToneHz * 1.6, 2500.0, 3700.0})
                Other = std::max(Other, testsupport::PowerDbAt(Tail, Rate, F));
            if (Tone < 20.0 * std::log10(1000.0) || Tone - Other < 20.0) {
                char Text[128];
                std::snprintf(Text, sizeof Text, "no station tone: %.1f dB at %.0f Hz, %.1f dB elsewhere", Tone,
                              Conf.ToneHz, Other);
                Fault = Text;
            }
        }
    }

private:
    testsupport::TempDir Program{"orvik-live-prog"};
    testsupport::TempDir Settings{"orvik-live-cfg"};
    testsupport::TempDir Runtime{"orvik-live-run"};
    testsupport::TempDir Scratch{"orvik-live-scratch"};
};

double Median(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : V[V.size() / 2];
}

std::optional<std::string> Option(const std::string& Arg, const std::string& Name) {
    if (Arg.rfind(Name + "=", 0) == 0) return Arg.substr(Name.size() + 1);
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> Programs;
    std::vector<const Config*> Chosen;
    int Runs = 3;
    double Warmup = 10, Seconds = 40;
    for (int i = 1; i < argc; ++i) {
        const std::string A = argv[i];
        if (auto V = Option(A, "--program")) Programs.push_back(fs::absolute(*V));
        else if (auto R = Option(A, "--runs")) Runs = std::max(1, std::atoi(R->c_str()));
        else if (auto W = Option(A, "--warmup")) Warmup = std::atof(W->c_str());
        else if (auto S = Option(A, "--seconds")) Seconds = std::atof(S->c_str());
        else if (auto C = Option(A, "--config")) {
            for (const Config& K : Configs)
                if (K.Name == *C) Chosen.push_back(&K);
        } else {
            std::string Names;
            for (const Config& K : Configs) Names += (Names.empty() ? "" : "|") + K.Name;
            std::fprintf(stderr, "usage: %s [--program=DIR]... [--runs=N] [--warmup=S] [--seconds=S] [--config=%s]...\n",
                         argv[0], Names.c_str());
            return 2;
        }
    }
    if (Programs.empty()) Programs.push_back(ORVIK_PROGRAM_DIR);
    if (Chosen.empty())
        for (const Config& K : Configs) Chosen.push_back(&K);
    for (const fs::path& P : Programs)
        if (!fs::exists(P / "OrvikSDR")) {
            std::fprintf(stderr, "no OrvikSDR in %s\n", P.c_str());
            return 2;
        }

    testsupport::TempDir Work{"orvik-live"};
    const fs::path Recording = Work.Path() / "station-iq.wav";
    WriteRecording(Recording, Warmup + Seconds + 10);

    // Results per program and configuration, one entry per run.
    std::map<std::pair<size_t, const Config*>, std::vector<std::pair<double, double>>> Results;
    bool AllGood = true;
    for (int Run = 1; Run <= Runs; ++Run) {
        std::vector<std::unique_ptr<Instance>> Live;
        std::vector<size_t> ProgramOf;
        for (size_t p = 0; p < Programs.size(); ++p)
            for (const Config* C : Chosen) {
                Live.push_back(std::make_unique<Instance>(Programs[p], *C, Recording));
                ProgramOf.push_back(p);
            }
        std::this_thread::sleep_for(std::chrono::duration<double>(Warmup));
        for (auto& I : Live) I->Start = I->Pid > 0 ? CpuOf(I->Pid) : ProcTimes{};
        const auto From = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
        const double Elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - From).count();
        for (size_t k = 0; k < Live.size(); ++k) {
            Instance& I = *Live[k];
            const ProcTimes End = I.Pid > 0 ? CpuOf(I.Pid) : ProcTimes{};
            if (!I.Start.Ok || !End.Ok) {
                I.Fault = "not running";
            } else {
                I.CpuShare = 100.0 * (End.CpuSeconds - I.Start.CpuSeconds) / Elapsed;
                I.Finish(Warmup + Seconds - 5);
            }
            std::printf("run %d  %-16s %-40s  CPU %6.2f %% of a core  VmHWM %6.1f MB  %s\n", Run, I.Conf.Name.c_str(),
                        Programs[ProgramOf[k]].c_str(), I.CpuShare, I.PeakMB, I.Fault.empty() ? "tone ok" : I.Fault.c_str());
            std::fflush(stdout);
            if (!I.Fault.empty()) AllGood = false;
            else Results[{ProgramOf[k], &I.Conf}].push_back({I.CpuShare, I.PeakMB});
        }
    }

    std::printf("\nmedian of %d runs [min .. max]\n", Runs);
    for (size_t p = 0; p < Programs.size(); ++p)
        for (const Config* C : Chosen) {
            const auto& R = Results[{p, C}];
            if (R.empty()) continue;
            std::vector<double> Cpu, Mem;
            for (const auto& [c, m] : R) Cpu.push_back(c), Mem.push_back(m);
            std::printf("%-16s %-40s  CPU %6.2f %% [%.2f .. %.2f]  VmHWM %6.1f MB [%.1f .. %.1f]\n", C->Name.c_str(),
                        Programs[p].c_str(), Median(Cpu), *std::min_element(Cpu.begin(), Cpu.end()),
                        *std::max_element(Cpu.begin(), Cpu.end()), Median(Mem), *std::min_element(Mem.begin(), Mem.end()),
                        *std::max_element(Mem.begin(), Mem.end()));
        }
    return AllGood ? 0 : 1;
}
