#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <hamlib/rig.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "frame/core/Convert.h"
#include "hardware/HamlibRig.h"
#include "hardware/clsDDSNullIF.h"
#include "hardware/clsHamlib.h"
#include "hardware/modRigList.h"
#include "hardware/tests/ReceiverTestFixture.h"
#include "platform/process/Process.h"
#include "tests/support/Rigctld.h"
#include "tests/support/Loopback.h"

namespace {

using namespace std::chrono_literals;

// Passes every call on to the library and writes it down; can make rig_init, rig_open or
// rig_set_freq fail without asking the library, and hold rig_set_freq until let go. The
// calls come from the rig's own thread: read them once WaitForRig has returned.
class RecordingHamlib final : public HamlibRig::Api {
public:
    std::vector<std::string> Calls;
    std::optional<double> RigFrequencyHz;  // what the rig reported right after rig_set_freq
    bool FailInit = false;
    bool FailOpen = false;
    int FailSetFreq = 0;  // so many rig_set_freq calls fail

    // rig_set_freq waits until LetGo (at most 10 s, so a fault cannot hang the test).
    void Hold() {
        std::lock_guard Guard(GateLock);
        Held = true;
        Entered = false;
    }
    bool WaitUntilHeld() {
        std::unique_lock Guard(GateLock);
        return Gate.wait_for(Guard, 10s, [this] { return Entered; });
    }
    void LetGo() {
        {
            std::lock_guard Guard(GateLock);
            Held = false;
        }
        Gate.notify_all();
    }

    bool ModelAvailable(int32_t Model) override {
        Calls.push_back("rig_get_caps(" + Str(Model) + ")");
        return Real().ModelAvailable(Model);
    }
    bool SpeaksRigctld(int32_t Model) override { return Real().SpeaksRigctld(Model); }
    void SetDebug(int32_t Level) override {
        Calls.push_back("rig_set_debug(" + Str(Level) + ")");
        Real().SetDebug(Level);
    }
    HamlibRig::RigHandle Init(int32_t Model) override {
        Calls.push_back("rig_init(" + Str(Model) + ")");
        return FailInit ? nullptr : Real().Init(Model);
    }
    int32_t SetConf(HamlibRig::RigHandle Rig, const std::string& Name, const std::string& Value) override {
        Calls.push_back("rig_set_conf(" + Name + "=" + Value + ")");
        return Real().SetConf(Rig, Name, Value);
    }
    int32_t Open(HamlibRig::RigHandle Rig) override {
        Calls.push_back("rig_open");
        return FailOpen ? -RIG_EIO : Real().Open(Rig);
    }
    int32_t SetFreq(HamlibRig::RigHandle Rig, int32_t Vfo, double Hz) override {
        Calls.push_back("rig_set_freq(" + Str(Vfo) + "," + Str(Hz) + ")");
        {
            std::unique_lock Guard(GateLock);
            Entered = true;
            Gate.notify_all();
            Gate.wait_for(Guard, 10s, [this] { return !Held; });
        }
        if (FailSetFreq > 0) {
            --FailSetFreq;
            return -RIG_EIO;
        }
        const int32_t Status = Real().SetFreq(Rig, Vfo, Hz);
        freq_t Now = 0;
        if (rig_get_freq(Rig, RIG_VFO_A, &Now) == RIG_OK) RigFrequencyHz = Now;
        return Status;
    }
    int32_t Close(HamlibRig::RigHandle Rig) override {
        Calls.push_back("rig_close");
        return Real().Close(Rig);
    }
    int32_t Cleanup(HamlibRig::RigHandle Rig) override {
        Calls.push_back("rig_cleanup");
        return Real().Cleanup(Rig);
    }
    std::string ErrorText(int32_t Status) override { return Real().ErrorText(Status); }

private:
    HamlibRig::Api& Real() { return HamlibRig::Library(); }
    std::mutex GateLock;
    std::condition_variable Gate;
    bool Held = false;
    bool Entered = false;
};

// A transport that writes down the line and byte members it is asked for.
class RecordingTransport final : public clsDDSInterface {
public:
    std::vector<std::string> Calls;
    Reply<> Out8LSB(uint8_t Data) override { return Note("Out8LSB(" + Str(Data) + ")"); }
    Reply<> IOUPD(int32_t State) override { return Note("IOUPD(" + Str(State) + ")"); }
    Reply<> SCLCK(int32_t State) override { return Note("SCLCK(" + Str(State) + ")"); }
    Reply<> sData(int32_t State) override { return Note("sData(" + Str(State) + ")"); }

private:
    Reply<> Note(std::string Call) {
        Calls.push_back(std::move(Call));
        return Member::Done();
    }
};

// Rig numbers (the catalogue's numbering) of models the installed library does not have, from
// its own list: one past its last maker, and the first gap among the models of maker 1.
std::vector<int32_t> RigNumbersTheLibraryLacks() {
    HamlibRig::Library();  // loads the back ends
    std::set<int32_t> Models;
    rig_list_foreach(
        [](const rig_caps* Caps, rig_ptr_t Data) {
            static_cast<std::set<int32_t>*>(Data)->insert(static_cast<int32_t>(Caps->rig_model));
            return 1;  // go on
        },
        &Models);
    std::vector<int32_t> Lacking;
    if (Models.empty()) return Lacking;
    Lacking.push_back((*Models.rbegin() / 1000 + 1) * 100 + 1);
    for (int32_t Model = 1001; Model < 1100; ++Model)
        if (!Models.count(Model)) {
            Lacking.push_back(100 + Model % 1000);
            break;
        }
    return Lacking;
}

class HamlibOscillatorTest : public ReceiverTest {
protected:
    // An initialised oscillator for the model section, tuning through the recorder.
    std::unique_ptr<clsHamlib> Ready(int32_t RigNo) {
        auto Osc = std::make_unique<clsHamlib>();
        Osc->UseHamlib(Recorder);
        Osc->LetRxName(Section);
        Osc->LetIFHandler(&NullIF);
        Osc->Initialise();
        Osc->LetRigNo(RigNo);
        Recorder.Calls.clear();
        return Osc;
    }

    const std::string Section = "RXModel.Hamlib";
    RecordingHamlib Recorder;
    clsDDSNullIF NullIF;
};

TEST_F(HamlibOscillatorTest, CreatedWithItsDefaults) {
    clsHamlib Osc;
    EXPECT_EQ(Osc.Name().Value(), "clsHamLib");
    EXPECT_EQ(Osc.RigNo().Value(), 2502);
    EXPECT_EQ(Osc.ClkIn().Value(), 100000000.0);
    EXPECT_EQ(Osc.MaxFreq().Value(), 500000000.0);  // half the clock, 0.1 Hz
    EXPECT_EQ(Osc.FreqScaling().Value(), 1.0F);
    EXPECT_FALSE(Osc.CMDOutActive().Value());
    EXPECT_FALSE(Osc.Initialised().Value());
    EXPECT_EQ(Osc.CurrentTuningWord().Value(), 0);
    EXPECT_EQ(Osc.OscOut().Value(), 0);
}

TEST_F(HamlibOscillatorTest, BeforeInitialiseNothingIsCalledOrShown) {
    clsHamlib Osc;
    Osc.UseHamlib(Recorder);
    const auto Result = Osc.SetFrequency(70005559);
    EXPECT_TRUE(Result.Ok());
    EXPECT_FALSE(Result.Value().has_value());
    EXPECT_TRUE(Recorder.Calls.empty());
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(HamlibOscillatorTest, FirstInitialiseRestoresTheDummyRigAndLeavesItAlone) {
    clsHamlib Osc;
    Osc.UseHamlib(Recorder);
    Osc.LetRxName(Section);
    EXPECT_EQ(Osc.RigNo().Value(), 2502);
    ASSERT_TRUE(Osc.Initialise().Ok());
    EXPECT_EQ(Osc.RigNo().Value(), 1);
    EXPECT_EQ(Osc.RigDesc().Value(), "Dummy");
    EXPECT_TRUE(Osc.Initialised().Value());
    EXPECT_TRUE(Recorder.Calls.empty());

    // Initialising again tunes the rig to 0 Hz.
    ASSERT_TRUE(Osc.Initialise().Ok());
    ASSERT_TRUE(Osc.WaitForRig());
    const std::vector<std::string> Want = {"rig_set_debug(3)", "rig_get_caps(1)", "rig_init(1)", "rig_set_conf(timeout=400)", "rig_set_conf(retry=1)", "rig_open",
                                           "rig_set_freq(1,0)"};
    EXPECT_EQ(Recorder.Calls, Want) << "the rig stays open";
}

TEST_F(HamlibOscillatorTest, TunesTheDummyRigWithTheBoundCallsInOrder) {
    auto Osc = Ready(1);
    const auto Result = Osc->SetFrequency(70005559);
    ASSERT_TRUE(Result.Ok());
    EXPECT_EQ(Result.Value(), std::optional<int32_t>(70005559));
    ASSERT_TRUE(Osc->WaitForRig());
    const std::vector<std::string> Want = {"rig_set_debug(3)", "rig_get_caps(1)", "rig_init(1)", "rig_set_conf(timeout=400)", "rig_set_conf(retry=1)", "rig_open",
                                           "rig_set_freq(1,7000555)"};
    EXPECT_EQ(Recorder.Calls, Want);
    EXPECT_EQ(Recorder.RigFrequencyHz, std::optional<double>(7000555.0)) << "the dummy rig did not take it";
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(HamlibOscillatorTest, TheRigStaysOpenWhileInUseAndClosesWhenReleased) {
    auto Osc = Ready(1);
    for (const int32_t F : {70000000, 70000100, 70000200}) {
        Osc->SetFrequency(F);
        ASSERT_TRUE(Osc->WaitForRig());
    }
    std::vector<std::string> Want = {"rig_set_debug(3)", "rig_get_caps(1)", "rig_init(1)", "rig_set_conf(timeout=400)",
                                     "rig_set_conf(retry=1)", "rig_open", "rig_set_freq(1,7000000)",
                                     "rig_set_debug(3)", "rig_set_freq(1,7000010)",
                                     "rig_set_debug(3)", "rig_set_freq(1,7000020)"};
    EXPECT_EQ(Recorder.Calls, Want);

    // Another model chosen: the rig is closed; the next step opens it again.
    Recorder.Calls.clear();
    Osc->ReleaseRig();
    ASSERT_TRUE(Osc->WaitForRig());
    EXPECT_EQ(Recorder.Calls, (std::vector<std::string>{"rig_close", "rig_cleanup"}));
    Recorder.Calls.clear();
    Osc->SetFrequency(70000300);
    ASSERT_TRUE(Osc->WaitForRig());
    EXPECT_EQ(std::count(Recorder.Calls.begin(), Recorder.Calls.end(), "rig_open"), 1);
    EXPECT_EQ(Recorder.RigFrequencyHz, std::optional<double>(7000030.0));

    // Another rig number: the open rig goes first.
    Recorder.Calls.clear();
    Osc->LetRigNo(2);
    Recorder.FailOpen = true;  // no rigctld here
    Osc->SetFrequency(70000400);
    ASSERT_TRUE(Osc->WaitForRig());
    ASSERT_GE(Recorder.Calls.size(), 4u);
    EXPECT_EQ(Recorder.Calls[1], "rig_close");
    EXPECT_EQ(Recorder.Calls[2], "rig_cleanup");

    // Destroyed: an open rig is closed.
    Recorder.FailOpen = false;
    Osc->LetRigNo(1);
    Osc->SetFrequency(70000500);
    ASSERT_TRUE(Osc->WaitForRig());
    Recorder.Calls.clear();
    Osc.reset();
    EXPECT_EQ(Recorder.Calls, (std::vector<std::string>{"rig_set_conf(timeout=150)", "rig_close", "rig_cleanup"}))
        << "closed with a short time-out, so a rig gone silent cannot hold up the end";
}

// The window hands the rig its steps and goes on: steps made while the rig is busy are
// merged, and the newest one always reaches it, also when the oscillator goes at once.
TEST_F(HamlibOscillatorTest, StepsNeverWaitForTheRigAndTheLastOneIsSent) {
    for (const bool DestroyAtOnce : {false, true}) {
        SCOPED_TRACE(DestroyAtOnce ? "destroyed right after the burst" : "waited for");
        Recorder.Calls.clear();
        auto Osc = Ready(1);
        Recorder.Hold();
        Osc->SetFrequency(70000000);
        ASSERT_TRUE(Recorder.WaitUntilHeld()) << "the first step never reached the rig";
        // The rig is stuck in the first step; were a step to wait for it, these would hang
        // until the gate's time-out.
        const auto Begin = std::chrono::steady_clock::now();
        for (int I = 1; I <= 9; ++I) EXPECT_EQ(Osc->SetFrequency(70000000 + I * 100).Value(), std::optional<int32_t>(70000000 + I * 100));
        EXPECT_LT(std::chrono::steady_clock::now() - Begin, 5s);
        EXPECT_FALSE(Osc->WaitForRig(0ms)) << "the rig is still busy with the first step";
        Recorder.LetGo();
        if (DestroyAtOnce) Osc.reset();
        else ASSERT_TRUE(Osc->WaitForRig());
        std::vector<std::string> Sets;
        for (const std::string& C : Recorder.Calls)
            if (C.rfind("rig_set_freq", 0) == 0) Sets.push_back(C);
        EXPECT_EQ(Sets, (std::vector<std::string>{"rig_set_freq(1,7000000)", "rig_set_freq(1,7000090)"}));
        EXPECT_EQ(Recorder.RigFrequencyHz, std::optional<double>(7000090.0));
    }
}

TEST_F(HamlibOscillatorTest, AFailedStepOnAHeldRigTriesOnceMoreOnAFreshOne) {
    TraceOn = true;
    auto Osc = Ready(1);
    Osc->SetFrequency(70000000);
    ASSERT_TRUE(Osc->WaitForRig());
    // The held connection fails (a restarted rigctld): closed, opened again, set again.
    Recorder.Calls.clear();
    Recorder.FailSetFreq = 1;
    Osc->SetFrequency(70000100);
    ASSERT_TRUE(Osc->WaitForRig());
    const std::vector<std::string> Want = {"rig_set_debug(3)", "rig_set_freq(1,7000010)", "rig_close", "rig_cleanup",
                                           "rig_get_caps(1)", "rig_init(1)", "rig_set_conf(timeout=400)",
                                           "rig_set_conf(retry=1)", "rig_open", "rig_set_freq(1,7000010)"};
    EXPECT_EQ(Recorder.Calls, Want);
    EXPECT_EQ(Recorder.RigFrequencyHz, std::optional<double>(7000010.0));
    EXPECT_TRUE(Boxes.empty()) << "the step reached the rig";
    const auto Lines = TraceLines();
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), "clsHamlib.SetFrequency: rig_set_freq failed for RigNo 1, RigPort \"\": IO error"),
              Lines.end());

    // Failing on the fresh one too: the rig is left closed for the next step, and told.
    Recorder.Calls.clear();
    Recorder.FailSetFreq = 2;
    Osc->SetFrequency(70000200);
    ASSERT_TRUE(Osc->WaitForRig());
    EXPECT_EQ(Recorder.Calls.back(), "rig_cleanup");
    EXPECT_EQ(std::count(Recorder.Calls.begin(), Recorder.Calls.end(), "rig_close"), 2);
    EXPECT_EQ(Boxes.size(), 1u);
}

TEST_F(HamlibOscillatorTest, AFrequencyAboveTheRangeReachesTheRigAsItsTop) {
    auto Osc = Ready(1);
    Osc->LetClkIn(10000000);  // top: 50000000 (0.1 Hz)
    ASSERT_EQ(Osc->MaxFreq().Value(), 50000000.0);
    EXPECT_EQ(Osc->SetFrequency(60000001).Value(), std::optional<int32_t>(50000000));
    ASSERT_TRUE(Osc->WaitForRig());
    EXPECT_EQ(Recorder.RigFrequencyHz, std::optional<double>(5000000.0));
    // No lower bound here.
    Recorder.Calls.clear();
    EXPECT_EQ(Osc->SetFrequency(-20).Value(), std::optional<int32_t>(-20));
    ASSERT_TRUE(Osc->WaitForRig());
    EXPECT_NE(std::find(Recorder.Calls.begin(), Recorder.Calls.end(), "rig_set_freq(1,-2)"), Recorder.Calls.end());
}

TEST_F(HamlibOscillatorTest, StoredNumbersReachTheLibraryInItsNumbering) {
    auto Osc = Ready(2502);
    Recorder.FailOpen = true;  // keeps the real serial rig closed
    Osc->SetFrequency(100000000);
    ASSERT_TRUE(Osc->WaitForRig());
    const std::vector<std::string> Want = {"rig_set_debug(3)", "rig_get_caps(25002)", "rig_init(25002)", "rig_set_conf(timeout=400)",
                                           "rig_set_conf(retry=1)", "rig_open",
                                           "rig_cleanup"};
    EXPECT_EQ(Recorder.Calls, Want) << "a rig that did not open is neither set nor closed";
}

TEST_F(HamlibOscillatorTest, FailuresAreTracedAndTheRigIsStillFreed) {
    TraceOn = true;
    auto Osc = Ready(1);
    Recorder.FailOpen = true;
    Osc->SetFrequency(100000000);
    ASSERT_TRUE(Osc->WaitForRig());
    EXPECT_EQ(Recorder.Calls.back(), "rig_cleanup");
    // The failed call, the library's reason (not one of its debug lines), the rig and its port.
    const auto Lines = TraceLines();
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), "clsHamlib.SetFrequency: rig_open failed for RigNo 1, RigPort \"\": IO error"),
              Lines.end());

    // A rig that cannot be created stops the sequence: the library crashes on a null rig.
    RecordingHamlib NoRig;
    NoRig.FailInit = true;
    Osc->UseHamlib(NoRig);
    Osc->SetFrequency(100000000);
    ASSERT_TRUE(Osc->WaitForRig());
    const std::vector<std::string> Want = {"rig_set_debug(3)", "rig_get_caps(1)", "rig_init(1)"};
    EXPECT_EQ(NoRig.Calls, Want);
    EXPECT_EQ(TraceLines().back(), "clsHamlib.SetFrequency: rig_init failed for RigNo 1");
}

TEST_F(HamlibOscillatorTest, UnknownOrUnbuiltRigsNeverReachRigInit) {
    std::vector<int32_t> Numbers = RigNumbersTheLibraryLacks();
    ASSERT_GE(Numbers.size(), 2u);
    Numbers.insert(Numbers.end(), {0, -3, INT32_MAX});
    modRigList::InitRigList();
    for (const RigListEntry& E : modRigList::RigList)
        if (!HamlibRig::Library().ModelAvailable(*HamlibRig::ToHamlibModel(E.ModelNumber))) Numbers.push_back(E.ModelNumber);
    for (int32_t RigNo : Numbers) {
        auto Osc = Ready(RigNo);
        for (int Retune = 0; Retune < 100; ++Retune) {
            TraceOn = Retune == 99;  // one traced retune is enough to read the line
            EXPECT_TRUE(Osc->SetFrequency(70000000 + Retune * 10).Ok());
        }
        ASSERT_TRUE(Osc->WaitForRig());
        TraceOn = false;
        for (const std::string& Call : Recorder.Calls) ASSERT_NE(Call.rfind("rig_init", 0), 0u) << RigNo;
        EXPECT_EQ(TraceLines().back(), "clsHamlib.SetFrequency: RigNo " + Str(RigNo) + " is not available in Hamlib");
    }
}

TEST_F(HamlibOscillatorTest, ANegativeClockShowsTheMessageAndLeavesTheRigAlone) {
    auto Osc = Ready(1);
    Osc->LetClkIn(-5);
    Osc->SetFrequency(1000);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Prompt, "Clkin is not set correctly, Clkin=-5");
    EXPECT_EQ(Boxes[0].Buttons, ui::vbOKOnly);
    EXPECT_EQ(Boxes[0].Title, "OrvikSDR_256");
    EXPECT_TRUE(Recorder.Calls.empty());
}

TEST_F(HamlibOscillatorTest, RefreshRepeatsTheWordOnTheLinesWithoutHamlib) {
    auto Osc = Ready(1);
    RecordingTransport Lines;
    Osc->LetIFHandler(&Lines);
    Osc->LetCurrentTuningWord(0x12345678);
    ASSERT_TRUE(Osc->Refresh().Ok());
    const std::vector<std::string> Want = {"Out8LSB(120)", "Out8LSB(86)", "Out8LSB(52)", "Out8LSB(18)",
                                           "Out8LSB(1)",   "IOUPD(1)",    "IOUPD(0)",    "IOUPD(1)"};
    EXPECT_EQ(Lines.Calls, Want);
    EXPECT_TRUE(Recorder.Calls.empty());

    // A negative word is taken apart by signed division.
    Lines.Calls.clear();
    Osc->LetCurrentTuningWord(-2);
    Osc->Refresh();
    EXPECT_EQ(Lines.Calls[0], "Out8LSB(254)");
    EXPECT_EQ(Lines.Calls[1], "Out8LSB(0)");

    // While a send is in progress nothing more is sent.
    Lines.Calls.clear();
    Osc->LetCMDOutActive(true);
    Osc->Refresh();
    EXPECT_TRUE(Lines.Calls.empty());
    EXPECT_TRUE(Osc->CMDOutActive().Value());
}

TEST_F(HamlibOscillatorTest, InitialiseSetsTheFrameLinesOfItsTransport) {
    clsHamlib Osc;
    Osc.UseHamlib(Recorder);
    RecordingTransport Lines;
    Osc.LetIFHandler(&Lines);
    Osc.Initialise();
    const std::vector<std::string> Want = {"sData(0)", "SCLCK(0)", "IOUPD(0)", "IOUPD(1)", "IOUPD(0)"};
    EXPECT_EQ(Lines.Calls, Want);
}

TEST_F(HamlibOscillatorTest, BaseFrequencyMovesTheRange) {
    clsHamlib Osc;
    Osc.LetFreqScaling(0.5F);
    Osc.LetBaseFrequency(1000);
    EXPECT_EQ(Osc.MaxFreq().Value(), static_cast<double>(static_cast<float>((25000000.0 + 1000) * 10)));
    EXPECT_EQ(Osc.MinFreq().Value(), static_cast<double>(static_cast<float>((1000 - 25000000.0) * 10)));
    EXPECT_TRUE(Osc.LetClkIn(0).Failed()) << "a zero clock gives no tuning step";
}

TEST_F(HamlibOscillatorTest, SettingsRoundTripInTheModelSection) {
    {
        clsHamlib Osc;
        Osc.LetRxName(Section);
        Osc.LetClkIn(12345678);
        Osc.LetBaseFrequency(-7);
        Osc.LetAutoRefresh(true);
        Osc.LetRigNo(2);
        Osc.LetRigDesc("Hamlib:NET rigctl");
        Osc.LetRigPort("127.0.0.1:4532");
        Osc.SaveSettings();
    }
    plat::ReloadSettings();
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "ClkIn", ""), "12345678");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "BaseFrequency", ""), "-7");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "AutoRefresh", ""), "True");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "RigNo", ""), "2");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "RigDesc", ""), "Hamlib:NET rigctl");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "RigPort", ""), "127.0.0.1:4532");

    clsHamlib Back;
    Back.LetRxName(Section);
    ASSERT_TRUE(Back.RestoreSettings().Ok());
    EXPECT_EQ(Back.ClkIn().Value(), 12345678.0);
    EXPECT_EQ(Back.BaseFrequency().Value(), -7);
    EXPECT_TRUE(Back.AutoRefresh().Value());
    EXPECT_EQ(Back.RigNo().Value(), 2);
    EXPECT_EQ(Back.RigDesc().Value(), "Hamlib:NET rigctl");
    EXPECT_EQ(Back.RigPort(), "127.0.0.1:4532");
}

TEST_F(HamlibOscillatorTest, WithoutASectionNothingIsStored) {
    {
        clsHamlib Osc;
        Osc.UseHamlib(Recorder);
        Osc.Initialise();
        Osc.LetRigNo(77);
    }
    EXPECT_FALSE(std::filesystem::exists(plat::SettingsDir() / "OrvikSDR.ini"));
}

TEST_F(HamlibOscillatorTest, AnInitialisedObjectSavesWhenDestroyed) {
    {
        auto Osc = Ready(123);
    }
    plat::ReloadSettings();
    EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "RigNo", ""), "123");
}

TEST_F(HamlibOscillatorTest, HamlibDebugOutputReachesOnlyTheTraceLog) {
    plat::SaveSetting("OrvikSDR", Section, "HamlibDebugLevel", "5");
    auto Osc = Ready(1);
    testing::internal::CaptureStderr();
    Osc->SetFrequency(70000000);
    ASSERT_TRUE(Osc->WaitForRig());
    TraceOn = true;
    Osc->SetFrequency(70000010);
    ASSERT_TRUE(Osc->WaitForRig());
    const std::string Stderr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Stderr, "");
    const auto Lines = TraceLines();
    EXPECT_GT(Lines.size(), 3u) << "the library's trace did not reach the log";
    for (const std::string& L : Lines) EXPECT_EQ(L.find('\n'), std::string::npos);
}

// ---- A real rigctld on loopback, reached through the network rig -------------------------

int FreeLoopbackPort() { return testsupport::Rigctld::FreePort(); }

class RigctldTest : public HamlibOscillatorTest {
protected:
    void SetUp() override {
        HamlibOscillatorTest::SetUp();
        if (!testsupport::Rigctld::Installed()) GTEST_SKIP() << Rig.Why();
        ASSERT_GT(Rig.Port(), 0) << Rig.Why();
        Port = Rig.Port();
    }
    testsupport::Rigctld Rig;
    int Port = 0;
};

TEST_F(RigctldTest, TheNetworkRigHoldsEachTunedFrequency) {
    plat::SaveSetting("OrvikSDR", Section, "RigNo", "2");
    plat::SaveSetting("OrvikSDR", Section, "RigPort", "127.0.0.1:" + Str(Port));
    clsHamlib Osc;  // the library itself, no recorder
    Osc.LetRxName(Section);
    Osc.LetIFHandler(&NullIF);
    ASSERT_TRUE(Osc.Initialise().Ok());
    ASSERT_EQ(Osc.RigNo().Value(), 2);

    Osc.SetFrequency(70005559);
    ASSERT_TRUE(Osc.WaitForRig());
    EXPECT_EQ(Rig.Frequency(), std::optional<int64_t>(7000555));
    Osc.SetFrequency(144000000);
    ASSERT_TRUE(Osc.WaitForRig());
    EXPECT_EQ(Rig.Frequency(), std::optional<int64_t>(14400000));
}

TEST_F(RigctldTest, AnUnreachableRigctldIsTracedAndSurvived) {
    TraceOn = true;
    auto Osc = Ready(2);
    Osc->LetRigPort("127.0.0.1:" + Str(FreeLoopbackPort()));
    for (int Retune = 0; Retune < 3; ++Retune) {
        EXPECT_TRUE(Osc->SetFrequency(70000000).Ok());
        ASSERT_TRUE(Osc->WaitForRig());
    }
    // Our own connection is refused: the library is never asked to open it.
    const std::vector<std::string> Want = {"rig_set_debug(3)", "rig_get_caps(2)"};
    ASSERT_GE(Recorder.Calls.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(Recorder.Calls.begin(), Recorder.Calls.begin() + 2), Want);
    EXPECT_EQ(std::count(Recorder.Calls.begin(), Recorder.Calls.end(), "rig_open"), 0);
    const auto Lines = TraceLines();
    EXPECT_NE(std::find(Lines.begin(), Lines.end(),
                        "clsHamlib.SetFrequency: rig_open failed for RigNo 2, RigPort \"" + Osc->RigPort() + "\": IO error"),
              Lines.end());
    // The rigctld of this test still answers.
    EXPECT_TRUE(Rig.Frequency().has_value());
    // Told once in a box, not at every step.
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Prompt, "The rig cannot be tuned: rig_open failed for RigNo 2, RigPort \"" + Osc->RigPort() +
                                   "\": IO error.\nThe receiver goes on tuning; the rig follows once it can be reached again.");
    EXPECT_EQ(Boxes[0].Buttons, ui::vbExclamation);
}

// Ten steps 20 ms apart, as fast key presses make them: the rig ends on the last one.
TEST_F(RigctldTest, QuickStepsEndWithTheRigOnTheLastFrequency) {
    plat::SaveSetting("OrvikSDR", Section, "RigNo", "2");
    plat::SaveSetting("OrvikSDR", Section, "RigPort", "127.0.0.1:" + Str(Port));
    clsHamlib Osc;
    Osc.LetRxName(Section);
    Osc.LetIFHandler(&NullIF);
    ASSERT_TRUE(Osc.Initialise().Ok());
    int32_t F = 70000000;
    for (int Step = 0; Step < 10; ++Step) {
        F += 10000;
        Osc.SetFrequency(F);
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(Osc.WaitForRig());
    EXPECT_EQ(Rig.Frequency(), std::optional<int64_t>(F / 10));
    EXPECT_TRUE(Boxes.empty());
}

// rigctld goes and comes back: told once while it is gone, followed again when it is back,
// and told again when it goes a second time.
TEST_F(RigctldTest, ARigThatGoesIsToldOnceAndFollowedWhenBack) {
    TraceOn = true;
    auto Osc = Ready(2);
    Osc->LetRigPort("127.0.0.1:" + Str(Port));
    const auto Stop = [&] { Rig.Stop(); };
    const auto Start = [&] { return Rig.Start(); };
    const auto Tune = [&](int32_t F) {
        Osc->SetFrequency(F);
        return Osc->WaitForRig();
    };
    ASSERT_TRUE(Tune(70000000));
    EXPECT_TRUE(Boxes.empty());

    Stop();
    for (int Step = 1; Step <= 3; ++Step) ASSERT_TRUE(Tune(70000000 + Step * 100));
    ASSERT_EQ(Boxes.size(), 1u) << "told once, not at every step";
    EXPECT_NE(Boxes[0].Prompt.find("RigPort \"" + Osc->RigPort() + "\""), std::string::npos) << Boxes[0].Prompt;

    ASSERT_TRUE(Start()) << Rig.Why();
    ASSERT_TRUE(Tune(70000400));
    EXPECT_EQ(Rig.Frequency(), std::optional<int64_t>(7000040));
    const auto Lines = TraceLines();
    EXPECT_NE(std::find(Lines.begin(), Lines.end(),
                        "clsHamlib.SetFrequency: the rig is reached again, RigNo 2, RigPort \"" + Osc->RigPort() + "\""),
              Lines.end());
    EXPECT_EQ(Boxes.size(), 1u);

    Stop();
    ASSERT_TRUE(Tune(70000500));
    EXPECT_EQ(Boxes.size(), 2u) << "failed again after it was reached";
}

// Waits until rigctld reports Hz; how long that took, or nothing within Limit. One ask at a
// time, a few a second: a flood of short-lived connections would itself keep a starved
// rigctld from the program's.
std::optional<std::chrono::milliseconds> TimeUntilRigOn(testsupport::Rigctld& Rig, int64_t Hz,
                                                        std::chrono::milliseconds Limit) {
    const auto Begin = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - Begin < Limit) {
        if (Rig.Frequency(1s) == std::optional<int64_t>(Hz))
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Begin);
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

// rigctld paused long (connections are taken by the kernel and never answered) while the user
// goes on stepping: once it wakes, the rig is on the newest step within two seconds, however
// long the pause was. Retries that each opened a new connection used to fill its listen
// queue, and the rig came minutes late after a long pause.
TEST_F(RigctldTest, APausedRigctldIsOnTheShownFrequencySoonAfterItWakes) {
    constexpr auto Pause = 20s;  // the old retries were 7 to 8 s late after this
    auto Osc = Ready(2);
    Osc->LetRigPort("127.0.0.1:" + Str(Port));
    Osc->SetFrequency(70000000);
    ASSERT_TRUE(Osc->WaitForRig());
    ASSERT_EQ(Rig.Frequency(), std::optional<int64_t>(7000000));
    ASSERT_TRUE(Rig.Pause());
    const auto Begin = std::chrono::steady_clock::now();
    int32_t F = 70000000;
    while (std::chrono::steady_clock::now() - Begin < Pause) {
        F += 1000;
        EXPECT_TRUE(Osc->SetFrequency(F).Ok());  // never waits for the rig
        std::this_thread::sleep_for(4s);
    }
    ASSERT_TRUE(Rig.Resume());
    const auto Took = TimeUntilRigOn(Rig, F / 10, 30s);
    if (!Took) {
        // What the rig and the tuner were doing, for a failure seen only on a busy machine.
        const std::optional<int64_t> Now = Rig.Frequency(5s);
        std::string Trace;
        for (const std::string& Line : TraceLines()) Trace += Line + "\n";
        FAIL() << "the rig never reached the shown frequency " << F / 10 << " Hz; it reports "
               << (Now ? std::to_string(*Now) : std::string("nothing")) << ", rigctld " << (::kill(Rig.Pid(), 0) == 0 ? "lives" : "is gone")
               << "\n" << Trace;
    }
    RecordProperty("MillisecondsAfterWaking", static_cast<int>(Took->count()));
    EXPECT_LT(*Took, 2s) << Took->count() << " ms after it woke";
    ASSERT_TRUE(Osc->WaitForRig());
    EXPECT_EQ(Boxes.size(), 1u) << "told once while it was silent";
}

// rigctld goes away and comes back (its rig on its own frequency again) while nobody steps:
// the rig is put back on the shown frequency within two seconds, without a step.
TEST_F(RigctldTest, ARigctldThatComesBackWithoutAStepIsPutOnTheShownFrequency) {
    auto Osc = Ready(2);
    Osc->LetRigPort("127.0.0.1:" + Str(Port));
    Osc->SetFrequency(70005000);
    ASSERT_TRUE(Osc->WaitForRig());
    ASSERT_EQ(Rig.Frequency(), std::optional<int64_t>(7000500));
    for (const bool Restart : {false, true}) {
        SCOPED_TRACE(Restart ? "ended and started again" : "paused 5 s");
        if (Restart) {
            Rig.Stop();
            std::this_thread::sleep_for(3s);
            ASSERT_TRUE(Rig.Start()) << Rig.Why();
        } else {
            ASSERT_TRUE(Rig.Pause());
            std::this_thread::sleep_for(5s);
            ASSERT_TRUE(Rig.Resume());
        }
        const auto Took = TimeUntilRigOn(Rig, 7000500, 10s);
        ASSERT_TRUE(Took.has_value()) << "the rig stays where it came back on";
        RecordProperty(Restart ? "MillisecondsAfterRestart" : "MillisecondsAfterPause", static_cast<int>(Took->count()));
        EXPECT_LT(*Took, 2s) << Took->count() << " ms";
    }
    ASSERT_TRUE(Osc->WaitForRig());
    EXPECT_TRUE(Boxes.empty()) << "no step failed";
}

// A peer that takes the connection and never answers, or one that answers as something else
// does: told within about two seconds, whatever the library's own time-outs (some versions
// wait twenty seconds per command there); the library never opens it.
TEST_F(HamlibOscillatorTest, ASilentOrWrongNetworkRigIsToldWithinAboutTwoSeconds) {
    struct Case {
        const char* Name;
        std::string Says;  // sent to each connection at once; empty: nothing, ever
        std::string Reason;
    };
    for (const Case& C : {Case{"silent", "", "Communication timed out"},
                          Case{"another service", "SSH-2.0-OpenSSH_9.2\r\n", "Protocol error"}}) {
        SCOPED_TRACE(C.Name);
        const testsupport::LoopbackListener L = testsupport::ListenOnLoopback(8);  // the kernel completes the connections
        ASSERT_GT(L.Port, 0);
        const int Listener = L.Fd;
        std::thread Peer;
        if (!C.Says.empty())
            // Like the service it stands for, it greets every connection (a first one given up
            // on a busy machine is followed by another) and holds each until it is shut down.
            Peer = std::thread([&] {
                std::vector<int> Held;
                for (int S; (S = ::accept(Listener, nullptr, nullptr)) >= 0;) {
                    ::send(S, C.Says.data(), C.Says.size(), MSG_NOSIGNAL);
                    Held.push_back(S);
                }
                for (const int S : Held) ::close(S);
            });
        TraceOn = true;
        Recorder.Calls.clear();
        auto Osc = Ready(2);
        Osc->LetRigPort("127.0.0.1:" + Str(L.Port));
        const auto Begin = std::chrono::steady_clock::now();
        EXPECT_TRUE(Osc->SetFrequency(70000000).Ok());
        EXPECT_TRUE(Osc->WaitForRig());
        const auto Took = std::chrono::steady_clock::now() - Begin;
        RecordProperty(std::string("MillisecondsUntilTold-") + (C.Says.empty() ? "silent" : "wrong"),
                       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Took).count()));
        EXPECT_LT(Took, 2s) << std::chrono::duration_cast<std::chrono::milliseconds>(Took).count() << " ms";
        EXPECT_EQ(std::count(Recorder.Calls.begin(), Recorder.Calls.end(), "rig_open"), 0);
        const std::string Failure = "rig_open failed for RigNo 2, RigPort \"" + Osc->RigPort() + "\": " + C.Reason;
        const auto Lines = TraceLines();
        EXPECT_NE(std::find(Lines.begin(), Lines.end(), "clsHamlib.SetFrequency: " + Failure), Lines.end());
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Prompt.rfind("The rig cannot be tuned: " + Failure, 0), 0u) << Boxes[0].Prompt;
        Boxes.clear();
        // The owner goes at once, though the peer still holds the connection.
        const auto End = std::chrono::steady_clock::now();
        Osc.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - End, 1s);
        ::shutdown(Listener, SHUT_RDWR);
        if (Peer.joinable()) Peer.join();
        ::close(Listener);
    }
}

TEST_F(HamlibOscillatorTest, DebugLevelComesFromTheRigSectionWithinTheLibrarysRange) {
    for (const auto& [Stored, Level] : std::vector<std::pair<std::string, int>>{
             {"", 3}, {"5", 5}, {"0", 0}, {"99", 6}, {"-4", 0}, {"lots", 3}}) {
        SCOPED_TRACE(Stored);
        if (Stored.empty()) plat::DeleteSetting("OrvikSDR", Section, "HamlibDebugLevel");
        else plat::SaveSetting("OrvikSDR", Section, "HamlibDebugLevel", Stored);
        Recorder.Calls.clear();
        auto Osc = Ready(1);
        Osc->SetFrequency(70000000);
        ASSERT_TRUE(Osc->WaitForRig());
        ASSERT_FALSE(Recorder.Calls.empty());
        EXPECT_EQ(Recorder.Calls.front(), "rig_set_debug(" + Str(Level) + ")");
    }
}

}  // namespace
