#include "hardware/HamlibTuner.h"

#include <utility>

#include "frame/core/Convert.h"

namespace {

constexpr int32_t VfoA = 1;

// A rig that does not answer must give up quickly: the library's default is several
// seconds per command and retry, and the exit waits for the step under way.
constexpr const char* RigTimeoutMs = "400";
constexpr const char* RigRetries = "1";

std::string Quoted(const std::string& Text) { return "\"" + Text + "\""; }

}  // namespace

HamlibTuner::HamlibTuner(std::function<void()> Ready) : ReportReady(std::move(Ready)), Worker([this] { Run(); }) {}

HamlibTuner::~HamlibTuner() {
    {
        std::lock_guard Guard(Lock);
        Stopping = true;
    }
    Changed.notify_all();
    Worker.join();
}

void HamlibTuner::Tune(Step Wanted) {
    {
        std::lock_guard Guard(Lock);
        Pending = std::move(Wanted);
        CloseWanted = false;
    }
    Changed.notify_all();
}

void HamlibTuner::CloseRig() {
    {
        std::lock_guard Guard(Lock);
        CloseWanted = true;
    }
    Changed.notify_all();
}

bool HamlibTuner::WaitUntilIdle(std::chrono::milliseconds Limit) {
    std::unique_lock Guard(Lock);
    return Changed.wait_for(Guard, Limit, [this] { return !Pending && !CloseWanted && !Busy; });
}

std::vector<HamlibTuner::Report> HamlibTuner::TakeReports() {
    std::lock_guard Guard(Lock);
    return std::exchange(Reports, {});
}

void HamlibTuner::Run() {
    std::unique_lock Guard(Lock);
    for (;;) {
        Changed.wait(Guard, [this] { return Pending || CloseWanted || Stopping; });
        if (Pending) {
            const Step Wanted = std::move(*Pending);
            Pending.reset();
            Busy = true;
            Guard.unlock();
            Report Result = Send(Wanted);
            Guard.lock();
            Busy = false;
            Reports.push_back(std::move(Result));
            Changed.notify_all();
            if (ReportReady) ReportReady();
        } else if (CloseWanted) {
            Busy = true;
            Guard.unlock();
            CloseOpenRig();
            Guard.lock();
            CloseWanted = Busy = false;
            Changed.notify_all();
        } else {
            break;
        }
    }
    Guard.unlock();
    CloseOpenRig();
}

bool HamlibTuner::Open(const Step& Wanted, Report& Result) {
    HamlibRig::Api& Api = *Wanted.Library;
    const auto Model = HamlibRig::ToHamlibModel(Wanted.RigNo);
    if (!Model || !Api.ModelAvailable(*Model)) {
        Result.Failures.push_back("RigNo " + Str(Wanted.RigNo) + " is not available in Hamlib");
        return false;
    }
    const HamlibRig::RigHandle Created = Api.Init(*Model);
    if (Created == nullptr) {
        Result.Failures.push_back("rig_init failed for RigNo " + Str(Wanted.RigNo));
        return false;
    }
    const auto Failed = [&](const std::string& Call, int32_t Status) {
        Result.Failures.push_back(Call + " failed for RigNo " + Str(Wanted.RigNo) + ", RigPort " +
                                  Quoted(Wanted.RigPort) + ": " + Api.ErrorText(Status));
    };
    const auto Configure = [&](const char* Name, const std::string& Value) {
        const int32_t Status = Api.SetConf(Created, Name, Value);
        if (Status != HamlibRig::RigOk) Failed(std::string("rig_set_conf ") + Name + "=" + Value, Status);
    };
    if (!Wanted.RigPort.empty()) Configure("rig_pathname", Wanted.RigPort);
    Configure("timeout", RigTimeoutMs);
    Configure("retry", RigRetries);
    if (const int32_t Status = Api.Open(Created); Status != HamlibRig::RigOk) {
        Failed("rig_open", Status);
        Api.Cleanup(Created);  // a rig that did not open is neither set nor closed
        return false;
    }
    Rig = Created;
    RigLibrary = &Api;
    RigNo = Wanted.RigNo;
    RigPort = Wanted.RigPort;
    return true;
}

void HamlibTuner::CloseOpenRig() {
    if (Rig == nullptr) return;
    RigLibrary->Close(Rig);
    RigLibrary->Cleanup(Rig);
    Rig = nullptr;
    RigLibrary = nullptr;
}

// Every result is checked: the library crashes on a null rig.
HamlibTuner::Report HamlibTuner::Send(const Step& Wanted) {
    Report Result;
    Result.FrequencyHz = Wanted.FrequencyHz;
    if (Wanted.Library == nullptr) return Result;
    HamlibRig::Api& Api = *Wanted.Library;
    HamlibRig::CollectDebugLines Collect(Wanted.Trace ? &Result.DebugLines : nullptr);
    Api.SetDebug(Wanted.DebugLevel);
    // Another rig, port or library than the open one: that one goes first.
    if (Rig != nullptr && (RigLibrary != &Api || RigNo != Wanted.RigNo || RigPort != Wanted.RigPort)) CloseOpenRig();
    const bool HeldOpen = Rig != nullptr;
    if (Rig == nullptr && !Open(Wanted, Result)) return Result;
    int32_t Status = Api.SetFreq(Rig, VfoA, Wanted.FrequencyHz);
    if (Status != HamlibRig::RigOk) {
        Result.Failures.push_back("rig_set_freq failed for RigNo " + Str(Wanted.RigNo) + ", RigPort " +
                                  Quoted(Wanted.RigPort) + ": " + Api.ErrorText(Status));
        CloseOpenRig();
        // A connection held since an earlier step may have gone stale (a restarted rigctld):
        // one more try on a new one.
        if (!HeldOpen || !Open(Wanted, Result)) return Result;
        Status = Api.SetFreq(Rig, VfoA, Wanted.FrequencyHz);
        if (Status != HamlibRig::RigOk) {
            Result.Failures.push_back("rig_set_freq failed for RigNo " + Str(Wanted.RigNo) + ", RigPort " +
                                      Quoted(Wanted.RigPort) + ": " + Api.ErrorText(Status));
            CloseOpenRig();
            return Result;
        }
    }
    Result.Reached = true;
    return Result;
}
