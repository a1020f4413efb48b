#include "hardware/HamlibTuner.h"

#include <hamlib/rig.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>

#include "frame/core/Convert.h"

namespace {

constexpr int32_t VfoA = 1;

// A rig that does not answer must give up quickly: the library's default is several
// seconds per command and retry, and the exit waits for the step under way.
constexpr const char* RigTimeoutMs = "400";
constexpr const char* RigRetries = "1";
// At the program's end: enough for a rig that is there to take the last step and its
// goodbye, short enough that one gone silent cannot hold up the end.
constexpr const char* QuickTimeoutMs = "150";
// A step the rig did not take is tried again so often.
constexpr auto RetryEvery = std::chrono::seconds(1);
// The most the owner waits for the thread at its end.
constexpr auto StopLimit = std::chrono::milliseconds(500);
// How long rigctld has to answer our own question (connection included), and at the end.
constexpr auto AnswerLimit = std::chrono::milliseconds(1500);
constexpr auto QuickAnswerLimit = std::chrono::milliseconds(150);

std::string Quoted(const std::string& Text) { return "\"" + Text + "\""; }

// The wake-up of the tuner's waits for rigctld: set once the owner goes, cleared for the
// short waits of the end.
void SetWake(int Fd) {
    const uint64_t One = 1;
    if (Fd >= 0 && ::write(Fd, &One, sizeof One) != static_cast<ssize_t>(sizeof One)) return;
}
void ClearWake(int Fd) {
    uint64_t Count = 0;
    if (Fd >= 0 && ::read(Fd, &Count, sizeof Count) != static_cast<ssize_t>(sizeof Count)) return;
}

}  // namespace

HamlibTuner::State::State() : WakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), Probe(WakeFd) {}

HamlibTuner::State::~State() {
    Probe.Drop();
    if (WakeFd >= 0) ::close(WakeFd);
}

HamlibTuner::HamlibTuner(std::function<void()> Ready) : Shared(std::make_shared<State>()) {
    Shared->ReportReady = std::move(Ready);
    Worker = std::thread([S = Shared] { S->Run(); });
}

HamlibTuner::~HamlibTuner() {
    std::unique_lock Guard(Shared->Lock);
    Shared->Stopping = true;
    Shared->ReportReady = nullptr;  // its target goes with the owner
    Shared->Changed.notify_all();
    SetWake(Shared->WakeFd);
    const bool Ended = Shared->Changed.wait_for(Guard, StopLimit, [this] { return Shared->Ended; });
    Guard.unlock();
    // A call into the library that does not return in time (a rig that takes connections and
    // never answers) must not hold up the program's end: the thread finishes on its own.
    if (Ended) Worker.join();
    else Worker.detach();
}

void HamlibTuner::Tune(Step Wanted) {
    {
        std::lock_guard Guard(Shared->Lock);
        Shared->Pending = std::move(Wanted);
        Shared->Unsent.reset();
        Shared->CloseWanted = false;
    }
    Shared->Changed.notify_all();
}

void HamlibTuner::CloseRig() {
    {
        std::lock_guard Guard(Shared->Lock);
        Shared->CloseWanted = true;
    }
    Shared->Changed.notify_all();
}

bool HamlibTuner::WaitUntilIdle(std::chrono::milliseconds Limit) {
    std::unique_lock Guard(Shared->Lock);
    return Shared->Changed.wait_for(Guard, Limit, [this] { return !Shared->Pending && !Shared->CloseWanted && !Shared->Busy; });
}

std::vector<HamlibTuner::Report> HamlibTuner::TakeReports() {
    std::lock_guard Guard(Shared->Lock);
    return std::exchange(Shared->Reports, {});
}

void HamlibTuner::State::Run() {
    std::unique_lock Guard(Lock);
    const auto SomethingNew = [this] { return Pending || CloseWanted || Stopping; };
    while (!Stopping) {
        if (Pending) {
            const Step Wanted = std::move(*Pending);
            Pending.reset();
            Busy = true;
            Guard.unlock();
            Report Result = Send(Wanted);
            Guard.lock();
            Busy = false;
            LastFailed = !Result.Reached;
            if (RigLost && !Pending && !CloseWanted) Unsent = Wanted;
            Reports.push_back(std::move(Result));
            Changed.notify_all();
            if (ReportReady) ReportReady();
        } else if (CloseWanted) {
            Unsent.reset();
            Busy = true;
            Guard.unlock();
            CloseOpenRig();
            Guard.lock();
            CloseWanted = Busy = false;
            Changed.notify_all();
        } else if (Unsent) {
            // The rig was not reached: again after a while, unless something newer comes.
            if (Changed.wait_for(Guard, RetryEvery, SomethingNew)) continue;
            const Step Wanted = *Unsent;
            Busy = true;
            Guard.unlock();
            Report Result = Send(Wanted);
            Guard.lock();
            Busy = false;
            // Only reaching it again is news; each failed try was told with its step.
            if (Result.Reached) {
                LastFailed = false;
                Unsent.reset();
                Reports.push_back(std::move(Result));
                if (ReportReady) ReportReady();
            } else if (!RigLost) {
                Unsent.reset();
            }
            Changed.notify_all();
        } else if (Rig != nullptr && Networked && Holding) {
            // A held rig behind rigctld is asked now and then, so an outage is noticed also
            // when no step comes.
            if (Changed.wait_for(Guard, RetryEvery, SomethingNew)) continue;
            Watch(Guard);
        } else {
            Changed.wait(Guard, [this] { return Pending || CloseWanted || Stopping || Unsent; });
        }
    }
    // The program ends: the last step goes out unless the rig was unreachable at the last try,
    // then the rig is closed; both with a short time-out.
    std::optional<Step> Last = std::exchange(Pending, std::nullopt);
    const bool Unreachable = LastFailed;
    Unsent.reset();
    Busy = true;
    Guard.unlock();
    ClearWake(WakeFd);  // the short waits below run their time
    if (Last && !Unreachable) Send(*Last, true);
    CloseOpenRig(true);
    Probe.Drop();
    Guard.lock();
    Busy = false;
    Ended = true;
    Changed.notify_all();
}

bool HamlibTuner::State::Open(const Step& Wanted, Report& Result, bool Quick) {
    HamlibRig::Api& Api = *Wanted.Library;
    const auto Model = HamlibRig::ToHamlibModel(Wanted.RigNo);
    if (!Model || !Api.ModelAvailable(*Model)) {
        Result.Failures.push_back("RigNo " + Str(Wanted.RigNo) + " is not available in Hamlib");
        return false;
    }
    const bool ThroughRigctld = Api.SpeaksRigctld(*Model);
    if (ThroughRigctld && !Answers(Wanted, Result, "rig_open", Quick)) return false;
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
    Configure("timeout", Quick ? QuickTimeoutMs : RigTimeoutMs);
    Configure("retry", RigRetries);
    if (const int32_t Status = Api.Open(Created); Status != HamlibRig::RigOk) {
        Failed("rig_open", Status);
        RigLost = true;
        Api.Cleanup(Created);  // a rig that did not open is neither set nor closed
        return false;
    }
    Rig = Created;
    Networked = ThroughRigctld;
    RigLibrary = &Api;
    RigNo = Wanted.RigNo;
    RigPort = Wanted.RigPort;
    return true;
}

void HamlibTuner::State::CloseOpenRig(bool Quick) {
    if (Rig == nullptr) return;
    if (Quick) RigLibrary->SetConf(Rig, "timeout", QuickTimeoutMs);
    RigLibrary->Close(Rig);
    RigLibrary->Cleanup(Rig);
    Rig = nullptr;
    RigLibrary = nullptr;
    Networked = false;
    Holding.reset();
}

bool HamlibTuner::State::Answers(const Step& Wanted, Report& Result, const char* Call, bool Quick) {
    // Asked right before each use: some library versions wait far longer than the time-out
    // they were given on a rigctld that stopped answering.
    const auto Outcome = Probe.Ask(Wanted.RigPort, RigctldProbe::Clock::now() + (Quick ? QuickAnswerLimit : AnswerLimit));
    if (Outcome == RigctldProbe::Outcome::Answered) return true;
    RigLost = true;
    // The library's own connection is as stuck or gone as ours: closed with a short time-out.
    CloseOpenRig(true);
    int32_t Status = -RIG_ETIMEOUT;
    if (Outcome == RigctldProbe::Outcome::Unreachable) Status = -RIG_EIO;
    else if (Outcome == RigctldProbe::Outcome::NotRigctld) Status = -RIG_EPROTO;
    Result.Failures.push_back(std::string(Call) + " failed for RigNo " + Str(Wanted.RigNo) + ", RigPort " +
                              Quoted(Wanted.RigPort) + ": " + Wanted.Library->ErrorText(Status));
    return false;
}

void HamlibTuner::State::Watch(std::unique_lock<std::mutex>& Guard) {
    const Step Held = *Holding;
    Busy = true;
    Guard.unlock();
    const auto Outcome = Probe.Ask(RigPort, RigctldProbe::Clock::now() + AnswerLimit,
                                   std::chrono::duration_cast<RigctldProbe::Clock::duration>(RetryEvery));
    const bool Lost = Outcome != RigctldProbe::Outcome::Answered && Outcome != RigctldProbe::Outcome::Woken;
    if (Lost) CloseOpenRig(true);
    Guard.lock();
    Busy = false;
    // Sent again once it answers, unless something newer is wanted by then.
    if (Lost && !Pending && !CloseWanted && !Stopping) Unsent = Held;
    Changed.notify_all();
}

// Every result is checked: the library crashes on a null rig.
HamlibTuner::Report HamlibTuner::State::Send(const Step& Wanted, bool Quick) {
    Report Result;
    Result.FrequencyHz = Wanted.FrequencyHz;
    RigLost = false;
    if (Wanted.Library == nullptr) return Result;
    HamlibRig::Api& Api = *Wanted.Library;
    HamlibRig::CollectDebugLines Collect(Wanted.Trace ? &Result.DebugLines : nullptr);
    Api.SetDebug(Wanted.DebugLevel);
    // Another rig, port or library than the open one: that one goes first.
    if (Rig != nullptr && (RigLibrary != &Api || RigNo != Wanted.RigNo || RigPort != Wanted.RigPort)) CloseOpenRig();
    if (Rig != nullptr && Networked && !Answers(Wanted, Result, "rig_set_freq", Quick)) return Result;
    const bool HeldOpen = Rig != nullptr;
    if (Quick && HeldOpen) Api.SetConf(Rig, "timeout", QuickTimeoutMs);
    if (Rig == nullptr && !Open(Wanted, Result, Quick)) return Result;
    int32_t Status = Api.SetFreq(Rig, VfoA, Wanted.FrequencyHz);
    if (Status != HamlibRig::RigOk) {
        RigLost = true;
        Result.Failures.push_back("rig_set_freq failed for RigNo " + Str(Wanted.RigNo) + ", RigPort " +
                                  Quoted(Wanted.RigPort) + ": " + Api.ErrorText(Status));
        CloseOpenRig(Quick);
        // A connection held since an earlier step may have gone stale (a restarted rigctld):
        // one more try on a new one, unless the program is ending.
        if (!HeldOpen || Quick || !Open(Wanted, Result)) return Result;
        Status = Api.SetFreq(Rig, VfoA, Wanted.FrequencyHz);
        if (Status != HamlibRig::RigOk) {
            Result.Failures.push_back("rig_set_freq failed for RigNo " + Str(Wanted.RigNo) + ", RigPort " +
                                      Quoted(Wanted.RigPort) + ": " + Api.ErrorText(Status));
            CloseOpenRig();
            return Result;
        }
    }
    Result.Reached = true;
    Holding = Wanted;
    return Result;
}
