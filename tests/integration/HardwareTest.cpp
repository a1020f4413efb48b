// The receiver hardware as the whole program drives it, on the simulated devices: what each
// device was sent (the simulation log), what the trace log and the message boxes say, and what
// the tuning core stores at exit.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <cmath>
#include <cstring>

#include "tests/support/MsgBoxLog.h"
#include "tests/support/ParportFrames.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/Rigctld.h"
#include "tests/support/Signal.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavFile.h"
#include "tests/support/XServer.h"
#include "tests/support/Loopback.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// One sub-band whose state start-up puts on the receiver.
std::string BandPlan(int32_t FrequencyHz) {
    const std::string F = std::to_string(FrequencyHz);
    return "[MainBand]\r\nActive=True\r\nActiveSubBand=0\r\nNumSubBands=0\r\n"
           "[SubBand.0]\r\nCaption=Test\r\nFreqMin=100000\r\nFreqMax=30000000\r\n"
           "DemodMode=0\r\nFreqCurrent=" + F + "\r\nFilterMode=0\r\nAGCMode=2\r\nAGCAttack=50\r\nAGCDecay=100\r\n";
}

// The value of Key in [Section] of an INI text; empty when absent.
std::string IniValue(const std::string& Text, const std::string& Section, const std::string& Key) {
    bool In = false;
    for (const std::string& Line : testsupport::SplitLines(Text)) {
        if (!Line.empty() && Line.front() == '[') {
            In = Line == "[" + Section + "]";
        } else if (In && Line.rfind(Key + "=", 0) == 0) {
            return Line.substr(Key.size() + 1);
        }
    }
    return {};
}

class HardwareTest : public ::testing::Test {
protected:
    void SetUp() override { Box.AddDspLibrary(); }
    void TearDown() override {
        if (Pid > 0 && testsupport::IsRunning(Pid)) testsupport::KillAndReap(Pid);
    }

    void Configure(int32_t Model, int32_t FrequencyHz, const std::string& MoreSettings = {}) {
        testsupport::WriteFile(Box.ProgramDir() / "HF_Bands.bpl", BandPlan(FrequencyHz));
        testsupport::WriteFile(Box.ConfigDir() / "OrvikSDR.ini",
                               "[frmMain]\r\nSDRModelNo=" + std::to_string(Model) + "\r\n" + MoreSettings);
    }

    // Starts with the trace on, waits for the main window's load, lets it run, then closes it
    // as a logout would.
    void Run(std::chrono::milliseconds After = 1500ms) {
        Pid = Box.Start({"trace"});
        ASSERT_GT(Pid, 0);
        const auto Deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < Deadline && testsupport::IsRunning(Pid) &&
               Trace().find("frmMain.frm:frmMain:Form_Load:End") == std::string::npos)
            std::this_thread::sleep_for(20ms);
        ASSERT_NE(Trace().find("frmMain.frm:frmMain:Form_Load:End"), std::string::npos) << Trace();
        std::this_thread::sleep_for(After);
        ASSERT_TRUE(testsupport::IsRunning(Pid));
        ::kill(Pid, SIGTERM);
        EXPECT_EQ(testsupport::WaitForExit(Pid, 15s), 0);
    }

    std::string Trace() const { return testsupport::ReadFile(Box.ProgramDir() / "OrvikSDR_256.log"); }
    std::vector<std::string> SimLines(const std::string& Device) const {
        std::vector<std::string> Out;
        for (const std::string& Line : testsupport::SplitLines(testsupport::ReadFile(SimLog)))
            if (Line.rfind(Device + " ", 0) == 0) Out.push_back(Line);
        return Out;
    }
    std::string Stored(const std::string& Section, const std::string& Key) const {
        return IniValue(testsupport::ReadFile(Box.ConfigDir() / "OrvikSDR.ini"), Section, Key);
    }

    testsupport::ProgramSandbox Box;
    fs::path SimLog = Box.ScratchDir() / "sim.log";
    testsupport::ScopedEnv SimLogEnv{"ORVIKSDR_SIMULATE_LOG", SimLog.string()};
    pid_t Pid = -1;
};

// "NTI DRB 30" chosen in the settings, never in the configuration window: its synthesiser's
// strobe, clock and data are port bits 1, 2 and 3, and nothing goes out on bit 0.
TEST_F(HardwareTest, AParallelPortModelFromTheSettingsDrivesItsRowsLines) {
    Configure(15, 10000000);
    Run();
    const std::vector<uint8_t> Bytes = testsupport::ParportBytes(testsupport::ReadFile(SimLog));
    ASSERT_GT(Bytes.size(), 40u) << "the synthesiser was sent no frame";
    uint8_t Used = 0;
    for (const uint8_t B : Bytes) Used |= B;
    EXPECT_EQ(Used & 0x01, 0) << "bit 0 is no line of this receiver";
    EXPECT_EQ(Used & 0x0E, 0x0E) << "strobe, clock and data all moved";
    for (const std::string& Line : SimLines("parport")) EXPECT_EQ(Line.rfind("parport /dev/parport0 0x378 ", 0), 0u) << Line;
}

// A DDS receiver whose chip is clocked at 100 MHz behind a divide-by-four makes LOs up to
// 12.5 MHz: a wish for 14.2 MHz is held at the top, which the chip really gets and the
// display shows, instead of being shown while the chip stays where it was.
TEST_F(HardwareTest, ADDSReceiverAskedBeyondItsChipIsHeldAtWhatTheChipMakes) {
    Configure(2, 14200000);
    Run();
    const auto Last = testsupport::LastAD9850Word(testsupport::ParportBytes(testsupport::ReadFile(SimLog)));
    ASSERT_TRUE(Last.has_value()) << "no frame reached the chip";
    const uint64_t Word = *Last;
    const double ChipHz = static_cast<double>(Word) * 100e6 / 4294967296.0;
    EXPECT_LT(Word, 1ull << 31);
    EXPECT_NEAR(ChipHz, 50e6, 1.0) << "the top of the chip's range";
    // What the display showed is what is stored: the chip's frequency over four, less the IF.
    const std::string Tuned = Stored("RXModel.IQ,AD9850 DDS", "TunedFrequency");
    ASSERT_FALSE(Tuned.empty());
    EXPECT_NEAR(std::stod(Tuned) / 10.0, ChipHz / 4 - 12000, 1.0);
    EXPECT_NE(Trace().find("clsVFO.Refresh: 142000000 (0.1 Hz) is beyond what the oscillator makes; held at 124880000"),
              std::string::npos)
        << Trace();
}

// "PMSDR V2.1(EXTIO)" without its library: the user is told once what is missing and where.
TEST_F(HardwareTest, APluginModelWithoutItsLibrarySaysWhichFileIsMissingAndWhere) {
    Configure(25, 10000000);
    Run();
    const auto Boxes = testsupport::ReadMsgBoxLog(Box.MsgBoxLog());
    std::vector<std::string> About;
    for (const auto& B : Boxes)
        if (B.Prompt.find("EXTIO_PMSDR") != std::string::npos) About.push_back(B.Prompt);
    ASSERT_EQ(About.size(), 1u);
    EXPECT_NE(About[0].find("EXTIO_PMSDR.dll"), std::string::npos) << About[0];
    EXPECT_NE(About[0].find("EXTIO_PMSDR.so"), std::string::npos) << About[0];
    EXPECT_NE(About[0].find(Box.ProgramDir().string()), std::string::npos) << About[0];
    EXPECT_NE(Trace().find("was not found: there is no EXTIO_PMSDR.so"), std::string::npos);
}

// Tuned to 999 kHz, below every preselector band, for five seconds (ten clock ticks): the
// condition is traced once, and the preselector gets one capacitance and no band command.
TEST_F(HardwareTest, ThePreselectorOutsideItsBandsIsTracedOnceAndSentOnlyWhatChanged) {
    Configure(2, 999000);
    Run(5s);
    const std::string Log = Trace();
    size_t Count = 0;
    for (size_t At = Log.find("Invalid Band Index"); At != std::string::npos; At = Log.find("Invalid Band Index", At + 1))
        ++Count;
    EXPECT_EQ(Count, 1u) << Log;
    std::vector<std::string> Writes;
    for (const std::string& Line : SimLines("tinyscr"))
        if (Line.rfind("tinyscr write", 0) == 0) Writes.push_back(Line);
    EXPECT_EQ(Writes, (std::vector<std::string>{"tinyscr write 02 7F -> 0"}));
}

// In a band the preselector gets its band first, then the capacitance the load ended on.
TEST_F(HardwareTest, ThePreselectorGetsItsBandThenOneCapacitance) {
    Configure(2, 7043000);
    Run();
    std::vector<std::string> Writes;
    for (const std::string& Line : SimLines("tinyscr"))
        if (Line.rfind("tinyscr write", 0) == 0) Writes.push_back(Line);
    EXPECT_EQ(Writes, (std::vector<std::string>{"tinyscr write 01 10 -> 0", "tinyscr write 02 7F -> 0"}));
}

// The prompts of the message boxes that mention Part.
std::vector<std::string> BoxesAbout(const fs::path& Log, const std::string& Part) {
    std::vector<std::string> About;
    for (const auto& B : testsupport::ReadMsgBoxLog(Log))
        if (B.Prompt.find(Part) != std::string::npos) About.push_back(B.Prompt);
    return About;
}

// The default clock 360096000 of "Sat Schneider DRT1" stored with one digit too many: the
// chip's range would no longer be a 32-bit frequency. The start neither waits on it nor keeps
// it: the model's clock is used and stored, the user is told once, and SIGTERM is acted on.
TEST_F(HardwareTest, AStoredDDSClockBeyondTheChipIsReplacedByTheModelsWithoutAWait) {
    Configure(0, 10000000, "[RXModel.Sat Schneider DRT1]\r\nClkIn=3600960000\r\n");
    const auto Begin = std::chrono::steady_clock::now();
    Pid = Box.Start({"trace"});
    ASSERT_GT(Pid, 0);
    const std::string Loaded = "frmMain.frm:frmMain:Form_Load:End";
    ASSERT_TRUE(testsupport::WaitFor([&] { return Trace().find(Loaded) != std::string::npos || !testsupport::IsRunning(Pid); }, 60s));
    ASSERT_NE(Trace().find(Loaded), std::string::npos) << Trace();
    // The promise is 2 s; the bound leaves room for a busy machine (the fault took minutes).
    EXPECT_LT(std::chrono::steady_clock::now() - Begin, 10s);
    ::kill(Pid, SIGTERM);
    const auto Sent = std::chrono::steady_clock::now();
    EXPECT_EQ(testsupport::WaitForExit(Pid, 15s), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - Sent, 5s);  // the promise is 1 s

    const auto About = BoxesAbout(Box.MsgBoxLog(), "3600960000");
    ASSERT_EQ(About.size(), 1u);
    EXPECT_NE(About[0].find("Sat Schneider DRT1"), std::string::npos) << About[0];
    EXPECT_NE(About[0].find("90020001 to 429496729 Hz"), std::string::npos) << About[0];
    EXPECT_NE(About[0].find("360096000 Hz"), std::string::npos) << About[0];
    const std::string Ini = testsupport::ReadFile(Box.ConfigDir() / "OrvikSDR.ini");
    EXPECT_EQ(Ini.find("3600960000"), std::string::npos) << Ini;
    const std::string Clock = Stored("RXModel.Sat Schneider DRT1", "ClkIn") + Stored("RXModel.Sat Schneider DRT1", "CLKIn");
    EXPECT_EQ(Clock, "360096000") << Ini;
}

// A stored clock the chip cannot work from, below its range (the DRT1's oscillator makes 45.01
// MHz and more: a clock of 90.02 MHz or less serves nothing of the model's range), 0, negative
// or too big for a 32-bit number: the model's clock is used and stored, the user is told in
// one box, and no frequency outside the model's range is shown or stored.
struct StoredClockCase {
    const char* Name;
    int32_t Model;
    const char* Section;
    const char* Settings;
    const char* Shown;   // the stored value as the box names it
    const char* Key;     // the key the model's clock is stored under
    const char* Used;    // the model's clock
};

void PrintTo(const StoredClockCase& C, std::ostream* Os) { *Os << C.Name; }

class StoredClockTest : public HardwareTest, public ::testing::WithParamInterface<StoredClockCase> {};

TEST_P(StoredClockTest, IsReplacedByTheModelsAndToldOnce) {
    const StoredClockCase& C = GetParam();
    Configure(C.Model, 7043000, std::string("[") + C.Section + "]\r\n" + C.Settings);
    Run();
    const auto About = BoxesAbout(Box.MsgBoxLog(), "stored DDS clock");
    ASSERT_EQ(About.size(), 1u) << testsupport::ReadFile(Box.MsgBoxLog());
    for (const std::string& Part : {std::string(C.Shown), std::string(C.Section).substr(8), std::string(C.Used) + " Hz"})
        EXPECT_NE(About[0].find(Part), std::string::npos) << Part << " in: " << About[0];
    const std::string Key = C.Key;
    const std::string Clock = Key == "DDSClock" ? Stored(C.Section, "DDSClock")
                                                : Stored(C.Section, "ClkIn") + Stored(C.Section, "CLKIn");
    EXPECT_EQ(Clock, C.Used) << testsupport::ReadFile(Box.ConfigDir() / "OrvikSDR.ini");
    // Whatever the chip was clocked at, the tuned frequency stays one of the model's range.
    const std::string Tuned = Stored(C.Section, "TunedFrequency");
    ASSERT_FALSE(Tuned.empty());
    EXPECT_GE(std::stod(Tuned), 0.0);
    EXPECT_EQ(Trace().find("held at -"), std::string::npos) << Trace();
    EXPECT_EQ(testsupport::ReadMsgBoxLog(Box.MsgBoxLog()).size(), 1u) << testsupport::ReadFile(Box.MsgBoxLog());
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, StoredClockTest,
    ::testing::Values(
        StoredClockCase{"ClkInOne", 0, "RXModel.Sat Schneider DRT1", "ClkIn=1\r\n", "of 1 Hz", "ClkIn", "360096000"},
        StoredClockCase{"ClkInThousandth", 0, "RXModel.Sat Schneider DRT1", "ClkIn=0.001\r\n", "of 0.001 Hz", "ClkIn",
                        "360096000"},
        StoredClockCase{"ClkInNegative", 0, "RXModel.Sat Schneider DRT1", "ClkIn=-360096000\r\n", "of -360096000 Hz",
                        "ClkIn", "360096000"},
        StoredClockCase{"ClkInBelowTheRange", 0, "RXModel.Sat Schneider DRT1", "ClkIn=50000000\r\n",
                        "of 50000000 Hz", "ClkIn", "360096000"},
        StoredClockCase{"ClkInNoNumber", 0, "RXModel.Sat Schneider DRT1", "ClkIn=360 MHz\r\n", "\"360 MHz\"",
                        "ClkIn", "360096000"},
        StoredClockCase{"DDSClockBeyond32Bits", 0, "RXModel.Sat Schneider DRT1", "DDSClock=3600960000\r\n",
                        "of 3600960000 Hz", "DDSClock", "360096000"},
        StoredClockCase{"DDSClockZero", 0, "RXModel.Sat Schneider DRT1", "DDSClock=0\r\n", "of 0 Hz", "DDSClock",
                        "360096000"},
        StoredClockCase{"DDSClockNegative", 0, "RXModel.Sat Schneider DRT1", "DDSClock=-360096000\r\n",
                        "of -360096000 Hz", "DDSClock", "360096000"},
        // Not the chip's own clock after creation (5 MHz): the model's.
        StoredClockCase{"DDSClockZeroOnTheAD9835", 21, "RXModel.AD9835 Single-Ended", "DDSClock=0\r\n", "of 0 Hz",
                        "ClkIn", "50000000"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// "AD9850 Single-Ended" starts on its row's 10 MHz, which needs 55 MHz from a chip that makes
// less than 50 MHz: the frequency is held at 4,999,999.9 Hz, and the window says so once.
TEST_F(HardwareTest, ADDSChipHoldingTheFrequencyAtItsTopSaysSoOnce) {
    Configure(22, 10000000);
    Run();
    const auto About = BoxesAbout(Box.MsgBoxLog(), "cannot tune");
    ASSERT_EQ(About.size(), 1u);
    for (const char* Part : {"10,000,000.0 Hz", "55,000,000.0 Hz", "AD9850", "at most 49,999,999.9 Hz", "held at 4,999,999.9 Hz"})
        EXPECT_NE(About[0].find(Part), std::string::npos) << Part << " in: " << About[0];
}

// Tuning hardware that is not there: the user learns once which device, why, and what still
// works, however often the receiver tries to reach it.
struct AbsentDevice {
    int32_t Model;
    const char* Simulate;  // the simulated devices, the absent one marked
    const char* Device;
    const char* Why;
};

class AbsentHardwareTest : public HardwareTest, public ::testing::WithParamInterface<AbsentDevice> {};

TEST_P(AbsentHardwareTest, IsToldOnce) {
    const AbsentDevice& D = GetParam();
    Box.ExtraEnv.push_back(std::string("ORVIKSDR_SIMULATE=") + D.Simulate);
    Configure(D.Model, 7043000);
    Run();
    const auto About = BoxesAbout(Box.MsgBoxLog(), "cannot reach its tuning hardware");
    ASSERT_EQ(About.size(), 1u) << testsupport::ReadFile(Box.MsgBoxLog());
    for (const char* Part : {D.Device, D.Why, "sound, the display and recording work"})
        EXPECT_NE(About[0].find(Part), std::string::npos) << Part << " in: " << About[0];
}

INSTANTIATE_TEST_SUITE_P(Models, AbsentHardwareTest,
                         ::testing::Values(AbsentDevice{2, "serial,parport:absent,ftdi,tinyscr", "/dev/parport0", "is not there"},
                                           AbsentDevice{19, "serial,parport,ftdi:absent,tinyscr", "FTDI USB adapter",
                                                        "no such adapter is plugged in"},
                                           AbsentDevice{26, "serial,parport,ftdi:absent,tinyscr", "FTDI USB adapter",
                                                        "no such adapter is plugged in"}));

// The default model's serial port that is not there, or not the user's to open (a device
// node of the group dialout), in either of the transport's modes: the user learns once, after
// the main window's load, which port, why and what still works; the transport's own words
// stay on top.
struct SerialCase {
    const char* Name;
    const char* Simulate;
    const char* Settings;  // more of section frmMain
    std::vector<const char*> Parts;
};

void PrintTo(const SerialCase& C, std::ostream* Os) { *Os << C.Name; }

class SerialPortNoticeTest : public HardwareTest, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(SerialPortNoticeTest, IsToldOnceWithItsReasonAfterTheWindowIsLoaded) {
    const SerialCase& C = GetParam();
    Box.ExtraEnv.push_back(std::string("ORVIKSDR_SIMULATE=") + C.Simulate);
    Configure(0, 7043000, C.Settings);
    Run(2500ms);
    const auto About = BoxesAbout(Box.MsgBoxLog(), "Unable to Open COM1");
    ASSERT_EQ(About.size(), 1u) << testsupport::ReadFile(Box.MsgBoxLog());
    for (const char* Part : C.Parts) EXPECT_NE(About[0].find(Part), std::string::npos) << Part << " in: " << About[0];
    for (const char* Part : {"the serial port COM1 (/dev/ttyS0)", "sound, the display and recording work",
                             "Please Set valid COM port in Configuration"})
        EXPECT_NE(About[0].find(Part), std::string::npos) << Part << " in: " << About[0];
    // Shown from the event loop once the load has ended, not from inside it.
    const std::string Log = Trace();
    const size_t Loaded = Log.find("frmMain.frm:frmMain:Form_Load:End");
    const size_t Told = Log.find("DeviceNotice: telling the user that the serial port COM1");
    ASSERT_NE(Told, std::string::npos) << Log;
    EXPECT_GT(Told, Loaded) << Log;
}

INSTANTIATE_TEST_SUITE_P(
    Ports, SerialPortNoticeTest,
    ::testing::Values(SerialCase{"Absent", "serial:absent,parport,ftdi,tinyscr", "",
                                 {"PollMode : Unable to Open COM1", "/dev/ttyS0 is not there"}},
                      SerialCase{"Denied", "serial:denied,parport,ftdi,tinyscr", "",
                                 {"PollMode : Unable to Open COM1", "no permission to open /dev/ttyS0", "group dialout"}},
                      SerialCase{"DeniedInEventMode", "serial:denied,parport,ftdi,tinyscr", "EnableShaftEncoder=True\r\n",
                                 {"OpenPort : Unable to Open COM1", "no permission to open /dev/ttyS0", "group dialout"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The interleaved samples of a 16-bit WAV file's data chunk; empty when there is none.
std::vector<int16_t> WavSamples(const fs::path& File) {
    const std::string D = testsupport::ReadFile(File);
    size_t Pos = 12;
    while (D.size() >= 12 && Pos + 8 <= D.size()) {
        uint32_t Size = 0;
        std::memcpy(&Size, D.data() + Pos + 4, 4);
        if (D.compare(Pos, 4, "data") == 0) {
            const size_t Bytes = std::min<size_t>(Size, D.size() - Pos - 8) & ~size_t{1};
            std::vector<int16_t> Out(Bytes / 2);
            std::memcpy(Out.data(), D.data() + Pos + 8, Bytes);
            return Out;
        }
        Pos += 8 + Size + (Size & 1);
    }
    return {};
}

// The TZ-4 puts its LO on the next point of its 73 kHz grid above the one asked for: tuned to
// 1007 kHz, the host asks for 1019 kHz and the radio makes 1025.390625 kHz, so the station lies
// 18.39 kHz below the LO, not the 12 kHz of the IF. A recording of that I/Q band (an AM station
// with a 1 kHz tone) must play the tone: the receive chain follows the LO the radio reports.
// The radio is chosen as a user does, with Enter in its "Select Device" window, on an X server.
TEST_F(HardwareTest, ThePluginsOwnLOIsFollowedSoTheShownStationIsHeard) {
    testsupport::XServer X(true);
    if (X.Display.empty() || !X.WindowManager) GTEST_SKIP() << "no Xvfb with a window manager";
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "no xdotool";
    constexpr int32_t Rate = 48000;
    constexpr double Offset = 1007000.0 - 1025390.625;  // Hz, the station from the radio's LO
    std::vector<int16_t> Iq(2 * 4 * Rate);
    for (size_t K = 0; K < Iq.size() / 2; ++K) {
        const double T = static_cast<double>(K) / Rate;
        const double A = 8000.0 * (1.0 + 0.5 * std::cos(2.0 * M_PI * 1000.0 * T));
        const double Phase = 2.0 * M_PI * Offset * T;
        Iq[2 * K] = static_cast<int16_t>(std::lround(A * std::sin(Phase)));      // Q
        Iq[2 * K + 1] = static_cast<int16_t>(std::lround(A * std::cos(Phase)));  // I
    }
    const fs::path Input = Box.ScratchDir() / "station.wav", Output = Box.ScratchDir() / "played.wav";
    testsupport::WriteWav16(Input, Iq, 2, Rate);
    testsupport::ScopedEnv Capture("ORVIKSDR_CAPTURE_FILE", Input.string());
    testsupport::ScopedEnv Playback("ORVIKSDR_PLAYBACK_FILE", Output.string());
    Box.AddFile(testsupport::BuildProgramDir() / "ExtIO_TZ4.so", "ExtIO_TZ4.so");
    Box.ExtraEnv = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + X.Display,
                    "ORVIKSDR_SIMULATE=serial,parport,ftdi,tinyscr,usbxpress",
                    "ORVIKSDR_USBXPRESS_SCRIPT=serials=TZ4A0001",
                    "ORVIKSDR_USBXPRESS_LOG=" + (Box.ScratchDir() / "usb.log").string()};
    Configure(32, 1007000, "AutoStartSDR=True\r\n");

    Pid = Box.Start({"trace"});
    ASSERT_GT(Pid, 0);
    const pid_t Enter = testsupport::Spawn({"/usr/bin/env", "DISPLAY=" + X.Display, "/usr/bin/xdotool", "search",
                                            "--sync", "--name", "^Select Device$", "windowactivate", "--sync",
                                            "key", "Return"},
                                           "/dev/null");
    const auto Deadline = std::chrono::steady_clock::now() + 40s;
    while (std::chrono::steady_clock::now() < Deadline && testsupport::IsRunning(Pid) &&
           Trace().find("frmMain.frm:frmMain:Form_Load:End") == std::string::npos)
        std::this_thread::sleep_for(20ms);
    testsupport::EndChild(Enter);
    ASSERT_NE(Trace().find("frmMain.frm:frmMain:Form_Load:End"), std::string::npos) << "the device was not chosen";
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(testsupport::IsRunning(Pid));
    ::kill(Pid, SIGTERM);
    EXPECT_EQ(testsupport::WaitForExit(Pid, 15s), 0);

    // The radio really sat on the grid point: its last frequency packet carries grid word 3670016.
    EXPECT_NE(testsupport::ReadFile(Box.ScratchDir() / "usb.log").find("01 00 40 E0 40 00"), std::string::npos)
        << testsupport::ReadFile(Box.ScratchDir() / "usb.log");
    EXPECT_EQ(Stored("RXModel.Quillon TZ4(EXTIO)", "TunedFrequency"), "10070000");

    const std::vector<int16_t> Played = WavSamples(Output);
    ASSERT_GT(Played.size(), static_cast<size_t>(2 * 2 * Rate)) << "less than two seconds were played";
    std::vector<float> Left;
    for (size_t K = Played.size() / 2 - Rate; K < Played.size() / 2; ++K) Left.push_back(Played[2 * K]);
    const double Tone = testsupport::PowerDbAt(Left, Rate, 1000.0);
    EXPECT_GT(Tone, 20.0 * std::log10(5000.0)) << "the station at the shown frequency is not heard";
    for (double Other : {500.0, 1500.0, 3000.0})
        EXPECT_GT(Tone - testsupport::PowerDbAt(Left, Rate, Other), 20.0) << Other << " Hz";
}

// A network rig whose port takes the connection and never answers (a hung rigctld, a wrong
// RigPort): the user is told within about two seconds, whatever the library's own time-outs
// (some versions wait a minute there).
TEST_F(HardwareTest, ASilentNetworkRigIsToldWithinAboutTwoSeconds) {
    const testsupport::LoopbackListener L = testsupport::ListenOnLoopback(8);  // the kernel takes the connections; nobody answers
    ASSERT_GT(L.Port, 0);
    const int Listener = L.Fd;
    const std::string Port = "127.0.0.1:" + std::to_string(L.Port);
    Configure(18, 7000000, "[RXModel.Hamlib]\r\nRigNo=2\r\nRigPort=" + Port + "\r\n");
    Pid = Box.Start({"trace"});
    ASSERT_GT(Pid, 0);
    const std::string Loaded = "frmMain.frm:frmMain:Form_Load:End";
    ASSERT_TRUE(testsupport::WaitFor([&] { return Trace().find(Loaded) != std::string::npos || !testsupport::IsRunning(Pid); }, 30s));
    ASSERT_NE(Trace().find(Loaded), std::string::npos) << Trace();
    const auto Begin = std::chrono::steady_clock::now();  // the rig's first step is under way
    const auto Told = [&] { return !BoxesAbout(Box.MsgBoxLog(), "The rig cannot be tuned").empty(); };
    ASSERT_TRUE(testsupport::WaitFor(Told, 90s)) << "never told";
    const auto Took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Begin);
    RecordProperty("MillisecondsUntilTold", static_cast<int>(Took.count()));
    EXPECT_LT(Took, 2s) << Took.count() << " ms";
    const auto About = BoxesAbout(Box.MsgBoxLog(), "The rig cannot be tuned");
    ASSERT_EQ(About.size(), 1u);
    EXPECT_NE(About[0].find("RigPort \"" + Port + "\": Communication timed out"), std::string::npos) << About[0];
    ::kill(Pid, SIGTERM);
    EXPECT_EQ(testsupport::WaitForExit(Pid, 15s), 0);
    Pid = -1;
    ::close(Listener);
}

// A Hamlib rig behind rigctld that goes silent (paused: connections are taken and never
// answered) or goes away while the program runs: a close still ends the program within a
// second, as it promises.
TEST_F(HardwareTest, AHamlibRigThatIsSilentOrGoneDoesNotHoldUpTheClose) {
    if (!testsupport::Rigctld::Installed()) GTEST_SKIP() << "rigctld is not installed (Debian package libhamlib-utils)";
    for (const bool Paused : {true, false}) {
        SCOPED_TRACE(Paused ? "rigctld paused" : "rigctld ended");
        testsupport::Rigctld Rig;
        ASSERT_GT(Rig.Port(), 0) << Rig.Why();
        Configure(18, 7000000,
                  "[RXModel.Hamlib]\r\nRigNo=2\r\nRigPort=127.0.0.1:" + std::to_string(Rig.Port()) + "\r\n");
        Pid = Box.Start({"trace"});
        ASSERT_GT(Pid, 0);
        ASSERT_TRUE(testsupport::WaitFor(
            [&] { return Trace().find("frmMain.frm:frmMain:Form_Load:End") != std::string::npos; }, 30s))
            << Trace();
        // The program holds the rig once it has tuned it away from the dummy rig's own frequency.
        ASSERT_TRUE(testsupport::WaitFor([&] { return Rig.Frequency().value_or(145000000) != 145000000; }, 10s))
            << "the rig was never tuned";
        if (Paused) ASSERT_TRUE(Rig.Pause());
        else Rig.Stop();
        const auto Begin = std::chrono::steady_clock::now();
        ::kill(Pid, SIGTERM);
        EXPECT_EQ(testsupport::WaitForExit(Pid, 15s), 0);
        const auto Took = std::chrono::steady_clock::now() - Begin;
        EXPECT_LT(Took, 1s) << std::chrono::duration_cast<std::chrono::milliseconds>(Took).count() << " ms";
        Pid = -1;
    }
}

}  // namespace
