// The Hamlib tuner's thread against a rig that can be made unreachable or hung: a rig that
// comes back gets the wanted frequency without a new step, and a hung rig cannot hold up the end.
#include <gtest/gtest.h>

#include <hamlib/rig.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "hardware/HamlibTuner.h"

namespace {

using namespace std::chrono_literals;

// A rig that answers at once, or fails every open and set while unreachable; rig_set_freq can
// be held until let go. Safe to call from the tuner's thread while the test reads it.
class FakeRig final : public HamlibRig::Api {
public:
    void SetReachable(bool Value) {
        std::lock_guard Guard(Lock);
        Reachable = Value;
    }
    void Hold() {
        std::lock_guard Guard(Lock);
        Held = true;
        Entered = false;
    }
    void LetGo() {
        {
            std::lock_guard Guard(Lock);
            Held = false;
        }
        Changed.notify_all();
    }
    bool WaitUntilHeld() {
        std::unique_lock Guard(Lock);
        return Changed.wait_for(Guard, 10s, [this] { return Entered; });
    }
    // Waits until the rig has taken Hz (true) or the time is up.
    bool WaitForSet(double Hz, std::chrono::milliseconds Limit) {
        std::unique_lock Guard(Lock);
        return Changed.wait_for(Guard, Limit, [&] { return !Sets.empty() && Sets.back() == Hz; });
    }
    bool WaitForCleanups(int Count) {
        std::unique_lock Guard(Lock);
        return Changed.wait_for(Guard, 10s, [&] { return Cleanups >= Count; });
    }
    std::vector<double> Taken() {
        std::lock_guard Guard(Lock);
        return Sets;
    }

    bool ModelAvailable(int32_t) override { return true; }
    void SetDebug(int32_t) override {}
    HamlibRig::RigHandle Init(int32_t) override { return reinterpret_cast<HamlibRig::RigHandle>(&Handle); }
    int32_t SetConf(HamlibRig::RigHandle, const std::string&, const std::string&) override { return RIG_OK; }
    int32_t Open(HamlibRig::RigHandle) override {
        std::lock_guard Guard(Lock);
        return Reachable ? RIG_OK : -RIG_EIO;
    }
    int32_t SetFreq(HamlibRig::RigHandle, int32_t, double Hz) override {
        std::unique_lock Guard(Lock);
        Entered = true;
        Changed.notify_all();
        Changed.wait_for(Guard, 10s, [this] { return !Held; });
        if (!Reachable) return -RIG_EIO;
        Sets.push_back(Hz);
        Changed.notify_all();
        return RIG_OK;
    }
    int32_t Close(HamlibRig::RigHandle) override { return RIG_OK; }
    int32_t Cleanup(HamlibRig::RigHandle) override {
        std::lock_guard Guard(Lock);
        ++Cleanups;
        Changed.notify_all();
        return RIG_OK;
    }
    std::string ErrorText(int32_t) override { return "IO error"; }

private:
    std::mutex Lock;
    std::condition_variable Changed;
    bool Reachable = true;
    bool Held = false;
    bool Entered = false;
    int Cleanups = 0;
    std::vector<double> Sets;
    int Handle = 0;
};

HamlibTuner::Step StepTo(FakeRig& Rig, double Hz) {
    HamlibTuner::Step S;
    S.Library = &Rig;
    S.RigNo = 2;
    S.RigPort = "127.0.0.1:4532";
    S.FrequencyHz = Hz;
    return S;
}

// Steps made while the rig cannot be reached; the newest reaches it once it is back, with
// no step after that.
TEST(HamlibTuner, ARigThatComesBackGetsTheNewestWantedFrequencyWithoutAStep) {
    for (const std::vector<double>& Steps : {std::vector<double>{7000000}, std::vector<double>{7000000, 7000100, 7000200}}) {
        SCOPED_TRACE(Steps.size());
        FakeRig Rig;
        HamlibTuner Tuner(nullptr);
        Rig.SetReachable(false);
        for (const double Hz : Steps) {
            Tuner.Tune(StepTo(Rig, Hz));
            ASSERT_TRUE(Tuner.WaitUntilIdle(5s));
        }
        const auto Reports = Tuner.TakeReports();
        ASSERT_EQ(Reports.size(), Steps.size());
        for (const auto& R : Reports) EXPECT_FALSE(R.Reached);
        Rig.SetReachable(true);
        ASSERT_TRUE(Rig.WaitForSet(Steps.back(), 10s)) << "the rig that came back was not put on the wanted frequency";
        EXPECT_EQ(Rig.Taken(), std::vector<double>{Steps.back()}) << "only the newest step is sent again";
        ASSERT_TRUE(Tuner.WaitUntilIdle(5s));
        const auto Back = Tuner.TakeReports();
        ASSERT_EQ(Back.size(), 1u) << "failed tries again are not reported";
        EXPECT_TRUE(Back[0].Reached);
        EXPECT_EQ(Back[0].FrequencyHz, Steps.back());
    }
}

// A call into the library that does not return (a rig that takes the connection and never
// answers) cannot hold up the end: the owner goes within about half a second and the thread
// finishes on its own once the call returns.
TEST(HamlibTuner, AHungRigDoesNotHoldUpTheEnd) {
    static FakeRig Rig;  // outlives the thread left to finish on its own
    Rig.Hold();
    auto Tuner = std::make_unique<HamlibTuner>(nullptr);
    Tuner->Tune(StepTo(Rig, 7000000));
    ASSERT_TRUE(Rig.WaitUntilHeld());
    const auto Begin = std::chrono::steady_clock::now();
    Tuner.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - Begin, 2s) << "the end waited for the hung rig";
    Rig.LetGo();
    EXPECT_TRUE(Rig.WaitForCleanups(1)) << "the thread left behind did not close the rig";
}

}  // namespace
