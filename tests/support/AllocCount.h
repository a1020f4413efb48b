#pragma once
// Counts heap allocations made through operator new while a counter is alive, so a test can
// show that a per-block call allocates nothing. Linking this file replaces the program's
// global operator new and delete (plain malloc and free underneath).
#include <cstddef>

namespace testsupport {

class AllocCounter {
public:
    AllocCounter();
    ~AllocCounter();
    AllocCounter(const AllocCounter&) = delete;
    AllocCounter& operator=(const AllocCounter&) = delete;
    // Allocations since this counter was made.
    size_t Count() const;

private:
    size_t Start;
};

}  // namespace testsupport
