// The Corvel plug-in against the simulated serial ports: record lookup, the bit stream on the
// control lines, the files in the current directory, and the tuning thread's hand-over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/SerialSim.h"
#include "platform/settings/Settings.h"
#include "plugins/corvel/Corvel.h"
#include "plugins/corvel/DataFileNotice.h"
#include "plugins/corvel/tests/LineFrames.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessProbe.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ThreadCount;
using plat::SerialSim::Line;
using corveltest::BitsOf;
using corveltest::Frames;

// Record n of the test data file holds n in 33 hexadecimal digits.
std::string RecordText(int64_t N) {
    // 33 digits, CR, LF and the terminator take 36 characters. Record 6862 is 0x1ACE, so its text
    // ends in "1ACE": byte 14 is 0x01, byte 15 is 0xAC and the nibble is 0xE.
    char Text[40];
    std::snprintf(Text, sizeof Text, "%033llX\r\n", static_cast<long long>(N));
    return Text;
}

// Goes through DecodeRecord itself, so the frame tests check lookup and sending; decoding has its
// own test with literal bytes.
std::vector<bool> BitsOfRecord(int64_t N) {
    const corvel::TunerData D = corvel::DecodeRecord(RecordText(N));
    return BitsOf({D.Bytes.begin(), D.Bytes.end()}, D.Nibble);
}

// A program folder made current, with a complete data file and the simulated ports.
class Corvel : public testing::Test {
protected:
    // PreviousCwd is taken before the body moves into Folder, so the destructor can go back.
    Corvel() : PreviousCwd(fs::current_path()) {
        plat::ReloadSettings();
        plat::SerialSim::Reset();
        fs::current_path(Folder.Path());
        // Records 0 to 29850, the last being 30000 - 150, the highest the clamp allows.
        WriteDataFile(29851);
        // A first thread of the process may bring a helper of the tools along (ThreadSanitizer's).
        std::thread([] {}).join();
        Baseline = ThreadCount();
    }
    ~Corvel() override {
        // The thread opens its files by relative name, so it must have ended before the current
        // directory changes.
        Tuner.CloseHW();
        std::error_code Ec;
        // Leaves Folder before that member is destroyed. The error code form does not throw, which
        // matters in a destructor.
        fs::current_path(PreviousCwd, Ec);
        plat::SerialSim::Reset();
        plat::ReloadSettings();
    }

    void WriteDataFile(int64_t Records) const {
        // Opening truncates, so a smaller count shortens the file and 0 leaves it empty.
        std::ofstream Out(Folder / "fqdata.dat", std::ios::binary);
        for (int64_t N = 0; N < Records; ++N) Out << RecordText(N);
    }
    // The temporary stream closes at the end of the statement, so the text is written out before a
    // run reads it.
    void WriteConfig(const std::string& Text) const { std::ofstream(Folder / "config.ini", std::ios::binary) << Text; }

    std::vector<std::vector<bool>> FramesOn(const char* Device = "/dev/ttyS0") const {
        return Frames(plat::SerialSim::LineChanges(Device));
    }
    bool WaitIdle() const {
        // Polls for about ten seconds at least, then reports whether the thread ended, so a stuck
        // run fails the test instead of hanging it.
        for (int I = 0; I < 2000 && Tuner.TuningActive(); ++I) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !Tuner.TuningActive();
    }

    testsupport::TempDir Folder{"orvik-corvel"};
    testsupport::ScopedEnv Config{"ORVIKSDR_CONFIG_DIR", (Folder / "settings").string()};
    fs::path PreviousCwd;
    size_t Baseline = 0;
    // The notices of the tuning thread, read once it is idle.
    std::mutex ToldLock;
    std::vector<std::string> Told;
    size_t Notices() {
        std::lock_guard Guard(ToldLock);
        return Told.size();
    }
    // Declared last and so destroyed first, while the lock and the list its notice uses still
    // exist.
    corvel::CorvelTuner Tuner{[this](const std::string& Text) {
        std::lock_guard Guard(ToldLock);
        Told.push_back(Text);
    }};
};

struct LineCase {
    int32_t Lo;
    int64_t Record;
};

TEST(CorvelRecords, EachLoFindsTheRecordTwelveKilohertzAboveWithinTheClamp) {
    // The pairs sit on the edges. 138999 gives 150999 Hz, still 150 kHz and record 0, while 139000
    // gives 151 kHz and record 1. 29988000 reaches 30000 kHz exactly, and everything above stays
    // on record 29850.
    const LineCase Cases[] = {
        {7000000, 6862},   {137999, 0},       {0, 0},           {-5, 0},     {INT32_MIN, 0},         {138999, 0},
        {139000, 1},       {29988000, 29850}, {29988999, 29850}, {40000000, 29850}, {INT32_MAX, 29850},
    };
    // The literal 35 makes a change to RecordLength show up here.
    for (const LineCase& C : Cases) EXPECT_EQ(corvel::RecordOffset(C.Lo), C.Record * 35) << C.Lo;
    EXPECT_EQ(corvel::RecordOffset(7000000), 240170);
    EXPECT_EQ(corvel::LineFrequency(7000000), 7012000);
    EXPECT_EQ(corvel::LineFrequency(INT32_MAX), 30000000);
    EXPECT_EQ(corvel::LineFrequency(INT32_MIN), 150000);
}

TEST(CorvelRecords, RecordsDecodePairByPairWithShortAndGarbledOnesReadAsFarAsTheyGo) {
    // 32 digits for the pairs, in both letter cases, then 5 as the single last digit.
    corvel::TunerData D = corvel::DecodeRecord("0123456789ABCDEF0123456789abcdef5\r\n");
    const std::vector<uint8_t> Twice = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                        0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(std::vector<uint8_t>(D.Bytes.begin(), D.Bytes.end()), Twice);
    EXPECT_EQ(D.Nibble, 5);
    const std::vector<bool> Bits = BitsOf(Twice, 5);
    // 16 bytes of 8 bits and one nibble of 4.
    EXPECT_EQ(Bits.size(), 132U);
    // 0x01 has its set bit at the end, which fixes the order as highest bit first.
    EXPECT_EQ(std::vector<bool>(Bits.begin(), Bits.begin() + 8), (std::vector<bool>{0, 0, 0, 0, 0, 0, 0, 1}));

    // "A" then the line end: that pair gives 0A, the pairs past the end 00, the last digit 0.
    D = corvel::DecodeRecord("12A\r\n");
    EXPECT_EQ(D.Bytes[0], 0x12);
    EXPECT_EQ(D.Bytes[1], 0x0A);
    for (size_t I = 2; I < 16; ++I) EXPECT_EQ(D.Bytes[I], 0) << I;
    EXPECT_EQ(D.Nibble, 0);
    // A pair whose first character is no digit gives 0.
    EXPECT_EQ(corvel::DecodeRecord("G1").Bytes[0], 0);

    const std::pair<const char*, uint32_t> Hex[] = {{"0x1F", 0x1F}, {"0X1f", 0x1F}, {"1F", 0x1F}, {"0x", 0}, {"", 0},
                                                     {"zz", 0},      {"0xA\r", 0xA}, {"7g", 7}};
    for (const auto& [Text, Value] : Hex) EXPECT_EQ(corvel::ParseHex(Text), Value) << Text;
}

TEST_F(Corvel, OneRunSendsTheRecordAsA549ChangeFrameAfterSettingUpThePort) {
    // Sets 150000 Hz without starting a thread, so no frame for that LO appears below.
    Tuner.InitHW();
    Tuner.SetHWLO(7000000);
    ASSERT_TRUE(WaitIdle());
    const auto Changes = plat::SerialSim::LineChanges("/dev/ttyS0");
    // Two runs, each: the mode's DTR and RTS low, then the frame.
    ASSERT_EQ(Changes.size(), 2U * (2 + corvel::FrameLineChanges));
    EXPECT_EQ(Changes[0].Which, Line::DTR);
    EXPECT_FALSE(Changes[0].Level);
    EXPECT_EQ(Changes[1].Which, Line::RTS);
    EXPECT_FALSE(Changes[1].Level);
    const auto Mode = plat::SerialSim::Mode("/dev/ttyS0");
    ASSERT_TRUE(Mode.has_value());
    EXPECT_EQ(Mode->BaudRate, 1200);
    EXPECT_EQ(Mode->Parity, 'N');
    EXPECT_EQ(Mode->DataBits, 8);
    EXPECT_EQ(Mode->StopBits, 1);
    EXPECT_FALSE(Mode->RtsCtsFlow || Mode->XonXoff);
    // Both runs are for the one LO: the first catches up with it and the second is the closing
    // run.
    EXPECT_EQ(FramesOn(), (std::vector<std::vector<bool>>{BitsOfRecord(6862), BitsOfRecord(6862)}));
    EXPECT_FALSE(plat::SerialSim::IsOpen("/dev/ttyS0"));
}

TEST_F(Corvel, ConfigFileChoosesThePortByItsFirstCharacter) {
    const struct {
        std::optional<std::string> Text;
        // "12" uses just its first character, and " 2" opens nothing because that character is a
        // space. A missing file means COM1, while an empty one chooses no port.
        const char* Device;  // null: no port opens
    } Cases[] = {
        {"4", "/dev/ttyS3"}, {"12", "/dev/ttyS0"}, {"3\r\n", "/dev/ttyS2"}, {"0", nullptr}, {"7", nullptr},
        {"A", nullptr},      {"", nullptr},        {" 2", nullptr},         {std::nullopt, "/dev/ttyS0"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text.value_or("(no file)"));
        plat::SerialSim::Reset();
        std::error_code Ec;
        fs::remove(Folder / "config.ini", Ec);
        if (C.Text) WriteConfig(*C.Text);
        // Called directly on the test's thread, so each case is exactly one run: 2 + 549 changes
        // on the chosen port.
        Tuner.ProgramTuner();
        // Ports map to device numbers one lower, 4 to ttyS3, so ttyS6 is where a 7 would show up
        // if it were let through.
        for (const char* Device : {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3", "/dev/ttyS4", "/dev/ttyS6"}) {
            const size_t Expected = C.Device && std::string(C.Device) == Device ? 2 + corvel::FrameLineChanges : 0;
            EXPECT_EQ(plat::SerialSim::LineChanges(Device).size(), Expected) << Device;
        }
    }
}

// Each file that leaves the tuner unset is named in the notice with its reason; the run sends
// nothing and never waits on a file that is not a regular one.
TEST_F(Corvel, BadFilesSendNothingAndTheNoticeNamesTheFileAndWhy) {
    const std::string Data = (Folder / "fqdata.dat").string(), ConfigFile = (Folder / "config.ini").string();
    const std::string Opening = corvel::DataFileMissingText;
    // Each Spoil damages one thing in a folder that the loop has just put right, so the notice
    // holds one reason. For the short file, 100 records of 35 bytes are 3500, well before byte
    // 240170.
    const struct {
        const char* Name;
        std::function<void()> Spoil;
        std::string Notice;
    } Cases[] = {
        {"no data file", [&] { fs::remove(Data); }, Opening + "\n" + Data + ": No such file or directory"},
        {"data file is a folder", [&] { fs::remove(Data), fs::create_directory(Data); },
         Opening + "\n" + Data + ": is a folder, not a file"},
        {"data file is a FIFO", [&] { fs::remove(Data), ::mkfifo(Data.c_str(), 0600); },
         Opening + "\n" + Data + ": is not a regular file"},
        {"empty data file", [&] { WriteDataFile(0); },
         Data + " holds 0 bytes and ends before the record of 7012 kHz at byte 240170: the tuner was not set to 7000000 Hz"},
        {"short data file", [&] { WriteDataFile(100); },
         Data + " holds 3500 bytes and ends before the record of 7012 kHz at byte 240170: the tuner was not set to 7000000 Hz"},
        {"config names port 7", [&] { WriteConfig("7"); }, ConfigFile + " starts with \"7\", not a COM port number from 1 to 4"},
        {"config starts with a letter", [&] { WriteConfig("COM1"); },
         ConfigFile + " starts with \"C\", not a COM port number from 1 to 4"},
        {"empty config", [&] { WriteConfig(""); },
         ConfigFile + " is empty: no COM port chosen (its first character is the port number, 1 to 4)"},
        {"config is a FIFO", [&] { ::mkfifo(ConfigFile.c_str(), 0600); }, ConfigFile + " is not a regular file: no COM port chosen"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::error_code Ec;
        // remove_all, because an earlier case may have left a folder under the data file's name.
        fs::remove_all(Data, Ec);
        fs::remove(ConfigFile, Ec);
        WriteDataFile(29851);
        C.Spoil();
        plat::SerialSim::Reset();
        {
            std::lock_guard Guard(ToldLock);
            Told.clear();
        }
        // The LO is the same in every case. The first case takes two runs and the later ones a
        // single run, as a failed run also counts as done.
        Tuner.SetHWLO(7000000);
        ASSERT_TRUE(WaitIdle()) << "the run waits on the file";
        EXPECT_TRUE(FramesOn().empty());
        std::lock_guard Guard(ToldLock);
        ASSERT_FALSE(Told.empty());
        // Only the last notice is compared, since two runs give the same text twice.
        EXPECT_EQ(Told.back(), C.Notice);
    }
    // Good files again: a frame and no notice.
    std::error_code Ec;
    fs::remove_all(Data, Ec);
    fs::remove(ConfigFile, Ec);
    WriteDataFile(29851);
    Told.clear();
    // A different LO from the failed runs, hence two frames.
    Tuner.SetHWLO(7100000);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(FramesOn().size(), 2U);
    EXPECT_EQ(Notices(), 0U);
}

TEST_F(Corvel, MissingShortOrUnopenableInputsSendNothingAndLeaveNoThread) {
    // A data file that ends before the record: nothing sent.
    WriteDataFile(100);
    Tuner.SetHWLO(7000000);
    ASSERT_TRUE(WaitIdle());
    // The port is opened even when the record is missing. Two runs with at most two setup changes
    // each give the limit of 4.
    EXPECT_TRUE(plat::SerialSim::LineChanges("/dev/ttyS0").size() <= 4U);
    EXPECT_TRUE(FramesOn().empty());

    // A port held by someone else.
    WriteDataFile(29851);
    plat::SerialSim::Reset();
    plat::SerialSim::SetBusy("/dev/ttyS0", true);
    Tuner.SetHWLO(7100000);
    ASSERT_TRUE(WaitIdle());
    // A busy port does not open, so not even the setup changes appear.
    EXPECT_TRUE(plat::SerialSim::LineChanges("/dev/ttyS0").empty());
    plat::SerialSim::SetBusy("/dev/ttyS0", false);

    // No data file: one notice per run, no frame; the port is still opened and closed.
    fs::remove(Folder / "fqdata.dat");
    const size_t Before = Notices();
    // Runs on the test's thread, which is allowed because the tuning thread is idle. One direct
    // call makes exactly one notice.
    Tuner.ProgramTuner();
    EXPECT_EQ(Notices(), Before + 1);
    EXPECT_TRUE(FramesOn().empty());
    EXPECT_FALSE(plat::SerialSim::IsOpen("/dev/ttyS0"));
    Tuner.CloseHW();
    EXPECT_EQ(ThreadCount(), Baseline);
}

TEST_F(Corvel, LoIsKeptAsAskedForAndTheFirstInitSetsTheStart) {
    EXPECT_EQ(Tuner.GetHWLO(), 0);
    Tuner.InitHW();
    EXPECT_EQ(Tuner.GetHWLO(), 150000);
    Tuner.SetHWLO(7000000);
    Tuner.InitHW();
    EXPECT_EQ(Tuner.GetHWLO(), 7000000);
    Tuner.SetHWLO(-3);
    // The negative LO is returned as given; the clamp applies only to the line frequency worked
    // out from it.
    EXPECT_EQ(Tuner.GetHWLO(), -3);
}

TEST_F(Corvel, ANewLoCostsTwoFramesAndTheLastRunsLoOne) {
    Tuner.SetHWLO(7000000);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(FramesOn().size(), 2U);
    plat::SerialSim::Reset();
    // LastRunLo_ already equals this LO, so the catch-up loop is skipped and just the closing run
    // sends a frame.
    Tuner.SetHWLO(7000000);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(FramesOn(), (std::vector<std::vector<bool>>{BitsOfRecord(6862)}));
    // The ended thread is released at the latest by CloseHW.
    Tuner.CloseHW();
    EXPECT_EQ(ThreadCount(), Baseline);
}

TEST_F(Corvel, ValuesArrivingDuringARunMergeIntoTheLatest) {
    // The first run stops in mid-frame.
    plat::SerialSim::HoldAtLineChange("/dev/ttyS0", 100);
    EXPECT_EQ(Tuner.SetHWLO(1000000), 0);
    ASSERT_TRUE(plat::SerialSim::WaitUntilHeld("/dev/ttyS0", 10));
    // SetHWLO returns while the line is held.
    EXPECT_EQ(Tuner.SetHWLO(2000000), 0);
    EXPECT_EQ(Tuner.SetHWLO(3000000), 0);
    // Three calls share one thread: the later two find it active and only store their LO.
    EXPECT_EQ(ThreadCount(), Baseline + 1);
    EXPECT_TRUE(Tuner.TuningActive());
    plat::SerialSim::Release("/dev/ttyS0");
    ASSERT_TRUE(WaitIdle());
    // Records 862 and 2862. 2000000 Hz gets no frame, because it is overwritten before the next
    // run reads the LO.
    const int64_t First = (1012000 / 1000) - 150, Last = (3012000 / 1000) - 150;
    // The held run finishes with its old LO, one run catches up with the latest, and the closing
    // run repeats it.
    EXPECT_EQ(FramesOn(), (std::vector<std::vector<bool>>{BitsOfRecord(First), BitsOfRecord(Last), BitsOfRecord(Last)}));
}

TEST_F(Corvel, CloseDuringARunReturnsAfterThatFramesLatchWithNoThreadLeft) {
    plat::SerialSim::HoldAtLineChange("/dev/ttyS0", 100);
    Tuner.SetHWLO(7000000);
    ASSERT_TRUE(plat::SerialSim::WaitUntilHeld("/dev/ttyS0", 10));
    // CloseHW blocks while the line is held, so it needs another thread for this one to release
    // the line.
    auto Closing = std::async(std::launch::async, [this] { Tuner.CloseHW(); });
    // Still waiting after 50 ms shows that the close does not abandon a frame halfway.
    EXPECT_EQ(Closing.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    plat::SerialSim::Release("/dev/ttyS0");
    ASSERT_EQ(Closing.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto Changes = plat::SerialSim::LineChanges("/dev/ttyS0");
    ASSERT_GE(Changes.size(), 2U);
    // A frame ends with DTR going high and then low, so the last change but one is the latch.
    EXPECT_EQ(Changes[Changes.size() - 2].Which, Line::DTR);
    EXPECT_TRUE(Changes[Changes.size() - 2].Level);
    // The stop flag suppresses the closing run that would otherwise send a second frame.
    EXPECT_EQ(FramesOn().size(), 1U);
    EXPECT_FALSE(Tuner.TuningActive());
    EXPECT_EQ(ThreadCount(), Baseline);
    // No closed state: the next LO starts a thread again.
    Tuner.SetHWLO(7000000);
    ASSERT_TRUE(WaitIdle());
    // The log was not reset: one frame from before the close and one now, since the finished run
    // had already recorded this LO.
    EXPECT_EQ(FramesOn().size(), 2U);
}

TEST_F(Corvel, CloseWithNoThreadReturnsAtOnce) {
    Tuner.CloseHW();
    // The second call finds nothing to join and must return as well.
    Tuner.CloseHW();
    EXPECT_EQ(ThreadCount(), Baseline);
}

// The notice is shown on the GUI thread, once at a time, and goes with its object.
TEST(CorvelNotice, PostedNoticesShowOneBoxThatGoesWithTheObject) {
    auto Notice = std::make_unique<corvel::DataFileNotice>();
    std::thread([&] {
        Notice->Post("first");
        Notice->Post("second");
    }).join();
    // Posting only queues the call, so no box exists until this thread handles its events.
    EXPECT_EQ(Notice->Box(), nullptr);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_NE(Notice->Box(), nullptr);
    EXPECT_TRUE(Notice->Box()->isVisible());
    // The second notice found the box open and replaced its text.
    EXPECT_EQ(Notice->Box()->text(), QStringLiteral("second"));
    int Boxes = 0;
    for (QWidget* W : QApplication::topLevelWidgets()) Boxes += qobject_cast<QMessageBox*>(W) != nullptr && W->isVisible();
    EXPECT_EQ(Boxes, 1);
    // A notice still queued is dropped with the object.
    Notice->Post("third");
    // Destroying the object removes its queued call and deletes the open box, so the count below
    // includes hidden boxes and must still be 0.
    Notice.reset();
    QCoreApplication::processEvents();
    Boxes = 0;
    for (QWidget* W : QApplication::topLevelWidgets()) Boxes += qobject_cast<QMessageBox*>(W) != nullptr;
    EXPECT_EQ(Boxes, 0);
}

}  // namespace
