// Real sound cards through PortAudio (ALSA, and through ALSA's plug-ins PulseAudio and
// PipeWire; JACK).
#include "platform/sound/Sound.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <cstdarg>
#include <dlfcn.h>
#include <cstdlib>

namespace plat {

namespace {

// ALSA reports every probe of an absent card on stderr; the device list says it better.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void QuietJack(const char*) {}

// JACK reports a missing server on stderr while PortAudio probes it. libjack comes with
// PortAudio, so its hooks are looked up rather than linked.
void SilenceJack() {
    using SetFn = void (*)(void (*)(const char*));
    for (const char* Name : {"jack_set_error_function", "jack_set_info_function"})
        if (auto Fn = reinterpret_cast<SetFn>(dlsym(RTLD_DEFAULT, Name))) Fn(QuietJack);
}

// Id text: host API name, a colon, the device name (stable across runs, unlike indexes).
std::string DeviceId(const PaDeviceInfo& Info) {
    const PaHostApiInfo* Api = Pa_GetHostApiInfo(Info.hostApi);
    return std::string(Api ? Api->name : "?") + ":" + Info.name;
}

// The stream starts once and runs until it is closed; Stop only pauses it (playback plays
// silence, capture drops what comes in). A sound server treats a stream that stops and starts
// again as a new one: it may leave it waiting up to a whole block of its sink (2 s for a
// PulseAudio null sink) before asking for samples again, and stopping drains the server's
// buffer on the GUI thread. Starting once keeps the server's pace for the whole run.
class PaStreamDriver final : public StreamDriver {
public:
    PaStreamDriver(bool IsInput, int32_t Channels, void* SinkOrSource)
        : Input(IsInput), OutChannels(Channels), User(SinkOrSource) {}
    ~PaStreamDriver() override { Close(); }

    bool Open(const PaStreamParameters& P, double Rate, unsigned long PerCallback, std::string& Error) {
        const PaError E = Pa_OpenStream(&Stream, Input ? &P : nullptr, Input ? nullptr : &P, Rate, PerCallback,
                                        paNoFlag, Input ? CaptureCallback : PlaybackCallback, this);
        if (E != paNoError) {
            Stream = nullptr;
            Error = Pa_GetErrorText(E);
            return false;
        }
        if (const PaStreamInfo* Info = Pa_GetStreamInfo(Stream))
            Latency = Input ? Info->inputLatency : Info->outputLatency;
        return true;
    }
    bool Start() override {
        if (!Stream) return false;
        if (!Started) {
            if (Pa_StartStream(Stream) != paNoError) return false;
            Started = true;
            ++Starts;
        }
        Paused.store(false);
        return true;
    }
    void Stop() override {
        Paused.store(true);
        // A callback that saw the stream running finishes before Stop returns.
        while (InCallback.load()) std::this_thread::yield();
    }
    double LatencySeconds() const override { return Latency; }
    int64_t DeviceStarts() const override { return Starts; }

private:
    // Closing stops the stream first, however it was left: aborted, not drained, so a close
    // never waits on the server.
    void Close() {
        if (!Stream) return;
        Stop();
        if (Started) Pa_AbortStream(Stream);
        Pa_CloseStream(Stream);
        Stream = nullptr;
    }
    // The callback moves samples only while the GUI side wants them; InCallback tells Stop
    // that a move is under way (sequentially consistent, so Stop never misses one).
    static int CaptureCallback(const void* In, void*, unsigned long Frames, const PaStreamCallbackTimeInfo*,
                               PaStreamCallbackFlags, void* Self) {
        auto* D = static_cast<PaStreamDriver*>(Self);
        D->InCallback.store(true);
        if (!D->Paused.load() && In)
            static_cast<CaptureSink*>(D->User)->PushFrames(static_cast<const int16_t*>(In), Frames);
        D->InCallback.store(false);
        return paContinue;
    }
    static int PlaybackCallback(const void*, void* Out, unsigned long Frames, const PaStreamCallbackTimeInfo*,
                                PaStreamCallbackFlags, void* Self) {
        auto* D = static_cast<PaStreamDriver*>(Self);
        D->InCallback.store(true);
        if (!D->Paused.load())
            static_cast<PlaybackSource*>(D->User)->PullFrames(static_cast<int16_t*>(Out), Frames);
        else
            std::memset(Out, 0, Frames * static_cast<size_t>(D->OutChannels) * sizeof(int16_t));
        D->InCallback.store(false);
        return paContinue;
    }

    const bool Input;
    const int32_t OutChannels;
    void* const User;
    PaStream* Stream = nullptr;
    bool Started = false;
    int64_t Starts = 0;
    double Latency = 0.0;
    std::atomic<bool> Paused{true}, InCallback{false};
};

class PortAudioBackend final : public SoundBackend {
public:
    PortAudioBackend() {
        snd_lib_error_set_handler(QuietAlsa);
        // JACK would try to start a server of its own while probing.
        setenv("JACK_NO_START_SERVER", "1", 0);
        SilenceJack();
        Ready = Pa_Initialize() == paNoError;
    }
    ~PortAudioBackend() override {
        if (Ready) Pa_Terminate();
    }
    std::vector<SoundDevice> CaptureDevices() override { return List(true); }
    std::vector<SoundDevice> PlaybackDevices() override { return List(false); }

    std::unique_ptr<StreamDriver> OpenCapture(const std::string& Id, const SoundFormat& Format, int32_t BlockFrames,
                                              CaptureSink& Sink, std::string& Error) override {
        return Open(Id, Format, BlockFrames, true, &Sink, Error);
    }
    std::unique_ptr<StreamDriver> OpenPlayback(const std::string& Id, const SoundFormat& Format, int32_t BlockFrames,
                                               PlaybackSource& Source, std::string& Error) override {
        return Open(Id, Format, BlockFrames, false, &Source, Error);
    }

private:
    std::vector<SoundDevice> List(bool Input) const {
        std::vector<SoundDevice> Out;
        if (!Ready) return Out;
        const PaDeviceIndex Count = Pa_GetDeviceCount();
        for (PaDeviceIndex i = 0; i < Count; ++i) {
            const PaDeviceInfo* Info = Pa_GetDeviceInfo(i);
            if (!Info || (Input ? Info->maxInputChannels : Info->maxOutputChannels) < 1) continue;
            Out.push_back({Info->name, DeviceId(*Info)});
        }
        return Out;
    }

    std::unique_ptr<StreamDriver> Open(const std::string& Id, const SoundFormat& Format, int32_t BlockFrames,
                                       bool Input, void* User, std::string& Error) {
        if (!Ready) {
            Error = "PortAudio did not start";
            return nullptr;
        }
        PaDeviceIndex Found = paNoDevice;
        for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount() && Found == paNoDevice; ++i) {
            const PaDeviceInfo* Info = Pa_GetDeviceInfo(i);
            if (Info && (Input ? Info->maxInputChannels : Info->maxOutputChannels) > 0 && DeviceId(*Info) == Id)
                Found = i;
        }
        if (Found == paNoDevice) {
            Error = "no such sound device";
            return nullptr;
        }
        const PaDeviceInfo* Info = Pa_GetDeviceInfo(Found);
        PaStreamParameters P{};
        P.device = Found;
        P.channelCount = Format.Channels;
        P.sampleFormat = paInt16;
        P.suggestedLatency = Input ? Info->defaultHighInputLatency : Info->defaultHighOutputLatency;
        // Callbacks of a quarter block keep the ring well ahead of the block notifications.
        const unsigned long PerCallback = static_cast<unsigned long>(std::max(BlockFrames / 4, 64));
        auto Driver = std::make_unique<PaStreamDriver>(Input, Format.Channels, User);
        if (!Driver->Open(P, Format.SampleRate, PerCallback, Error)) return nullptr;
        return Driver;
    }

    bool Ready = false;
};

}  // namespace

std::unique_ptr<SoundBackend> MakePortAudioBackend() { return std::make_unique<PortAudioBackend>(); }

}  // namespace plat
