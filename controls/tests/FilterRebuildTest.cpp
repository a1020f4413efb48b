// The filter rebuild: each filter's edges, phase and switch for every mode, IF filter mode and
// input kind; the real designs' responses in key cases; the busy guard, the waits on the
// receive chain and the deferral when the chain cannot finish; the tables it reads; the
// analyser hand-off.
#include "controls/FilterRebuild.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "frame/tests/StartupObjectsFixture.h"
#include "frame/FiltersChanged.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Pump.h"
#include "spectrum/clsSpectrumAnalyser.h"
#include "tests/support/Signal.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ProcessingObjects;

std::unique_ptr<clsFFTFilter>* const AllFilters[] = {
    &AudioFilter,    &AudioFilter2,   &DynamicFilter,      &LMSFilter,      &IFFilter,
    &IFFilterCopy,   &HilbertFilter0, &HilbertFilter1,     &CarrierNotchFilter, &CarrierFilterI,
    &CarrierFilterQ, &IQAMFilterI,    &IQAMFilterQ,        &WideFilterI,    &WideFilterQ,
    &SSBFilterI,     &SSBFilterQ,     &NotchFilter,        &NotchFilter2};

// Mode "&AM" with preset 0, as selecting them leaves it: the mode's filters switched, the
// edges, width and dynamic filter edges from the preset.
void SelectStartingMode() {
    CurDemodMode = 0;
    CurFilterMode = 0;
    const FilterPreset& Preset = FilterPresets[0];
    CurFilterLo = Preset.Lo;
    CurFilterHi = Preset.Hi;
    CurFilterWidth = CurFilterHi - CurFilterLo;
    for (auto* Filter : {&AudioFilter, &HilbertFilter0, &HilbertFilter1})
        if (*Filter) (*Filter)->Active = true;
    for (auto* Filter : {&SSBFilterI, &SSBFilterQ})
        if (*Filter) (*Filter)->Active = false;
    if (auto& Dynamic = DynamicFilter) {
        Dynamic->FLow = static_cast<int32_t>(std::nearbyint(CurFilterLo + 0.1 * CurFilterWidth));
        Dynamic->FHigh = static_cast<int32_t>(std::nearbyint(CurFilterHi - 0.1 * CurFilterWidth));
    }
}

// The processing objects as start-up leaves them, the tables filled, mode "&AM" with preset
// 0; every shared variable the rebuild reads is put back afterwards.
class FilterRebuildTest : public frametest::StartupObjects {
protected:
    void SetUp() override {
        StartupObjects::SetUp();
        if (HasFatalFailure()) return;
        CreateProcessingObjects();
        FilterRebuild::InitFilterTables();
        SelectStartingMode();
    }
    void TearDown() override {
        PublicVars::MakeFiltersHook = nullptr;
        ReceiverRunning = false;
        PublicVars::SetFiltersChanged(false);
        SpectrumAnalyser = nullptr;
        DspBusy = false;
        FilterRebuild::DspBusyWaitLimit = std::chrono::milliseconds(1000);
        CurDemodMode = CurFilterMode = CurFilterLo = CurFilterHi = CurFilterWidth = CurIFFilterMode = 0;
        IFCentre = 12000;
        IQInput = false;
        IQSelectUpper = false;
        HiSideLoFlag = true;
        IFFilterTable = {};
        FilterPresets = {};
        StartupObjects::TearDown();
    }

    static std::vector<float> Kernel(const clsFFTFilter& F) {
        std::vector<float> Taps(static_cast<size_t>(F.Points), 0.0f);
        EXPECT_TRUE(F.GetFilterCoeffs_T_S(Taps));
        return Taps;
    }
    static double GainDb(const clsFFTFilter& F, double Hz) {
        return testsupport::KernelGainDbAt(Kernel(F), PublicConstants::SampleRate, Hz);
    }

};

// ---- Edges, phases and switches over modes x IF filter modes x input kind ----------------

constexpr int32_t Keep = -1;  // the edges that were there before the rebuild
constexpr int32_t Centre = 12400, AudioLo = 300, AudioHi = 2700;
constexpr int32_t OldIFLo = 1100, OldIFHi = 2200, OldAMLo = 3300, OldAMHi = 4400;

struct EdgeCase {
    int32_t Mode, IFMode;
    bool IQ;
    bool Flag;  // "IQ Upper" with I/Q input, the high-side LO with audio input
    int32_t IFLo, IFHi;  // IFFilter after the rebuild
    int32_t AMLo, AMHi;  // IQAMFilterI after the rebuild
    bool AMQPhase;       // IQAMFilterQ's phase
};

void PrintTo(const EdgeCase& C, std::ostream* Os) {
    *Os << "mode " << C.Mode << " IF mode " << C.IFMode << (C.IQ ? " I/Q" : " audio") << (C.Flag ? " flag" : "");
}

// IF centre 12400, audio filter 300 .. 2700, the start-up IF filter table.
const EdgeCase EdgeCases[] = {
    // "&AM": symmetric unless "Man", which takes the table's Hi above and Lo below.
    {0, 0, false, false, 9700, 15100, 9700, 15100, true},
    {0, 0, true, false, 9700, 15100, 9700, 15100, true},
    {0, 1, false, false, 7900, 16900, 7900, 16900, true},
    {0, 1, true, false, 7900, 16900, 7900, 16900, true},
    {0, 2, false, false, 9700, 15100, 9700, 15100, true},
    {0, 2, true, false, 9700, 15100, 9700, 15100, true},
    // "&USB": "Off" keeps the last edges; otherwise one side of the centre.
    {1, 0, false, false, Keep, Keep, Keep, Keep, true},
    {1, 0, true, false, Keep, Keep, Keep, Keep, true},
    {1, 1, true, false, 9100, 12250, Keep, Keep, true},
    {1, 1, true, true, 12550, 15700, Keep, Keep, true},
    {1, 1, false, true, 12550, 15700, Keep, Keep, true},
    {1, 1, false, false, 9100, 12250, Keep, Keep, true},
    {1, 2, true, false, 9700, 12100, Keep, Keep, true},
    {1, 2, true, true, 12700, 15100, Keep, Keep, true},
    {1, 2, false, true, 12700, 15100, Keep, Keep, true},
    {1, 2, false, false, 9700, 12100, Keep, Keep, true},
    // "&LSB": the other side; the table's Hi 0 / Lo 6000 go through as computed.
    {2, 0, false, false, Keep, Keep, Keep, Keep, true},
    {2, 0, true, false, Keep, Keep, Keep, Keep, true},
    {2, 1, true, false, 18400, 12400, Keep, Keep, true},
    {2, 1, true, true, 12400, 6400, Keep, Keep, true},
    {2, 1, false, true, 12400, 6400, Keep, Keep, true},
    {2, 1, false, false, 18400, 12400, Keep, Keep, true},
    {2, 2, true, false, 12700, 15100, Keep, Keep, true},
    {2, 2, true, true, 9700, 12100, Keep, Keep, true},
    {2, 2, false, true, 9700, 12100, Keep, Keep, true},
    {2, 2, false, false, 12700, 15100, Keep, Keep, true},
    // "&DRM" and "&Pass": symmetric whatever the IF filter mode.
    {3, 0, false, false, 9700, 15100, Keep, Keep, true},
    {3, 0, true, false, 9700, 15100, Keep, Keep, true},
    {3, 1, false, false, 9700, 15100, Keep, Keep, true},
    {3, 1, true, false, 9700, 15100, Keep, Keep, true},
    {3, 2, false, false, 9700, 15100, Keep, Keep, true},
    {3, 2, true, false, 9700, 15100, Keep, Keep, true},
    {8, 0, false, false, 9700, 15100, Keep, Keep, true},
    {8, 0, true, false, 9700, 15100, Keep, Keep, true},
    {8, 1, false, false, 9700, 15100, Keep, Keep, true},
    {8, 1, true, false, 9700, 15100, Keep, Keep, true},
    {8, 2, false, false, 9700, 15100, Keep, Keep, true},
    {8, 2, true, false, 9700, 15100, Keep, Keep, true},
    // "&FM": the AM filters copy the IF band.
    {4, 0, false, false, 9700, 15100, 9700, 15100, true},
    {4, 0, true, false, 9700, 15100, 9700, 15100, true},
    {4, 1, false, false, 2400, 22400, 2400, 22400, true},
    {4, 1, true, false, 2400, 22400, 2400, 22400, true},
    {4, 2, false, false, 9700, 15100, 9700, 15100, true},
    {4, 2, true, false, 9700, 15100, 9700, 15100, true},
    // "&BC": the AM filters keep their edges.
    {5, 0, false, false, 9700, 15100, Keep, Keep, true},
    {5, 0, true, false, 9700, 15100, Keep, Keep, true},
    {5, 1, false, false, 6900, 17900, Keep, Keep, true},
    {5, 1, true, false, 6900, 17900, Keep, Keep, true},
    {5, 2, false, false, 9700, 15100, Keep, Keep, true},
    {5, 2, true, false, 9700, 15100, Keep, Keep, true},
    // "SAM": fixed AM filter bands by input kind.
    {6, 0, false, false, 9700, 15100, 0, 5000, true},
    {6, 0, true, false, 9700, 15100, 10000, 14000, true},
    {6, 1, false, false, 9100, 15700, 0, 5000, true},
    {6, 1, true, false, 9100, 15700, 10000, 14000, true},
    {6, 2, false, false, 9700, 15100, 0, 5000, true},
    {6, 2, true, false, 9700, 15100, 10000, 14000, true},
    // "&AM1": the IF band moved down to baseband, the negative edge raised to 0; Q in phase.
    {7, 0, false, false, 9700, 15100, 0, 2700, false},
    {7, 0, true, false, 9700, 15100, 0, 2700, false},
    {7, 1, false, false, 7900, 16900, 0, 4500, false},
    {7, 1, true, false, 7900, 16900, 0, 4500, false},
    {7, 2, false, false, 9700, 15100, 0, 2700, false},
    {7, 2, true, false, 9700, 15100, 0, 2700, false},
};

class FilterEdges : public FilterRebuildTest, public testing::WithParamInterface<EdgeCase> {};

TEST_P(FilterEdges, EachFilterGetsItsBandAndPhase) {
    const EdgeCase& C = GetParam();
    CurDemodMode = C.Mode;
    CurIFFilterMode = C.IFMode;
    IQInput = C.IQ;
    IQSelectUpper = C.Flag;
    HiSideLoFlag = C.Flag;
    IFCentre = Centre;
    CurFilterLo = AudioLo;
    CurFilterHi = AudioHi;
    // Leftovers the rebuild must overwrite or keep.
    IFFilter->FLow = OldIFLo;
    IFFilter->FHigh = OldIFHi;
    IQAMFilterI->FLow = OldAMLo;
    IQAMFilterI->FHigh = OldAMHi;
    HilbertFilter0->QPhase = true;
    CarrierNotchFilter->BandReject = false;
    IQAMFilterI->QPhase = true;
    SSBFilterI->QPhase = true;
    IFFilterCopy->Active = !C.IQ;
    std::vector<bool> ActiveBefore;
    for (auto* F : AllFilters) ActiveBefore.push_back((*F)->Active);

    FilterRebuild::MakeFilters();

    EXPECT_FALSE(FilterRebuild::Busy());
    const int32_t IFLo = C.IFLo == Keep ? OldIFLo : C.IFLo, IFHi = C.IFHi == Keep ? OldIFHi : C.IFHi;
    EXPECT_EQ(IFFilter->FLow, IFLo);
    EXPECT_EQ(IFFilter->FHigh, IFHi);

    EXPECT_EQ(IFFilterCopy->Active, C.IQ);
    if (C.IQ) {
        EXPECT_EQ(IFFilterCopy->FLow, IFLo);
        EXPECT_EQ(IFFilterCopy->FHigh, IFHi);
        EXPECT_FALSE(IFFilterCopy->QPhase);
    }

    EXPECT_FALSE(HilbertFilter0->QPhase);
    EXPECT_TRUE(HilbertFilter1->QPhase);
    EXPECT_EQ(HilbertFilter0->FLow, C.IQ ? 0 : IFLo);
    EXPECT_EQ(HilbertFilter0->FHigh, C.IQ ? 23999 : IFHi);
    EXPECT_EQ(HilbertFilter1->FLow, HilbertFilter0->FLow);
    EXPECT_EQ(HilbertFilter1->FHigh, HilbertFilter0->FHigh);

    EXPECT_EQ(CarrierNotchFilter->FLow, Centre - 100);
    EXPECT_EQ(CarrierNotchFilter->FHigh, Centre + 100);
    EXPECT_TRUE(CarrierNotchFilter->BandReject);
    EXPECT_FALSE(CarrierNotchFilter->QPhase);

    EXPECT_EQ(IQAMFilterI->FLow, C.AMLo == Keep ? OldAMLo : C.AMLo);
    EXPECT_EQ(IQAMFilterI->FHigh, C.AMHi == Keep ? OldAMHi : C.AMHi);
    EXPECT_FALSE(IQAMFilterI->QPhase);
    EXPECT_EQ(IQAMFilterQ->FLow, IQAMFilterI->FLow);
    EXPECT_EQ(IQAMFilterQ->FHigh, IQAMFilterI->FHigh);
    EXPECT_EQ(IQAMFilterQ->QPhase, C.AMQPhase);

    for (auto* F : {&AudioFilter, &SSBFilterI, &SSBFilterQ}) {
        EXPECT_EQ((*F)->FLow, AudioLo);
        EXPECT_EQ((*F)->FHigh, AudioHi);
    }
    EXPECT_FALSE(SSBFilterI->QPhase);
    EXPECT_TRUE(SSBFilterQ->QPhase);

    // LMSFilter is off at start-up: not redesigned.
    EXPECT_EQ(LMSFilter->FLow, 0);
    EXPECT_EQ(LMSFilter->FHigh, 6000);

    // Only IFFilterCopy's switch follows the rebuild.
    for (size_t I = 0; I < std::size(AllFilters); ++I) {
        if (AllFilters[I] != &IFFilterCopy) {
            EXPECT_EQ((*AllFilters[I])->Active, ActiveBefore[I]) << "filter " << I;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ModesByIFModeByInput, FilterEdges, testing::ValuesIn(EdgeCases));

// A tracked IF filter follows the audio edges from one rebuild to the next, around the
// current IF centre.
TEST_F(FilterRebuildTest, SecondRebuildFollowsNewEdgesAndCentre) {
    CurDemodMode = 1;
    CurIFFilterMode = 2;
    IQInput = true;
    CurFilterLo = 200;
    CurFilterHi = 2800;
    FilterRebuild::MakeFilters();
    EXPECT_EQ(IFFilter->FLow, 12000 - 2800);
    IFCentre = 11000;
    CurFilterHi = 3100;
    FilterRebuild::MakeFilters();
    EXPECT_EQ(IFFilter->FLow, 11000 - 3100);
    EXPECT_EQ(IFFilter->FHigh, 11000 - 200);
    EXPECT_EQ(CarrierNotchFilter->FLow, 10900);
    EXPECT_EQ(AudioFilter->FHigh, 3100);
}

// The manual IF filter reads the current record, edited by the IF edge readouts.
TEST_F(FilterRebuildTest, ManualModeReadsTheEditedRecord) {
    CurDemodMode = 0;
    CurIFFilterMode = 1;
    IFFilterTable[1][0].Hi = 3000;
    IFFilterTable[1][0].Lo = 2000;
    FilterRebuild::MakeFilters();
    EXPECT_EQ(IFFilter->FLow, 10000);
    EXPECT_EQ(IFFilter->FHigh, 15000);
}

// ---- Responses of the real designs ---------------------------------------------------------

TEST_F(FilterRebuildTest, IFFilterPassesItsBandAndRejectsOutside) {
    struct Case {
        int32_t Mode, IFMode;
        bool IQ;
        double InHz, OutHz;
    };
    // "&AM" at 7000 .. 17000; "&USB" with I/Q input below the centre, 8700 .. 11850.
    for (const Case& C : {Case{0, 0, false, 12000.0, 3000.0}, Case{0, 0, false, 16000.0, 20000.0},
                          Case{1, 1, true, 10300.0, 13800.0}, Case{1, 1, true, 10300.0, 7000.0}}) {
        SCOPED_TRACE(testing::Message() << "mode " << C.Mode << " in " << C.InHz << " out " << C.OutHz);
        CurDemodMode = C.Mode;
        CurIFFilterMode = C.IFMode;
        IQInput = C.IQ;
        FilterRebuild::MakeFilters();
        const double In = GainDb(*IFFilter, C.InHz), Out = GainDb(*IFFilter, C.OutHz);
        EXPECT_NEAR(In, 0.0, 1.0);
        EXPECT_LT(Out - In, -40.0);
    }
}

// "&LSB" in "Man": the table's Hi 0 / Lo 6000 hand the IF filter its edges in reverse order,
// and the design still passes the 6 kHz on the sideband's side of the centre.
TEST_F(FilterRebuildTest, ManualLSBPassesItsSide) {
    CurDemodMode = 2;
    CurIFFilterMode = 1;
    for (bool Upper : {false, true}) {
        IQInput = true;
        IQSelectUpper = Upper;
        FilterRebuild::MakeFilters();
        const double Side = Upper ? -1.0 : 1.0;  // above the centre unless "IQ Upper"
        for (double Offset : {1000.0, 3000.0, 5000.0}) {
            EXPECT_NEAR(GainDb(*IFFilter, 12000.0 + Side * Offset), 0.0, 1.0) << Upper << " " << Offset;
            EXPECT_LT(GainDb(*IFFilter, 12000.0 - Side * Offset), -40.0) << Upper << " " << Offset;
        }
    }
}

// The designed filter at work on blocks of a tone: in band it comes through, out of band not.
TEST_F(FilterRebuildTest, IFFilterFiltersBlocks) {
    FilterRebuild::MakeFilters();  // "&AM", 7000 .. 17000
    const size_t N = static_cast<size_t>(PublicConstants::BlockSize);
    for (const auto& [Hz, Passes] : {std::pair{11000.0, true}, std::pair{2500.0, false}}) {
        clsFFTFilter& F = *IFFilter;
        ASSERT_TRUE(F.init(PublicConstants::BlockSize));  // a fresh tail for each tone
        ASSERT_TRUE(F.MakeFilter());
        testsupport::ToneSource Tone(Hz, PublicConstants::SampleRate);
        std::vector<float> Block(2 * N);
        for (int B = 0; B < 4; ++B) {
            Tone.Fill(std::span(Block).first(N));
            ASSERT_TRUE(F.Filter_FFT_S_1(Block));
        }
        const double Level = testsupport::PowerDbAt(std::span(Block).first(N), PublicConstants::SampleRate, Hz);
        if (Passes) {
            EXPECT_NEAR(Level, 0.0, 1.0) << Hz;
        } else {
            EXPECT_LT(Level, -40.0) << Hz;
        }
    }
}

// The sideband separator: HilbertFilter1 lags HilbertFilter0 by 90 degrees at equal gain
// across its band, for I/Q input (the whole band) and audio input (the IF band).
TEST_F(FilterRebuildTest, HilbertPairIsInQuadrature) {
    struct Case {
        bool IQ;
        std::vector<double> Hz;
    };
    for (const Case& C : {Case{true, {500.0, 6000.0, 12000.0, 18000.0, 23000.0}}, Case{false, {8000.0, 12000.0, 16000.0}}}) {
        IQInput = C.IQ;
        FilterRebuild::MakeFilters();
        const std::vector<float> K0 = Kernel(*HilbertFilter0), K1 = Kernel(*HilbertFilter1);
        for (double Hz : C.Hz) {
            SCOPED_TRACE(testing::Message() << (C.IQ ? "I/Q " : "audio ") << Hz << " Hz");
            const std::complex<double> R0 = testsupport::KernelResponseAt(K0, PublicConstants::SampleRate, Hz);
            const std::complex<double> R1 = testsupport::KernelResponseAt(K1, PublicConstants::SampleRate, Hz);
            EXPECT_NEAR(20.0 * std::log10(std::abs(R1) / std::abs(R0)), 0.0, 0.5);
            const double Degrees = std::arg(R1 / R0) * 180.0 / std::numbers::pi;
            EXPECT_NEAR(std::abs(Degrees), 90.0, 2.0);
        }
    }
}

TEST_F(FilterRebuildTest, CarrierNotchRejectsTheIFCentre) {
    for (int32_t C : {12000, 13500}) {
        IFCentre = C;
        FilterRebuild::MakeFilters();
        const double Pass = GainDb(*CarrierNotchFilter, C + 2000.0);
        EXPECT_NEAR(Pass, 0.0, 1.0) << C;
        EXPECT_LT(GainDb(*CarrierNotchFilter, C) - Pass, -40.0) << C;
    }
}

// "&AM1": both AM filters become the same baseband low-pass, in phase.
TEST_F(FilterRebuildTest, AM1FiltersAreAnInPhaseLowPass) {
    CurDemodMode = 7;
    FilterRebuild::MakeFilters();  // audio filter 50 .. 5000
    const double Pass = GainDb(*IQAMFilterI, 1000.0);
    EXPECT_NEAR(Pass, 0.0, 1.0);
    EXPECT_LT(GainDb(*IQAMFilterI, 9000.0) - Pass, -40.0);
    EXPECT_EQ(Kernel(*IQAMFilterI), Kernel(*IQAMFilterQ));
}

// ---- Filters redesigned only while switched on ---------------------------------------------

TEST_F(FilterRebuildTest, LMSAndSecondAudioFilterFollowOnlyWhileOn) {
    struct Case {
        bool Active, Initialised, Follows;
    };
    for (const Case& C : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "active " << C.Active << " initialised " << C.Initialised);
        LMSFilter->FLow = 0;
        LMSFilter->FHigh = 6000;
        LMSFilter->Active = C.Active;
        LMSFilter->IsInitialised = C.Initialised;
        AudioFilter2->FLow = 100;
        AudioFilter2->FHigh = 4500;
        AudioFilter2->Active = C.Active;
        CurFilterLo = 250;
        CurFilterHi = 3250;
        FilterRebuild::MakeFilters();
        EXPECT_EQ(LMSFilter->FLow, C.Follows ? 250 : 0);
        EXPECT_EQ(LMSFilter->FHigh, C.Follows ? 3250 : 6000);
        EXPECT_EQ(AudioFilter2->FLow, C.Active ? 250 : 100);
        EXPECT_EQ(AudioFilter2->FHigh, C.Active ? 3250 : 4500);
        EXPECT_EQ(LMSFilter->Active, C.Active);
    }
}

// ---- Busy guard, waits and deferral --------------------------------------------------------

TEST_F(FilterRebuildTest, WaitsWhileTheChainIsBusy) {
    DspBusy = true;
    CurFilterHi = 3000;
    QTimer::singleShot(30, [] { DspBusy = false; });
    FilterRebuild::MakeFilters();
    EXPECT_FALSE(DspBusy);
    EXPECT_EQ(AudioFilter->FHigh, 3000);
    EXPECT_EQ(SSBFilterQ->FHigh, 3000);
    EXPECT_FALSE(PublicVars::FiltersChanged());
    EXPECT_FALSE(FilterRebuild::Busy());
}

// After the last design the rebuild pumps once (a block may run there) and then waits for
// that block before it hands the IF filter's taps over.
TEST_F(FilterRebuildTest, PumpsAfterTheLastDesignAndWaitsBeforeTheHandOff) {
    FilterRebuild::MakeFilters();
    const std::span<const float> First = FilterRebuild::IFFilterCoeffs();
    const std::vector<float> Before(First.begin(), First.end());
    CurFilterHi = 3000;
    bool Pumped = false;
    int32_t SSBQHighAtPump = 0;
    std::vector<float> CoeffsAtPump;
    QTimer::singleShot(0, [&] {
        Pumped = true;
        SSBQHighAtPump = SSBFilterQ->FHigh;
        const std::span<const float> C = FilterRebuild::IFFilterCoeffs();
        CoeffsAtPump.assign(C.begin(), C.end());
        DspBusy = true;  // a block starts here and ends a little later
        QTimer::singleShot(30, [] { DspBusy = false; });
    });
    FilterRebuild::MakeFilters();
    ASSERT_TRUE(Pumped);
    EXPECT_EQ(SSBQHighAtPump, 3000);
    EXPECT_EQ(CoeffsAtPump, Before);
    EXPECT_FALSE(DspBusy);
    EXPECT_FALSE(PublicVars::FiltersChanged());
    const std::span<const float> After = FilterRebuild::IFFilterCoeffs();
    const std::vector<float> Taps = Kernel(*IFFilter);
    EXPECT_TRUE(std::equal(Taps.begin(), Taps.end(), After.begin()));
    EXPECT_FALSE(std::equal(After.begin(), After.end(), Before.begin(), Before.end()));
}

// A call made from inside the wait (a pumped handler) returns at once and leaves the busy
// flag to the running rebuild, which then uses the values set in the meantime.
TEST_F(FilterRebuildTest, NestedCallReturnsAtOnce) {
    DspBusy = true;
    const int32_t AudioHighBefore = AudioFilter->FHigh;
    bool Nested = false, BusyAfterNested = false;
    int32_t AudioHighAfterNested = 0;
    QTimer::singleShot(10, [&] {
        CurFilterHi = 3000;
        FilterRebuild::MakeFilters();
        Nested = true;
        BusyAfterNested = FilterRebuild::Busy();
        AudioHighAfterNested = AudioFilter->FHigh;
        DspBusy = false;
    });
    FilterRebuild::MakeFilters();
    ASSERT_TRUE(Nested);
    EXPECT_TRUE(BusyAfterNested);
    EXPECT_EQ(AudioHighAfterNested, AudioHighBefore);
    EXPECT_EQ(AudioFilter->FHigh, 3000);
    EXPECT_FALSE(FilterRebuild::Busy());
}

// Called from inside a block (the chain holds DspBusy below us): no spinning for ever, no
// filter touched, and the flag left for the statistics timer; the next call rebuilds.
TEST_F(FilterRebuildTest, DefersWhenTheChainCannotFinish) {
    FilterRebuild::DspBusyWaitLimit = std::chrono::milliseconds(50);
    for (bool Running : {true, false}) {
        SCOPED_TRACE(Running ? "receiver on" : "receiver off");
        int HookCalls = 0;
        PublicVars::MakeFiltersHook = [&HookCalls] {
            ++HookCalls;
            FilterRebuild::MakeFilters();
        };
        ReceiverRunning = true;
        PublicVars::SetFiltersChanged(false);
        ReceiverRunning = Running;
        const int32_t IFLowBefore = IFFilter->FLow, AudioHighBefore = AudioFilter->FHigh;
        CurFilterHi = AudioHighBefore + 500;
        DspBusy = true;
        FilterRebuild::MakeFilters();
        EXPECT_TRUE(PublicVars::FiltersChanged());
        EXPECT_FALSE(FilterRebuild::Busy());
        EXPECT_EQ(IFFilter->FLow, IFLowBefore);
        EXPECT_EQ(AudioFilter->FHigh, AudioHighBefore);
        // With the receiver off the setter's own rebuild found us busy.
        EXPECT_EQ(HookCalls, Running ? 0 : 1);

        DspBusy = false;
        PublicVars::MakeFiltersHook = nullptr;
        FilterRebuild::MakeFilters();
        EXPECT_EQ(AudioFilter->FHigh, AudioHighBefore + 500);
    }
}

// ---- Failures end the rebuild quietly -------------------------------------------------------

TEST_F(FilterRebuildTest, MissingFilterEndsTheRebuild) {
    FilterRebuild::MakeFilters();
    const std::span<const float> Handed = FilterRebuild::IFFilterCoeffs();
    const std::vector<float> HandedBefore(Handed.begin(), Handed.end());
    CurFilterLo = 400;
    CurFilterHi = 2400;
    SSBFilterI.reset();
    FilterRebuild::MakeFilters();
    EXPECT_FALSE(FilterRebuild::Busy());
    EXPECT_EQ(IFFilter->FHigh, 12000 + 2400);  // before the gap: rebuilt
    EXPECT_EQ(AudioFilter->FHigh, 2400);
    EXPECT_EQ(SSBFilterQ->FHigh, 5000);        // after it: as it was
    const std::span<const float> After = FilterRebuild::IFFilterCoeffs();
    EXPECT_TRUE(std::equal(After.begin(), After.end(), HandedBefore.begin(), HandedBefore.end()));
}

// A mode without a placement leaves the IF filter's edges and builds the rest.
TEST_F(FilterRebuildTest, UnknownModeKeepsTheIFEdges) {
    for (int32_t IFMode : {0, 1, 2}) {
        CurIFFilterMode = IFMode;
        CurDemodMode = 9;
        IFFilter->FLow = 7500;
        IFFilter->FHigh = 16500;
        FilterRebuild::MakeFilters();
        EXPECT_EQ(IFFilter->FLow, 7500) << IFMode;
        EXPECT_EQ(IFFilter->FHigh, 16500) << IFMode;
        EXPECT_TRUE(CarrierNotchFilter->BandReject);
        EXPECT_EQ(AudioFilter->FHigh, 5000);
    }
}

// ---- Analyser hand-off ----------------------------------------------------------------------

TEST_F(FilterRebuildTest, HandsTheIFFilterTapsOver) {
    clsSpectrumAnalyser Analyser;
    for (clsSpectrumAnalyser* A : {static_cast<clsSpectrumAnalyser*>(nullptr), &Analyser}) {
        SpectrumAnalyser = A;
        CurFilterHi = A ? 4000 : 3000;
        FilterRebuild::MakeFilters();
        const std::span<const float> Coeffs = FilterRebuild::IFFilterCoeffs();
        ASSERT_EQ(Coeffs.size(), static_cast<size_t>(PublicConstants::BlockSize) + 1);
        const std::vector<float> Taps = Kernel(*IFFilter);
        EXPECT_TRUE(std::equal(Taps.begin(), Taps.end(), Coeffs.begin()));
        EXPECT_EQ(Coeffs.back(), 0.0f);
    }
}

// ---- Tables and starting state --------------------------------------------------------------

TEST_F(FilterRebuildTest, TablesHoldTheirStartValues) {
    const int32_t Man[9][2] = {{4500, 4500}, {3300, 150}, {0, 6000},     {5500, 5500}, {10000, 10000},
                               {5500, 5500}, {3300, 3300}, {4500, 4500}, {0, 0}};
    for (size_t Mode = 0; Mode < 9; ++Mode) {
        SCOPED_TRACE(Mode);
        const int32_t TrackLo = Mode == 6 ? 150 : Man[Mode][1];
        const IFFilterSetting& Off = IFFilterTable[0][Mode];
        EXPECT_EQ(Off.DefHi | Off.DefLo | Off.Hi | Off.Lo, 0);
        const IFFilterSetting& M = IFFilterTable[1][Mode];
        EXPECT_EQ(M.DefHi, Man[Mode][0]);
        EXPECT_EQ(M.DefLo, Man[Mode][1]);
        EXPECT_EQ(M.Hi, M.DefHi);
        EXPECT_EQ(M.Lo, M.DefLo);
        const IFFilterSetting& T = IFFilterTable[2][Mode];
        EXPECT_EQ(T.DefHi, Man[Mode][0]);
        EXPECT_EQ(T.DefLo, TrackLo);
        EXPECT_EQ(T.Hi, T.DefHi);
        EXPECT_EQ(T.Lo, T.DefLo);
    }
    const int32_t Presets[5][2] = {{5000, 50}, {600, 200}, {2300, 150}, {3300, 150}, {4000, 150}};
    for (size_t I = 0; I < 5; ++I) {
        SCOPED_TRACE(I);
        const FilterPreset& P = FilterPresets[I];
        EXPECT_EQ(P.DefHi, Presets[I][0]);
        EXPECT_EQ(P.DefLo, Presets[I][1]);
        EXPECT_EQ(P.Hi, P.DefHi);
        EXPECT_EQ(P.Lo, P.DefLo);
        EXPECT_EQ(P.MusicSavedLo, P.DefLo);
        EXPECT_FALSE(P.Music);
    }
    EXPECT_STREQ(FilterRebuild::FilterPresetTexts[1].Caption, "400 Hz");
    EXPECT_STREQ(FilterRebuild::FilterPresetTexts[4].ToolTip, "AM Talk Radio");
}

// The main window's start: tables, "&AM" with preset 0, then a rebuild gives an audio filter
// of 50 .. 5000 Hz that passes speech.
TEST_F(FilterRebuildTest, StartingStateGivesAUsableAudioFilter) {
    EXPECT_EQ(CurDemodMode, 0);
    EXPECT_EQ(CurFilterMode, 0);
    EXPECT_EQ(CurFilterLo, 50);
    EXPECT_EQ(CurFilterHi, 5000);
    EXPECT_EQ(CurFilterWidth, 4950);
    EXPECT_TRUE(AudioFilter->Active);
    EXPECT_TRUE(HilbertFilter0->Active);
    EXPECT_TRUE(HilbertFilter1->Active);
    EXPECT_FALSE(SSBFilterI->Active);
    EXPECT_FALSE(SSBFilterQ->Active);
    EXPECT_EQ(DynamicFilter->FLow, 545);
    EXPECT_EQ(DynamicFilter->FHigh, 4505);
    FilterRebuild::MakeFilters();
    EXPECT_EQ(AudioFilter->FLow, 50);
    EXPECT_EQ(AudioFilter->FHigh, 5000);
    EXPECT_NEAR(GainDb(*AudioFilter, 1000.0), 0.0, 1.0);
    EXPECT_LT(GainDb(*AudioFilter, 9000.0), -40.0);
}

}  // namespace
