// The forwarding plug-in loaded as a host loads it, with the stand-in outside library beside
// it: calls passed on, SetHWLO through the worker, the worker's end at CloseHW, and what is
// left when the outside library or one of its functions is missing.
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "plugins/extio/ExtIO.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessProbe.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ThreadCount;
using testsupport::IsMapped;

std::string Tid() { return std::to_string(static_cast<long>(syscall(SYS_gettid))); }

struct Call {
    std::string Thread, Text;
};

// A folder holding EXTIO_Orvik.so and, unless told otherwise, the stand-in as
// "extio_pmsdr.so"; the plug-in loaded from there, and the stand-in's controls.
class Forward : public testing::Test {
protected:
    // Bound: the stand-in is complete, and the plug-in keeps it loaded.
    void Load(const char* StandIn = "extio_pmsdr.so", const std::string& Sub = "program") {
        Dir = Folder / Sub;
        fs::create_directories(Dir);
        fs::copy_file(testsupport::BuildProgramDir() / "EXTIO_Orvik.so", Dir / "EXTIO_Orvik.so");
        if (StandIn) fs::copy_file(fs::path(FORWARD_STANDIN_DIR) / StandIn, Dir / "extio_pmsdr.so");
        // A first thread of the process may bring a helper of the tools along (ThreadSanitizer's).
        std::thread([] {}).join();
        Baseline = ThreadCount();
        Orvik = dlopen((Dir / "EXTIO_Orvik.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(Orvik, nullptr) << dlerror();
        StandIn_ = dlopen((Dir / "extio_pmsdr.so").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (StandIn && std::string(StandIn) == "extio_pmsdr.so") {
            ASSERT_NE(StandIn_, nullptr) << "the plug-in did not load its outside library";
        }
    }
    ~Forward() override {
        if (Orvik) dlclose(Orvik);
        if (StandIn_) dlclose(StandIn_);
    }

    template <class Fn>
    Fn Export(const char* Symbol) const {
        return reinterpret_cast<Fn>(dlsym(Orvik, Symbol));
    }
    template <class Fn>
    Fn Control(const char* Symbol) const {
        return reinterpret_cast<Fn>(dlsym(StandIn_, Symbol));
    }

    bool InitHW() {
        Name[0] = Model[0] = 0;
        return Export<bool (*)(char*, char*, int32_t*)>("InitHW")(Name, Model, &Type);
    }
    int32_t SetHWLO(int32_t Lo) { return Export<int32_t (*)(int32_t)>("SetHWLO")(Lo); }
    void CloseHW() { Export<void (*)()>("CloseHW")(); }
    void Hold(bool On) { Control<void (*)(bool)>("StandInHoldSetHWLO")(On); }
    bool WaitHeld() { return Control<bool (*)(int)>("StandInWaitHeld")(10000); }

    std::vector<Call> Calls() const {
        const auto Record = Control<int (*)(char*, int)>("StandInRecord");
        std::string Text(static_cast<size_t>(Record(nullptr, 0)) + 1, '\0');
        Record(Text.data(), static_cast<int>(Text.size()));
        std::vector<Call> Result;
        for (const std::string& Line : testsupport::SplitLines(Text.c_str())) {
            const size_t Space = Line.find(' ');
            Result.push_back({Line.substr(0, Space), Line.substr(Space + 1)});
        }
        return Result;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> Result;
        for (const Call& C : Calls()) Result.push_back(C.Text);
        return Result;
    }
    // The LOs the outside SetHWLO received, and on which threads.
    std::vector<int32_t> Tuned(std::vector<std::string>* Threads = nullptr) const {
        std::vector<int32_t> Result;
        for (const Call& C : Calls())
            if (C.Text.starts_with("SetHWLO ") && !C.Text.ends_with("returns")) {
                Result.push_back(std::stoi(C.Text.substr(8)));
                if (Threads) Threads->push_back(C.Thread);
            }
        return Result;
    }
    // Waits for the worker to pass Count values on.
    bool WaitTuned(size_t Count) const {
        for (int I = 0; I < 2000; ++I) {
            size_t Returned = 0;
            for (const Call& C : Calls()) Returned += C.Text.ends_with("returns");
            if (Returned >= Count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    testsupport::TempDir Folder{"orvik-forward"};
    fs::path Dir;
    void* Orvik = nullptr;
    void* StandIn_ = nullptr;
    size_t Baseline = 0;
    char Name[EXTIO_TEXT_BUFFER_SIZE] = {};
    char Model[EXTIO_TEXT_BUFFER_SIZE] = {};
    int32_t Type = 0;
};

TEST_F(Forward, InitPassesTextsTypeAndResultAndStartsOneWorker) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Control<void (*)(const char*, const char*, int32_t, bool)>("StandInScriptInit")("Outside", "Model X", 9, false);
    EXPECT_FALSE(InitHW());
    EXPECT_EQ(std::string(Name), "Outside");
    EXPECT_EQ(std::string(Model), "Model X");
    EXPECT_EQ(Type, 9);
    EXPECT_EQ(ThreadCount(), Baseline + 1);
    Control<void (*)(const char*, const char*, int32_t, bool)>("StandInScriptInit")("Again", "M", 4, true);
    EXPECT_TRUE(InitHW());
    EXPECT_EQ(std::string(Name), "Again");
    EXPECT_EQ(ThreadCount(), Baseline + 1);
    CloseHW();
    EXPECT_EQ(ThreadCount(), Baseline);
    // After CloseHW a new InitHW starts a new worker.
    InitHW();
    EXPECT_EQ(ThreadCount(), Baseline + 1);
    CloseHW();
}

TEST_F(Forward, SetHWLOReturnsAtOnceAndTheWorkerPassesPositiveValuesOn) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // Before any InitHW there is no worker: nothing is passed on.
    EXPECT_EQ(SetHWLO(1000), 0);
    InitHW();
    Hold(true);
    EXPECT_EQ(SetHWLO(7000000), 0);
    ASSERT_TRUE(WaitHeld());
    // The host's call returns while the outside one is held.
    EXPECT_EQ(SetHWLO(0), 0);
    EXPECT_EQ(SetHWLO(-5), 0);
    Hold(false);
    ASSERT_TRUE(WaitTuned(1));
    EXPECT_EQ(SetHWLO(3500000), 0);
    ASSERT_TRUE(WaitTuned(2));
    std::vector<std::string> Threads;
    EXPECT_EQ(Tuned(&Threads), (std::vector<int32_t>{7000000, 3500000}));
    for (const std::string& T : Threads) EXPECT_NE(T, Tid());
    CloseHW();
}

TEST_F(Forward, ABurstWhileTheOutsideCallIsHeldEndsOnTheLastValue) {
    ASSERT_NO_FATAL_FAILURE(Load());
    InitHW();
    Hold(true);
    SetHWLO(1000000);
    ASSERT_TRUE(WaitHeld());
    SetHWLO(2000000);
    SetHWLO(3000000);
    Hold(false);
    ASSERT_TRUE(WaitTuned(2));
    const std::vector<int32_t> Values = Tuned();
    ASSERT_FALSE(Values.empty());
    EXPECT_EQ(Values.front(), 1000000);
    EXPECT_EQ(Values.back(), 3000000);
    EXPECT_TRUE(std::is_sorted(Values.begin(), Values.end()));
    CloseHW();
}

TEST_F(Forward, CloseWhileHeldPassesCloseOnOnlyAfterTheOutsideCallReturned) {
    ASSERT_NO_FATAL_FAILURE(Load());
    InitHW();
    Hold(true);
    SetHWLO(7000000);
    ASSERT_TRUE(WaitHeld());
    SetHWLO(8000000);  // waiting at CloseHW: dropped
    auto Closing = std::async(std::launch::async, [this] { CloseHW(); });
    EXPECT_EQ(Closing.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(Texts().back(), "SetHWLO 7000000");
    Hold(false);
    ASSERT_EQ(Closing.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const std::vector<std::string> Expected = {"InitHW", "SetHWLO 7000000", "SetHWLO 7000000 returns", "CloseHW"};
    EXPECT_EQ(Texts(), Expected);
    EXPECT_EQ(ThreadCount(), Baseline);
    // Unloaded at once, with nothing of the plug-in left running.
    dlclose(Orvik);
    Orvik = nullptr;
    EXPECT_FALSE(IsMapped(Dir / "EXTIO_Orvik.so"));
}

TEST_F(Forward, OtherCallsArePassedOnOnTheHostsThreadExceptSetCallback) {
    ASSERT_NO_FATAL_FAILURE(Load());
    InitHW();
    EXPECT_TRUE(Export<bool (*)()>("OpenHW")());
    EXPECT_EQ(Export<int32_t (*)(int32_t)>("StartHW")(5), 7);
    Export<void (*)(ExtIOCallback)>("SetCallback")(nullptr);
    Export<void (*)()>("ShowGUI")();
    Export<void (*)(int32_t)>("TuneChanged")(6988000);
    EXPECT_EQ(Export<int32_t (*)()>("GetStatus")(), 42);
    Export<void (*)(int32_t, int32_t)>("IFLimitsChanged")(-3, 9);
    Export<void (*)(char)>("ModeChanged")('U');
    Export<void (*)()>("StopHW")();
    CloseHW();
    Export<void (*)()>("HideGUI")();
    const std::vector<std::string> Expected = {"InitHW", "OpenHW", "StartHW 5", "ShowGUI", "TuneChanged 6988000",
                                               "GetStatus", "IFLimitsChanged -3 9", "ModeChanged U", "StopHW",
                                               "CloseHW", "HideGUI"};
    EXPECT_EQ(Texts(), Expected);
    for (const Call& C : Calls()) EXPECT_EQ(C.Thread, Tid()) << C.Text;
    // Not exported, though the outside library has it.
    EXPECT_EQ(dlsym(Orvik, "GetHWLO"), nullptr);
}

// The host closes the plug-in from a handler that runs inside the outside InitHW.
void* ClosingOrvik = nullptr;
void CloseFromInside() { reinterpret_cast<void (*)()>(dlsym(ClosingOrvik, "CloseHW"))(); }

TEST_F(Forward, AnInitDuringWhichTheHostClosedStartsNoWorker) {
    ASSERT_NO_FATAL_FAILURE(Load());
    ClosingOrvik = Orvik;
    Control<void (*)(void (*)())>("StandInSetInitHook")(&CloseFromInside);
    InitHW();
    Control<void (*)(void (*)())>("StandInSetInitHook")(nullptr);
    EXPECT_EQ(ThreadCount(), Baseline);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"InitHW", "CloseHW"}));
}

TEST_F(Forward, WithoutTheOutsideLibraryOrOneOfItsFunctionsEveryExportDoesNothing) {
    for (const char* StandIn : {static_cast<const char*>(nullptr), "extio_pmsdr_partial.so"}) {
        SCOPED_TRACE(StandIn ? StandIn : "(none)");
        Load(StandIn, StandIn ? "partial" : "none");
        // A library lacking a function is not kept loaded.
        EXPECT_EQ(StandIn_, nullptr);
        EXPECT_FALSE(InitHW());
        EXPECT_EQ(Type, 0);
        EXPECT_FALSE(Export<bool (*)()>("OpenHW")());
        EXPECT_EQ(Export<int32_t (*)(int32_t)>("StartHW")(0), 0);
        EXPECT_EQ(SetHWLO(7000000), 0);
        EXPECT_EQ(Export<int32_t (*)()>("GetStatus")(), 0);
        Export<void (*)()>("ShowGUI")();
        Export<void (*)(int32_t)>("TuneChanged")(1);
        Export<void (*)()>("StopHW")();
        CloseHW();
        Export<void (*)()>("HideGUI")();
        EXPECT_EQ(ThreadCount(), Baseline);
        dlclose(Orvik);
        Orvik = nullptr;
        EXPECT_FALSE(IsMapped(Dir / "extio_pmsdr.so"));
    }
}

}  // namespace
