// The spectrum feed of both chains: which source points load the analyser, in which input
// mode, and the frequency offset and direction they give it.
#include <gtest/gtest.h>

#include <memory>

#include "hardware/ReceiverObjects.h"
#include "receive/tests/ChainFixture.h"

namespace {

using namespace chaintest;

constexpr int32_t Untouched = -1;

// The fixed LO of a receiver tuned inside the chain: 28.4 MHz over a multiplier of 4.
class FixedLo : public clsOscillator {
public:
    Member::Reply<int32_t> BaseFrequency() const override { return Member::Done(int32_t{28400000}); }
};

class ChainFeed : public ChainFixture {
protected:
    void SetUp() override {
        ChainFixture::SetUp();
        if (HasFatalFailure()) return;
        ReceiverObjects::VFO = std::make_unique<clsVFO>();
        ReceiverObjects::VFO->LetRxMaxFreq(30000000);
        ReceiverObjects::VFO->OscType = &Lo;
        ReceiverObjects::VFO->LetOscMultiplier(4);
        ReceiverObjects::VFO->LetIFFrequency(455);
        ReceiverObjects::VFO->PresetTunedFrequency(71000000);  // 7.1 MHz
        Analyser = std::make_unique<clsSpectrumAnalyser>();
        Analyser->FStart = 0;
        Analyser->FEnd = 24000;
        SpectrumAnalyser = Analyser.get();
    }
    void TearDown() override {
        SpectrumAnalyser = nullptr;
        Analyser.reset();
        ReceiverObjects::VFO.reset();
        ChainFixture::TearDown();
    }
    // One block through the chain with the analyser primed to show what was set.
    void Feed(bool IQ, int32_t Source, bool Active, bool IQModeBefore) {
        DesignFilters(USB, IQ, 200, 3000);
        SpectrumSource = Source;
        Analyser->Active = Active;
        Analyser->FOffset = Untouched;
        Analyser->ReverseSpectrum = false;
        Analyser->LetIQMode(IQModeBefore);
        if (IQ) RunIQ(IQTone(-11000.0, 1000.0), 1, 1);
        else RunAudio([](double) { return 0.0; }, 1, 1);
    }
    std::unique_ptr<clsSpectrumAnalyser> Analyser;
    FixedLo Lo;
};

TEST_F(ChainFeed, IQChainSourcePoints) {
    struct Row {
        const char* What;
        int32_t Source;
        bool Active, Vfo;
        bool IQModeBefore, IQMode;
        int32_t FOffset;
        bool Reverse;
    };
    BFOOffset = 500;
    const Row Rows[] = {
        {"pre demod, tuned oscillator", 1, true, true, false, true, 7100000 - 12000, false},
        {"post demod, tuned oscillator", 2, true, true, true, false, 7100000 - 12000, true},
        // Tuned on the fixed LO itself, coming from below: the low side, so the upper half of
        // the band, drawn the right way round.
        {"post demod, fixed LO", 2, true, false, true, false, 7100000 - 500 - 12000, false},
        // The LO (base over multiplier) plus the tuning core's IF on the low side, not the
        // tuned frequency.
        {"pre demod, fixed LO", 1, true, false, false, true, 7100000 + 455 - 12000, false},
        {"pre demod, inactive: skipped", 1, false, true, false, false, Untouched, false},
        {"post demod, inactive: skipped", 2, false, true, true, true, Untouched, false},
        {"corrected IF, inactive: still fed", 4, false, true, false, true, Untouched, false},
    };
    for (const Row& r : Rows) {
        SCOPED_TRACE(r.What);
        VFOControl = r.Vfo;
        ReceiverObjects::VFO->FixedLO = !r.Vfo;  // as the set-up wires the model
        Feed(true, r.Source, r.Active, r.IQModeBefore);
        EXPECT_EQ(Analyser->IQMode(), r.IQMode);
        EXPECT_EQ(Analyser->FOffset, r.FOffset);
        EXPECT_EQ(Analyser->ReverseSpectrum, r.Reverse);
    }
}

// A radio whose LO lies off the one asked for: before the mixer the scale moves by the whole
// error; after it, by what the chain could not make up.
TEST_F(ChainFeed, TheScaleMovesByTheLOErrorTheSamplesStillCarry) {
    struct Row {
        int32_t Source, Error, Correction, FOffset;
    };
    const Row Rows[] = {
        {1, 6390, 6390, 7100000 - 12000 + 6390},
        {2, 6390, 6390, 7100000 - 12000},
        {1, 37630, 12000, 7100000 - 12000 + 37630},
        {2, 37630, 12000, 7100000 - 12000 + 25630},
    };
    VFOControl = true;
    HiSideLoFlag = true;
    for (const Row& r : Rows) {
        LOError = r.Error;
        LOCorrection = r.Correction;
        Feed(true, r.Source, true, r.Source == 2);
        EXPECT_EQ(Analyser->FOffset, r.FOffset) << r.Source << " " << r.Error;
    }
    LOError = LOCorrection = 0;
}

TEST_F(ChainFeed, AudioChainSourcePointsFollowTheLoSide) {
    for (const bool HiSide : {true, false}) {
        SCOPED_TRACE(HiSide);
        HiSideLoFlag = HiSide;
        for (const int32_t Source : {1, 2}) {
            Feed(false, Source, true, true);
            EXPECT_FALSE(Analyser->IQMode());
            EXPECT_EQ(Analyser->FOffset, 7100000 - 12000);
            EXPECT_EQ(Analyser->ReverseSpectrum, HiSide);
        }
    }
    Feed(false, 1, false, true);
    EXPECT_TRUE(Analyser->IQMode());  // an inactive analyser is left alone
    EXPECT_EQ(Analyser->FOffset, Untouched);
}

}  // namespace
