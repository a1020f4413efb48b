#pragma once
// Writes past a size fail with EFBIG while the object lives, as they would on a full disk.
// SIGXFSZ is ignored meanwhile so the process lives on to see the failed write.
#include <csignal>
#include <sys/resource.h>

namespace testsupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t Bytes) {
        struct sigaction Ignore {};
        Ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &Ignore, &PreviousSignal);
        getrlimit(RLIMIT_FSIZE, &Saved);
        rlimit Limit = Saved;
        Limit.rlim_cur = Bytes;
        setrlimit(RLIMIT_FSIZE, &Limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Saved);
        sigaction(SIGXFSZ, &PreviousSignal, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct sigaction PreviousSignal {};
    rlimit Saved{};
};

}  // namespace testsupport
