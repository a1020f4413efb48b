/*
 * Checks the values that the frame's start-up functions leave in global constants, buffers, tuning
 * steps and colours. The tests share these globals, so each one calls the set-up function it
 * checks instead of relying on an earlier test. Several put wrong contents in first, to show that
 * set-up replaces old state.
 */
#include "frame/core/PublicConstants.h"
#include "frame/core/PublicFuncs.h"
#include "frame/core/PublicVars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Also true for an empty buffer, so the callers check the size separately.
bool AllZero(const std::vector<float>& Buffer) {
    return std::all_of(Buffer.begin(), Buffer.end(), [](float V) { return V == 0.0f; });
}

TEST(PublicConstants, InitConstantsSetsTheTable) {
    PublicConstants::InitConstants();
    using namespace PublicConstants;
    EXPECT_EQ(SampleRate, 48000);
    EXPECT_EQ(OutputSampleRate, 48000);
    EXPECT_EQ(IFOffset, 12000);
    EXPECT_EQ(SampleBits, 16);
    EXPECT_EQ(FFTOrder, 11);
    EXPECT_EQ(BlockSize, 2048);
    EXPECT_EQ(SegmentSize, 4096);
    // 48000 / 2048 is exactly 23.4375 in binary, so an exact comparison holds.
    EXPECT_EQ(BinWidth, 23.4375f);
    // Divided in double and stored as single: exactly the single nearest 2048 / 48000.
    EXPECT_EQ(BlockTime, static_cast<float>(2048.0 / 48000.0));
    // Neighbouring floats near this value lie about 3.7e-9 apart, so the tolerance allows less
    // than three steps.
    EXPECT_NEAR(BlockTime, 0.04266667f, 1e-8f);
    EXPECT_EQ(RMSHistoryLength, 6);  // 5.859375 rounded
}

TEST(PublicConstants, BuffersHaveTheirSizesAndStartZeroed) {
    PublicConstants::InitConstants();
    ASSERT_EQ(PowerHistory.size(), 235u);  // upper index 234, not 235
    for (const std::vector<float>* Buffer :
         {&AGCPeakHistory, &AGCPeakWeights, &AGCWeightedPeaks, &RMSHistory}) {
        EXPECT_EQ(Buffer->size(), 2048u);
        EXPECT_TRUE(AllZero(*Buffer));
    }
    EXPECT_TRUE(AllZero(PowerHistory));
}

TEST(PublicConstants, SecondCallMakesTheBuffersAnewZeroed) {
    PublicConstants::InitConstants();
    // The buffers are spoiled in different ways: overwritten in place, shrunk to 10 elements, or
    // emptied. A set-up that only cleared the existing elements would fail the size checks below.
    std::fill(PowerHistory.begin(), PowerHistory.end(), 3.0f);
    std::fill(AGCPeakHistory.begin(), AGCPeakHistory.end(), 16383.0f);
    AGCPeakWeights.assign(10, 1.0f);
    AGCWeightedPeaks.clear();
    // Index 5 is the last element within the RMSHistoryLength of 6.
    RMSHistory[5] = 0.25f;

    PublicConstants::InitConstants();
    EXPECT_EQ(PowerHistory.size(), 235u);
    EXPECT_EQ(AGCPeakWeights.size(), 2048u);
    EXPECT_EQ(AGCWeightedPeaks.size(), 2048u);
    for (const std::vector<float>* Buffer :
         {&PowerHistory, &AGCPeakHistory, &AGCPeakWeights, &AGCWeightedPeaks, &RMSHistory}) {
        EXPECT_TRUE(AllZero(*Buffer));
    }
    EXPECT_EQ(PublicConstants::RMSHistoryLength, 6);
}

TEST(TuningStepArray, HoldsTheStepsFromTenKilohertzDownToATenthHertz) {
    BuildTuningStepArray();
    const std::vector<int32_t> Expected{100000, 90000, 50000, 30000, 25000, 10000, 5000, 2500, 1000,
                                        500,    250,   100,   50,    25,    10,    5,    2,    1};
    EXPECT_EQ(TuningStepArray, Expected);
    BuildTuningStepArray();  // a repeated build must not append a second set
    EXPECT_EQ(TuningStepArray, Expected);
}

TEST(SDRColourSchemes, DefaultsInFieldOrder) {
    // No field starts at its default, not even Background with its expected 0, so a field left out
    // by SetDefaultColours would show up.
    PublicVars::SDRColourSchemes = {1, 2, 3, 4, 5, 6, 7};
    PublicVars::SetDefaultColours();
    const PublicVars::SDRColourSchemesRecord& C = PublicVars::SDRColourSchemes;
    EXPECT_EQ(C.Background, 0x000000);
    EXPECT_EQ(C.Label, 0xBFBF00);
    // The same colour in decimal: 191 * 65536 + 191 * 256.
    EXPECT_EQ(C.Label, 12566272);
    EXPECT_EQ(C.FrameFocus, 0xFFFF00);
    EXPECT_EQ(C.FrameNormal, 0xBFBF00);
    EXPECT_EQ(C.FrameNormal, PublicFuncs::ShadeColour(C.FrameFocus, 75));
    EXPECT_EQ(C.Tuning, 0x0000FF);
    EXPECT_EQ(C.ScrollableLabelNormal, 0xBFBF00);
    EXPECT_EQ(C.ScrollableLabelFocus, 0x0000FF);
}

}  // namespace
