// After warm-up neither chain allocates on the block path, in its heaviest setting: SAM, the
// LMS noise reducer and notch, the audio notch with its peak search, the dynamic filter, the
// IF filter and the noise blanker all on.
#include <gtest/gtest.h>

#include "receive/tests/ChainFixture.h"
#include "tests/support/AllocCount.h"

namespace {

using namespace chaintest;

class ChainAlloc : public ChainFixture, public testing::WithParamInterface<bool> {
protected:
    void AllOn(bool IQ) {
        using namespace ProcessingObjects;
        DesignFilters(SAM, IQ, 100, 4500);
        IFFilter->Active = true;
        NoiseBlanker->Active = true;
        LMSNoiseReducer->Active = true;
        LMSNotchFilter->Active = true;
        NotchFilter->FLow = 950;
        NotchFilter->FHigh = 1050;
        NotchFilter->BandReject = true;
        NotchFilter->MakeFilter();
        NotchFilter->Active = true;
        NotchType = 0;
        DynFilterActive = true;
        DynamicFilter->Active = true;
    }
};

TEST_P(ChainAlloc, HeaviestSettingAllocatesNothingAfterWarmUp) {
    const bool IQ = GetParam();
    AllOn(IQ);
    const IQSignal InIQ = IQTone(-12000.0, 5000.0);
    const RealSignal InAudio = [](double t) { return 5000.0 * std::cos(2.0 * Pi * 12000.0 * t); };
    auto Run = [&](int32_t Blocks) {
        if (IQ) RunIQ(InIQ, Blocks, 0);
        else RunAudio(InAudio, Blocks, 0);
    };
    Run(20);
    if (!IQ) {
        ASSERT_TRUE(ReceiveChain::SamLocked());
    }
    testsupport::AllocCounter Count;
    Run(100);
    EXPECT_EQ(Count.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Chains, ChainAlloc, testing::Bool(),
                         [](const auto& Info) { return Info.param ? std::string("IQ") : std::string("Audio"); });

}  // namespace
