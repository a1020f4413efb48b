// The recorder and player with real files: what a recording writes, what survives Save, Close,
// exit, a full disk and a crash, and what playback hands to the receive chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "frame/clsComDlg.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "platform/settings/Settings.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/MsgBox.h"
#include "recorder/clsWavFile.h"
#include "tests/support/AllocCount.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Signal.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavFile.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The block length the tests feed and fetch. At the default sizes 64 blocks fill one half of the
// recording buffer (131072 samples) and 16 fill one half of the playback buffer at ratio 1
// (32768), which is why the block counts below sit around multiples of 64 and 16.
constexpr int32_t Block = 2048;

// Reads a field at whatever alignment it has, in the host's byte order, so the value is the file's
// on a little-endian machine. Nothing checks the range: At + 4 must lie within S.
uint32_t Le32At(const std::string& S, size_t At) {
    uint32_t V = 0;
    std::memcpy(&V, S.data() + At, 4);
    return V;
}
uint16_t Le16At(const std::string& S, size_t At) {
    uint16_t V = 0;
    std::memcpy(&V, S.data() + At, 2);
    return V;
}
// From is a byte offset while Count is a number of samples, so 2 * Count bytes are copied. The
// string must hold them all; nothing checks it.
std::vector<int16_t> SamplesOf(const std::string& File, size_t From, size_t Count) {
    std::vector<int16_t> V(Count);
    std::memcpy(V.data(), File.data() + From, 2 * Count);
    return V;
}
// Input sample I of a recording: distinct for the first 32767 of every stretch.
int16_t InputSample(int64_t I) { return static_cast<int16_t>(I % 32749); }

// Gives each test its own recording folder, its own settings folder and scripted answers to
// message boxes and file dialogs. The recorder from Make reads Tuned and HoldWrites through the
// captured fixture at the moment of each call, so a test steers it by setting these members later
// on; for the same reason the recorder must not outlive the fixture.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ConfigEnv was set while the fixture was constructed, before SetUp runs, so this reload
        // already happens under the test's own settings folder.
        plat::ReloadSettings();
        // The hook is static and so shared by all recorders. Clearing it here and in TearDown
        // keeps a test that stops early at a failed ASSERT from leaving behind a hook that refers
        // to its dead locals.
        clsWavFile::WriteHook = nullptr;
        ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
            Boxes.push_back(R.Prompt);
            return ui::vbOK;
        });
        ui::SetFileDialogResponder([this](const ui::FileDialogRequest& R) {
            Dialogs.push_back(R);
            ui::FileDialogResult Res;
            // An empty SaveAnswer leaves the result as constructed, which the tests use as the
            // user cancelling the dialog.
            if (!SaveAnswer.empty()) {
                Res.Accepted = true;
                Res.Files = {SaveAnswer};
            }
            return Res;
        });
    }
    void TearDown() override {
        clsWavFile::WriteHook = nullptr;
        // Both responders capture this fixture, so they have to be taken out before it is
        // destroyed.
        ui::SetMsgBoxResponder(nullptr);
        ui::SetFileDialogResponder(nullptr);
        plat::ReloadSettings();
    }
    // A recorder whose write timer runs at once when a half fills (unless Held).
    std::unique_ptr<clsWavFile> Make(int32_t Decimator = 1) {
        auto W = std::make_unique<clsWavFile>();
        W->Name = "WavFile";
        W->TempFileName = Temp().string();
        W->LastDirectory = Dir.Path().string();
        EXPECT_TRUE(W->SetDecimator(Decimator));
        // Asked when a recording opens, not here, so a test may still change Tuned between Make
        // and OpenRecording.
        W->TunedFrequency = [this] { return Tuned; };
        // The raw pointer stays good when the unique_ptr is returned or moved, since the recorder
        // itself does not move. Capturing the unique_ptr is not possible without taking ownership
        // from the caller.
        W->WriteNextBlockToDisk = [this, P = W.get()] {
            ++WriteRequests;
            // A held request is counted but not kept for later: the full half stays in the buffer
            // until a later request or the closing of the recording writes it.
            if (!HoldWrites && !P->IsPaused) P->WriteToDisk();
        };
        return W;
    }
    fs::path Temp() const { return Dir / "~OrvikWAV.TMP"; }
    // Blocks of input samples numbered on from Fed.
    void Feed(clsWavFile& W, int Blocks) {
        std::vector<int16_t> B(Block);
        for (int K = 0; K < Blocks; ++K) {
            // The numbers repeat after 32749, which does not divide a half: 131072 samples on, the
            // value is 76 higher or has wrapped. Halves written twice or in the wrong order
            // therefore do not match what Expected builds.
            for (int32_t I = 0; I < Block; ++I) B[static_cast<size_t>(I)] = InputSample(Fed + I);
            // Fed advances just for a block that was taken. After a refusal the next block carries
            // the same numbers again, so the samples in the file should run on without a gap
            // however many blocks were refused.
            if (W.AddSamples(B, Block) == clsWavFile::Done) Fed += Block;
        }
    }
    // The input samples [From, To) as a recording at Decimator keeps them.
    static std::vector<int16_t> Expected(int64_t From, int64_t To, int32_t Decimator) {
        std::vector<int16_t> V;
        // The first sample of the range is kept and then each Decimator-th one: from 0 at 4 these
        // are the inputs 0, 4, 8 and so on. From must be a multiple of Decimator counted from the
        // recording's start for this to match the file.
        for (int64_t I = From; I < To; I += Decimator) V.push_back(InputSample(I));
        return V;
    }

    testsupport::TempDir Dir{"orvik-rec"};
    testsupport::TempDir Config{"orvik-rec-config"};
    // Needs the path of Config, so it must stay declared after it; members are also destroyed in
    // reverse, which puts the environment back before the folder goes.
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Config.Path().string()};
    int32_t Tuned = 71000000;
    int64_t Fed = 0;
    int WriteRequests = 0;
    bool HoldWrites = false;
    std::string SaveAnswer;
    std::vector<std::string> Boxes;
    std::vector<ui::FileDialogRequest> Dialogs;
};

// Follows one half through the file layout. 64 blocks are 131072 input samples; at decimator 4
// that leaves 32768, or 65536 bytes of data from offset 44. The marker then starts at 44 + 65536 =
// 65580 and the log text five bytes later.
TEST_F(RecorderTest, ARecordingAt12kHzHasTheHeaderMarkerAndTrackLogItShould) {
    auto W = Make(4);
    ASSERT_EQ(W->OpenRecording(), 0);
    EXPECT_EQ(W->WavSamplingRate, 12000);
    Feed(*W, 64);
    ASSERT_EQ(W->CloseRecording(), 0);
    const std::string F = ReadFile(Temp());
    EXPECT_EQ(F.substr(0, 4), "RIFF");
    // The RIFF size is 36 + 65536: it covers the header and data but not the marker and log behind
    // them, so other programs can treat those as bytes after the end.
    EXPECT_EQ(Le32At(F, 4), 65572u);
    EXPECT_EQ(Le32At(F, 24), 12000u);
    // Bytes per second: 12000 samples of 2 bytes each.
    EXPECT_EQ(Le32At(F, 28), 24000u);
    EXPECT_EQ(Le16At(F, 32), 2);
    EXPECT_EQ(Le16At(F, 34), 16);
    EXPECT_EQ(Le32At(F, 40), 65536u);
    EXPECT_EQ(F.substr(65580, 5), "Orvik");
    std::string Log;
    // The log is stored with two bytes to a character, the second being zero for this plain text.
    // The loop folds it back to one byte each and checks the zeros on the way.
    for (size_t I = 65585; I < F.size(); I += 2) {
        Log += F[I];
        EXPECT_EQ(F[I + 1], '\0');
    }
    EXPECT_EQ(Log.substr(0, 13), "F=0071000000\x04");
    EXPECT_NE(Log.find("\x04S=0000000044\x04"), std::string::npos);
    // A track's end is stored as one more than the offset where its data stops: 65580 + 1. The
    // start is the plain offset 44.
    EXPECT_NE(Log.find("\x04" "E=0000065581\x04"), std::string::npos);
    EXPECT_EQ(Log.back(), '\0');
    // Every 4th input sample, from the first.
    EXPECT_EQ(SamplesOf(F, 44, 32768), Expected(0, 64 * Block, 4));

    // Read back: one track covering the data.
    int32_t Catalogue = -1;
    W->CatalogueLoaded = [&](int32_t N) { Catalogue = N; };
    W->FileName = Temp().string();
    EXPECT_EQ(W->OpenFile(), static_cast<int64_t>(F.size()));
    EXPECT_EQ(Catalogue, 1);
    // One track gives two entries, as the list keeps a spare record behind the last track.
    ASSERT_EQ(TrackLog.size(), 2u);
    EXPECT_EQ(TrackLog[0].Frequency, 71000000);
    EXPECT_EQ(TrackLog[0].Start, 44);
    EXPECT_EQ(TrackLog[0].End, 65581);
}

// Frequencies are in tenths of a hertz, so the threshold of 100 Hz is a difference of 1000. From
// 142305000, a step to 142305999 is 999 and changes nothing, while 142306000 is exactly 1000 and
// opens a track.
TEST_F(RecorderTest, RetuningStartsTracksOnlyFor100HzOrMore) {
    auto W = Make(2);
    Tuned = 142305000;
    ASSERT_EQ(W->OpenRecording(), 0);
    Feed(*W, 5);
    int32_t F = 142305999;  // 99.9 Hz away
    W->NewLogRecord(F);
    EXPECT_EQ(TrackLog.size(), 2u);
    F = 142306000;  // 100 Hz
    W->NewLogRecord(F);
    ASSERT_EQ(TrackLog.size(), 3u);
    // The position comes from the samples taken, not from those on disk: after 5 blocks nothing
    // has been written, yet the track starts at byte 44 + 10240 = 10284. The 2 is bytes per sample
    // and the division by 2 is the decimator.
    EXPECT_EQ(TrackLog[1].Start, 44 + 2 * W->SamplesQueued() / 2);
    EXPECT_EQ(TrackLog[0].End, TrackLog[1].Start);
    // Brings the total to 75 blocks, past the first full half, so the third track starts while one
    // half is in the file and 11 blocks are still in the buffer. Its offset has to count both.
    Feed(*W, 70);
    F = 70000000;
    W->NewLogRecord(F);
    Feed(*W, 3);
    ASSERT_EQ(W->CloseRecording(), 0);

    W->FileName = Temp().string();
    int32_t Catalogue = -1;
    W->CatalogueLoaded = [&](int32_t N) { Catalogue = N; };
    W->OpenFile();
    ASSERT_EQ(Catalogue, 3);
    EXPECT_EQ(TrackLog[0].End, TrackLog[1].Start);
    EXPECT_EQ(TrackLog[1].End, TrackLog[2].Start);
    // 78 blocks at decimator 2 keep 79872 samples, or 159744 bytes, so the last track ends at
    // 159789.
    const int64_t DataBytes = 2 * ((5 + 70 + 3) * Block / 2);
    EXPECT_EQ(TrackLog[2].End, 45 + DataBytes);
    EXPECT_EQ(TrackLog[2].Frequency, 70000000);
}

// A frequency of zero puts no track in the log. The file is then 44 bytes of header, 8192 bytes of
// data and the five-byte marker, 8241 in all, and reading it back has to report a catalogue of 0
// tracks rather than fail.
TEST_F(RecorderTest, RecordsOfFrequencyZeroWriteTheMarkerOnlyAndReadBackEmpty) {
    auto W = Make();
    Tuned = 0;
    ASSERT_EQ(W->OpenRecording(), 0);
    Feed(*W, 2);
    ASSERT_EQ(W->CloseRecording(), 0);
    const std::string F = ReadFile(Temp());
    EXPECT_EQ(F.size(), 44u + 2 * 2 * Block + 5);
    EXPECT_EQ(F.substr(F.size() - 5), "Orvik");
    int32_t Catalogue = -1;
    W->CatalogueLoaded = [&](int32_t N) { Catalogue = N; };
    W->FileName = Temp().string();
    W->OpenFile();
    EXPECT_EQ(Catalogue, 0);
}

// Checks what the block handler may and may not do. With writes held back, taking blocks must
// leave the count of file calls alone, and blocks offered in a paused or stopped mode must be
// refused without being counted as queued.
TEST_F(RecorderTest, TheBlockPathOnlyCopiesAndDropsBlocksWhilePausedOrStopped) {
    auto W = Make();
    std::vector<int64_t> Progress;
    W->SamplesPlayed = [&](int32_t, int64_t N) { Progress.push_back(N); };
    HoldWrites = true;
    ASSERT_EQ(W->OpenRecording(), 0);
    // Drops whatever was reported while opening, so that the positions checked below belong to the
    // fed blocks alone.
    Progress.clear();
    const int64_t Calls = clsWavFile::FileCalls;
    Feed(*W, 17);
    EXPECT_EQ(clsWavFile::FileCalls, Calls) << "the block handler touched the file";
    // Progress is reported per block with the number of input samples taken, except for the
    // sixteenth block, which makes no report. Entry 14 is therefore block 15 (30720 samples) and
    // entry 15 is already block 17 (34816).
    ASSERT_EQ(Progress.size(), 16u);  // blocks 1..15 and 17
    EXPECT_EQ(Progress[14], 15 * Block);
    EXPECT_EQ(Progress[15], 17 * Block);

    for (int Mode : {clsWavFile::ModePaused, clsWavFile::ModeStopped}) {
        W->SetPlayerMode(Mode);
        std::vector<int16_t> B(Block, 1);
        EXPECT_EQ(W->AddSamples(B, Block), clsWavFile::PlayerStopped);
        EXPECT_EQ(W->SamplesQueued(), 17 * Block);
    }
    // The recording is still open after the pause and the stop, so opening again must be refused
    // instead of starting a new file over it.
    W->SetPlayerMode(clsWavFile::ModeRecording);
    EXPECT_EQ(W->OpenRecording(), clsWavFile::AlreadyRecording);
    W.reset();
    clsWavFile Idle;
    std::vector<int16_t> B(Block, 1);
    EXPECT_EQ(Idle.AddSamples(B, Block), clsWavFile::NoRecordingOpen);
    EXPECT_EQ(Idle.WriteToDisk(), clsWavFile::NoRecordingToWrite);
    EXPECT_EQ(Idle.CloseRecording(), clsWavFile::NothingToClose);
    EXPECT_EQ(Idle.GetNextSamples(B, Block), clsWavFile::NothingPlays);
    // The buffer went in full of ones: a player with nothing to play must clear it, or the receive
    // chain would hear the old contents of the block.
    EXPECT_EQ(B, std::vector<int16_t>(Block, 0));
}

// 74 blocks = one full half and 10 blocks more: whichever way the recording ends, all of it
// is in the file.
TEST_F(RecorderTest, NothingBufferedIsLostAtSaveCloseOrExit) {
    for (const char* Ending : {"save", "close", "exit"}) {
        SCOPED_TRACE(Ending);
        // Expected counts from the first input sample of this recording, so the numbering has to
        // start again on each pass.
        Fed = 0;
        auto W = Make();
        HoldWrites = std::string(Ending) == "close";  // the full half's write has not run yet
        ASSERT_EQ(W->OpenRecording(), 0);
        Feed(*W, 74);
        fs::path File = Temp();
        if (std::string(Ending) == "save") {
            SaveAnswer = (Dir / "kept.wav").string();
            W->Save();
            File = SaveAnswer;
            EXPECT_EQ(W->StatusOfMedia, 4);
        } else if (std::string(Ending) == "close") {
            ASSERT_EQ(W->CloseRecording(), 0);
        } else {
            // Destroying the recorder with the recording open stands for the program's exit: the
            // destructor has to write the last 10 blocks and finish the header and log itself.
            W.reset();
        }
        const std::string F = ReadFile(File);
        // 74 blocks are 303104 bytes. The length is asserted first because SamplesOf copies
        // without looking at the size of the file.
        ASSERT_EQ(Le32At(F, 40), 74u * Block * 2);
        EXPECT_EQ(SamplesOf(F, 44, 74 * Block), Expected(0, 74 * Block, 1));
        W = Make();
        W->FileName = File.string();
        W->OpenFile();
        ASSERT_EQ(TrackLog.size(), 2u);
        EXPECT_EQ(TrackLog[0].End, 45 + 74 * Block * 2);
        HoldWrites = false;
        SaveAnswer.clear();
    }
}

// A pause must not lose the half that was waiting when it came. WriteToDisk refuses to work while
// paused, so the half stays queued in memory and has to be written ahead of the one filled after
// the resumption.
TEST_F(RecorderTest, AHalfLeftWaitingByPauseIsWrittenAfterRecordResumes) {
    auto W = Make();
    HoldWrites = true;
    ASSERT_EQ(W->OpenRecording(), 0);
    Feed(*W, 64);  // the first half is full; its write is still to come
    ASSERT_TRUE(W->BufferFull());
    W->Pause();
    EXPECT_EQ(W->WriteToDisk(), clsWavFile::RecorderPaused);
    // Record: resume.
    W->IsPaused = false;
    W->SetPlayerMode(clsWavFile::ModeRecording);
    // Must be lifted before feeding on: the second half fills after 64 more blocks, and with both
    // halves still waiting AddSamples would refuse the remaining 6. The total is 64 + 70 = 134
    // blocks, two full halves and 6 blocks written by closing.
    HoldWrites = false;
    Feed(*W, 70);
    ASSERT_EQ(W->CloseRecording(), 0);
    const std::string F = ReadFile(Temp());
    EXPECT_EQ(Le32At(F, 40), 134u * Block * 2);
    EXPECT_EQ(SamplesOf(F, 44, 134 * Block), Expected(0, 134 * Block, 1));
}

// Replay and recording share one file and one recorder. After 70 blocks the replay starts from the
// file's beginning; recording then has to carry on behind the data already taken, not where the
// replay stopped reading. 70 + 60 blocks give 130, and comparing them all shows a half that was
// overwritten, repeated or left out.
TEST_F(RecorderTest, ReplayingTheOpenRecordingThenRecordingOnKeepsEveryHalfInOrder) {
    auto W = Make();
    std::vector<int> Options;
    W->SelectRateOption = [&](int I) { Options.push_back(I); };
    ASSERT_EQ(W->OpenRecording(), 0);
    Feed(*W, 70);
    EXPECT_GT(W->RecordPlayback(), 44);
    W->PlayRecording();
    EXPECT_EQ(W->PlayerMode(), clsWavFile::ModeReplaying);
    // The rate option chosen for a recording at decimator 1 is the first one, and it is set once.
    EXPECT_EQ(Options, std::vector<int>{0});
    std::vector<int16_t> B(Block);
    W->GetNextSamples(B, Block);
    EXPECT_EQ(B, Expected(0, Block, 1));  // the recording's own start
    W->StopPlayer();
    // Record again: resumes after the data written.
    W->IsPaused = false;
    W->SetPlayerMode(clsWavFile::ModeRecording);
    Feed(*W, 60);
    SaveAnswer = (Dir / "replayed.wav").string();
    W->Save();
    const std::string F = ReadFile(SaveAnswer);
    ASSERT_EQ(Le32At(F, 40), 130u * Block * 2);
    EXPECT_EQ(SamplesOf(F, 44, 130 * Block), Expected(0, 130 * Block, 1));
}

// The suffix is added unless the name already ends in ".wav", and the comparison respects case:
// "rec.WAV" does not count and becomes "rec.WAV.wav".
TEST_F(RecorderTest, SaveNamesTheFileAsChosen) {
    const struct {
        const char* Chosen;
        const char* Saved;
    } Cases[] = {{"rec", "rec.wav"}, {"rec.wav", "rec.wav"}, {"rec.WAV", "rec.WAV.wav"}};
    // An earlier open dialog (a file to play, a colour theme) leaves its flag on the shared object.
    clsComDlg::Shared().SetExistFlags(clsComDlg::OFN_FILEMUSTEXIST);
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Chosen);
        auto W = Make();
        ASSERT_EQ(W->OpenRecording(), 0);
        Feed(*W, 3);
        SaveAnswer = (Dir / C.Chosen).string();
        W->Save();
        EXPECT_TRUE(fs::exists(Dir / C.Saved));
        EXPECT_FALSE(fs::exists(Temp()));
        EXPECT_EQ(W->SaveFileName, (Dir / C.Saved).string());
        EXPECT_EQ(W->LastDirectory, Dir.Path().string());
        // The first two cases save under the same name. Removing the file keeps the second from
        // passing on what the first left behind.
        fs::remove(Dir / C.Saved);
    }
    ASSERT_FALSE(Dialogs.empty());
    EXPECT_EQ(Dialogs[0].Title, "Select Filename to Save Recording");
    EXPECT_EQ(Dialogs[0].InitialName, "untitled.wav");
    EXPECT_FALSE(Dialogs[0].FileMustExist) << "a new name must be possible";
}

// Cancelling leaves a finished, closed recording in the temporary file with status 3, which a
// later Save can still move; status 4 means it has been saved. A cancelled dialog is no error, so
// no message box may appear.
TEST_F(RecorderTest, ACancelledSaveKeepsTheRecordingForTheNextSave) {
    auto W = Make();
    ASSERT_EQ(W->OpenRecording(), 0);
    Feed(*W, 3);
    W->Save();  // cancelled
    EXPECT_EQ(W->StatusOfMedia, 3);
    EXPECT_EQ(W->PlayerMode(), clsWavFile::ModeStopped);
    EXPECT_TRUE(W->IsClosed);
    EXPECT_TRUE(Boxes.empty());
    SaveAnswer = (Dir / "later.wav").string();
    W->StopPlayer();
    W->Save();
    EXPECT_EQ(W->StatusOfMedia, 4);
    const std::string F = ReadFile(SaveAnswer);
    EXPECT_EQ(Le32At(F, 40), 3u * Block * 2);
    EXPECT_TRUE(Boxes.empty());
    // Saving again does nothing.
    W->Save();
    // Two dialogs in all, the cancelled one and the accepted one: the third Save finds nothing
    // left to save and must return without asking.
    EXPECT_EQ(Dialogs.size(), 2u);
}

// Covers two ways a save can land: over an existing file, and on another file system, where a
// plain rename fails with EXDEV and the data has to be carried over by copying.
TEST_F(RecorderTest, SaveReplacesAnExistingTargetAndWorksAcrossFileSystems) {
    WriteFile(Dir / "old.wav", "an older recording");
    auto W = Make();
    ASSERT_EQ(W->OpenRecording(), 0);
    Feed(*W, 2);
    SaveAnswer = (Dir / "old.wav").string();
    W->Save();
    EXPECT_EQ(Le32At(ReadFile(Dir / "old.wav"), 40), 2u * Block * 2);

    struct stat A {}, B {};
    // With equal device numbers both folders are on one file system and a rename would succeed, so
    // the second part would show nothing.
    if (::stat("/dev/shm", &B) != 0 || ::stat(Dir.Path().c_str(), &A) != 0 || A.st_dev == B.st_dev) {
        GTEST_SKIP() << "no second file system at /dev/shm to save across";
    }
    testsupport::TempDir Shm("orvik-rec-shm");
    // This file lies outside the test's own folders. The process id keeps parallel runs apart, and
    // the test removes the file itself at the end.
    const fs::path Other = fs::path("/dev/shm") / ("orvik-rec-" + std::to_string(::getpid()) + ".wav");
    W = Make();
    ASSERT_EQ(W->OpenRecording(), 0);
    Feed(*W, 2);
    SaveAnswer = Other.string();
    W->Save();
    // The stream is evaluated just when the expectation fails, that is when Boxes has an entry, so
    // taking the first one is in range.
    EXPECT_TRUE(Boxes.empty()) << Boxes[0];
    EXPECT_EQ(Le32At(ReadFile(Other), 40), 2u * Block * 2);
    EXPECT_FALSE(fs::exists(Temp()));
    fs::remove(Other);
}

// The folder refuses new, renamed and removed entries, while old.wav itself could still be
// written. The test therefore also catches a save that, after failing to replace the target, falls
// back to overwriting it in place.
TEST_F(RecorderTest, ASaveIntoAFolderThatTakesNothingLeavesTheOldTargetAlone) {
    const fs::path Locked = Dir / "locked";
    fs::create_directory(Locked);
    WriteFile(Locked / "old.wav", "keep me");
    // Root writes anywhere: an immutable folder stands for one without write permission.
    bool Immutable = false;
    if (::geteuid() == 0) {
        const int F = ::open(Locked.c_str(), O_RDONLY | O_DIRECTORY);
        int Flags = 0;
        if (F >= 0 && ::ioctl(F, FS_IOC_GETFLAGS, &Flags) == 0) {
            Flags |= FS_IMMUTABLE_FL;
            Immutable = ::ioctl(F, FS_IOC_SETFLAGS, &Flags) == 0;
        }
        if (F >= 0) ::close(F);
        if (!Immutable) GTEST_SKIP() << "cannot make a folder unwritable here";
    } else {
        // Read and execute remain, so the old file can still be reached and read for the
        // comparison below.
        fs::permissions(Locked, fs::perms::owner_read | fs::perms::owner_exec);
    }
    auto W = Make();
    ASSERT_EQ(W->OpenRecording(), 0);
    Feed(*W, 2);
    SaveAnswer = (Locked / "old.wav").string();
    W->Save();
    ASSERT_EQ(Boxes.size(), 1u);
    // Just the start of the text is compared, up to the error code, because the code and its
    // wording depend on which of the two set-ups was used.
    EXPECT_EQ(Boxes[0].rfind("Problem creating " + SaveAnswer + "\r\nSystem Reported Error Code ", 0), 0u) << Boxes[0];
    EXPECT_EQ(ReadFile(Locked / "old.wav"), "keep me");
    // The recording must still be saveable after the refusal: the status stays at 3 and the
    // temporary file stays where it was.
    EXPECT_EQ(W->StatusOfMedia, 3);
    EXPECT_TRUE(fs::exists(Temp()));
    if (Immutable) {
        const int F = ::open(Locked.c_str(), O_RDONLY | O_DIRECTORY);
        int Flags = 0;
        ::ioctl(F, FS_IOC_GETFLAGS, &Flags);
        // The flag has to come off again, as an immutable folder could not be emptied and removed
        // with the test's temporary folder, not even by root.
        Flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(F, FS_IOC_SETFLAGS, &Flags);
        ::close(F);
    } else {
        fs::permissions(Locked, fs::perms::owner_all);
    }
}

TEST_F(RecorderTest, AFailedOrShortWriteStopsTheRecordingWithItsCauseAndTheRestStillSaves) {
    // The first write of the third half fails or takes a third; the write for the rest of a
    // short one fails with Cause (0: takes the rest, and the recording goes on).
    struct Case {
        const char* Name;
        bool Short;
        int Cause;
    };
    const Case Cases[] = {
        {"failed write, full disk", false, ENOSPC},
        {"short write, then a full disk", true, ENOSPC},
        {"short write, then a file-size limit", true, EFBIG},
        {"short write, then the rest taken", true, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Fed = 0;
        auto W = Make();
        ASSERT_EQ(W->OpenRecording(), 0);
        Feed(*W, 128);  // two halves written
        int Writes = 0;
        clsWavFile::WriteHook = [&](int Fd, const void* Data, size_t Bytes, int64_t Offset) -> long {
            ++Writes;
            // A half is 262144 bytes, so a third is 87381, an odd number: the short write ends in
            // the middle of a sample. The recorder has to continue by bytes, as going on from a
            // whole sample would shift or repeat one byte.
            if (Writes == 1 && C.Short) return ::pwrite(Fd, Data, Bytes / 3, Offset);
            // A plain failure hits the first call; after a short write it hits the second, the one
            // for the rest. With a cause of 0 this is skipped and the rest goes through below.
            if ((Writes == 1 || (Writes == 2 && C.Short)) && C.Cause != 0) {
                errno = C.Cause;
                return -1;
            }
            return ::pwrite(Fd, Data, Bytes, Offset);
        };
        Feed(*W, 64);
        // The disk works again from here, so Save can write the marker and log behind the halves
        // that are good.
        clsWavFile::WriteHook = nullptr;
        // When the write fails the whole third half is given up, including the third of it that
        // may have reached the disk: the file ends after two halves, 524288 bytes of data. When
        // the rest is taken all three count.
        const int64_t Halves = C.Cause == 0 ? 3 : 2;
        if (C.Cause == 0) {
            EXPECT_EQ(W->PlayerMode(), clsWavFile::ModeRecording);
            EXPECT_EQ(W->LastError(), "");
        } else {
            EXPECT_EQ(W->PlayerMode(), clsWavFile::ModeStopped);
            // The half that failed must not stay marked as waiting, or closing would try to write
            // it again.
            EXPECT_FALSE(W->BufferFull());
            EXPECT_NE(W->LastError().find(Temp().string()), std::string::npos);
            EXPECT_NE(W->LastError().find(std::strerror(C.Cause)), std::string::npos) << W->LastError();
            const int64_t Queued = W->SamplesQueued();
            Feed(*W, 5);  // not taken any more
            EXPECT_EQ(W->SamplesQueued(), Queued);
        }
        SaveAnswer = (Dir / "full.wav").string();
        W->Save();
        EXPECT_TRUE(Boxes.empty());
        const std::string F = ReadFile(SaveAnswer);
        EXPECT_EQ(Le32At(F, 40), Halves * 64u * Block * 2);
        // The marker directly behind the counted data shows that nothing of the partly written
        // half is left between them: for two halves it stands at 44 + 524288 = 524332.
        EXPECT_EQ(F.substr(44 + Halves * 64 * Block * 2, 5), "Orvik");
        EXPECT_EQ(SamplesOf(F, 44, Halves * 64 * Block), Expected(0, Halves * 64 * Block, 1));
        fs::remove(SaveAnswer);
    }
}

// A real size limit cuts the half that crosses it short; the write for its rest fails with EFBIG.
TEST_F(RecorderTest, UnderAFileSizeLimitTheRecordingNamesTheLimit) {
    auto W = Make();
    ASSERT_EQ(W->OpenRecording(), 0);
    {
        // The first half ends at byte 262188 and fits. The limit lies 1000 bytes further on, so
        // the second half is taken for those 1000 bytes and then refused. The braces lift the
        // limit before the recorder is destroyed, which has to write once more to finish the file.
        const testsupport::FileSizeLimit Limit(44 + 64 * Block * 2 + 1000);
        Feed(*W, 128);
    }
    EXPECT_EQ(W->PlayerMode(), clsWavFile::ModeStopped);
    EXPECT_NE(W->LastError().find(std::strerror(EFBIG)), std::string::npos) << W->LastError();
    // A size limit and a full disk both stop a recording partway; the message has to name the real
    // cause and not assume the disk is full.
    EXPECT_EQ(W->LastError().find(std::strerror(ENOSPC)), std::string::npos) << W->LastError();
}

// With 3 blocks fed no half is full, so the data is still in the buffer when Save closes the
// recording. That write fails, and Save must stop there with a message instead of moving an
// incomplete file to the chosen name.
TEST_F(RecorderTest, AnErrorWhileClosingIsReportedAndSaveDoesNotRename) {
    auto W = Make();
    ASSERT_EQ(W->OpenRecording(), 0);
    Feed(*W, 3);
    clsWavFile::WriteHook = [](int, const void*, size_t, int64_t) -> long {
        errno = EIO;
        return -1;
    };
    SaveAnswer = (Dir / "never.wav").string();
    W->Save();
    // Taken out before the recorder is destroyed, so that the failure applies to the Save alone.
    clsWavFile::WriteHook = nullptr;
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].rfind("Unable to close temporary file " + Temp().string() + "\r\n", 0), 0u) << Boxes[0];
    EXPECT_FALSE(fs::exists(SaveAnswer));
    EXPECT_TRUE(fs::exists(Temp()));
    EXPECT_EQ(W->StatusOfMedia, 3);
}

// OpenRecording passes the system's error number on as it is. Those are positive, while the
// recorder's own result codes are negative and 0 is success, so a caller can tell the three apart.
TEST_F(RecorderTest, AnUncreatableTemporaryFileStartsNoRecording) {
    auto W = Make();
    W->TempFileName = (Dir / "no-such-folder" / "~OrvikWAV.TMP").string();
    EXPECT_EQ(W->OpenRecording(), ENOENT);
    EXPECT_FALSE(W->IsRecording);
    EXPECT_TRUE(W->IsClosed);
    EXPECT_EQ(W->PlayerMode(), clsWavFile::ModeClosed);
}

// A child process records and is killed, which leaves the temporary file as a crash would. SIGKILL
// lets no destructor run, so neither the buffered blocks nor the marker and log get written; the
// next recording must find the file, put it aside under another name and leave a header that fits
// the data.
TEST_F(RecorderTest, TheNextRecordKeepsACrashedRecordingSampleForSample) {
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        auto W = Make();
        // _exit skips the destructors of the objects copied by fork. An ordinary exit from the
        // child could remove the temporary folder the parent still works in.
        if (W->OpenRecording() != 0) ::_exit(3);
        Feed(*W, 3 * 64 + 10);  // three halves written, ten blocks in the buffer
        ::raise(SIGKILL);
        ::_exit(4);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL) << Status;
    ASSERT_TRUE(fs::exists(Temp()));

    auto W = Make();
    ASSERT_EQ(W->OpenRecording(), 0);
    const fs::path Kept = W->RecoveredFileName();
    ASSERT_FALSE(Kept.empty());
    EXPECT_EQ(Kept.parent_path(), Dir.Path());
    EXPECT_EQ(Kept.filename().string().rfind("Recovered-", 0), 0u);
    const std::string F = ReadFile(Kept);
    // 192 of the 202 blocks fed are in the file, 786432 bytes; the ten in the buffer died with the
    // process. The RIFF size on the next line is 36 more, as for a recording closed in the usual
    // way.
    ASSERT_EQ(Le32At(F, 40), 3u * 64 * Block * 2);
    EXPECT_EQ(Le32At(F, 4), 36u + 3 * 64 * Block * 2);
    EXPECT_EQ(SamplesOf(F, 44, 3 * 64 * Block), Expected(0, 3 * 64 * Block, 1));
    W->CloseFile();  // discarded: the next recording replaces it without keeping it
    EXPECT_EQ(W->OpenRecording(), 0);
    EXPECT_TRUE(W->RecoveredFileName().empty());
}

// ---- playback ----------------------------------------------------------------------------

class PlayerTest : public RecorderTest {
protected:
    // Opens File and plays it with the read timer answered at once.
    std::unique_ptr<clsWavFile> Player(const fs::path& File) {
        auto W = Make();
        // Set before OpenFile, which reports the number of tracks through it. A value of -1 in
        // Catalogue means that no report came.
        W->FileName = File.string();
        W->CatalogueLoaded = [this](int32_t N) { Catalogue = N; };
        // Answers a read request inside the call that makes it, so a test needs no event loop and
        // the next half is loaded by the time that call returns.
        W->ReadNextBlockFromDisk = [P = W.get()] { P->ReadFromDisk(); };
        W->PlayEndEvent = [this] { ++Ends; };
        W->OpenFile();
        return W;
    }
    int32_t Catalogue = -1;
    int Ends = 0;
};

// A file at a whole fraction of 48000 Hz is played by putting each file sample at every Ratio-th
// place with zeros between. At 16000 Hz the ratio is 3 and a block takes 2048 / 3 = 682 file
// samples, so a half holds 16 * 682 = 10912.
TEST_F(PlayerTest, LowerRatesAreZeroStuffedIntoTheBlock) {
    const struct {
        uint32_t Rate;
        int32_t Ratio, PerBlock;
    } Cases[] = {{48000, 1, 2048}, {24000, 2, 1024}, {16000, 3, 682}, {12000, 4, 512}, {3000, 16, 128}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Rate);
        std::vector<int16_t> S(40000);
        // Counting from 1 keeps zero out of the samples that are compared, so a file sample cannot
        // be mistaken for a stuffed zero.
        for (size_t I = 0; I < S.size(); ++I) S[I] = static_cast<int16_t>(I + 1);
        testsupport::WriteWav16(Dir / "t.wav", S, 1, C.Rate);
        auto W = Player(Dir / "t.wav");
        EXPECT_EQ(W->ReplayRatio(), C.Ratio);
        EXPECT_EQ(W->PlayHalfLength(), 16 * C.PerBlock);
        W->Play();
        // The 99s would show up in any place the player failed to write.
        std::vector<int16_t> B(Block, 99);
        const int64_t Calls = clsWavFile::FileCalls;
        EXPECT_EQ(W->GetNextSamples(B, Block), 0);
        EXPECT_EQ(clsWavFile::FileCalls, Calls);
        for (int32_t I = 0; I < Block; ++I) {
            // The second condition matters at ratio 3: 682 samples reach up to place 2045, and
            // place 2046, though divisible by 3, has to be zero. The sample after that belongs to
            // the next block.
            const int16_t Want = I % C.Ratio == 0 && I / C.Ratio < C.PerBlock ? static_cast<int16_t>(I / C.Ratio + 1) : 0;
            ASSERT_EQ(B[static_cast<size_t>(I)], Want) << I;
        }
    }
}

// Rates that are no whole fraction of the chain's are resampled: a 1 kHz tone plays at 1 kHz,
// at its level, for as long as the file lasts, and the per-block call neither reads nor allocates.
TEST_F(PlayerTest, OddRatesPlayAtTheirPitchThroughTheResampler) {
    for (const uint32_t Rate : {44100u, 32000u, 22050u, 11025u}) {
        SCOPED_TRACE(Rate);
        const size_t Length = 3 * Rate;
        std::vector<int16_t> S(Length);
        for (size_t I = 0; I < Length; ++I)
            S[I] = static_cast<int16_t>(std::lround(8000.0 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(I) / Rate)));
        testsupport::WriteWav16(Dir / "tone.wav", S, 1, Rate);
        auto W = Player(Dir / "tone.wav");
        ASSERT_TRUE(W->Resampled());
        ASSERT_EQ(W->WavSamplingRate, static_cast<int32_t>(Rate));
        W->Play();
        std::vector<float> Out;
        std::vector<int16_t> B(Block);
        size_t Allocations = 0;
        // Three seconds take about 71 blocks. The limit of 200 ends the loop if the player never
        // stops, and the check on Ends then fails instead of the test hanging.
        for (int K = 0; K < 200 && W->PlayerMode() == clsWavFile::ModePlaying; ++K) {
            {
                // The counter lives just around the call, so the growth of Out below is not
                // counted. Reads answered inside the call are.
                testsupport::AllocCounter Counter;
                W->GetNextSamples(B, Block);
                Allocations += Counter.Count();
            }
            Out.insert(Out.end(), B.begin(), B.end());
        }
        EXPECT_EQ(Ends, 1);
        EXPECT_EQ(Allocations, 0u);
        // The tone ends after three seconds at 48 kHz, within a half of silence.
        size_t Last = Out.size();
        while (Last > 0 && std::abs(Out[Last - 1]) < 100.0f) --Last;
        EXPECT_NEAR(static_cast<double>(Last), 3.0 * 48000, 100.0);
        // Leaves out the first 0.1 s, where the resampler may still be settling, and measures two
        // whole seconds that end well before the tone does.
        const std::span<const float> Steady = std::span<const float>(Out).subspan(4800, 2 * 48000);
        EXPECT_NEAR(testsupport::ToneFrequencyHz(Steady, 48000), 1000.0, 2.0);
        EXPECT_NEAR(testsupport::PowerDbAt(Steady, 48000, 1000.0), 20.0 * std::log10(8000.0), 0.5);
        // The fixture is shared by all four rates, so the count of ends has to start again for the
        // next one.
        Ends = 0;
    }
}

// 20 blocks fill the first half of 16 and 4 blocks of the second. The player finishes the second
// half with 12 blocks of silence, so 32 blocks come out before it stops and reports the end once.
TEST_F(PlayerTest, ARecordingPlaysItsDataThenSilenceAndEndsOnce) {
    auto R = Make();
    ASSERT_EQ(R->OpenRecording(), 0);
    Feed(*R, 20);
    ASSERT_EQ(R->CloseRecording(), 0);
    auto W = Player(Temp());
    EXPECT_EQ(Catalogue, 1);
    ASSERT_GT(W->Play(), 0);
    std::vector<int16_t> All, B(Block);
    for (int K = 0; K < 40 && W->PlayerMode() == clsWavFile::ModePlaying; ++K) {
        W->GetNextSamples(B, Block);
        All.insert(All.end(), B.begin(), B.end());
    }
    EXPECT_EQ(Ends, 1);
    EXPECT_EQ(W->PlayerMode(), clsWavFile::ModeStopped);
    ASSERT_EQ(All.size(), 32u * Block);  // two halves of 16 blocks
    EXPECT_EQ(std::vector<int16_t>(All.begin(), All.begin() + 20 * Block), Expected(0, 20 * Block, 1));
    EXPECT_EQ(std::vector<int16_t>(All.begin() + 20 * Block, All.end()), std::vector<int16_t>(12 * Block, 0))
        << "the marker and track log were played";
    EXPECT_EQ(W->GetNextSamples(B, Block), clsWavFile::NothingPlays);
}

TEST_F(PlayerTest, OtherChunksAreNotPlayedAndAShortFilePlaysWhatItHolds) {
    std::vector<int16_t> S(100, 500);
    testsupport::WriteWav16(Dir / "plain.wav", S, 1, 48000);
    std::string F = ReadFile(Dir / "plain.wav");
    // A LIST chunk before the data.
    std::string List = "LIST" + std::string("\x06\0\0\0", 4) + "INFOab";
    std::string WithList = F.substr(0, 36) + List + F.substr(36);
    WriteFile(Dir / "list.wav", WithList);
    auto W = Player(Dir / "list.wav");
    EXPECT_EQ(Catalogue, 0);
    W->Play();
    std::vector<int16_t> B(Block);
    W->GetNextSamples(B, Block);
    EXPECT_EQ(std::vector<int16_t>(B.begin(), B.begin() + 100), S);
    EXPECT_EQ(std::vector<int16_t>(B.begin() + 100, B.end()), std::vector<int16_t>(Block - 100, 0));

    // Cut to 60 samples while the header promises 100.
    WriteFile(Dir / "cut.wav", F.substr(0, 44 + 120));
    W = Player(Dir / "cut.wav");
    EXPECT_EQ(Catalogue, 0);
    W->Play();
    W->GetNextSamples(B, Block);
    EXPECT_EQ(std::vector<int16_t>(B.begin(), B.begin() + 60), std::vector<int16_t>(60, 500));
    EXPECT_EQ(B[60], 0);
}

// Each case changes or cuts one thing in a file that would otherwise play. A refusal leaves the
// player closed, reports no catalogue, makes Play return 0 and names both the file and the reason
// in LastError.
TEST_F(PlayerTest, FilesThatCannotPlayAreRefusedWithTheReason) {
    std::vector<int16_t> S(64, 1);
    testsupport::WriteWav16(Dir / "base.wav", S, 1, 48000);
    const std::string Base = ReadFile(Dir / "base.wav");
    const auto Patched = [&](size_t At, std::string Bytes) {
        std::string F = Base;
        // Overwrites bytes without changing the length, so the other fields keep their offsets:
        // format at 20, channels at 22, rate at 24 and bits per sample at 34.
        F.replace(At, Bytes.size(), Bytes);
        return F;
    };
    const struct {
        const char* Name;
        std::string Bytes;
        const char* Why;
    } Cases[] = {
        {"8-bit", Patched(34, std::string("\x08\0", 2)), "16-bit PCM"},
        {"float", Patched(20, std::string("\x03\0", 2)), "16-bit PCM"},
        {"stereo", Patched(22, std::string("\x02\0", 2)), "channels"},
        {"rate 0", Patched(24, std::string("\0\0\0\0", 4)), "sample rate of 0 Hz"},
        {"96000 Hz", Patched(24, std::string("\x00\x77\x01\x00", 4)), "sample rate of 96000 Hz"},
        {"not RIFF", "just some text that is no recording at all, longer than a header", "not a WAV file"},
        {"cut before data", Base.substr(0, 36), "no data"},
        {"header cut short", Base.substr(0, 30), "cut short"},
        {"chunk past the end", Base.substr(0, 36) + "LIST" + std::string("\xff\0\0\0", 4) + "abc", "past the end"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        WriteFile(Dir / "bad.wav", C.Bytes);
        Catalogue = -1;
        auto W = Player(Dir / "bad.wav");
        EXPECT_EQ(W->PlayerMode(), clsWavFile::ModeClosed);
        EXPECT_EQ(Catalogue, -1);
        EXPECT_EQ(W->Play(), 0);
        EXPECT_NE(W->LastError().find((Dir / "bad.wav").string()), std::string::npos);
        EXPECT_NE(W->LastError().find(C.Why), std::string::npos) << W->LastError();
    }
}

TEST_F(PlayerTest, PlayFromJumpsToATrackOnlyWhilePlaying) {
    auto R = Make();
    Tuned = 100000000;
    ASSERT_EQ(R->OpenRecording(), 0);
    Feed(*R, 40);
    int32_t F = 120000000;
    R->NewLogRecord(F);
    // Counted in samples: 81920, in the third half of 32768. The track is thus not among the two
    // halves already in memory, and the jump needs a read of its own.
    const int64_t SecondStart = 40 * Block;
    Feed(*R, 10);
    ASSERT_EQ(R->CloseRecording(), 0);
    auto W = Player(Temp());
    ASSERT_EQ(Catalogue, 2);
    std::vector<int16_t> B(Block);
    W->PlayFrom(1);  // stopped: nothing
    W->Play();
    W->Pause();
    W->PlayFrom(1);  // paused: nothing
    // A second Pause resumes. The block fetched next is the file's first, which shows that neither
    // of the two earlier PlayFrom calls left a jump behind.
    W->Pause();
    W->GetNextSamples(B, Block);
    EXPECT_EQ(B, Expected(0, Block, 1));
    W->PlayFrom(1);
    // The position changes at once, while the data is fetched with the next block.
    EXPECT_EQ(W->NumSamples, SecondStart);
    const int64_t Calls = clsWavFile::FileCalls;
    W->GetNextSamples(B, Block);
    EXPECT_EQ(clsWavFile::FileCalls, Calls + 1);  // the read after the jump
    EXPECT_EQ(B, Expected(SecondStart, SecondStart + Block, 1));
    // Before the data (the spare record of an empty list): the first sample.
    TrackLog.back().Start = 0;
    // A start of 0 lies before the first sample at byte 44. The player has to begin at the data
    // and not play the header as sound.
    W->PlayFrom(static_cast<int32_t>(TrackLog.size()) - 1);
    W->GetNextSamples(B, Block);
    EXPECT_EQ(B, Expected(0, Block, 1));
}

TEST_F(PlayerTest, TheBlockCallsAllocateNothing) {
    auto R = Make();
    // A half fills within the counted calls, so the request for a write is part of what is
    // measured, while the write itself is held back until CloseRecording.
    HoldWrites = true;
    ASSERT_EQ(R->OpenRecording(), 0);
    std::vector<int16_t> B(Block, 3);
    {
        testsupport::AllocCounter Counter;
        for (int K = 0; K < 100; ++K) R->AddSamples(B, Block);  // past both halves: the overrun path too
        EXPECT_EQ(Counter.Count(), 0u);
    }
    HoldWrites = false;
    ASSERT_EQ(R->CloseRecording(), 0);
    auto W = Player(Temp());
    W->Play();
    testsupport::AllocCounter Counter;
    // Playing runs through several halves of 16 blocks, so the reads answered within
    // GetNextSamples are counted too.
    for (int K = 0; K < 100 && W->PlayerMode() == clsWavFile::ModePlaying; ++K) W->GetNextSamples(B, Block);
    EXPECT_EQ(Counter.Count(), 0u);
}

// A recording's header states the rate its samples are written at, whatever the player or the
// settings said before.
TEST_F(RecorderTest, TheHeaderStatesTheRateTheSamplesAreWrittenAt) {
    plat::SaveSetting("OrvikSDR", "WavFile", "SamplingRate", "17");
    const testsupport::TempDir Data{"orvik-rec-data"};  // the trace log's folder
    // Redirected before the log window is opened below, so that the trace file is created in the
    // test's folder and not in the user's.
    const testsupport::ScopedEnv DataEnv{"ORVIKSDR_HOME", Data.Path().string()};
    frmLog::Reset();
    TraceOn = true;
    frmLog::Instance().Show(false);
    auto W = Make();
    W->init();
    EXPECT_EQ(W->SamplingRate, 48000);
    ASSERT_NE(frmLog::Instance().lstLog(), nullptr);
    std::vector<std::string> Lines;
    for (int I = 0; I < frmLog::Instance().lstLog()->ListCount(); ++I) Lines.push_back(frmLog::Instance().lstLog()->List(I));
    frmLog::Instance().Hide();
    TraceOn = false;
    frmLog::Reset();
    EXPECT_TRUE(fs::exists(Data / "OrvikSDR_256.log")) << "traced into the test's own folder";
    EXPECT_NE(std::find(Lines.begin(), Lines.end(),
                        "clsWavFile.init: stored SamplingRate 17 ignored; the receive chain runs at 48000 Hz"),
              Lines.end())
        << ::testing::PrintToString(Lines);
    testsupport::WriteWav16(Dir / "cd.wav", std::vector<int16_t>(441, 1), 1, 44100);
    W->FileName = (Dir / "cd.wav").string();
    ASSERT_GT(W->OpenFile(), 0);
    EXPECT_EQ(W->WavSamplingRate, 44100);
    for (const int32_t Decimator : {1, 4}) {
        SCOPED_TRACE(Decimator);
        ASSERT_TRUE(W->SetDecimator(Decimator));
        // SetDecimator has just set the rate to match, so this has to come after it. OpenRecording
        // must work the rate out again from the decimator, or the header would say 44100 for
        // samples taken at 48000 or 12000 Hz.
        W->WavSamplingRate = 44100;  // as a loaded file leaves it
        ASSERT_EQ(W->OpenRecording(), 0);
        EXPECT_EQ(W->WavSamplingRate, 48000 / Decimator);
        Feed(*W, 8);
        ASSERT_EQ(W->CloseRecording(), 0);
        const std::string F = ReadFile(Temp());
        EXPECT_EQ(Le32At(F, 24), static_cast<uint32_t>(48000 / Decimator));
        // Two bytes per sample: 96000 at decimator 1 and 24000 at 4.
        EXPECT_EQ(Le32At(F, 28), static_cast<uint32_t>(96000 / Decimator));
    }
}

// "No" at Close: nothing of the recording is left for a later start to recover.
TEST_F(RecorderTest, ADiscardedRecordingLeavesNothingBehind) {
    {
        auto W = Make();
        ASSERT_EQ(W->OpenRecording(), 0);
        // One half is in the file and 6 blocks are in the buffer, so discarding has to deal with
        // both. The buffered blocks must not be written when the recorder is destroyed, as that
        // would bring the file back.
        Feed(*W, 70);
        W->DiscardUnsaved();
        EXPECT_FALSE(fs::exists(Temp()));
        EXPECT_EQ(W->CloseFile(), 0);
        EXPECT_EQ(W->StatusOfMedia, 0);
    }  // the exit: nothing to finalise
    EXPECT_FALSE(fs::exists(Temp()));
    auto Next = Make();
    ASSERT_EQ(Next->OpenRecording(), 0);
    EXPECT_TRUE(Next->RecoveredFileName().empty());
}

TEST_F(RecorderTest, SettingsAndTheMembersNothingCalls) {
    plat::SaveSetting("OrvikSDR", "WavFile", "RecBlockSizeInSamples", "5000");
    plat::SaveSetting("OrvikSDR", "WavFile", "Decimator", "0");
    {
        auto W = Make();
        W->init();
        // 5000 is rounded down to two blocks of 2048.
        EXPECT_EQ(W->RecBlockSizeInSamples(), 4096);
        // The stored 0 is refused like any value other than 1, 2, 4, 8 or 16, and the earlier
        // decimator stays in force.
        EXPECT_EQ(W->Decimator(), 1);
        EXPECT_FALSE(W->SetDecimator(32));
        EXPECT_FALSE(W->SetDecimator(3));
        EXPECT_EQ(W->Decimator(), 1);
        // 4194304 is above the upper bound of 1048576, so the default comes back instead of the
        // nearest allowed size.
        W->SetRecBlockSizeInSamples(1 << 22);
        EXPECT_EQ(W->RecBlockSizeInSamples(), 131072);
        W->SetDecimator(8);
        W->SetRecordBitsPerSample(1);
        EXPECT_EQ(W->BitsPerSample, 8);
        W->SetRecordBitsPerSample(0);
        W->UnPackLogRecord("x");
        W->StopRecording();
        W->StopPlayBack();
        EXPECT_EQ(W->PlayerMode(), clsWavFile::ModeStopped);
        EXPECT_EQ(W->ClosePlayback(), clsWavFile::NothingToClose);
        std::vector<int16_t> S(100, 7);
        testsupport::WriteWav16(Dir / "p.wav", S, 1, 12000);
        W->FileName = (Dir / "p.wav").string();
        // Returns the file's size, 44 bytes of header and 200 of samples. While it is open a
        // second call returns 0 and opens nothing.
        EXPECT_EQ(W->OpenPlayback(), static_cast<int64_t>(44 + 200));
        EXPECT_TRUE(W->IsPlaying());
        EXPECT_EQ(W->OpenPlayback(), 0);
        EXPECT_EQ(W->ClosePlayback(), 0);
        EXPECT_FALSE(W->IsPlaying());
        // Opening the file had put its rate of 12000 into WavSamplingRate. Setting the decimator
        // again brings it to 48000 / 8 = 6000, the value expected in the settings below.
        W->SetDecimator(8);
    }
    // The recorder has gone by now and its settings are with the settings layer. Flushing and then
    // reloading makes the checks read what was stored and not what was still in memory.
    plat::FlushSettings();
    plat::ReloadSettings();
    EXPECT_EQ(plat::GetSetting("OrvikSDR", "WavFile", "Decimator", ""), "8");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", "WavFile", "WavSamplingRate", ""), "6000");
    EXPECT_EQ(plat::GetSetting("OrvikSDR", "WavFile", "RecBlockSizeInSamples", ""), "131072");
}

}  // namespace
