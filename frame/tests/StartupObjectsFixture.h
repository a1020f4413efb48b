#pragma once
// Start-up's state for the tests of the receive side: the numeric library in a temporary
// program folder, the shared constants and the IF offset, the settings in a temporary
// folder. TearDown releases every processing object a test made, so the next test starts
// from nothing.
#include <gtest/gtest.h>

#include "dsp/tests/DspLibraryFolder.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestSupport.h"

namespace frametest {

class StartupObjects : public dsptest::DspLibraryFolder {
protected:
    void SetUp() override {
        DspLibraryFolder::SetUp();
        if (HasFatalFailure()) return;
        plat::ReloadSettings();
        PublicConstants::InitConstants();
        CurrentIFOffset = PublicConstants::IFOffset;
    }
    void TearDown() override {
        ReleaseAll();
        frmLog::Reset();
        DspLibraryFolder::TearDown();
        plat::ReloadSettings();
    }
    static void ReleaseAll() {
        using namespace ProcessingObjects;
        for (auto* F : {&AudioFilter, &AudioFilter2, &DynamicFilter, &LMSFilter, &IFFilter, &IFFilterCopy,
                        &HilbertFilter0, &HilbertFilter1, &CarrierNotchFilter, &CarrierFilterI, &CarrierFilterQ,
                        &IQAMFilterI, &IQAMFilterQ, &WideFilterI, &WideFilterQ, &SSBFilterI, &SSBFilterQ,
                        &NotchFilter, &NotchFilter2})
            F->reset();
        HilbertTransformer1.reset();
        HilbertTransformer2.reset();
        LMSNoiseReducer.reset();
        LMSNotchFilter.reset();
        NoiseBlanker.reset();
        BlockProfiler.reset();
        EncoderProfiler.reset();
    }

    testsupport::ScopedEnv Config{"ORVIKSDR_CONFIG_DIR", (Dir / "config").string()};
};

}  // namespace frametest
