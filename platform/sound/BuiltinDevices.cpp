#include "platform/sound/BuiltinDevices.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <thread>

namespace plat {

namespace {

int16_t Saturate(double V) {
    if (std::isnan(V)) return 0;
    return static_cast<int16_t>(std::clamp(std::nearbyint(V), -32768.0, 32767.0));
}

uint32_t Le32(const unsigned char* P) {
    return static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 | static_cast<uint32_t>(P[2]) << 16 |
           static_cast<uint32_t>(P[3]) << 24;
}
uint16_t Le16(const unsigned char* P) { return static_cast<uint16_t>(P[0] | P[1] << 8); }

void PutLe32(unsigned char* P, uint32_t V) {
    for (int i = 0; i < 4; ++i) P[i] = static_cast<unsigned char>(V >> (8 * i));
}
void PutLe16(unsigned char* P, uint16_t V) {
    P[0] = static_cast<unsigned char>(V);
    P[1] = static_cast<unsigned char>(V >> 8);
}

}  // namespace

void SignalGenerator::Fill(std::span<int16_t> Interleaved, int32_t Channels) {
    constexpr double TwoPi = 2.0 * std::numbers::pi;
    constexpr double Fs = GeneratorSampleRate;
    const size_t Frames = Interleaved.size() / static_cast<size_t>(Channels);
    for (size_t f = 0; f < Frames; ++f) {
        // Every frequency is a whole number of Hz, so the band repeats each second.
        const double t = static_cast<double>(Sample % GeneratorSampleRate) / Fs;
        double I = 0.0, Q = 0.0;
        for (const GeneratorSignal& S : GeneratorBand) {
            const double Carrier = TwoPi * S.OffsetHz * t;
            const double Tone = TwoPi * S.ToneHz * t;
            switch (S.Type) {
            case GeneratorSignal::Kind::AM: {
                const double Env = S.Amplitude * (1.0 + S.Depth * std::cos(Tone));
                I += Env * std::cos(Carrier);
                Q += Env * std::sin(Carrier);
                break;
            }
            case GeneratorSignal::Kind::USB:
            case GeneratorSignal::Kind::LSB: {
                const double Sign = S.Type == GeneratorSignal::Kind::USB ? 1.0 : -1.0;
                const double Phase = TwoPi * (S.OffsetHz + Sign * S.ToneHz) * t;
                I += S.Amplitude * std::cos(Phase);
                Q += S.Amplitude * std::sin(Phase);
                break;
            }
            case GeneratorSignal::Kind::FM: {
                const double Phase = Carrier + (S.Depth / S.ToneHz) * std::sin(Tone);
                I += S.Amplitude * std::cos(Phase);
                Q += S.Amplitude * std::sin(Phase);
                break;
            }
            }
        }
        // Light noise from a fixed-state generator, the same on every run.
        auto Noise = [this] {
            NoiseState = NoiseState * 1664525u + 1013904223u;
            return (static_cast<double>(NoiseState >> 8) / 8388608.0 - 1.0) * GeneratorNoiseAmplitude;
        };
        I += Noise();
        Q += Noise();
        int16_t* Frame = Interleaved.data() + f * static_cast<size_t>(Channels);
        if (Channels == 1) {
            Frame[0] = Saturate(I);
        } else {
            Frame[0] = Saturate(Q);
            Frame[1] = Saturate(I);
        }
        ++Sample;
    }
}

bool WavLoopSource::Open(const std::filesystem::path& File, std::string& Error) {
    std::ifstream In(File, std::ios::binary);
    if (!In) {
        Error = "cannot open " + File.string();
        return false;
    }
    std::vector<unsigned char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    if (Bytes.size() < 12 || std::memcmp(Bytes.data(), "RIFF", 4) != 0 || std::memcmp(Bytes.data() + 8, "WAVE", 4) != 0) {
        Error = "not a WAV file";
        return false;
    }
    int32_t Ch = 0, SampleRate = 0, Bits = 0;
    bool HaveFormat = false;
    size_t At = 12;
    while (At + 8 <= Bytes.size()) {
        const unsigned char* Chunk = Bytes.data() + At;
        const uint64_t Size = Le32(Chunk + 4);
        const size_t Body = At + 8;
        const size_t Avail = Bytes.size() - Body;
        if (std::memcmp(Chunk, "fmt ", 4) == 0 && Size >= 16 && Size <= Avail) {
            const uint16_t Tag = Le16(Chunk + 8);
            Ch = Le16(Chunk + 10);
            SampleRate = static_cast<int32_t>(Le32(Chunk + 12));
            Bits = Le16(Chunk + 22);
            if (Tag != 1 && Tag != 0xFFFE) {
                Error = "only PCM WAV files";
                return false;
            }
            HaveFormat = true;
        } else if (std::memcmp(Chunk, "data", 4) == 0) {
            if (!HaveFormat || Bits != 16 || (Ch != 1 && Ch != 2)) {
                Error = "only 16-bit mono or stereo WAV files";
                return false;
            }
            // A truncated file plays what it holds.
            const size_t Usable = static_cast<size_t>(std::min<uint64_t>(Size, Avail)) / (2u * static_cast<size_t>(Ch)) * 2u * static_cast<size_t>(Ch);
            if (Usable == 0) {
                Error = "the WAV file holds no samples";
                return false;
            }
            Samples.resize(Usable / 2);
            for (size_t i = 0; i < Samples.size(); ++i)
                Samples[i] = static_cast<int16_t>(Le16(Bytes.data() + Body + 2 * i));
            Channels = Ch;
            Rate = SampleRate;
            Position = 0;
            return true;
        }
        At = Body + static_cast<size_t>(std::min<uint64_t>(Size + (Size & 1), Avail));
    }
    Error = "the WAV file has no data";
    return false;
}

void WavLoopSource::Fill(std::span<int16_t> Interleaved, int32_t OutChannels) {
    const size_t Frames = FileFrames();
    const size_t Out = static_cast<size_t>(OutChannels);
    for (size_t f = 0; f * Out < Interleaved.size(); ++f) {
        const int16_t* Src = Samples.data() + Position * static_cast<size_t>(Channels);
        int16_t* Dst = Interleaved.data() + f * Out;
        Dst[0] = Src[0];
        if (Out == 2) Dst[1] = Channels == 2 ? Src[1] : Src[0];
        if (++Position == Frames) Position = 0;
    }
}

WavRecorder::~WavRecorder() { Close(); }

bool WavRecorder::Open(const std::filesystem::path& File, const SoundFormat& Format, std::string& Error) {
    Close();
    Out = std::fopen(File.c_str(), "wb");
    if (!Out) {
        Error = "cannot write " + File.string();
        return false;
    }
    unsigned char H[44] = {};
    std::memcpy(H, "RIFF", 4);
    PutLe32(H + 4, 36);
    std::memcpy(H + 8, "WAVEfmt ", 8);
    PutLe32(H + 16, 16);
    PutLe16(H + 20, 1);
    PutLe16(H + 22, static_cast<uint16_t>(Format.Channels));
    PutLe32(H + 24, static_cast<uint32_t>(Format.SampleRate));
    PutLe32(H + 28, static_cast<uint32_t>(Format.SampleRate * Format.Channels * 2));
    PutLe16(H + 32, static_cast<uint16_t>(Format.Channels * 2));
    PutLe16(H + 34, 16);
    std::memcpy(H + 36, "data", 4);
    DataBytes = 0;
    if (std::fwrite(H, 1, sizeof H, Out) != sizeof H) {
        Error = "cannot write " + File.string();
        Close();
        return false;
    }
    return true;
}

bool WavRecorder::Write(std::span<const int16_t> Interleaved) {
    if (!Out) return false;
    unsigned char Buf[512];
    size_t Done = 0;
    while (Done < Interleaved.size()) {
        const size_t N = std::min(Interleaved.size() - Done, sizeof Buf / 2);
        for (size_t i = 0; i < N; ++i) PutLe16(Buf + 2 * i, static_cast<uint16_t>(Interleaved[Done + i]));
        if (std::fwrite(Buf, 2, N, Out) != N) return false;
        Done += N;
    }
    DataBytes += Interleaved.size() * 2;
    return true;
}

bool WavRecorder::UpdateHeader() {
    if (!Out) return false;
    // Sizes stop growing at 4 GB; a longer recording keeps its first 4 GB readable.
    const uint32_t Data = static_cast<uint32_t>(std::min<uint64_t>(DataBytes, 0xFFFFFFFFull - 36));
    unsigned char B[4];
    bool Ok = true;
    PutLe32(B, Data + 36);
    Ok = Ok && std::fseek(Out, 4, SEEK_SET) == 0 && std::fwrite(B, 1, 4, Out) == 4;
    PutLe32(B, Data);
    Ok = Ok && std::fseek(Out, 40, SEEK_SET) == 0 && std::fwrite(B, 1, 4, Out) == 4;
    Ok = std::fseek(Out, 0, SEEK_END) == 0 && Ok;
    return std::fflush(Out) == 0 && Ok;
}

bool WavRecorder::Close() {
    if (!Out) return true;
    const bool Ok = UpdateHeader();
    const bool Closed = std::fclose(Out) == 0;
    Out = nullptr;
    return Ok && Closed;
}

int64_t Pacer::Take(int64_t NowNs) {
    const int64_t Elapsed = std::max<int64_t>(0, NowNs - Origin);
    constexpr int64_t Second = 1'000'000'000;
    const int64_t Due = Elapsed / Second * Rate + Elapsed % Second * Rate / Second;
    const int64_t N = std::max<int64_t>(0, Due - Taken);
    Taken += N;
    return N;
}

PacingClock SteadyPacingClock() {
    return {[] {
                return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                std::chrono::steady_clock::now().time_since_epoch())
                                                .count());
            },
            [](int64_t Ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(Ns)); }};
}

namespace {

// Runs Move(frames) from its own thread as fast as real time allows.
class PacedDriver : public StreamDriver {
public:
    PacedDriver(PacingClock C, int32_t Rate, std::function<void(size_t)> MoveFrames)
        : Clock(std::move(C)), Pace(Rate), Move(std::move(MoveFrames)) {}
    ~PacedDriver() override { Stop(); }
    bool Start() override {
        if (Worker.joinable()) return true;
        Quit.store(false);
        Pace.Start(Clock.Now());
        Worker = std::thread([this] { Run(); });
        return true;
    }
    void Stop() override {
        if (!Worker.joinable()) return;
        Quit.store(true);
        Worker.join();
    }

private:
    static constexpr size_t Chunk = 256;         // frames per move
    static constexpr int64_t PeriodNs = 5'000'000;  // well under a block
    void Run() {
        while (!Quit.load()) {
            for (int64_t Due = Pace.Take(Clock.Now()); Due > 0;) {
                const size_t N = static_cast<size_t>(std::min<int64_t>(Due, Chunk));
                Move(N);
                Due -= static_cast<int64_t>(N);
            }
            Clock.Sleep(PeriodNs);
        }
    }
    PacingClock Clock;
    Pacer Pace;
    std::function<void(size_t)> Move;
    std::atomic<bool> Quit{false};
    std::thread Worker;
};

class CaptureDevice final : public PacedDriver {
public:
    template <typename Src>
    CaptureDevice(PacingClock C, const SoundFormat& F, CaptureSink& Sink, Src Source)
        : PacedDriver(std::move(C), F.SampleRate, [this, &Sink, F, Source = std::move(Source)](size_t N) mutable {
              std::span<int16_t> Out(Frames.data(), N * static_cast<size_t>(F.Channels));
              Source.Fill(Out, F.Channels);
              Sink.PushFrames(Out.data(), N);
          }),
          Frames(512) {}
    ~CaptureDevice() override { Stop(); }

private:
    std::vector<int16_t> Frames;  // one chunk of up to two channels
};

class PlaybackDevice final : public PacedDriver {
public:
    PlaybackDevice(PacingClock C, const SoundFormat& F, PlaybackSource& Source, std::unique_ptr<WavRecorder> Rec)
        : PacedDriver(std::move(C), F.SampleRate, [this, &Source, F](size_t N) {
              std::span<int16_t> In(Frames.data(), N * static_cast<size_t>(F.Channels));
              Source.PullFrames(In.data(), N);
              if (Recorder) Recorder->Write(In);
          }),
          Frames(512), Recorder(std::move(Rec)) {}
    ~PlaybackDevice() override {
        PacedDriver::Stop();
        if (Recorder) Recorder->Close();
    }
    // A stopped recording is a complete file already.
    void Stop() override {
        PacedDriver::Stop();
        if (Recorder) Recorder->UpdateHeader();
    }

private:
    std::vector<int16_t> Frames;
    std::unique_ptr<WavRecorder> Recorder;
};

class BuiltinBackend final : public SoundBackend {
public:
    explicit BuiltinBackend(PacingClock C) : Clock(std::move(C)) {}
    std::vector<SoundDevice> CaptureDevices() override {
        return {{"Signal generator", GeneratorDeviceId}, {"File", FileDeviceId}};
    }
    std::vector<SoundDevice> PlaybackDevices() override {
        return {{"Null", NullDeviceId}, {"WAV file", WavDeviceId}};
    }
    std::unique_ptr<StreamDriver> OpenCapture(const std::string& Id, const SoundFormat& Format, int32_t,
                                              CaptureSink& Sink, std::string& Error) override {
        if (Id == GeneratorDeviceId) {
            if (Format.SampleRate != GeneratorSampleRate) {
                Error = "the signal generator runs at 48000 Hz";
                return nullptr;
            }
            return std::make_unique<CaptureDevice>(Clock, Format, Sink, SignalGenerator{});
        }
        if (Id == FileDeviceId) {
            const char* Path = std::getenv("ORVIKSDR_CAPTURE_FILE");
            if (!Path || !*Path) {
                Error = "ORVIKSDR_CAPTURE_FILE names no file";
                return nullptr;
            }
            WavLoopSource Source;
            if (!Source.Open(Path, Error)) return nullptr;
            return std::make_unique<CaptureDevice>(Clock, Format, Sink, std::move(Source));
        }
        Error = "no such capture device";
        return nullptr;
    }
    std::unique_ptr<StreamDriver> OpenPlayback(const std::string& Id, const SoundFormat& Format, int32_t,
                                               PlaybackSource& Source, std::string& Error) override {
        if (Id == NullDeviceId) return std::make_unique<PlaybackDevice>(Clock, Format, Source, nullptr);
        if (Id == WavDeviceId) {
            const char* Path = std::getenv("ORVIKSDR_PLAYBACK_FILE");
            if (!Path || !*Path) {
                Error = "ORVIKSDR_PLAYBACK_FILE names no file";
                return nullptr;
            }
            auto Rec = std::make_unique<WavRecorder>();
            if (!Rec->Open(Path, Format, Error)) return nullptr;
            return std::make_unique<PlaybackDevice>(Clock, Format, Source, std::move(Rec));
        }
        Error = "no such playback device";
        return nullptr;
    }

private:
    PacingClock Clock;
};

}  // namespace

std::unique_ptr<SoundBackend> MakeBuiltinBackend(PacingClock Clock) {
    return std::make_unique<BuiltinBackend>(std::move(Clock));
}

}  // namespace plat
