/*
 * Converts mono 16-bit samples from one rate to another with a libsamplerate converter that lives
 * from Start to Stop and carries its filter history from one Process call to the next.
 */
#include "recorder/FileResampler.h"

#include <samplerate.h>

#include <algorithm>

FileResampler::~FileResampler() { Stop(); }

bool FileResampler::Start(int32_t FromRate, int32_t ToRate, size_t MaxIn, size_t MaxOut) {
    // Stopping first leaves the object inactive when a check below fails.
    Stop();
    if (FromRate <= 0 || ToRate <= 0 || MaxIn == 0 || MaxOut == 0) return false;
    Ratio = static_cast<double>(ToRate) / FromRate;
    if (src_is_valid_ratio(Ratio) == 0) return false;
    int Error = 0;
    // The medium sinc converter: a flat pass band far beyond any audio filter of the chain.
    SRC_STATE* S = src_new(SRC_SINC_MEDIUM_QUALITY, 1, &Error);
    if (!S) return false;
    State = S;
    InBuffer.assign(MaxIn, 0.0f);
    OutBuffer.assign(MaxOut, 0.0f);
    return true;
}

void FileResampler::Stop() {
    if (State) src_delete(static_cast<SRC_STATE*>(State));
    State = nullptr;
    InBuffer = {};
    OutBuffer = {};
}

void FileResampler::Reset() {
    if (State) src_reset(static_cast<SRC_STATE*>(State));
}

FileResampler::Result FileResampler::Process(std::span<const int16_t> In, std::span<int16_t> Out) {
    Result R;
    if (!State) return R;
    const size_t OutCount = std::min(Out.size(), OutBuffer.size());
    if (OutCount == 0) return R;
    // Only about what the output needs is converted; the converter keeps the rest of its
    // filter's input itself.
    const size_t Needed = static_cast<size_t>(static_cast<double>(OutCount) / Ratio) + 16;
    // For 512 outputs from 44100 to 48000 Hz, Needed is 470 + 16 = 486.
    const size_t InCount = std::min({In.size(), InBuffer.size(), Needed});
    src_short_to_float_array(In.data(), InBuffer.data(), static_cast<int>(InCount));
    // The zeroed D leaves end_of_input at 0, so the converter expects more input to follow.
    SRC_DATA D{};
    D.data_in = InBuffer.data();
    D.data_out = OutBuffer.data();
    D.input_frames = static_cast<long>(InCount);
    D.output_frames = static_cast<long>(OutCount);
    D.src_ratio = Ratio;
    if (src_process(static_cast<SRC_STATE*>(State), &D) != 0) return R;
    src_float_to_short_array(OutBuffer.data(), Out.data(), static_cast<int>(D.output_frames_gen));
    // Used can be above 0 with Made 0 while the filter fills; both stay 0 when nothing was done,
    // so a caller can stop its loop.
    R.Used = static_cast<int32_t>(D.input_frames_used);
    R.Made = static_cast<int32_t>(D.output_frames_gen);
    return R;
}
