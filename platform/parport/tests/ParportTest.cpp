/*
 * Exercises the port functions against simulated ports, checking both the returned result and the
 * bytes recorded. An address goes through the settings to a device, the first write opens that
 * device, and later writes reuse it until the ports are closed. Open ports, loaded settings and
 * the simulation's record outlive a single test, so the fixture clears them around each one. One
 * test leaves the simulation to see the real backend fail on a missing device.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include <cstdint>
#include <string>

#include "platform/parport/Parport.h"
#include "platform/parport/ParportSim.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestSupport.h"

namespace {

using plat::ParportResult;

// The member objects are constructed before SetUp runs, so the settings are reloaded with the
// temporary folder and the simulation list already in the environment.
class ParportTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ReloadSettings();
        // An open port keeps the device and backend it was opened with, so one left from an
        // earlier test would ignore this test's settings.
        plat::CloseParallelPorts();
        plat::ParportSim::Reset();
    }
    void TearDown() override {
        plat::CloseParallelPorts();
        plat::ParportSim::Reset();
        plat::ReloadSettings();
    }
    static void Map(const char* Key, const char* Device) { plat::SaveSetting("OrvikSDR", "ParallelPorts", Key, Device); }

    // Dir has to stay declared ahead of ConfigEnv, whose initializer takes its path; members are
    // initialized in declaration order.
    testsupport::TempDir Dir{"orvik-parport"};
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Dir.Path().string()};
    testsupport::ScopedEnv SimEnv{"ORVIKSDR_SIMULATE", "serial,parport"};
};

TEST_F(ParportTest, TheThreeClassicAddressesHaveTheirDevices) {
    EXPECT_EQ(plat::ParallelPortDevice(0x378).value_or(""), "/dev/parport0");
    // 888 is 0x378 in decimal, the same address as the line before.
    EXPECT_EQ(plat::ParallelPortDevice(888).value_or(""), "/dev/parport0");
    EXPECT_EQ(plat::ParallelPortDevice(0x278).value_or(""), "/dev/parport1");
    EXPECT_EQ(plat::ParallelPortDevice(0x3BC).value_or(""), "/dev/parport2");
    // 0x379 lies one past a known base address and still has no device: only exact addresses
    // match. 0xD010 is refused here and accepted in the next test, once it has been mapped.
    for (int32_t Address : {0x2F8, 0x379, 0, -1, 0xD010})
        EXPECT_FALSE(plat::ParallelPortDevice(Address).has_value()) << Address;
}

TEST_F(ParportTest, SettingsMapOtherAddressesToParportDevicesOnly) {
    Map("0xD010", "/dev/parport3");
    // The key is in lower case and the value has blanks around it, yet the lookup of 0x2F8 below
    // finds the plain device name.
    Map("0x2f8", " /dev/parport12 ");
    Map("0x278", "/dev/parport4");  // the classic ones can be moved too
    EXPECT_EQ(plat::ParallelPortDevice(0xD010).value_or(""), "/dev/parport3");
    EXPECT_EQ(plat::ParallelPortDevice(0x2F8).value_or(""), "/dev/parport12");
    EXPECT_EQ(plat::ParallelPortDevice(0x278).value_or(""), "/dev/parport4");
    for (const char* Device : {"/dev/sda", "/dev/parport", "/dev/parport1/../../sda", "/tmp/parport0",
                               "/dev/parport1x", "/dev/parport-1", "parport0"}) {
        // 0x3BC has a built-in device, so an empty result shows that an unacceptable setting makes
        // the address unmapped instead of falling back to /dev/parport2.
        Map("0x3BC", Device);
        EXPECT_FALSE(plat::ParallelPortDevice(0x3BC).has_value()) << Device;
        EXPECT_EQ(plat::Out32(0x3BC, 1), ParportResult::Unmapped) << Device;
    }
    EXPECT_TRUE(plat::ParportSim::Writes().empty());
}

TEST_F(ParportTest, SimulatedPortsRecordEveryByteInOrder) {
    // 0x1A5 & 0xFF is 0xA5, the value expected in the first record.
    EXPECT_EQ(plat::Out32(888, 0x1A5), ParportResult::Done);  // the low byte only
    EXPECT_EQ(plat::Out32(0x278, 0), ParportResult::Done);
    EXPECT_EQ(plat::Out32(888, 0xFF), ParportResult::Done);
    EXPECT_EQ(plat::Out32(0x2F8, 7), ParportResult::Unmapped);
    const auto Writes = plat::ParportSim::Writes();
    // Must stop the test on a mismatch, because the loop below runs to Writes.size() and a fourth
    // record would index past the end of Want.
    ASSERT_EQ(Writes.size(), 3u);
    const struct {
        int32_t Address;
        const char* Device;
        uint8_t Value;
    } Want[] = {{888, "/dev/parport0", 0xA5}, {0x278, "/dev/parport1", 0}, {888, "/dev/parport0", 0xFF}};
    for (size_t I = 0; I < Writes.size(); ++I) {
        EXPECT_EQ(Writes[I].Address, Want[I].Address) << I;
        EXPECT_EQ(Writes[I].Device, Want[I].Device) << I;
        EXPECT_EQ(Writes[I].Value, Want[I].Value) << I;
        if (I > 0) {
            // Equal times are accepted, since two writes may follow each other within one step of
            // the clock.
            EXPECT_GE(Writes[I].TimeUs, Writes[I - 1].TimeUs) << I;
        }
    }
}

// Plug-ins and whole-program runs are read through the log file, not the record.
TEST_F(ParportTest, SimulatedBytesAreAlsoAppendedToTheSimulationLog) {
    const auto Log = Dir.Path() / "sim.log";
    // A line already in the file proves that the port appends to the log and does not truncate it.
    testsupport::WriteFile(Log, "serial /dev/ttyS0 DTR 1\n");
    testsupport::ScopedEnv LogEnv{"ORVIKSDR_SIMULATE_LOG", Log.string()};
    EXPECT_EQ(plat::Out32(888, 0x1A5), ParportResult::Done);
    EXPECT_EQ(plat::Out32(0x278, 0), ParportResult::Done);
    EXPECT_EQ(plat::Out32(0x2F8, 7), ParportResult::Unmapped);  // nothing written, nothing logged
    // The address given as 888 is logged in hexadecimal, and the byte takes two upper-case digits,
    // so 0 appears as 00.
    EXPECT_EQ(testsupport::ReadFile(Log),
              "serial /dev/ttyS0 DTR 1\nparport /dev/parport0 0x378 A5\nparport /dev/parport1 0x278 00\n");
}

TEST_F(ParportTest, AFailedOpenIsTriedAgainAtTheNextWrite) {
    plat::ParportSim::SetAbsent("/dev/parport0", true);
    EXPECT_EQ(plat::Out32(888, 1), ParportResult::NoDevice);
    plat::ParportSim::SetAbsent("/dev/parport0", false);
    plat::ParportSim::SetBusy("/dev/parport0", true);
    // There is no CloseParallelPorts between these writes: the changed failure shows up only
    // because the failed open was not remembered. The values 1, 2 and 3 tell which write got
    // through.
    EXPECT_EQ(plat::Out32(888, 2), ParportResult::Busy);
    plat::ParportSim::SetBusy("/dev/parport0", false);
    EXPECT_EQ(plat::Out32(888, 3), ParportResult::Done);
    ASSERT_EQ(plat::ParportSim::Writes().size(), 1u);
    EXPECT_EQ(plat::ParportSim::Writes()[0].Value, 3);
}

TEST_F(ParportTest, AnOpenPortKeepsItsDeviceUntilClosed) {
    EXPECT_EQ(plat::Out32(888, 1), ParportResult::Done);
    Map("0x378", "/dev/parport6");  // read at the next opening, not now
    EXPECT_EQ(plat::Out32(888, 2), ParportResult::Done);
    plat::CloseParallelPorts();
    // Closing made this write read the mapping again, while the record of the two earlier writes
    // survived, hence three entries below.
    EXPECT_EQ(plat::Out32(888, 3), ParportResult::Done);
    const auto Writes = plat::ParportSim::Writes();
    ASSERT_EQ(Writes.size(), 3u);
    EXPECT_EQ(Writes[1].Device, "/dev/parport0");
    EXPECT_EQ(Writes[2].Device, "/dev/parport6");
}

TEST_F(ParportTest, RealBackendReportsAMissingDevice) {
    // Replaces the fixture's list for this test. It works because SetUp closed the ports, so the
    // first write below chooses its backend under the new value.
    testsupport::ScopedEnv Real{"ORVIKSDR_SIMULATE", "serial"};
    EXPECT_FALSE(plat::ParportSimulationRequested());
    Map("0x2F8", "/dev/parport999");
    EXPECT_EQ(plat::Out32(0x2F8, 1), ParportResult::NoDevice);
    EXPECT_EQ(plat::ParportOpenError(0x2F8), ENOENT) << "the reason is kept for the user";
    EXPECT_EQ(plat::Out32(0x2E8, 1), ParportResult::Unmapped);
    EXPECT_TRUE(plat::ParportSim::Writes().empty());
    // The environment still lists only "serial", so the setting alone turns the simulation on, and
    // the capital P does not matter.
    plat::SaveSetting("OrvikSDR", "Simulation", "Devices", "Parport");
    EXPECT_TRUE(plat::ParportSimulationRequested());
}

// "parport:absent" in the simulation list: a machine without parallel ports, for the user's
// notice to be tried; the simulated backend is still the one chosen.
TEST_F(ParportTest, TheSimulationCanLeaveEveryPortAbsent) {
    struct Case {
        const char* List;
        ParportResult Result;
        int Error;
    };
    // The second entry varies case, blanks and position in the list. The last one expects error 0,
    // so a failure from the earlier cases must not linger.
    const Case Cases[] = {
        {"serial,parport:absent", ParportResult::NoDevice, ENOENT},
        {" Parport:Absent ,ftdi", ParportResult::NoDevice, ENOENT},
        {"parport", ParportResult::Done, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.List);
        testsupport::ScopedEnv Env{"ORVIKSDR_SIMULATE", C.List};
        // The list is consulted when a port is opened, so the ports are closed after each change;
        // the Reset makes the count below cover this case alone.
        plat::CloseParallelPorts();
        plat::ParportSim::Reset();
        EXPECT_TRUE(plat::ParportSimulationRequested());
        EXPECT_EQ(plat::Out32(0x378, 1), C.Result);
        EXPECT_EQ(plat::ParportOpenError(0x378), C.Error);
        EXPECT_EQ(plat::ParportSim::Writes().size(), C.Result == ParportResult::Done ? 1u : 0u);
    }
}

}  // namespace
