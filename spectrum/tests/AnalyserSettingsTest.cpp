// Properties, creation defaults and the stored settings: a fresh store, save and restore of the
// main section and of every view's section, texts that are not numbers, and stored values that
// would reach past the buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "frame/core/Convert.h"
#include "spectrum/tests/AnalyserFixture.h"
#include "tests/support/Signal.h"

namespace {

using analysertest::AnalyserFixture;
using Mode = clsSpectrumAnalyser::ModeSetting;

// The main section carries the same text as the analyser's default Name; the section of each view
// adds ".Mode." and the view's number, so view 1 is stored under SpectrumAnalyser.Mode.1.
const char* const Main = "SpectrumAnalyser";
std::string ViewSection(int M) { return "SpectrumAnalyser.Mode." + std::to_string(M); }

// Adds nothing to the fixture but a suite name. The settings folder is a fixture member, so each
// test starts with its own temporary store and sees only what it saved itself.
class AnalyserSettings : public AnalyserFixture {};

// ---- creation and a fresh store -------------------------------------------------------------

TEST_F(AnalyserSettings, CreationDefaults) {
    // Built directly and not through Make, so init never runs: no picture is attached, no setting
    // is restored, and the values below are those of the constructor alone.
    clsSpectrumAnalyser A;
    EXPECT_EQ(A.Name, "SpectrumAnalyser");
    EXPECT_EQ(A.FSampling, 48000);
    EXPECT_EQ(A.ScreenWidth, 1023);
    EXPECT_EQ(A.StartBin(), 0);
    EXPECT_EQ(A.StopBin(), 1023);
    EXPECT_EQ(A.HorizDivs(), 12);
    EXPECT_EQ(A.VertDivs(), 10);
    EXPECT_EQ(A.SpectrumStartF(), 0);
    EXPECT_FLOAT_EQ(A.SpectrumEndF(), 24000.0f);
    EXPECT_EQ(A.SpectrumSmooth(), 8);
    EXPECT_EQ(A.DefaultSmoothCount, 8);
    EXPECT_EQ(A.FrameRate(), 1);
    EXPECT_EQ(A.Y1Colour, 0x00FF00);
    EXPECT_EQ(A.Y2Colour, 0x00FFFF);
    EXPECT_EQ(A.ControlColourNormal, 192);
    EXPECT_EQ(A.ControlColourFocused, 255);
    EXPECT_EQ(A.ScopeBackColour(), 0);
    EXPECT_EQ(A.GraticuleColour(), 0x007F00);
    EXPECT_EQ(A.NotchFilterColour(), 0xC0FF60);
    EXPECT_EQ(A.FilterCurveColour(), 0x9595FF);
    EXPECT_EQ(A.XTextColour(), 0xFFFF00);
    EXPECT_EQ(A.YTextColour(), 0xFF7F00);
    EXPECT_EQ(A.mode(), 0);
    EXPECT_FALSE(A.Initialised);

    // About 4.515, the top of the logarithmic scale for views 1 and 2. Their lower limit lies one
    // hundredth of that below zero, about -0.045, which leaves a narrow margin under the zero
    // line.
    const float Log32768 = std::log10(32768.0f);
    const struct {
        float LinMax, LinMin, LogMax, LogMin;
        int32_t CentreMax, CentreValue;
    } Expected[] = {{24000000.0f, -24000000.0f, 5.0f, -0.000001f, 0, 0},
                    {32768.0f, -32768.0f, Log32768, -0.01f * Log32768, 1024, 512},
                    {32768.0f, -32768.0f, Log32768, -0.01f * Log32768, 1023, 512}};
    for (int m = 0; m < 3; ++m) {
        const Mode& R = A.ModeSettings(m);
        EXPECT_FLOAT_EQ(R.YScaleMaxLin, Expected[m].LinMax) << m;
        // The range is the distance between the limits, not the maximum: 24000000 - (-24000000) =
        // 48000000 for view 0 and 65536 for the other two.
        EXPECT_FLOAT_EQ(R.YScaleRangeLin, Expected[m].LinMax - Expected[m].LinMin) << m;
        EXPECT_NEAR(R.YScaleMaxLog, Expected[m].LogMax, 1e-5) << m;
        EXPECT_NEAR(R.YScaleMinLog, Expected[m].LogMin, 1e-6) << m;
        EXPECT_NEAR(R.YScaleRangeLog, R.YScaleMaxLog - R.YScaleMinLog, 1e-6) << m;
        EXPECT_EQ(R.XWidthCtlMax, 1023);
        EXPECT_EQ(R.XWidthCtlValue, 1023);
        EXPECT_EQ(R.XCentreCtlMax, Expected[m].CentreMax) << m;
        EXPECT_EQ(R.XCentreCtlValue, Expected[m].CentreValue) << m;
        EXPECT_EQ(R.ScreenWidth, 1023);
        EXPECT_EQ(R.ScaleWidth, 1023);
        EXPECT_EQ(R.Chn1Gain, 0.0f);  // until init restores the settings
    }
    // The mode switch waits for init.
    A.Letmode(1);
    // View 1 exists, so it is the missing init and not the number that makes the call have no
    // effect.
    EXPECT_EQ(A.mode(), 0);
}

TEST_F(AnalyserSettings, AnalyserNeverInitialisedSavesNothing) {
    { clsSpectrumAnalyser A; }
    // The inner block has ended, so the destructor has already run. The reload makes the reads
    // below go to the store; the text "missing" comes back only when the key was never written.
    plat::ReloadSettings();
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Main, "Active", "missing"), "missing");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", ViewSection(0), "Chn1.Gain", "missing"), "missing");
}

TEST_F(AnalyserSettings, FreshStoreDefaults) {
    // Make sets the stop bin to ScreenWidth after init, so the frame covers bins 0 to 1023. With
    // 2048 points at 48000 samples per second a bin is 48000 / 2048 = 23.4375 Hz wide.
    clsSpectrumAnalyser& A = Make();
    EXPECT_TRUE(A.Initialised);
    EXPECT_EQ(A.Points, 2048);
    EXPECT_FLOAT_EQ(A.HzPerBin(), 23.4375f);
    EXPECT_EQ(A.mode(), 0);
    EXPECT_TRUE(A.Active);
    EXPECT_TRUE(A.ShowFilter());
    EXPECT_FALSE(A.ShowNotch());
    EXPECT_FALSE(A.ShowRITLine());
    EXPECT_TRUE(A.SmoothSpectrum);
    EXPECT_FALSE(A.AutoGain);
    EXPECT_FALSE(A.ReverseSpectrum);
    EXPECT_FALSE(A.HideFreqToolTip());
    EXPECT_EQ(A.SpectrumSmooth(), 8);
    EXPECT_EQ(A.SpectrumSmoothMethod(), 0);
    EXPECT_EQ(A.FrameRate(), 1);
    for (int m = 0; m < 3; ++m) {
        const Mode& R = A.ModeSettings(m);
        EXPECT_TRUE(R.LogMode) << m;
        EXPECT_FALSE(R.FastMode) << m;
        EXPECT_EQ(R.Chn1Gain, 1.0f) << m;
        EXPECT_EQ(R.Chn2Gain, 1.0f) << m;
        EXPECT_EQ(R.Chn1Shift, 0.0f) << m;
        EXPECT_EQ(R.Chn2Shift, 0.0f) << m;
        EXPECT_TRUE(R.Chn1Enabled && R.Chn2Enabled) << m;
        EXPECT_TRUE(R.Chn1Trig) << m;
        EXPECT_FALSE(R.Chn2Trig) << m;
    }
    // The view of mode 0 reached the span readouts.
    EXPECT_EQ(CtlArray[lblScopeXWidthIndex].Max, 1023.0f);
    // The full span leaves the centre no room to move: width 1023 of at most 1023 gives a centre
    // maximum of 0.
    EXPECT_EQ(CtlArray[lblScopeXWidthIndex].Value, 1023.0f);
    EXPECT_EQ(CtlArray[lblScopeXCentreIndex].Max, 0.0f);
    // The Blackman window: zero at the ends, one in the middle.
    EXPECT_NEAR(A.WindowCoeffsS()[0], 0.0f, 1e-6f);
    // Index 1023 lies next to the middle of the 2048 coefficients and need not be the exact peak,
    // hence the wider tolerance than at the end.
    EXPECT_NEAR(A.WindowCoeffsS()[1023], 1.0f, 1e-3f);
    // The first display picture placed under the readouts, the second on top of it.
    EXPECT_EQ(Pic0.Top(), 318);
    // SetUp gave the pictures a height of only 50 pixels, so this height must come from init. The
    // container is 300 pixels plus 318 and 135 twips high, which leaves exactly 300 pixels for the
    // display.
    EXPECT_EQ(Pic0.Height(), Container.Height() - 318 - 135);
    EXPECT_EQ(Pic1.Top(), Pic0.Top());
    EXPECT_EQ(Pic1.Height(), Pic0.Height());
    EXPECT_TRUE(Pic0.Visible());
    EXPECT_FALSE(Pic1.Visible());
}

// ---- save and restore -----------------------------------------------------------------------

void ExpectSameView(const Mode& Got, const Mode& Want, int M) {
    // Puts the view's number into the message of every failure below, as the helper is called in a
    // loop and the failing line alone would not tell which view differs.
    SCOPED_TRACE("mode " + std::to_string(M));
    EXPECT_EQ(Got.LogMode, Want.LogMode);
    EXPECT_EQ(Got.FastMode, Want.FastMode);
    // The channel values are floats that may have passed through text, so they are compared within
    // a few units in the last place. The flags, bins and readout limits must match exactly.
    EXPECT_FLOAT_EQ(Got.Chn1Shift, Want.Chn1Shift);
    EXPECT_FLOAT_EQ(Got.Chn2Shift, Want.Chn2Shift);
    EXPECT_FLOAT_EQ(Got.Chn1Gain, Want.Chn1Gain);
    EXPECT_FLOAT_EQ(Got.Chn2Gain, Want.Chn2Gain);
    EXPECT_EQ(Got.Chn1Enabled, Want.Chn1Enabled);
    EXPECT_EQ(Got.Chn2Enabled, Want.Chn2Enabled);
    EXPECT_EQ(Got.Chn1Trig, Want.Chn1Trig);
    EXPECT_EQ(Got.Chn2Trig, Want.Chn2Trig);
    EXPECT_EQ(Got.StartBin, Want.StartBin);
    EXPECT_EQ(Got.StopBin, Want.StopBin);
    EXPECT_EQ(Got.XWidthCtlMax, Want.XWidthCtlMax);
    EXPECT_EQ(Got.XWidthCtlMin, Want.XWidthCtlMin);
    EXPECT_EQ(Got.XWidthCtlValue, Want.XWidthCtlValue);
    EXPECT_EQ(Got.XCentreCtlMax, Want.XCentreCtlMax);
    EXPECT_EQ(Got.XCentreCtlMin, Want.XCentreCtlMin);
    EXPECT_EQ(Got.XCentreCtlValue, Want.XCentreCtlValue);
    EXPECT_EQ(Got.ScreenWidth, Want.ScreenWidth);
    EXPECT_EQ(Got.ScaleLeft, Want.ScaleLeft);
    EXPECT_EQ(Got.ScaleWidth, Want.ScaleWidth);
}

// Writes the shared readouts directly, as a user's change of span would leave them, but without
// running their handlers. Letmode stores these values in the view being left, so a call belongs
// after the switch to a view and before the switch away from it.
void SetReadouts(float WidthMax, float WidthMin, float WidthValue, float CentreMax, float CentreValue) {
    CtlArray[lblScopeXWidthIndex].Max = WidthMax;
    CtlArray[lblScopeXWidthIndex].Min = WidthMin;
    CtlArray[lblScopeXWidthIndex].Value = WidthValue;
    CtlArray[lblScopeXCentreIndex].Max = CentreMax;
    CtlArray[lblScopeXCentreIndex].Min = 0;
    CtlArray[lblScopeXCentreIndex].Value = CentreValue;
}

TEST_F(AnalyserSettings, SaveAndRestoreRoundTrip) {
    clsSpectrumAnalyser& A = Make();
    // Each view gets its own channel settings and span.
    A.Letmode(1);
    // The channel setters act on the view in use. From here to the next Letmode they change view 1
    // only, and the same holds for views 2 and 0 further down.
    A.LetLogMode(false);
    A.LetFastMode(true);
    A.LetChn1Gain(2.5f);
    A.LetChn2Gain(0.25f);
    A.LetChn1Shift(12.5f);
    A.LetChn2Shift(-3.0f);
    A.LetTriggerChn(2);
    // A plain field that belongs to the current view while it is shown. The next Letmode copies
    // the 600 into view 1, which is asserted before the analyser is destroyed.
    A.ScreenWidth = 600;
    SetReadouts(1023, 10, 600, 1024, 400);
    A.Letmode(2);
    A.LetChn2Gain(4.0f);
    A.LetChn1Shift(-7.5f);
    SetReadouts(1023, 0, 1023, 1023, 100);
    A.Letmode(0);
    A.LetChn1Enabled(false);
    A.LetChn2Trig(true);
    A.LetChn1Gain(0.5f);
    A.LetStartBin(200);
    A.LetStopBin(711);
    // The span matches the bins set above: 711 - 200 = 511 for the width, and 1023 - 511 = 512 as
    // the furthest the centre can move.
    SetReadouts(1023, 0, 511, 512, 201);

    A.Active = false;
    A.LetShowNotch(true);
    A.LetShowFilter(false);
    A.AutoGain = true;
    A.ReverseSpectrum = true;
    A.LetHideFreqToolTip(true);
    A.LetSpectrumSmooth(5);
    A.LetSpectrumSmoothMethod(1);
    A.LetFrameRate(3);
    A.DefaultSmoothCount = 6;
    A.LetY1BaseColour(0x112233);
    A.LetY2BaseColour(0x445566);
    A.ControlColourNormal = 0x101010;
    A.ControlColourFocused = 0x202020;
    A.LetNotchFilterColour(0x303030);
    A.LetFilterCurveColour(0x404040);
    A.LetScopeBackColour(0x050505);
    A.LetGraticuleColour(0x606060);
    A.LetXTextColour(0x707070);
    A.LetYTextColour(0x808080);

    // What the destruction saves: the views of modes 1 and 2 as they were left, and the
    // current view of mode 0.
    Mode Want[3] = {A.ModeSettings(0), A.ModeSettings(1), A.ModeSettings(2)};
    // While a view is shown, its span lives in the bin properties, the readouts and the picture's
    // scale, not in its record. The expected record of view 0 is therefore completed by hand from
    // those sources.
    Want[0].StartBin = 200, Want[0].StopBin = 711;
    Want[0].XWidthCtlMax = 1023, Want[0].XWidthCtlMin = 0, Want[0].XWidthCtlValue = 511;
    Want[0].XCentreCtlMax = 512, Want[0].XCentreCtlMin = 0, Want[0].XCentreCtlValue = 201;
    Want[0].ScreenWidth = A.ScreenWidth;
    // The record holds the scale as whole numbers while the picture keeps doubles, so the
    // expectation rounds to the nearest integer.
    Want[0].ScaleLeft = static_cast<int32_t>(std::lround(Pic0.ScaleLeft()));
    Want[0].ScaleWidth = static_cast<int32_t>(std::lround(Pic0.ScaleWidth()));
    // Checks that the two switches really captured the readouts. Otherwise the comparison after
    // the restore could pass with defaults on both sides.
    ASSERT_EQ(Want[1].XWidthCtlMin, 10);
    ASSERT_EQ(Want[1].ScreenWidth, 600);
    ASSERT_EQ(Want[2].XCentreCtlValue, 100);
    // Read before the reset below, which destroys the analyser; the reference A must not be used
    // after it. The destructor is what writes the settings.
    const float SavedWidth = A.SpectrumWidth;
    An.reset();

    plat::ReloadSettings();
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Main, "HideFreqTooltip", ""), "True");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Main, "TriggerChn", ""), "0");
    // Compared as a number, so the way the text is formatted does not matter, but without
    // tolerance: the text must give back the same float. A text that is no number becomes -1 and
    // fails.
    EXPECT_EQ(ToDouble(plat::GetSetting("OrvikSDR", Main, "SpectrumWidth", "")).value_or(-1), SavedWidth);
    EXPECT_EQ(plat::GetSetting("OrvikSDR", ViewSection(1), "Chn1.Gain", ""), "2.5");

    // Clears what the first analyser left in the readouts, so the span values checked at the end
    // can only have come from the store.
    ResetCtlArray();
    clsSpectrumAnalyser& B = Make();
    // Make has already moved the live stop bin to ScreenWidth, yet the record of view 0 must still
    // hold 711. The bin setters must therefore leave the record alone until the view is left or
    // saved.
    for (int m = 0; m < 3; ++m) ExpectSameView(B.ModeSettings(m), Want[m], m);
    EXPECT_EQ(B.mode(), 0);
    EXPECT_FALSE(B.Active);
    EXPECT_TRUE(B.ShowNotch());
    EXPECT_FALSE(B.ShowFilter());
    EXPECT_TRUE(B.AutoGain);
    EXPECT_TRUE(B.ReverseSpectrum);
    EXPECT_TRUE(B.HideFreqToolTip());
    EXPECT_EQ(B.SpectrumSmooth(), 5);
    EXPECT_EQ(B.SpectrumSmoothMethod(), 1);
    EXPECT_EQ(B.FrameRate(), 3);
    EXPECT_EQ(B.DefaultSmoothCount, 6);
    EXPECT_EQ(B.Y1BaseColour(), 0x112233);
    EXPECT_EQ(B.Y2BaseColour(), 0x445566);
    EXPECT_EQ(B.ControlColourNormal, 0x101010);
    EXPECT_EQ(B.ControlColourFocused, 0x202020);
    EXPECT_EQ(B.NotchFilterColour(), 0x303030);
    EXPECT_EQ(B.FilterCurveColour(), 0x404040);
    EXPECT_EQ(B.ScopeBackColour(), 0x050505);
    EXPECT_EQ(B.GraticuleColour(), 0x606060);
    EXPECT_EQ(B.XTextColour(), 0x707070);
    EXPECT_EQ(B.YTextColour(), 0x808080);
    // The restored view of mode 0 is in its readouts.
    EXPECT_EQ(CtlArray[lblScopeXWidthIndex].Value, 511.0f);
    EXPECT_EQ(CtlArray[lblScopeXCentreIndex].Value, 201.0f);
    EXPECT_EQ(B.ScreenWidth, Want[0].ScreenWidth);
}

// The keys of each section in the order they stand in the store's file.
std::vector<std::string> KeysInFile(const std::string& Ini, const std::string& Section) {
    // A small reader of its own instead of the settings functions, because those look up one key
    // at a time and would not show the order.
    std::vector<std::string> Keys;
    bool In = false;
    size_t At = 0;
    while (At < Ini.size()) {
        size_t End = Ini.find('\n', At);
        // The last line may lack a line break; it then ends with the text, and the step to End + 1
        // ends the loop.
        if (End == std::string::npos) End = Ini.size();
        std::string Line = Ini.substr(At, End - At);
        At = End + 1;
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        // Each header switches collecting on or off. The whole line is compared, brackets
        // included, so [SpectrumAnalyser.Mode.0] does not count as [SpectrumAnalyser].
        if (!Line.empty() && Line.front() == '[') In = Line == "[" + Section + "]";
        else if (In && Line.find('=') != std::string::npos) Keys.push_back(Line.substr(0, Line.find('=')));
    }
    return Keys;
}

TEST_F(AnalyserSettings, SaveWritesTheKeysInTheirOrder) {
    // Nothing is changed between creation and destruction: even an untouched analyser writes its
    // complete set of keys, provided init has run.
    Make();
    An.reset();
    const std::string Ini = testsupport::ReadFile(Config.Path() / "OrvikSDR.ini");
    const std::vector<std::string> View = {
        "LogMode", "FastMode", "Chn1.Shift", "Chn2.Shift", "Chn1.Gain", "Chn2.Gain", "Chn1.Enabled",
        "Chn2.Enabled", "Chn1.TriggerOn", "Chn2.TriggerOn", "ScaleLeft", "ScaleWidth", "XCentreCtlMax",
        "XCentreCtlMin", "XCentreCtlValue", "XWidthCtlMax", "XWidthCtlMin", "XWidthCtlValue", "StartBin",
        "StopBin", "ScreenWidth"};
    // Comparing whole vectors makes a missing, an added or a moved key fail alike. A new setting
    // must be entered here at the place where it is saved.
    for (int m = 0; m < 3; ++m) EXPECT_EQ(KeysInFile(Ini, ViewSection(m)), View) << m;
    const std::vector<std::string> MainKeys = {
        "Mode", "ShowNotch", "ShowFilter", "ReverseSpectrum", "Active", "SmoothSpectrum", "AutoGain",
        "SpectrumWidth", "TriggerChn", "HideFreqTooltip", "SpectrumSmooth", "SpectrumSmoothMethod", "FrameRate",
        "DefaultSmoothCount", "Y1BaseColour", "Y2BaseColour", "ControlColourNormal", "ControlColourFocused",
        "NotchFilterColour", "FilterCurveColour", "ScopeBackColour", "GraticuleColour", "XTextColour",
        "YTextColour"};
    EXPECT_EQ(KeysInFile(Ini, Main), MainKeys);
    // The views come first, then the main section.
    EXPECT_LT(Ini.find("[" + ViewSection(2) + "]"), Ini.find(std::string("[") + Main + "]"));
}

TEST_F(AnalyserSettings, TheStoredModeIsTheStartView) {
    // Stored values must be in place before Make, since init is what restores them.
    Save(Main, "Mode", "2");
    Save(ViewSection(2), "Chn1.Enabled", "False");
    Save(ViewSection(2), "LogMode", "False");
    clsSpectrumAnalyser& A = Make();
    EXPECT_EQ(A.mode(), 2);
    // The phase view always shows both channels, on a scale centred across.
    EXPECT_TRUE(A.Chn1Enabled());
    // The stored False for channel 1 is overruled on entry to view 2, while other stored values of
    // that view stay in force.
    EXPECT_TRUE(A.Chn2Enabled());
    EXPECT_LT(Pic0.ScaleLeft(), 0.0);
    // Left edge plus half the width is the middle of the scale, which must be zero; a scale from
    // -500 to 500, for instance, would satisfy it.
    EXPECT_NEAR(Pic0.ScaleLeft() + Pic0.ScaleWidth() / 2.0, 0.0, 1e-3);
}

TEST_F(AnalyserSettings, AModeOutsideTheViewsIsIgnored) {
    // The valid views are 0 to 2. A stored 7 falls back to view 0, and the calls below try the
    // nearest numbers outside on both sides.
    Save(Main, "Mode", "7");
    clsSpectrumAnalyser& A = Make();
    EXPECT_EQ(A.mode(), 0);
    A.Letmode(-1);
    A.Letmode(3);
    EXPECT_EQ(A.mode(), 0);
}

TEST_F(AnalyserSettings, TextsThatAreNotNumbersGiveTheDefaults) {
    Save(Main, "SpectrumSmooth", "abc");
    // A decimal comma is not accepted, and the digit in front of it is not used either: the text
    // as a whole has to be a number.
    Save(Main, "FrameRate", "1,5");
    Save(Main, "Active", "maybe");
    Save(Main, "ShowFilter", "");
    Save(Main, "YTextColour", "blue");
    Save(Main, "Mode", "one");
    Save(ViewSection(0), "Chn1.Gain", "x");
    Save(ViewSection(0), "LogMode", "yes please");
    Save(ViewSection(0), "ScreenWidth", "wide");
    // Well formed but beyond the range of a double, which ends near 1.8e308. It counts as no
    // number and must not arrive as infinity.
    Save(ViewSection(1), "Chn2.Shift", "1e400");
    clsSpectrumAnalyser& A = Make();
    EXPECT_EQ(A.SpectrumSmooth(), 8);
    EXPECT_EQ(A.FrameRate(), 1);
    EXPECT_TRUE(A.Active);
    EXPECT_TRUE(A.ShowFilter());
    EXPECT_EQ(A.YTextColour(), 0xFF7F00);
    EXPECT_EQ(A.mode(), 0);
    EXPECT_EQ(A.ModeSettings(0).Chn1Gain, 1.0f);
    EXPECT_TRUE(A.ModeSettings(0).LogMode);
    EXPECT_EQ(A.ModeSettings(0).ScreenWidth, 1023);
    EXPECT_EQ(A.ModeSettings(1).Chn2Shift, 0.0f);
}

// A restored count is limited to 1 to 32. The cases take the upper limit itself, one above it and
// far above it, then the same around the lower limit.
TEST_F(AnalyserSettings, StoredAveragingCountIsKeptWithinTheHistory) {
    const struct {
        const char* Stored;
        int32_t Expected;
    } Cases[] = {{"12", 12}, {"32", 32}, {"33", 32}, {"100000", 32}, {"1", 1}, {"0", 1}, {"-4", 1}};
    for (const auto& C : Cases) {
        Save(Main, "SpectrumSmooth", C.Stored);
        clsSpectrumAnalyser& A = Make();
        EXPECT_EQ(A.SpectrumSmooth(), C.Expected) << C.Stored;
        // The weights in use must sum to one, or averaging would change the level of a steady
        // signal. Only the first Expected entries belong to the current count.
        const auto W = A.SmoothWeights().first(static_cast<size_t>(C.Expected));
        EXPECT_NEAR(std::accumulate(W.begin(), W.end(), 0.0), 1.0, 1e-5) << C.Stored;
        // Averaging with the largest count stays inside the history.
        A.LetFastMode(false);
        Frame(Zeros(), Zeros());
        // Destroy first, delete afterwards: the destructor saves the main section again, so in the
        // opposite order this case's values would be back in the store for the next one.
        An.reset();
        plat::DeleteSetting("OrvikSDR", Main);
    }
}

TEST_F(AnalyserSettings, StoredViewValuesAreLimitedWhereTheyAreUsed) {
    // With 2048 points the last valid index is 2047, which is where the screen width is cut.
    Save(ViewSection(0), "ScreenWidth", "999999");
    Save(ViewSection(0), "XWidthCtlMax", "100000");
    Save(ViewSection(0), "XWidthCtlMin", "-20");
    Save(ViewSection(0), "XWidthCtlValue", "-50");
    Save(ViewSection(0), "XCentreCtlMax", "-5");
    // The value is held between its limits after these have been corrected: the maximum of -5
    // becomes 0, and so 70000 becomes 0 as well.
    Save(ViewSection(0), "XCentreCtlValue", "70000");
    // A scale of zero width would leave no finite factor from display units to pixels, so it must
    // not reach the picture.
    Save(ViewSection(0), "ScaleWidth", "0");
    Save(ViewSection(1), "ScreenWidth", "-7");
    clsSpectrumAnalyser& A = Make();
    EXPECT_EQ(A.ScreenWidth, 2047);
    const CtlArrayEntry& Span = CtlArray[lblScopeXWidthIndex];
    EXPECT_EQ(Span.Max, 2048.0f);
    EXPECT_EQ(Span.Min, 0.0f);
    EXPECT_EQ(Span.Value, 0.0f);
    const CtlArrayEntry& Centre = CtlArray[lblScopeXCentreIndex];
    EXPECT_EQ(Centre.Max, 0.0f);
    EXPECT_EQ(Centre.Value, 0.0f);
    EXPECT_NE(Pic0.ScaleWidth(), 0.0);
    std::vector<float> I(2048);
    testsupport::ToneSource(1000.0, 48000.0, 1000.0).Fill(I);
    Frame(I, I);  // every display point indexes the traces

    A.Letmode(1);
    EXPECT_EQ(A.ScreenWidth, 1);
    // Picks channel 1 as the trigger source in a view whose stored width of -7 was raised to 1, so
    // the frame runs with the narrowest screen.
    A.LetTriggerChn(1);
    Frame(I, I);
    EXPECT_GE(A.TrigBin, 0);
    // The last start that still leaves room for the screen: 2048 - 1 - ScreenWidth = 2046, and
    // 2046 + 1 is the last index.
    EXPECT_LE(A.TrigBin, 2048 - 1 - 1);
}

// ---- properties -----------------------------------------------------------------------------

TEST_F(AnalyserSettings, ChannelSettersKeepTheirRules) {
    clsSpectrumAnalyser& A = Make();
    // Exactly zero is replaced by a tiny positive gain, while negative gains pass unchanged and
    // invert the trace.
    A.LetChn1Gain(0.0f);
    EXPECT_FLOAT_EQ(A.Chn1Gain(), 0.000001f);
    A.LetChn1Gain(-2.0f);
    EXPECT_FLOAT_EQ(A.Chn1Gain(), -2.0f);
    A.LetChn2Gain(0.0f);
    EXPECT_FLOAT_EQ(A.Chn2Gain(), 0.000001f);

    const struct {
        int16_t Channel;
        bool One, Two;
    } Triggers[] = {{2, false, true}, {1, true, false}, {0, false, false}};
    // Channel 2 comes first because channel 1 is the trigger in a fresh store; the first case thus
    // has to change both flags. Zero clears both.
    for (const auto& T : Triggers) {
        A.LetTriggerChn(T.Channel);
        EXPECT_EQ(A.TriggerChn(), T.Channel);
        EXPECT_EQ(A.Chn1Trig(), T.One) << T.Channel;
        EXPECT_EQ(A.Chn2Trig(), T.Two) << T.Channel;
    }

    // The Y-scale setters write the linear scale; the getters follow LogMode.
    ASSERT_TRUE(A.LogMode());
    A.LetYScaleMax(100.0f);
    A.LetYScaleMin(-50.0f);
    EXPECT_FLOAT_EQ(A.YScaleMax(), 5.0f);
    A.LetChn1Shift(15.0f);  // uses the range in effect: the logarithmic one
    // The offset is the shift's share of the range: 15 / 150 x 5.000001, about 0.5. In linear mode
    // below, the range is 100 - (-50) = 150, so a shift of -30 gives an offset of -30.
    EXPECT_NEAR(A.Chn1Offset(), 15.0f / 150.0f * 5.000001f, 1e-6f);
    A.LetLogMode(false);
    EXPECT_FLOAT_EQ(A.YScaleMax(), 100.0f);
    EXPECT_FLOAT_EQ(A.YScaleMin(), -50.0f);
    EXPECT_FLOAT_EQ(A.YScaleRange(), 150.0f);
    A.LetChn2Shift(-30.0f);
    EXPECT_FLOAT_EQ(A.Chn2Offset(), -30.0f);
}

TEST_F(AnalyserSettings, AveragingWeights) {
    clsSpectrumAnalyser A;
    A.LetSpectrumSmooth(4);
    // The weights fall in equal steps, newest entry first in the table: (1 - j / N) /
    // SmoothDivider with SmoothDivider = (N + 1) / 2. For N = 4 that is 1 / 2.5 = 0.4, then 0.75 /
    // 2.5 = 0.3, and so on.
    EXPECT_FLOAT_EQ(A.SmoothDivider, 2.5f);
    const float Four[] = {0.4f, 0.3f, 0.2f, 0.1f};
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(A.SmoothWeights()[static_cast<size_t>(j)], Four[j], 1e-6f) << j;
    A.LetSpectrumSmooth(2);
    EXPECT_NEAR(A.SmoothWeights()[0], 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(A.SmoothWeights()[1], 1.0f / 3.0f, 1e-6f);
    A.LetSpectrumSmooth(1);
    EXPECT_FLOAT_EQ(A.SmoothWeights()[0], 1.0f);
    EXPECT_FLOAT_EQ(A.SmoothDivider, 1.0f);
    A.LetSpectrumSmooth(0);
    // The setter takes zero as it is, unlike the restore, which raises a stored 0 to 1.
    EXPECT_EQ(A.SpectrumSmooth(), 0);
    EXPECT_EQ(A.SmoothDivider, 0.0f);
}

TEST_F(AnalyserSettings, ChannelBrightnessScalesEachComponent) {
    clsSpectrumAnalyser A;
    // Each colour byte is scaled by Level / 100 on its own. Halves go to the even neighbour, which
    // is why 127.5 goes up to 128 while 2.5 goes down to 2.
    const struct {
        int16_t Channel, Level;
        int32_t Base, Y1, Y2;
    } Cases[] = {
        {0, 50, 0x00FF00, 0x008000, 0x00FFFF},   // 127.5 rounds to 128
        {0, 0, 0x00FF00, 0x000000, 0x00FFFF},
        {1, 50, 0x00FFFF, 0x00FF00, 0x008080},
        {0, 200, 0x00FF00, 0x00FE00, 0x00FFFF},  // 510 keeps its low 8 bits
        {0, 25, 0x0A0B0C, 0x020303, 0x00FFFF},   // 2.5 -> 2, 2.75 -> 3, 3 -> 3
    };
    for (const auto& C : Cases) {
        A.LetY1BaseColour(C.Channel == 0 ? C.Base : 0x00FF00);
        A.LetY2BaseColour(C.Channel == 1 ? C.Base : 0x00FFFF);
        // The analyser is reused for all cases, so both levels go back to 100 first. This also
        // applies the new base colours at full strength, and the channel not under test keeps its
        // base colour.
        A.SetChannelBrightness(0, 100);
        A.SetChannelBrightness(1, 100);
        A.SetChannelBrightness(C.Channel, C.Level);
        EXPECT_EQ(A.Y1Colour, C.Y1) << C.Channel << " " << C.Level;
        EXPECT_EQ(A.Y2Colour, C.Y2) << C.Channel << " " << C.Level;
        EXPECT_EQ(A.ChannelBrightness(C.Channel), C.Level) << "the level is remembered per channel";
        EXPECT_EQ(A.ChannelBrightness(1 - C.Channel), 100);
    }
    const int32_t Y1 = A.Y1Colour, Y2 = A.Y2Colour;
    // Channels are 0 and 1. Any effect of the call would show in the colours, and asking for the
    // level of channel 2 gives 0, not the 10 just passed.
    A.SetChannelBrightness(2, 10);  // no such channel
    EXPECT_EQ(A.Y1Colour, Y1);
    EXPECT_EQ(A.Y2Colour, Y2);
    EXPECT_EQ(A.ChannelBrightness(2), 0);
}

TEST_F(AnalyserSettings, FrequencyScaleFollowsIQModeAndTheBins) {
    clsSpectrumAnalyser& A = Make();
    A.LetIQMode(true);
    // With I/Q the same 1024 bins cover the whole sampling rate: 48000 / 1024 = 46.875 Hz each,
    // and 48000 / 12 divisions = 4000 Hz per division.
    EXPECT_FLOAT_EQ(A.HzPerBin(), 46.875f);
    EXPECT_FLOAT_EQ(A.SpectrumWidth, 48000.0f);
    EXPECT_FLOAT_EQ(A.HzPerDiv(), 4000.0f);
    A.LetIQMode(false);
    EXPECT_FLOAT_EQ(A.HzPerBin(), 23.4375f);
    EXPECT_FLOAT_EQ(A.SpectrumWidth, 24000.0f);

    // Full span: one unit per bin.
    EXPECT_FLOAT_EQ(A.ScaleFactor, 1.0f);
    // Half span.
    A.LetStartBin(256);
    A.LetStopBin(767);
    // Both end bins count: 767 - 256 + 1 = 512 bins on 1024 screen points gives 2 units per bin.
    // The width is 512 x 23.4375 = 12000 Hz, or 1000 Hz per division.
    EXPECT_FLOAT_EQ(A.ScaleFactor, 2.0f);
    EXPECT_FLOAT_EQ(A.SpectrumWidth, 512 * 23.4375f);
    EXPECT_FLOAT_EQ(A.HzPerDiv(), 512 * 23.4375f / 12);
    // A screen of no points: the factor stays at 1.
    A.ScreenWidth = -1;
    // Assigning the ScreenWidth field computes nothing; setting the same stop bin again is what
    // makes the factor be worked out anew.
    A.LetStopBin(767);
    EXPECT_FLOAT_EQ(A.ScaleFactor, 1.0f);
}

TEST_F(AnalyserSettings, ModeSwitchKeepsEachViewsSpan) {
    clsSpectrumAnalyser& A = Make();
    // Values that differ from the defaults of every view, so a readout that was not saved or not
    // restored shows up. Width and centre maximum again add up to 1023.
    SetReadouts(1023, 0, 700, 323, 100);
    A.LetChn2Enabled(false);
    A.Letmode(2);
    EXPECT_EQ(CtlArray[lblScopeXWidthIndex].Value, 1023.0f);
    EXPECT_EQ(CtlArray[lblScopeXCentreIndex].Max, 1023.0f);
    EXPECT_EQ(CtlArray[lblScopeXCentreIndex].Value, 512.0f);
    // Switches a channel off inside the phase view. Coming back to that view must turn it on
    // again, while view 0 keeps its own disabled channel 2 in between.
    A.LetChn1Enabled(false);
    A.Letmode(0);
    EXPECT_EQ(CtlArray[lblScopeXWidthIndex].Value, 700.0f);
    EXPECT_EQ(CtlArray[lblScopeXCentreIndex].Max, 323.0f);
    EXPECT_EQ(CtlArray[lblScopeXCentreIndex].Value, 100.0f);
    EXPECT_FALSE(A.Chn2Enabled());
    A.Letmode(2);
    EXPECT_TRUE(A.Chn1Enabled());
    EXPECT_TRUE(A.Chn2Enabled());
}

TEST_F(AnalyserSettings, ModeSwitchRunsTheSpanHandlers) {
    clsSpectrumAnalyser& A = Make();
    std::vector<int> Calls;
    // Installed after Make, so handler runs during init are not counted. Each handler records its
    // own index, which lets the check below cover both the order, width before centre, and that
    // each runs once.
    CtlArray[lblScopeXWidthIndex].Handler = [&] { Calls.push_back(lblScopeXWidthIndex); };
    CtlArray[lblScopeXCentreIndex].Handler = [&] { Calls.push_back(lblScopeXCentreIndex); };
    A.Letmode(1);
    EXPECT_EQ(Calls, (std::vector<int>{lblScopeXWidthIndex, lblScopeXCentreIndex}));
}

}  // namespace
