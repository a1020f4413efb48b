// The real backend on a pseudo-terminal: a tty anyone can open. Pseudo-terminals have no
// modem lines, so only the open, the format and the received bytes are checked here.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "platform/serial/MSComm.h"
#include "platform/serial/SerialPort.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestSupport.h"

namespace {

// Checks the serial functions and the MSComm control against a real tty. The fixture opens a
// pseudo-terminal pair and maps COM9 to its slave side in a temporary settings store, so a test
// that opens COM9 goes through the name mapping to a real device. Each test can then play the far
// end by writing to Master and read the applied format back through its own Slave descriptor. The
// last test maps COM8 to paths that must not open.
class PtySerialTest : public ::testing::Test {
protected:
    // The environment members are already set when this runs, so the mapping is saved in the
    // temporary folder.
    void SetUp() override {
        plat::ReloadSettings();
        std::array<char, 128> Name{};
        ASSERT_EQ(openpty(&Master, &Slave, Name.data(), nullptr, nullptr), 0);
        SlaveName = Name.data();
        plat::SaveSetting("OrvikSDR", "SerialPorts", "COM9", SlaveName);
    }
    void TearDown() override {
        // Runs after a failed assertion too; the starting values 0 and -1 mark what was never
        // opened.
        if (Handle > 0) plat::CloseSerialPort(Handle);
        if (Slave >= 0) close(Slave);
        if (Master >= 0) close(Master);
        plat::ReloadSettings();
    }

    // Declared before ConfigEnv, whose initializer needs the path.
    testsupport::TempDir Dir{"orvik-pty"};
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Dir.Path().string()};
    testsupport::ScopedEnv SimEnv{"ORVIKSDR_SIMULATE", std::nullopt};
    int Master = -1, Slave = -1;
    std::string SlaveName;
    int32_t Handle = 0;
};

TEST_F(PtySerialTest, OpensExclusivelyInRawBinaryMode) {
    plat::SerialError Error = plat::SerialError::Failed;
    Handle = plat::OpenSerialPort("COM9", &Error);
    ASSERT_GT(Handle, 0) << plat::SerialErrorText(Error);
    EXPECT_EQ(plat::OpenSerialPort("COM9", &Error), 0);
    EXPECT_EQ(Error, plat::SerialError::Busy);

    auto Mode = plat::ParseSerialMode("9600,N,8,1");
    ASSERT_TRUE(Mode.has_value());
    ASSERT_TRUE(plat::SetSerialMode(Handle, *Mode));
    // Terminal settings belong to the device, not to a descriptor, so Slave shows what was set
    // through Handle.
    termios T{};
    ASSERT_EQ(tcgetattr(Slave, &T), 0);
    EXPECT_EQ(cfgetospeed(&T), static_cast<speed_t>(B9600));
    EXPECT_EQ(T.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(T.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0U);
    EXPECT_EQ(T.c_lflag & (ICANON | ECHO | ISIG), 0U);
    EXPECT_EQ(T.c_iflag & (IXON | IXOFF | ICRNL), 0U);
    EXPECT_EQ(T.c_oflag & OPOST, 0U);

    // Bytes pass unchanged, without waiting when none are there.
    std::array<uint8_t, 8> Buffer{};
    EXPECT_EQ(plat::ReadSerialPort(Handle, Buffer), 0);
    // Each byte would suffer in a cooked mode: 0x03 raises an interrupt under ISIG, and ICRNL
    // turns the carriage return into a newline.
    ASSERT_EQ(write(Master, "\x03\r\n\xff", 4), 4);
    tcdrain(Master);
    int32_t Got = 0;
    // Waits 1 ms between tries, so missing data fails the test after about a second instead of
    // hanging it.
    for (int Try = 0; Try < 1000 && Got == 0; ++Try) {
        Got = plat::ReadSerialPort(Handle, Buffer);
        if (Got == 0) usleep(1000);
    }
    ASSERT_EQ(Got, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Buffer.data()), 4), "\x03\r\n\xff");

    EXPECT_TRUE(plat::CloseSerialPort(Handle));
    // Stored in Handle again so that TearDown closes the reopened port.
    Handle = plat::OpenSerialPort("COM9", &Error);
    EXPECT_GT(Handle, 0);  // free again
}

TEST_F(PtySerialTest, TheControlOpensAndClosesARealPort) {
    // The watcher finds no modem lines on a pseudo-terminal; opening and closing must still
    // work and return.
    MSComm Comm;
    ASSERT_TRUE(Comm.SetCommPort(9));
    ASSERT_TRUE(Comm.SetSettings("1200,n,8,1"));
    ASSERT_TRUE(Comm.SetPortOpen(true)) << plat::SerialErrorText(Comm.LastError());
    termios T{};
    ASSERT_EQ(tcgetattr(Slave, &T), 0);
    EXPECT_EQ(cfgetispeed(&T), static_cast<speed_t>(B1200));
    ASSERT_EQ(write(Master, "xyz", 3), 3);
    std::string Text;
    // Input may return the text in pieces, so they are joined until three characters are there.
    for (int Try = 0; Try < 1000 && Text.size() < 3; ++Try) {
        Text += Comm.Input();
        if (Text.size() < 3) usleep(1000);
    }
    EXPECT_EQ(Text, "xyz");
    ASSERT_TRUE(Comm.SetPortOpen(false));
    ASSERT_TRUE(Comm.SetPortOpen(true));
    ASSERT_TRUE(Comm.SetPortOpen(false));
}

TEST_F(PtySerialTest, DevicesThatAreNoSerialPortsAreRefused) {
    const struct {
        const char* Device;
        plat::SerialError Error;
    } Cases[] = {
        {"/dev/null", plat::SerialError::NotATerminal},
        {"/dev/orvik-no-such-tty", plat::SerialError::NoSuchPort},
    };
    // Error starts as None, so a match proves that the failed open set it.
    for (const auto& C : Cases) {
        plat::SaveSetting("OrvikSDR", "SerialPorts", "COM8", C.Device);
        plat::SerialError Error = plat::SerialError::None;
        EXPECT_EQ(plat::OpenSerialPort("COM8", &Error), 0) << C.Device;
        EXPECT_EQ(Error, C.Error) << C.Device;
    }
}

}  // namespace
