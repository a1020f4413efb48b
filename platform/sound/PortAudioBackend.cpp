// Real sound cards through PortAudio (ALSA, and through ALSA's plug-ins PulseAudio and
// PipeWire; JACK).
#include "platform/sound/Sound.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <algorithm>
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

class PaStreamDriver final : public StreamDriver {
public:
    PaStreamDriver(PaStream* S) : Stream(S) {}
    ~PaStreamDriver() override {
        Stop();
        Pa_CloseStream(Stream);
    }
    bool Start() override {
        if (Running) return true;
        Running = Pa_StartStream(Stream) == paNoError;
        return Running;
    }
    void Stop() override {
        if (!Running) return;
        Pa_StopStream(Stream);  // returns once the callback has finished
        Running = false;
    }

private:
    PaStream* Stream;
    bool Running = false;
};

int CaptureCallback(const void* In, void*, unsigned long Frames, const PaStreamCallbackTimeInfo*,
                    PaStreamCallbackFlags, void* User) {
    if (In) static_cast<CaptureSink*>(User)->PushFrames(static_cast<const int16_t*>(In), Frames);
    return paContinue;
}

int PlaybackCallback(const void*, void* Out, unsigned long Frames, const PaStreamCallbackTimeInfo*,
                     PaStreamCallbackFlags, void* User) {
    static_cast<PlaybackSource*>(User)->PullFrames(static_cast<int16_t*>(Out), Frames);
    return paContinue;
}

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
        PaStream* Stream = nullptr;
        // Callbacks of a quarter block keep the ring well ahead of the block notifications.
        const unsigned long PerCallback = static_cast<unsigned long>(std::max(BlockFrames / 4, 64));
        const PaError E = Pa_OpenStream(&Stream, Input ? &P : nullptr, Input ? nullptr : &P, Format.SampleRate,
                                        PerCallback, paNoFlag, Input ? CaptureCallback : PlaybackCallback, User);
        if (E != paNoError) {
            Error = Pa_GetErrorText(E);
            return nullptr;
        }
        return std::make_unique<PaStreamDriver>(Stream);
    }

    bool Ready = false;
};

}  // namespace

std::unique_ptr<SoundBackend> MakePortAudioBackend() { return std::make_unique<PortAudioBackend>(); }

}  // namespace plat
