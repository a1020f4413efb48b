// The rig tests read the rig through one question to rigctld; a peer that resets, stops in the
// middle of a line or says nothing must give a whole answer or none, never a piece taken for one.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Rigctld.h"
#include "tests/support/Loopback.h"

namespace {

using namespace std::chrono_literals;

enum class Peer { Answers, Resets, EndsMidLine, Silent };

// A loopback listener that meets each connection as the script says, one after another
// (the last entry for every connection after the script's end); ends with the object.
class ScriptedPeer {
public:
    explicit ScriptedPeer(std::vector<Peer> Script) : Steps(std::move(Script)) {
        const testsupport::LoopbackListener L = testsupport::ListenOnLoopback(8);
        Listener = L.Fd;
        PortNo = L.Port;
        Worker = std::thread([this] { Serve(); });
    }
    ~ScriptedPeer() {
        ::shutdown(Listener, SHUT_RDWR);  // wakes accept
        Worker.join();
        ::close(Listener);
        for (int S : Held) ::close(S);
    }
    int Port() const { return PortNo; }
    int Connections() const { return Count; }

private:
    void Serve() {
        for (;;) {
            const int S = ::accept(Listener, nullptr, nullptr);
            if (S < 0) return;
            const Peer Step = Steps[std::min<size_t>(static_cast<size_t>(Count), Steps.size() - 1)];
            ++Count;
            char Command[16];
            if (Step != Peer::Resets) (void)::recv(S, Command, sizeof Command, 0);
            switch (Step) {
            case Peer::Answers:
                (void)::send(S, "145000000\n", 10, MSG_NOSIGNAL);
                ::close(S);
                break;
            case Peer::Resets: {
                linger Hard{1, 0};  // closed with a reset, as rigctld now and then does
                ::setsockopt(S, SOL_SOCKET, SO_LINGER, &Hard, sizeof Hard);
                ::close(S);
                break;
            }
            case Peer::EndsMidLine:
                (void)::send(S, "1450", 4, MSG_NOSIGNAL);
                ::close(S);
                break;
            case Peer::Silent:
                Held.push_back(S);  // open and quiet until the end
                break;
            }
        }
    }

    std::vector<Peer> Steps;
    int Listener = -1;
    int PortNo = 0;
    std::atomic<int> Count = 0;
    std::vector<int> Held;
    std::thread Worker;
};

TEST(RigctldAsk, AnAnswerIsAWholeLineOrNothing) {
    struct Case {
        const char* Name;
        std::vector<Peer> Script;
        std::optional<std::string> Want;
        int Connections;
    };
    const std::vector<Case> Cases = {
        {"answers", {Peer::Answers}, "145000000", 1},
        {"a reset connection is asked again", {Peer::Resets, Peer::Resets, Peer::Answers}, "145000000", 3},
        {"a line cut short is asked again", {Peer::EndsMidLine, Peer::Answers}, "145000000", 2},
        {"always reset: a few tries, then nothing", {Peer::Resets}, std::nullopt, 5},
        {"always cut short: nothing", {Peer::EndsMidLine}, std::nullopt, 5},
        {"silent: nothing once the time is up, not asked again", {Peer::Silent}, std::nullopt, 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ScriptedPeer Server(C.Script);
        const auto Begin = std::chrono::steady_clock::now();
        EXPECT_EQ(testsupport::Rigctld::Ask(Server.Port(), "f\n", 300ms), C.Want);
        EXPECT_LT(std::chrono::steady_clock::now() - Begin, 5s);
        EXPECT_EQ(Server.Connections(), C.Connections);
    }
}

TEST(RigctldAsk, NobodyListeningIsNothingAtOnce) {
    const int Port = testsupport::Rigctld::FreePort();
    ASSERT_GT(Port, 0);
    const auto Begin = std::chrono::steady_clock::now();
    EXPECT_EQ(testsupport::Rigctld::Ask(Port, "f\n"), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - Begin, 1s);
}

// The helper's own rigctld: running and listening on its port, ended and reaped, started again
// on the same port; one that cannot listen is never taken for another's.
TEST(RigctldAsk, TheHelperOwnsTheRigctldItReads) {
    if (!testsupport::Rigctld::Installed()) GTEST_SKIP() << "rigctld is not installed (Debian package libhamlib-utils)";
    testsupport::Rigctld Rig;
    ASSERT_GT(Rig.Port(), 0) << Rig.Why();
    const int Port = Rig.Port();
    EXPECT_TRUE(testsupport::Rigctld::Listens(Rig.Pid(), Port));
    EXPECT_EQ(Rig.Frequency(), std::optional<int64_t>(145000000)) << "the dummy rig's own frequency";
    const pid_t First = Rig.Pid();
    Rig.Stop();
    EXPECT_EQ(Rig.Port(), 0);
    EXPECT_NE(::kill(First, 0), 0) << "the stopped rigctld is still there or was not reaped";
    EXPECT_EQ(testsupport::Rigctld::Ask(Port, "f\n"), std::nullopt);
    ASSERT_TRUE(Rig.Start()) << Rig.Why();
    EXPECT_EQ(Rig.Port(), Port);
    EXPECT_TRUE(Rig.Frequency().has_value());

    // A second helper on a port the first one's rigctld holds: its own rigctld cannot listen
    // there, and it says so instead of reading the other one.
    testsupport::Rigctld Second(Port);
    EXPECT_EQ(Second.Port(), 0);
    EXPECT_NE(Second.Why().find("port " + std::to_string(Port)), std::string::npos) << Second.Why();
    EXPECT_EQ(Second.Pid(), -1);

    // A port another process listens on with SO_REUSEPORT, as some rigctld versions do: a
    // rigctld started there may listen too, and is still not taken for the helper's own.
    Rig.Stop();
    const int Sharer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int On = 1;
    ASSERT_EQ(::setsockopt(Sharer, SOL_SOCKET, SO_REUSEPORT, &On, sizeof On), 0);
    ASSERT_EQ(::setsockopt(Sharer, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On), 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    A.sin_port = htons(static_cast<uint16_t>(Port));
    ASSERT_EQ(::bind(Sharer, reinterpret_cast<const sockaddr*>(&A), sizeof A), 0);
    ASSERT_EQ(::listen(Sharer, 4), 0);
    testsupport::Rigctld Third(Port);
    EXPECT_EQ(Third.Port(), 0);
    EXPECT_NE(Third.Why().find("port " + std::to_string(Port)), std::string::npos) << Third.Why();
    ::close(Sharer);
}

}  // namespace
