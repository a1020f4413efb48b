// EXTIO_Orvik.so: an ExtIO plug-in without hardware of its own. It passes a host's calls to
// the PMSDR receiver's plug-in library "extio_pmsdr.so", taken only from this library's own
// folder, and hands SetHWLO to a worker thread so the host's call returns at once.
//
// The outside library is opened here rather than linked: a link dependency would be searched
// on the library search path, which the program never uses for libraries, and a host's lookup
// of a name this library does not export (GetHWLO) would reach the outside one through it.
// Without the library or one of its twelve functions every export does nothing and returns
// 0 or false, as a host sees a library the loader refused.
#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "platform/dynlib/DynLib.h"
#include "plugins/extio/ExtIO.h"
#include "plugins/extio/PluginSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* OutsideFile = "extio_pmsdr.so";

struct Outside {
    void* Handle = nullptr;
    bool (*InitHW)(char*, char*, int32_t*) = nullptr;
    bool (*OpenHW)() = nullptr;
    void (*CloseHW)() = nullptr;
    int32_t (*StartHW)(int32_t) = nullptr;
    void (*StopHW)() = nullptr;
    int32_t (*SetHWLO)(int32_t) = nullptr;
    void (*TuneChanged)(int32_t) = nullptr;
    void (*ShowGUI)() = nullptr;
    void (*HideGUI)() = nullptr;
    int32_t (*GetStatus)() = nullptr;
    void (*IFLimitsChanged)(int32_t, int32_t) = nullptr;
    void (*ModeChanged)(char) = nullptr;
    bool Bound = false;
};

void Complain(const std::string& What) { std::fprintf(stderr, "EXTIO_Orvik: %s\n", What.c_str()); }

// The folder this library was loaded from.
std::optional<fs::path> OwnFolder() {
    Dl_info Info{};
    if (dladdr(reinterpret_cast<void*>(&OwnFolder), &Info) == 0 || Info.dli_fname == nullptr) return std::nullopt;
    std::error_code Ec;
    const fs::path Self = fs::canonical(Info.dli_fname, Ec);
    if (Ec) return std::nullopt;
    return Self.parent_path();
}

template <class Fn>
bool Bind(void* Handle, const fs::path& File, const char* Name, Fn& Slot) {
    void* Address = dlsym(Handle, Name);
    Dl_info Info{};
    std::error_code Ec;
    // Found in a library the outside one pulls in is not the outside library's own.
    if (Address == nullptr || dladdr(Address, &Info) == 0 || Info.dli_fname == nullptr ||
        !fs::equivalent(Info.dli_fname, File, Ec)) {
        Complain(File.string() + " lacks " + Name);
        return false;
    }
    Slot = reinterpret_cast<Fn>(Address);
    return true;
}

Outside Open() {
    Outside Lib;
    const auto Folder = OwnFolder();
    const auto File = Folder ? plat::ResolveLibraryIn(*Folder, OutsideFile) : std::nullopt;
    if (!File) {
        Complain(std::string(OutsideFile) + " not found beside EXTIO_Orvik.so");
        return Lib;
    }
    Lib.Handle = dlopen(File->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (Lib.Handle == nullptr) {
        const char* Why = dlerror();
        Complain(File->string() + " does not load: " + (Why ? Why : "?"));
        return Lib;
    }
    const bool Ok = Bind(Lib.Handle, *File, "InitHW", Lib.InitHW) & Bind(Lib.Handle, *File, "OpenHW", Lib.OpenHW) &
                    Bind(Lib.Handle, *File, "CloseHW", Lib.CloseHW) & Bind(Lib.Handle, *File, "StartHW", Lib.StartHW) &
                    Bind(Lib.Handle, *File, "StopHW", Lib.StopHW) & Bind(Lib.Handle, *File, "SetHWLO", Lib.SetHWLO) &
                    Bind(Lib.Handle, *File, "TuneChanged", Lib.TuneChanged) & Bind(Lib.Handle, *File, "ShowGUI", Lib.ShowGUI) &
                    Bind(Lib.Handle, *File, "HideGUI", Lib.HideGUI) & Bind(Lib.Handle, *File, "GetStatus", Lib.GetStatus) &
                    Bind(Lib.Handle, *File, "IFLimitsChanged", Lib.IFLimitsChanged) &
                    Bind(Lib.Handle, *File, "ModeChanged", Lib.ModeChanged);
    if (!Ok) {
        dlclose(Lib.Handle);
        return Outside{};
    }
    Lib.Bound = true;
    return Lib;
}

// Passes LOs to the outside SetHWLO on a thread of its own. The mailbox holds the latest value
// not yet passed on, so values keep their order and the last one always arrives.
class LoWorker {
public:
    explicit LoWorker(int32_t (*SetHWLO)(int32_t)) : SetHWLO_(SetHWLO), Thread_([this] { Run(); }) {}

    void QueueLo(int32_t LoHz) {
        if (LoHz <= 0) return;
        {
            std::lock_guard Guard(Lock_);
            Pending_ = LoHz;
        }
        Wake_.notify_one();
    }

    // Asks the worker to end, gives it the usual 50 ms (not at unload, where the pause's own
    // state may be gone), then waits for an outside call in progress; a value still waiting
    // is dropped.
    void Stop(bool Pause = true) {
        {
            std::lock_guard Guard(Lock_);
            Stopping_ = true;
        }
        Wake_.notify_one();
        if (Pause) extio::Pause(50);
        Thread_.join();
    }

private:
    void Run() {
        std::unique_lock Guard(Lock_);
        for (;;) {
            if (Stopping_) return;
            if (Pending_) {
                const int32_t Lo = *Pending_;
                Pending_.reset();
                Guard.unlock();
                SetHWLO_(Lo);
                Guard.lock();
                continue;
            }
            Wake_.wait(Guard, [this] { return Stopping_ || Pending_.has_value(); });
        }
    }

    int32_t (*SetHWLO_)(int32_t);
    std::mutex Lock_;
    std::condition_variable Wake_;
    std::optional<int32_t> Pending_;
    bool Stopping_ = false;
    std::thread Thread_;
};

// The library's state; the guard's destructor runs at unload.
struct Forwarder {
    Outside Lib = Open();
    std::optional<LoWorker> Worker;  // host thread only
    unsigned Closes = 0;             // CloseHW calls so far

    ~Forwarder() {
        if (Worker) Worker->Stop(false);
        Worker.reset();
        if (Lib.Handle) dlclose(Lib.Handle);
    }
};

Forwarder Plugin;

}  // namespace

bool InitHW(char* Name, char* Model, int32_t* Type) {
    if (!Plugin.Lib.Bound) return false;
    const unsigned ClosesBefore = Plugin.Closes;
    const bool Result = Plugin.Lib.InitHW(Name, Model, Type);
    // A host that closed us from inside the call (its handlers run in the outside library's
    // dialogs) does not get a worker afterwards.
    if (!Plugin.Worker && Plugin.Closes == ClosesBefore) Plugin.Worker.emplace(Plugin.Lib.SetHWLO);
    return Result;
}

bool OpenHW() { return Plugin.Lib.Bound && Plugin.Lib.OpenHW(); }
int32_t StartHW(int32_t LOFreq) { return Plugin.Lib.Bound ? Plugin.Lib.StartHW(LOFreq) : 0; }

void StopHW() {
    if (Plugin.Lib.Bound) Plugin.Lib.StopHW();
}

void CloseHW() {
    if (!Plugin.Lib.Bound) return;
    ++Plugin.Closes;
    if (Plugin.Worker) {
        Plugin.Worker->Stop();
        Plugin.Worker.reset();
    }
    Plugin.Lib.CloseHW();
}

int32_t SetHWLO(int32_t LOFreq) {
    if (Plugin.Worker) Plugin.Worker->QueueLo(LOFreq);
    return 0;
}

void TuneChanged(int32_t Freq) {
    if (Plugin.Lib.Bound) Plugin.Lib.TuneChanged(Freq);
}

void ShowGUI() {
    if (Plugin.Lib.Bound) Plugin.Lib.ShowGUI();
}

void HideGUI() {
    if (Plugin.Lib.Bound) Plugin.Lib.HideGUI();
}

int32_t GetStatus() { return Plugin.Lib.Bound ? Plugin.Lib.GetStatus() : 0; }

void IFLimitsChanged(int32_t Low, int32_t High) {
    if (Plugin.Lib.Bound) Plugin.Lib.IFLimitsChanged(Low, High);
}

void ModeChanged(char Mode) {
    if (Plugin.Lib.Bound) Plugin.Lib.ModeChanged(Mode);
}

// The outside library never gets a host callback.
void SetCallback(ExtIOCallback) {}
