/*
 * Exercises the sample ring first from a single thread, where fill, wrap and the two loss counters
 * can be predicted exactly, then with a real producer and consumer thread. Values are mostly
 * running numbers, so a lost, repeated or misplaced element shows up as a mismatch.
 */
#include "platform/sound/SpscRing.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

namespace {

using plat::SpscRing;

// Each round empties the ring again, so even 6 elements fit. Round 0 fills slots 0 to 4; round 1
// starts at slot 5 and splits into 5, 6, 7 and 0, 1, 2.
TEST(SpscRing, WrapsAroundKeepingOrder) {
    SpscRing<int> Ring(8);
    std::vector<int> Out(6);
    int Next = 0, Expect = 0;
    // Chunks of 5 and 6 on a ring of 8 cross the end at ever-changing places.
    for (int Round = 0; Round < 20; ++Round) {
        const size_t N = Round % 2 ? 6 : 5;
        std::vector<int> In(N);
        std::iota(In.begin(), In.end(), Next);
        Next += static_cast<int>(N);
        ASSERT_TRUE(Ring.PushAll(In));
        ASSERT_EQ(Ring.PopAll(std::span<int>(Out).first(N)), N);
        for (size_t i = 0; i < N; ++i) ASSERT_EQ(Out[i], Expect++);
    }
    EXPECT_EQ(Ring.Overruns(), 0);
    EXPECT_EQ(Ring.Underruns(), 0);
}

TEST(SpscRing, OverrunDropsTheWholeChunk) {
    SpscRing<int> Ring(8);
    const std::vector<int> A{1, 2, 3, 4, 5, 6}, B{7, 8, 9};
    EXPECT_TRUE(Ring.PushAll(A));
    EXPECT_FALSE(Ring.PushAll(B));  // 3 into 2 free: nothing goes in, no half frame
    EXPECT_EQ(Ring.Overruns(), 1);
    EXPECT_EQ(Ring.Available(), 6u);
    // Fills the ring to exactly 8, which works only if the refused push left the write position
    // alone.
    EXPECT_TRUE(Ring.PushAll(std::span<const int>(B).first(2)));
    std::vector<int> Out(8);
    EXPECT_EQ(Ring.PopAll(Out), 8u);
    EXPECT_EQ(Out, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Ring.Underruns(), 0);
}

TEST(SpscRing, UnderrunGivesWhatIsThereThenZeros) {
    SpscRing<int16_t> Ring(8);
    const std::vector<int16_t> In{5, 6};
    Ring.PushAll(In);
    // Starts at -1 so that the zeros expected below must have been written by PopAll.
    std::vector<int16_t> Out(4, -1);
    EXPECT_EQ(Ring.PopAll(Out), 2u);
    EXPECT_EQ(Out, (std::vector<int16_t>{5, 6, 0, 0}));
    EXPECT_EQ(Ring.Underruns(), 1);
    EXPECT_EQ(Ring.Available(), 0u);
}

TEST(SpscRing, ConcurrentProducerAndConsumerLoseNothing) {
    constexpr uint32_t Total = 2'000'000;
    SpscRing<uint32_t> Ring(1000);
    std::thread Producer([&] {
        std::vector<uint32_t> Chunk;
        uint32_t Next = 0;
        while (Next < Total) {
            // Chunk lengths vary from 1 to 97, and the last is trimmed to end at Total.
            const uint32_t N = std::min<uint32_t>(1 + Next % 97, Total - Next);
            // Only the consumer frees room, so space seen here cannot shrink before the push;
            // waiting for it keeps the overrun count at 0.
            if (Ring.Free() < N) {
                std::this_thread::yield();
                continue;
            }
            Chunk.resize(N);
            std::iota(Chunk.begin(), Chunk.end(), Next);
            ASSERT_TRUE(Ring.PushAll(Chunk));
            Next += N;
        }
    });
    std::vector<uint32_t> Out(64);
    uint32_t Expect = 0;
    bool InOrder = true;
    while (Expect < Total) {
        // Asking for no more than is waiting keeps PopAll from padding with zeros and counting an
        // underrun.
        const size_t N = std::min<size_t>(Ring.Available(), Out.size());
        if (N == 0) {
            std::this_thread::yield();
            continue;
        }
        Ring.PopAll(std::span<uint32_t>(Out).first(N));
        for (size_t i = 0; i < N; ++i) InOrder = InOrder && Out[i] == Expect++;
    }
    Producer.join();
    EXPECT_TRUE(InOrder);
    EXPECT_EQ(Ring.Overruns(), 0);
    EXPECT_EQ(Ring.Underruns(), 0);
    EXPECT_EQ(Ring.Available(), 0u);
}

}  // namespace
