// The FenwaH plug-in on the simulated FTDI adapter: device set-up, chip words and filter
// codes on the pins, the exports' ranges, and the control panel's handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ftdi/SimulatedFtdi.h"
#include "plugins/fenwa_h/FenwaPlugin.h"
#include "plugins/fenwa_h/tests/FrameDecode.h"

namespace {

using fenwahtest::ChipWord;
using fenwahtest::DecodeFrame;
using Words = std::vector<ChipWord>;

// File-wide because the host callback is a plain function and cannot capture the fixture. The
// fixture's constructor sets it back to 0 for each test.
int Callbacks = 0;
// Checks the arguments of each call as well as counting it: a callback from the panel must report
// a changed LO and carry no samples.
void CountCallback(int32_t Count, int32_t Status, float, void* Data) {
    EXPECT_EQ(Count, -1);
    EXPECT_EQ(Status, EXTIO_STATUS_LO_CHANGED);
    EXPECT_EQ(Data, nullptr);
    ++Callbacks;
}

// A plug-in on a fresh simulated adapter, its error boxes and invalid-integer messages kept.
class FenwaH : public testing::Test {
protected:
    // Sim comes first so that the driver is in place before the plug-in. Ui() runs before Boxes is
    // constructed; that works because its lambda keeps just the this pointer and touches Boxes
    // when a box is shown, which the plug-in's constructor does not do.
    explicit FenwaH(const fenwah::FenwaEdition& Edition = fenwah::MainEdition)
        : Sim(plat::UseSimulatedFtdi()), Plugin(Edition, Ui()) {
        Callbacks = 0;
    }
    ~FenwaH() override { plat::SetFtdiDriver(nullptr); }

    // MakeView stays empty, so the panel exists without a window and these tests drive its
    // handlers directly.
    fenwah::FenwaPlugin::Ui Ui() {
        fenwah::FenwaPlugin::Ui Result;
        Result.ErrorBox = [this](const std::string& Text, const std::string& Caption) { Boxes.push_back(Caption + ": " + Text); };
        return Result;
    }

    bool Init() { return Plugin.InitHW(Name, Model, &Type); }
    // Initialised with the device, records cleared.
    fenwah::TGuiControlPanel& Ready() {
        EXPECT_TRUE(Init());
        // Drops the start-up frames, so that Sent() begins with what the test itself causes.
        Sim.ClearRecords();
        return *Plugin.Panel();
    }

    // The words written since the records were cleared; a malformed frame fails the test.
    Words Sent() const {
        Words Result;
        for (const auto& W : Sim.Writes()) {
            const auto Decoded = DecodeFrame(W.Bytes);
            EXPECT_TRUE(Decoded.has_value());
            if (Decoded) Result.push_back(*Decoded);
        }
        return Result;
    }
    std::vector<std::string> Calls() const { return {Sim.Calls().begin(), Sim.Calls().end()}; }

    plat::SimulatedFtdi& Sim;
    fenwah::FenwaPlugin Plugin;
    std::vector<std::string> Boxes;
    char Name[EXTIO_TEXT_BUFFER_SIZE] = {};
    char Model[EXTIO_TEXT_BUFFER_SIZE] = {};
    int32_t Type = 0;
};

// The two registers of an LO with one filter code: FREQ0 low, high, FREQ1 low, high.
Words Registers(uint32_t TuningWord, uint8_t Code) {
    // The 28-bit tuning word travels as two 14-bit halves. For 7,050,000 Hz it is 12616466 =
    // 0xC08312: the low half is 0x0312 and the high half 0x0302, giving 0x4312 and 0x4302 for
    // register 0, and 0x8312 and 0x8302 for register 1.
    const auto Low = static_cast<uint16_t>(TuningWord & 0x3FFF), High = static_cast<uint16_t>((TuningWord >> 14) & 0x3FFF);
    return {{static_cast<uint16_t>(0x4000 | Low), Code},
            {static_cast<uint16_t>(0x4000 | High), Code},
            {static_cast<uint16_t>(0x8000 | Low), Code},
            {static_cast<uint16_t>(0x8000 | High), Code}};
}

Words Concat(std::initializer_list<Words> Parts) {
    Words All;
    for (const Words& P : Parts) All.insert(All.end(), P.begin(), P.end());
    return All;
}

TEST(FenwaHFrame, WordGoesOutMostSignificantBitFirstWithTheFilterCodeOnEveryByte) {
    // The frame for 0x2038 with filter code 0: four lead-in bytes, two bytes for each of the 16
    // bits, and four closing bytes, 40 in all. A set bit is 3 then 2, a clear bit 1 then 0. The
    // word starts 0010 in binary, so the third pair is the first to read 3, 2.
    const std::vector<uint8_t> Plain = {0x05, 0x05, 0x05, 0x01, 0x01, 0x00, 0x01, 0x00, 0x03, 0x02, 0x01, 0x00, 0x01, 0x00,
                                        0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x03, 0x02, 0x03, 0x02,
                                        0x03, 0x02, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x05, 0x05, 0x05, 0x05};
    for (uint8_t Code : {0, 4}) {
        SCOPED_TRACE(int(Code));
        const fenwah::Frame Built = fenwah::BuildFrame(0x2038, Code);
        std::vector<uint8_t> Expected = Plain;
        // The filter code sits in bits 4 to 6 of each byte: code 4 adds 0x40, so 0x05 becomes
        // 0x45.
        for (uint8_t& B : Expected) B = static_cast<uint8_t>(B + Code * 16);
        EXPECT_EQ(std::vector<uint8_t>(Built.begin(), Built.end()), Expected);
        EXPECT_EQ(DecodeFrame(Built), (ChipWord{0x2038, Code}));
    }
    // Filter codes are cut to three bits: 12 is 1100 in binary, which leaves 100, or 4.
    EXPECT_EQ(DecodeFrame(fenwah::BuildFrame(0xFFFF, 12)), (ChipWord{0xFFFF, 4}));
    std::vector<uint8_t> Broken(Plain);
    // Bytes 8 and 9 carry the third bit. The pair becomes 3, 1, which is neither a set nor a clear
    // bit, so the decoder has to refuse it.
    Broken[9] = 0x01;
    EXPECT_FALSE(DecodeFrame(Broken).has_value());
}

TEST(FenwaHFrame, TuningWordIsTheLoOverTwiceTheClockInTwoToThe28th) {
    // 7,050,000 / 150,000,000 x 2^28 is about 12616466.4, and the fraction is cut off.
    EXPECT_EQ(fenwah::TuningWord(7050000), 12616466U);
    // Half of 2^28, so the top frequency still fits the 28 bits.
    EXPECT_EQ(fenwah::TuningWord(75000000), 0x8000000U);
    EXPECT_EQ(fenwah::TuningWord(1), 1U);  // 1.79 steps
    EXPECT_EQ(fenwah::TuningWord(0), 0U);
    // Far too high a frequency ends at the largest 28-bit value instead of wrapping round to some
    // low one.
    EXPECT_EQ(fenwah::TuningWord(1e12), 0x0FFFFFFFU);
}

TEST_F(FenwaH, FirstInitSetsUpTheAdapterAndResetsTheChipAtTheStartFrequency) {
    ASSERT_TRUE(Init());
    const std::vector<std::string> All = Calls();
    ASSERT_GE(All.size(), 4U);
    // The order matters here: list, open, bit mode, baud rate. The calls after these four are left
    // to the word check below.
    const std::vector<std::string> Setup(All.begin(), All.begin() + 4);
    EXPECT_EQ(Setup, (std::vector<std::string>{"ListDevices 1 -> 0", "Open 0 -> 0", "SetBitMode 0xFF 1 -> 0",
                                               "SetBaudRate 230400 -> 0"}));
    // The first word sets bit 0x0100 and the last one clears it, so the frequency words and the
    // two zero phase words, 0xC000 and 0xE000, are loaded while the chip is held in reset. Each
    // frame already carries filter 4, because the panel chose it before the device was opened.
    const Words Reset = {{0x2138, 4}, {0x4312, 4}, {0x4302, 4}, {0x8312, 4}, {0x8302, 4},
                         {0xC000, 4}, {0xE000, 4}, {0x2038, 4}};
    // InitHW follows the eight reset words with the start frequency for both registers, which
    // makes twelve frames.
    EXPECT_EQ(Sent(), Concat({Reset, Registers(12616466, 4)}));
    EXPECT_EQ(std::string(Name), "FenwaH");
    EXPECT_EQ(std::string(Model), "FWH");
    EXPECT_EQ(Type, 4);
    EXPECT_TRUE(Boxes.empty());

    // Later calls only fill the texts.
    Sim.ClearRecords();
    std::fill(std::begin(Name), std::end(Name), 0);
    Type = 0;
    EXPECT_TRUE(Init());
    // No second listing, opening or reset: the device work belongs to the first call.
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(std::string(Name), "FenwaH");
    EXPECT_EQ(Type, 4);
}

TEST_F(FenwaH, AnAdapterThatIsMissingOrRefusesSetUpGivesOneErrorBoxAndFalse) {
    struct Case {
        const char* What;
        // Run after the plug-in is built and before InitHW, so the scripted failure meets the
        // set-up calls.
        std::function<void(plat::SimulatedFtdi&)> Script;
        // True where Open succeeded and a later step failed: the adapter must then be closed
        // again. In the other cases it was never opened.
        bool ClosedAgain;
    };
    const Case Cases[] = {
        {"none attached", [](plat::SimulatedFtdi& S) { S.AttachOnly({}); }, false},
        {"listing fails", [](plat::SimulatedFtdi& S) { S.FailNext(plat::FtdiCall::ListDevices, plat::FT_IO_ERROR); }, false},
        {"open fails", [](plat::SimulatedFtdi& S) { S.FailNext(plat::FtdiCall::Open, plat::FT_DEVICE_NOT_OPENED); }, false},
        {"bit mode fails", [](plat::SimulatedFtdi& S) { S.FailNext(plat::FtdiCall::SetBitMode, plat::FT_IO_ERROR); }, true},
        {"baud rate fails", [](plat::SimulatedFtdi& S) { S.FailNext(plat::FtdiCall::SetBaudRate, plat::FT_IO_ERROR); }, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        plat::SimulatedFtdi& S = plat::UseSimulatedFtdi();
        std::vector<std::string> Shown;
        fenwah::FenwaPlugin::Ui Ui;
        Ui.ErrorBox = [&](const std::string& Text, const std::string& Caption) { Shown.push_back(Caption + ": " + Text); };
        fenwah::FenwaPlugin P(fenwah::MainEdition, Ui);
        C.Script(S);
        char N[EXTIO_TEXT_BUFFER_SIZE] = {}, M[EXTIO_TEXT_BUFFER_SIZE] = {};
        int32_t T = 0;
        EXPECT_FALSE(P.InitHW(N, M, &T));
        ASSERT_EQ(Shown.size(), 1U);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test that leaves the rest of the text free.
        EXPECT_EQ(Shown[0].rfind("Error: FenwaH module not found.\n", 0), 0U) << Shown[0];
        // The texts and the type are filled in even when InitHW fails.
        EXPECT_EQ(std::string(N) + "/" + M + "/" + std::to_string(T), "FenwaH/FWH/4");
        EXPECT_EQ(S.OpenCount(), 0U);
        EXPECT_EQ(S.Calls().back() == "Close -> 0", C.ClosedAgain);
        EXPECT_TRUE(S.Writes().empty());
        // The panel works without the device; nothing reaches any pins.
        EXPECT_EQ(P.SetHWLO(3000000), 0);
        EXPECT_EQ(P.GetHWLO(), 3000000);
        EXPECT_EQ(P.Panel()->EditText(), "3000000");
        // The first attempt is used up, so this call returns true without looking for the device
        // and shows no second box.
        EXPECT_TRUE(P.InitHW(N, M, &T));
        EXPECT_EQ(Shown.size(), 1U);
    }
}

TEST_F(FenwaH, AShortWriteDuringStartUpMakesInitFalse) {
    // The start frequency's own writes come before the device is open: the first write that
    // reaches the adapter is the reset word.
    Sim.ShortWriteNext(39);
    EXPECT_FALSE(Init());
    EXPECT_TRUE(Boxes.empty());
    // All 8 + 4 start-up frames are still attempted: the failed first one lowers the result but
    // stops nothing.
    EXPECT_EQ(Sim.Writes().size(), 12U);
    EXPECT_EQ(Sim.Writes().front().Bytes.size(), 39U);
}

TEST_F(FenwaH, HostRetunesWithinRangeAndRefusesOutsideIt) {
    Ready();
    // The panel already shows 7,050,000: only the host's four words.
    EXPECT_EQ(Plugin.SetHWLO(7050000), 0);
    // The panel skips a frequency it already shows; otherwise its handlers would send the
    // registers again.
    EXPECT_EQ(Sent(), Registers(12616466, 4));

    Sim.ClearRecords();
    EXPECT_EQ(Plugin.SetHWLO(75000000), 0);
    const Words All = Sent();
    ASSERT_GE(All.size(), 4U);
    EXPECT_EQ(Words(All.begin(), All.begin() + 4), Registers(0x8000000, 4));
    // The tuning word 0x8000000 has an empty low half, leaving just the register 0 address.
    EXPECT_EQ(All[0].Word, 0x4000);
    // The high half is 0x8000000 >> 14 = 0x2000, and with the address 0x4000 it becomes 0x6000.
    EXPECT_EQ(All[1].Word, 0x6000);
    // The panel moved: both registers again, then the filter for 75 MHz (bypass) with them.
    EXPECT_EQ(All.size(), 12U);
    EXPECT_EQ(Words(All.begin() + 8, All.end()), Registers(0x8000000, 7));
    EXPECT_EQ(Plugin.GetHWLO(), 75000000);

    // One step beyond each end, then the extremes of the type. A refusal must leave the chip, the
    // kept frequency and the panel as they were.
    for (int32_t Bad : {-1, 75000001, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(Bad);
        Sim.ClearRecords();
        EXPECT_EQ(Plugin.SetHWLO(Bad), 1);
        EXPECT_EQ(Plugin.StartHW(Bad), 1);
        EXPECT_TRUE(Sim.Writes().empty());
        EXPECT_EQ(Plugin.GetHWLO(), 75000000);
        EXPECT_EQ(Plugin.Panel()->TrackPosition(), 75000000);
    }
    // Both ends belong to the range.
    EXPECT_EQ(Plugin.StartHW(0), 0);
    EXPECT_EQ(Plugin.StartHW(75000000), 0);
}

TEST_F(FenwaH, ExportsAreHarmlessBeforeInitAndAfterClose) {
    // The chip object holds its start frequency from construction, before any device is opened.
    EXPECT_EQ(Plugin.GetHWLO(), 7050000);
    Plugin.ShowGUI();
    Plugin.HideGUI();
    // Without a panel there is nothing to keep the callback, so it is dropped and the count stays
    // 0 to the end of the test.
    Plugin.SetCallback(&CountCallback);
    Plugin.CloseHW();
    ASSERT_TRUE(Init());
    Plugin.CloseHW();
    EXPECT_EQ(Plugin.Panel(), nullptr);
    EXPECT_EQ(Sim.OpenCount(), 0U);
    Plugin.HideGUI();
    Plugin.ShowGUI();
    Sim.ClearRecords();
    // Closed for good until the library is loaded again: the frequency is kept, nothing sent.
    EXPECT_TRUE(Init());
    EXPECT_EQ(Plugin.SetHWLO(1000000), 0);
    EXPECT_EQ(Plugin.GetHWLO(), 1000000);
    EXPECT_EQ(Calls(), (std::vector<std::string>{}));
    EXPECT_EQ(Callbacks, 0);
}

struct FilterCase {
    double Hz;
    int32_t Main, Second;
};

TEST(FenwaHFilters, EachEditionChoosesItsBandAtTheBoundaries) {
    // Each boundary belongs to the band above it: 499,999 Hz gives 7 and 500,000 Hz gives 1. The
    // editions part at 1.2 MHz, where main takes 3 and second 2, and again between 9.5 and 10.5
    // MHz, where main keeps 4 while second is already at 5. Below 0.5 MHz, from 70 MHz up and for
    // a negative value both give 7.
    const FilterCase Cases[] = {
        {0, 7, 7},           {400000, 7, 7},       {499999, 7, 7},       {500000, 1, 1},      {1199999, 1, 1},
        {1200000, 3, 2},     {5499999, 3, 2},      {5500000, 4, 4},      {7050000, 4, 4},     {9499999, 4, 4},
        {9500000, 4, 5},     {10500000, 6, 5},     {18499999, 6, 5},     {18500000, 0, 3},    {29999999, 0, 3},
        {30000000, 5, 6},    {69999999, 5, 6},     {70000000, 7, 7},     {-1, 7, 7},
    };
    // Neither object is opened: the choice is worked out from the edition alone.
    fenwah::Dss Main(fenwah::MainEdition), Second(fenwah::SecondEdition);
    for (const FilterCase& C : Cases) {
        EXPECT_EQ(Main.DssFilterForFrequency(C.Hz), C.Main) << C.Hz;
        EXPECT_EQ(Second.DssFilterForFrequency(C.Hz), C.Second) << C.Hz;
    }
    EXPECT_EQ(Main.DssMaxFrequency(), 75000000);
    EXPECT_EQ(Second.DssMaxFrequency(), 37500000);
}

TEST_F(FenwaH, FilterSelectionUsesTheLowThreeBitsAndResendsBothRegisters) {
    Ready();
    EXPECT_TRUE(Plugin.Chip().DssSelectFilter(12));
    // 12 is 1100 in binary; its low three bits are 4, the code already in use. The registers are
    // resent all the same.
    EXPECT_EQ(Plugin.Chip().FilterCode(), 4);
    EXPECT_EQ(Sent(), Registers(12616466, 4));
    // Mask 0x70 picks the three filter bits, and 0x40 is code 4 in that place.
    for (const auto& W : Sim.Writes())
        for (uint8_t B : W.Bytes) EXPECT_EQ(B & 0x70, 0x40);

    // Register numbers other than 0 and 1 write nothing.
    Sim.ClearRecords();
    EXPECT_FALSE(Plugin.Chip().DssSetFrequency(2, 1000));
    EXPECT_FALSE(Plugin.Chip().DssSetPhase(-1, 0));
    // Reading an unknown register gives 0 rather than another register's frequency.
    EXPECT_EQ(Plugin.Chip().DssGetFrequency(2), 0.0);
    EXPECT_TRUE(Sim.Writes().empty());
    // A failed write is false to its caller and nothing is retried.
    Sim.FailNext(plat::FtdiCall::Write, plat::FT_IO_ERROR);
    EXPECT_FALSE(Plugin.Chip().DssSetPhase(1, 0));
    EXPECT_TRUE(Plugin.Chip().DssSetPhase(1, 0));
    // One word for two calls: the simulated adapter does not record the write that failed, and
    // 0xE000 is phase 0 for register 1.
    EXPECT_EQ(Sent(), (Words{{0xE000, 4}}));
}

// --- The control panel ---

TEST_F(FenwaH, PanelShowsTheStartFrequencyWithItsFilterChosen) {
    auto& P = Ready();
    EXPECT_EQ(P.EditText(), "7050000");
    EXPECT_EQ(P.TrackPosition(), 7050000);
    EXPECT_EQ(P.TrackMaximum(), 75000000);
    EXPECT_EQ(P.FilterItem(), 4);
    // The filter code doubles as the index into the edition's list of names.
    EXPECT_STREQ(P.Edition().FilterItems[static_cast<size_t>(P.FilterItem())], "5.5 - 10.5 Mhz");
    EXPECT_FALSE(P.FilterListEnabled());
    EXPECT_TRUE(P.AutoFilter());
    // The panel answers no to closing, so it can only be hidden or torn down by CloseHW.
    EXPECT_FALSE(P.FormCloseQuery());
}

TEST_F(FenwaH, TypingDigitByDigitTunesToEachNumberSoFar) {
    auto& P = Ready();
    Plugin.SetCallback(&CountCallback);
    // An empty text, as when the user clears the field before typing, leaves the frequency alone.
    P.UserEditsText("");
    EXPECT_TRUE(Sim.Writes().empty());
    // The filter for 7,050,000 Hz, in force before the first digit.
    uint8_t Previous = 4;
    const std::string Digits = "7100000";
    for (size_t I = 1; I <= Digits.size(); ++I) {
        const std::string Typed = Digits.substr(0, I);
        SCOPED_TRACE(Typed);
        Sim.ClearRecords();
        const int Before = Callbacks;
        P.UserEditsText(Typed);
        const int32_t Hz = std::stoi(Typed);
        const auto Code = static_cast<uint8_t>(Plugin.Chip().DssFilterForFrequency(Hz));
        // The registers with the filter in place, then again with the new frequency's filter.
        EXPECT_EQ(Sent(), Concat({Registers(fenwah::TuningWord(Hz), Previous), Registers(fenwah::TuningWord(Hz), Code)}));
        Previous = Code;
        // The edit and the bar follow each other, yet the host hears of each digit once.
        EXPECT_EQ(Callbacks, Before + 1);
        EXPECT_EQ(P.TrackPosition(), Hz);
        EXPECT_EQ(P.EditText(), Typed);
        EXPECT_EQ(P.FilterItem(), Code);
    }
    EXPECT_EQ(Plugin.GetHWLO(), 7100000);
}

TEST_F(FenwaH, NumbersOutsideTheRangeEndAtTheLimitWithTheTextShowingIt) {
    auto& P = Ready();
    // Each string is one more keystroke. The last one, 80,000,000, lies above the range and is
    // brought down to 75,000,000, in the text too.
    for (const char* Typed : {"8", "80", "800", "8000", "80000", "800000", "8000000", "80000000"}) P.UserEditsText(Typed);
    EXPECT_EQ(P.TrackPosition(), 75000000);
    EXPECT_EQ(P.EditText(), "75000000");
    EXPECT_EQ(Plugin.GetHWLO(), 75000000);
    // One more digit with the bar already at its end: the text comes back, nothing is sent.
    Sim.ClearRecords();
    P.UserEditsText("750000000");
    EXPECT_EQ(P.EditText(), "75000000");
    EXPECT_EQ(P.TrackPosition(), 75000000);
    // The bar does not move, so no tuning follows; the text alone is put back.
    EXPECT_TRUE(Sim.Writes().empty());

    // A negative number moves the bar to 0 and shows 0, also when it is there already.
    P.UserEditsText("-5");
    EXPECT_EQ(P.TrackPosition(), 0);
    EXPECT_EQ(P.EditText(), "0");
    EXPECT_EQ(Plugin.GetHWLO(), 0);
    Sim.ClearRecords();
    P.UserEditsText("-7");
    EXPECT_EQ(P.EditText(), "0");
    EXPECT_TRUE(Sim.Writes().empty());
}

TEST_F(FenwaH, LettersChangeNothingAndTheArrowsStepOneHertzWithinTheRange) {
    auto& P = Ready();
    std::vector<std::string> Messages;
    // Replaces the handler InitHW installed, so the messages arrive here and not in Boxes.
    P.InvalidInteger = [&](const std::string& M) { Messages.push_back(M); };
    P.UserEditsText("70x");
    P.UserEditsText("abc");
    EXPECT_TRUE(Sim.Writes().empty());
    EXPECT_EQ(P.TrackPosition(), 7050000);
    // Typing is lenient: a text that is no number is ignored silently, although it stays in the
    // field for the arrow to trip over.
    EXPECT_TRUE(Messages.empty());
    // An arrow on a text that is no number reports the class library's error.
    P.UserClicksArrow(true);
    ASSERT_EQ(Messages.size(), 1U);
    // The message quotes the text that could not be read.
    EXPECT_NE(Messages[0].find("'abc'"), std::string::npos);
    EXPECT_TRUE(Sim.Writes().empty());

    P.UserClicksArrow(true);
    EXPECT_EQ(Messages.size(), 2U);
    // The failed clicks leave the arrows' direction alone.
    P.UserEditsText("7050002");
    P.UserClicksArrow(false);
    // Down from 7,050,002 gives one less, so the two failed upward clicks have left no trace.
    EXPECT_EQ(P.EditText(), "7050001");

    P.UserEditsText("7050000");
    Sim.ClearRecords();
    P.UserClicksArrow(true);
    EXPECT_EQ(P.EditText(), "7050001");
    EXPECT_EQ(Plugin.GetHWLO(), 7050001);
    // With automatic selection a step of one hertz costs as much as a larger move: four words with
    // the present filter and four after the filter choice.
    EXPECT_EQ(Sent().size(), 8U);
    P.UserClicksArrow(false);
    EXPECT_EQ(P.TrackPosition(), 7050000);

    // Each limit with the arrow that points out of the range: the click must neither pass the
    // limit nor wrap to the other end.
    for (const auto& [Text, Up] : {std::pair{"75000000", true}, std::pair{"0", false}}) {
        P.UserEditsText(Text);
        Sim.ClearRecords();
        P.UserClicksArrow(Up);
        EXPECT_EQ(P.EditText(), Text);
        EXPECT_TRUE(Sim.Writes().empty()) << Text;
    }
}

TEST_F(FenwaH, ManualFilterSelectionAndTheDacSwitch) {
    auto& P = Ready();
    P.UserPicksFilter(5);  // the list is disabled while selection is automatic
    EXPECT_TRUE(Sim.Writes().empty());
    P.UserSetsAutoFilter(false);
    EXPECT_TRUE(P.FilterListEnabled());
    // Switching to manual keeps the filter as it is, so there is nothing to send.
    EXPECT_TRUE(Sim.Writes().empty());
    P.UserPicksFilter(5);
    // The frequency is unchanged; its four words go out again because the filter code travels in
    // each frame.
    EXPECT_EQ(Sent(), Registers(12616466, 5));
    // Without automatic selection a retune from the panel sends four words.
    Sim.ClearRecords();
    P.UserMovesFrequencyBar(7000000);
    // Code 5 stays although automatic selection would take 4 for 7 MHz.
    EXPECT_EQ(Sent(), Registers(fenwah::TuningWord(7000000), 5));
    Sim.ClearRecords();
    P.UserSetsAutoFilter(true);
    // Turning automatic selection on chooses the filter for the present frequency at once, without
    // waiting for the next retune.
    EXPECT_EQ(Sent(), Registers(fenwah::TuningWord(7000000), 4));
    EXPECT_FALSE(P.FilterListEnabled());
    EXPECT_EQ(P.FilterItem(), 4);

    Sim.ClearRecords();
    P.UserSetsDac(true);
    P.UserSetsDac(false);
    // On and off differ in bit 0x0010. The off word is the same 0x2038 that ends the start-up
    // reset.
    EXPECT_EQ(Sent(), (Words{{0x2028, 4}, {0x2038, 4}}));
}

TEST_F(FenwaH, HostRetuneToTheShownFrequencyRunsNoPanelHandler) {
    auto& P = Ready();
    Plugin.SetCallback(&CountCallback);
    Plugin.SetHWLO(7050000);
    // The chip is written, but a panel that already shows the frequency does not report it back.
    EXPECT_EQ(Callbacks, 0);
    Plugin.SetHWLO(7060000);
    // A host retune that does move the panel comes back to the host as one callback.
    EXPECT_EQ(Callbacks, 1);
    EXPECT_EQ(P.EditText(), "7060000");
    // A null routine is no routine.
    Plugin.SetCallback(nullptr);
    P.UserMovesFrequencyBar(1000);
    EXPECT_EQ(Callbacks, 1);
}

class FenwaHSecond : public FenwaH {
protected:
    // TEST_F builds its fixture without arguments, so the second edition needs a class of its own.
    FenwaHSecond() : FenwaH(fenwah::SecondEdition) {}
};

TEST_F(FenwaHSecond, TopsAt37point5MHzWithItsOwnFilterList) {
    auto& P = Ready();
    EXPECT_EQ(P.FilterItem(), 4);
    EXPECT_STREQ(P.Edition().FilterItems[4], "5.5 - 9.5 Mhz");
    EXPECT_EQ(P.TrackMaximum(), 37500000);
    // Within the main edition's range but above this one, so it shows that the limit comes from
    // the edition.
    P.UserEditsText("40000000");
    EXPECT_EQ(P.TrackPosition(), 37500000);
    EXPECT_EQ(P.EditText(), "37500000");
    // One hertz too high is refused for the host, whereas the panel above limits the value and
    // accepts it.
    EXPECT_EQ(Plugin.SetHWLO(37500001), 1);
    EXPECT_EQ(Plugin.SetHWLO(37500000), 0);
}

}  // namespace
