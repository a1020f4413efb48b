#pragma once
// The built-in devices: a signal generator and a looped WAV file for capture, a null output
// and a WAV recorder for playback, each driven in real time by a pacing thread.
#include "platform/sound/Sound.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace plat {

// A fixed demo band of complex I/Q (I on the right channel, Q on the left; a positive offset
// is a signal turning as e^(+j2*pi*f*t)). Integer frequencies, so every signal repeats within
// one second and the phase is computed from the sample count without drift.
struct GeneratorSignal {
    enum class Kind { AM, USB, LSB, FM };
    Kind Type;
    int32_t OffsetHz;    // carrier (AM, FM) or suppressed carrier (USB, LSB)
    int32_t ToneHz;      // modulating tone
    double Amplitude;    // carrier amplitude in 16-bit units (AM, FM) or tone amplitude (SSB)
    double Depth;        // AM modulation depth, or FM deviation in Hz
};
inline constexpr GeneratorSignal GeneratorBand[] = {
    {GeneratorSignal::Kind::AM, -15000, 400, 3000.0, 0.5},
    {GeneratorSignal::Kind::AM, -6000, 1000, 3000.0, 0.5},
    {GeneratorSignal::Kind::AM, 9000, 700, 3000.0, 0.5},
    {GeneratorSignal::Kind::USB, 2000, 1000, 2000.0, 0.0},   // line at +3000 Hz
    {GeneratorSignal::Kind::LSB, -2000, 1000, 2000.0, 0.0},  // line at -3000 Hz
    {GeneratorSignal::Kind::FM, 16000, 500, 3000.0, 2500.0},
};
inline constexpr double GeneratorNoiseAmplitude = 30.0;  // uniform, 16-bit units
inline constexpr int32_t GeneratorSampleRate = 48000;

class SignalGenerator {
public:
    // Frames of Channels (1: I only, 2: Q left, I right) at GeneratorSampleRate.
    void Fill(std::span<int16_t> Interleaved, int32_t Channels);

private:
    int64_t Sample = 0;
    uint32_t NoiseState = 12345;
};

// A 16-bit PCM WAV file played round and round, read as it plays through a small read-ahead:
// memory does not grow with the file. Only regular files open (a FIFO or a device would block
// or never end); the chunks may come in any order.
class WavLoopSource {
public:
    WavLoopSource() = default;
    WavLoopSource(WavLoopSource&& Other) noexcept;
    WavLoopSource& operator=(WavLoopSource&&) = delete;
    ~WavLoopSource();
    // Error names the file and what is wrong with it.
    bool Open(const std::filesystem::path& File, std::string& Error);
    int32_t FileChannels() const { return Channels; }
    // As the header states it.
    uint32_t FileSampleRate() const { return Rate; }
    size_t FileFrames() const { return Frames; }
    // Mono files feed both output channels; a stereo file into one channel gives its left.
    // A read that fails mid-file gives silence for what it could not read.
    void Fill(std::span<int16_t> Interleaved, int32_t OutChannels);
    int64_t ReadErrors() const { return Errors; }

private:
    bool Refill();
    int Fd = -1;
    int32_t Channels = 0;
    uint32_t Rate = 0;
    uint64_t DataOffset = 0;  // byte position of the first sample
    size_t Frames = 0;        // whole frames in the data chunk
    size_t Position = 0;      // next frame to read from the file
    std::vector<int16_t> Ahead;  // read-ahead, interleaved as in the file
    size_t AheadAt = 0;          // next sample of Ahead to use
    int64_t Errors = 0;
};

// Writes 16-bit PCM WAV; sizes in the header are brought up to date by Close. The first write
// that fails (a full disk, a device that takes nothing) stops the writing: what was written
// before stays a valid file, and Failure tells why.
class WavRecorder {
public:
    ~WavRecorder();
    bool Open(const std::filesystem::path& File, const SoundFormat& Format, std::string& Error);
    bool Write(std::span<const int16_t> Interleaved);
    bool UpdateHeader();  // the file is a valid WAV of what was written so far
    bool Close();
    bool Failed() const { return !Failure.empty(); }
    const std::string& FailureText() const { return Failure; }

private:
    void Fail(int Errno);
    int Fd = -1;
    std::filesystem::path Path;
    uint64_t DataBytes = 0;
    std::string Failure;
};

// Real-time pacing: how many frames are due by a given time, counted from Start.
class Pacer {
public:
    explicit Pacer(int32_t SampleRate) : Rate(SampleRate) {}
    void Start(int64_t NowNs) { Origin = NowNs; Taken = 0; }
    // Frames that should have been delivered by NowNs and were not yet; they count as taken.
    int64_t Take(int64_t NowNs);

private:
    int32_t Rate;
    int64_t Origin = 0, Taken = 0;
};

// The clock of the pacing threads: monotonic time in ns and a sleep until an absolute time on
// it, replaceable in tests.
struct PacingClock {
    std::function<int64_t()> Now;
    std::function<void(int64_t DeadlineNs)> SleepUntil;
};
PacingClock SteadyPacingClock();

// A paced device wakes once per block, at that block's deadline. One that finds itself more
// than this many blocks late (its thread was held up) skips to the current deadline and
// counts the skipped blocks as lost, rather than delivering them in a burst.
inline constexpr int64_t PacedCatchUpBlocks = 4;

// Built-in devices. The File and WAV file paths come from ORVIKSDR_CAPTURE_FILE and
// ORVIKSDR_PLAYBACK_FILE at open time; unset, those devices fail to open.
inline constexpr const char* GeneratorDeviceId = "builtin:generator";
inline constexpr const char* FileDeviceId = "builtin:file";
inline constexpr const char* NullDeviceId = "builtin:null";
inline constexpr const char* WavDeviceId = "builtin:wav";
std::unique_ptr<SoundBackend> MakeBuiltinBackend(PacingClock Clock = SteadyPacingClock());

}  // namespace plat
