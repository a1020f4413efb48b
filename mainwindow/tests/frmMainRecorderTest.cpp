// The recorder strip of the main window: its buttons through a recording, a replay, a save,
// a loaded file and its track list; its error window; and the unload finishing a recording.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "mainwindow/tests/MainWindowFixture.h"
#include "platform/process/AppPaths.h"
#include "platform/ui/CommonDialogs.h"
#include "recorder/clsWavFile.h"
#include "recorder/frmRecordFileError.h"
#include "tests/support/WavFile.h"
#include "tests/support/WindowPicture.h"

namespace {

namespace fs = std::filesystem;
constexpr int32_t Block = 2048;

class RecorderStripTest : public StartedProgramFixture {
protected:
    void SetUp() override {
        StartedProgramFixture::SetUp();
        frmRecordFileError::Responder = [this](const std::string& M) { Errors.push_back(M); };
        ui::SetFileDialogResponder([this](const ui::FileDialogRequest&) {
            ui::FileDialogResult R;
            if (!Answer.empty()) {
                R.Accepted = true;
                R.Files = {Answer};
            }
            return R;
        });
        ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
            Boxes.push_back(R.Prompt);
            return CloseAnswer;
        });
        Open();
    }
    void TearDown() override {
        if (Main.IsLoaded() && ReceiverRunning) Main.optPwr()->Item(1).SetValue(true);
        clsWavFile::WriteHook = nullptr;
        frmRecordFileError::Responder = nullptr;
        ui::SetFileDialogResponder(nullptr);
        StartedProgramFixture::TearDown();
    }
    clsWavFile& W() { return *Main.Recorder(); }
    std::string Enabled() {
        std::string S;
        for (int I = 0; I < 10; ++I) S += K().cmdWavCtls.Item(I).Enabled() ? '1' : '0';
        return S;
    }
    void Press(int Index) { Main.cmdWavCtls_Click(Index); }
    void Feed(int Blocks) {
        std::vector<int16_t> B(Block);
        for (int N = 0; N < Blocks; ++N) {
            for (int32_t I = 0; I < Block; ++I) B[static_cast<size_t>(I)] = static_cast<int16_t>((Fed + I) % 30011);
            if (W().AddSamples(B, Block) == 0) Fed += Block;
            Main.tmrRecorderWrite_Timer();
        }
    }
    fs::path Temp() const { return fs::path(SaveRecordingsPath) / "~OrvikWAV.TMP"; }

    std::vector<std::string> Errors;
    std::string Answer;
    int CloseAnswer = ui::vbYes;
    int64_t Fed = 0;
};

TEST_F(RecorderStripTest, ButtonsFollowRecordReplaySaveAndClose) {
    const struct {
        int Press;
        const char* Enabled;
        int32_t Mode;
    } Steps[] = {
        {-1, "1000000100", 0},
        {0, "0111000011", 1},   // Record
        {2, "0111000011", 3},   // Pause
        {0, "0111000011", 1},   // Record resumes
        {1, "0111000011", 5},   // Play replays the recording
        {3, "1111000011", 4},   // Stop
        {0, "0111000011", 1},   // Record again
        {8, "1111111101", 4},   // Save
        {9, "1000000100", 0},   // Close
    };
    Answer = (Home.Path() / "strip.wav").string();
    for (const auto& S : Steps) {
        SCOPED_TRACE(S.Press);
        if (S.Press >= 0) Press(S.Press);
        EXPECT_EQ(Enabled(), S.Enabled);
        EXPECT_EQ(W().PlayerMode(), S.Mode);
        if (S.Press == 0) Feed(40);
        if (S.Press == 1) {
            EXPECT_TRUE(ReceiverRunning);
            EXPECT_EQ(K().optRecordSampleRate.Item(0).Value(), true);
        }
        if (S.Press == 3) {
            EXPECT_TRUE(ReceiverRunning) << "Stop while replaying leaves the power on";
            Main.optPwr()->Item(1).SetValue(true);  // no live blocks in the recording from here on
        }
    }
    EXPECT_TRUE(Errors.empty());
    ASSERT_TRUE(fs::exists(Answer));
    EXPECT_FALSE(fs::exists(Temp()));
    // Record, resume and record again all went into the one file, none of it lost.
    const std::string F = testsupport::ReadFile(Answer);
    uint32_t Bytes = 0;
    std::memcpy(&Bytes, F.data() + 40, 4);
    EXPECT_EQ(Bytes, static_cast<uint32_t>(2 * Fed));
}

TEST_F(RecorderStripTest, TheRateIsChosenWhileNoRecordingIsOpenAndHeldWhileOneIs) {
    const char* PerHour[] = {"330", "165", "82", "41", "21"};
    for (int I = 4; I >= 0; --I) {
        K().optRecordSampleRate.Item(I).SetValue(true);
        EXPECT_EQ(K().lblRecordMBytesPerHr.Caption(), PerHour[I]);
        EXPECT_EQ(W().Decimator(), 1 << I);
    }
    K().optRecordSampleRate.Item(2).SetValue(true);
    Press(0);
    K().optRecordSampleRate.Item(4).SetValue(true);
    EXPECT_TRUE(K().optRecordSampleRate.Item(2).Value());
    EXPECT_EQ(K().lblRecordMBytesPerHr.Caption(), "82");
    EXPECT_EQ(W().Decimator(), 4);
    EXPECT_EQ(K().optRecordSampleRate.Item(0).ForeColor(), 0x00C0C000u);
}

TEST_F(RecorderStripTest, AFileLoadedShowsItsTracksAndTheButtonsMoveThroughThem) {
    // A recording with three tracks, one on 14,230,500 Hz.
    {
        clsWavFile R;
        R.TempFileName = (Home.Path() / "three.wav").string();
        int32_t Freq[] = {142305000, 70000000, 100000000};
        R.TunedFrequency = [&] { return Freq[0]; };
        ASSERT_EQ(R.OpenRecording(), 0);
        std::vector<int16_t> B(Block, 5);
        for (int T = 0; T < 3; ++T) {
            if (T > 0) R.NewLogRecord(Freq[T]);
            for (int N = 0; N < 40; ++N) {
                R.AddSamples(B, Block);
                if (R.BufferFull()) R.WriteToDisk();
            }
        }
        ASSERT_EQ(R.CloseRecording(), 0);
    }
    Answer = (Home.Path() / "three.wav").string();
    Press(7);
    EXPECT_EQ(Enabled(), "1111111101");
    EXPECT_EQ(K().txtRecordFileName.Text(), "three.wav");
    EXPECT_TRUE(K().picRecorderTrackList.Visible());
    EXPECT_EQ(K().txtRecordingLogHeaders.Text(), " F(KHz)   Date      Time   Duration");
    ASSERT_EQ(K().lstRecordingLogs.ListCount(), 3);
    EXPECT_EQ(K().lstRecordingLogs.List(0).substr(0, 7), " 14230 ");
    EXPECT_EQ(K().lstRecordingLogs.List(0).substr(27), "00:00:02");
    EXPECT_EQ(K().lstRecordingLogs.ListIndex(), 0);

    Press(1);
    EXPECT_EQ(Enabled(), "0111111101");
    EXPECT_EQ(W().PlayerMode(), clsWavFile::ModePlaying);
    const struct {
        int Press, Row;
    } Moves[] = {{4, 1}, {4, 2}, {4, 0}, {5, 2}, {5, 1}};
    for (const auto& M : Moves) {
        Press(M.Press);
        EXPECT_EQ(K().lstRecordingLogs.ListIndex(), M.Row);
    }
    // Playback moving into track 3 moves the selection, without a jump.
    W().NumSamples = 777;
    Main.Controls()->lstRecordingLogs.SetListIndex(0);
    W().NumSamples = 777;
    W().DiskRead(TrackLog[2].Start + 10);
    EXPECT_EQ(K().lstRecordingLogs.ListIndex(), 2);
    EXPECT_EQ(W().NumSamples, 777);
    EXPECT_TRUE(testsupport::SaveWindowPicture(Main.Widget(), testsupport::ScreenshotDir() / "main-recorder-tracks.png"));

    Press(3);  // Stop while a file plays: the power goes off
    EXPECT_FALSE(ReceiverRunning);
    EXPECT_EQ(Enabled(), "1111111111");
}

TEST_F(RecorderStripTest, AnEmptyTrackListAndAFileThatCannotPlay) {
    std::vector<int16_t> S(5000, 3);
    testsupport::WriteWav16(Home.Path() / "plain.wav", S, 1, 44100);
    Answer = (Home.Path() / "plain.wav").string();
    Press(7);
    EXPECT_EQ(K().txtRecordingLogHeaders.Text(), "No Track Information Found");
    EXPECT_EQ(K().lstRecordingLogs.ListCount(), 0);
    for (int I = 0; I < 5; ++I) EXPECT_FALSE(K().optRecordSampleRate.Item(I).Value() && I != 0) << I;
    Press(5);  // Previous on an empty list: nothing
    Press(4);  // Next: from the first sample again
    EXPECT_EQ(W().NumSamples, 0);

    testsupport::WriteWav16(Home.Path() / "stereo.wav", S, 2, 48000);
    Answer = (Home.Path() / "stereo.wav").string();
    Boxes.clear();
    Press(7);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].find("stereo.wav"), std::string::npos);
    EXPECT_NE(Boxes[0].find("channels"), std::string::npos);
    EXPECT_EQ(W().PlayerMode(), clsWavFile::ModeClosed);
}

// The message says why, for each way the recordings folder can be wrong.
TEST_F(RecorderStripTest, AnUncreatableTemporaryFileIsReportedWithItsReasonAndChangesNoButton) {
    testsupport::WriteFile(Home.Path() / "plain", "x");
    const struct {
        std::string Folder;
        int Errno;
    } Cases[] = {{(Home.Path() / "gone").string(), ENOENT},
                 {(Home.Path() / "plain").string(), ENOTDIR},
                 {(Home.Path() / std::string(300, 'd')).string(), ENAMETOOLONG}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Errno);
        Errors.clear();
        SaveRecordingsPath = C.Folder;
        Press(0);
        ASSERT_EQ(Errors.size(), 1u);
        EXPECT_EQ(Errors[0], "Unable to Create Temporary File " + SaveRecordingsPath + "/~OrvikWAV.TMP\r\n" +
                                 std::strerror(C.Errno));
        EXPECT_EQ(Enabled(), "1000000100");
        EXPECT_EQ(W().PlayerMode(), 0);
    }
    SaveRecordingsPath = plat::DataDir().string();
}

TEST_F(RecorderStripTest, AWriteErrorStopsTheRecordingAndIsShownAtOnce) {
    Press(0);
    clsWavFile::WriteHook = [](int, const void*, size_t, int64_t) -> long {
        errno = ENOSPC;
        return -1;
    };
    Feed(64);
    clsWavFile::WriteHook = nullptr;
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find(Temp().string()), std::string::npos);
    EXPECT_NE(Errors[0].find(std::strerror(ENOSPC)), std::string::npos);
    EXPECT_EQ(W().PlayerMode(), clsWavFile::ModeStopped);
    EXPECT_EQ(Enabled(), "1111000011");

    // The error window itself.
    frmRecordFileError::Responder = nullptr;
    frmRecordFileError::Report(Errors[0]);
    frmRecordFileError& E = frmRecordFileError::Instance();
    EXPECT_TRUE(E.Visible());
    EXPECT_EQ(E.txtMessage()->Caption(), Errors[0]);
    EXPECT_TRUE(testsupport::SaveWindowPicture(E.Widget(), testsupport::ScreenshotDir() / "record-file-error.png"));
    Press(9);  // the strip waits for the window
    EXPECT_EQ(W().PlayerMode(), clsWavFile::ModeStopped);
    E.OKButton()->OnClick();
    EXPECT_FALSE(E.IsLoaded());
}

TEST_F(RecorderStripTest, CloseAnsweredNoDiscardsAndTheUnloadFinishesARecording) {
    Press(0);
    Feed(10);
    CloseAnswer = ui::vbNo;
    Press(9);
    EXPECT_EQ(Enabled(), "1000000100");
    EXPECT_FALSE(fs::exists(Temp())) << "a later start would keep it as a recovered recording";
    Boxes.clear();
    Press(9);  // nothing is left to ask about
    EXPECT_TRUE(Boxes.empty());
    Press(0);  // the discarded recording is replaced without a word
    EXPECT_TRUE(W().RecoveredFileName().empty());
    Fed = 0;
    Feed(74);
    Main.Unload();
    const std::string F = testsupport::ReadFile(Temp());
    uint32_t Bytes = 0;
    std::memcpy(&Bytes, F.data() + 40, 4);
    EXPECT_EQ(Bytes, 74u * Block * 2);
    EXPECT_EQ(F.substr(44 + Bytes, 5), "Orvik");
}

// Blocks keep coming while the Close question waits; the saved recording holds what there was
// when it was asked.
TEST_F(RecorderStripTest, TheCloseQuestionStopsTheRecordingWhileItWaits) {
    Press(0);
    Feed(10);
    Answer = (Home.Path() / "asked.wav").string();
    ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
        Boxes.push_back(R.Prompt);
        Feed(20);
        return static_cast<int>(ui::vbYes);
    });
    Press(9);
    ASSERT_EQ(Boxes.size(), 1u);
    const std::string F = testsupport::ReadFile(Answer);
    uint32_t Bytes = 0;
    std::memcpy(&Bytes, F.data() + 40, 4);
    EXPECT_EQ(Bytes, 10u * Block * 2);
    EXPECT_EQ(Enabled(), "1000000100");
}

// Loading a 44.1 kHz file leaves the recording rate alone: the next recording's header and its
// elapsed time are those of the samples it writes.
TEST_F(RecorderStripTest, ARecordingAfterAnOddRateFileStatesTheRateItIsWrittenAt) {
    testsupport::WriteWav16(Home.Path() / "cd.wav", std::vector<int16_t>(44100, 1), 1, 44100);
    Answer = (Home.Path() / "cd.wav").string();
    Press(7);
    EXPECT_EQ(W().WavSamplingRate, 44100);
    Press(9);
    Press(0);
    Feed(22);  // 0.94 s at 48 kHz, 1.02 s if taken as 44.1 kHz
    EXPECT_EQ(K().lblRecordTime.Caption(), "00:00:00");
    Answer = (Home.Path() / "rec.wav").string();
    Press(8);
    const std::string F = testsupport::ReadFile(Answer);
    uint32_t Rate = 0;
    std::memcpy(&Rate, F.data() + 24, 4);
    EXPECT_EQ(Rate, 48000u);
}

// "Size (KB)" shows the kilobytes of samples the recording holds, at each rate.
TEST_F(RecorderStripTest, TheSizeLabelShowsKilobytes) {
    const struct {
        int Rate;  // the rate option: the decimator is 2 to its power
        const char* Kilobytes;
    } Cases[] = {{0, "164"}, {2, "41"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Rate);
        K().optRecordSampleRate.Item(C.Rate).SetValue(true);
        Fed = 0;
        Press(0);
        Feed(41);  // 83,968 samples in; the file keeps one in each decimator's worth, two bytes each
        EXPECT_EQ(K().lblRecordSize.Caption(), C.Kilobytes);
        Answer = (Home.Path() / ("size" + std::to_string(C.Rate) + ".wav")).string();
        Press(8);
        const std::string F = testsupport::ReadFile(Answer);
        ASSERT_GE(F.size(), 44u);
        uint32_t Bytes = 0;
        std::memcpy(&Bytes, F.data() + 40, 4);
        EXPECT_EQ(std::to_string(Bytes / 1024), C.Kilobytes) << "the file holds " << Bytes << " bytes";
        Press(9);
    }
    EXPECT_TRUE(Errors.empty());
}

// The file-name box names the file the strip's messages speak of once the user leaves it.
TEST_F(RecorderStripTest, LeavingTheFileNameBoxSetsTheRecordFileName) {
    K().txtRecordFileName.SetText("take1.wav");
    W().RecordFileName.clear();
    ASSERT_TRUE(K().txtRecordFileName.OnLostFocus);
    K().txtRecordFileName.OnLostFocus();
    std::error_code Ec;  // an earlier test may have removed the working folder
    EXPECT_EQ(W().RecordFileName, fs::current_path(Ec).string() + "/take1.wav");
    W().RecordFileName = "/data/old/take0.wav";
    K().txtRecordFileName.SetText("take2.wav");
    K().txtRecordFileName.OnLostFocus();
    EXPECT_EQ(W().RecordFileName, "/data/old/take2.wav");
}

TEST(SecondsToHMS, CountsHoursPast24) {
    const struct {
        double Seconds;
        const char* Text;
    } Cases[] = {{0, "00:00:00"}, {59.9, "00:00:59"}, {3661, "01:01:01"}, {90000, "25:00:00"}, {360000.5, "100:00:00"}};
    for (const auto& C : Cases) EXPECT_EQ(frmMain::SecondsToHMS(C.Seconds), C.Text) << C.Seconds;
}

}  // namespace
