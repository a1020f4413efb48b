// The audio-input chain end to end: a real IF near 12 kHz through the real filters. SAM finds,
// locks and follows its carrier anywhere in the IF filter's band; USB and LSB select the same
// IF side through the quarter-rate mixer and through the oscillator; the other modes give the
// modulating tone; a playing file bypasses the mixing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/MsgBox.h"
#include "receive/tests/ChainFixture.h"

namespace {

using namespace chaintest;

// AM at 50 % with a 1 kHz tone, carrier at Hz on the IF.
RealSignal AmIF(double Hz, double Amplitude = 6000.0) {
    return [=](double t) {
        return Amplitude * (1.0 + 0.5 * std::cos(2.0 * Pi * 1000.0 * t)) * std::cos(2.0 * Pi * Hz * t);
    };
}

RealSignal ToneIF(double Hz, double Amplitude) {
    return [=](double t) { return Amplitude * std::cos(2.0 * Pi * Hz * t); };
}

class ChainAudioSam : public ChainFixture {
protected:
    void SetUp() override {
        ChainFixture::SetUp();
        if (HasFatalFailure()) return;
        DesignFilters(SAM, false, 100, 4500);  // IF filter 7500 .. 16500 Hz
        ProcessingObjects::IFFilter->Active = true;
        ReceiveChain::SAMLockHook = [this](bool Shown) { LockShown = Shown; };
    }
    bool LockShown = false;
};

TEST_F(ChainAudioSam, LocksOnTheCarrierAndDemodulates) {
    const std::vector<float> Audio = RunAudio(AmIF(12000.0), 16, 6);
    EXPECT_TRUE(ReceiveChain::SamLocked());
    EXPECT_TRUE(LockShown);
    EXPECT_FLOAT_EQ(ReceiveChain::SamCarrierFrequency(), 12000.0f);  // bin 1024 of 11.71875 Hz
    EXPECT_FLOAT_EQ(ReceiveChain::SamCarrierLast(), 12000.0f);
    // The carrier filters were designed around it.
    EXPECT_NEAR(ProcessingObjects::CarrierFilterI->FLow, 12000 - 59, 1);
    EXPECT_NEAR(ProcessingObjects::CarrierFilterI->FHigh, 12000 + 59, 1);
    EXPECT_TRUE(ProcessingObjects::CarrierNotchFilter->BandReject);
    EXPECT_GE(ToneSnrDb(Audio, 1000.0), 25.0);
}

// A carrier near the top of the IF filter: the search spans the filter's whole band in the
// transform's own bins (a 12 Hz step would stop short at about 16.1 kHz).
TEST_F(ChainAudioSam, SearchReachesTheTopOfTheIFFilter) {
    const double Carrier = 16300.0;
    const RealSignal In = [=](double t) {
        return 6000.0 * std::cos(2.0 * Pi * Carrier * t) + 1500.0 * std::cos(2.0 * Pi * (Carrier - 1000.0) * t);
    };
    const std::vector<float> Audio = RunAudio(In, 16, 6);
    EXPECT_TRUE(ReceiveChain::SamLocked());
    EXPECT_NEAR(ReceiveChain::SamCarrierFrequency(), Carrier, 11.71875);
    EXPECT_GE(ToneSnrDb(Audio, 1000.0), 20.0);
}

// While the estimate keeps changing the carrier in use stays and the lock marker is hidden.
TEST_F(ChainAudioSam, ChangingEstimatesKeepTheCarrierInUse) {
    RunAudio(AmIF(12000.0), 10, 1);
    ASSERT_TRUE(ReceiveChain::SamLocked());
    const int32_t LowBefore = ProcessingObjects::CarrierFilterI->FLow;
    // Alternate the carrier between two bins every block.
    bool High = false;
    const int32_t N = PublicConstants::BlockSize;
    for (int b = 0; b < 8; ++b) {
        High = !High;
        const double Hz = High ? 12500.0 : 11500.0;
        for (int32_t n = 0; n < N; ++n)
            Block1[static_cast<size_t>(n)] = ToSample(6000.0 * std::cos(2.0 * Pi * Hz * static_cast<double>(SampleCount++) / Fs));
        ReceiveChain::DoDSP(Block1, Block2, N);
        EXPECT_FALSE(ReceiveChain::SamLocked());
        EXPECT_FALSE(LockShown);
        EXPECT_FLOAT_EQ(ReceiveChain::SamCarrierFrequency(), 12000.0f);
    }
    EXPECT_EQ(ProcessingObjects::CarrierFilterI->FLow, LowBefore);
}

TEST_F(ChainAudioSam, APlayingFileIsDemodulatedUnmixed) {
    ReceiveChain::FilePlayingHook = [] { return true; };
    RunAudio(AmIF(12000.0), 8, 1);
    EXPECT_EQ(ReceiveChain::SamCarrierBin(), 0.0);  // no carrier search ran
    EXPECT_FALSE(ReceiveChain::SamLocked());
}

// USB and LSB through both mixing paths: the quarter-rate mixer when IFCentre is the IF
// offset, the oscillator at RITOffset when a BFO offset moves IFCentre. Each path must pick the
// same IF side for the same mode and LO side.
struct SidebandCase {
    const char* Name;
    bool Oscillator;  // IFCentre moved off the IF offset
    bool HiSide;
};

class ChainAudioSidebands : public ChainFixture, public testing::WithParamInterface<SidebandCase> {
protected:
    // Level of the 1 kHz audio for a tone 1 kHz above (+1) or below (-1) the mixing frequency.
    double Level1k(int32_t Mode, int Side) {
        const SidebandCase c = GetParam();
        HiSideLoFlag = c.HiSide;
        IFCentre = c.Oscillator ? 12100 : 12000;
        RITOffset = 12000;  // the oscillator mixes at RITOffset
        DesignFilters(Mode, false, 200, 3000);
        ProcessingObjects::IFFilter->Active = false;
        AGCOn = false;                         // gain 1000
        PublicVars::OutputAttenuation = 0.1f;  // applied by the levelling and again by AudioLC
        // 100 in, x 1000 x 0.1 below the limiter, x 0.1 again: 1000 out.
        return LevelDb(RunAudio(ToneIF(12000.0 + 1000.0 * Side, 100.0), 10, 4), 1000.0);
    }
};

TEST_P(ChainAudioSidebands, UsbAndLsbTakeOppositeSidesAsTheLoSideSays) {
    const bool HiSide = GetParam().HiSide;
    // USB demodulates with Upper = not HiSideLoFlag, which passes the IF side above the mixing
    // frequency when the LO is on the high side.
    const int UsbSide = HiSide ? +1 : -1;
    const double UsbWanted = Level1k(USB, UsbSide), UsbOther = Level1k(USB, -UsbSide);
    const double LsbWanted = Level1k(LSB, -UsbSide), LsbOther = Level1k(LSB, UsbSide);
    EXPECT_GT(UsbWanted, 20.0 * std::log10(500.0));
    EXPECT_GT(LsbWanted, 20.0 * std::log10(500.0));
    EXPECT_LE(UsbOther, UsbWanted - 40.0);
    EXPECT_LE(LsbOther, LsbWanted - 40.0);
}

INSTANTIATE_TEST_SUITE_P(Paths, ChainAudioSidebands,
                         testing::Values(SidebandCase{"MixerHighSide", false, true},
                                         SidebandCase{"MixerLowSide", false, false},
                                         SidebandCase{"OscillatorHighSide", true, true},
                                         SidebandCase{"OscillatorLowSide", true, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The unmixed modes demodulate the IF as it comes: AM by the Hilbert pair, AM1 by the
// magnitude of the signal with itself, BC by its running RMS, FM by the zero-crossing rate.
struct ModeCase {
    const char* Name;
    int32_t DemodMode;
    double MinSnrDb;
};

class ChainAudioModes : public ChainFixture, public testing::WithParamInterface<ModeCase> {};

TEST_P(ChainAudioModes, GiveTheModulatingTone) {
    const ModeCase c = GetParam();
    DesignFilters(c.DemodMode, false, 100, 4500);
    ProcessingObjects::IFFilter->Active = true;
    RealSignal In = AmIF(12000.0);
    if (c.DemodMode == FM)
        In = [](double t) { return 6000.0 * std::cos(2.0 * Pi * 12000.0 * t + 3.0 * std::sin(2.0 * Pi * 1000.0 * t)); };
    const std::vector<float> Audio = RunAudio(In, 12, 6);
    EXPECT_GE(ToneSnrDb(Audio, 1000.0), c.MinSnrDb);
}

// Each comes within a few dB of its ideal.
INSTANTIATE_TEST_SUITE_P(Modes, ChainAudioModes,
                         testing::Values(ModeCase{"AM", AM, 30.0}, ModeCase{"AM1", AM1, 20.0},
                                         ModeCase{"BC", BC, 25.0}, ModeCase{"FM", FM, 20.0}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ChainFixture, AudioPassHandsOnTheFilteredIF) {
    DesignFilters(Pass, false, 100, 4500);
    ProcessingObjects::IFFilter->Active = true;  // 7000 .. 17000 Hz
    AGCOn = false;
    PublicVars::OutputAttenuation = 0.1f;
    // Gain 1000, then 0.1 twice: the IF tone of 1500 comes out near 15000.
    const RealSignal Loud = [](double t) {
        return 1500.0 * std::cos(2.0 * Pi * 12500.0 * t) + 1500.0 * std::cos(2.0 * Pi * 3000.0 * t);
    };
    const std::vector<float> Audio = RunAudio(Loud, 8, 3);
    EXPECT_GT(LevelDb(Audio, 12500.0), 20.0 * std::log10(1000.0));
    EXPECT_LE(LevelDb(Audio, 3000.0), LevelDb(Audio, 12500.0) - 40.0);
}

}  // namespace

namespace {

using namespace chaintest;

// With the numeric library gone every library step fails. A product run skips the failing
// steps quietly; a development run ends the pass at the first one, stops the sound and says
// which step failed.
TEST_F(ChainFixture, DevelopmentRunEndsThePassAtTheFirstFailingStep) {
    DesignFilters(AM, false, 100, 4500);
    RunAudio([](double) { return 0.0; }, 1, 1);  // the chain's objects set up
    std::vector<std::string> Prompts;
    ui::SetMsgBoxResponder([&](const ui::MsgBoxRequest& R) {
        Prompts.push_back(R.Prompt);
        return static_cast<int>(ui::vbOK);
    });
    Orvik::UnloadDspLibrary();
    std::filesystem::remove(Dir.Path() / "libOrvik.so");
    for (const bool Development : {false, true}) {
        SCOPED_TRACE(Development);
        RunningInIDE = Development;
        Prompts.clear();
        std::fill(Block1.begin(), Block1.end(), int16_t{1234});
        ReceiveChain::DoDSP(Block1, Block2, PublicConstants::BlockSize);
        EXPECT_FALSE(DspBusy);
        EXPECT_EQ(Block1[0], 1234);  // nothing could be converted back
        if (Development) {
            ASSERT_EQ(Prompts.size(), 1u);
            EXPECT_EQ(Prompts[0], "Error in DoDSP, ErrNo=453,ErrDesc=Specified DLL function not found,Line=2\n"
                                  "Soundcard stopped");
        } else {
            EXPECT_TRUE(Prompts.empty());
        }
    }
    RunningInIDE = false;
    ui::SetMsgBoxResponder({});
}

}  // namespace
