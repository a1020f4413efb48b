/*
 * Provides sound devices that need no hardware: a synthetic band or a looping WAV file as capture,
 * and a discarding sink or a WAV recording as playback. BuiltinBackend opens them by id and hands
 * back a PacedDriver, whose worker thread sleeps to a block's deadline and then moves its frames
 * in small chunks. On capture a chunk goes from SignalGenerator or WavLoopSource to the
 * CaptureSink; on playback it is pulled from the PlaybackSource and, when recording, passed to
 * WavRecorder. Time comes from the PacingClock handed to the backend.
 */
#include "platform/sound/BuiltinDevices.h"
#include "platform/sound/WavChunks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <cerrno>
#include <ctime>
#include <numbers>
#include <thread>

namespace plat {

namespace {

// NaN is caught first because clamp would pass it through and converting it to an integer is
// undefined. Other values are rounded and limited: 40000.0 gives 32767.
int16_t Saturate(double V) {
    if (std::isnan(V)) return 0;
    return static_cast<int16_t>(std::clamp(std::nearbyint(V), -32768.0, 32767.0));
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

// Channels must not be zero, since the frame count is divided by it. Sample and NoiseState carry
// over between calls, so successive blocks join without a jump in phase.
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
                // Depth is a fraction here: with Amplitude 100 and Depth 0.5 the envelope swings
                // between 50 and 150.
                const double Env = S.Amplitude * (1.0 + S.Depth * std::cos(Tone));
                I += Env * std::cos(Carrier);
                Q += Env * std::sin(Carrier);
                break;
            }
            case GeneratorSignal::Kind::USB:
            case GeneratorSignal::Kind::LSB: {
                const double Sign = S.Type == GeneratorSignal::Kind::USB ? 1.0 : -1.0;
                // One tone on one sideband is a single line without a carrier: offset 10000 and
                // tone 1000 give 11000 Hz for USB and 9000 Hz for LSB.
                const double Phase = TwoPi * (S.OffsetHz + Sign * S.ToneHz) * t;
                I += S.Amplitude * std::cos(Phase);
                Q += S.Amplitude * std::sin(Phase);
                break;
            }
            case GeneratorSignal::Kind::FM: {
                // Depth is the peak deviation in Hz here: the slope of the sine brings in a factor
                // ToneHz, which the division cancels. ToneHz must not be zero.
                const double Phase = Carrier + (S.Depth / S.ToneHz) * std::sin(Tone);
                I += S.Amplitude * std::cos(Phase);
                Q += S.Amplitude * std::sin(Phase);
                break;
            }
            }
        }
        // Light noise from a fixed-state generator, the same on every run.
        auto Noise = [this] {
            // The product wraps around. For a 32-bit state, dropping the low 8 bits leaves 0 to
            // 16777215; dividing by 8388608 and subtracting 1 gives -1 to just under 1.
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

namespace {

// "<file>: <what>", the form of every message about a capture or playback file.
std::string About(const std::filesystem::path& File, const std::string& What) { return File.string() + ": " + What; }

constexpr size_t ReadAheadBytes = 64 * 1024;

}  // namespace

// Takes over the descriptor and leaves -1 behind, so the destructor of the emptied source does not
// close the file the new one reads.
WavLoopSource::WavLoopSource(WavLoopSource&& Other) noexcept
    : Fd(std::exchange(Other.Fd, -1)), Channels(Other.Channels), Rate(Other.Rate), DataOffset(Other.DataOffset),
      Frames(Other.Frames), Position(Other.Position), Ahead(std::move(Other.Ahead)), AheadAt(Other.AheadAt),
      Errors(Other.Errors) {}

WavLoopSource::~WavLoopSource() {
    if (Fd >= 0) ::close(Fd);
}

// The new descriptor stays in a local until the checks have passed, and the members are then set
// together. A refused file leaves Fd at -1, for which Fill gives silence.
bool WavLoopSource::Open(const std::filesystem::path& File, std::string& Error) {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
    // Non-blocking, so a FIFO without a writer cannot hold the open; then only a regular file
    // is taken (a FIFO, a folder or a device such as /dev/zero is refused).
    const int F = ::open(File.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (F < 0) {
        Error = About(File, std::string("cannot open: ") + std::strerror(errno));
        return false;
    }
    struct stat St {};
    if (::fstat(F, &St) != 0 || !S_ISREG(St.st_mode)) {
        Error = About(File, S_ISDIR(St.st_mode) ? "is a folder, not a WAV file" : "is not a regular file");
        ::close(F);
        return false;
    }
    ::fcntl(F, F_SETFL, ::fcntl(F, F_GETFL) & ~O_NONBLOCK);
    const uint64_t FileBytes = static_cast<uint64_t>(St.st_size);

    int Errno = 0;
    WavChunkInfo Info;
    std::string Why;
    if (!ReadWavChunks(F, FileBytes, Info, Why, Errno)) {
        Error = About(File, Why);
        ::close(F);
        return false;
    }
    auto Refuse = [&](const std::string& Reason) {
        Error = About(File, Reason);
        ::close(F);
        return false;
    };
    const uint16_t Tag = Info.FormatTag, Ch = Info.Channels, Bits = Info.BitsPerSample;
    const uint32_t SampleRate = Info.SampleRate;
    const uint64_t DataAt = Info.DataOffset;
    const uint64_t DataSize = std::min(Info.DataSize, FileBytes - DataAt);  // a truncated file plays what it holds
    if (Tag != 1 && Tag != 0xFFFE) return Refuse("only PCM WAV files");
    if (Bits != 16 || (Ch != 1 && Ch != 2)) return Refuse("only 16-bit mono or stereo WAV files");
    const uint64_t FrameBytes = 2u * Ch;
    // A stereo file with 3 bytes of data gives 3 / 4 = 0 frames and is refused. From here on
    // Frames is at least 1, which Refill needs to make progress and Fill needs to have a frame to
    // read.
    if (DataSize / FrameBytes == 0) return Refuse("the WAV file holds no samples");
    Fd = F;
    Channels = Ch;
    Rate = SampleRate;
    DataOffset = DataAt;
    Frames = static_cast<size_t>(DataSize / FrameBytes);
    Position = 0;
    Ahead.clear();
    AheadAt = 0;
    return true;
}

// The next stretch of the file into the read-ahead, wrapping at the data's end.
bool WavLoopSource::Refill() {
    const size_t FrameSamples = static_cast<size_t>(Channels);
    // A stretch stops at the data's end: 20000 stereo frames come as 16384 and then 3616, after
    // which Position returns to 0.
    const size_t Want = std::min(ReadAheadBytes / (2 * FrameSamples), Frames - Position);
    std::vector<unsigned char> Raw(Want * 2 * FrameSamples);
    int Errno = 0;
    const bool Ok = ReadFileAt(Fd, DataOffset + static_cast<uint64_t>(Position) * 2 * FrameSamples, Raw.data(), Raw.size(), Errno);
    Ahead.assign(Want * FrameSamples, 0);
    if (Ok) {
        for (size_t i = 0; i < Ahead.size(); ++i) Ahead[i] = static_cast<int16_t>(Le16(Raw.data() + 2 * i));
    } else {
        ++Errors;  // silence for this stretch; the next one is tried afresh
    }
    AheadAt = 0;
    // Position moves on after a failed read too, so a bad spot costs one stretch of silence
    // instead of being read again at once.
    Position += Want;
    if (Position >= Frames) Position = 0;
    return Ok;
}

void WavLoopSource::Fill(std::span<int16_t> Interleaved, int32_t OutChannels) {
    const size_t Out = static_cast<size_t>(OutChannels);
    const size_t In = static_cast<size_t>(Channels);
    if (Fd < 0 || In == 0) {
        std::fill(Interleaved.begin(), Interleaved.end(), int16_t{0});
        return;
    }
    for (size_t f = 0; f * Out < Interleaved.size(); ++f) {
        // Checked per frame, so one call may span several stretches or the wrap. One refill is
        // enough because it yields at least one frame, silent or not.
        if (AheadAt >= Ahead.size()) Refill();
        const int16_t* Src = Ahead.data() + AheadAt;
        int16_t* Dst = Interleaved.data() + f * Out;
        Dst[0] = Src[0];
        // A mono file feeds both output channels. A stereo file played into one channel gives its
        // first channel, not a mix.
        if (Out == 2) Dst[1] = In == 2 ? Src[1] : Src[0];
        AheadAt += In;
    }
}

WavRecorder::~WavRecorder() { Close(); }

namespace {

// Writes all of Size bytes; false with errno on a failed or short write.
bool WriteAll(int Fd, const void* From, size_t Size, int& Errno) {
    auto* P = static_cast<const unsigned char*>(From);
    while (Size > 0) {
        const ssize_t N = ::write(Fd, P, Size);
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk instead of
            // with a stale reason.
            Errno = N < 0 ? errno : ENOSPC;
            return false;
        }
        P += N;
        Size -= static_cast<size_t>(N);
    }
    return true;
}

// pwrite leaves the file position alone, so patching the header does not disturb where the next
// samples are appended.
bool WriteAllAt(int Fd, uint64_t Offset, const void* From, size_t Size) {
    auto* P = static_cast<const unsigned char*>(From);
    while (Size > 0) {
        const ssize_t N = ::pwrite(Fd, P, Size, static_cast<off_t>(Offset));
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) return false;
        P += N;
        Offset += static_cast<uint64_t>(N);
        Size -= static_cast<size_t>(N);
    }
    return true;
}

}  // namespace

bool WavRecorder::Open(const std::filesystem::path& File, const SoundFormat& Format, std::string& Error) {
    Close();
    Failure.clear();
    Path = File;
    Fd = ::open(File.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Fd < 0) {
        Error = About(File, std::string("cannot write: ") + std::strerror(errno));
        return false;
    }
    unsigned char H[44] = {};
    std::memcpy(H, "RIFF", 4);
    // The sizes of an empty recording: 44 header bytes less the first 8 make 36, and the data size
    // stays 0. UpdateHeader later patches both, at offsets 4 and 40.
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
    // A file that opens but takes nothing (a full disk) is a recording that failed, not a
    // device that cannot open: the receiver plays on and the failure is told once.
    int Errno = 0;
    if (!WriteAll(Fd, H, sizeof H, Errno)) Fail(Errno);
    return true;
}

void WavRecorder::Fail(int Errno) {
    Failure = About(Path, std::string("cannot write: ") + std::strerror(Errno));
}

// Converts and writes in pieces of up to 2048 samples. DataBytes grows after a piece is wholly
// written, so it marks where good data ends. After a failure further calls return false and leave
// the file alone.
bool WavRecorder::Write(std::span<const int16_t> Interleaved) {
    if (Fd < 0 || Failed()) return false;
    unsigned char Buf[4096];
    size_t Done = 0;
    while (Done < Interleaved.size()) {
        const size_t N = std::min(Interleaved.size() - Done, sizeof Buf / 2);
        for (size_t i = 0; i < N; ++i) PutLe16(Buf + 2 * i, static_cast<uint16_t>(Interleaved[Done + i]));
        int Errno = 0;
        if (!WriteAll(Fd, Buf, 2 * N, Errno)) {
            // Cut the file back to the last whole write, so the header's sizes match it.
            Fail(Errno);
            [[maybe_unused]] const int Rc = ::ftruncate(Fd, static_cast<off_t>(44 + DataBytes));
            UpdateHeader();
            return false;
        }
        DataBytes += 2 * N;
        Done += N;
    }
    return true;
}

// 1000 data bytes give 1036 at offset 4 and 1000 at offset 40. The limit leaves room for the extra
// 36, so that sum cannot wrap.
bool WavRecorder::UpdateHeader() {
    if (Fd < 0) return false;
    // Sizes stop growing at 4 GB; a longer recording keeps its first 4 GB readable.
    const uint32_t Data = static_cast<uint32_t>(std::min<uint64_t>(DataBytes, 0xFFFFFFFFull - 36));
    unsigned char B[4];
    PutLe32(B, Data + 36);
    bool Ok = WriteAllAt(Fd, 4, B, 4);
    PutLe32(B, Data);
    Ok = WriteAllAt(Fd, 40, B, 4) && Ok;
    return Ok;
}

// May be called again: with Fd at -1 there is nothing to do and the answer is true. The header is
// patched first, while the descriptor is still open.
bool WavRecorder::Close() {
    if (Fd < 0) return true;
    const bool Ok = UpdateHeader();
    const bool Closed = ::close(Fd) == 0;
    Fd = -1;
    return Ok && Closed;
}

// Returns the frames that fell due since the last call. Whole seconds and the remainder are
// multiplied apart to keep the products small: at 48000 Hz, 1.5 s gives 48000 + 24000 = 72000. Due
// is worked out from Origin each time, so rounding does not add up. A clock reading before Origin,
// or one that goes back, gives 0.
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
                timespec T{};
                clock_gettime(CLOCK_MONOTONIC, &T);
                return static_cast<int64_t>(T.tv_sec) * 1'000'000'000 + T.tv_nsec;
            },
            [](int64_t DeadlineNs) {
                timespec T{};
                T.tv_sec = static_cast<time_t>(DeadlineNs / 1'000'000'000);
                T.tv_nsec = static_cast<long>(DeadlineNs % 1'000'000'000);
                // The deadline is absolute, so sleeping again after a signal does not lengthen the
                // wait, and a deadline already past returns at once.
                while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &T, nullptr) == EINTR) {
                }
            }};
}

namespace {

// Moves one block from its own thread at each block's deadline: block k is due at
// Origin + (k + 1) x block length, counted on the monotonic clock from the start, so the pace
// never drifts and the thread wakes once per block.
class PacedDriver : public StreamDriver {
public:
    PacedDriver(PacingClock C, int32_t SampleRate, int32_t BlockFrames, std::function<void(size_t)> MoveFrames)
        : Clock(std::move(C)), Rate(SampleRate), Block(std::max(BlockFrames, 1)), Move(std::move(MoveFrames)) {}
    ~PacedDriver() override { Stop(); }
    // Origin and Next are set before the thread exists, so the worker needs no lock for them. A
    // call while running changes nothing. After Stop a new Origin begins the schedule afresh,
    // while Starts and Lost keep counting.
    bool Start() override {
        if (Worker.joinable()) return true;
        Quit.store(false);
        Origin = Clock.Now();
        Next = 0;
        Worker = std::thread([this] { Run(); });
        ++Starts;
        return true;
    }
    // The worker looks at Quit after its sleep and between blocks, so the join can last until the
    // next deadline. Once it returns, Move is no longer running.
    void Stop() override {
        if (!Worker.joinable()) return;
        Quit.store(true);
        Worker.join();
    }
    int64_t DeviceStarts() const override { return Starts; }
    int64_t LostBlocks() const override { return Lost.load(); }

private:
    static constexpr size_t Chunk = 256;  // frames per move
    // Deadline of block K: exact in integers, so a long run has no rounding drift.
    int64_t Deadline(int64_t K) const {
        // At 48000 Hz with Block 480, block 0 is due 10 ms after Origin and block 99 at exactly 1
        // s.
        const int64_t Frames = (K + 1) * Block;
        constexpr int64_t Second = 1'000'000'000;
        return Origin + Frames / Rate * Second + Frames % Rate * Second / Rate;
    }
    // Blocks whose deadline has passed at Now.
    int64_t DueBy(int64_t Now) const {
        const int64_t Elapsed = std::max<int64_t>(0, Now - Origin);
        constexpr int64_t Second = 1'000'000'000;
        const int64_t Frames = Elapsed / Second * Rate + Elapsed % Second * Rate / Second;
        return Frames / Block;
    }
    void Run() {
        while (!Quit.load()) {
            Clock.SleepUntil(Deadline(Next));
            if (Quit.load()) break;
            // Both conversions round down, so right at a deadline DueBy may still lag by one: 512
            // frames at 48000 Hz are due at 10666666 ns, when 511 whole frames have elapsed. The
            // loop below therefore moves a block before it tests.
            const int64_t Due = DueBy(Clock.Now());
            if (Due - Next > PacedCatchUpBlocks) {
                // Held up for longer than a buffer: resume at the current deadline.
                Lost.fetch_add(Due - 1 - Next);
                // If Next is 10, Due is 100 and the gap exceeds the limit, 100 - 1 - 10 = 89
                // blocks (10 to 98) count as lost and block 99 is moved now.
                Next = Due - 1;
            }
            // Normally exactly one block; a short hold-up is made good.
            do {
                for (size_t Left = static_cast<size_t>(Block); Left > 0;) {
                    const size_t N = std::min(Left, Chunk);
                    Move(N);
                    Left -= N;
                }
                ++Next;
            } while (Next < Due && !Quit.load());
        }
    }
    PacingClock Clock;
    int64_t Rate, Block;
    std::function<void(size_t)> Move;
    std::atomic<bool> Quit{false};
    int64_t Origin = 0, Next = 0;  // Next: the block the thread moves next
    int64_t Starts = 0;
    std::atomic<int64_t> Lost{0};
    std::thread Worker;
};

class CaptureDevice final : public PacedDriver {
public:
    // std::function needs a copyable callable, while the source may be one that can just be moved,
    // hence the shared pointer. Sink is held by reference and must outlive the device.
    template <typename Src>
    CaptureDevice(PacingClock C, const SoundFormat& F, int32_t BlockFrames, CaptureSink& Sink, Src Source)
        : PacedDriver(std::move(C), F.SampleRate, BlockFrames, [this, &Sink, F, Source = std::make_shared<Src>(std::move(Source))](size_t N) {
              std::span<int16_t> Out(Frames.data(), N * static_cast<size_t>(F.Channels));
              Source->Fill(Out, F.Channels);
              Sink.PushFrames(Out.data(), N);
          }),
          Frames(512) {}
    // Stopping in the base destructor would be too late: Frames, which the worker fills, is gone
    // by then.
    ~CaptureDevice() override { Stop(); }

private:
    std::vector<int16_t> Frames;  // one chunk of up to two channels
};

class PlaybackDevice final : public PacedDriver {
public:
    PlaybackDevice(PacingClock C, const SoundFormat& F, int32_t BlockFrames, PlaybackSource& Source,
                   std::unique_ptr<WavRecorder> Rec)
        : PacedDriver(std::move(C), F.SampleRate, BlockFrames, [this, &Source, F](size_t N) {
              std::span<int16_t> In(Frames.data(), N * static_cast<size_t>(F.Channels));
              Source.PullFrames(In.data(), N);
              // A recording that failed stops writing; the playing goes on.
              if (Recorder && !FaultSet.load() && (Recorder->Failed() || !Recorder->Write(In))) FaultSet.store(true);
          }),
          Frames(512), Recorder(std::move(Rec)) {}
    // The worker must be joined before the recording is closed and before Frames and Recorder are
    // destroyed.
    ~PlaybackDevice() override {
        PacedDriver::Stop();
        if (Recorder) Recorder->Close();
    }
    // A stopped recording is a complete file already.
    void Stop() override {
        // The header is patched after the join, since the worker changes the byte count. The file
        // stays open, so a later Start goes on appending.
        PacedDriver::Stop();
        if (Recorder) Recorder->UpdateHeader();
    }
    std::string DeviceFault() const override {
        return FaultSet.load() ? Recorder->FailureText() : std::string();  // written before the flag
    }

private:
    // Set by the worker and not cleared by a restart. Once it is set no further Write runs, so the
    // failure text stays as it is while DeviceFault reads it.
    std::atomic<bool> FaultSet{false};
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
    std::unique_ptr<StreamDriver> OpenCapture(const std::string& Id, const SoundFormat& Format, int32_t BlockFrames,
                                              CaptureSink& Sink, std::string& Error) override {
        if (Id == GeneratorDeviceId) {
            // SignalGenerator derives time from its fixed rate, so at another stream rate its
            // signals would land on shifted frequencies.
            if (Format.SampleRate != GeneratorSampleRate) {
                Error = "the signal generator runs at 48000 Hz";
                return nullptr;
            }
            return std::make_unique<CaptureDevice>(Clock, Format, BlockFrames, Sink, SignalGenerator{});
        }
        if (Id == FileDeviceId) {
            const char* Path = std::getenv("ORVIKSDR_CAPTURE_FILE");
            if (!Path || !*Path) {
                Error = "ORVIKSDR_CAPTURE_FILE names no file";
                return nullptr;
            }
            WavLoopSource Source;
            if (!Source.Open(Path, Error)) return nullptr;
            // The chain runs at one rate: a file at another would play too fast or too slow.
            if (static_cast<int64_t>(Source.FileSampleRate()) != Format.SampleRate) {
                Error = std::string(Path) + ": sample rate " + std::to_string(Source.FileSampleRate()) +
                        " Hz; the receiver takes " + std::to_string(Format.SampleRate) + " Hz only";
                return nullptr;
            }
            return std::make_unique<CaptureDevice>(Clock, Format, BlockFrames, Sink, std::move(Source));
        }
        Error = "no such capture device";
        return nullptr;
    }
    std::unique_ptr<StreamDriver> OpenPlayback(const std::string& Id, const SoundFormat& Format, int32_t BlockFrames,
                                               PlaybackSource& Source, std::string& Error) override {
        // Without a recorder the frames are still pulled at the normal pace and then dropped.
        if (Id == NullDeviceId) return std::make_unique<PlaybackDevice>(Clock, Format, BlockFrames, Source, nullptr);
        if (Id == WavDeviceId) {
            const char* Path = std::getenv("ORVIKSDR_PLAYBACK_FILE");
            if (!Path || !*Path) {
                Error = "ORVIKSDR_PLAYBACK_FILE names no file";
                return nullptr;
            }
            auto Rec = std::make_unique<WavRecorder>();
            // This creates or empties the file right away, before the device is started.
            if (!Rec->Open(Path, Format, Error)) return nullptr;
            return std::make_unique<PlaybackDevice>(Clock, Format, BlockFrames, Source, std::move(Rec));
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
