#pragma once
// A real rigctld (Hamlib's dummy rig) on a free loopback port, for tests that tune a rig
// through the network rig; ended with the object. Header only: the test links the process
// layer anyway.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "platform/process/Process.h"

namespace testsupport {

class Rigctld {
public:
    Rigctld() {
        const std::string Program = "/usr/bin/rigctld";
        if (::access(Program.c_str(), X_OK) != 0) return;
        for (int Attempt = 0; Attempt < 5 && PortNo == 0; ++Attempt) {
            const int P = FreePort();
            Pid = plat::StartProcess(Program, {"-m", "1", "-T", "127.0.0.1", "-t", std::to_string(P)});
            if (Pid <= 0) return;
            const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!Ask(P, "f\n") && plat::IsLiveChild(Pid) && std::chrono::steady_clock::now() < Deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (Ask(P, "f\n")) PortNo = P;
            else Stop();  // lost the port to someone else: another one
        }
    }
    ~Rigctld() { Stop(); }
    Rigctld(const Rigctld&) = delete;
    Rigctld& operator=(const Rigctld&) = delete;

    // 0: rigctld is not installed (Debian package libhamlib-utils) or did not start.
    int Port() const { return PortNo; }
    // The rig's frequency in hertz as rigctld reports it.
    std::optional<std::string> Frequency() const { return Ask(PortNo, "f\n"); }

    // One command over a fresh connection; the first line of the answer.
    static std::optional<std::string> Ask(int Port, const std::string& Command) {
        const int S = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        std::optional<std::string> Answer;
        if (::connect(S, Address(Port), sizeof(sockaddr_in)) == 0 &&
            ::send(S, Command.data(), Command.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(Command.size())) {
            std::string Text;
            char C = 0;
            while (::recv(S, &C, 1, 0) == 1 && C != '\n') Text += C;
            Answer = Text;
        }
        ::close(S);
        return Answer;
    }

    // A loopback port nothing uses at the moment; 0 when none is found. Drawn below the
    // kernel's range for outgoing connections and by chance: a port handed out by the kernel
    // and freed by a test that means to listen on it again went to the next asker.
    static int FreePort() {
        static std::mt19937 Draw{std::random_device{}()};
        std::uniform_int_distribution<int> Range(20000, 32000);
        for (int Attempt = 0; Attempt < 50; ++Attempt) {
            const int P = Range(Draw);
            const int S = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const bool Free = ::bind(S, Address(P), sizeof(sockaddr_in)) == 0;
            ::close(S);
            if (Free) return P;
        }
        return 0;
    }

private:
    static const sockaddr* Address(int Port) {
        static thread_local sockaddr_in A{};
        A = {};
        A.sin_family = AF_INET;
        A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        A.sin_port = htons(static_cast<uint16_t>(Port));
        return reinterpret_cast<const sockaddr*>(&A);
    }
    void Stop() {
        if (Pid <= 0) return;
        plat::RequestCloseChild(Pid);
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (plat::IsLiveChild(Pid) && std::chrono::steady_clock::now() < Deadline)  // reaps it
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Pid = -1;
    }

    int PortNo = 0;
    int32_t Pid = -1;
};

}  // namespace testsupport
