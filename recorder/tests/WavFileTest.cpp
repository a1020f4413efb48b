#include <gtest/gtest.h>

#include <vector>

#include "recorder/clsWavFile.h"

namespace {

TEST(WavFile, IdleRecorderNeitherPlaysNorRecords) {
    clsWavFile W;
    EXPECT_EQ(W.PlayerMode(), 0);
    EXPECT_FALSE(W.IsPlaying());
    const std::vector<int16_t> Block(16, 7);
    EXPECT_LT(W.AddSamples(Block, 16), 0);
}

TEST(WavFile, GetNextSamplesClearsOnlyTheCountAndStaysInTheBlock) {
    clsWavFile W;
    std::vector<int16_t> Block(8, 123);
    W.GetNextSamples(Block, 5);
    EXPECT_EQ(Block, (std::vector<int16_t>{0, 0, 0, 0, 0, 123, 123, 123}));
    W.GetNextSamples(Block, 100);  // longer than the block: stops at its end
    EXPECT_EQ(Block, std::vector<int16_t>(8, 0));
    Block.assign(3, 9);
    W.GetNextSamples(Block, -2);
    EXPECT_EQ(Block, std::vector<int16_t>(3, 9));
}

}  // namespace
