/*
 * Drives two ReceiveSetup steps through the shared receiver globals and reads the results back
 * from those globals and the quadrature filter. Each test puts back the globals it changed, since
 * they outlive it and later tests in the program would see them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "frame/FiltersChanged.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "mainwindow/ReceiveSetup.h"

namespace {

struct DelayLineCase {
    int32_t Length;
    int32_t Filled;  // entries holding 16383 afterwards
};

TEST(ReceiveSetup, AGCDelayLineFillStaysWithinTheHistory) {
    PublicConstants::InitConstants();
    // Lengths are forced into 1 to BlockSize: 0 and -5 become 1, BlockSize + 500 becomes
    // BlockSize. The zeroed history makes a count of 16383 entries show how far the fill went.
    const DelayLineCase Cases[] = {{10, 10}, {0, 1}, {-5, 1}, {PublicConstants::BlockSize + 500, PublicConstants::BlockSize}};
    for (const DelayLineCase& C : Cases) {
        std::fill(AGCPeakHistory.begin(), AGCPeakHistory.end(), 0.0f);
        AGCHistoryLength = C.Length;
        ReceiveSetup::FillAGCDelayLine();
        EXPECT_EQ(AGCHistoryLength, C.Filled) << C.Length;
        EXPECT_EQ(std::count(AGCPeakHistory.begin(), AGCPeakHistory.end(), 16383.0f), C.Filled) << C.Length;
        EXPECT_EQ(AGCPeakHistory[0], 16383.0f);
    }
    AGCHistoryLength = 1;
}

TEST(ReceiveSetup, PhaseCorrectionReachesTheQuadratureFilterAndAsksForARebuild) {
    ProcessingObjects::HilbertFilter1 = std::make_unique<clsFFTFilter>();
    ReceiverRunning = true;  // the request is recorded, not carried out here
    ReceiveSetup::ApplySoundcardCorrection(-0.25);
    EXPECT_DOUBLE_EQ(SoundcardCorrection, -0.25);
    EXPECT_DOUBLE_EQ(ProcessingObjects::HilbertFilter1->PhaseAngle, -0.25);
    EXPECT_TRUE(PublicVars::FiltersChanged());
    // The request flag is global and would otherwise still be pending for the next test.
    PublicVars::SetFiltersChanged(false);
    ReceiverRunning = false;
    SoundcardCorrection = 0.0;
    ProcessingObjects::HilbertFilter1.reset();
}

}  // namespace
