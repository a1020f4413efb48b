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

// 16-bit PCM WAV read whole into memory, played round and round.
class WavLoopSource {
public:
    bool Open(const std::filesystem::path& File, std::string& Error);
    int32_t FileChannels() const { return Channels; }
    int32_t FileSampleRate() const { return Rate; }
    size_t FileFrames() const { return Channels ? Samples.size() / static_cast<size_t>(Channels) : 0; }
    // Mono files feed both output channels; a stereo file into one channel gives its left.
    void Fill(std::span<int16_t> Interleaved, int32_t OutChannels);

private:
    std::vector<int16_t> Samples;
    int32_t Channels = 0, Rate = 0;
    size_t Position = 0;  // next frame
};

// Writes 16-bit PCM WAV; sizes in the header are brought up to date by Close.
class WavRecorder {
public:
    ~WavRecorder();
    bool Open(const std::filesystem::path& File, const SoundFormat& Format, std::string& Error);
    bool Write(std::span<const int16_t> Interleaved);
    bool UpdateHeader();  // the file is a valid WAV of what was written so far
    bool Close();

private:
    std::FILE* Out = nullptr;
    uint64_t DataBytes = 0;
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

// The clock of the pacing threads: steady time in ns and a sleep, replaceable in tests.
struct PacingClock {
    std::function<int64_t()> Now;
    std::function<void(int64_t Ns)> Sleep;
};
PacingClock SteadyPacingClock();

// Built-in devices. The File and WAV file paths come from ORVIKSDR_CAPTURE_FILE and
// ORVIKSDR_PLAYBACK_FILE at open time; unset, those devices fail to open.
inline constexpr const char* GeneratorDeviceId = "builtin:generator";
inline constexpr const char* FileDeviceId = "builtin:file";
inline constexpr const char* NullDeviceId = "builtin:null";
inline constexpr const char* WavDeviceId = "builtin:wav";
std::unique_ptr<SoundBackend> MakeBuiltinBackend(PacingClock Clock = SteadyPacingClock());

}  // namespace plat
