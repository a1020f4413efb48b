#include "hardware/clsEXTIODDS.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <thread>

#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "hardware/BFOReadout.h"
#include "hardware/clsVFO.h"
#include "hardware/tests/ExtioFixture.h"
#include "platform/ui/MsgBox.h"

namespace {

using extiotest::IsMapped;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

const Lines Selection{"InitHW 257 257", "SetCallback set", "OpenHW", "StartHW 0", "ShowGUI", "ShowGUI"};

class ExtioDDS : public extiotest::PluginFolder {
protected:
    ExtioDDS() {
        IFCentre = 12000;
        ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
            Boxes.push_back(R.Prompt);
            return ui::vbOK;
        });
        LOCorrection = 0;
        // The BFO readout's handler as the main window wires it: the LO error moves the IF
        // centre (high-side LO, lower half of the I/Q band).
        BFOReadout::lblBFO_Wheel = [this] {
            Corrections.push_back(LOCorrection);
            IFCentre = 12000 + LOCorrection;
        };
    }
    ~ExtioDDS() override {
        // A box the test posted and never let show is answered here, not in the next test.
        QCoreApplication::processEvents();
        IFCentre = 12000;
        LOCorrection = 0;
        ui::SetMsgBoxResponder(nullptr);
        BFOReadout::lblBFO_Wheel = nullptr;
    }
    std::vector<std::string> Boxes;
    std::vector<int32_t> Corrections;  // LOCorrection at each run of the BFO readout's handler

    // An initialised oscillator running the plug-in installed as File.
    std::unique_ptr<clsEXTIODDS> Running(const std::string& File) {
        auto Osc = std::make_unique<clsEXTIODDS>();
        Osc->Initialise();
        Osc->LetLibraryName(File);
        ForgetCalls();
        return Osc;
    }
};

TEST_F(ExtioDDS, CreationLoadsNothing) {
    Install("EXTIO_X.so");
    {
        clsEXTIODDS Osc;
        EXPECT_EQ(Osc.Name().Value(), "clsExtioDDS");
        EXPECT_EQ(Osc.FreqScaling().Value(), 1.0f);
        EXPECT_EQ(Osc.ClkIn().Value(), 100000000.0);
        EXPECT_EQ(Osc.MaxFreq().Value(), 500000000.0);
        EXPECT_EQ(Osc.MinFreq().Value(), 0.0);
        EXPECT_FALSE(Osc.CMDOutActive().Value());
        EXPECT_FALSE(Osc.Initialised().Value());
        EXPECT_EQ(Osc.OscOut().Value(), 0);
        EXPECT_EQ(Osc.CurrentTuningWord().Value(), 0);
        EXPECT_EQ(Osc.LibraryName().Value(), "");
    }
    EXPECT_FALSE(IsMapped(Program / "EXTIO_X.so"));
    EXPECT_TRUE(Calls().empty());
}

// The members of the plug-in oscillator's row of the interface, and no others.
TEST_F(ExtioDDS, OffersExactlyItsMembersOfTheOscillatorInterface) {
    clsEXTIODDS Osc;
    clsOscillator& O = Osc;
    const std::vector<std::pair<const char*, bool>> Offered = {
        {"RxName", O.LetRxName("").Offered() && O.RxName().Offered()},
        {"Initialised", O.Initialised().Offered()},
        {"Parent", O.LetParent(nullptr).Offered() && O.Parent().Offered()},
        {"FreqScaling", O.LetFreqScaling(1.0f).Offered() && O.FreqScaling().Offered()},
        {"AutoRefresh", O.LetAutoRefresh(false).Offered() && O.AutoRefresh().Offered()},
        {"CurrentTuningWord", O.LetCurrentTuningWord(0).Offered() && O.CurrentTuningWord().Offered()},
        {"Refresh", O.Refresh().Offered()},
        {"OscOut", O.LetOscOut(0).Offered() && O.OscOut().Offered()},
        {"Name", O.LetName("clsExtioDDS").Offered() && O.Name().Offered()},
        {"IFHandler", O.LetIFHandler(nullptr).Offered() && O.IFHandler().Offered()},
        {"ClkIn", O.LetClkIn(100000000.0).Offered() && O.ClkIn().Offered()},
        {"BaseFrequency", O.LetBaseFrequency(0).Offered() && O.BaseFrequency().Offered()},
        {"MaxFreq", O.MaxFreq().Offered() && O.LetMaxFreq(O.MaxFreq().Value()).Offered()},
        {"MinFreq", O.MinFreq().Offered() && O.LetMinFreq(O.MinFreq().Value()).Offered()},
        {"SetFrequency", O.SetFrequency(0).Offered()},
        {"SaveSettings", O.SaveSettings().Offered()},
        {"RestoreSettings", O.RestoreSettings().Offered()},
        {"CMDOutActive", O.CMDOutActive().Offered() && O.LetCMDOutActive(false).Offered()},
        {"RigNo", O.LetRigNo(0).Offered() && O.RigNo().Offered()},
        {"RigDesc", O.LetRigDesc("").Offered() && O.RigDesc().Offered()},
        {"LibraryName", O.LibraryName().Offered()},
        {"ShowGui", O.ShowGui().Offered()},
        {"HideGUI", O.HideGUI().Offered()},
        {"Terminate", O.Terminate().Offered()},
        {"Initialise", O.Initialise().Offered()},
    };
    for (const auto& [Member, IsOffered] : Offered) EXPECT_TRUE(IsOffered) << Member;

    const std::vector<std::pair<const char*, bool>> NotOffered = {
        {"CalibMode", O.CalibMode().Offered() || O.LetCalibMode(true).Offered()},
        {"InitialiseChip", O.InitialiseChip().Offered()},
        {"XtalCap", O.XtalCap().Offered() || O.LetXtalCap(1).Offered() || O.SetXtalCap(1).Offered()},
        {"TuneHz", O.TuneHz(1).Offered()},
        {"SetFrequency_OLD", O.SetFrequency_OLD(1).Offered()},
        {"AD9834 port", O.SDATABitNo().Offered() || O.PortState().Offered() || O.FSYNC(1).Offered() ||
                            O.SCLK(1).Offered() || O.sData(1).Offered() || O.UpdatePortState().Offered()},
    };
    for (const auto& [Member, IsOffered] : NotOffered) EXPECT_FALSE(IsOffered) << Member;
}

TEST_F(ExtioDDS, SelectionLoadsInitialisesOpensStartsAndShowsThePlugin) {
    Install("EXTIO_X.so");
    SetOptions("Cwd");
    fs::current_path(Work.Path());
    clsEXTIODDS Osc;
    Osc.Initialise();
    Osc.LetLibraryName("EXTIO_X.dll");
    EXPECT_EQ(Osc.LibraryName().Value(), "EXTIO_X.dll");
    const std::string In = " in " + fs::canonical(Program.Path()).string();
    Lines Expected;
    for (const std::string& Call : Selection) Expected.push_back(Call + In);
    EXPECT_EQ(Calls(), Expected);
}

TEST_F(ExtioDDS, APluginReportingFailureIsStillOpenedStartedAndShown) {
    Install("EXTIO_X.so");
    SetOptions("InitFails");
    clsEXTIODDS Osc;
    Osc.LetLibraryName("EXTIO_X.dll");
    EXPECT_EQ(Calls(), Selection);
}

struct RetuneCase {
    int32_t FrequencyToSet;  // 0.1 Hz
    int32_t IFCentre;        // Hz
    Lines Expected;
    Lines ExpectedWithoutTuneChanged;
    friend void PrintTo(const RetuneCase& C, std::ostream* Os) { *Os << C.FrequencyToSet << " IF " << C.IFCentre; }
};

class Retune : public ExtioDDS, public testing::WithParamInterface<RetuneCase> {};

TEST_P(Retune, SetsTheLOThenTellsTheTunedFrequency) {
    const RetuneCase& C = GetParam();
    Install("EXTIO_X.so");
    Install("EXTIO_FWH.so", "ExtIO_TestMin.so");
    IFCentre = C.IFCentre;
    {
        auto Osc = Running("EXTIO_X.dll");
        Osc->SetFrequency(C.FrequencyToSet);
        EXPECT_EQ(Calls(), C.Expected);
    }
    ForgetCalls();
    {
        auto Osc = Running("EXTIO_FWH.dll");  // like a plug-in without TuneChanged
        Osc->SetFrequency(C.FrequencyToSet);
        EXPECT_EQ(Calls(), C.ExpectedWithoutTuneChanged);
    }
}

INSTANTIATE_TEST_SUITE_P(Frequencies, Retune, testing::Values(
    RetuneCase{70005559, 12000, {"SetHWLO 7000555", "GetHWLO", "TuneChanged 6988555"}, {"SetHWLO 7000555", "GetHWLO"}},
    RetuneCase{70005559, 0, {"SetHWLO 7000555", "GetHWLO", "TuneChanged 7000555"}, {"SetHWLO 7000555", "GetHWLO"}},
    // Above MaxFreq (500,000,000 from the 100 MHz default clock) the top of the range is used.
    RetuneCase{600000007, 12000, {"SetHWLO 50000000", "GetHWLO", "TuneChanged 49988000"}, {"SetHWLO 50000000", "GetHWLO"}},
    RetuneCase{500000009, 12000, {"SetHWLO 50000000", "GetHWLO", "TuneChanged 49988000"}, {"SetHWLO 50000000", "GetHWLO"}},
    // No lower bound here; the division truncates toward zero. An LO the plug-in reports as
    // 0 or below is no LO: the one asked for stands.
    RetuneCase{-19, 12000, {"SetHWLO -1", "GetHWLO", "TuneChanged -12001"}, {"SetHWLO -1", "GetHWLO"}},
    RetuneCase{9, 12000, {"SetHWLO 0", "GetHWLO", "TuneChanged -12000"}, {"SetHWLO 0", "GetHWLO"}}));

TEST_F(ExtioDDS, NothingIsTunedBeforeInitialise) {
    Install("EXTIO_X.so");
    clsEXTIODDS Osc;
    Osc.LetLibraryName("EXTIO_X.dll");
    ForgetCalls();
    EXPECT_FALSE(Osc.SetFrequency(70005559).Value());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ExtioDDS, AMissingLibraryIsToldOnceAndNothingIsTuned) {
    Install("EXTIO_X.so");
    clsEXTIODDS Osc;
    Osc.Initialise();
    Osc.LetLibraryName("EXTIO_MISSING.dll");
    EXPECT_NE(Osc.Extio().DllCall().LastErrorCode(), 0);
    EXPECT_EQ(Osc.LibraryName().Value(), "");
    Osc.SetFrequency(70005559);
    Osc.SetFrequency(70015559);
    Osc.ShowGui();
    EXPECT_TRUE(Calls().empty());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].find("EXTIO_MISSING.dll"), std::string::npos) << Boxes[0];
    EXPECT_NE(Boxes[0].find("EXTIO_MISSING.so"), std::string::npos) << Boxes[0];
    EXPECT_NE(Boxes[0].find(Program.Path().string()), std::string::npos) << Boxes[0];
}

TEST_F(ExtioDDS, ALibraryTheLoaderRefusesIsToldWithItsReason) {
    testsupport::WriteFile(Program / "EXTIO_BROKEN.so", "not a library");
    clsEXTIODDS Osc;
    Osc.Initialise();
    Osc.LetLibraryName("EXTIO_BROKEN.dll");
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].find((Program / "EXTIO_BROKEN.so").string() + ") cannot be loaded: "), std::string::npos)
        << Boxes[0];
}

// A radio whose synthesiser has a coarse grid tunes the next grid point above the LO asked for:
// the receive chain moves by the difference, so the tuned frequency is still the one heard,
// and the plug-in is told that frequency.
TEST_F(ExtioDDS, TheLOThePluginMadeIsTheOneTheReceiveChainFollows) {
    Install("EXTIO_X.so");
    SetOptions("Grid=73242");
    auto Osc = Running("EXTIO_X.dll");
    struct Case {
        int32_t FrequencyToSet;  // 0.1 Hz, the LO asked for
        int32_t Correction;      // Hz the radio's LO lies above the one asked for
        int32_t IFCentre;        // Hz: where the station at the tuned frequency lies below the LO
        const char* TuneChanged;
    };
    const Case Cases[] = {
        {10180000, 7388, 19388, "TuneChanged 1006000"},   // 1,018,000 asked, 1,025,388 made
        {10220000, 3388, 15388, "TuneChanged 1010000"},   // the same grid point
        {10900000, 8630, 20630, "TuneChanged 1078000"},   // the next one, 1,098,630
    };
    for (const Case& C : Cases) {
        ForgetCalls();
        Osc->SetFrequency(C.FrequencyToSet);
        ASSERT_FALSE(Corrections.empty());
        EXPECT_EQ(Corrections.back(), C.Correction) << C.FrequencyToSet;
        EXPECT_EQ(IFCentre, C.IFCentre) << C.FrequencyToSet;
        EXPECT_EQ(Calls().back(), C.TuneChanged) << C.FrequencyToSet;
    }
    Osc->Terminate();
    EXPECT_EQ(LOCorrection, 0) << "the next model's LO is its own";
}

TEST_F(ExtioDDS, APluginMakingTheLOAskedForLeavesTheChainAlone) {
    Install("EXTIO_X.so");
    auto Osc = Running("EXTIO_X.dll");
    Osc->SetFrequency(70005559);
    Osc->SetFrequency(70105559);
    EXPECT_TRUE(Corrections.empty());
    EXPECT_EQ(Calls(), (Lines{"SetHWLO 7000555", "GetHWLO", "TuneChanged 6988555", "SetHWLO 7010555", "GetHWLO",
                              "TuneChanged 6998555"}));
    Osc->Terminate();
}

// A radio on a coarse grid that makes the point above the LO asked for, out of the sound
// card's reach, is asked for the edge of the reach below: the grid point there is kept when
// there is one. Grid points: 1,025,388, 1,098,630, 1,171,872.
TEST_F(ExtioDDS, AGridPointWithinReachIsAskedForWhenTheOneMadeIsBeyondIt) {
    Install("EXTIO_X.so");
    SetOptions("Grid=73242");
    auto Osc = Running("EXTIO_X.dll");
    struct Case {
        int32_t FrequencyToSet;  // 0.1 Hz, the LO asked for
        Lines Calls;
        int32_t Correction, Error;  // Hz
    };
    const Case Cases[] = {
        {10180000, {"SetHWLO 1018000", "GetHWLO", "TuneChanged 1006000"}, 7388, 7388},
        // 1,098,630 is 73,230 Hz off; asked for 1,013,400 the radio makes 1,025,388.
        {10254000, {"SetHWLO 1025400", "GetHWLO", "SetHWLO 1013400", "GetHWLO", "TuneChanged 1013400"}, -12, -12},
        // No grid point within 12 kHz of 1,061,000: the one made stands, the chain goes as far
        // as it can and the scale follows the whole error.
        {10610000, {"SetHWLO 1061000", "GetHWLO", "SetHWLO 1049000", "GetHWLO", "TuneChanged 1074630"}, 12000, 37630},
    };
    for (const Case& C : Cases) {
        ForgetCalls();
        Osc->SetFrequency(C.FrequencyToSet);
        EXPECT_EQ(Calls(), C.Calls) << C.FrequencyToSet;
        EXPECT_EQ(LOCorrection, C.Correction) << C.FrequencyToSet;
        EXPECT_EQ(LOError, C.Error) << C.FrequencyToSet;
    }
    Osc->Terminate();
    EXPECT_EQ(LOError, 0);
}

// Out of reach the user hears another station than the one shown: one box says which
// frequency and why, and another only once the frequency was in reach in between. The trace
// says it as often.
TEST_F(ExtioDDS, AnLOBeyondReachIsToldOnceUntilItWasInReachAgain) {
    Install("EXTIO_X.so");
    SetOptions("Grid=73242");
    TraceOn = true;
    clsVFO Vfo;
    Vfo.LetRxMaxFreq(30000000);
    Vfo.LetRXMinFreq(10000);
    auto Osc = Running("EXTIO_X.dll");
    Osc->LetParent(&Vfo);
    struct Step {
        int32_t TunedHz;  // the LO asked for is 12 kHz above
        size_t BoxesAfter;
    };
    const Step Steps[] = {{1049000, 1}, {1049010, 1}, {1060000, 1}, {1078000, 1}, {1049000, 2}};
    for (const Step& S : Steps) {
        Vfo.PresetTunedFrequency(S.TunedHz * 10);
        Osc->SetFrequency((S.TunedHz + 12000) * 10);
        QCoreApplication::processEvents();  // the box comes once the tuning has returned
        EXPECT_EQ(Boxes.size(), S.BoxesAfter) << S.TunedHz;
    }
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_NE(Boxes[0].find("1,049,000 Hz cannot be received"), std::string::npos) << Boxes[0];
    EXPECT_NE(Boxes[0].find("LO at 1,098,630 Hz, 37,630 Hz from the 1,061,000 Hz needed"), std::string::npos) << Boxes[0];
    EXPECT_NE(Boxes[0].find("no more than 12,000 Hz"), std::string::npos) << Boxes[0];
    size_t Traced = 0;
    auto* List = frmLog::Instance().lstLog();
    for (int I = 0; List && I < List->ListCount(); ++I)
        Traced += List->List(I).find("beyond what the sound card") != std::string::npos;
    EXPECT_EQ(Traced, 2u);
    frmLog::Reset();
    TraceOn = false;
    Osc->Terminate();
}

// The user moves the radio in the plug-in's own window: the shown frequency follows it.
TEST_F(ExtioDDS, AnLOMovedByThePluginMovesTheTunedFrequency) {
    Install("EXTIO_X.so");
    clsVFO Vfo;
    Vfo.LetIFFrequency(12000);
    Vfo.LetRxMaxFreq(30000000);
    Vfo.LetRXMinFreq(10000);
    auto Osc = Running("EXTIO_X.dll");
    Osc->LetParent(&Vfo);
    auto Lib = plat::Library::Load("EXTIO_X.dll");
    ASSERT_NE(Lib, nullptr);
    auto MoveLO = Lib->SymbolAs<void (*)(int32_t)>("ExtIOTestMoveLO");
    ASSERT_NE(MoveLO, nullptr);

    MoveLO(7100000);  // nothing asked yet: the first retune decides
    EXPECT_EQ(Vfo.TunedFrequency(), 100000000);
    Osc->SetFrequency(70120000);
    MoveLO(7250000);
    EXPECT_EQ(Vfo.TunedFrequency(), 72380000);
    EXPECT_TRUE(Corrections.empty());

    // A notice during a plug-in call waits until the call has returned.
    extiotest::Hook During;
    During.OnCall = [&](std::string_view Export) {
        if (Export == "TuneChanged") MoveLO(7300000);
    };
    auto Hooked = SetHook("EXTIO_X.dll", During);
    Osc->SetFrequency(72620000);
    During.OnCall = {};
    EXPECT_EQ(Vfo.TunedFrequency(), 72880000);
    Hooked.reset();
    Lib.reset();
    Osc->Terminate();
}

// Plug-ins commonly report from threads of their own: the notice is taken up on the GUI
// thread, and nothing of the tuning is touched from the plug-in's thread.
TEST_F(ExtioDDS, AnLONoticeFromThePluginsOwnThreadIsTakenUpOnTheGUIThread) {
    Install("EXTIO_X.so");
    clsVFO Vfo;
    Vfo.LetIFFrequency(12000);
    Vfo.LetRxMaxFreq(30000000);
    Vfo.LetRXMinFreq(10000);
    auto Osc = Running("EXTIO_X.dll");
    Osc->LetParent(&Vfo);
    Osc->SetFrequency(70120000);
    auto Lib = plat::Library::Load("EXTIO_X.dll");
    ASSERT_NE(Lib, nullptr);
    auto MoveLO = Lib->SymbolAs<void (*)(int32_t)>("ExtIOTestMoveLO");
    ASSERT_NE(MoveLO, nullptr);
    std::vector<std::thread::id> ReadOn;
    extiotest::Hook Reads;
    Reads.OnCall = [&](std::string_view Export) {
        if (Export == "GetHWLO") ReadOn.push_back(std::this_thread::get_id());
    };
    auto Hooked = SetHook("EXTIO_X.dll", Reads);

    const int32_t Before = Vfo.TunedFrequency();
    std::thread Plugin([&] { MoveLO(7250000); });
    Plugin.join();
    EXPECT_EQ(Vfo.TunedFrequency(), Before) << "the tuning core was moved from the plug-in's thread";
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Vfo.TunedFrequency() == Before && std::chrono::steady_clock::now() < Deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(Vfo.TunedFrequency(), 72380000) << "the notice was lost";
    ASSERT_FALSE(ReadOn.empty());
    for (const std::thread::id& Id : ReadOn) EXPECT_EQ(Id, std::this_thread::get_id());

    // Gone before the notice is taken up: nothing is called.
    ReadOn.clear();
    std::thread Late([&] { MoveLO(7300000); });
    Late.join();
    Osc->Terminate();
    Osc.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ReadOn.empty());
    Hooked.reset();
    Lib.reset();
}

TEST_F(ExtioDDS, AModelChangeStopsClosesAndUnloadsThePlugin) {
    const fs::path File = Install("EXTIO_X.so");
    {
        auto Osc = Running("EXTIO_X.dll");
        Osc->Terminate();
        EXPECT_EQ(Calls(), (Lines{"StopHW", "CloseHW", "Unload"}));
        EXPECT_FALSE(IsMapped(File));
        EXPECT_EQ(Osc->LibraryName().Value(), "");
        EXPECT_TRUE(Osc->Initialised().Value());
        ForgetCalls();
        // After it, nothing reaches a plug-in, destruction included.
        Osc->SetFrequency(70005559);
        Osc->ShowGui();
        Osc->HideGUI();
    }
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ExtioDDS, DestructionStopsClosesAndHidesThePluginAndLeavesItLoaded) {
    const fs::path File = Install("EXTIO_X.so");
    Running("EXTIO_X.dll").reset();
    EXPECT_EQ(Calls(), (Lines{"StopHW", "CloseHW", "HideGUI"}));
    EXPECT_TRUE(IsMapped(File));
}

// Loading over a running plug-in closes it first: it ends its threads in CloseHW, and they
// must not outlive its code.
TEST_F(ExtioDDS, SelectingAgainClosesTheRunningPluginBeforeUnloadingIt) {
    Install("EXTIO_X.so");
    Install("EXTIO_Y.so");
    auto Osc = Running("EXTIO_X.dll");
    Osc->LetLibraryName("EXTIO_X.dll");
    Lines Expected{"StopHW", "CloseHW", "Unload"};
    Expected.insert(Expected.end(), Selection.begin(), Selection.end());
    EXPECT_EQ(Calls(), Expected);

    ForgetCalls();
    Osc->LetLibraryName("EXTIO_Y.dll");
    EXPECT_EQ(Calls(), Expected);
    EXPECT_FALSE(IsMapped(Program / "EXTIO_X.so"));
    Osc->Terminate();
}

TEST_F(ExtioDDS, ShowGuiAndHideGUIReachThePlugin) {
    Install("EXTIO_X.so");
    auto Osc = Running("EXTIO_X.dll");
    Osc->HideGUI();
    Osc->ShowGui();
    Osc->Refresh();  // nothing to send again
    EXPECT_EQ(Calls(), (Lines{"HideGUI", "ShowGUI"}));
    Osc->Terminate();
}

// A handler run by the plug-in's message pump may ask for another frequency meanwhile.
TEST_F(ExtioDDS, ANestedRetuneIsIgnored) {
    Install("EXTIO_X.so");
    auto Osc = Running("EXTIO_X.dll");
    extiotest::Hook Nested;
    Nested.OnCall = [&](std::string_view Export) {
        if (Export != "SetHWLO") return;
        Osc->SetFrequency(10000000);    // the oscillator's own guard
        Osc->Extio().SetHWLO(1000000);  // the binding's guard
    };
    auto Lib = SetHook("EXTIO_X.dll", Nested);
    Osc->SetFrequency(70005559);
    Nested.OnCall = {};
    Osc->SetFrequency(70015559);
    EXPECT_EQ(Calls(), (Lines{"SetHWLO 7000555", "GetHWLO", "TuneChanged 6988555", "SetHWLO 7001555", "GetHWLO",
                              "TuneChanged 6989555"}));
    Lib.reset();
    Osc->Terminate();
}

// A model change applied from a handler while the plug-in's OpenHW runs its dialog.
TEST_F(ExtioDDS, TerminateDuringAPluginCallUnloadsWhenTheCallReturns) {
    const fs::path File = Install("EXTIO_X.so");
    clsEXTIODDS Osc;
    extiotest::Hook Nested;
    auto Lib = SetHook("EXTIO_X.dll", Nested);
    Nested.OnCall = [&](std::string_view Export) {
        if (Export == "InitHW") Lib.reset();  // the oscillator holds the only reference now
        if (Export == "OpenHW") Osc.Terminate();
    };
    Osc.LetLibraryName("EXTIO_X.dll");
    EXPECT_EQ(Calls(), (Lines{"InitHW 257 257", "SetCallback set", "OpenHW", "StopHW", "CloseHW", "Unload"}));
    EXPECT_FALSE(IsMapped(File));
}

struct RangeCase {
    double ClockHz;
    int32_t BaseHz;
    float FreqScaling;
    float Max, Min;  // 0.1 Hz
    friend void PrintTo(const RangeCase& C, std::ostream* Os) {
        *Os << C.ClockHz << " Hz base " << C.BaseHz << " scaling " << C.FreqScaling;
    }
};

class Range : public testing::TestWithParam<RangeCase> {};

TEST_P(Range, ClockAndBaseSetTheTuningRange) {
    const RangeCase& C = GetParam();
    clsEXTIODDS Osc;
    Osc.LetFreqScaling(C.FreqScaling);
    Osc.LetClkIn(C.ClockHz);
    Osc.LetBaseFrequency(C.BaseHz);
    EXPECT_EQ(Osc.MaxFreq().Value(), static_cast<double>(C.Max));
    EXPECT_EQ(Osc.MinFreq().Value(), static_cast<double>(C.Min));
}

INSTANTIATE_TEST_SUITE_P(Clocks, Range, testing::Values(
    RangeCase{300000000, 0, 1.0f, 1500000000.0f, -1500000000.0f},
    RangeCase{300000000, -1, 1.0f, 1499999990.0f, -1500000010.0f},  // the same two floats
    RangeCase{100000000, 10000000, 1.0f, 600000000.0f, -400000000.0f},
    RangeCase{100000000, 10000000, 0.25f, 225000000.0f, -25000000.0f},
    // The range uses the clock as read back, in whole hertz.
    RangeCase{2000.4, 0, 1.0f, 10000.0f, -10000.0f}));

TEST(ExtioDDSClock, HeldInTenthsOfAHertzAndReadBackInWholeHertz) {
    clsEXTIODDS Osc;
    Osc.LetClkIn(12345678.96);
    EXPECT_EQ(Osc.ClkIn().Value(), 12345679.0);
    EXPECT_EQ(Osc.MaxFreq().Value(), static_cast<double>(static_cast<float>(123456789.6 / 2)));
    Osc.LetClkIn(0.04);
    EXPECT_EQ(Osc.ClkIn().Value(), 0.0);
}

TEST_F(ExtioDDS, SettingsAreSavedAndRestoredUnderRxName) {
    {
        clsEXTIODDS Osc;
        Osc.LetRxName("RXModel.Plugin Test");
        Osc.LetBaseFrequency(4000000);
        Osc.LetAutoRefresh(true);
        Osc.SaveSettings();
    }
    EXPECT_EQ(plat::GetSetting("OrvikSDR", "RXModel.Plugin Test", "BaseFrequency", ""), "4000000");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", "RXModel.Plugin Test", "AutoRefresh", ""), "True");

    clsEXTIODDS Osc;
    Osc.LetRxName("RXModel.Plugin Test");
    Osc.Initialise();
    EXPECT_TRUE(Osc.AutoRefresh().Value());
    EXPECT_EQ(Osc.BaseFrequency().Value(), 4000000);
    EXPECT_EQ(Osc.MaxFreq().Value(), 540000000.0);  // recomputed through the setter
    EXPECT_EQ(Osc.MinFreq().Value(), -460000000.0);
}

TEST_F(ExtioDDS, DestructionSavesOnlyOnceInitialised) {
    {
        clsEXTIODDS Osc;
        Osc.LetRxName("RXModel.A");
        Osc.LetBaseFrequency(1000);
    }
    {
        clsEXTIODDS Osc;
        Osc.LetRxName("RXModel.B");
        Osc.Initialise();
        Osc.LetBaseFrequency(2000);
    }
    EXPECT_EQ(plat::GetSetting("OrvikSDR", "RXModel.A", "BaseFrequency", "none"), "none");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", "RXModel.B", "BaseFrequency", "none"), "2000");
}

TEST_F(ExtioDDS, WithoutRxNameNothingIsStoredOrRead) {
    clsEXTIODDS Osc;
    Osc.LetBaseFrequency(7);
    Osc.SaveSettings();
    Osc.Initialise();
    EXPECT_EQ(Osc.BaseFrequency().Value(), 7);
    EXPECT_FALSE(fs::exists(Work / "config" / "OrvikSDR.ini"));
}

}  // namespace
