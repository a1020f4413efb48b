#pragma once
// A listening TCP socket on a free loopback port, for tests that stand in for a rig daemon or
// another service.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

struct LoopbackListener {
    int Fd = -1;    // -1 when no socket could be made
    int Port = 0;   // 0 when it does not listen
};

// Backlog: how many connections the kernel completes before anyone accepts them.
inline LoopbackListener ListenOnLoopback(int Backlog) {
    LoopbackListener L;
    L.Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (L.Fd < 0) return L;
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Len = sizeof A;
    if (::bind(L.Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0 && ::listen(L.Fd, Backlog) == 0 &&
        ::getsockname(L.Fd, reinterpret_cast<sockaddr*>(&A), &Len) == 0)
        L.Port = ntohs(A.sin_port);
    return L;
}

}  // namespace testsupport
