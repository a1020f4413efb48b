#pragma once
// The main window's handling of captured blocks: the sound object's DataReady picks the I/Q
// or the audio handler, which feeds the analyser, runs the receive chain (or the file-audio
// stage while a recording plays), mutes, records, puts the audio out and keeps the
// statistics histories that the statistics timer shows. Runs on the UI thread inside the
// sound object's notification handling.
#include <cstdint>
#include <functional>
#include <vector>

#include "receive/SampleBlock.h"

class clsWavFile;
class OrvikDX8;

class ReceiveBlocks {
public:
    using Chain = std::function<void(SampleBlock& First, SampleBlock& Second, int32_t Count)>;

    // Needs the shared constants (BlockSize, BinWidth).
    ReceiveBlocks();

    // ---- What the handlers use; the main window sets them ----
    OrvikDX8* Sound = nullptr;      // output and mute; none: nothing is put out
    clsWavFile* WavFile = nullptr;  // the recorder; none: neither playing nor recording
    Chain IQChain;                  // DoDSPIQ: audio leaves in the first block
    Chain AudioChain;               // DoDSP: audio leaves in the first block
    std::function<void()> Pump;     // one round of the message pump (ui::DoEvents)

    // ---- Statistics histories: entries 0 .. HistoryUpper - 1 are written ----
    static constexpr int32_t HistoryUpper = 47;  // round(2 x BinWidth)
    std::vector<int16_t> PeakInHistory, PeakOutHistory;  // largest sample before / after
    std::vector<int32_t> DspTimeHistory;                 // microseconds per block
    int32_t PeakInIndex = 0, PeakOutIndex = 0, DspTimeIndex = 0;

    // The load of the last block of each handler (processing time / block period).
    float IqLoad() const { return IqBlockLoad; }
    float AudioLoad() const { return AudioBlockLoad; }
    // A block is being processed (the handler may be pumping messages).
    bool Busy() const { return IqBusy || AudioBusy; }

    // The sound object's DataReady: chooses the handler and the roles of the two blocks.
    void DataReady(SampleBlock& Channel1, SampleBlock& Channel2, int32_t NoSamples);
    // One I/Q block; the audio leaves in I. A block arriving while busy is dropped.
    void ProcessIqBlock(SampleBlock& I, SampleBlock& Q, int32_t Count);
    // One audio block; the audio leaves in Signal.
    void ProcessAudioBlock(SampleBlock& Signal, SampleBlock& Other, int32_t Count);
    // While a file plays: file audio through the audio filter, notch, measurement and level.
    void FileAudioStage(SampleBlock& Block);

private:
    int32_t PlayerMode() const;
    void FeedSoundcardSource(const SampleBlock& First, const SampleBlock& Second, bool IqHandler);
    void DelayQ(SampleBlock& Q);
    void RecordPeak(std::vector<int16_t>& History, int32_t& Index, const SampleBlock& Block, bool WrapAtUpper);
    void ApplyMute();
    float StopTimingLoad();
    void RecordDspTime();

    bool IqBusy = false, AudioBusy = false;
    float IqBlockLoad = 0.0f, AudioBlockLoad = 0.0f;
    SampleBlock DelayScratch;  // made on the first I/Q block
    int16_t LastQ = 0;
};
