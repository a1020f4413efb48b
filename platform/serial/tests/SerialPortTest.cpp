/*
 * Tests the serial port functions on simulated ports: name mapping, mode parsing, choice of the
 * simulation, exclusive opening, line switches and modem status. The fixture gives each test a
 * fresh settings folder and a reset simulation, and closes the handles that its Open helper
 * collected. Tests act on a port by COM name and handle, but script and inspect it through
 * SerialSim by device path. The two meet in the mapping: without an override, COM1 in an open is
 * /dev/ttyS0 in a check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/SerialPort.h"
#include "platform/serial/SerialSim.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestSupport.h"

namespace {

using plat::SerialError;

// A temporary settings store and the simulated ports.
class SerialPortTest : public ::testing::Test {
protected:
    // The settings cache and the simulation are shared by the whole process, so both are cleared
    // before each test as well as after it.
    void SetUp() override {
        plat::ReloadSettings();
        plat::SerialSim::Reset();
    }
    // Closes whatever is still listed in Opened. A test that closes a handle itself must therefore
    // take it off the list.
    void TearDown() override {
        for (int32_t Handle : Opened) plat::CloseSerialPort(Handle);
        plat::SerialSim::Reset();
        plat::ReloadSettings();
    }
    // Only a positive handle is kept for TearDown; 0 means the open failed and Error holds the
    // reason.
    int32_t Open(const char* Port, SerialError* Error = nullptr) {
        const int32_t Handle = plat::OpenSerialPort(Port, Error);
        if (Handle > 0) Opened.push_back(Handle);
        return Handle;
    }
    static void Map(const char* Key, const char* Device) { plat::SaveSetting("OrvikSDR", "SerialPorts", Key, Device); }

    testsupport::TempDir Dir{"orvik-serial"};
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Dir.Path().string()};
    // Selects the simulation for every test here; some tests put another list in its place for an
    // inner scope.
    testsupport::ScopedEnv SimEnv{"ORVIKSDR_SIMULATE", "serial"};
    std::vector<int32_t> Opened;
};

TEST_F(SerialPortTest, PortNamesMapThroughTheFixedTable) {
    // The device number is one less than the COM number, so COM1 gives ttyS0 and the highest name,
    // COM256, gives ttyS255. Case does not matter, as com3 shows.
    const struct {
        const char* Name;
        const char* Device;
    } Cases[] = {
        {"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"}, {"com3", "/dev/ttyS2"}, {"COM10", "/dev/ttyS9"},
        {"COM256", "/dev/ttyS255"},
    };
    for (const auto& C : Cases) {
        SerialError Error = SerialError::Failed;
        const auto Path = plat::SerialDevicePath(C.Name, &Error);
        ASSERT_TRUE(Path.has_value()) << C.Name;
        EXPECT_EQ(*Path, C.Device) << C.Name;
        EXPECT_EQ(Error, SerialError::None);
    }
}

TEST_F(SerialPortTest, AnythingButAComNameIsRefused) {
    // COM0 and COM257 lie just outside the range, COM01 has a leading zero, and the last name is
    // too large for a 32-bit number. Blanks are not trimmed from a name.
    for (const char* Name : {"", "COM", "COM0", "COM257", "COM01", "COM-1", "COM+1", "COM 1", "COM1 ", "COM1x",
                             "COM1/../../etc/passwd", "/dev/ttyS0", "ttyS0", "LPT1", "COM99999999999"}) {
        SerialError Error = SerialError::None;
        EXPECT_FALSE(plat::SerialDevicePath(Name, &Error).has_value()) << Name;
        EXPECT_EQ(Error, SerialError::BadName) << Name;
        EXPECT_EQ(Open(Name, &Error), 0) << Name;
        EXPECT_EQ(Error, SerialError::BadName) << Name;
    }
}

TEST_F(SerialPortTest, SettingsOverrideOnePortWithADeviceUnderDev) {
    Map("COM3", "/dev/ttyUSB0");
    // A lower-case key must serve COM4 as well. The settings store keeps the outer blanks by
    // quoting the value, so the mapping has to trim them itself.
    Map("com4", " /dev/serial/by-id/usb-FTDI_FT232R-if00-port0 ");
    EXPECT_EQ(plat::SerialDevicePath("COM3").value_or(""), "/dev/ttyUSB0");
    EXPECT_EQ(plat::SerialDevicePath("COM4").value_or(""), "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
    EXPECT_EQ(plat::SerialDevicePath("COM2").value_or(""), "/dev/ttyS1");  // the others keep the table

    // The simulated port behind the override is the one opened.
    ASSERT_GT(Open("COM3"), 0);
    EXPECT_TRUE(plat::SerialSim::IsOpen("/dev/ttyUSB0"));
    // ttyS2 is the table's device for COM3 and must stay untouched.
    EXPECT_FALSE(plat::SerialSim::IsOpen("/dev/ttyS2"));
}

TEST_F(SerialPortTest, OverridesOutsideDevAreRefusedWithoutFallingBack) {
    // Covers a path outside /dev, one that climbs out with "..", the bare folder, relative names,
    // and a path that merely contains /dev.
    for (const char* Device : {"/etc/passwd", "/dev/../etc/passwd", "/dev/", "/dev", "ttyUSB0", "dev/ttyUSB0",
                               "/tmp/dev/ttyS0"}) {
        Map("COM5", Device);
        SerialError Error = SerialError::None;
        EXPECT_FALSE(plat::SerialDevicePath("COM5", &Error).has_value()) << Device;
        EXPECT_EQ(Error, SerialError::BadMapping) << Device;
        EXPECT_EQ(Open("COM5", &Error), 0) << Device;
        EXPECT_EQ(Error, SerialError::BadMapping) << Device;
        // ttyS4 is the table's device for COM5. Opening it would hide the bad override and could
        // switch lines on the wrong equipment.
        EXPECT_FALSE(plat::SerialSim::IsOpen("/dev/ttyS4")) << Device;
    }
}

TEST_F(SerialPortTest, ModeTextsAreParsedStrictly) {
    // Blanks around the fields are accepted, and the parity letter comes back in upper case.
    const auto Mode = plat::ParseSerialMode(" 1200 , e , 7 , 2 ");
    ASSERT_TRUE(Mode.has_value());
    EXPECT_EQ(Mode->BaudRate, 1200);
    EXPECT_EQ(Mode->Parity, 'E');
    EXPECT_EQ(Mode->DataBits, 7);
    EXPECT_EQ(Mode->StopBits, 2);
    ASSERT_TRUE(plat::ParseSerialMode("9600,N,8,1").has_value());
    // The bad texts have missing or extra fields, or one field off: 9601 is no accepted rate, and
    // 9 or 4 data bits and 3 stop bits are refused.
    for (const char* Bad : {"", "9600", "9600,N,8", "9600,N,8,1,1", "9600,X,8,1", "9601,N,8,1", "9600,N,9,1",
                            "9600,N,4,1", "9600,N,8,3", "-9600,N,8,1", "9600,NN,8,1", "abc,N,8,1"})
        EXPECT_FALSE(plat::ParseSerialMode(Bad).has_value()) << Bad;
}

TEST_F(SerialPortTest, SimulationIsChosenByEnvironmentOrSettings) {
    {
        // Entries are compared without regard to case or surrounding blanks.
        testsupport::ScopedEnv Env{"ORVIKSDR_SIMULATE", "ftdi, Serial ,tinyscr"};
        EXPECT_TRUE(plat::SerialSimulationRequested());
    }
    {
        // Names must match whole, so serialx does not count. The environment still lacks serial
        // when the setting is added, which shows that either source is enough and a set variable
        // does not hide the setting.
        testsupport::ScopedEnv Env{"ORVIKSDR_SIMULATE", "parport,serialx"};
        EXPECT_FALSE(plat::SerialSimulationRequested());
        plat::SaveSetting("OrvikSDR", "Simulation", "Devices", "parport,serial");
        EXPECT_TRUE(plat::SerialSimulationRequested());
    }
}

// "serial:absent" and "serial:denied" in the list: the simulated ports, every one missing or
// refused to the user, for a whole program that cannot be reached with SerialSim.
TEST_F(SerialPortTest, TheSimulationListCanMakeEveryPortAbsentOrRefused) {
    struct Case {
        const char* List;
        SerialError Error;
    };
    // The third case shows that a suffix on parport leaves the serial ports working.
    for (const Case& C : {Case{"serial:absent", SerialError::NoSuchPort}, Case{" Serial:Denied ,ftdi", SerialError::AccessDenied},
                          Case{"parport:absent, serial", SerialError::None}}) {
        SCOPED_TRACE(C.List);
        testsupport::ScopedEnv Env{"ORVIKSDR_SIMULATE", C.List};
        EXPECT_TRUE(plat::SerialSimulationRequested());
        SerialError Error = SerialError::Failed;
        const int32_t Handle = Open("COM1", &Error);
        EXPECT_EQ(Error, C.Error);
        // A handle must be given exactly when no error is reported.
        EXPECT_EQ(Handle > 0, C.Error == SerialError::None);
        if (Handle > 0) {
            ASSERT_TRUE(plat::CloseSerialPort(Handle));
            // Already closed here, so TearDown must not close it again.
            Opened.erase(std::find(Opened.begin(), Opened.end(), Handle));
        }
    }
}

TEST_F(SerialPortTest, PortsOpenExclusivelyAndFailuresCanBeInjected) {
    SerialError Error = SerialError::None;
    const int32_t First = Open("COM1", &Error);
    ASSERT_GT(First, 0);
    EXPECT_EQ(Open("COM1", &Error), 0);
    EXPECT_EQ(Error, SerialError::Busy);

    // COM2 is /dev/ttyS1 in the table; the simulation knows ports by device only.
    plat::SerialSim::SetAbsent("/dev/ttyS1", true);
    EXPECT_EQ(Open("COM2", &Error), 0);
    EXPECT_EQ(Error, SerialError::NoSuchPort);
    plat::SerialSim::SetBusy("/dev/ttyS2", true);
    EXPECT_EQ(Open("COM3", &Error), 0);
    EXPECT_EQ(Error, SerialError::Busy);
    // Once the mark is gone the same port opens, so the earlier refusal leaves nothing behind.
    plat::SerialSim::SetBusy("/dev/ttyS2", false);
    EXPECT_GT(Open("COM3", &Error), 0);

    // A closed handle reaches nothing, not even a port opened after it.
    ASSERT_TRUE(plat::CloseSerialPort(First));
    // First is the front entry because failed opens add nothing to the list.
    Opened.erase(Opened.begin());
    EXPECT_FALSE(plat::CloseSerialPort(First));
    const int32_t Again = Open("COM1");
    ASSERT_GT(Again, 0);
    // If the number were reused at once, a stale copy of First would switch the lines of the new
    // port.
    EXPECT_NE(Again, First);
    EXPECT_FALSE(plat::EscapeCommFunction(First, plat::CommFunction::SETDTR));
    int32_t Status = -1;
    EXPECT_FALSE(plat::GetCommModemStatus(First, Status));
}

TEST_F(SerialPortTest, EveryLineSwitchIsRecordedWithItsTime) {
    const int32_t Handle = Open("COM1");
    ASSERT_GT(Handle, 0);
    using plat::CommFunction;
    using L = plat::SerialSim::Line;
    // SETDTR comes twice on purpose: every call is recorded, even one that leaves the level as it
    // was, so seven steps give seven entries.
    const struct {
        CommFunction Function;
        L Line;
        bool Level;
    } Steps[] = {
        {CommFunction::SETDTR, L::DTR, true},     {CommFunction::SETDTR, L::DTR, true},
        {CommFunction::CLRDTR, L::DTR, false},    {CommFunction::SETRTS, L::RTS, true},
        {CommFunction::CLRRTS, L::RTS, false},    {CommFunction::SETBREAK, L::Break, true},
        {CommFunction::CLRBREAK, L::Break, false},
    };
    for (const auto& S : Steps) EXPECT_TRUE(plat::EscapeCommFunction(Handle, S.Function));
    const auto Changes = plat::SerialSim::LineChanges("/dev/ttyS0");
    ASSERT_EQ(Changes.size(), std::size(Steps));
    for (size_t I = 0; I < Changes.size(); ++I) {
        EXPECT_EQ(Changes[I].Which, Steps[I].Line) << I;
        EXPECT_EQ(Changes[I].Level, Steps[I].Level) << I;
        if (I > 0) {
            // Equal times are allowed, since two switches can fall in the same microsecond.
            EXPECT_GE(Changes[I].TimeUs, Changes[I - 1].TimeUs) << I;
        }
    }
    // Handle 0 is the closed port of the program's transports.
    EXPECT_FALSE(plat::EscapeCommFunction(0, CommFunction::SETDTR));
    // The refused call must not add an entry either.
    EXPECT_EQ(plat::SerialSim::LineChanges("/dev/ttyS0").size(), std::size(Steps));
}

// A port switched from another thread can be stopped in mid-sequence and let go.
TEST_F(SerialPortTest, AHeldLineSwitchWaitsOnItsThreadUntilReleased) {
    const int32_t Handle = Open("COM1");
    ASSERT_GT(Handle, 0);
    // Set before the thread starts, or the switches could run past the third one unheld.
    plat::SerialSim::HoldAtLineChange("/dev/ttyS0", 3);
    std::thread Switcher([Handle] {
        for (int I = 0; I < 5; ++I) plat::EscapeCommFunction(Handle, I % 2 ? plat::CommFunction::CLRRTS : plat::CommFunction::SETRTS);
    });
    ASSERT_TRUE(plat::SerialSim::WaitUntilHeld("/dev/ttyS0", 10));
    EXPECT_EQ(plat::SerialSim::LineChanges("/dev/ttyS0").size(), 2U);
    plat::SerialSim::Release("/dev/ttyS0");
    // After the join all five calls have returned, so the count is final.
    Switcher.join();
    EXPECT_EQ(plat::SerialSim::LineChanges("/dev/ttyS0").size(), 5U);
    // The hold worked once only; with nothing held, the short wait ends in false.
    EXPECT_FALSE(plat::SerialSim::WaitUntilHeld("/dev/ttyS0", 0.01));
}

TEST_F(SerialPortTest, RecordFileGetsEveryLineSwitch) {
    testsupport::ScopedEnv Log("ORVIKSDR_SIMULATE_LOG", (Dir / "sim.log").string());
    const int32_t Handle = Open("COM2");
    ASSERT_GT(Handle, 0);
    plat::EscapeCommFunction(Handle, plat::CommFunction::SETBREAK);
    plat::EscapeCommFunction(Handle, plat::CommFunction::CLRDTR);
    // Each record names the kind, device, line and new level. Exactly two are expected, so opening
    // the port writes none.
    EXPECT_EQ(testsupport::SplitLines(testsupport::ReadFile(Dir / "sim.log")),
              (std::vector<std::string>{"serial /dev/ttyS1 Break 1", "serial /dev/ttyS1 DTR 0"}));
}

TEST_F(SerialPortTest, ModeSetsFormatAndLinesAndStatusIsScripted) {
    const int32_t Handle = Open("COM2");
    ASSERT_GT(Handle, 0);
    auto Mode = plat::ParseSerialMode("9600,N,8,1");
    ASSERT_TRUE(Mode.has_value());
    // The mode text has no field for DTR or RTS, so they are set on the parsed result. Opposite
    // levels would expose a mix-up of the two.
    Mode->Dtr = false;
    Mode->Rts = true;
    ASSERT_TRUE(plat::SetSerialMode(Handle, *Mode));
    const auto Applied = plat::SerialSim::Mode("/dev/ttyS1");
    ASSERT_TRUE(Applied.has_value());
    EXPECT_EQ(Applied->BaudRate, 9600);
    const auto Levels = plat::SerialSim::Levels("/dev/ttyS1");
    EXPECT_FALSE(Levels.Dtr);
    EXPECT_TRUE(Levels.Rts);

    // Starts at -1 so that the 0 below must come from the call.
    int32_t Status = -1;
    ASSERT_TRUE(plat::GetCommModemStatus(Handle, Status));
    EXPECT_EQ(Status, 0);
    plat::SerialSim::SetModemStatus("/dev/ttyS1", plat::MS_CTS_ON | plat::MS_RLSD_ON);
    ASSERT_TRUE(plat::GetCommModemStatus(Handle, Status));
    // Plain numbers instead of the constants pin the bit values: CTS is 16 and RLSD is 128,
    // together 144.
    EXPECT_EQ(Status, 16 | 128);
}

TEST_F(SerialPortTest, WatcherSeesScriptedChangesUntilStopped) {
    const int32_t Handle = Open("COM1");
    ASSERT_GT(Handle, 0);
    std::vector<std::pair<int32_t, int32_t>> Seen;
    ASSERT_TRUE(plat::WatchModemLines(Handle, [&Seen](int32_t Old, int32_t New) { Seen.emplace_back(Old, New); }));
    plat::SerialSim::SetModemStatus("/dev/ttyS0", plat::MS_DSR_ON);
    plat::SerialSim::SetModemStatus("/dev/ttyS0", plat::MS_DSR_ON);  // no change, no call
    plat::SerialSim::SetModemStatus("/dev/ttyS0", plat::MS_DSR_ON | plat::MS_CTS_ON);
    // An empty function ends the watch, so the following change to 0 must not reach Seen.
    ASSERT_TRUE(plat::WatchModemLines(Handle, {}));
    plat::SerialSim::SetModemStatus("/dev/ttyS0", 0);
    // Pairs of old and new status: DSR alone is 32, and adding CTS, 16, makes 48.
    const std::vector<std::pair<int32_t, int32_t>> Want = {{0, 32}, {32, 48}};
    EXPECT_EQ(Seen, Want);
}

}  // namespace
