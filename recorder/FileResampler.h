#pragma once
// Brings the player's file audio to the receive chain's rate when the file's rate is no whole
// fraction of it (44.1, 32, 22.05 kHz ...), over libsamplerate. Start allocates; Process only
// converts, so the block handler may call it.
#include <cstdint>
#include <span>
#include <vector>

class FileResampler {
public:
    FileResampler() = default;
    ~FileResampler();
    FileResampler(const FileResampler&) = delete;
    FileResampler& operator=(const FileResampler&) = delete;

    // From FromRate to ToRate Hz, taking at most MaxIn samples and giving at most MaxOut per
    // call. False (and inactive) when the library refuses the rates.
    bool Start(int32_t FromRate, int32_t ToRate, size_t MaxIn, size_t MaxOut);
    void Stop();
    bool Active() const { return State != nullptr; }
    // Forgets the samples held between calls (a jump in the file).
    void Reset();

    struct Result {
        int32_t Used = 0;  // input samples taken
        int32_t Made = 0;  // output samples written to the front of Out
    };
    Result Process(std::span<const int16_t> In, std::span<int16_t> Out);

private:
    void* State = nullptr;  // SRC_STATE
    double Ratio = 1.0;     // output samples per input sample
    std::vector<float> InBuffer, OutBuffer;
};
