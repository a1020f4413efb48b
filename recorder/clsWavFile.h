#pragma once
// The WAV recorder and player as the receive side sees it. In this form nothing is ever
// recording or playing: the block handlers ask and carry on with the live signal.
#include <cstdint>
#include <span>
#include <string>

class clsWavFile {
public:
    std::string Name = "clsWavFile";  // its settings section
    int32_t SamplingRate = 48000;     // input rate, Hz
    std::string LastDirectory;
    std::string TempFileName;
    // Recording rate = 48000 / Decimator: 1, 2, 4, 8 or 16.
    int32_t Decimator = 1;

    // Reads the recorder's settings from its section.
    void init();
    // A new track-log record while recording (frequency in 0.1 Hz); nothing is recorded yet.
    void NewLogRecord(int32_t& /*Frequency*/) {}

    // Player modes: 1 recording, 2 or 5 playing; anything else is neither.
    static constexpr int32_t ModeRecording = 1, ModePlaying = 2, ModePlayingPaused = 5;

    int32_t PlayerMode() const { return Mode; }
    // A file is being played.
    bool IsPlaying() const { return Mode == ModePlaying || Mode == ModePlayingPaused; }

    // Clears the first Count samples of Samples (at most its size), then fills them with the
    // next file audio while a file plays. Returns the samples filled from the file.
    int32_t GetNextSamples(std::span<int16_t> Samples, int32_t Count);
    // Takes Count samples into the recording. Negative: no recording is open (-1).
    int32_t AddSamples(std::span<const int16_t> Samples, int32_t Count);

    static constexpr int32_t NoRecordingOpen = -1;

private:
    int32_t Mode = 0;
};
