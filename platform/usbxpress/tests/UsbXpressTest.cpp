// The TZ-4 USB layer: no device without simulation, and a simulated layer that answers,
// fails on request and records every call, in memory and in its log file.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings/Settings.h"
#include "platform/usbxpress/UsbXpress.h"
#include "tests/support/TestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Gives each test a fresh layer, its own settings directory and log file, and no script. The order
// of the members matters: Dir comes first because the variables after it are built from its path,
// and it is destroyed last.
class UsbXpressTest : public testing::Test {
protected:
    // The members are built before SetUp runs, so the environment below is already in place when
    // settings and layer are dropped.
    void SetUp() override {
        plat::ReloadSettings();
        plat::ResetUsbXpress();
    }
    // Variables set inside a test body are restored by now, while those of the fixture still hold.
    void TearDown() override {
        plat::ResetUsbXpress();
        plat::ReloadSettings();
    }

    // The serial of Device as a caller reads it: up to the first zero within the buffer.
    static std::optional<std::string> Serial(plat::UsbXpressLibrary& Usb, int32_t Device) {
        char Buffer[plat::UsbxStringBufferSize];
        // The filler makes a missing terminator visible: bytes the layer leaves alone would show
        // up as "x" in the serial.
        std::memset(Buffer, 'x', sizeof Buffer);
        if (Usb.ProductString(Device, Buffer, plat::UsbxSerialNumber) != plat::UsbxSuccess) return std::nullopt;
        // The bounded length keeps the read inside the buffer when a serial fills it to the end.
        return std::string(Buffer, strnlen(Buffer, sizeof Buffer));
    }

    testsupport::TempDir Dir{"orvik-usbxpress"};
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Dir.Path().string()};
    testsupport::ScopedEnv Script{"ORVIKSDR_USBXPRESS_SCRIPT", std::nullopt};
    testsupport::ScopedEnv LogFile{"ORVIKSDR_USBXPRESS_LOG", (Dir / "usb.log").string()};
};

TEST_F(UsbXpressTest, WithoutSimulationThereIsNoDevice) {
    // The variable names some other device here, so the test also shows that simulating one device
    // does not bring in this one.
    testsupport::ScopedEnv Simulate("ORVIKSDR_SIMULATE", "serial");
    plat::UsbXpressLibrary& Usb = plat::CurrentUsbXpress();
    EXPECT_EQ(plat::SimulatedUsbXpressLibrary(), nullptr);
    // Count, Handle and Written start with values other than the expected ones, so the checks
    // prove that a failing call overwrites them.
    int32_t Count = 7;
    EXPECT_EQ(Usb.DeviceCount(Count), plat::UsbxDeviceNotFound);
    EXPECT_EQ(Count, 0);
    // Any address that is not null will do, as the layer never looks behind a handle.
    plat::UsbxHandle Handle = &Count;
    EXPECT_NE(Usb.Open(0, Handle), plat::UsbxSuccess);
    EXPECT_EQ(Handle, nullptr);
    EXPECT_EQ(Serial(Usb, 0), std::nullopt);
    int32_t Written = 9;
    const uint8_t Packet[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_NE(Usb.Write(&Count, Packet, 6, Written), plat::UsbxSuccess);
    EXPECT_EQ(Written, 0);
}

TEST_F(UsbXpressTest, OneRadioByDefaultOpensWritesAndCloses) {
    // The layer is found only if the list of names is matched without regard to case and
    // surrounding spaces.
    testsupport::ScopedEnv Simulate("ORVIKSDR_SIMULATE", "serial, USBXpress ");
    plat::UsbXpressLibrary& Usb = plat::CurrentUsbXpress();
    ASSERT_NE(plat::SimulatedUsbXpressLibrary(), nullptr);
    int32_t Count = 0;
    EXPECT_EQ(Usb.DeviceCount(Count), plat::UsbxSuccess);
    EXPECT_EQ(Count, 1);
    EXPECT_EQ(Serial(Usb, 0), "TZ4-000001");
    EXPECT_EQ(Serial(Usb, 1), std::nullopt);

    plat::UsbxHandle First = nullptr, Second = nullptr;
    ASSERT_EQ(Usb.Open(0, First), plat::UsbxSuccess);
    // The same radio may be opened twice; each open has its own handle, and closing one leaves the
    // other open.
    ASSERT_EQ(Usb.Open(0, Second), plat::UsbxSuccess);
    EXPECT_NE(First, nullptr);
    EXPECT_NE(First, Second);
    EXPECT_EQ(Usb.SetTimeouts(1000, 1000), plat::UsbxSuccess);
    const uint8_t Packet[6] = {0x01, 0x00, 0x40, 0x00, 0x46, 0x00};
    int32_t Written = 0;
    EXPECT_EQ(Usb.Write(Second, Packet, 6, Written), plat::UsbxSuccess);
    EXPECT_EQ(Written, 6);
    EXPECT_EQ(Usb.Close(Second), plat::UsbxSuccess);
    // Two opens and one close leave the first handle.
    EXPECT_EQ(plat::SimulatedUsbXpressLibrary()->OpenHandles(), 1);
    // A closed handle writes and closes nothing.
    EXPECT_EQ(Usb.Write(Second, Packet, 6, Written), plat::UsbxInvalidHandle);
    // Written still held 6 from the earlier write, so 0 shows that the failed one reset it.
    EXPECT_EQ(Written, 0);
    EXPECT_EQ(Usb.Close(Second), plat::UsbxInvalidHandle);

    // The closed handle appears as "d-1" in the failed write, because its device is looked up
    // before the line is built. Memory and file must hold the same lines in the same order.
    const Lines Expected{"count 1", "serial 0 TZ4-000001", "serial 1 fail", "open 0 h1", "open 0 h2",
                         "timeouts 1000 1000", "write h2 d0 01 00 40 00 46 00", "close h2",
                         "write h2 d-1 01 00 40 00 46 00 fail", "close h2 fail"};
    EXPECT_EQ(plat::SimulatedUsbXpressLibrary()->Record, Expected);
    EXPECT_EQ(testsupport::SplitLines(testsupport::ReadFile(Dir / "usb.log")), Expected);
}

TEST_F(UsbXpressTest, TheSettingsCanAskForTheSimulation) {
    // With the variable unset, only the saved setting can ask for the simulation.
    testsupport::ScopedEnv Simulate("ORVIKSDR_SIMULATE", std::nullopt);
    // Must come before the layer is first used, as the choice is made once and then kept.
    plat::SaveSetting("OrvikSDR", "Simulation", "Devices", "usbxpress");
    EXPECT_TRUE(plat::UsbXpressSimulationRequested());
    EXPECT_NE(plat::SimulatedUsbXpressLibrary(), nullptr);
}

TEST_F(UsbXpressTest, TheScriptSetsRadiosAndFailures) {
    testsupport::ScopedEnv Simulate("ORVIKSDR_SIMULATE", "usbxpress");
    // Both variables must be set before CurrentUsbXpress builds the layer, whose constructor reads
    // the script. The spaces are trimmed away, making C, A and B devices 0, 1 and 2, and "bogus"
    // is skipped for want of "=".
    testsupport::ScopedEnv Faults("ORVIKSDR_USBXPRESS_SCRIPT",
                                  " serials = C | A|B ; countfail=2; serialfail=0|2; openfail=1; writefail=1;bogus");
    plat::UsbXpressLibrary& Usb = plat::CurrentUsbXpress();
    int32_t Count = 0;
    // With countfail=2 the first two queries fail and the third answers.
    EXPECT_EQ(Usb.DeviceCount(Count), plat::UsbxDeviceNotFound);
    EXPECT_EQ(Usb.DeviceCount(Count), plat::UsbxDeviceNotFound);
    EXPECT_EQ(Usb.DeviceCount(Count), plat::UsbxSuccess);
    EXPECT_EQ(Count, 3);
    EXPECT_EQ(Serial(Usb, 0), std::nullopt);
    EXPECT_EQ(Serial(Usb, 1), "A");
    EXPECT_EQ(Serial(Usb, 2), std::nullopt);
    plat::UsbxHandle Handle = nullptr;
    EXPECT_EQ(Usb.Open(1, Handle), plat::UsbxDeviceNotFound);
    EXPECT_EQ(Handle, nullptr);
    // The failed open took no handle number, so this one is h1.
    ASSERT_EQ(Usb.Open(2, Handle), plat::UsbxSuccess);
    const uint8_t Packet[6] = {5, 0, 0, 0, 0, 0};
    int32_t Written = 0;
    // The single scripted failure is used up here, and the same write then succeeds.
    EXPECT_EQ(Usb.Write(Handle, Packet, 6, Written), plat::UsbxWriteError);
    EXPECT_EQ(Usb.Write(Handle, Packet, 6, Written), plat::UsbxSuccess);
    EXPECT_EQ(plat::SimulatedUsbXpressLibrary()->Record,
              (Lines{"count fail", "count fail", "count 3", "serial 0 fail", "serial 1 A", "serial 2 fail",
                     "open 1 fail", "open 2 h1", "write h1 d2 05 00 00 00 00 00 fail",
                     "write h1 d2 05 00 00 00 00 00"}));

    // Failing for ever, and no radios at all.
    plat::SimulatedUsbXpress NoRadios;
    // This layer read the same script when it was built, so it starts with three radios and two
    // failures to come; the empty list and -1 replace both.
    NoRadios.ApplyScript("serials=;countfail=-1");
    for (int I = 0; I < 3; ++I) EXPECT_EQ(NoRadios.DeviceCount(Count), plat::UsbxDeviceNotFound);
    NoRadios.ApplyScript("countfail=0");
    EXPECT_EQ(NoRadios.DeviceCount(Count), plat::UsbxSuccess);
    // Having no radios is a success with a count of 0, not an error.
    EXPECT_EQ(Count, 0);
}

TEST_F(UsbXpressTest, ASerialThatFillsTheBufferHasNoTerminator) {
    plat::SimulatedUsbXpress Usb;
    // One serial is longer than the 260-byte buffer and is cut to fit; the other has 259 bytes,
    // the longest that still leaves room for a zero.
    Usb.Serials = {std::string(300, 'S'), std::string(plat::UsbxStringBufferSize - 1, 'T')};
    char Buffer[plat::UsbxStringBufferSize];
    ASSERT_EQ(Usb.ProductString(0, Buffer, plat::UsbxSerialNumber), plat::UsbxSuccess);
    // The length is given explicitly, since there is no zero to stop at.
    EXPECT_EQ(std::string(Buffer, sizeof Buffer), std::string(plat::UsbxStringBufferSize, 'S'));
    ASSERT_EQ(Usb.ProductString(1, Buffer, plat::UsbxSerialNumber), plat::UsbxSuccess);
    EXPECT_EQ(std::strlen(Buffer), static_cast<size_t>(plat::UsbxStringBufferSize - 1));
    // Only the serial number is offered.
    EXPECT_NE(Usb.ProductString(0, Buffer, 1), plat::UsbxSuccess);
}

}  // namespace
