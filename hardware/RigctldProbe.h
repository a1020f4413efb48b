#pragma once
// Asks a rigctld whether it answers, before and between the library's own use of it. The
// library's connect has no time-out, and some versions wait tens of seconds per command on a
// peer that takes the connection and says nothing; our own check is bounded, so a silent or
// wrong network rig is told within about two seconds whatever the library does.
//
// One connection at a time: a question not yet answered keeps its connection, and a later
// wait goes on waiting for that answer instead of opening another one, so a paused rigctld
// never finds its listen queue filled by us, and it answers at once when it wakes. The
// connection is kept while the rig is in use and asked again now and then, which tells an
// outage also when no step comes.
#include <chrono>
#include <string>

class RigctldProbe {
public:
    enum class Outcome {
        Answered,     // a rigctld answered the question
        Silent,       // nothing came within the limit; the question stays asked
        Unreachable,  // no connection (refused, reset, closed, no such host)
        NotRigctld,   // something answers there, not as rigctld does
        Woken,        // the wake-up descriptor became readable first
    };
    using Clock = std::chrono::steady_clock;

    // WakeFd: a descriptor whose readiness ends a wait at once (-1: none).
    explicit RigctldProbe(int WakeFd = -1) : Wake(WakeFd) {}
    ~RigctldProbe() { Drop(); }
    RigctldProbe(const RigctldProbe&) = delete;
    RigctldProbe& operator=(const RigctldProbe&) = delete;

    // Asks the rigctld at Address ("host:port", "[v6]:port" or "host"; empty: the library's
    // default) and waits until Until for the answer. A question still unanswered on the same
    // address is waited for, not asked again; after an answer a new question is asked only
    // when the last answer is older than Fresh.
    Outcome Ask(const std::string& Address, Clock::time_point Until, Clock::duration Fresh = Clock::duration::zero());
    // Ends the connection, if any.
    void Drop();
    // True while a question is out and unanswered.
    bool Waiting() const { return Socket >= 0 && Asked; }

    // rigctld's port when the address names none, and its host when it is empty.
    static constexpr int DefaultPort = 4532;
    static constexpr const char* DefaultHost = "127.0.0.1";

private:
    bool Connect(const std::string& Address);
    Outcome WaitFor(short Events, Clock::time_point Until);

    int Wake = -1;
    int Socket = -1;
    std::string ConnectedTo;
    bool Connecting = false;  // the non-blocking connect is under way
    bool Asked = false;       // a question is out
    bool HasAnswered = false; // this connection has answered a question
    std::string Received;     // of the answer, so far
    Clock::time_point LastAnswer{};
};
