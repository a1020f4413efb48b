#pragma once
// The recorder and player. While recording it takes every block of output audio (AddSamples,
// inside the block handler: copies only), keeps every Decimator-th sample and writes whole
// halves of its two-half buffer as 16-bit mono PCM to the temporary WAV file when the main
// window's write timer calls WriteToDisk; closing finalises the header and appends the track
// log (TrackLog.h). While playing it hands file audio to the receive chain (GetNextSamples),
// reading halves from the main window's read timer (ReadFromDisk).
//
// Nothing recorded is dropped quietly: CloseRecording writes what is still buffered, a failed
// or short write stops the recording (mode 4) and says why (LastError), and Save moves the
// file without deleting the target first. All calls come from the user-interface thread.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "recorder/FileResampler.h"
#include "recorder/TrackLog.h"

class clsWavFile {
public:
    clsWavFile();
    ~clsWavFile();
    clsWavFile(const clsWavFile&) = delete;
    clsWavFile& operator=(const clsWavFile&) = delete;

    // Result codes.
    static constexpr int16_t Done = 0, NothingPlays = -32760, PlayerStopped = -32760, NoRecordingOpen = -32761,
                             NoFullHalf = -32762, RecorderPaused = -32763, NoRecordingToWrite = -32764,
                             NothingToClose = -32765, AlreadyRecording = -32766, WriteRunning = -32767,
                             Overrun = -32759;  // AddSamples: both halves still wait for the disk
    // Player modes.
    static constexpr int32_t ModeClosed = 0, ModeRecording = 1, ModePlaying = 2, ModePaused = 3, ModeStopped = 4,
                             ModeReplaying = 5;
    // Chain block length the default buffer sizes are made of.
    static constexpr int32_t ChainBlock = 2048;

    // ---- properties ----
    std::string FileShortName, FileName;
    int32_t StatusOfMedia = 0;
    int32_t PlayerMode() const { return Mode; }
    // Through the property: remembers the mode it replaces (for Pause).
    void SetPlayerMode(int32_t Value);
    bool IsPlaying() const { return Playing; }
    std::string Name = "clsWavFile";
    bool IsClosed = true;
    bool IsPaused = false;
    bool BufferFull() const { return Waiting > 0; }
    int64_t NumSamples = 0;   // recording: samples written; playback: file samples played
    int64_t FileSize = 0;
    int32_t WavSamplingRate = 48000;
    int64_t SamplesQueued() const { return Queued; }
    int32_t Decimator() const { return Decim; }
    // 1, 2, 4, 8 or 16; other values are refused (false). Sets WavSamplingRate.
    bool SetDecimator(int32_t Value);
    std::string RecordFileName;
    int32_t RecBlockSizeInSamples() const { return RecHalf; }
    // Rounded down to whole chain blocks; outside 2048..1,048,576 it becomes 131072.
    void SetRecBlockSizeInSamples(int64_t Value);
    int32_t PlayBlockSizeInSamples = 16 * ChainBlock;
    int32_t SamplingRate = 48000;
    int32_t BitsPerSample = 16;
    int32_t NumChannels = 1;
    int64_t TotSamplesOut = 0;
    bool IsRecording = false;

    // ---- public variables ----
    std::string LastDirectory, SaveFileName, TempFileName;
    int32_t LastTunedFrequency = 0, LogTunedFrequency = 0;
    bool PlayEnd = false, Looping = false, ReadNextBufferFromDisk = false;

    // ---- events (installed by the main window) ----
    std::function<void()> ReadNextBlockFromDisk, WriteNextBlockToDisk, PlayEndEvent;
    std::function<void(int32_t NumberOfTracks)> CatalogueLoaded;
    std::function<void(int32_t RecordingOffsetInBytes)> DiskRead;
    std::function<void(int32_t CurrentTrack, int64_t NumSamples)> SamplesPlayed;
    // RecordPlayback's choice of the main window's rate option (0..4).
    std::function<void(int Index)> SelectRateOption;
    // The tuned frequency (0.1 Hz) OpenRecording offers to the track log.
    std::function<int32_t()> TunedFrequency;

    // ---- recording ----
    int16_t OpenRecording();
    int16_t AddSamples(std::span<const int16_t> Samples, int32_t Count);
    int16_t WriteToDisk();
    void NewLogRecord(const int32_t& Freq);
    int16_t CloseRecording();
    int16_t UpdateWavHeader();
    void Save();
    void StopPlayer();
    void Pause();
    int16_t CloseFile();
    void init();
    void UnPackLogRecord(const std::string& Record);
    void StopRecording();
    void StopPlayBack();
    // 8 bits for Index 1, else 16; only while no recording is open.
    void SetRecordBitsPerSample(int Index);
    // The user discarded the recording (Close answered "No"): an open one is closed and the
    // temporary file removed, so no later start keeps it as a recovered recording.
    void DiscardUnsaved();

    // ---- playback ----
    std::string LoadMedia();
    int64_t OpenFile();
    int64_t Play();
    int64_t OpenPlayback();
    int16_t ClosePlayback();
    int64_t RecordPlayback();
    int64_t PlayRecording();
    int16_t ReadFromDisk();
    int16_t GetNextSamples(std::span<int16_t> SamplesInOut, int32_t Count);
    void PlayFrom(int32_t Index);

    // ---- reports ----
    // What went wrong last (a write, a close, a file refused), with the file's name and the
    // system's reason; emptied when a recording starts or a file opens.
    const std::string& LastError() const { return ErrorText; }
    // The name an earlier temporary recording was kept under by the last OpenRecording; empty
    // when there was none.
    const std::string& RecoveredFileName() const { return Recovered; }
    // Replay ratio of the open playback file and the file samples per half. A file whose rate
    // is no whole fraction of SamplingRate is resampled instead (Resampled()).
    int32_t ReplayRatio() const { return Ratio; }
    bool Resampled() const { return Resampler.Active(); }
    int32_t PlayHalfLength() const { return HalfLen; }
    // Writes go through here (tests make them fail); the default is pwrite.
    static inline std::function<long(int Fd, const void* Data, size_t Bytes, int64_t Offset)> WriteHook;
    // Every block taken into a recording, as it was taken (test drivers log them); none: nothing.
    static inline std::function<void(std::span<const int16_t> Block)> BlockTaken;
    // Reads, writes and truncations of files so far (the block handler must make none).
    static inline int64_t FileCalls = 0;

private:
    bool WriteAt(int64_t Offset, const void* Data, size_t Bytes, int& Errno);
    int16_t WriteHalf(int32_t StartSample, int32_t InputSamples);
    void FailWrite(int Errno, const std::string& What);
    bool KeepEarlierRecording(int& Errno);
    void ReleaseRecordingBuffers();
    void ResetPlayback();
    int64_t ParseOpenFile(bool ForReplay);
    void SetError(const std::string& Text) { ErrorText = Text; }

    int32_t Mode = ModeClosed, PreviousMode = ModeClosed;
    bool Playing = false;
    int32_t Decim = 1;
    int32_t RecordRate = 48000;  // Hz of the open recording's samples
    int32_t RecHalf = 64 * ChainBlock;
    int Fd = -1;
    bool FileIsRecording = false;  // Fd holds the recording (not a file for playback)
    bool TempDiscarded = false;
    bool SavedThisRun = false;  // LastDirectory is the folder of a save of this run
    std::string ErrorText, Recovered;

    // Recording state.
    std::vector<int16_t> RecBuffer, Decimated;
    int32_t FillHalf = 0, FillOffset = 0;
    int32_t Waiting = 0, WaitingHalf = 0;  // full halves not yet written, the oldest first
    int64_t Queued = 0;                    // input samples taken
    int64_t WritePos = 44;                 // byte offset of the next write
    int64_t DataSamples = 0;               // samples in the file's data
    int32_t RecordCount = 0;
    bool WriteBusy = false, SaveBusy = false, StopRecBusy = false, StopPlayBusy = false;
    std::string Scratch;

    // Playback state.
    std::vector<int16_t> PlayBuffer;
    std::vector<uint8_t> ReadBytes;
    int32_t Ratio = 1, HalfLen = 16 * ChainBlock;
    int32_t ReadHalf = 0;                 // the half the next read fills
    bool Loaded[2] = {false, false};      // a half holds data not yet played
    int32_t EndHalf = -1;                 // the half holding the end of the data
    int32_t ConsumeHalf = 0, ConsumePos = 0;
    int64_t DataStart = 44, DataEnd = 44;  // byte range played
    int64_t ReadPos = 44;                 // byte offset of the next read
    int64_t JumpTarget = -1;
    bool EndFlag = false;
    bool ReadBusy = false, GetBusy = false;
    int32_t Entries = 0;
    FileResampler Resampler;
};
