/*
 * Builds a 44-byte header and the samples in one string, then writes it in a single call. Numbers
 * are appended in the machine's own byte order, which matches the format on little-endian
 * machines.
 */
#include "tests/support/WavFile.h"

#include <string>

#include "tests/support/TestSupport.h"

namespace testsupport {
namespace {

void Put16(std::string& Out, uint16_t V) { Out.append(reinterpret_cast<const char*>(&V), 2); }
void Put32(std::string& Out, uint32_t V) { Out.append(reinterpret_cast<const char*>(&V), 4); }

}  // namespace

void WriteWav16(const std::filesystem::path& File, const std::vector<int16_t>& Samples, uint16_t Channels,
                uint32_t Rate) {
    std::string W = "RIFF";
    const auto DataBytes = static_cast<uint32_t>(Samples.size() * 2);
    // Counts what follows this field: two samples are 4 data bytes, giving 40.
    Put32(W, 36 + DataBytes);
    W += "WAVEfmt ";
    Put32(W, 16);
    Put16(W, 1);
    Put16(W, Channels);
    Put32(W, Rate);
    Put32(W, Rate * Channels * 2);
    Put16(W, static_cast<uint16_t>(Channels * 2));
    Put16(W, 16);
    W += "data";
    Put32(W, DataBytes);
    W.append(reinterpret_cast<const char*>(Samples.data()), DataBytes);
    WriteFile(File, W);
}

}  // namespace testsupport
