#pragma once
// Sends the wanted frequency to a Hamlib rig from a thread of its own, so the window never
// waits on the rig (a step against rigctld takes tens of milliseconds, a silent rig up to two
// seconds). The GUI thread hands over only what one step needs, by value; everything else of
// the program stays on the GUI thread. The rig stays open between steps and is opened again
// after a failure. Steps that come faster than the rig takes them are merged: the newest
// wanted frequency is always the last one sent. A step the rig did not take is sent again
// every second until it does or a newer one comes, so a rig that comes back is put on the
// wanted frequency without a step of the user's.
//
// A rig behind rigctld is asked whether it answers before the library opens it (and while it
// is held, every second), with a time-out of our own: a silent or wrong peer is told within
// about two seconds whatever the library's own time-outs do, an outage is noticed also when
// no step comes, and the retries wait on one connection instead of opening one each time.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hardware/HamlibRig.h"
#include "hardware/RigctldProbe.h"

class HamlibTuner {
public:
    struct Step {
        HamlibRig::Api* Library = nullptr;
        int32_t RigNo = 0;         // as the catalogue stores it
        std::string RigPort;       // "rig_pathname"; empty keeps the library's default
        int32_t DebugLevel = 3;
        double FrequencyHz = 0;
        bool Trace = false;        // collect the library's debug lines of this step
    };
    struct Report {
        double FrequencyHz = 0;
        bool Reached = false;                 // the rig took the frequency
        std::vector<std::string> Failures;    // each failed call with its reason
        std::vector<std::string> DebugLines;  // the library's own output, when traced
    };

    // ReportReady is called on the tuner's thread after each step; it should only wake the
    // GUI thread, which then calls TakeReports.
    explicit HamlibTuner(std::function<void()> ReportReady);
    // Sends a step still wanted (the last one must not be lost) unless the rig was unreachable
    // at the last try, closes the rig and ends the thread. Takes at most about half a second:
    // a rig that does not answer may hold a call far longer, and the thread is then left to
    // end on its own.
    ~HamlibTuner();
    HamlibTuner(const HamlibTuner&) = delete;
    HamlibTuner& operator=(const HamlibTuner&) = delete;

    // Replaces a step not yet begun (and one to be sent again); returns at once.
    void Tune(Step Wanted);
    // Closes the rig once the steps wanted so far are sent (the model is no longer in use).
    void CloseRig();
    // True once nothing is wanted or being sent; false when Limit passed first.
    bool WaitUntilIdle(std::chrono::milliseconds Limit);
    std::vector<Report> TakeReports();

private:
    // Shared by the object and its thread, so a thread left to end on its own still has it.
    struct State {
        State();
        ~State();
        State(const State&) = delete;
        State& operator=(const State&) = delete;

        std::function<void()> ReportReady;  // cleared when the object goes
        std::mutex Lock;
        std::condition_variable Changed;
        std::optional<Step> Pending;
        std::optional<Step> Unsent;  // not taken by the rig; sent again until it is
        bool CloseWanted = false;
        bool Busy = false;
        bool Stopping = false;
        bool Ended = false;
        bool LastFailed = false;  // the rig was not reached at the last try
        std::vector<Report> Reports;

        // The thread's own.
        HamlibRig::RigHandle Rig = nullptr;
        HamlibRig::Api* RigLibrary = nullptr;
        int32_t RigNo = 0;
        std::string RigPort;
        bool RigLost = false;  // the last Send failed at the rig, not at our settings
        bool Networked = false;  // the open rig is reached through rigctld
        std::optional<Step> Holding;  // the step the open rig took last
        int WakeFd = -1;  // readable once the owner goes: ends a wait for rigctld at once
        RigctldProbe Probe;

        void Run();
        // Whether rigctld answers, within a bound of our own; when it does not, the failure of
        // Call is reported and a held rig is closed.
        bool Answers(const Step& Wanted, Report& Result, const char* Call, bool Quick);
        // A held network rig that stopped answering while no step came: closed, and its last
        // step sent again once it answers.
        void Watch(std::unique_lock<std::mutex>& Guard);
        // Quick: the program ends; short time-outs and no second try.
        Report Send(const Step& Wanted, bool Quick = false);
        bool Open(const Step& Wanted, Report& Result, bool Quick = false);
        void CloseOpenRig(bool Quick = false);
    };

    std::shared_ptr<State> Shared;
    std::thread Worker;  // last: starts once everything above exists
};
