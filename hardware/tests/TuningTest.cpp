// The tuning relation, model class by model class: what the digits, the readouts, the receive
// chain, the spectrum's scale and the stored RIT make of one state, and what can be tuned.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "hardware/Tuning.h"

namespace {

constexpr int32_t Span = 24000;  // the sound-card view: half the sample rate

struct RelationCase {
    const char* Name;
    Tuning State;
    int64_t Shown;         // 0.1 Hz
    int32_t RITReadout, IFCentre, RITLine, StoredRIT;
    int64_t ScaleSoundcard, ScalePostDemod;  // Hz, the left edge of a 24 kHz view
    std::optional<double> LO;               // the "LO" readout
};

Tuning Base() {
    Tuning T;
    T.TunedDeci = 70500000;
    T.OscOutDeci = 70620000;
    T.IF = 12000;
    return T;
}

Tuning With(Tuning T, auto Change) {
    Change(T);
    return T;
}

// A station 1 kHz above 7,050,000 Hz is heard at the IF centre's distance from the LO; every
// row's figures follow from the LO, the half and the shifts, not from the code.
const RelationCase Cases[] = {
    {"DDSNoRIT", Base(), 70500000, 0, 12000, 12000, 12000, 7038000, 7038000, 7062000.0},
    {"DDSWithRIT", With(Base(), [](Tuning& T) { T.BFO = 500; T.IFShift = 500; }), 70505000, 500, 11500, 12500, 12500,
     7038000, 7038000, 7062000.0},
    // The LO below: the station lies in the upper half, where a RIT up moves the IF centre up.
    {"DDSLowSideRIT", With(Base(), [](Tuning& T) { T.HiSideLo = false; T.IQUpper = true; T.BFO = 500; T.IFShift = 500; }),
     70505000, 500, 12500, 12500, 12500, 7038000, 7038000, 7062000.0},
    // The plug-in's radio put the LO 6,390 Hz above the one asked for; the chain makes it up.
    {"PluginLOErrorMadeUp",
     With(Base(), [](Tuning& T) { T.LOError = 6390; T.LOCorrection = 6390; T.ReportedLO = 7068390; }), 70500000, 0,
     18390, 5610, 12000, 7044390, 7038000, 7068390.0},
    // 20,000 Hz off, of which the chain makes up 12,000: the post-mixer view keeps the rest.
    {"PluginLOErrorBeyondReach",
     With(Base(), [](Tuning& T) { T.LOError = 20000; T.LOCorrection = 12000; T.ReportedLO = 7082000; }), 70500000, 0,
     24000, 0, 12000, 7058000, 7046000, 7082000.0},
    // On the low side the LO asked for is 7,038,000 Hz and the band lies above it: the radio's
    // LO 6,390 Hz higher lifts the band by as much, and the chain moves as on the high side.
    {"PluginLOErrorLowSide",
     With(Base(), [](Tuning& T) { T.HiSideLo = false; T.LOError = 6390; T.LOCorrection = 6390; T.ReportedLO = 7044390; }),
     70500000, 0, 18390, 5610, 12000, 7044390, 7038000, 7044390.0},
    {"PluginWithoutRadio", With(Base(), [](Tuning& T) { T.RadioAbsent = true; }), 70500000, 0, 12000, 12000, 12000,
     7038000, 7038000, std::nullopt},
    // A fixed LO at 7,055,000 Hz tuned to 7,054,990 Hz: the software oscillator's 11,990 Hz
    // in-band offset is no RIT, and the band stays where the crystal puts it.
    {"FixedLOHighSide",
     With(Base(), [](Tuning& T) {
         T.VFOControl = false;
         T.TunedDeci = 70549900;
         T.BFO = 11990;
         T.FixedLO = 7055000.0;
         T.OscOutDeci = 70669900;
     }),
     70549900, 0, 10, 23990, 12000, 7031000, 7031000, 7066990.0},
    // With the LO on the low side the stations above it are received on the upper half of the
    // band, 6,000 Hz from the LO as the high side's are below it; the views show the band above
    // the LO.
    {"FixedLOLowSide",
     With(Base(), [](Tuning& T) {
         T.VFOControl = false;
         T.HiSideLo = false;
         T.IQUpper = true;
         T.TunedDeci = 70610000;
         T.BFO = -6000;
         T.FixedLO = 7055000.0;
         T.OscOutDeci = 70490000;
     }),
     70610000, 0, 6000, 6000, 12000, 7055000, 7055000, 7049000.0},
    {"FixedLOIFShift",
     With(Base(), [](Tuning& T) {
         T.VFOControl = false;
         T.TunedDeci = 70430000;
         T.IFShift = 300;
         T.FixedLO = 7055000.0;
         T.OscOutDeci = 70550000;
     }),
     70433000, 0, 12000, 12000, 12000, 7031000, 7031000, 7055000.0},
    // Plain audio: no I/Q halves, the IF centre moves with the shift.
    {"PlainAudio", With(Base(), [](Tuning& T) { T.IQInput = false; T.BFO = 200; T.IFShift = 200; }), 70502000, 200, 12200,
     12200, 12200, 7038000, 7038200, 7062000.0},
    // Plain audio is mixed by the RIT line: an IF shift moves the passband, not what is heard.
    {"PlainAudioIFShift", With(Base(), [](Tuning& T) { T.IQInput = false; T.IFShift = 300; }), 70500000, 0, 12000, 12000,
     12000, 7038000, 7038000, 7062000.0},
};

class TuningRelation : public testing::TestWithParam<RelationCase> {};

TEST_P(TuningRelation, EveryViewFollowsFromTheOneState) {
    const RelationCase& C = GetParam();
    const Tuning& T = C.State;
    EXPECT_EQ(T.ShownDeci(), C.Shown) << "digits";
    EXPECT_EQ(T.RITReadout(), C.RITReadout) << "\"RIT\"";
    EXPECT_EQ(T.IFCentre(), C.IFCentre) << "the chain's IF centre";
    EXPECT_EQ(T.RITLine(), C.RITLine) << "the RIT line";
    EXPECT_EQ(T.StoredRIT(), C.StoredRIT) << "RITSetting";
    EXPECT_EQ(T.ScaleOffset(Tuning::Soundcard, Span, T.IQInput), C.ScaleSoundcard) << "sound-card view";
    if (T.IQInput) {
        EXPECT_EQ(T.ScaleOffset(Tuning::PostDemod, Span, true), C.ScalePostDemod) << "post-mixer view";
    }
    EXPECT_EQ(T.LOReadoutHz(), C.LO) << "\"LO\"";
    EXPECT_EQ(T.ScaleOffset(Tuning::AFOut, Span, T.IQInput), std::nullopt) << "the audio view has no RF scale";
}

INSTANTIATE_TEST_SUITE_P(ModelClasses, TuningRelation, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<RelationCase>& I) { return std::string(I.param.Name); });

// A marker or a stored RIT turned into the BFO readout and back through the chain lands on the
// same RIT line, on either side, in either half of the complex view.
TEST(TuningRelationRoundTrip, TheRITLineComesBackFromItsReadout) {
    for (const bool HiSide : {true, false})
        for (const bool Upper : {false, true})
            for (const int32_t Correction : {0, 6390, -4000})
                for (const int32_t Line : {11000, 12000, 13500, 36000, 37000}) {
                    Tuning T = Base();
                    T.HiSideLo = HiSide;
                    T.IQView = true;
                    T.IQUpper = Upper;
                    T.LOCorrection = Correction;
                    if ((Line >= T.SampleRate / 2) != Upper) continue;
                    T.BFO = T.BFOForReadout(T.ReadoutForRITLine(Line, true));
                    EXPECT_EQ(T.RITLine(), Line) << "side " << HiSide << " upper " << Upper << " correction " << Correction;
                    // The stored line carries no correction and comes back the same way.
                    Tuning Stored = T;
                    Stored.BFO = Stored.BFOForReadout(Stored.ReadoutForRITLine(T.StoredRIT(), false));
                    EXPECT_EQ(Stored.BFO, T.BFO);
                }
}

// The I/Q half and the BFO readout's sign: the chain takes the half on the station's side of
// the LO, so on I/Q the readout keeps its sign; plain audio turns it round on the low side.
TEST(TuningHalf, TheLOSideChoosesTheHalfAndTheReadoutKeepsItsSignOnIQ) {
    struct Case {
        bool VFOControl, IQInput, HiSide, IQView;
        int32_t Line;
        bool Upper;
        int32_t BFOForReadout1000;
    };
    const Case Cases[] = {
        // A fixed LO: its side, wherever the line is.
        {false, true, true, false, 30000, false, 1000},
        {false, true, false, false, 6000, true, 1000},
        // A tuned LO: the low side outside the complex view, else the line.
        {true, true, false, false, 6000, true, 1000},
        {true, true, true, false, 6000, false, 1000},
        {true, true, true, true, 30000, true, 1000},
        {true, true, false, true, 6000, false, 1000},
        // Plain audio: the low side turns the band round, and the readout's sign with it.
        {false, false, false, false, 6000, false, -1000},
        {true, false, false, false, 6000, false, -1000},
    };
    for (const Case& C : Cases) {
        Tuning T = Base();
        T.VFOControl = C.VFOControl;
        T.IQInput = C.IQInput;
        T.HiSideLo = C.HiSide;
        T.IQView = C.IQView;
        const std::string Row = std::to_string(C.VFOControl) + std::to_string(C.IQInput) + std::to_string(C.HiSide) +
                                std::to_string(C.IQView) + " line " + std::to_string(C.Line);
        EXPECT_EQ(T.UpperHalfFor(C.Line), C.Upper) << Row;
        EXPECT_EQ(T.BFOForReadout(1000), C.BFOForReadout1000) << Row;
        // The readout of a RIT line turns back into the BFO that puts the line there.
        T.IQUpper = C.Upper;
        const int32_t Line = C.IQView && C.Upper ? 37000 : 13000;
        T.BFO = T.BFOForReadout(T.ReadoutForRITLine(Line, false));
        EXPECT_EQ(T.RITLine(), Line) << Row;
    }
}

// What the tuning core can reach: the oscillator's edges turned round through the IF, the
// calibration and the multipliers, held to the model's limits; a fixed LO on both sides.
struct RangeCase {
    const char* Name;
    bool VFOControl, HiSide;
    float Scale;
    int32_t IFDeci, CalibDeci;
    double OscMin, OscMax;
    int32_t Low, High;
};

const RangeCase Ranges[] = {
    // An AD9850 at 100 MHz makes up to just below half its clock; x4 for a quadrature detector.
    {"DDSHighSideIF", true, true, 1.0f, 120000, 0, 0.0, 499999999.0, 100000, 499879999},
    {"DDSTimesFour", true, true, 4.0f, 0, 0, 0.0, 500000000.0, 100000, 125000000},
    {"DDSLowSideCalibrated", true, false, 1.0f, 120000, 500, 1000000.0, 500000000.0, 1119500, 500119500},
    // The software oscillator of a fixed LO at 7,055,000 Hz reaches a quarter of the card's
    // rate either way; tuned on both sides that is 7,031,000 to 7,079,000 Hz.
    {"FixedLOBothSides", false, true, 1.0f, 120000, 0, 70430000.0, 70670000.0, 70310000, 70790000},
    {"FixedLOBothSidesFromLow", false, false, 1.0f, 120000, 0, 70430000.0, 70670000.0, 70310000, 70790000},
};

class TunableRange : public testing::TestWithParam<RangeCase> {};

TEST_P(TunableRange, IsWhatTheOscillatorMakes) {
    const RangeCase& C = GetParam();
    Tuning T;
    T.VFOControl = C.VFOControl;
    T.CoreHiSide = C.HiSide;
    T.Scale = C.Scale;
    T.IFDeci = C.IFDeci;
    T.CalibDeci = C.CalibDeci;
    T.ModelMinDeci = 100000;
    T.ModelMaxDeci = 2000000000;
    T.OscMinDeci = C.OscMin;
    T.OscMaxDeci = C.OscMax;
    const auto [Low, High] = T.TunableRangeDeci();
    EXPECT_EQ(Low, C.Low);
    EXPECT_EQ(High, C.High);
    // The edges are tuned exactly: their oscillator frequency lies within what it makes.
    if (C.VFOControl) {
        EXPECT_LE(T.OscForDeci(High, C.HiSide), C.OscMax);
        EXPECT_GE(T.OscForDeci(Low, C.HiSide), C.OscMin);
    }
}

INSTANTIATE_TEST_SUITE_P(Oscillators, TunableRange, testing::ValuesIn(Ranges),
                         [](const testing::TestParamInfo<RangeCase>& I) { return std::string(I.param.Name); });

TEST(TuneOutcomeText, SaysWhatWasAskedWhereTheReceiverIsAndWhy) {
    TuneOutcome Refused;
    Refused.Result = TuneOutcome::Refused;
    Refused.AskedDeci = 60000000;
    Refused.AtDeci = 30000000;
    Refused.LowDeci = 100000;
    Refused.HighDeci = 49999999;
    const std::string R = OutcomeText(Refused);
    EXPECT_NE(R.find("6,000,000.0 Hz is outside"), std::string::npos) << R;
    EXPECT_NE(R.find("10,000.0 Hz to 4,999,999.9 Hz"), std::string::npos) << R;
    EXPECT_NE(R.find("stays at 3,000,000.0 Hz"), std::string::npos) << R;

    TuneOutcome Held;
    Held.Result = TuneOutcome::Held;
    Held.AskedDeci = 60000000;
    Held.AtDeci = 49999999;
    Held.Why = "that needs more than its chip makes.";
    const std::string H = OutcomeText(Held);
    EXPECT_NE(H.find("cannot tune to 6,000,000.0 Hz: that needs"), std::string::npos) << H;
    EXPECT_NE(H.find("held at 4,999,999.9 Hz"), std::string::npos) << H;

    EXPECT_EQ(OutcomeText(TuneOutcome{}), "");
}

}  // namespace
