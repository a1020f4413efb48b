// Our own question to rigctld, against loopback peers that answer as rigctld does, as
// something else, late or never.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hardware/RigctldProbe.h"
#include "tests/support/Loopback.h"

namespace {

using namespace std::chrono_literals;
using Outcome = RigctldProbe::Outcome;

// A loopback listener that takes connections by itself only when told to (until then the
// kernel queues them, as for a paused rigctld), and answers each question with Answer.
class Peer {
public:
    explicit Peer(std::string AnswerText) : Answer(std::move(AnswerText)) {
        const testsupport::LoopbackListener L = testsupport::ListenOnLoopback(16);
        Listener = L.Fd;
        PortNo = L.Port;
    }
    ~Peer() {
        ::shutdown(Listener, SHUT_RDWR);
        if (const int S = Current.load(); S >= 0) ::shutdown(S, SHUT_RDWR);
        if (Server.joinable()) Server.join();
        ::close(Listener);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(PortNo); }
    // From now on: takes every connection, reads each line and answers it.
    void Wake() {
        Server = std::thread([this] {
            for (;;) {
                const int S = ::accept(Listener, nullptr, nullptr);
                if (S < 0) return;
                ++Accepted;
                Current = S;
                char C = 0;
                while (::recv(S, &C, 1, 0) == 1) {
                    if (C != '\n') continue;
                    ::send(S, Answer.data(), Answer.size(), MSG_NOSIGNAL);
                }
                Current = -1;
                ::close(S);
            }
        });
    }
    std::atomic<int> Accepted{0};

private:
    std::string Answer;
    std::atomic<int> Current{-1};  // the connection being served
    int Listener = -1;
    int PortNo = 0;
    std::thread Server;
};

RigctldProbe::Clock::time_point In(std::chrono::milliseconds T) { return RigctldProbe::Clock::now() + T; }

TEST(RigctldProbe, TellsARigctldFromAnythingElse) {
    struct Case {
        const char* Answer;
        Outcome Want;
    };
    for (const Case& C : {Case{"0\n", Outcome::Answered}, Case{"CHKVFO 1\n", Outcome::Answered},
                          Case{"RPRT -11\n", Outcome::Answered}, Case{"0\r\n", Outcome::Answered},
                          Case{"SSH-2.0-OpenSSH_9.2\r\n", Outcome::NotRigctld},
                          Case{"HTTP/1.1 400 Bad Request\r\n", Outcome::NotRigctld}}) {
        SCOPED_TRACE(C.Answer);
        Peer P(C.Answer);
        P.Wake();
        RigctldProbe Probe;
        EXPECT_EQ(Probe.Ask(P.Address(), In(2s)), C.Want);
    }
}

TEST(RigctldProbe, NobodyThereIsUnreachableAtOnce) {
    RigctldProbe Probe;
    const auto Begin = std::chrono::steady_clock::now();
    int Port = 0;
    {
        Peer Gone("0\n");  // a port that was free a moment ago
        Port = std::stoi(Gone.Address().substr(10));
    }
    EXPECT_EQ(Probe.Ask("127.0.0.1:" + std::to_string(Port), In(2s)), Outcome::Unreachable);
    EXPECT_EQ(Probe.Ask("no-such-host.invalid:4532", In(2s)), Outcome::Unreachable);
    EXPECT_EQ(Probe.Ask("[::1", In(2s)), Outcome::Unreachable);
    EXPECT_LT(std::chrono::steady_clock::now() - Begin, 2s);
}

// A peer that sleeps: every wait keeps the one question and its connection; the answer comes
// the moment it wakes, with no connection of ours queued behind it.
TEST(RigctldProbe, ASilentPeerIsWaitedForOnOneConnection) {
    Peer P("0\n");
    RigctldProbe Probe;
    for (int Try = 0; Try < 5; ++Try) {
        const auto Begin = std::chrono::steady_clock::now();
        EXPECT_EQ(Probe.Ask(P.Address(), In(200ms)), Outcome::Silent);
        EXPECT_GE(std::chrono::steady_clock::now() - Begin, 190ms);
        EXPECT_TRUE(Probe.Waiting());
    }
    P.Wake();
    EXPECT_EQ(Probe.Ask(P.Address(), In(2s)), Outcome::Answered);
    EXPECT_EQ(P.Accepted.load(), 1) << "each wait opened a connection of its own";
    // Answered a moment ago: not asked again within Fresh.
    EXPECT_EQ(Probe.Ask(P.Address(), In(2s), 10s), Outcome::Answered);
    EXPECT_EQ(Probe.Ask(P.Address(), In(2s)), Outcome::Answered);
    EXPECT_EQ(P.Accepted.load(), 1);
}

TEST(RigctldProbe, AWakeUpEndsTheWaitAtOnce) {
    Peer P("0\n");
    const int Wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    RigctldProbe Probe(Wake);
    std::thread Waker([Wake] {
        std::this_thread::sleep_for(100ms);
        const uint64_t One = 1;
        EXPECT_EQ(::write(Wake, &One, sizeof One), static_cast<ssize_t>(sizeof One));
    });
    const auto Begin = std::chrono::steady_clock::now();
    EXPECT_EQ(Probe.Ask(P.Address(), In(10s)), Outcome::Woken);
    EXPECT_LT(std::chrono::steady_clock::now() - Begin, 2s);
    Waker.join();
    ::close(Wake);
}

// A rigctld that ended since its last answer: the next question goes on a new connection.
TEST(RigctldProbe, AClosedConnectionIsReplaced) {
    auto P = std::make_unique<Peer>("0\n");
    const std::string Address = P->Address();
    P->Wake();
    RigctldProbe Probe;
    ASSERT_EQ(Probe.Ask(Address, In(2s)), Outcome::Answered);
    P.reset();  // closes the connection and the port
    EXPECT_EQ(Probe.Ask(Address, In(2s)), Outcome::Unreachable);
}

}  // namespace
