/*
 * Joins sound devices to looping sample buffers that the GUI thread reads or fills one block at a
 * time. SoundSystem looks a device up by its id, builds a stream around a ring, and lets the
 * chosen backend open a driver that calls the stream from its own thread. For capture, samples go
 * from the driver through the ring into the buffer, and then the block is notified; for playback,
 * the buffer is queued in the ring, and each block is notified once played, then queued again. The
 * device thread touches only the ring, its frame counter and atomics, and wakes the GUI thread
 * through a pipe.
 */
#include "platform/sound/Sound.h"

#include "platform/sound/BuiltinDevices.h"
#include "platform/sound/SpscRing.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace plat {

// Hundredths of a decibel to an amplitude factor: dividing by 2000 is the /100 to decibels and the
// /20 for amplitude in one step. So -2000 (-20 dB) gives 0.1 and -600 gives about 0.5. Positive
// values are held at 1.0, so the gain never amplifies, and -10000 or less is full silence.
double VolumeToGain(int32_t HundredthsDb) {
    if (HundredthsDb >= 0) return 1.0;
    if (HundredthsDb <= -10000) return 0.0;
    return std::pow(10.0, HundredthsDb / 2000.0);
}

namespace {

// Wakes the GUI thread from a device thread: one byte into a pipe watched by a
// QSocketNotifier. A write() neither allocates nor locks, so the callback stays real-time.
class GuiWake {
public:
    // Without a pipe both descriptors stay -1 and no notifier exists, so Post does nothing.
    // Non-blocking mode matters at both ends: Drain reads until the pipe is empty, which would
    // otherwise hang the GUI thread, and a write can't stall the device thread.
    explicit GuiWake(std::function<void()> OnWake) : Handler(std::move(OnWake)) {
        if (pipe2(Fds, O_NONBLOCK | O_CLOEXEC) != 0) {
            Fds[0] = Fds[1] = -1;
            return;
        }
        Notifier = std::make_unique<QSocketNotifier>(Fds[0], QSocketNotifier::Read);
        QObject::connect(Notifier.get(), &QSocketNotifier::activated, [this] { Drain(); });
    }
    // The notifier goes before the descriptors are closed, so it never watches a closed one.
    ~GuiWake() {
        Notifier.reset();
        if (Fds[0] >= 0) close(Fds[0]);
        if (Fds[1] >= 0) close(Fds[1]);
    }
    // Device thread. Coalesced: at most one byte waits in the pipe.
    void Post() {
        // Only the call that turns Pending from false to true writes. Later posts are covered by
        // the wake already on its way, so handlers must look at how much work there is rather than
        // count wakes.
        if (Fds[1] >= 0 && !Pending.exchange(true)) {
            const char Byte = 1;
            [[maybe_unused]] ssize_t N = write(Fds[1], &Byte, 1);
        }
    }

private:
    void Drain() {
        char Buf[64];
        while (read(Fds[0], Buf, sizeof Buf) > 0) {
        }
        Pending.store(false);  // before the handler looks, so nothing posted after is missed
        Handler();
    }
    int Fds[2] = {-1, -1};
    std::atomic<bool> Pending{false};
    std::unique_ptr<QSocketNotifier> Notifier;
    std::function<void()> Handler;
};

// Byte-position access to a looping buffer of samples.
bool CheckRange(int32_t StartByte, size_t Samples, size_t BufferSamples) {
    // The start must fall on a whole 16-bit sample inside the buffer, and the length may be at
    // most one full turn. With 8 samples, byte 14 (sample 7) is accepted and 16 is refused.
    return StartByte >= 0 && StartByte % 2 == 0 && static_cast<size_t>(StartByte / 2) < BufferSamples &&
           Samples <= BufferSamples;
}

// The GUI thread owns Buffer, NextBlock and Running; the device thread enters only through
// PushFrames.
class CaptureStream final : public CaptureBuffer, public CaptureSink {
public:
    CaptureStream(const SoundFormat& Format, int32_t Frames, int32_t Blocks, BlockNotify OnBlock)
        : Channels(static_cast<size_t>(Format.Channels)), BlockFrames(static_cast<size_t>(Frames)),
          BlockCount(Blocks), Notify(std::move(OnBlock)),
          Buffer(Channels * BlockFrames * static_cast<size_t>(Blocks)), Rate(Format.SampleRate),
          Ring(std::make_unique<SpscRing<int16_t>>(Buffer.size())), Wake([this] { OnWake(); }) {}
    // Alive is cleared first, so an OnWake further up the call stack learns that the object is
    // gone. The driver is then destroyed while the ring and the wake pipe it feeds still exist.
    ~CaptureStream() override {
        Alive->store(false);
        Driver.reset();
    }
    // A device with a reported latency may hand over that much at once: the ring holds it
    // besides the buffer, so such a burst is not dropped.
    void SetDriver(std::unique_ptr<StreamDriver> D) {
        // Has to come before the first Start, since it replaces the ring. A latency of 0.5 s at
        // 48000 Hz stereo adds 24000 frames, or 48000 samples; the clamp bounds the memory a
        // device's reported figure can claim.
        Driver = std::move(D);
        const double Latency = std::clamp(Driver->LatencySeconds(), 0.0, 10.0);
        const size_t Extra = static_cast<size_t>(std::ceil(Latency * Rate)) * Channels;
        Ring = std::make_unique<SpscRing<int16_t>>(Buffer.size() + Extra);
    }

    bool Start() override {
        if (Running) return true;
        // Everything is reset before the driver starts, because PushFrames may run on the device
        // thread from that moment on. Samples left from an earlier run are dropped here.
        Ring->Reset();
        FramesIn = 0;
        NextBlock = 0;
        if (!Driver || !Driver->Start()) return false;
        Running = true;
        return true;
    }
    void Stop() override {
        if (!Running) return;
        Driver->Stop();
        Running = false;
    }
    bool IsCapturing() const override { return Running; }
    bool Read(int32_t StartByte, std::span<int16_t> Out) const override {
        if (!CheckRange(StartByte, Out.size(), Buffer.size())) return false;
        const size_t At = static_cast<size_t>(StartByte / 2);
        // Copies up to the end of the buffer, then the rest from its beginning: 4 samples from
        // position 6 of 8 come from 6, 7, 0 and 1.
        const size_t First = std::min(Out.size(), Buffer.size() - At);
        std::copy_n(Buffer.begin() + static_cast<std::ptrdiff_t>(At), First, Out.begin());
        std::copy_n(Buffer.begin(), Out.size() - First, Out.begin() + static_cast<std::ptrdiff_t>(First));
        return true;
    }
    int32_t BufferBytes() const override { return static_cast<int32_t>(Buffer.size() * 2); }
    int32_t BlockBytes() const override { return static_cast<int32_t>(Channels * BlockFrames * 2); }
    int64_t Overruns() const override { return Ring->Overruns(); }
    double LatencySeconds() const override { return Driver ? Driver->LatencySeconds() : 0.0; }
    int64_t DeviceStarts() const override { return Driver ? Driver->DeviceStarts() : 0; }

    void PushFrames(const int16_t* Interleaved, size_t Frames) override {
        Ring->PushAll(std::span<const int16_t>(Interleaved, Frames * Channels));
        // Wakes the GUI only when the running total crosses a block boundary. With 1024-frame
        // blocks, going from 1000 to 1100 frames posts once; a push spanning several blocks also
        // posts once, and OnWake takes them all.
        const size_t Before = FramesIn / BlockFrames;
        FramesIn += Frames;
        if (FramesIn / BlockFrames != Before) Wake.Post();
    }

private:
    void OnWake() {
        if (Draining) return;  // a handler pumping messages; the outer loop carries on
        Draining = true;
        const auto Token = Alive;  // a handler may close this buffer
        const size_t BlockSamples = Channels * BlockFrames;
        // Moves every whole block out of the ring, however many one wake stands for. The block is
        // copied before Notify, so the handler can read it at once. The handler may also call
        // Stop, which is why Running is tested on each turn.
        while (Running && Ring->Available() >= BlockSamples) {
            const int32_t Block = NextBlock;
            Ring->PopAll(std::span<int16_t>(Buffer).subspan(static_cast<size_t>(Block) * BlockSamples, BlockSamples));
            NextBlock = (NextBlock + 1) % BlockCount;
            if (Notify) Notify(Block);
            // Token shares ownership of the flag, so it can still be read after the handler has
            // destroyed this object. In that case no member may be touched, not even Draining.
            if (!Token->load()) return;
        }
        Draining = false;
    }

    // Declaration order matters: members are initialised in this order, Buffer is sized from
    // Channels and BlockFrames, and Ring from Buffer.size().
    size_t Channels, BlockFrames;
    int32_t BlockCount;
    BlockNotify Notify;
    std::vector<int16_t> Buffer;
    int32_t Rate;
    std::unique_ptr<SpscRing<int16_t>> Ring;
    size_t FramesIn = 0;  // device thread only
    int32_t NextBlock = 0;
    bool Running = false, Draining = false;
    std::shared_ptr<std::atomic<bool>> Alive = std::make_shared<std::atomic<bool>>(true);
    GuiWake Wake;
    std::unique_ptr<StreamDriver> Driver;
};

// The ring holds blocks in playing order, and a block goes back to its end only after it was
// played and its handler returned. What Write puts into a block is therefore heard when that block
// is next queued.
class PlaybackStream final : public PlaybackBuffer, public PlaybackSource {
public:
    PlaybackStream(const SoundFormat& Format, int32_t Frames, int32_t Blocks, BlockNotify OnBlock)
        : Channels(static_cast<size_t>(Format.Channels)), BlockFrames(static_cast<size_t>(Frames)),
          BlockCount(Blocks), Rate(Format.SampleRate), Notify(std::move(OnBlock)),
          Buffer(Channels * BlockFrames * static_cast<size_t>(Blocks)),
          Ring(std::make_unique<SpscRing<int16_t>>(Buffer.size())), Wake([this] { OnWake(); }) {}
    ~PlaybackStream() override {
        Alive->store(false);
        Driver.reset();
    }
    // A device that reports a latency fills that much of its own buffer in one go when its
    // stream starts. That opening fill is given silence ahead of the buffer and is not counted
    // as played, so it raises no burst of notifications: the blocks are notified as the device
    // goes on taking them at its pace. A stream that only paused has its buffer full already.
    void SetDriver(std::unique_ptr<StreamDriver> D) {
        Driver = std::move(D);
        const double Latency = std::clamp(Driver->LatencySeconds(), 0.0, 10.0);
        // Kept in frames because Start needs it again for the lead. The ring is sized to hold lead
        // and buffer together, which is exactly what a first Start queues.
        HeadroomFrames = static_cast<size_t>(std::ceil(Latency * Rate));
        Ring = std::make_unique<SpscRing<int16_t>>(Buffer.size() + HeadroomFrames * Channels);
    }

    bool Start() override {
        if (Running) return true;
        Ring->Reset();
        // Only a device stream that has never started gets the silent lead. This must be read
        // before Driver->Start, which raises the count.
        LeadFrames = Driver && Driver->DeviceStarts() == 0 ? HeadroomFrames : 0;
        const std::vector<int16_t> Lead(LeadFrames * Channels, 0);
        Ring->PushAll(Lead);
        Ring->PushAll(Buffer);  // the whole buffer is queued; each played block is refilled
        FramesOut = 0;
        BlocksPlayed.store(0);
        BlocksHandled = 0;
        if (!Driver || !Driver->Start()) return false;
        Running = true;
        return true;
    }
    void Stop() override {
        if (!Running) return;
        Driver->Stop();
        Running = false;
    }
    bool IsPlaying() const override { return Running; }
    bool Write(int32_t StartByte, std::span<const int16_t> In) override {
        if (!CheckRange(StartByte, In.size(), Buffer.size())) return false;
        const size_t At = static_cast<size_t>(StartByte / 2);
        const size_t First = std::min(In.size(), Buffer.size() - At);
        std::copy_n(In.begin(), First, Buffer.begin() + static_cast<std::ptrdiff_t>(At));
        std::copy(In.begin() + static_cast<std::ptrdiff_t>(First), In.end(), Buffer.begin());
        return true;
    }
    void SetVolume(int32_t HundredthsDb) override {
        Gain.store(static_cast<float>(VolumeToGain(HundredthsDb)));
    }
    int32_t BufferBytes() const override { return static_cast<int32_t>(Buffer.size() * 2); }
    int32_t BlockBytes() const override { return static_cast<int32_t>(Channels * BlockFrames * 2); }
    int64_t Underruns() const override { return Ring->Underruns(); }
    double LatencySeconds() const override { return Driver ? Driver->LatencySeconds() : 0.0; }
    int64_t DeviceStarts() const override { return Driver ? Driver->DeviceStarts() : 0; }
    std::string DeviceFault() const override { return Driver ? Driver->DeviceFault() : std::string(); }

    // Takes what the ring holds; only what it lacks is silence.
    void PullFrames(int16_t* Interleaved, size_t Frames) override {
        std::span<int16_t> Out(Interleaved, Frames * Channels);
        Ring->PopAll(Out);
        // Gain is applied as samples leave the ring, so a volume change also affects blocks
        // already queued. It never exceeds 1, so the scaled value still fits 16 bits.
        const float G = Gain.load(std::memory_order_relaxed);
        if (G != 1.0f) {
            for (int16_t& S : Out) S = static_cast<int16_t>(std::lrint(static_cast<float>(S) * G));
        }
        // Lead silence doesn't count as played. With a lead of 4800 frames and blocks of 1000, the
        // first wake comes when 5800 frames have been taken.
        const size_t Before = PlayedFrames() / BlockFrames;
        FramesOut += Frames;
        if (PlayedFrames() / BlockFrames != Before) {
            BlocksPlayed.store(static_cast<int64_t>(PlayedFrames() / BlockFrames), std::memory_order_release);
            Wake.Post();
        }
    }

private:
    // The test keeps the unsigned subtraction from wrapping while the lead is still playing.
    size_t PlayedFrames() const { return FramesOut > LeadFrames ? FramesOut - LeadFrames : 0; }

    void OnWake() {
        if (Draining) return;
        Draining = true;
        const auto Token = Alive;
        const size_t BlockSamples = Channels * BlockFrames;
        // BlocksPlayed is a running total, so merged wakes lose nothing: with 3 played and 1
        // handled, blocks 1 and 2 are notified in turn. The modulo maps the total onto the loop,
        // so with 4 blocks, total 5 is block 1.
        while (Running && BlocksHandled < BlocksPlayed.load(std::memory_order_acquire)) {
            const int32_t Block = static_cast<int32_t>(BlocksHandled % BlockCount);
            ++BlocksHandled;
            if (Notify) Notify(Block);
            if (!Token->load()) return;
            // A handler that stopped playback leaves nothing to refill, as the next Start queues
            // the whole buffer afresh.
            if (!Running) break;
            Ring->PushAll(std::span<const int16_t>(Buffer).subspan(static_cast<size_t>(Block) * BlockSamples, BlockSamples));
        }
        Draining = false;
    }

    size_t Channels, BlockFrames;
    int32_t BlockCount, Rate;
    BlockNotify Notify;
    std::vector<int16_t> Buffer;
    std::unique_ptr<SpscRing<int16_t>> Ring;
    size_t HeadroomFrames = 0, LeadFrames = 0;  // LeadFrames: the silence ahead of this run
    std::atomic<float> Gain{1.0f};
    size_t FramesOut = 0;  // device thread only (reset while it is stopped)
    std::atomic<int64_t> BlocksPlayed{0};
    int64_t BlocksHandled = 0;
    bool Running = false, Draining = false;
    std::shared_ptr<std::atomic<bool>> Alive = std::make_shared<std::atomic<bool>>(true);
    GuiWake Wake;
    std::unique_ptr<StreamDriver> Driver;
};

// Keeps zero out of BlockFrames and BlockCount, which the streams divide by.
bool CheckOpen(const SoundFormat& Format, int32_t BlockFrames, int32_t Blocks, std::string& Error) {
    if (Format.Channels != 1 && Format.Channels != 2) {
        Error = "only mono or stereo";
        return false;
    }
    if (Format.SampleRate < 1 || BlockFrames < 1 || Blocks < 1) {
        Error = "bad sample rate or buffer size";
        return false;
    }
    return true;
}

// 1-based index of Id in List, or 0.
int32_t IndexOf(const std::vector<SoundDevice>& List, std::string_view Id) {
    // The first match wins, so if a real card and a built-in device shared an id, the real card
    // would be taken.
    for (size_t i = 0; i < List.size(); ++i)
        if (List[i].Id == Id) return static_cast<int32_t>(i + 1);
    return 0;
}

// A variable that is set but empty counts as unset.
bool EnvSet(const char* Name) {
    const char* V = std::getenv(Name);
    return V && *V;
}

}  // namespace

// The lists are read once, here, with real devices first. The counts are taken before the built-in
// devices are appended, so a position alone tells which backend owns a device.
SoundSystem::SoundSystem(std::unique_ptr<SoundBackend> Real)
    : RealCards(std::move(Real)), BuiltIn(MakeBuiltinBackend()) {
    if (RealCards) {
        CaptureList = RealCards->CaptureDevices();
        PlaybackList = RealCards->PlaybackDevices();
    }
    RealCaptureCount = CaptureList.size();
    RealPlaybackCount = PlaybackList.size();
    for (auto& D : BuiltIn->CaptureDevices()) CaptureList.push_back(std::move(D));
    for (auto& D : BuiltIn->PlaybackDevices()) PlaybackList.push_back(std::move(D));
}

SoundSystem::~SoundSystem() = default;

// The environment variable overrides the stored choice with the file device's 1-based index;
// otherwise Stored comes back unchecked.
int32_t SoundSystem::CaptureIndexFor(int32_t Stored) const {
    return EnvSet("ORVIKSDR_CAPTURE_FILE") ? IndexOf(CaptureList, FileDeviceId) : Stored;
}

int32_t SoundSystem::PlaybackIndexFor(int32_t Stored) const {
    return EnvSet("ORVIKSDR_PLAYBACK_FILE") ? IndexOf(PlaybackList, WavDeviceId) : Stored;
}

std::unique_ptr<CaptureBuffer> SoundSystem::OpenCapture(const std::string& Id, const SoundFormat& Format,
                                                        int32_t BlockFrames, int32_t Blocks,
                                                        BlockNotify Notify, std::string& Error) {
    if (!CheckOpen(Format, BlockFrames, Blocks, Error)) return nullptr;
    const int32_t Index = IndexOf(CaptureList, Id);
    if (Index == 0) {
        Error = "no such capture device";
        return nullptr;
    }
    // With 3 real devices, indexes 1 to 3 go to RealCards and 4 onwards to BuiltIn. Without real
    // cards the count is 0, so the null RealCards is never dereferenced.
    SoundBackend& Backend = static_cast<size_t>(Index) <= RealCaptureCount ? *RealCards : *BuiltIn;
    // The stream comes first because the driver is opened with a reference to it as its sink. It
    // lives on the heap, so its address holds when the pointer is returned. If opening fails, the
    // stream is discarded.
    auto Stream = std::make_unique<CaptureStream>(Format, BlockFrames, Blocks, std::move(Notify));
    auto Driver = Backend.OpenCapture(Id, Format, BlockFrames, *Stream, Error);
    if (!Driver) return nullptr;
    Stream->SetDriver(std::move(Driver));
    return Stream;
}

std::unique_ptr<PlaybackBuffer> SoundSystem::OpenPlayback(const std::string& Id, const SoundFormat& Format,
                                                          int32_t BlockFrames, int32_t Blocks,
                                                          BlockNotify Notify, std::string& Error) {
    if (!CheckOpen(Format, BlockFrames, Blocks, Error)) return nullptr;
    const int32_t Index = IndexOf(PlaybackList, Id);
    if (Index == 0) {
        Error = "no such playback device";
        return nullptr;
    }
    SoundBackend& Backend = static_cast<size_t>(Index) <= RealPlaybackCount ? *RealCards : *BuiltIn;
    auto Stream = std::make_unique<PlaybackStream>(Format, BlockFrames, Blocks, std::move(Notify));
    auto Driver = Backend.OpenPlayback(Id, Format, BlockFrames, *Stream, Error);
    if (!Driver) return nullptr;
    Stream->SetDriver(std::move(Driver));
    return Stream;
}

std::unique_ptr<SoundSystem> MakeSoundSystem() {
    const char* Sim = std::getenv("ORVIKSDR_SIMULATE");
    // Any value containing "sound" matches. PortAudio is then never initialised, and only the
    // built-in devices are listed.
    const bool NoCards = Sim && std::string_view(Sim).find("sound") != std::string_view::npos;
    return std::make_unique<SoundSystem>(NoCards ? nullptr : MakePortAudioBackend());
}

}  // namespace plat
