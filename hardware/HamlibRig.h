#pragma once
// The Hamlib rig-control library as the Hamlib oscillator calls it: one replaceable set of
// calls, so a test can watch the calls and their order while they still reach the library.
// Hamlib's own debug output goes to the trace log while tracing is on, and nowhere else.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct s_rig;

namespace HamlibRig {

using RigHandle = s_rig*;

// Hamlib's status for success.
inline constexpr int32_t RigOk = 0;

// Hamlib's number of a stored rig number: the catalogue stores maker x 100 + model, the
// library counts maker x 1000 + model (1, the dummy rig, and 2, the network rig, stay as
// they are). Empty for numbers no rig can have.
std::optional<int32_t> ToHamlibModel(int32_t RigNo);

class Api {
public:
    virtual ~Api() = default;
    // True when the library holds a back end for the model. A model it does not hold must
    // never reach Init: the library ends the process instead of failing the call.
    virtual bool ModelAvailable(int32_t HamlibModel) = 0;
    // True for a model the library reaches through rigctld's network protocol.
    virtual bool SpeaksRigctld(int32_t /*HamlibModel*/) { return false; }
    virtual void SetDebug(int32_t Level) = 0;
    // nullptr when the rig cannot be created.
    virtual RigHandle Init(int32_t HamlibModel) = 0;
    // Sets a configuration value by its Hamlib name ("rig_pathname", ...) before Open.
    virtual int32_t SetConf(RigHandle Rig, const std::string& Name, const std::string& Value) = 0;
    virtual int32_t Open(RigHandle Rig) = 0;
    virtual int32_t SetFreq(RigHandle Rig, int32_t Vfo, double FrequencyHz) = 0;
    virtual int32_t Close(RigHandle Rig) = 0;
    virtual int32_t Cleanup(RigHandle Rig) = 0;
    virtual std::string ErrorText(int32_t Status) = 0;
};

// The library itself. Its first use loads every back end once and routes the library's
// debug output: to the trace log on the user-interface thread, into a CollectDebugLines
// sink on a thread that holds one, and nowhere on any other thread.
Api& Library();

// While it lives, the library's debug lines of the calling thread go into Sink (null: none
// are kept). The trace log belongs to the user-interface thread, which writes them later.
class CollectDebugLines {
public:
    explicit CollectDebugLines(std::vector<std::string>* Sink);
    ~CollectDebugLines();
    CollectDebugLines(const CollectDebugLines&) = delete;
    CollectDebugLines& operator=(const CollectDebugLines&) = delete;

private:
    std::vector<std::string>* Previous;
};

}  // namespace HamlibRig
