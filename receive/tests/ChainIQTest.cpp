// The I/Q receive chain end to end: generated I/Q blocks through the real filter designs,
// demodulators and levelling, for every mode; the image rejection with and without the card's
// I/Q correction; the choice of the I/Q half; the LO-side rule of a fixed-LO receiver; one
// levelling per block; the busy flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>

#include "hardware/ReceiverObjects.h"
#include "receive/tests/ChainFixture.h"

namespace {

using namespace chaintest;

// With the default high-side LO the tuned frequency lies 12 kHz below the LO: a signal Hz
// above the tuned frequency is at Hz - 12000 on the complex baseband.
constexpr double Tuned = -12000.0;

IQSignal AmSignal(double Carrier, double Depth, double CnrDb, uint32_t Seed) {
    // Noise in 6 kHz is CnrDb below the carrier power A^2; the complex noise spreads over 48 kHz.
    const double A = 6000.0;
    const double Sigma = A * std::sqrt(std::pow(10.0, -CnrDb / 10.0) * Fs / 6000.0 / 2.0);
    auto Gen = std::make_shared<std::mt19937>(Seed);
    auto Dist = std::make_shared<std::normal_distribution<double>>(0.0, Sigma);
    return [=](double t) {
        const double Env = A * (1.0 + Depth * std::cos(2.0 * Pi * 1000.0 * t));
        return std::polar(Env, 2.0 * Pi * Carrier * t) + std::complex<double>((*Dist)(*Gen), (*Dist)(*Gen));
    };
}

IQSignal FmSignal(double Carrier, double DeviationHz) {
    return [=](double t) {
        const double Phase = 2.0 * Pi * Carrier * t + DeviationHz / 1000.0 * std::sin(2.0 * Pi * 1000.0 * t);
        return std::polar(6000.0, Phase);
    };
}

struct ModeCase {
    const char* Name;
    int32_t DemodMode;
    bool IFFilterOn;
    int32_t FilterLo, FilterHi;
    bool Fm;           // frequency-modulated input, else AM at 50 % with 50 dB CNR in 6 kHz
    double MinSnrDb;   // of the 1 kHz tone in the audio
};

class ChainIQModes : public ChainFixture, public testing::WithParamInterface<ModeCase> {};

TEST_P(ChainIQModes, GivesTheModulatingTone) {
    const ModeCase c = GetParam();
    DesignFilters(c.DemodMode, true, c.FilterLo, c.FilterHi);
    ProcessingObjects::IFFilter->Active = c.IFFilterOn;
    const IQSignal In = c.Fm ? FmSignal(Tuned, 3000.0) : AmSignal(Tuned, 0.5, 50.0, 7);
    const std::vector<float> Audio = RunIQ(In, 14, 6);
    EXPECT_GE(ToneSnrDb(Audio, 1000.0), c.MinSnrDb);
    EXPECT_GT(LevelDb(Audio, 1000.0), 20.0 * std::log10(1000.0));  // well above the 16-bit floor
    EXPECT_FALSE(DspBusy);
}

// AM: the required 30 dB. The others: the same signal demodulated with their own detectors;
// the tolerances leave a few dB below what they reach. FM: 3 kHz deviation.
// (SAM is offered only for plain audio input.)
INSTANTIATE_TEST_SUITE_P(Modes, ChainIQModes,
                         testing::Values(ModeCase{"AM", AM, true, 100, 4500, false, 30.0},
                                         ModeCase{"AMWithoutIFFilter", AM, false, 100, 4500, false, 30.0},
                                         ModeCase{"AM1", AM1, true, 100, 4500, false, 30.0},
                                         // The IF filter on: BC's detector runs it too.
                                         ModeCase{"BC", BC, true, 100, 4500, false, 25.0},
                                         ModeCase{"FM", FM, true, 100, 4500, true, 20.0}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A tone 1 kHz above (or below) the tuned frequency, demodulated in the wanted sideband and in
// the other one, with the IF filter of each mode on and a fixed gain, so levels compare.
struct SidebandCase {
    const char* Name;
    double OffsetHz;
    int32_t Wanted, Other;
};

class ChainIQSidebands : public ChainFixture, public testing::WithParamInterface<SidebandCase> {
protected:
    double Level1k(int32_t Mode, double OffsetHz) {
        DesignFilters(Mode, true, 200, 3000);
        ProcessingObjects::IFFilter->Active = true;
        AGCOn = false;                             // gain 1000
        PublicVars::OutputAttenuation = 0.001f;    // net gain 1, below the limiter
        return LevelDb(RunIQ(IQTone(Tuned + OffsetHz, 4000.0), 10, 4), 1000.0);
    }
};

TEST_P(ChainIQSidebands, WantedSideGivesOneKilohertzOtherSideIsFortyDbDown) {
    const SidebandCase c = GetParam();
    const double Wanted = Level1k(c.Wanted, c.OffsetHz);
    const double Other = Level1k(c.Other, c.OffsetHz);
    // The wanted side: the input tone of 4000 comes out near 8000 (image rejection adds I and Q).
    EXPECT_GT(Wanted, 20.0 * std::log10(4000.0));
    EXPECT_LE(Other, Wanted - 40.0);
}

INSTANTIATE_TEST_SUITE_P(Sidebands, ChainIQSidebands,
                         testing::Values(SidebandCase{"AboveInUSB", 1000.0, USB, LSB},
                                         SidebandCase{"BelowInLSB", -1000.0, LSB, USB}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// DRM and Pass hand on the IF signal: image rejection and IF filter applied, no demodulator.
class ChainIQPassThrough : public ChainFixture, public testing::WithParamInterface<int32_t> {};

TEST_P(ChainIQPassThrough, PassesTheFilteredIF) {
    DesignFilters(GetParam(), true, 100, 4500);
    ProcessingObjects::IFFilter->Active = true;  // IFCentre -/+ 5 kHz
    AGCOn = false;
    PublicVars::OutputAttenuation = 0.0005f;
    // Wanted 500 Hz above the tuned frequency (IF 11500); one far outside the IF filter (IF
    // 4000); one on the image side of the LO (the upper half of the I/Q band).
    const IQSignal In = Sum(Sum(IQTone(Tuned + 500.0, 3000.0), IQTone(-4000.0, 3000.0)), IQTone(11500.0, 3000.0));
    const std::vector<float> Audio = RunIQ(In, 10, 4);
    const double Wanted = LevelDb(Audio, 11500.0);
    EXPECT_GT(Wanted, 20.0 * std::log10(1000.0));
    EXPECT_LE(LevelDb(Audio, 4000.0), Wanted - 40.0);
    // The image lands on the wanted IF: measured by removing the wanted tone.
    const std::vector<float> ImageOnly = RunIQ(IQTone(11500.0, 3000.0), 10, 4);
    EXPECT_LE(LevelDb(ImageOnly, 11500.0), Wanted - 40.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ChainIQPassThrough, testing::Values(DRM, Pass),
                         [](const auto& Info) { return Info.param == DRM ? std::string("DRM") : std::string("Pass"); });

// I/Q correction: Q has 2 dB more gain and 5 degrees of phase error. A tone on the image side
// leaks onto the wanted IF; the correction values, as the configuration window's sliders set
// them, suppress the leak.
class ChainIQCorrection : public ChainFixture {
protected:
    static constexpr double GainDb = 2.0, PhaseDeg = 5.0;

    static IQSignal WithError(double Hz) {
        const double g = std::pow(10.0, GainDb / 20.0), Phi = PhaseDeg * Pi / 180.0;
        return [=](double t) {
            const double w = 2.0 * Pi * Hz * t;
            return std::complex<double>(3000.0 * std::cos(w), 3000.0 * g * std::sin(w + Phi));
        };
    }

    // The IF level at 11 kHz for a tone at Hz, through Pass with a fixed gain; the correction
    // values set after the filters were designed.
    enum class Correction { None, Set, SetAndRebuild };
    double IFLevel(double Hz, Correction Corr = Correction::None) {
        DesignFilters(Pass, true, 100, 4500);
        if (Corr != Correction::None) SetCorrection(Corr == Correction::SetAndRebuild);
        AGCOn = false;
        PublicVars::OutputAttenuation = 0.001f;
        return LevelDb(RunIQ(WithError(Hz), 8, 3), 11000.0);
    }

    // The sliders: phase in hundredths of a degree, balance in ten-thousandths; the phase
    // slider also gives HilbertFilter1 the angle and asks for a filter rebuild.
    static void SetCorrection(bool RebuildWithAngle) {
        const double g = std::pow(10.0, GainDb / 20.0), Phi = PhaseDeg * Pi / 180.0;
        const double PhaseSlider = std::nearbyint(-g * std::sin(Phi) * 180.0 / Pi * 100.0);
        const double BalanceSlider = std::nearbyint((1.0 - 1.0 / (g * std::cos(Phi))) * 10000.0);
        SoundcardCorrection = PhaseSlider / 100.0 * Pi / 180.0;
        SoundcardCorrectionAmpBalance = BalanceSlider / 10000.0;
        ProcessingObjects::HilbertFilter1->PhaseAngle = SoundcardCorrection;
        // With the receiver off the rebuild runs at once, before any block clears the angle.
        if (RebuildWithAngle) FilterRebuild::MakeFilters();
    }
};

TEST_F(ChainIQCorrection, ImageIsSuppressedThirtyDbOnceCorrected) {
    const double Wanted = IFLevel(Tuned + 1000.0);
    const double Uncorrected = IFLevel(-Tuned - 1000.0);
    // A 2 dB / 5 degree error leaves the image only about 18 dB down.
    EXPECT_GT(Uncorrected, Wanted - 25.0);
    EXPECT_LE(IFLevel(-Tuned - 1000.0, Correction::Set), Wanted - 30.0);
    // The wanted signal keeps its level, less the 1 dB that Q's excess gain added before.
    EXPECT_NEAR(IFLevel(Tuned + 1000.0, Correction::Set), Wanted, 1.5);
}

TEST_F(ChainIQCorrection, AQuadratureHalfDesignedWithTheAngleDoesNotCorrectTwice) {
    const double Wanted = IFLevel(Tuned + 1000.0);
    // Corrected once the image is over 50 dB down; a second correction in the filter would
    // leave it under 40.
    EXPECT_LE(IFLevel(-Tuned - 1000.0, Correction::SetAndRebuild), Wanted - 50.0);
    EXPECT_EQ(ProcessingObjects::HilbertFilter1->PhaseAngle, 0.0);
}

// One setting of the sliders corrects the card in both halves of the I/Q band: the upper half
// (RITOffset 24000 and more, I and Q exchanged) needs the same image suppression as the lower.
TEST_F(ChainIQCorrection, OneCorrectionServesBothHalves) {
    struct Row { const char* What; int32_t Rit; double WantedHz; };
    const Row Rows[] = {{"lower half", 12000, Tuned + 1000.0}, {"upper half", 24000, 11000.0}};
    for (const Row& r : Rows) {
        SCOPED_TRACE(r.What);
        SoundcardCorrection = 0.0;
        SoundcardCorrectionAmpBalance = 0.0;
        RITOffset = r.Rit;
        const double Wanted = IFLevel(r.WantedHz);
        const double Uncorrected = IFLevel(-r.WantedHz);
        EXPECT_GT(Uncorrected, Wanted - 25.0);
        const double Corrected = IFLevel(-r.WantedHz, Correction::Set);
        EXPECT_LE(Corrected, Wanted - 30.0);
        EXPECT_LT(Corrected, Uncorrected - 10.0);
        EXPECT_NEAR(IFLevel(r.WantedHz, Correction::Set), Wanted, 1.5);
    }
}

// RITOffset at or above half the sample rate selects the upper half of the I/Q band.
TEST_F(ChainFixture, RitOffsetChoosesTheIQHalf) {
    struct Row { int32_t Rit; bool Upper; };
    for (const Row r : {Row{23999, false}, Row{24000, true}}) {
        SCOPED_TRACE(r.Rit);
        ReceiveChain::ResetState();
        RITOffset = r.Rit;
        DesignFilters(Pass, true, 100, 4500);
        AGCOn = false;
        PublicVars::OutputAttenuation = 0.001f;
        const double Lower = LevelDb(RunIQ(IQTone(-11000.0, 3000.0), 6, 2), 11000.0);
        const double UpperHalf = LevelDb(RunIQ(IQTone(11000.0, 3000.0), 6, 2), 11000.0);
        EXPECT_EQ(IQSelectUpper, r.Upper);
        if (r.Upper) {
            EXPECT_GT(UpperHalf, Lower + 40.0);
        } else {
            EXPECT_GT(Lower, UpperHalf + 40.0);
        }
    }
}

// Every block adds exactly one entry to the power history, whichever mode levels it.
TEST_F(ChainFixture, EveryModeLevelsEachBlockOnce) {
    for (int32_t Mode = AM; Mode <= Pass; ++Mode) {
        SCOPED_TRACE(Mode);
        DesignFilters(Mode, true, 100, 4500);
        const int32_t Before = PowerHistoryIndex;
        RunIQ(IQTone(Tuned + 700.0, 2000.0), 3, 1);
        EXPECT_EQ(PowerHistoryIndex, (Before + 3) % 234);
    }
}

// The audio leaves as 16-bit samples that saturate, and a sample that is not a number (here
// from a corrupt phase correction) leaves as silence rather than as an arbitrary value.
TEST_F(ChainFixture, AudioSaturatesAndNaNGivesSilence) {
    DesignFilters(Pass, true, 100, 4500);
    AGCOn = false;
    PublicVars::OutputAttenuation = 100.0f;  // far beyond full scale before the limiter
    std::vector<float> Audio = RunIQ(IQTone(Tuned + 500.0, 8000.0), 4, 1);
    const auto [Lo, Hi] = std::minmax_element(Audio.begin(), Audio.end());
    EXPECT_GE(*Lo, -16384.0f);
    EXPECT_LE(*Hi, 16384.0f);
    EXPECT_GT(*Hi, 16000.0f);
    SoundcardCorrectionAmpBalance = std::numeric_limits<double>::quiet_NaN();
    Audio = RunIQ(IQTone(Tuned + 500.0, 8000.0), 1, 1);
    EXPECT_TRUE(std::all_of(Audio.begin(), Audio.end(), [](float V) { return V == 0.0f; }));
}

// A block shorter than BlockSize is left alone instead of being read past its end.
TEST_F(ChainFixture, ShortBlocksAreLeftAlone) {
    DesignFilters(AM, true, 100, 4500);
    SampleBlock Short(100, 1234), Q(100, 0);
    ReceiveChain::DoDSPIQ(Short, Q, PublicConstants::BlockSize);
    ReceiveChain::DoDSP(Short, Q, PublicConstants::BlockSize);
    EXPECT_EQ(Short, SampleBlock(100, 1234));
    EXPECT_FALSE(DspBusy);
}

// ---- LO-side rule of a receiver with a fixed LO -------------------------------------------

class FixedLo : public clsOscillator {
public:
    Member::Reply<int32_t> BaseFrequency() const override {
        if (!Readable) return Member::Failed();
        return Member::Done(Base);
    }
    int32_t Base = 7000000;
    bool Readable = true;
};

class ChainLoSide : public ChainFixture {
protected:
    void SetUp() override {
        ChainFixture::SetUp();
        if (HasFatalFailure()) return;
        ReceiverObjects::VFO = std::make_unique<clsVFO>();
        ReceiverObjects::VFO->LetRxMaxFreq(30000000);
        ReceiverObjects::VFO->OscType = &Lo;
        VFOControl = false;
        DesignFilters(USB, true, 200, 3000);
    }
    void TearDown() override {
        ReceiverObjects::VFO.reset();
        ChainFixture::TearDown();
    }
    void Block() { ReceiveChain::DoDSPIQ(Block1, Block2, PublicConstants::BlockSize); }
    void Tune(int32_t Hz) { ReceiverObjects::VFO->PresetTunedFrequency(Hz * 10); }
    FixedLo Lo;
};

TEST_F(ChainLoSide, SideFollowsTheTunedFrequencyAcrossTheLo) {
    struct Row { const char* What; int32_t TunedHz; bool HiSide; };
    const Row Rows[] = {{"below the LO", 6990000, true},
                        {"above the LO", 7010000, false},
                        {"onto the LO from above", 7000000, true},
                        {"away again", 7005000, false},
                        {"below again", 6000000, true},
                        {"onto the LO from below", 7000000, false}};
    for (const Row& r : Rows) {
        SCOPED_TRACE(r.What);
        Tune(r.TunedHz);
        ReceiverObjects::VFO->HiSideLo = !r.HiSide;
        Block();
        EXPECT_EQ(ReceiverObjects::VFO->HiSideLo, r.HiSide);
        EXPECT_EQ(ReceiveChain::LastTunedFrequency(), r.TunedHz * 10);
    }
}

TEST_F(ChainLoSide, RuleRunsOnlyAfterARetune) {
    Tune(7010000);
    Block();
    ASSERT_FALSE(ReceiverObjects::VFO->HiSideLo);
    ReceiverObjects::VFO->HiSideLo = true;
    Block();
    EXPECT_TRUE(ReceiverObjects::VFO->HiSideLo);
}

TEST_F(ChainLoSide, AnUnreadableLoCountsAsBelowIt) {
    struct Row { const char* What; bool Readable; int32_t Multiplier; bool Wired; };
    const Row Rows[] = {{"read fails", false, 1, true}, {"multiplier 0", true, 0, true}, {"no oscillator", true, 1, false}};
    int32_t Hz = 7010000;
    for (const Row& r : Rows) {
        SCOPED_TRACE(r.What);
        Lo.Readable = r.Readable;
        ReceiverObjects::VFO->LetOscMultiplier(r.Multiplier);
        ReceiverObjects::VFO->OscType = r.Wired ? &Lo : nullptr;
        ReceiverObjects::VFO->HiSideLo = false;
        Tune(Hz += 1000);  // above the LO, were it readable
        Block();
        EXPECT_TRUE(ReceiverObjects::VFO->HiSideLo);
    }
}

TEST_F(ChainLoSide, ProgramTunedOscillatorIsLeftAlone) {
    VFOControl = true;
    Tune(7010000);
    ReceiverObjects::VFO->HiSideLo = true;
    Block();
    EXPECT_TRUE(ReceiverObjects::VFO->HiSideLo);
}

// ---- The busy flag and the waits on it ----------------------------------------------------

TEST_F(ChainFixture, AWaitReachedFromInsideAPassReturnsInsteadOfSpinning) {
    DesignFilters(SAM, false, 100, 4500);
    int32_t Pumps = 0;
    bool InsideIdle = true, InsideBusy = false, InsidePass = false;
    ReceiveChain::SAMLockHook = [&](bool) {
        InsideBusy = DspBusy;
        InsidePass = ReceiveChain::InPass();
        InsideIdle = ReceiveChain::WaitWhileDspBusy([&] { ++Pumps; });
    };
    RunAudio([](double) { return 0.0; }, 1, 1);
    EXPECT_TRUE(InsideBusy);
    EXPECT_TRUE(InsidePass);
    EXPECT_FALSE(InsideIdle);  // the caller defers
    EXPECT_EQ(Pumps, 1);
    EXPECT_FALSE(DspBusy);
    EXPECT_FALSE(ReceiveChain::InPass());
    EXPECT_TRUE(ReceiveChain::WaitWhileDspBusy([&] { ++Pumps; }));
}

}  // namespace
