#include "recorder/clsWavFile.h"

#include <algorithm>
#include <cstddef>

#include "frame/core/Convert.h"
#include "platform/settings/Settings.h"

void clsWavFile::init() {
    if (auto V = ToLong(plat::GetSetting("OrvikSDR", Name, "Decimator", Str(Decimator)))) Decimator = *V;
}

int32_t clsWavFile::GetNextSamples(std::span<int16_t> Samples, int32_t Count) {
    const size_t N = std::min(Samples.size(), static_cast<size_t>(std::max(Count, 0)));
    std::fill_n(Samples.begin(), N, int16_t{0});
    return 0;  // no file open: silence
}

int32_t clsWavFile::AddSamples(std::span<const int16_t> /*Samples*/, int32_t /*Count*/) {
    return NoRecordingOpen;
}
