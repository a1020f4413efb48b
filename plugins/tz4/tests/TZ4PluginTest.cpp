// The plug-in's exports over the simulated radio: tuning, start, device selection and what
// every export does outside the open span.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "plugins/tz4/tests/TZ4Fixture.h"

namespace {

using tz4test::Lines;
using tz4test::Tz4Test;
using tz4test::Callbacks;

Lines Only(const Lines& All, const std::string& Prefix) {
    Lines Out;
    for (const std::string& Line : All)
        if (Line.rfind(Prefix, 0) == 0) Out.push_back(Line);
    return Out;
}

struct TuneCase {
    int Step;  // LO Step menu item
    int32_t Lo;
    Lines Sent;
    int32_t GetHWLO;
};

class Tz4Tuning : public Tz4Test, public testing::WithParamInterface<TuneCase> {};

TEST_P(Tz4Tuning, SetHWLOSendsTheGridLoAndItsBand) {
    const TuneCase& C = GetParam();
    ASSERT_TRUE(OpenHosted());
    App().ControlDialog->OnCommand(C.Step);
    Forget();
    EXPECT_EQ(SetHWLO(C.Lo), 0);
    EXPECT_EQ(Packets(), C.Sent);
    EXPECT_EQ(GetHWLO(), C.GetHWLO);
    // 50 ms after each packet and 10 more after the frequency: recorded, not slept.
    std::vector<int> Expected{50, 10};
    Expected.insert(Expected.end(), C.Sent.size() - 1, 50);
    EXPECT_EQ(Pauses, Expected);
    EXPECT_EQ(Callbacks, 0);  // the host asked for this LO
}

INSTANTIATE_TEST_SUITE_P(Grid, Tz4Tuning, testing::Values(
    TuneCase{tz4::IdStep73, 7000000, {"01 00 40 00 46 00", "03 04 40 00 46 00", "03 04 40 00 46 00", "03 04 40 00 46 00"}, 7031250},
    TuneCase{tz4::IdStep9, 7000000, {"01 00 40 FA 45 00", "03 04 40 FA 45 00", "03 04 40 FA 45 00", "03 04 40 FA 45 00"}, 7003784},
    TuneCase{tz4::IdStep73, 366211, {"01 00 40 60 40 00", "03 40 40 60 40 00", "03 40 40 60 40 00"}, 439453},
    TuneCase{tz4::IdStep73, 7031250, {"01 00 40 00 46 00", "03 04 40 00 46 00", "03 04 40 00 46 00", "03 04 40 00 46 00"}, 7031250},
    // The word 2^28 reaches the radio as 0; above 30 MHz the highest filter three times.
    TuneCase{tz4::IdStep9, 75000000, {"01 00 40 00 40 00", "03 10 40 00 40 00", "03 10 40 00 40 00", "03 10 40 00 40 00"}, 75000000},
    TuneCase{tz4::IdStep73, 30000000, {"01 00 40 A0 59 00", "03 10 40 A0 59 00", "03 10 40 A0 59 00", "03 10 40 A0 59 00"}, 30029296},
    // Beyond the 32-bit word: the low 32 bits of the word go out, the LO saturates.
    TuneCase{tz4::IdStep73, INT32_MAX, {"01 00 40 90 68 00", "03 10 40 90 68 00", "03 10 40 90 68 00", "03 10 40 90 68 00"}, INT32_MAX}));

TEST_F(Tz4Test, AFixedBandSendsNoBandPackets) {
    ASSERT_TRUE(OpenHosted());
    App().ControlDialog->OnCommand(tz4::IdBand10To21);
    Forget();
    SetHWLO(7000000);
    EXPECT_EQ(Packets(), (Lines{"01 00 40 FC 45 00"}));
    EXPECT_EQ(Pauses, (std::vector<int>{50, 10}));
    App().ControlDialog->OnCommand(tz4::IdBandAuto);
    EXPECT_EQ(Packets(), (Lines{"01 00 40 FC 45 00"}));  // "Auto" sends nothing
    SetHWLO(7000000);
    EXPECT_EQ(Packets().size(), 5u);
}

TEST_F(Tz4Test, StartHWTunesNotifiesAndSetsThePhase) {
    ASSERT_TRUE(OpenHosted());
    SetCallback(&tz4test::CountingCallback);
    Forget();
    EXPECT_EQ(StartHW(12345), 0);
    // The first point of the 18 kHz grid it starts on: word 0x10000.
    EXPECT_EQ(GetHWLO(), 18310);
    EXPECT_EQ(Packets(), (Lines{"01 00 40 04 40 00", "03 20 40 04 40 00", "03 20 40 04 40 00", "02 00 0C 04 40 00",
                                "02 00 04 04 40 00"}));
    EXPECT_EQ(Callbacks, 1);
    EXPECT_EQ(Pauses, (std::vector<int>{50, 10, 50, 50, 50, 50}));

    // No callback, or a null one: the radio is still started, nobody is called.
    SetCallback(nullptr);
    Forget();
    StartHW(0);
    EXPECT_EQ(Packets().size(), 5u);
    EXPECT_EQ(Callbacks, 0);
}

TEST_F(Tz4Test, StandaloneNotifiesNobody) {
    // Off the GUI thread the plug-in works windowless: the modal window returns at once.
    int32_t Opened = -1;
    std::thread Program([&] {
        SetCallback(&tz4test::CountingCallback);
        Opened = OpenHWStandalone();
        StartHW(0);
        App().ControlDialog->OnFineReleased();
    });
    Program.join();
    EXPECT_EQ(Opened, 1);
    EXPECT_EQ(Callbacks, 0);
    EXPECT_EQ(App().ControlDialog->View, nullptr);
    EXPECT_EQ(Only(Calls(), "open"), (Lines{"open 0 h1"}));
}

struct SelectCase {
    const char* Name;
    const char* Script;
    std::optional<std::optional<int>> Choose;  // unset: the preselected entry
    std::vector<extio::PromptAnswer> Answers;
    Lines Offered;
    int Preselected;
    bool Opened;
    Lines Opens;
    size_t RetryBoxes;
    friend void PrintTo(const SelectCase& C, std::ostream* Os) { *Os << C.Name; }
};

class Tz4Selection : public testing::TestWithParam<SelectCase> {};

struct SelectionFixture : Tz4Test {
    explicit SelectionFixture(const char* Script) : Tz4Test(Script) {}
    void TestBody() override {}
};

TEST_P(Tz4Selection, TheChosenSerialsRadioOpens) {
    const SelectCase& C = GetParam();
    SelectionFixture F(C.Script);
    F.Choose = C.Choose;
    F.PromptAnswers.assign(C.Answers.begin(), C.Answers.end());
    EXPECT_EQ(F.OpenHosted(), C.Opened);
    EXPECT_EQ(F.Offered, C.Offered);
    EXPECT_EQ(F.Preselected, C.Preselected);
    EXPECT_EQ(Only(F.Calls(), "open"), C.Opens);
    EXPECT_EQ(F.Prompts.size(), C.RetryBoxes);
    // The window comes whatever the selection gave; without a radio it writes nothing.
    ASSERT_NE(tz4::App().ControlDialog, nullptr);
    F.Forget();
    SetHWLO(7000000);
    EXPECT_EQ(F.Packets().size(), C.Opened ? 4u : 0u);
}

using Answer = extio::PromptAnswer;
using Pick = std::optional<std::optional<int>>;

INSTANTIATE_TEST_SUITE_P(Radios, Tz4Selection, testing::Values(
    SelectCase{"OneRadio", "", {}, {}, {"TZ4-000001"}, 0, true, {"open 0 h1"}, 0},
    SelectCase{"UnsortedLastPreselected", "serials=TZ-C|TZ-A|TZ-B", {}, {}, {"TZ-A", "TZ-B", "TZ-C"}, 2, true,
               {"open 0 h1"}, 0},
    SelectCase{"UnsortedFirstShown", "serials=TZ-C|TZ-A|TZ-B", Pick{0}, {}, {"TZ-A", "TZ-B", "TZ-C"}, 2, true,
               {"open 1 h1"}, 0},
    SelectCase{"TildeHidden", "serials=A|B~|C", Pick{1}, {}, {"A", "C"}, 1, true, {"open 2 h1"}, 0},
    // An unreadable radio shifts no other radio's number.
    SelectCase{"UnreadableSerial", "serials=A|B|C;serialfail=0", Pick{1}, {}, {"B", "C"}, 1, true, {"open 2 h1"}, 0},
    // InitHW takes the first failure, the Retry box the next two.
    SelectCase{"CountRetried", "countfail=3", {}, {Answer::Retry, Answer::Retry}, {"TZ4-000001"}, 0, true,
               {"open 0 h1"}, 2},
    SelectCase{"CountCancelled", "countfail=-1", {}, {Answer::Retry, Answer::Cancel}, {}, -2, false, {}, 2},
    SelectCase{"EmptyBoxOk", "serials=A~", Pick{-1}, {}, {}, -1, false, {}, 0},
    SelectCase{"Cancelled", "serials=A|B", Pick{std::optional<int>()}, {}, {"A", "B"}, 1, false, {}, 0},
    SelectCase{"OpenFails", "openfail=0", {}, {}, {"TZ4-000001"}, 0, false, {"open 0 fail"}, 0}),
    [](const testing::TestParamInfo<SelectCase>& I) { return std::string(I.param.Name); });

TEST_F(Tz4Test, TheRetryBoxSaysWhatToCheck) {
    testsupport::ScopedEnv Failing("ORVIKSDR_USBXPRESS_SCRIPT", "countfail=-1");
    plat::ResetUsbXpress();
    EXPECT_FALSE(SelectDevice());
    EXPECT_EQ(Prompts, (Lines{"Error: TZ-4 Device not found.  \nCheck USB and power supply connections and try again"}));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(Tz4Test, DeviceListPairsNumbersWithSerials) {
    Usb().Serials = {"A", "B", "C", std::string(300, 'S')};
    Usb().FailSerials = {1};
    EXPECT_TRUE(GetDeviceList());
    EXPECT_TRUE(GetDeviceList());  // refilled, not appended
    const std::vector<tz4::DeviceEntry> Expected{{0, "A"}, {2, "C"}, {3, std::string(260, 'S')}};
    EXPECT_EQ(App().DeviceSerials, Expected);

    // The dialog asks each radio again by its own number, not by its place in the list.
    CSelectDialog Paired(App().DeviceSerials);
    EXPECT_TRUE(Paired.OnInitDialog());
    EXPECT_TRUE(Prompts.empty());
    // A radio unreadable now is still offered, under the serial collected before.
    Usb().FailSerials = {2};
    CSelectDialog Dlg(App().DeviceSerials);
    EXPECT_TRUE(Dlg.OnInitDialog());
    EXPECT_EQ(Prompts, (Lines{"Quillon TZ-4: Error retrieving serial string!"}));
    EXPECT_EQ(Dlg.Shown, (Lines{"A", "C", std::string(260, 'S')}));
    EXPECT_TRUE(Dlg.Ok(1));
    EXPECT_EQ(Dlg.Chosen, 1);
    EXPECT_FALSE(Dlg.Ok(3));

    Usb().FailCounts = -1;
    EXPECT_FALSE(GetDeviceList());
    EXPECT_TRUE(App().DeviceSerials.empty());
}

TEST_F(Tz4Test, InitHWReportsTheCountQuery) {
    const struct {
        const char* Simulate;
        const char* Script;
        bool Result;
    } Cases[] = {{"usbxpress", "", true}, {"usbxpress", "serials=", true}, {"usbxpress", "countfail=1", false},
                 {"serial", "", false}};  // no real USB layer: "device not found"
    for (const auto& C : Cases) {
        testsupport::ScopedEnv Devices("ORVIKSDR_SIMULATE", C.Simulate);
        testsupport::ScopedEnv Script("ORVIKSDR_USBXPRESS_SCRIPT", C.Script);
        plat::ResetUsbXpress();
        char Name[EXTIO_TEXT_BUFFER_SIZE], Model[EXTIO_TEXT_BUFFER_SIZE];
        std::memset(Name, 'x', sizeof Name);
        std::memset(Model, 'x', sizeof Model);
        int32_t Type = 0;
        EXPECT_EQ(InitHW(Name, Model, &Type), C.Result) << C.Script;
        EXPECT_STREQ(Name, "Quillon TZ-4");
        EXPECT_STREQ(Model, "Quillon SDR");
        EXPECT_EQ(Type, 4);
        if (plat::SimulatedUsbXpressLibrary()) {
            EXPECT_TRUE(Calls().empty());  // nothing opened
        }
    }
}

TEST_F(Tz4Test, SampleRateFollowsTheLoStep) {
    EXPECT_EQ(GetHWSR(), 0);  // no window yet
    ASSERT_TRUE(OpenHosted());
    const int32_t Rates[][2] = {{tz4::IdStep73, 96000}, {tz4::IdStep37, 96000}, {tz4::IdStep18, 48000},
                                {tz4::IdStep9, 48000}};
    for (const auto& R : Rates) {
        App().ControlDialog->OnCommand(R[0]);
        EXPECT_EQ(GetHWSR(), R[1]) << R[0];
    }
}

// A host whose receive chain runs on a 48 kHz sound card makes up at most 12 kHz of LO error.
// It takes the point the plug-in makes; beyond that reach it asks again 12 kHz on the other
// side, and keeps the nearer point. Freshly opened, the plug-in gives it one within reach for
// any LO, at the rate of that card.
TEST_F(Tz4Test, FreshlyOpenedEveryLoComesWithinTheHostsReach) {
    ASSERT_TRUE(OpenHosted());
    EXPECT_EQ(GetHWSR(), 48000);
    constexpr int32_t Reach = 12000;
    auto Made = [](int32_t Lo) {
        SetHWLO(Lo);
        return GetHWLO();
    };
    auto Tuned = [&](int32_t Wanted) {
        const int32_t First = Made(Wanted);
        if (std::abs(First - Wanted) <= Reach) return First;
        const int32_t Other = Made(First > Wanted ? Wanted - Reach : Wanted + Reach);
        return std::abs(Other - Wanted) < std::abs(First - Wanted) ? Other : First;
    };
    // 1,007,000 Hz with a 12 kHz IF, and 999,000 Hz, where the shipped band plan starts.
    for (const int32_t Lo : {1019000, 1011000}) EXPECT_LE(std::abs(Tuned(Lo) - Lo), Reach) << Lo;
    // Every LO across more than two grid periods, and near the top of the range.
    for (const int32_t Base : {1000000, 29950000})
        for (int32_t Lo = Base; Lo <= Base + 40000; Lo += 250) ASSERT_LE(std::abs(Tuned(Lo) - Lo), Reach) << Lo;
}

// Every export in a state where the plug-in has nothing open returns normally, writes nothing
// and calls nobody.
struct Observed {
    int32_t SetHWLO, StartHW, GetHWLO, GetHWSR, GetStatus, GetTune;
    char Mode;
    int32_t Filters[3];
    bool Window;
};

Observed EveryExport() {
    SetCallback(&tz4test::CountingCallback);
    Observed O{};
    O.SetHWLO = SetHWLO(7000000);
    O.StartHW = StartHW(0);
    O.GetHWLO = GetHWLO();
    O.GetHWSR = GetHWSR();
    O.GetStatus = GetStatus();
    O.GetTune = GetTune();
    O.Mode = GetMode();
    O.Filters[0] = 1, O.Filters[1] = 2, O.Filters[2] = 3;
    GetFilters(&O.Filters[0], &O.Filters[1], &O.Filters[2]);
    ShowGUI();
    HideGUI();
    ShowGUI();
    StopHW();
    IFLimitsChanged(-5000, 5000);
    TuneChanged(7000000);
    int32_t Samples[2] = {1, 2};
    RawDataReady(48000, Samples, Samples, 1);
    O.Window = tz4::App().ControlDialog != nullptr;
    return O;
}

TEST_F(Tz4Test, BeforeOpenHWNothingIsTuned) {
    const Observed O = EveryExport();
    EXPECT_EQ(O.SetHWLO, 0);
    EXPECT_EQ(O.StartHW, 0);
    EXPECT_EQ(O.GetHWLO, 0);
    EXPECT_EQ(O.GetHWSR, 0);
    EXPECT_EQ(O.GetStatus, 0);
    EXPECT_EQ(O.GetTune, 0);
    EXPECT_EQ(O.Mode, 'U');
    EXPECT_EQ(O.Filters[0] * 100 + O.Filters[1] * 10 + O.Filters[2], 123);
    EXPECT_FALSE(O.Window);
    EXPECT_EQ(Callbacks, 0);
    EXPECT_TRUE(Usb().Record.empty());
}

TEST_F(Tz4Test, AfterAFailedInitHWTheHostsCallsAreHarmless) {
    Usb().FailCounts = -1;
    char Name[EXTIO_TEXT_BUFFER_SIZE] = {}, Model[EXTIO_TEXT_BUFFER_SIZE] = {};
    int32_t Type = 0;
    EXPECT_FALSE(InitHW(Name, Model, &Type));
    EXPECT_FALSE(OpenHW());  // the Retry box is answered Cancel
    const Observed O = EveryExport();
    EXPECT_EQ(O.SetHWLO, 0);
    EXPECT_EQ(O.StartHW, 0);
    EXPECT_EQ(O.GetHWLO, 18310);  // the window tunes, the radio is not there
    EXPECT_EQ(O.GetHWSR, 48000);
    EXPECT_TRUE(O.Window);
    EXPECT_EQ(Callbacks, 1);  // StartHW's notice: the host asked for nothing
    EXPECT_TRUE(Packets().empty());
    CloseHW();
    EXPECT_TRUE(Only(Calls(), "open").empty());
}

TEST_F(Tz4Test, AfterCloseHWEveryExportDoesNothing) {
    ASSERT_TRUE(OpenHosted());
    SetHWLO(7000000);
    CloseHW();
    EXPECT_EQ(App().ControlDialog, nullptr);
    EXPECT_EQ(App().Interface, nullptr);
    EXPECT_EQ(Only(Calls(), "close"), (Lines{"close h1"}));
    Forget();
    Offered = {"untouched"};
    const Observed O = EveryExport();
    EXPECT_EQ(O.SetHWLO, 0);
    EXPECT_EQ(O.StartHW, 0);
    EXPECT_EQ(O.GetHWLO, 7012939);
    EXPECT_EQ(O.GetHWSR, 0);
    EXPECT_EQ(O.Mode, 'U');
    EXPECT_FALSE(O.Window);
    // Until InitHW starts the next span.
    EXPECT_FALSE(OpenHW());
    EXPECT_EQ(OpenHWStandalone(), 0);
    EXPECT_EQ(CallDlg(), 0);
    EXPECT_FALSE(SelectDevice());
    EXPECT_EQ(App().ControlDialog, nullptr);
    EXPECT_EQ(Offered, (Lines{"untouched"}));
    CloseHW();
    EXPECT_EQ(Callbacks, 0);
    EXPECT_TRUE(Calls().empty());
}

// A host that keeps the library loaded (a restart of its receiver, a model chosen again)
// starts the closed plug-in again with InitHW and finds the radio as after a new load.
TEST_F(Tz4Test, InitHWAfterCloseHWOpensAgainAsAfterALoad) {
    ASSERT_TRUE(OpenHosted());
    App().ControlDialog->OnCommand(tz4::IdStep9);
    SetHWLO(7000000);
    CloseHW();
    Forget();
    ASSERT_TRUE(OpenHosted());
    ASSERT_NE(App().ControlDialog, nullptr);
    EXPECT_EQ(App().ControlDialog->LoStep, 2);  // the start's step, not the closed one's
    EXPECT_EQ(Only(Calls(), "open"), (Lines{"open 0 h2"}));
    SetHWLO(7000000);
    EXPECT_EQ(Only(Calls(), "write").front().substr(0, 11), "write h2 d0");
    EXPECT_EQ(GetHWSR(), 48000);
}

TEST_F(Tz4Test, ASecondOpenReplacesWindowAndRadio) {
    Usb().Serials = {"A", "B"};
    ASSERT_TRUE(OpenHosted());
    App().ControlDialog->OnCommand(tz4::IdStep9);
    Choose = Pick{0};
    ASSERT_TRUE(OpenHW());
    EXPECT_EQ(App().ControlDialog->LoStep, 2);  // a new window, on the start's step
    EXPECT_EQ(Only(Calls(), "open"), (Lines{"open 1 h1", "open 0 h2"}));
    EXPECT_EQ(Only(Calls(), "close"), (Lines{"close h1"}));
    // A failed open keeps the radio it has.
    Usb().FailOpens = {1};
    Choose = Pick{1};
    EXPECT_FALSE(OpenHW());
    Forget();
    SetHWLO(7000000);
    EXPECT_EQ(Only(Calls(), "write").front().substr(0, 11), "write h2 d0");
}

// The host closes the plug-in from a handler while OpenHW waits for the user.
TEST_F(Tz4Test, CloseHWDuringTheSelectionCancelsTheOpen) {
    OnSelection = [] { CloseHW(); };
    EXPECT_FALSE(OpenHosted());
    EXPECT_EQ(App().ControlDialog, nullptr);
    EXPECT_TRUE(Only(Calls(), "open").empty());
    EXPECT_TRUE(Packets().empty());

    tz4::ReloadApp();
    EXPECT_EQ(OpenHWStandalone(), 0);
    EXPECT_EQ(App().ControlDialog, nullptr);
    EXPECT_TRUE(Only(Calls(), "open").empty());
}

TEST_F(Tz4Test, CloseHWDuringTheRetryBoxCancelsTheOpen) {
    Usb().FailCounts = -1;
    extio::SetPromptResponder([](const extio::PromptRequest&) {
        CloseHW();
        return extio::PromptAnswer::Retry;
    });
    EXPECT_FALSE(OpenHW());
    EXPECT_EQ(App().ControlDialog, nullptr);
    EXPECT_EQ(std::count(Usb().Record.begin(), Usb().Record.end(), "count fail"), 1);
}

}  // namespace
