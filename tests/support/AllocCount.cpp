/*
 * Replaces the global operator new and delete with malloc and free and adds one to a shared atomic
 * count for each request. An AllocCounter remembers the count at its creation, and Count returns
 * the growth since then. The count belongs to the whole process, so allocations on other threads
 * are included.
 */
#include "tests/support/AllocCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> Allocations{0};

void* Allocate(std::size_t Size) {
    Allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which operator new must not do on success, so an empty request
    // asks for one byte.
    if (void* P = std::malloc(Size ? Size : 1)) return P;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t Size) { return Allocate(Size); }
void* operator new[](std::size_t Size) { return Allocate(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
    // Counted before malloc, so a failed request counts too.
    Allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(Size ? Size : 1);
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept {
    Allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(Size ? Size : 1);
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }
void operator delete(void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { std::free(P); }

namespace testsupport {

AllocCounter::AllocCounter() : Start(Allocations.load(std::memory_order_relaxed)) {}
AllocCounter::~AllocCounter() = default;
size_t AllocCounter::Count() const { return Allocations.load(std::memory_order_relaxed) - Start; }

}  // namespace testsupport
