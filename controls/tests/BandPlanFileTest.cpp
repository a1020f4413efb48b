// Band-plan records and files: the skeleton, the plan and preset readers, the one-write save
// and what it must never do to a file, damaged input, and the shipped plan.
#include <gtest/gtest.h>

#include <QTimer>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "controls/AnsiText.h"
#include "controls/clsINIFile.h"
#include "controls/modBandPlan.h"
#include "controls/modIniFiles.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "platform/process/tests/ForkHelpers.h"
#include "platform/profile/IniDocument.h"
#include "platform/profile/Profile.h"
#include "platform/ui/MsgBox.h"
#include "spectrum/ReadoutTable.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// Gives each test its own home and plan folders, records message boxes in Boxes and makes the
// trace log readable. The plans and the loading flags are globals, so SetUp puts them into a known
// state and TearDown empties the plan list again.
class BandPlanFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        modBandPlan::BandPlans.clear();
        modBandPlan::BandPlans.reserve(16);  // references to plans stay valid while registering
        modBandPlan::BandPlanFileBusy = false;
        BandPlanLoading = false;
        CurrentMainBandIndex = 0;
        // Answers each box with OK at once, so a refused load or save does not wait for a user,
        // and keeps the prompt for the checks.
        ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
            Boxes.push_back(R.Prompt);
            return static_cast<int>(ui::vbOK);
        });
        // The log starts empty, so a count of trace lines covers this test alone.
        frmLog::Reset();
        TraceOn = true;
        frmLog::Instance().Show(false);
    }
    void TearDown() override {
        // The responder captures this fixture, so it has to go before the fixture does.
        ui::SetMsgBoxResponder({});
        frmLog::Instance().Hide();
        TraceOn = false;
        frmLog::Reset();
        modBandPlan::BandPlans.clear();
        CurrentMainBandIndex = 0;
    }

    // Registers File (in Dir) as the next plan.
    BandPlan& Register(const std::string& FileName) {
        modBandPlan::RegisterBandPlan((Dir / FileName).string(), FileName);
        // Points into the vector: BandPlans.clear() ends it.
        return modBandPlan::BandPlans.back();
    }
    // Writes the text, registers the file and loads it. The skeleton comes before the load because
    // keys missing from the file keep the values InitSubBands gave them.
    BandPlan& LoadFile(const std::string& FileName, const std::string& Text) {
        WriteFile(Dir / FileName, Text);
        BandPlan& Plan = Register(FileName);
        modBandPlan::InitSubBands(Plan);
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(modBandPlan::LoadBandPlan(Plan));
        return Plan;
    }
    std::vector<std::string> TraceLines() const {
        std::vector<std::string> Lines;
        // Without a list in the log window the result is simply empty.
        if (auto* L = frmLog::Instance().lstLog())
            for (int I = 0; I < L->ListCount(); ++I) Lines.push_back(L->List(I));
        return Lines;
    }
    size_t TraceLinesWith(const std::string& Part) const {
        const auto Lines = TraceLines();
        return static_cast<size_t>(std::count_if(Lines.begin(), Lines.end(), [&](const std::string& L) {
            return L.find(Part) != std::string::npos;
        }));
    }

    // Home stands before HomeEnv because members are built in this order and HomeEnv needs its
    // path; on the way out the variable is restored before the folder goes.
    testsupport::TempDir Home{"orvik-bpl-home"};
    testsupport::ScopedEnv HomeEnv{"ORVIKSDR_HOME", Home.Path().string()};
    testsupport::TempDir Dir{"orvik-bpl"};
    std::vector<std::string> Boxes;
};

// Section names of a text in order.
std::vector<std::string> Sections(const std::string& Text) {
    std::vector<std::string> Names;
    // Only a header in the first column counts. For "[SubBand.0]" the bracket closes at position
    // 10, so 9 characters from position 1 give "SubBand.0".
    for (const std::string& Line : testsupport::SplitLines(Text))
        if (!Line.empty() && Line[0] == '[') Names.push_back(Line.substr(1, Line.find(']') - 1));
    return Names;
}

// Key names of one section of a text, in order.
std::vector<std::string> Keys(const std::string& Text, const std::string& Section) {
    std::vector<std::string> Names;
    bool In = false;
    for (const std::string& Line : testsupport::SplitLines(Text)) {
        if (!Line.empty() && Line[0] == '[') {
            // The whole line must match, so any other header ends the section, and a section that
            // appears twice gives the keys of both parts.
            In = Line == "[" + Section + "]";
            continue;
        }
        if (In && Line.find('=') != std::string::npos) Names.push_back(Line.substr(0, Line.find('=')));
    }
    return Names;
}

// Keys of a settings block in the order a save writes them. The saving tests compare whole lists,
// so a key added to the block or moved in it has to be changed here too.
const std::vector<std::string> BlockKeys = {
    "DemodMode", "FreqCurrent", "RITCurrent", "BFOCurrent", "LowSideLO", "TuneStep", "MusicModeActive",
    "DynFilterActive", "IFFilterActive", "IFFilterMode", "IFFilterHi", "IFFilterLo", "FilterMode", "FilterHi",
    "FilterLo", "AGCOn", "AGCMode", "AGCAttack", "AGCDecay", "NotchActive", "NotchMode", "NotchType",
    "NotchFilterCenter", "NotchFilterWidth", "NotchMirror", "OutputAttenuation", "AFNRActive", "NBLevel",
    "LMSNotchActive", "LMSNotchAlgorithm", "LMSNotchDelayLineLen", "LMSNotchFilterTaps", "LMSNotchLeakageFactor",
    "LMSNotchMu", "LMSNotchNormaliseGain", "LMSNotchOpt", "LMSNotchStrength", "LMSNRActive", "LMSNRAlgorithm",
    "LMSNRDelayLineLen", "LMSNRFilterTaps", "LMSNRLeakageFactor", "LMSNRMu", "LMSNRNormaliseGain", "LMSNROpt",
    "LMSNRStrength", "NoiseBlankerActive", "NoiseBlankerAlgorithm", "NoiseBlankerThreshold", "NoiseBlankingOpt",
    "CapPF"};

// Takes A by value, so the caller's list stays as it was and can be used for the next comparison.
std::vector<std::string> Concat(std::vector<std::string> A, const std::vector<std::string>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// ---- Records ----------------------------------------------------------------------------------

TEST_F(BandPlanFileTest, SkeletonGivesNamedEmptySlots) {
    BandPlan& Plan = Register("Europe.bpl");
    EXPECT_TRUE(modBandPlan::InitSubBands(Plan));
    // Nineteen slots, 0 to 18, but NumSubBands is the highest index in use, 17. Slot 18 exists in
    // memory only and is not written by a save.
    ASSERT_EQ(Plan.SubBands.size(), 19u);
    EXPECT_EQ(Plan.NumSubBands, 17);
    for (const SubBand& S : Plan.SubBands) EXPECT_EQ(S.Presets.size(), 19u);
    const SubBand& S0 = Plan.SubBands[0];
    // The name is built from the file name without its extension and from zero-based indexes,
    // while captions and descriptions count from one.
    EXPECT_EQ(S0.Name, "Europe.SubBand(0)");
    EXPECT_EQ(S0.Caption, "S1");
    EXPECT_EQ(S0.Description, "SubBand #1");
    // -1 stands for "nothing stored" here, as 0 is a valid preset index and counts as a stored
    // frequency.
    EXPECT_EQ(S0.ActivePreset, -1);
    EXPECT_EQ(S0.FreqMin, -1);
    EXPECT_EQ(S0.FreqMax, -1);
    EXPECT_EQ(S0.Settings.FreqCurrent, -1);
    EXPECT_FALSE(S0.Used);
    const Preset& P = Plan.SubBands[3].Presets[17];
    EXPECT_EQ(P.Name, "Europe.SubBand(3).Preset(17)");
    EXPECT_EQ(P.Caption, "P18");
    EXPECT_EQ(P.Description, "Preset18");
    EXPECT_EQ(P.Settings.FreqCurrent, -1);
    // The digits are not compared, only the length and the separators.
    ASSERT_EQ(P.When.size(), 19u);  // "YYYY-MM-DD HH:MM:SS"
    EXPECT_EQ(P.When[4], '-');
    EXPECT_EQ(P.When[10], ' ');
    EXPECT_EQ(P.When[16], ':');

    // A loaded plan is left exactly as it is.
    Plan.Loaded = true;
    Plan.SubBands[0].Caption = "Mine";
    Plan.SubBands[0].Presets[2].Settings.FreqCurrent = 7055000;
    EXPECT_TRUE(modBandPlan::InitSubBands(Plan));
    EXPECT_EQ(Plan.SubBands[0].Caption, "Mine");
    EXPECT_EQ(Plan.SubBands[0].Presets[2].Settings.FreqCurrent, 7055000);
}

TEST_F(BandPlanFileTest, UsedFollowsTheStoredLimitsAndFrequency) {
    // NumSubBands=2 goes with three sections, 0 to 2, because the number is the highest index and
    // not a count.
    BandPlan& Plan = LoadFile("Used.bpl",
                              "[MainBand]\r\nNumSubBands=2\r\n[SubBand.0]\r\nFreqCurrent=0\r\n"
                              "[SubBand.1]\r\nFreqCurrent=-1\r\n[SubBand.2]\r\nFreqMax=5\r\n");
    EXPECT_TRUE(Plan.SubBands[0].Used);  // 0 counts, -1 does not
    EXPECT_FALSE(Plan.SubBands[1].Used);
    // One limit is enough: this section has FreqMax=5 and neither a frequency nor a lower limit.
    EXPECT_TRUE(Plan.SubBands[2].Used);
}

// ---- Loading ----------------------------------------------------------------------------------

const char* const LoadText =
    "[MainBand]\r\nCaption=Broadcast plan\r\nActive=True\r\nActiveSubBand=25\r\nNumSubBands=40\r\n"
    "[SubBand.0]\r\nCaption=Broadcast\r\nActivePreset=40\r\nFreqMin=100\r\nFreqMax=200\r\nFreqCurrent=150\r\n"
    "NotchFilterWidth=13000\r\nIFFilterMode=abc\r\nFilterMode=2.5\r\nAGCAttack=1,5\r\nAGCDecay=1.5\r\n"
    "LMSNROpt=3\r\nLMSNRStrength=2\r\nLMSNRFilterTaps=64\r\n"
    "[Preset.0.0]\r\nCaption=1234.567\r\nActive=True\r\nWhen=2004-05-05 13:45:09\r\nFreqCurrent=7055000\r\n"
    "NotchFilterWidth=12999\r\nLMSNRFilterTaps=96\r\n"
    "[SubBand.1]\r\nCaption=Empty\r\nActivePreset=-7\r\n"
    "[Preset.1.0]\r\nCaption=Hidden\r\nFreqCurrent=5000\r\n";

TEST_F(BandPlanFileTest, LoadingConvertsLimitsAndHoldsInRange) {
    WriteFile(Dir / "Load.bpl", LoadText);
    BandPlan& Plan = Register("Load.bpl");
    // Differs from the 0 that SetUp puts into CurrentMainBandIndex, so the check after the load
    // can tell that the load has set it.
    Plan.Index = 3;
    modBandPlan::InitSubBands(Plan);
    Plan.SubBands[0].Settings.IFFilterMode = 1;  // what "abc" must leave
    ASSERT_TRUE(modBandPlan::LoadBandPlan(Plan));
    EXPECT_TRUE(Plan.Loaded);
    EXPECT_EQ(CurrentMainBandIndex, 3);  // the file says it is active
    EXPECT_EQ(Plan.Caption, "Broadcast plan");
    // The file says 25 for the active sub-band and 40 for the highest one; both are held at 17,
    // the last slot that is saved.
    EXPECT_EQ(Plan.ActiveSubBand, 17);
    EXPECT_EQ(Plan.NumSubBands, 17);

    const SubBand& S0 = Plan.SubBands[0];
    const RadioSettings& R = S0.Settings;
    EXPECT_EQ(S0.Caption, "Broadcast") << "its button shows what fits of it";
    // 40 is held at the upper end, 17, and the -7 of the next sub-band at the lower end, -1, which
    // means no active preset.
    EXPECT_EQ(S0.ActivePreset, 17);
    EXPECT_EQ(Plan.SubBands[1].ActivePreset, -1);
    EXPECT_TRUE(R.Loaded);
    EXPECT_FALSE(R.Changed);
    EXPECT_EQ(R.FreqCurrent, 150);
    // The stored 13000 is out of range and comes back as 100. The preset further down stores
    // 12999, which is kept.
    EXPECT_EQ(R.NotchFilterWidth, 100);
    EXPECT_EQ(R.IFFilterMode, 1);
    EXPECT_EQ(R.FilterMode, 2);  // 2.5 rounds to even
    // A decimal comma reads like a decimal point: "1,5" and "1.5" give the same value.
    EXPECT_FLOAT_EQ(R.AGCAttack, 1.5f);
    EXPECT_FLOAT_EQ(R.AGCDecay, 1.5f);
    // The three LMSNR values have the order option, strength, taps in the file and differ from
    // each other, so a mix-up of neighbouring keys would show.
    EXPECT_EQ(R.LMSNROpt, 3);
    EXPECT_EQ(R.LMSNRStrength, 2);
    EXPECT_EQ(R.LMSNRFilterTaps, 64);
    EXPECT_EQ(R.BFOCurrent, 0);  // missing: the sub-band default
    EXPECT_EQ(R.TuneStep, 1000);
    EXPECT_EQ(R.IFFilterHi, 4500);
    // The default comes from the control table for a sub-band, whereas a preset without the key
    // gets the fixed 127 checked below.
    EXPECT_EQ(R.CapPF, static_cast<int32_t>(CtlArray[30].Default));

    // Five keys of a preset come with the plan, its block on first use.
    const Preset& P = S0.Presets[0];
    // A preset caption is cut to seven characters, so "1234.567" loses its last digit.
    EXPECT_EQ(P.Caption, "1234.56");
    EXPECT_TRUE(P.Active);
    EXPECT_EQ(P.When, "2004-05-05 13:45:09");
    EXPECT_EQ(P.Settings.FreqCurrent, 7055000);
    // Loaded is still false although FreqCurrent is known: the frequency comes with the plan to
    // tell used presets from empty ones, and the flag covers the whole block.
    EXPECT_FALSE(P.Settings.Loaded);
    // The plan is found by its position in BandPlans, which is 0, and not by its Index, which this
    // test has set to 3.
    modBandPlan::LoadPresetRadioSettings(0, 0, 0);
    EXPECT_TRUE(P.Settings.Loaded);
    EXPECT_EQ(P.Settings.NotchFilterWidth, 12999);
    // Sub-band and preset have different defaults for the same missing key: 0 above, 1 here.
    EXPECT_EQ(P.Settings.BFOCurrent, 1);  // missing: the preset default
    EXPECT_EQ(P.Settings.CapPF, 127);
    EXPECT_EQ(P.Settings.LMSNRFilterTaps, 96);

    // A sub-band with nothing stored does not read its presets.
    EXPECT_FALSE(Plan.SubBands[1].Used);
    // The file does hold a [Preset.1.0] with the caption "Hidden" and the frequency 5000, so the
    // skeleton's values show that it was skipped.
    EXPECT_EQ(Plan.SubBands[1].Presets[0].Caption, "P1");
    EXPECT_EQ(Plan.SubBands[1].Presets[0].Settings.FreqCurrent, -1);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(BandPlanFileTest, EmptyValuesEmptyTextsOnly) {
    BandPlan& Plan = LoadFile("Empty.bpl", "[MainBand]\r\nCaption=\r\nActiveSubBand=\r\n[SubBand.0]\r\nFreqMin=\r\n");
    EXPECT_EQ(Plan.Caption, "");
    // An empty text is not a number, so ActiveSubBand and FreqMin stay at 0 and -1, while the
    // caption is really emptied.
    EXPECT_EQ(Plan.ActiveSubBand, 0);
    EXPECT_EQ(Plan.SubBands[0].FreqMin, -1);
}

TEST_F(BandPlanFileTest, ALoadDuringALoadIsRefused) {
    WriteFile(Dir / "A.bpl", LoadText);
    WriteFile(Dir / "B.bpl", LoadText);
    Register("A.bpl");
    Register("B.bpl");
    BandPlan& A = modBandPlan::BandPlans[0];
    modBandPlan::InitSubBands(A);
    // Three states: -1 if the callback did not run at all, 0 if the nested load was refused, 1 if
    // it went through.
    int Nested = -1;
    bool LoadingSeen = false;
    // Runs from the loader's pump.
    QTimer::singleShot(0, [&] {
        LoadingSeen = BandPlanLoading;
        BandPlan& B = modBandPlan::BandPlans[1];
        // The skeleton for B is made inside the callback, so the refusal below can only come from
        // the load and not from missing slots.
        modBandPlan::InitSubBands(B);
        Nested = modBandPlan::LoadBandPlan(B) ? 1 : 0;
    });
    // The timer has been queued but cannot fire before events are processed, which happens inside
    // this call.
    ASSERT_TRUE(modBandPlan::LoadBandPlan(A));
    EXPECT_EQ(Nested, 0);
    EXPECT_TRUE(LoadingSeen);
    EXPECT_FALSE(modBandPlan::BandPlans[1].Loaded);
    EXPECT_FALSE(BandPlanLoading);
    EXPECT_FALSE(modBandPlan::BandPlanFileBusy);
    // The refusal leaves no mark on B: once A is done, the same plan loads normally.
    EXPECT_TRUE(modBandPlan::LoadBandPlan(modBandPlan::BandPlans[1]));
}

TEST_F(BandPlanFileTest, Windows1252PlanKeepsItsCodePage) {
    // E9 and 80 are an accented e and the euro sign in Windows-1252. E9 followed by a blank is not
    // valid UTF-8, which is how the file can be told from a UTF-8 one.
    const std::string Text = "[MainBand]\r\nCaption=Caf\xE9 \x80\r\nNumSubBands=0\r\n[SubBand.0]\r\nIndex=0\r\n";
    BandPlan& Plan = LoadFile("Ansi.bpl", Text);
    // Texts are UTF-8 in memory: E9 has become C3 A9, and 80 has become E2 82 AC.
    EXPECT_EQ(Plan.Caption, "Caf\xC3\xA9 \xE2\x82\xAC");
    ASSERT_TRUE(modBandPlan::SaveBandPlan(Plan));
    const std::string Saved = ReadFile(Dir / "Ansi.bpl");
    // Converted back on the way out, so the caption has its single-byte characters again.
    EXPECT_EQ(Saved.rfind("[MainBand]\r\nCaption=Caf\xE9 \x80\r\n", 0), 0u);

    // A character Windows-1252 cannot hold turns the file into UTF-8.
    Plan.Description = "\xE4\xB8\xAD";
    ASSERT_TRUE(modBandPlan::SaveBandPlan(Plan));
    const std::string Wide = ReadFile(Dir / "Ansi.bpl");
    // The caption was not changed, yet its bytes are: one file has one encoding, so the whole text
    // is converted when the description needs UTF-8.
    EXPECT_NE(Wide.find("Caption=Caf\xC3\xA9 \xE2\x82\xAC\r\n"), std::string::npos);
    EXPECT_NE(Wide.find("Description=\xE4\xB8\xAD\r\n"), std::string::npos);
}

TEST_F(BandPlanFileTest, ValueTextsReadBack) {
    // Values must come back exactly and not merely close. 0.1 + 0.2 is the hard one, since it is
    // 0.30000000000000004 and not the double nearest to 0.3.
    for (const double D : {0.02, 0.003, 0.99999, 1e-7, 123456.789, -0.5, 0.1 + 0.2}) {
        double Back = 0;
        ASSERT_TRUE(modBandPlan::ReadValue(modBandPlan::ItemText(D), Back));
        EXPECT_EQ(Back, D) << modBandPlan::ItemText(D);
    }
    EXPECT_EQ(modBandPlan::ItemText(0.003), "0.003");
    // Negative zero loses its sign, so a value equal to 0 has one text.
    EXPECT_EQ(modBandPlan::ItemText(-0.0), "0");
    EXPECT_EQ(modBandPlan::ItemText(25.0f), "25");
    // Formatted as a float. Widened to double first, 0.1f would show digits such as 0.10000000149.
    EXPECT_EQ(modBandPlan::ItemText(0.1f), "0.1");
    EXPECT_EQ(modBandPlan::ItemText(true), "True");
    // Each CR and each LF becomes one blank, so a CR LF pair leaves two and a lone LF leaves one.
    // A value can then not spill into a second line.
    EXPECT_EQ(modBandPlan::ItemText(std::string_view("a\r\nb\nc")), "a  b c");

    int32_t I = 5;
    EXPECT_FALSE(modBandPlan::ReadValue("3000000000", I));  // does not fit: unchanged
    EXPECT_FALSE(modBandPlan::ReadValue("abc", I));
    EXPECT_EQ(I, 5);
    // Blanks around a number are ignored. 3.5 becomes 4 and the 2.5 of the loading test becomes 2,
    // as a half goes to the even neighbour.
    EXPECT_TRUE(modBandPlan::ReadValue(" 3.5 ", I));
    EXPECT_EQ(I, 4);
    float F = 1;
    // A valid double but beyond the range of a float, so it is refused and F keeps its 1.
    EXPECT_FALSE(modBandPlan::ReadValue("1e300", F));
    EXPECT_EQ(F, 1.0f);
    bool B = false;
    EXPECT_TRUE(modBandPlan::ReadValue("true", B));
    EXPECT_TRUE(B);
    // A number is accepted as a truth value, 0 meaning false, and the word is accepted in lower
    // case although ItemText writes "True".
    EXPECT_TRUE(modBandPlan::ReadValue("0", B));
    EXPECT_FALSE(B);
    EXPECT_FALSE(modBandPlan::ReadValue("maybe", B));
}

// ---- Saving -----------------------------------------------------------------------------------

// A skeleton plan with sub-band 0 read and changed, presets 0 and 2 of sub-band 0 used (2 with
// its block read and changed), preset 1 of sub-band 1 used but never read.
BandPlan& Prepare(BandPlan& Plan) {
    modBandPlan::InitSubBands(Plan);
    // Set by hand because no file is read here; a save skips a plan that is not loaded.
    Plan.Loaded = true;
    // Loaded but not Changed: for these sub-bands a save writes their own keys and leaves the
    // settings block out.
    for (SubBand& S : Plan.SubBands) S.Settings.Loaded = true;
    SubBand& S0 = Plan.SubBands[0];
    S0.Settings.Changed = true;
    S0.Settings.FreqCurrent = 7100000;
    S0.Settings.LMSNRMu = 0.003;
    S0.Settings.LMSNROpt = 1;
    S0.Settings.LMSNRStrength = 2;
    // A frequency other than -1 makes the preset count as used. Without Loaded and Changed only
    // its own keys are saved, not its block.
    S0.Presets[0].Settings.FreqCurrent = 7055000;
    S0.Presets[2].Settings.FreqCurrent = 7070000;
    S0.Presets[2].Settings.Loaded = S0.Presets[2].Settings.Changed = true;
    // Even 1 is a stored frequency, which is enough to give this preset a section.
    Plan.SubBands[1].Presets[1].Settings.FreqCurrent = 1;
    Plan.SubBands[0].Presets[18].Settings.FreqCurrent = 9000;  // slot 18: never written
    Plan.SubBands[18].Settings.Changed = true;                  // neither is sub-band slot 18
    return Plan;
}

TEST_F(BandPlanFileTest, SaveIntoAnEmptyFileWritesEverySectionInOrder) {
    BandPlan& Plan = Prepare(Register("New.bpl"));
    ASSERT_TRUE(modBandPlan::SaveBandPlan(Plan));
    const std::string Text = ReadFile(Dir / "New.bpl");

    // Each sub-band comes first and its used presets follow directly, before the next sub-band.
    // Preset 1 of sub-band 0 has no frequency and so no section.
    std::vector<std::string> Expected = {"MainBand", "SubBand.0", "Preset.0.0", "Preset.0.2", "SubBand.1",
                                         "Preset.1.1"};
    // Sub-bands without any used preset get a section all the same, up to 17. Slot 18 is absent
    // although Prepare marked it as changed.
    for (int N = 2; N <= 17; ++N) Expected.push_back("SubBand." + std::to_string(N));
    EXPECT_EQ(Sections(Text), Expected);
    EXPECT_EQ(Keys(Text, "MainBand"), (std::vector<std::string>{"Index", "Name", "Caption", "Description", "Active",
                                                                 "ActiveSubBand", "NumSubBands"}));
    // The keys a sub-band has of its own; they are written whether or not its settings have
    // changed, and the block follows only if they have.
    const std::vector<std::string> SubBandKeys = {"Index",      "Name",         "Caption", "Description",
                                                  "NumPresets", "ActivePreset", "FreqMin", "FreqMax"};
    const std::vector<std::string> PresetKeys = {"Index", "Name", "Caption", "Description", "Active", "When"};
    EXPECT_EQ(Keys(Text, "SubBand.0"), Concat(SubBandKeys, BlockKeys));
    EXPECT_EQ(Keys(Text, "SubBand.1"), SubBandKeys);  // read, not changed
    EXPECT_EQ(Keys(Text, "Preset.0.0"), PresetKeys);  // never read
    EXPECT_EQ(Keys(Text, "Preset.0.2"), Concat(PresetKeys, BlockKeys));
    // Two neighbouring keys with different values, 1 and 2, checked in one piece so that a swap of
    // key or value would show.
    EXPECT_NE(Text.find("LMSNROpt=1\r\nLMSNRStrength=2\r\n"), std::string::npos);
    EXPECT_NE(Text.find("LMSNRMu=0.003\r\n"), std::string::npos);
    EXPECT_NE(Text.find("[MainBand]\r\nIndex=0\r\nName=New\r\nCaption=New\r\n"), std::string::npos);
    EXPECT_EQ(Text.find("\n\n"), std::string::npos);
    // The first LF in the file must be the one that belongs to the first CR LF; a bare LF before
    // it would give a smaller position.
    EXPECT_EQ(Text.find('\n'), Text.find("\r\n") + 1);  // CR LF when new
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(BandPlanFileTest, SaveKeepsWhatItDoesNotOwn) {
    // Mixes keys the save owns with lines it does not: a note, foreign keys, a preset no longer
    // used, slot 18 and a foreign section.
    const std::string Old =
        "; my notes\r\n[MainBand]\r\nCaption=Old\r\nMyKey=kept\r\n\r\n"
        "[SubBand.0]\r\nDemodMode=5\r\nFreqCurrent=1\r\n"
        "[SubBand.1]\r\nDemodMode=6\r\nForeign=yes\r\n"
        "[Preset.0.1]\r\nCaption=Gone\r\nFreqCurrent=3\r\n"
        "[Preset.0.18]\r\nCaption=Slot18\r\n"
        "[Other]\r\nx=1\r\n";
    WriteFile(Dir / "Keep.bpl", Old);
    BandPlan& Plan = Prepare(Register("Keep.bpl"));
    Plan.SubBands[1].Settings.Changed = false;
    ASSERT_TRUE(modBandPlan::SaveBandPlan(Plan));
    const std::string Text = ReadFile(Dir / "Keep.bpl");
    // Caption is replaced where it stood and MyKey stays behind it. Index was missing, so it is
    // added at the end of the section, in front of the blank line and not after it.
    EXPECT_EQ(Text.rfind("; my notes\r\n[MainBand]\r\nCaption=Keep\r\nMyKey=kept\r\nIndex=0\r\n", 0), 0u) << Text;
    // The settings of sub-band 1 are unchanged, so DemodMode keeps the 6 from the file, while the
    // sub-band's own keys are added after the foreign one.
    EXPECT_NE(Text.find("[SubBand.1]\r\nDemodMode=6\r\nForeign=yes\r\nIndex=1\r\n"), std::string::npos);
    // Unused now, so its section stays as it was.
    EXPECT_NE(Text.find("[Preset.0.1]\r\nCaption=Gone\r\nFreqCurrent=3\r\n[Preset.0.18]\r\nCaption=Slot18\r\n"
                        "[Other]\r\nx=1\r\n"),
              std::string::npos);
    // Here the block is marked as changed, so 5 and 1 from the file give way to the values in
    // memory, in their old places.
    EXPECT_NE(Text.find("[SubBand.0]\r\nDemodMode=0\r\nFreqCurrent=7100000\r\n"), std::string::npos);
    // Prepare gave slot 18 a frequency, so a save that went one preset too far would add keys to
    // this section.
    EXPECT_EQ(Keys(Text, "Preset.0.18"), std::vector<std::string>{"Caption"});
    EXPECT_EQ(Text.find("Slot18\r\nIndex"), std::string::npos);
}

// The one write equals the key-by-key writes of the profile writer, on an old file too.
TEST_F(BandPlanFileTest, OneWriteEqualsKeyByKeyWrites) {
    // Starts with a UTF-8 byte order mark, uses bare LF and has no line break at its end. Each of
    // these has to come out the same by both ways of writing.
    const std::string Old = "\xEF\xBB\xBF[MainBand]\nCaption=Old\n[SubBand.0]\nDemodMode=5\n;c\n[Foreign]\nk=v";
    WriteFile(Dir / "One.bpl", Old);
    WriteFile(Dir / "Keys.bpl", Old);
    BandPlan& Plan = Prepare(Register("One.bpl"));
    ASSERT_TRUE(modBandPlan::SaveBandPlan(Plan));
    // Walks over section, key and value of the same plan, so both files get the same items; only
    // the way of writing differs. An ASSERT in here leaves the lambda, not the test.
    modBandPlan::ForEachBandPlanItem(Plan, [&](const std::string& S, const std::string& K, const std::string& V) {
        ASSERT_TRUE(plat::WritePrivateProfileString(S, K, V, Dir / "Keys.bpl"));
    });
    EXPECT_EQ(ReadFile(Dir / "One.bpl"), ReadFile(Dir / "Keys.bpl"));
    // The byte order mark and the bare LF of the old file are kept, unlike in a new file, which
    // gets CR LF.
    EXPECT_EQ(ReadFile(Dir / "One.bpl").rfind("\xEF\xBB\xBF[MainBand]\nCaption=One\n", 0), 0u);
}

TEST_F(BandPlanFileTest, PlanNotLoadedIsNotTouched) {
    WriteFile(Dir / "Idle.bpl", "untouched");
    BandPlan& Plan = Register("Idle.bpl");
    modBandPlan::InitSubBands(Plan);
    // True means that nothing went wrong, not that something was written.
    EXPECT_TRUE(modBandPlan::SaveBandPlan(Plan));
    EXPECT_EQ(ReadFile(Dir / "Idle.bpl"), "untouched");
    BandPlan& Missing = Register("Missing.bpl");
    EXPECT_TRUE(modBandPlan::SaveBandPlan(Missing));
    // A save of a plan that was not loaded must not create its file either.
    EXPECT_FALSE(fs::exists(Dir / "Missing.bpl"));
}

TEST_F(BandPlanFileTest, TextWithBreaksAndEqualsStaysOnOneLine) {
    BandPlan& Plan = Prepare(Register("Text.bpl"));
    // Key and value part at the first equals sign, so the second one belongs to the value.
    Plan.SubBands[0].Caption = "a=b";
    Plan.SubBands[0].Description = "two\r\nlines";
    // Begins with a bracket, but in the file it stands after "Description=", so the line does not
    // start like a header.
    Plan.Description = "[Not a header]";
    ASSERT_TRUE(modBandPlan::SaveBandPlan(Plan));
    const std::string Text = ReadFile(Dir / "Text.bpl");
    EXPECT_NE(Text.find("\r\nCaption=a=b\r\nDescription=two  lines\r\n"), std::string::npos);

    // Ends the reference Plan. The file is then read into a fresh record, so the values checked
    // below can only come from the file.
    modBandPlan::BandPlans.clear();
    BandPlan& Back = Register("Text.bpl");
    modBandPlan::InitSubBands(Back);
    ASSERT_TRUE(modBandPlan::LoadBandPlan(Back));
    EXPECT_EQ(Back.SubBands[0].Caption, "a=b");
    EXPECT_EQ(Back.SubBands[0].Description, "two  lines");
    EXPECT_EQ(Back.Description, "[Not a header]");
    EXPECT_EQ(Back.SubBands[1].Caption, "S2");
}

// ---- Damaged input ----------------------------------------------------------------------------

TEST_F(BandPlanFileTest, DamagedFilesLoadWhatTheyCanAndKeepForeignLines) {
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 Random(7);
    std::string Noise;
    // Values 1 to 255. Zero is left out because a file with a NUL is refused as unreadable, which
    // another test covers.
    for (int I = 0; I < 5000; ++I) Noise += static_cast<char>(1 + Random() % 255);
    const std::string Full = ReadFile(testsupport::ShippedFile("HF_Bands.bpl"));
    const struct {
        const char* Name;
        std::string Text;
        const char* Foreign;  // a line the save must keep
    } Cases[] = {
        {"random bytes", Noise + "\r\nforeign line\r\n", "foreign line"},
        {"cut mid-line", Full.substr(0, Full.size() / 2) + "\r\nQ", "\r\nQ"},
        {"no MainBand", "[SubBand.0]\r\nCaption=Only\r\nFreqMin=1\r\n;kept\r\n", ";kept"},
        {"long line", "[MainBand]\r\nCaption=" + std::string(100000, 'w') + "\r\nx\r\n", "\r\nx\r\n"},
    };
    int Number = 0;
    for (const auto& C : Cases) {
        const std::string File = "Damaged" + std::to_string(Number++) + ".bpl";
        BandPlan& Plan = LoadFile(File, C.Text);
        EXPECT_TRUE(Plan.Loaded) << C.Name;
        // Makes the save write the settings blocks too, so the damaged text meets as many keys as
        // possible.
        for (SubBand& S : Plan.SubBands) S.Settings.Changed = true;
        ASSERT_TRUE(modBandPlan::SaveBandPlan(Plan)) << C.Name;
        const std::string Saved = ReadFile(Dir / File);
        // The same bytes as the profile writer's rules applied key by key.
        plat::IniDocument Doc(C.Text);
        // Builds the expected text in memory from the input and the plan's items, independently of
        // the save's own writing.
        modBandPlan::ForEachBandPlanItem(Plan, [&](const std::string& S, const std::string& K, const std::string& V) {
            Doc.Set(S, K, V);
        });
        // A file that is not UTF-8 is saved in its own code page, so its bytes need not equal this
        // document's text. Only the other cases are compared whole.
        if (AnsiText::IsUtf8(C.Text)) {
            EXPECT_EQ(Saved, Doc.Text()) << C.Name;
        }
        EXPECT_NE(Saved.find(C.Foreign), std::string::npos) << C.Name;
        // Holds for the case without a [MainBand] too: the save adds the section.
        EXPECT_NE(Saved.find("NumSubBands="), std::string::npos) << C.Name;
    }
    // Plans were registered in the order of Cases, so index 2 is "no MainBand" and index 3 is
    // "long line".
    const BandPlan& NoMain = modBandPlan::BandPlans[2];
    EXPECT_EQ(NoMain.SubBands[0].Caption, "Only");
    EXPECT_TRUE(NoMain.SubBands[0].Used);
    // The caption is cut for the window; the file keeps the whole line the user wrote.
    EXPECT_EQ(modBandPlan::BandPlans[3].Caption, std::string(64, 'w'));
    EXPECT_NE(ReadFile(Dir / "Damaged3.bpl").find("Caption=" + std::string(100000, 'w') + "\r\n"), std::string::npos);
}

// Indented keys and headers, blanks inside the brackets and values in forms of their own, as
// editors leave them: read as written, and a save changes only what the user changed.
TEST_F(BandPlanFileTest, HandEditedPlanKeepsItsLines) {
    std::string Text = ReadFile(testsupport::ShippedFile("HF_Bands.bpl"));
    // Edits the first match in Text, which serves both as the input file and as the expected
    // result. It fails if the shipped plan no longer holds the line, as the edit would then test
    // nothing.
    const auto Replace = [&Text](const std::string& From, const std::string& To) {
        const size_t At = Text.find(From);
        ASSERT_NE(At, std::string::npos) << From;
        Text.replace(At, From.size(), To);
    };
    Replace("FreqMin=148500\r\n", "  FreqMin=148500\r\n");
    Replace("[SubBand.1]\r\n", "[ SubBand.1 ]\r\n");
    Replace("[SubBand.2]\r\n", "  [SubBand.2]\r\n");
    Replace("Caption=MW\r\n", "\tCaption = MW \r\n");
    // The same number in another form. Written back from memory it would read "1606500", so
    // keeping ".0" shows that the line was left alone.
    Replace("FreqMax=1606500\r\n", "FreqMax=1606500.0\r\n");
    // "HF Bands " and 70 stars are 79 characters, more than the 64 a plan caption keeps in memory.
    Replace("Caption=HF Bands\r\n", "Caption=HF Bands " + std::string(70, '*') + "\r\n");
    // Adds a value that is no number; neither the load nor a later save may turn it into one.
    Replace("Description=Long wave broadcast\r\n", "Description=Long wave broadcast\r\nFreqCurrent=abc\r\n");
    BandPlan& Plan = LoadFile("HF_Bands.bpl", Text);
    EXPECT_EQ(Plan.SubBands[0].FreqMin, 148500);
    EXPECT_EQ(Plan.SubBands[1].Caption, "MW");
    EXPECT_EQ(Plan.SubBands[1].FreqMax, 1606500);
    EXPECT_EQ(Plan.SubBands[2].Caption, "160m");
    EXPECT_EQ(Plan.SubBands[2].Settings.TuneStep, 1000);
    EXPECT_EQ(Plan.Caption.size(), 64u);
    ASSERT_TRUE(modBandPlan::SaveBandPlan(Plan));
    // Caption, limits and blanks all survive, so the save compares with what was read from the
    // file and not with the texts it would write itself.
    EXPECT_EQ(ReadFile(Dir / "HF_Bands.bpl"), Text);

    // What the user changes is written where it was read, and nothing else.
    Plan.SubBands[1].Caption = "Medium";
    ASSERT_TRUE(modBandPlan::SaveBandPlan(Plan));
    // Only the word changes: the tab, the blanks around the equals sign and the one at the end of
    // the line stay. Text is changed the same way to remain the expected result.
    Replace("\tCaption = MW \r\n", "\tCaption = Medium \r\n");
    EXPECT_EQ(ReadFile(Dir / "HF_Bands.bpl"), Text);

    // A captured state: its changed key in place, its unchanged ones as they were, the keys
    // the file lacked added.
    Plan.SubBands[0].Settings.Changed = true;
    // Changed opens the whole block to the save, but only this key differs from what was read.
    Plan.SubBands[0].Settings.TuneStep = 10000;
    ASSERT_TRUE(modBandPlan::SaveBandPlan(Plan));
    const std::string Saved = ReadFile(Dir / "HF_Bands.bpl");
    EXPECT_NE(Saved.find("  FreqMin=148500\r\nFreqMax=283500\r\nDemodMode=0\r\nFreqCurrent=198000\r\n"
                         "RITCurrent=12000\r\nBFOCurrent=0\r\nLowSideLO=False\r\nTuneStep=10000\r\n"),
              std::string::npos);
    // The setting behind this line was not changed by the user, so its text stays although the
    // block around it is written.
    EXPECT_NE(Saved.find("Description=Long wave broadcast\r\nFreqCurrent=abc\r\n"), std::string::npos);
    // CapPF was in the file and IFFilterHi was not, so the latter is added behind it with its
    // default of 4500.
    EXPECT_NE(Saved.find("CapPF=127\r\nIFFilterHi=4500\r\n"), std::string::npos);
    EXPECT_TRUE(Boxes.empty());
}

// A plan of many megabytes is refused unread and left as it is, with a message naming it.
TEST_F(BandPlanFileTest, OversizedPlanIsRefusedAndKept) {
    WriteFile(Dir / "Huge.bpl", "[MainBand]\r\nCaption=Huge\r\n[SubBand.0]\r\nFreqMin=1\r\n[Preset.0.0]\r\nFreqCurrent=5\r\n");
    // Growing the file appends zero bytes and leaves the valid lines at its start, so a load that
    // read only the beginning would show up in the checks below. 20u << 20 is 20971520 bytes, or
    // 20 MB.
    fs::resize_file(Dir / "Huge.bpl", 20u << 20);
    // Kept to show that the file is not written at all, which its size alone would not prove.
    const auto Before = fs::last_write_time(Dir / "Huge.bpl");
    BandPlan& Plan = Register("Huge.bpl");
    modBandPlan::InitSubBands(Plan);
    // A refused file still counts as a successful load: the plan goes on with the empty skeleton,
    // and the message box tells the user.
    ASSERT_TRUE(modBandPlan::LoadBandPlan(Plan));
    EXPECT_EQ(Plan.Caption, "Huge");  // the registered name
    EXPECT_FALSE(Plan.SubBands[0].Used);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "The band plan " + (Dir / "Huge.bpl").string() +
                            " cannot be read: it is 20 MB, more than a band plan can be (16 MB).\nIts sub-bands and "
                            "presets start empty and the file is left as it is.");
    // Presets are read later than the plan and must respect the refusal as well: the file says 5,
    // the value stays -1.
    modBandPlan::LoadPresetRadioSettings(0, 0, 0);
    EXPECT_EQ(Plan.SubBands[0].Presets[0].Settings.FreqCurrent, -1);
    Plan.Caption = "Changed";
    // Returns true and shows no second box, though the caption has changed: a plan whose file
    // could not be read is not written.
    EXPECT_TRUE(modBandPlan::SaveBandPlan(Plan));
    EXPECT_EQ(fs::file_size(Dir / "Huge.bpl"), 20u << 20);
    EXPECT_EQ(fs::last_write_time(Dir / "Huge.bpl"), Before);
    EXPECT_EQ(Boxes.size(), 1u);
}

// A plan that grew past the limit during the run is not read whole by the exit save, which
// names the reason and leaves the file as it is.
TEST_F(BandPlanFileTest, PlanGrownPastTheLimitDuringTheRunIsNotSaved) {
    WriteFile(Dir / "Grown.bpl", "[MainBand]\r\nCaption=Grown\r\n[SubBand.0]\r\nFreqMin=1\r\n");
    BandPlan& Plan = Register("Grown.bpl");
    modBandPlan::InitSubBands(Plan);
    ASSERT_TRUE(modBandPlan::LoadBandPlan(Plan));
    Plan.Caption = "Changed";
    // Grown after the load, so the check made while loading has passed and the save has to look at
    // the size again.
    fs::resize_file(Dir / "Grown.bpl", 200u << 20);
    const auto Start = std::chrono::steady_clock::now();
    // False, unlike for the plan refused at loading: this one was read, so the changed caption is
    // really lost and the user has to know.
    EXPECT_FALSE(modBandPlan::SaveBandPlan(Plan));
    // The bound is there to catch a save that reads the 200 MB before it looks at the size.
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
    EXPECT_EQ(fs::file_size(Dir / "Grown.bpl"), 200u << 20);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "The band plan " + (Dir / "Grown.bpl").string() +
                            " could not be saved: it is 200 MB, more than a band plan can be (16 MB).\nThe file was "
                            "replaced or changed during this run and is left as it is: it holds what replaced it.");
}

// ---- Safety -----------------------------------------------------------------------------------

const std::string OldPlan = "[MainBand]\r\nCaption=Old\r\n[SubBand.0]\r\nFreqMin=1\r\n";

// A save that fails says what the file holds then: the state it had before the run, the one
// this run saved last, or, when something else replaced, grew, edited or removed it during the
// run, that.
TEST_F(BandPlanFileTest, AFailedSaveSaysWhatTheFileHoldsNow) {
    // The write is stopped part-way by a file-size limit, as by a full disk.
    auto SaveUnderALimit = [](BandPlan& Plan) {
        struct rlimit Old {};
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &Old), 0);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored the write fails with an error that the save can report.
        const auto OldSignal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit Small = Old;
        // Only the soft limit is lowered. An ordinary process could not raise a lowered hard limit
        // again, and later tests would run under it.
        Small.rlim_cur = 4096;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &Small), 0);
        const bool Saved = modBandPlan::SaveBandPlan(Plan);
        ::setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, OldSignal);
        return Saved;
    };
    auto Changed = [](BandPlan& Plan) {
        // A changed caption and changed blocks for all sub-bands give the save something to write,
        // and more than the 4096 bytes allowed.
        Plan.Caption += "+";
        for (SubBand& S : Plan.SubBands) S.Settings.Changed = true;
    };
    struct Case {
        const char* Name;
        // Runs between load and failing save, standing for whatever happens to the file while the
        // program is open.
        std::function<void(BandPlan&, const fs::path&)> During;  // what happens during the run
        const char* State;
    };
    const Case Cases[] = {
        {"untouched", [](BandPlan&, const fs::path&) {}, "The file keeps the state it had before this run."},
        {"saved once",
         [&](BandPlan& Plan, const fs::path&) {
             Plan.Caption = "Saved";
             // This save runs without the limit and succeeds, so the file now holds the run's own
             // state and the later message has to say so.
             ASSERT_TRUE(modBandPlan::SaveBandPlan(Plan));
         },
         "The file keeps the state this run last saved in it."},
        {"edited", [](BandPlan&, const fs::path& F) { WriteFile(F, OldPlan + "; a note\r\n"); },
         "The file was replaced or changed during this run and is left as it is: it holds what replaced it."},
        {"replaced",
         [](BandPlan&, const fs::path& F) {
             // The new file has the same text as the old one, so comparing contents would miss the
             // replacement; the file itself has to be recognised as another.
             WriteFile(F.string() + ".new", OldPlan);
             fs::rename(F.string() + ".new", F);
         },
         "The file was replaced or changed during this run and is left as it is: it holds what replaced it."},
        {"removed", [](BandPlan&, const fs::path& F) { fs::remove(F); },
         "The file was removed during this run and is not written again."},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Boxes.clear();
        const std::string Name = std::string(C.Name) + ".bpl";
        BandPlan& Plan = LoadFile(Name, OldPlan);
        C.During(Plan, Dir / Name);
        Changed(Plan);
        // Cleared again so that only boxes from the failing save are counted, not those of what
        // happened before it.
        Boxes.clear();
        EXPECT_FALSE(SaveUnderALimit(Plan));
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].rfind("The band plan " + (Dir / Name).string() + " could not be saved: ", 0), 0u) << Boxes[0];
        // The first line of the message names the file and the error, and the rest after the line
        // break tells what the file holds now.
        EXPECT_EQ(Boxes[0].substr(Boxes[0].find('\n') + 1), C.State) << Boxes[0];
    }
}

TEST_F(BandPlanFileTest, SaveFailingHalfWayLeavesTheOldFile) {
    BandPlan& Plan = LoadFile("Full.bpl", OldPlan);
    for (SubBand& S : Plan.SubBands) S.Settings.Changed = true;
    // A file-size limit stops the temporary file part-way, as a full disk does.
    struct rlimit Old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &Old), 0);
    // Ignored for the same reason as above: the process must live on to see the write fail.
    const auto OldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit Small = Old;
    Small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Small), 0);
    // Only the save runs under the limit. Limit and signal are put back before the checks, so
    // reading files and printing failures work normally.
    const bool Saved = modBandPlan::SaveBandPlan(Plan);
    ::setrlimit(RLIMIT_FSIZE, &Old);
    std::signal(SIGXFSZ, OldSignal);

    EXPECT_FALSE(Saved);
    EXPECT_EQ(ReadFile(Dir / "Full.bpl"), OldPlan);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].find((Dir / "Full.bpl").string()), std::string::npos) << Boxes[0];
    // Part of the system's text for the error of a write past the limit, "File too large": the
    // reason must reach the user, not just the failure.
    EXPECT_NE(Boxes[0].find("too large"), std::string::npos) << Boxes[0];
    EXPECT_EQ(TraceLinesWith("Full.bpl not saved"), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 1);  // no temporary
}

// Read-only cases run as an ordinary user: root may write anything.
TEST_F(BandPlanFileTest, ReadOnlyPlanOrFolderIsNotReplaced) {
    // First a read-only file in a writable folder, where a rename could still replace it, so the
    // save has to respect the file's mode. Then a writable file in a read-only folder, where no
    // temporary file can be created.
    for (const bool FolderReadOnly : {false, true}) {
        testsupport::TempDir Own{"orvik-bpl-ro"};
        const fs::path File = Own / "Ro.bpl";
        WriteFile(File, OldPlan);
        // Folder and file are given to the user the child will run as, so that the owner bits of
        // the modes set below apply to it. Changing the owner needs root.
        ASSERT_EQ(::chown(Own.Path().c_str(), proctest::NobodyId, proctest::NobodyId), 0);
        ASSERT_EQ(::chown(File.c_str(), proctest::NobodyId, proctest::NobodyId), 0);
        ::chmod(File.c_str(), FolderReadOnly ? 0644 : 0444);
        ::chmod(Own.Path().c_str(), FolderReadOnly ? 0555 : 0755);
        modBandPlan::BandPlans.clear();
        modBandPlan::RegisterBandPlan(File.string(), "Ro.bpl");
        BandPlan& Plan = modBandPlan::BandPlans.back();
        modBandPlan::InitSubBands(Plan);
        ASSERT_TRUE(modBandPlan::LoadBandPlan(Plan));
        Plan.Caption = "New";
        // The user is dropped in a child process because the test itself has to keep its rights
        // for the clean-up. Results come back as an exit code, since what the child records in
        // memory is lost with it.
        const int Code = proctest::RunInChild([&] {
            if (!proctest::DropToNobody()) return 10;
            int Messages = 0;
            ui::SetMsgBoxResponder([&](const ui::MsgBoxRequest& R) {
                // A prompt that does not name the file adds 100, so the total is 1 only for
                // exactly one box, and that one with the right name.
                Messages += R.Prompt.find(File.string()) != std::string::npos ? 1 : 100;
                return static_cast<int>(ui::vbOK);
            });
            if (modBandPlan::SaveBandPlan(Plan)) return 3;
            if (Messages != 1) return 4;
            if (TraceLinesWith("Ro.bpl not saved") != 1) return 5;
            return 0;
        });
        ::chmod(Own.Path().c_str(), 0755);
        EXPECT_EQ(Code, 0) << "folder read-only " << FolderReadOnly
                           << ": 3 saved, 4 not one message naming the file, 5 no trace line";
        // Read by the parent after the child has ended: the old text is still there, and the next
        // check finds no temporary file beside it.
        EXPECT_EQ(ReadFile(File), OldPlan);
        EXPECT_EQ(std::distance(fs::directory_iterator(Own.Path()), fs::directory_iterator()), 1);
    }
}

TEST_F(BandPlanFileTest, FileWithoutReadableTextIsNeverOverwritten) {
    // The length is given because a plain C string would end at the NUL, and the file would lack
    // the very byte the test is about.
    const std::string WithNul = std::string("[MainBand]\r\nCaption=A\0B\r\n", 24);
    WriteFile(Dir / "Nul.bpl", WithNul);
    BandPlan& Nul = Register("Nul.bpl");
    modBandPlan::InitSubBands(Nul);
    ASSERT_TRUE(modBandPlan::LoadBandPlan(Nul));
    // Counts as loaded with the skeleton's values, as for an oversized plan, so the rest of the
    // program can go on with it.
    EXPECT_TRUE(Nul.Loaded);
    EXPECT_EQ(Nul.Caption, "Nul");  // the skeleton's
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].find((Dir / "Nul.bpl").string()), std::string::npos);
    Nul.Caption = "Changed";
    // The caption differs from the file, yet nothing is written: saving the skeleton would wipe
    // out a file that could not be read.
    EXPECT_TRUE(modBandPlan::SaveBandPlan(Nul));
    EXPECT_EQ(ReadFile(Dir / "Nul.bpl"), WithNul);

    // A file that exists but cannot be read (a folder stands in for one; root reads any file).
    fs::create_directory(Dir / "Folder.bpl");
    BandPlan& Folder = Register("Folder.bpl");
    modBandPlan::InitSubBands(Folder);
    ASSERT_TRUE(modBandPlan::LoadBandPlan(Folder));
    // One box for each plan that could not be read, shown when loading. The save below adds none.
    EXPECT_EQ(Boxes.size(), 2u);
    EXPECT_TRUE(modBandPlan::SaveBandPlan(Folder));
    EXPECT_TRUE(fs::is_directory(Dir / "Folder.bpl"));
    EXPECT_EQ(Boxes.size(), 2u);
}

// Unload during a first load: the save runs from the loader's pump and must not wait for it.
TEST_F(BandPlanFileTest, SaveDuringALoadWritesTheOtherPlansWithoutWaiting) {
    // This reference stays usable while the second plan is registered, because SetUp reserved room
    // in the vector.
    BandPlan& First = LoadFile("First.bpl", OldPlan);
    First.Caption = "Saved";
    WriteFile(Dir / "Second.bpl", LoadText);
    Register("Second.bpl");
    modBandPlan::InitSubBands(modBandPlan::BandPlans[1]);
    bool Ran = false;
    QTimer::singleShot(0, [&] {
        // Goes over both plans in the middle of the second one's load. The first is written; the
        // second has not become Loaded yet and is skipped.
        for (BandPlan& Plan : modBandPlan::BandPlans) modBandPlan::SaveBandPlan(Plan);
        Ran = true;
    });
    const auto Start = std::chrono::steady_clock::now();
    ASSERT_TRUE(modBandPlan::LoadBandPlan(modBandPlan::BandPlans[1]));
    // A wide bound for slow machines; it is there to show a save that waits for the very load it
    // was called from.
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(10));
    EXPECT_TRUE(Ran);
    EXPECT_NE(ReadFile(Dir / "First.bpl").find("Caption=Saved"), std::string::npos);
    EXPECT_EQ(ReadFile(Dir / "Second.bpl"), LoadText);  // was not loaded when the save ran
    EXPECT_TRUE(Boxes.empty());
}

// A kill at any moment of a save leaves the old or the new file, whole.
TEST_F(BandPlanFileTest, KillDuringSaveLeavesAWholeFile) {
    BandPlan& Plan = Prepare(Register("Kill.bpl"));
    for (SubBand& S : Plan.SubBands)
        for (int M = 0; M < 18; ++M) {
            // Fills presets 0 to 17 of each sub-band with a whole block. The large file makes each
            // save take longer, so a kill is more likely to land inside one.
            S.Presets[static_cast<size_t>(M)].Settings.FreqCurrent = 1000 + M;
            S.Presets[static_cast<size_t>(M)].Settings.Loaded = S.Presets[static_cast<size_t>(M)].Settings.Changed = true;
        }
    ASSERT_TRUE(modBandPlan::SaveBandPlan(Plan));
    const std::string OldText = ReadFile(Dir / "Kill.bpl");
    Plan.Caption = "Newer";
    // Both texts are taken from real saves of the two captions, so the child's finished files must
    // equal one of them byte for byte.
    ASSERT_TRUE(modBandPlan::SaveBandPlan(Plan));
    const std::string NewText = ReadFile(Dir / "Kill.bpl");
    ASSERT_NE(NewText, OldText);

    for (int Round = 0; Round < 20; ++Round) {
        const pid_t Pid = ::fork();
        if (Pid == 0) {
            // Has no way out but the kill, so the child does not return into the test framework
            // and run the remaining tests a second time.
            for (;;) {  // every save replaces the other text
                Plan.Caption = "Kill";
                modBandPlan::SaveBandPlan(Plan);
                Plan.Caption = "Newer";
                modBandPlan::SaveBandPlan(Plan);
            }
        }
        ASSERT_GT(Pid, 0);
        // The delay grows with the round, from 500 microseconds to 500 + 19 * 700 = 13800, so the
        // kills fall on different moments of a save.
        std::this_thread::sleep_for(std::chrono::microseconds(500 + Round * 700));
        ::kill(Pid, SIGKILL);
        int Status = 0;
        ::waitpid(Pid, &Status, 0);
        // Read only after waitpid, when the child is gone and can no longer replace the file.
        const std::string Now = ReadFile(Dir / "Kill.bpl");
        EXPECT_TRUE(Now == OldText || Now == NewText) << "round " << Round << ", " << Now.size() << " bytes";
    }
}

// ---- The shipped plan -------------------------------------------------------------------------

TEST_F(BandPlanFileTest, ShippedPlanIsValid) {
    const fs::path Shipped = testsupport::ShippedFile("HF_Bands.bpl");
    const std::string Text = ReadFile(Shipped);
    ASSERT_FALSE(Text.empty());
    // Plain ASCII reads the same as Windows-1252 and as UTF-8, so the plan's encoding cannot be
    // taken wrongly.
    EXPECT_TRUE(std::all_of(Text.begin(), Text.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; }));
    EXPECT_FALSE(Text.starts_with("\xEF\xBB\xBF"));
    // Together the two checks allow CR and LF only as a pair. The bounds come first, so a break at
    // either end of the text does not look outside it.
    for (size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == '\n') {
            ASSERT_TRUE(I > 0 && Text[I - 1] == '\r') << "bare LF at " << I;
        }
        if (Text[I] == '\r') {
            ASSERT_TRUE(I + 1 < Text.size() && Text[I + 1] == '\n') << "bare CR at " << I;
        }
    }
    // The shipped plan brings no presets, and no settings for the LMS filters or the noise
    // blanker; those start from their defaults.
    EXPECT_EQ(Text.find("[Preset."), std::string::npos);
    EXPECT_EQ(Text.find("LMS"), std::string::npos);
    EXPECT_EQ(Text.find("NoiseBlanker"), std::string::npos);

    // Fills the table of tuning steps, against which each sub-band's TuneStep is checked below.
    BuildTuningStepArray();
    const std::vector<int32_t> Steps = TuningStepArray;
    // Works on a copy in the test folder, because the save at the end would otherwise write to the
    // shipped file itself.
    WriteFile(Dir / "HF_Bands.bpl", Text);
    BandPlan& Plan = Register("HF_Bands.bpl");
    modBandPlan::InitSubBands(Plan);
    ASSERT_TRUE(modBandPlan::LoadBandPlan(Plan));
    EXPECT_EQ(Plan.Caption, "HF Bands");
    EXPECT_TRUE(Plan.Active);
    EXPECT_EQ(Plan.ActiveSubBand, 1);
    // Attack and decay by AGCMode: mode 2 must have 50 and 100. Entry 0 only fills the place,
    // since modes run from 1 to 3.
    const std::pair<float, float> AGC[] = {{0, 0}, {25, 50}, {50, 100}, {100, 200}};
    int32_t Previous = 0;
    for (int N = 0; N < 18; ++N) {
        const SubBand& S = Plan.SubBands[static_cast<size_t>(N)];
        const RadioSettings& R = S.Settings;
        SCOPED_TRACE(S.Caption);
        EXPECT_TRUE(S.Used);
        EXPECT_LE(S.Caption.size(), 6u);
        // With the next three checks this forms a chain: 148500, lower limit, stored frequency,
        // upper limit, 29700000, none of them larger than its successor.
        EXPECT_LE(148500, S.FreqMin);
        EXPECT_LE(S.FreqMin, R.FreqCurrent);
        EXPECT_LE(R.FreqCurrent, S.FreqMax);
        EXPECT_LE(S.FreqMax, 29700000);
        // Sub-bands must be sorted by their lower limit. The upper limit of the one before is not
        // looked at, so bands may touch or overlap.
        EXPECT_LE(Previous, S.FreqMin);
        Previous = S.FreqMin;
        EXPECT_NE(std::find(Steps.begin(), Steps.end(), R.TuneStep), Steps.end());
        EXPECT_TRUE(R.DemodMode >= 0 && R.DemodMode <= 8);
        EXPECT_TRUE(R.FilterMode >= 0 && R.FilterMode <= 4);
        // ASSERT, because the mode is used as an index into AGC right after and a wrong one would
        // read outside the array.
        ASSERT_TRUE(R.AGCMode >= 1 && R.AGCMode <= 3);
        EXPECT_EQ(R.AGCAttack, AGC[R.AGCMode].first);
        EXPECT_EQ(R.AGCDecay, AGC[R.AGCMode].second);
        EXPECT_TRUE(R.AGCOn);
        EXPECT_FALSE(R.LowSideLO);
        EXPECT_EQ(R.FilterHi, -1);
        EXPECT_EQ(R.RITCurrent, 12000);
        EXPECT_EQ(R.BFOCurrent, 0);
        EXPECT_EQ(R.CapPF, 127);
        EXPECT_EQ(S.ActivePreset, -1);
    }
    // Written back unchanged, it stays byte for byte the same.
    ASSERT_TRUE(modBandPlan::SaveBandPlan(Plan));
    // The plan was loaded and nothing was changed, so even keys the file lacks, such as the LMS
    // settings, must not be added.
    EXPECT_EQ(ReadFile(Dir / "HF_Bands.bpl"), Text);
}

}  // namespace
