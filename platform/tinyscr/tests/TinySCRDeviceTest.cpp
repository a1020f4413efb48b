/*
 * Drives the TinySCR device calls through the simulated device, and once without any device,
 * checking return values, recorded commands and the log text. A test sets the environment, fetches
 * the simulated device, scripts failures through its fields, and then opens, writes and closes.
 * Settings and device are reached through free functions and outlive a single test, so the fixture
 * gives each test its own configuration folder and resets both before and after it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings/Settings.h"
#include "platform/tinyscr/TinySCR.h"
#include "tests/support/TestSupport.h"

namespace {

class TinySCRDeviceTest : public testing::Test {
protected:
    // Dir and ConfigEnv are already constructed when this runs, so the reload reads the temporary
    // folder.
    void SetUp() override {
        plat::ReloadSettings();
        plat::ResetTinySCRDevice();
    }
    // Runs before the members are destroyed, so the temporary folder and its variable are still in
    // place here.
    void TearDown() override {
        plat::ResetTinySCRDevice();
        plat::ReloadSettings();
    }

    // Takes the bytes by value, so data() is writable storage that lasts for the whole call, and
    // the length always matches it.
    int32_t Write(int32_t Handle, std::vector<uint8_t> Bytes, int32_t& Written) {
        return plat::write_dev_async(Handle, Bytes.data(), static_cast<int32_t>(Bytes.size()), Written, 200);
    }

    testsupport::TempDir Dir{"orvik-tinyscr"};
    // Must stay below Dir: members are built in the order they are declared, and this one reads
    // Dir's path.
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Dir.Path().string()};
};

TEST_F(TinySCRDeviceTest, SimulationIsChosenByTheEnvironmentOrTheSettings) {
    struct Case {
        std::optional<std::string> Env;
        const char* Setting;  // "Simulation"/"Devices", null for none
        bool Simulated;
    };
    // Names match whole, whatever their case and the blanks around them: " TinySCR " counts,
    // "tinyscrx" does not.
    const Case Cases[] = {
        {std::nullopt, nullptr, false},
        {"tinyscr", nullptr, true},
        {"serial, TinySCR ,ftdi", nullptr, true},
        {"serial,ftdi", nullptr, false},
        {"tinyscrx", nullptr, false},
        {std::nullopt, "serial,tinyscr", true},
        {std::nullopt, "serial", false},
    };
    for (const Case& C : Cases) {
        testsupport::ScopedEnv Env("ORVIKSDR_SIMULATE", C.Env);
        // Removes what the row before saved, so a row with a null Setting starts with none.
        plat::DeleteSetting("OrvikSDR", "Simulation");
        if (C.Setting) {
            ASSERT_TRUE(plat::SaveSetting("OrvikSDR", "Simulation", "Devices", C.Setting));
        }
        // Comes after both inputs are set, so that no device from the previous row answers for
        // this one.
        plat::ResetTinySCRDevice();
        const std::string Label = C.Env.value_or("-") + " " + (C.Setting ? C.Setting : "-");
        EXPECT_EQ(plat::TinySCRSimulationRequested(), C.Simulated) << Label;
        EXPECT_EQ(plat::SimulatedTinySCRDevice() != nullptr, C.Simulated);
    }
}

TEST_F(TinySCRDeviceTest, WithoutADeviceNothingOpensAndWritesFail) {
    testsupport::ScopedEnv Env("ORVIKSDR_SIMULATE", std::nullopt);
    EXPECT_EQ(plat::openIO_async(), 0);
    // Starts at 7 so that the check for 0 proves the failed write set it.
    int32_t Written = 7;
    EXPECT_LT(Write(1, {1, 8}, Written), 0);
    EXPECT_EQ(Written, 0);
    EXPECT_EQ(plat::close_async(), 0);
}

TEST_F(TinySCRDeviceTest, SimulatedDeviceRecordsAcceptedCommandsOnly) {
    testsupport::ScopedEnv Env("ORVIKSDR_SIMULATE", "tinyscr");
    plat::SimulatedTinySCR* Sim = plat::SimulatedTinySCRDevice();
    ASSERT_NE(Sim, nullptr);

    int32_t Written = 0;
    // The handle number is the right one, so only the missing open can make this fail.
    EXPECT_LT(Write(plat::SimulatedTinySCR::Handle, {1, 8}, Written), 0) << "not open yet";

    const int32_t H = plat::openIO_async();
    EXPECT_GT(H, 0);
    EXPECT_EQ(Write(H, {1, 8}, Written), 0);
    EXPECT_EQ(Written, 2);
    EXPECT_LT(Write(H + 1, {2, 9}, Written), 0) << "a handle the device never gave";

    // Fails one write only: 100 is refused, and 101 goes through without a new open.
    Sim->FailWrites = 1;
    EXPECT_LT(Write(H, {2, 100}, Written), 0);
    EXPECT_EQ(Written, 0);
    EXPECT_EQ(Write(H, {2, 101}, Written), 0);

    int32_t Dummy = 0;
    // Bypasses Write, whose vector would supply a valid pointer along with the length of 2.
    EXPECT_LT(plat::write_dev_async(H, nullptr, 2, Dummy, 200), 0);

    // Six writes were tried so far; the two that returned 0 are recorded, in order.
    const std::vector<std::vector<uint8_t>> Expected{{1, 8}, {2, 101}};
    EXPECT_EQ(Sim->Commands, Expected);
    EXPECT_EQ(plat::close_async(), 0);
    EXPECT_EQ(Sim->Closes, 1);
    EXPECT_LT(Write(H, {2, 5}, Written), 0) << "closed";
}

TEST_F(TinySCRDeviceTest, SimulatedTrafficIsAppendedToTheSimulationLog) {
    testsupport::ScopedEnv Env("ORVIKSDR_SIMULATE", "tinyscr");
    const auto Log = Dir.Path() / "sim.log";
    testsupport::ScopedEnv LogEnv("ORVIKSDR_SIMULATE_LOG", Log.string());
    plat::SimulatedTinySCR* Sim = plat::SimulatedTinySCRDevice();
    ASSERT_NE(Sim, nullptr);
    Sim->FailOpens = 1;
    EXPECT_EQ(plat::openIO_async(), 0);
    const int32_t H = plat::openIO_async();
    int32_t Written = 0;
    EXPECT_EQ(Write(H, {1, 8}, Written), 0);
    Sim->FailWrites = 1;
    EXPECT_LT(Write(H, {2, 0x7F}, Written), 0);
    EXPECT_EQ(plat::close_async(), 0);
    // Refused opens and writes are logged too, unlike in Commands, with bytes as two upper-case
    // hex digits.
    EXPECT_EQ(testsupport::ReadFile(Log),
              "tinyscr open 0\ntinyscr open 1\ntinyscr write 01 08 -> 0\ntinyscr write 02 7F -> -1\ntinyscr close\n");
}

TEST_F(TinySCRDeviceTest, ScriptedOpenFailuresAndUnplugging) {
    testsupport::ScopedEnv Env("ORVIKSDR_SIMULATE", "tinyscr");
    plat::SimulatedTinySCR* Sim = plat::SimulatedTinySCRDevice();
    ASSERT_NE(Sim, nullptr);

    // Two opens fail and the third succeeds, yet Opens counts all three tries.
    Sim->FailOpens = 2;
    EXPECT_EQ(plat::openIO_async(), 0);
    EXPECT_EQ(plat::openIO_async(), 0);
    const int32_t H = plat::openIO_async();
    EXPECT_GT(H, 0);
    EXPECT_EQ(Sim->Opens, 3);

    Sim->Present = false;
    int32_t Written = 0;
    EXPECT_LT(Write(H, {1, 1}, Written), 0);
    EXPECT_EQ(plat::openIO_async(), 0);
    Sim->Present = true;
    EXPECT_LT(Write(H, {1, 1}, Written), 0) << "the old handle went with the device";
    // The new open gives the same number again, so the refusal above came from the device's state
    // and not from a changed handle.
    EXPECT_EQ(plat::openIO_async(), H);
    EXPECT_EQ(Write(H, {1, 1}, Written), 0);
    EXPECT_EQ(Sim->Commands.size(), 1u);
}

}  // namespace
