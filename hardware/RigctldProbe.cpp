#include "hardware/RigctldProbe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>

namespace {

// Answered by rigctld itself, without asking the rig behind it: "0" or "1" (older versions
// "CHKVFO 0"); a rigctld that does not know it says "RPRT -n".
constexpr std::string_view Question = "\\chk_vfo\n";
// An answer longer than this without a line end is not rigctld's.
constexpr size_t LongestAnswer = 256;

bool IsNumber(std::string_view Text) {
    if (!Text.empty() && Text.front() == '-') Text.remove_prefix(1);
    return !Text.empty() && std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
}

bool RigctldAnswer(std::string_view Line) {
    while (!Line.empty() && (Line.back() == '\r' || Line.back() == ' ')) Line.remove_suffix(1);
    for (const std::string_view Prefix : {std::string_view("CHKVFO "), std::string_view("RPRT ")})
        if (Line.substr(0, Prefix.size()) == Prefix) return IsNumber(Line.substr(Prefix.size()));
    return IsNumber(Line);
}

// Host and port of "host:port", "[v6]:port", "host" or "".
bool Split(const std::string& Address, std::string& Host, std::string& Port) {
    Host = RigctldProbe::DefaultHost;
    Port = std::to_string(RigctldProbe::DefaultPort);
    if (Address.empty()) return true;
    if (Address.front() == '[') {
        const size_t Close = Address.find(']');
        if (Close == std::string::npos) return false;
        Host = Address.substr(1, Close - 1);
        if (Close + 1 < Address.size()) {
            if (Address[Close + 1] != ':') return false;
            Port = Address.substr(Close + 2);
        }
    } else if (const size_t Colon = Address.rfind(':'); Colon != std::string::npos && Address.find(':') == Colon) {
        Host = Address.substr(0, Colon);
        Port = Address.substr(Colon + 1);
    } else {
        Host = Address;  // no port, or a bare IPv6 address
    }
    return !Host.empty() && !Port.empty();
}

int MillisecondsUntil(RigctldProbe::Clock::time_point Until) {
    const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Until - RigctldProbe::Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(Left, 0, INT_MAX));
}

}  // namespace

void RigctldProbe::Drop() {
    if (Socket >= 0) ::close(Socket);
    Socket = -1;
    ConnectedTo.clear();
    Connecting = Asked = HasAnswered = false;
    Received.clear();
}

// Starts a connection (Connecting while it is under way); false when none can be made.
bool RigctldProbe::Connect(const std::string& Address) {
    std::string Host, Port;
    if (!Split(Address, Host, Port)) return false;
    addrinfo Hints{};
    Hints.ai_family = AF_UNSPEC;
    Hints.ai_socktype = SOCK_STREAM;
    addrinfo* Found = nullptr;
    if (::getaddrinfo(Host.c_str(), Port.c_str(), &Hints, &Found) != 0 || Found == nullptr) return false;
    for (const addrinfo* A = Found; A != nullptr && Socket < 0; A = A->ai_next) {
        Socket = ::socket(A->ai_family, A->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, A->ai_protocol);
        if (Socket < 0) continue;
        ConnectedTo = Address;
        if (::connect(Socket, A->ai_addr, A->ai_addrlen) == 0) break;
        if (errno == EINPROGRESS) Connecting = true;
        else Drop();
    }
    ::freeaddrinfo(Found);
    return Socket >= 0;
}

// Answered: the socket is ready for Events; Silent: Until passed; Woken: the wake-up came.
RigctldProbe::Outcome RigctldProbe::WaitFor(short Events, Clock::time_point Until) {
    for (;;) {
        pollfd Fds[2] = {{Socket, Events, 0}, {Wake, POLLIN, 0}};
        const int N = ::poll(Fds, Wake >= 0 ? 2 : 1, MillisecondsUntil(Until));
        if (N < 0 && errno == EINTR) continue;
        if (N < 0) return Outcome::Silent;
        if (Wake >= 0 && (Fds[1].revents & POLLIN) != 0) return Outcome::Woken;
        if (N == 0) return Outcome::Silent;
        return Outcome::Answered;
    }
}

RigctldProbe::Outcome RigctldProbe::Ask(const std::string& Address, Clock::time_point Until, Clock::duration Fresh) {
    if (Socket >= 0 && ConnectedTo != Address) Drop();
    if (Socket >= 0 && !Connecting && !Asked) {
        // A connection the peer closed or reset since its last answer is done with.
        char Byte = 0;
        const ssize_t N = ::recv(Socket, &Byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (N == 0 || (N < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) Drop();
        else if (Clock::now() - LastAnswer < Fresh) return Outcome::Answered;
    }
    if (Socket < 0 && !Connect(Address)) return Outcome::Unreachable;
    if (Connecting) {
        const Outcome Connected = WaitFor(POLLOUT, Until);
        if (Connected != Outcome::Answered) return Connected;
        int Error = 0;
        socklen_t Length = sizeof Error;
        if (::getsockopt(Socket, SOL_SOCKET, SO_ERROR, &Error, &Length) != 0 || Error != 0) {
            Drop();
            return Outcome::Unreachable;
        }
        Connecting = false;
    }
    if (!Asked) {
        // Whatever came unasked since the last answer is not an answer to this question. A
        // peer that speaks before it is asked anything (another service's greeting) is no
        // rigctld, which only ever answers.
        char Stale[256];
        bool Unasked = false;
        while (::recv(Socket, Stale, sizeof Stale, MSG_DONTWAIT) > 0) Unasked = true;
        if (Unasked && !HasAnswered) {
            Drop();
            return Outcome::NotRigctld;
        }
        if (::send(Socket, Question.data(), Question.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(Question.size())) {
            Drop();
            return Outcome::Unreachable;
        }
        Asked = true;
        Received.clear();
    }
    for (;;) {
        const size_t End = Received.find('\n');
        if (End != std::string::npos) {
            const bool Rigctld = RigctldAnswer(std::string_view(Received).substr(0, End));
            Received.clear();
            Asked = false;
            if (!Rigctld) {
                Drop();
                return Outcome::NotRigctld;
            }
            LastAnswer = Clock::now();
            HasAnswered = true;
            return Outcome::Answered;
        }
        if (Received.size() > LongestAnswer) {
            Drop();
            return Outcome::NotRigctld;
        }
        const Outcome Ready = WaitFor(POLLIN, Until);
        if (Ready != Outcome::Answered) return Ready;
        char Buffer[256];
        const ssize_t N = ::recv(Socket, Buffer, sizeof Buffer, MSG_DONTWAIT);
        if (N > 0) {
            Received.append(Buffer, static_cast<size_t>(N));
        } else if (N == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            Drop();
            return Outcome::Unreachable;
        }
    }
}
