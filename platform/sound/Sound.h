#pragma once
// Sound capture and playback for the sound-card object.
//
// The model is a looping buffer of N equal blocks per direction, in 16-bit interleaved PCM:
// - capture: the device fills the blocks in turn; when block i is complete the notification
//   reports i, and Read copies bytes out of the buffer by byte position;
// - playback: Start plays the buffer round and round; when block i has been played the
//   notification reports i, the caller refills it with Write, and it sounds one full buffer
//   later. A block never refilled plays again as it is.
// Notifications always run on the GUI thread (qApp's thread), one at a time, in block order,
// while that thread runs its event loop; a notification may stop or close its own buffer.
// The device's own thread only moves samples through a lock-free ring and wakes the GUI
// thread through a pipe. Open, start, stop and close buffers on the GUI thread.
// A real card's stream starts with its buffer's first Start and runs until the buffer is
// closed: Stop pauses it (silence out, input dropped), so a sound server never sees a stream
// stop and start again. The built-in devices wake once per block, on the block's deadline.
//
// Devices are listed real cards first (PortAudio), then the built-in ones:
//   capture  "Signal generator", "File"      playback "Null", "WAV file"
// ORVIKSDR_CAPTURE_FILE / ORVIKSDR_PLAYBACK_FILE give the paths of the File and WAV file
// devices and make them the selected ones, whatever index is stored; unset, those two
// devices do not open.
// Indexes are 1-based, as the device lists of the sound-card object are.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct SoundDevice {
    std::string Description;  // shown in the device lists
    std::string Id;           // stable text to open it by
};

struct SoundFormat {
    int32_t SampleRate = 48000;  // Hz
    int32_t Channels = 2;        // 1 or 2; samples are always 16-bit
};

// Called on the GUI thread with the 0-based block that has just been captured or played.
using BlockNotify = std::function<void(int32_t Block)>;

// Volume in 1/100 dB to a linear gain: 0 and above is full volume (1), -10000 and below is
// silence (0), in between 10^(v/2000).
double VolumeToGain(int32_t HundredthsDb);

class CaptureBuffer {
public:
    virtual ~CaptureBuffer() = default;
    virtual bool Start() = 0;  // looping; true when running (also when it already ran)
    virtual void Stop() = 0;   // returns once the device thread has stopped
    virtual bool IsCapturing() const = 0;
    // Copies Out.size() samples from byte StartByte on, wrapping at the buffer's end.
    // False (nothing copied) for an odd or out-of-range start or a read longer than the buffer.
    virtual bool Read(int32_t StartByte, std::span<int16_t> Out) const = 0;
    virtual int32_t BufferBytes() const = 0;
    virtual int32_t BlockBytes() const = 0;
    virtual int64_t Overruns() const = 0;  // blocks lost because the GUI thread fell behind
    virtual double LatencySeconds() const { return 0.0; }  // the device's own, as it reports it
    virtual int64_t DeviceStarts() const { return 0; }     // starts of the device stream itself
};

class PlaybackBuffer {
public:
    virtual ~PlaybackBuffer() = default;
    virtual bool Start() = 0;  // looping, from block 0
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    // Copies In into the buffer from byte StartByte on, wrapping; same checks as Read.
    virtual bool Write(int32_t StartByte, std::span<const int16_t> In) = 0;
    virtual void SetVolume(int32_t HundredthsDb) = 0;  // applied from the next samples on
    virtual int32_t BufferBytes() const = 0;
    virtual int32_t BlockBytes() const = 0;
    virtual int64_t Underruns() const = 0;  // device asked for samples the ring did not hold
    virtual double LatencySeconds() const { return 0.0; }  // the device's own, as it reports it
    virtual int64_t DeviceStarts() const { return 0; }     // starts of the device stream itself
    virtual std::string DeviceFault() const { return {}; }  // see StreamDriver::DeviceFault
};

// The device side, driven by a device thread (a PortAudio callback or a pacing thread).
class CaptureSink {
public:
    virtual ~CaptureSink() = default;
    virtual void PushFrames(const int16_t* Interleaved, size_t Frames) = 0;
};
class PlaybackSource {
public:
    virtual ~PlaybackSource() = default;
    virtual void PullFrames(int16_t* Interleaved, size_t Frames) = 0;
};
class StreamDriver {
public:
    virtual ~StreamDriver() = default;  // stops first
    virtual bool Start() = 0;
    virtual void Stop() = 0;  // no sink or source call after it returns
    // Output or input latency the device reports, in seconds: a device may take (or give) that
    // much in one go when it starts. 0 for devices that move samples as they go.
    virtual double LatencySeconds() const { return 0.0; }
    // How often the device stream itself was started; a stream that only pauses between Stop
    // and Start counts one.
    virtual int64_t DeviceStarts() const { return 0; }
    // Blocks a paced device skipped because its thread was held up for longer than it may
    // catch up.
    virtual int64_t LostBlocks() const { return 0; }
    // Why the device stopped part of its work (a recording that could not be written); empty
    // while all is well. Safe to ask from the GUI thread while the device runs.
    virtual std::string DeviceFault() const { return {}; }
};

// One family of devices (real cards, or a test's stand-in for them).
class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    virtual std::vector<SoundDevice> CaptureDevices() = 0;
    virtual std::vector<SoundDevice> PlaybackDevices() = 0;
    // Null with a reason in Error when the device cannot be opened in this format.
    virtual std::unique_ptr<StreamDriver> OpenCapture(const std::string& Id, const SoundFormat& Format,
                                                      int32_t BlockFrames, CaptureSink& Sink,
                                                      std::string& Error) = 0;
    virtual std::unique_ptr<StreamDriver> OpenPlayback(const std::string& Id, const SoundFormat& Format,
                                                       int32_t BlockFrames, PlaybackSource& Source,
                                                       std::string& Error) = 0;
};

// PortAudio's cards, with ALSA's and PortAudio's own diagnostics silenced.
std::unique_ptr<SoundBackend> MakePortAudioBackend();

class SoundSystem {
public:
    // Real may be null (no real cards). The lists are made here and kept.
    explicit SoundSystem(std::unique_ptr<SoundBackend> Real);
    ~SoundSystem();

    const std::vector<SoundDevice>& CaptureDevices() const { return CaptureList; }
    const std::vector<SoundDevice>& PlaybackDevices() const { return PlaybackList; }

    // The device to use for a stored 1-based index: the File / WAV file device when its
    // environment variable is set, else Stored itself.
    int32_t CaptureIndexFor(int32_t Stored) const;
    int32_t PlaybackIndexFor(int32_t Stored) const;

    // Open by id. Null with a reason in Error for an unknown id, a format the device cannot
    // take, N < 1 or BlockFrames < 1. Notify may be empty.
    std::unique_ptr<CaptureBuffer> OpenCapture(const std::string& Id, const SoundFormat& Format,
                                               int32_t BlockFrames, int32_t Blocks, BlockNotify Notify,
                                               std::string& Error);
    std::unique_ptr<PlaybackBuffer> OpenPlayback(const std::string& Id, const SoundFormat& Format,
                                                 int32_t BlockFrames, int32_t Blocks, BlockNotify Notify,
                                                 std::string& Error);

private:
    std::unique_ptr<SoundBackend> RealCards;
    std::unique_ptr<SoundBackend> BuiltIn;
    std::vector<SoundDevice> CaptureList, PlaybackList;
    size_t RealCaptureCount = 0, RealPlaybackCount = 0;
};

// The program's sound system: PortAudio plus the built-in devices; without PortAudio cards
// when ORVIKSDR_SIMULATE names "sound".
std::unique_ptr<SoundSystem> MakeSoundSystem();

}  // namespace plat
