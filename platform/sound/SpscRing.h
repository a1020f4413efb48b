#pragma once
// A lock-free ring of samples between exactly one producer thread and one consumer thread.
// The sound callback threads move samples through it and never wait on the GUI thread.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace plat {

template <typename T>
class SpscRing {
public:
    explicit SpscRing(size_t Capacity) : Data(Capacity) {}

    size_t Capacity() const { return Data.size(); }
    // Elements waiting; exact for the consumer, a lower bound for the producer.
    size_t Available() const { return Head.load(std::memory_order_acquire) - Tail.load(std::memory_order_acquire); }
    size_t Free() const { return Capacity() - Available(); }

    // Producer: all of In or nothing. A chunk that does not fit is dropped whole (so frames
    // never split) and counted as an overrun.
    bool PushAll(std::span<const T> In) {
        const size_t H = Head.load(std::memory_order_relaxed);
        const size_t Room = Capacity() - (H - Tail.load(std::memory_order_acquire));
        if (In.size() > Room) {
            OverrunCount.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        CopyIn(H, In);
        Head.store(H + In.size(), std::memory_order_release);
        return true;
    }

    // Consumer: fills Out from the ring; a short ring gives what it has, the rest zeros, and
    // counts an underrun. Returns the number of elements taken from the ring.
    size_t PopAll(std::span<T> Out) {
        const size_t T0 = Tail.load(std::memory_order_relaxed);
        const size_t Have = Head.load(std::memory_order_acquire) - T0;
        const size_t N = std::min(Have, Out.size());
        CopyOut(T0, Out.first(N));
        if (N < Out.size()) {
            std::fill(Out.begin() + static_cast<std::ptrdiff_t>(N), Out.end(), T{});
            UnderrunCount.fetch_add(1, std::memory_order_relaxed);
        }
        Tail.store(T0 + N, std::memory_order_release);
        return N;
    }

    // Empties the ring; only while neither side runs.
    void Reset() {
        Head.store(0, std::memory_order_relaxed);
        Tail.store(0, std::memory_order_relaxed);
    }

    int64_t Overruns() const { return OverrunCount.load(std::memory_order_relaxed); }
    int64_t Underruns() const { return UnderrunCount.load(std::memory_order_relaxed); }

private:
    void CopyIn(size_t At, std::span<const T> In) {
        const size_t Start = At % Capacity();
        const size_t First = std::min(In.size(), Capacity() - Start);
        std::copy_n(In.begin(), First, Data.begin() + static_cast<std::ptrdiff_t>(Start));
        std::copy(In.begin() + static_cast<std::ptrdiff_t>(First), In.end(), Data.begin());
    }
    void CopyOut(size_t At, std::span<T> Out) const {
        if (Out.empty()) return;
        const size_t Start = At % Capacity();
        const size_t First = std::min(Out.size(), Capacity() - Start);
        std::copy_n(Data.begin() + static_cast<std::ptrdiff_t>(Start), First, Out.begin());
        std::copy_n(Data.begin(), Out.size() - First, Out.begin() + static_cast<std::ptrdiff_t>(First));
    }

    std::vector<T> Data;
    // Running counts of elements written and read; their difference is the fill.
    alignas(64) std::atomic<size_t> Head{0};
    alignas(64) std::atomic<size_t> Tail{0};
    std::atomic<int64_t> OverrunCount{0};
    std::atomic<int64_t> UnderrunCount{0};
};

}  // namespace plat
