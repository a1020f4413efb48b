#pragma once
// 16-bit PCM WAV files for the tests' capture recordings.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace testsupport {

// Writes Samples (interleaved when Channels is 2) as a 16-bit PCM WAV file.
void WriteWav16(const std::filesystem::path& File, const std::vector<int16_t>& Samples, uint16_t Channels,
                uint32_t Rate);

}  // namespace testsupport
