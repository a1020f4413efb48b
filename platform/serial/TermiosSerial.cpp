// The real serial backend: termios for the line format, ioctl for the control and status
// lines, TIOCMIWAIT on a watcher thread for line changes.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/serial/SerialDevice.h"

namespace plat::serialdetail {

namespace {

struct SpeedEntry {
    int32_t Baud;
    speed_t Speed;
};

// Only exact rates match; 14400, for one, is refused rather than rounded. The B constants are
// system codes, so a rate cannot be passed to termios as a plain number.
constexpr SpeedEntry Speeds[] = {
    {50, B50},         {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},       {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

bool SpeedFor(int32_t Baud, speed_t& Speed) {
    for (const auto& E : Speeds) {
        if (E.Baud == Baud) {
            Speed = E.Speed;
            return true;
        }
    }
    return false;
}

// Translates the system's bits to the program's: CTS and carrier together give 16 + 128 = 144.
int32_t StatusFromBits(int Bits) {
    int32_t Status = 0;
    if (Bits & TIOCM_CTS) Status |= MS_CTS_ON;
    if (Bits & TIOCM_DSR) Status |= MS_DSR_ON;
    if (Bits & TIOCM_RNG) Status |= MS_RING_ON;
    if (Bits & TIOCM_CAR) Status |= MS_RLSD_ON;
    return Status;
}

// A watcher sleeps in TIOCMIWAIT, which only a signal interrupts. This signal has an empty
// handler installed without SA_RESTART, so the wait returns EINTR and the thread sees its
// stop flag.
void NoteWake(int) {}

// The choice is made once for the whole process, at the first call, and shared by all watchers. 0
// means that no signal was free, and Run then polls.
int WakeSignal() {
    static const int Signal = [] {
        for (int S = SIGRTMIN + 2; S <= SIGRTMAX; ++S) {
            struct sigaction Old {};
            if (sigaction(S, nullptr, &Old) != 0) continue;
            // A signal that already has a handler or is ignored belongs to other code in the
            // process and is left alone.
            if (Old.sa_handler != SIG_DFL) continue;
            struct sigaction Action {};
            Action.sa_handler = NoteWake;
            sigemptyset(&Action.sa_mask);
            Action.sa_flags = 0;
            if (sigaction(S, &Action, nullptr) == 0) return S;
        }
        return 0;
    }();
    return Signal;
}

// Runs one thread that compares the lines with their last known state. It borrows the descriptor,
// so it must be destroyed before that is closed.
class Watcher {
public:
    Watcher(int Fd, ModemChangeFunction Changed) : Fd_(Fd), Changed_(std::move(Changed)) {
        WakeSignal();
        Thread_ = std::thread([this] { Run(); });
    }
    // Returns only when the thread has left Run, so no callback is running afterwards. It must not
    // be reached from inside Changed_: Run could not finish and the loop below would never end.
    ~Watcher() {
        Stop_ = true;
        // The signal can land just before the thread enters its wait, so it is repeated
        // until the thread has left.
        const int Signal = WakeSignal();
        // The thread is joined only after this loop, so its handle stays valid for pthread_kill
        // even if it has just ended.
        while (!Finished_) {
            if (Signal != 0) pthread_kill(Thread_.native_handle(), Signal);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Thread_.join();
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

private:
    void Run() {
        int Bits = 0;
        // If the lines cannot be read at the start there is nothing to compare with, and the
        // thread ends without any call.
        bool CanRead = ioctl(Fd_, TIOCMGET, &Bits) == 0;
        int32_t Last = CanRead ? StatusFromBits(Bits) : 0;
        // Without a wake-up signal the wait could never be ended: look at the lines instead.
        bool Polling = WakeSignal() == 0;
        while (!Stop_ && CanRead) {
            if (!Polling) {
                if (ioctl(Fd_, TIOCMIWAIT, TIOCM_CTS | TIOCM_DSR | TIOCM_RNG | TIOCM_CAR) != 0) {
                    // Back to the loop's condition, where Stop_ is tested; a signal that came for
                    // another reason just starts a new wait.
                    if (errno == EINTR) continue;
                    // A driver without the wait: look at the lines every millisecond instead.
                    if (errno != EINVAL && errno != ENOTTY && errno != ENOSYS) break;
                    Polling = true;
                }
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (Stop_) break;
            // The wait tells only that some line moved, so the levels are read again. With Last 16
            // and DSR rising, Now is 48 and the call is Changed_(16, 48). A line that has already
            // returned to its old level gives no call.
            if (ioctl(Fd_, TIOCMGET, &Bits) != 0) break;
            const int32_t Now = StatusFromBits(Bits);
            if (Now != Last) {
                Changed_(Last, Now);
                Last = Now;
            }
        }
        Finished_ = true;
    }

    int Fd_;
    ModemChangeFunction Changed_;
    std::atomic<bool> Stop_{false};
    std::atomic<bool> Finished_{false};
    std::thread Thread_;
};

// Owns the descriptor from construction on; Fd_ is -1 once closed.
class TermiosDevice final : public SerialDevice {
public:
    explicit TermiosDevice(int Fd) : Fd_(Fd) {}
    ~TermiosDevice() override { Close(); }

    bool SetMode(const SerialMode& Mode) override {
        termios T {};
        speed_t Speed = B9600;
        // Checked before anything is changed, so an unknown baud rate leaves the port as it was.
        if (!SpeedFor(Mode.BaudRate, Speed) || tcgetattr(Fd_, &T) != 0) return false;
        cfmakeraw(&T);
        // CLOCAL ignores the carrier line, so a device that does not raise it still works; CREAD
        // turns the receiver on.
        T.c_cflag |= CLOCAL | CREAD;
        // The old format must be cleared first: the data-bit size is a field of several bits, and
        // OR-ing a new size into an old one would mix the two.
        T.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
        T.c_cflag |= Mode.DataBits == 5 ? CS5 : Mode.DataBits == 6 ? CS6 : Mode.DataBits == 7 ? CS7 : CS8;
        switch (Mode.Parity) {
        case 'E': T.c_cflag |= PARENB; break;
        case 'O': T.c_cflag |= PARENB | PARODD; break;
        // CMSPAR makes the parity bit constant, and PARODD then selects its level: set for mark,
        // clear for space.
        case 'M': T.c_cflag |= PARENB | PARODD | CMSPAR; break;
        case 'S': T.c_cflag |= PARENB | CMSPAR; break;
        default: break;
        }
        if (Mode.StopBits == 2) T.c_cflag |= CSTOPB;
        if (Mode.RtsCtsFlow) T.c_cflag |= CRTSCTS;
        T.c_iflag &= ~(IXON | IXOFF | IXANY);
        if (Mode.XonXoff) T.c_iflag |= IXON | IXOFF;
        // With both at 0 a read returns at once with whatever has arrived, even nothing.
        T.c_cc[VMIN] = 0;
        T.c_cc[VTIME] = 0;
        if (cfsetispeed(&T, Speed) != 0 || cfsetospeed(&T, Speed) != 0) return false;
        if (tcsetattr(Fd_, TCSANOW, &T) != 0) return false;
        // Results are ignored here because a device without control lines must still take the
        // format.
        Escape(Mode.Dtr ? CommFunction::SETDTR : CommFunction::CLRDTR);
        Escape(Mode.Rts ? CommFunction::SETRTS : CommFunction::CLRRTS);
        return true;
    }

    bool Escape(CommFunction Function) override {
        int Bits = 0;
        switch (Function) {
        // TIOCMBIS and TIOCMBIC touch only the bits given, so switching DTR leaves RTS alone and
        // needs no reading of the old state.
        case CommFunction::SETDTR: Bits = TIOCM_DTR; return ioctl(Fd_, TIOCMBIS, &Bits) == 0;
        case CommFunction::CLRDTR: Bits = TIOCM_DTR; return ioctl(Fd_, TIOCMBIC, &Bits) == 0;
        case CommFunction::SETRTS: Bits = TIOCM_RTS; return ioctl(Fd_, TIOCMBIS, &Bits) == 0;
        case CommFunction::CLRRTS: Bits = TIOCM_RTS; return ioctl(Fd_, TIOCMBIC, &Bits) == 0;
        case CommFunction::SETBREAK: return ioctl(Fd_, TIOCSBRK) == 0;
        case CommFunction::CLRBREAK: return ioctl(Fd_, TIOCCBRK) == 0;
        }
        return false;
    }

    bool ModemStatus(int32_t& Status) override {
        int Bits = 0;
        if (ioctl(Fd_, TIOCMGET, &Bits) != 0) return false;
        Status = StatusFromBits(Bits);
        return true;
    }

    int32_t Read(std::span<uint8_t> Buffer) override {
        if (Buffer.empty()) return 0;
        const ssize_t Got = ::read(Fd_, Buffer.data(), Buffer.size());
        if (Got >= 0) return static_cast<int32_t>(Got);
        // The descriptor is non-blocking, so "nothing there yet" can arrive as an error; it counts
        // as 0 bytes, not as a failure.
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }

    int32_t BytesQueued() override {
        int Count = 0;
        return ioctl(Fd_, FIONREAD, &Count) == 0 ? Count : 0;
    }

    bool Watch(ModemChangeFunction Changed) override {
        // The old watcher is stopped and joined before a new one starts, so two never watch the
        // same descriptor.
        Watcher_.reset();
        if (Changed) Watcher_ = std::make_unique<Watcher>(Fd_, std::move(Changed));
        return true;
    }

    bool Close() override {
        if (Fd_ < 0) return false;
        // The watcher goes first because its thread uses the descriptor; after the close that
        // number could be given to another file. The flock taken at opening ends with the close.
        Watcher_.reset();
        ioctl(Fd_, TIOCNXCL);
        const bool Closed = ::close(Fd_) == 0;
        Fd_ = -1;
        return Closed;
    }

private:
    int Fd_;
    std::unique_ptr<Watcher> Watcher_;
};

}  // namespace

// Uses the table SetMode uses, so a rate accepted here is not refused there for want of a speed.
bool BaudSupported(int32_t Baud) {
    speed_t Speed = 0;
    return SpeedFor(Baud, Speed);
}

std::unique_ptr<SerialDevice> OpenTermiosDevice(const std::string& Path, SerialError& Error) {
    // O_NONBLOCK keeps the open from waiting for carrier, O_NOCTTY keeps the port from becoming
    // the controlling terminal, and O_CLOEXEC keeps started programs from inheriting it.
    const int Fd = ::open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) {
        switch (errno) {
        case ENOENT: case ENXIO: case ENODEV: Error = SerialError::NoSuchPort; break;
        // EBUSY is what an open meets when another program has set TIOCEXCL on the port.
        case EBUSY: Error = SerialError::Busy; break;
        case EACCES: case EPERM: Error = SerialError::AccessDenied; break;
        default: Error = SerialError::Failed; break;
        }
        return nullptr;
    }
    if (!isatty(Fd)) {
        ::close(Fd);
        Error = SerialError::NotATerminal;
        return nullptr;
    }
    // TIOCEXCL keeps other programs out but not a privileged one nor this program itself;
    // the lock covers those.
    if (flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(Fd);
        Error = SerialError::Busy;
        return nullptr;
    }
    ioctl(Fd, TIOCEXCL);
    Error = SerialError::None;
    return std::make_unique<TermiosDevice>(Fd);
}

}  // namespace plat::serialdetail
