#include "hardware/HamlibRig.h"

#include <hamlib/rig.h>

#include <cstdarg>
#include <cstdio>
#include <atomic>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <QCoreApplication>

#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"

namespace HamlibRig {

std::optional<int32_t> ToHamlibModel(int32_t RigNo) {
    if (RigNo <= 0) return std::nullopt;
    const int64_t Model = static_cast<int64_t>(RigNo / 100) * 1000 + RigNo % 100;
    if (Model > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(Model);
}

namespace {

// Set when the application object is made, before any tuner's thread; read on every thread
// the library reports from.
std::atomic<std::thread::id> TraceThread;
thread_local std::vector<std::string>* DebugSink = nullptr;
thread_local bool CollectingOnThisThread = false;

// Each line of the library's debug output becomes one trace-log line. The log belongs to
// the user-interface thread; the tuner's thread collects its lines for it, and the network
// back end may report from threads of its own, whose lines are dropped.
int DebugToTrace(enum rig_debug_level_e, rig_ptr_t, const char* Format, va_list Args) {
    if (Format == nullptr) return 0;
    if (CollectingOnThisThread) {
        if (DebugSink == nullptr) return 0;
    } else if (std::this_thread::get_id() != TraceThread.load() || !TraceOn) {
        return 0;  // TraceOn belongs to the user-interface thread: read only there
    }
    char Text[1024];
    const int Length = std::vsnprintf(Text, sizeof Text, Format, Args);
    if (Length <= 0) return 0;
    std::string_view Rest(Text, std::min<size_t>(static_cast<size_t>(Length), sizeof Text - 1));
    while (!Rest.empty()) {
        const size_t End = Rest.find('\n');
        std::string_view Line = Rest.substr(0, End);
        while (!Line.empty() && (Line.back() == '\r' || Line.back() == ' ')) Line.remove_suffix(1);
        if (!Line.empty()) {
            if (CollectingOnThisThread) DebugSink->emplace_back(Line);
            else frmLog::AddLog(Line);
        }
        if (End == std::string_view::npos) break;
        Rest.remove_prefix(End + 1);
    }
    return 0;
}

// Several library calls keep the name of the numeric locale, switch it to "C" and back; that
// is harmless only while the locale already is "C" (the switch would free the kept name, and
// setlocale is unsafe beside other threads). The program sets LC_NUMERIC to "C" once, right
// after making the application object and before it starts any thread of its own (Qt's
// event thread for the display may already run; it reads no numbers), so no call here
// changes the locale.
class RealLibrary final : public Api {
public:
    RealLibrary() {
        rig_set_debug_callback(DebugToTrace, nullptr);
        // Without this the library finds no back end at all, not even the dummy rig.
        rig_load_all_backends();
    }

    bool ModelAvailable(int32_t HamlibModel) override {
        std::lock_guard Guard(OneCall);
        return HamlibModel > 0 && rig_get_caps(static_cast<rig_model_t>(HamlibModel)) != nullptr;
    }

    bool SpeaksRigctld(int32_t HamlibModel) override { return HamlibModel == RIG_MODEL_NETRIGCTL; }

    void SetDebug(int32_t Level) override {
        std::lock_guard Guard(OneCall);
        rig_set_debug(static_cast<rig_debug_level_e>(Level));
    }

    RigHandle Init(int32_t HamlibModel) override {
        if (!ModelAvailable(HamlibModel)) return nullptr;
        std::lock_guard Guard(OneCall);
        return rig_init(static_cast<rig_model_t>(HamlibModel));
    }

    int32_t SetConf(RigHandle Rig, const std::string& Name, const std::string& Value) override {
        if (Rig == nullptr) return -RIG_EINVAL;
        std::lock_guard Guard(OneCall);
        const token_t Token = rig_token_lookup(Rig, Name.c_str());
        if (Token == RIG_CONF_END) return -RIG_EINVAL;
        return rig_set_conf(Rig, Token, Value.c_str());
    }

    int32_t Open(RigHandle Rig) override {
        if (Rig == nullptr) return -RIG_EINVAL;
        std::lock_guard Guard(OneCall);
        return rig_open(Rig);
    }

    int32_t SetFreq(RigHandle Rig, int32_t Vfo, double FrequencyHz) override {
        if (Rig == nullptr) return -RIG_EINVAL;
        std::lock_guard Guard(OneCall);
        return rig_set_freq(Rig, static_cast<vfo_t>(Vfo), FrequencyHz);
    }

    int32_t Close(RigHandle Rig) override {
        if (Rig == nullptr) return -RIG_EINVAL;
        std::lock_guard Guard(OneCall);
        return rig_close(Rig);
    }

    int32_t Cleanup(RigHandle Rig) override {
        if (Rig == nullptr) return -RIG_EINVAL;
        std::lock_guard Guard(OneCall);
        return rig_cleanup(Rig);
    }

    std::string ErrorText(int32_t Status) override {
        // rigerror() puts the library's recent debug messages before the reason; rigerror2()
        // gives the reason alone.
        const char* Text = rigerror2(Status);
        std::string_view Result = Text != nullptr ? Text : "";
        Result = Result.substr(0, Result.find_first_of("\r\n"));
        return std::string(Result);
    }

private:
    // The library keeps global state (debug level, back-end tables): a tuner's thread left to
    // finish a hung call must not run beside the next tuner's calls.
    std::mutex OneCall;
};

}  // namespace

Api& Library() {
    // Never destroyed: a tuner's thread left to finish on its own may still call it while
    // the process ends.
    static RealLibrary* const Instance = new RealLibrary;
    return *Instance;
}

CollectDebugLines::CollectDebugLines(std::vector<std::string>* Sink) : Previous(DebugSink) {
    DebugSink = Sink;
    CollectingOnThisThread = true;
}

CollectDebugLines::~CollectDebugLines() {
    DebugSink = Previous;
    CollectingOnThisThread = Previous != nullptr;
}

// The thread that makes the application object owns the trace log.
static void NoteTraceThread() { TraceThread.store(std::this_thread::get_id()); }
Q_COREAPP_STARTUP_FUNCTION(NoteTraceThread)

}  // namespace HamlibRig
