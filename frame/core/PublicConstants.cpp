#include "frame/core/PublicConstants.h"

#include <cmath>

namespace PublicConstants {

void InitConstants() {
    SampleRate = 48000;
    OutputSampleRate = 48000;
    IFOffset = 12000;
    SampleBits = 16;
    FFTOrder = 11;

    BlockSize = int32_t{1} << FFTOrder;
    SegmentSize = 2 * BlockSize;

    // Divided in double precision, kept as single: later stages compare against the single.
    BinWidth = static_cast<float>(static_cast<double>(SampleRate) / BlockSize);
    BlockTime = static_cast<float>(static_cast<double>(BlockSize) / SampleRate);

    RMSHistoryLength = static_cast<int32_t>(std::nearbyint(static_cast<double>(BinWidth) * 0.25));

    // The upper index is BinWidth x 10 rounded, so the buffer has one element more than that.
    const auto PowerHistoryUpper =
        static_cast<std::size_t>(std::nearbyint(static_cast<double>(BinWidth) * 10.0));
    const auto Block = static_cast<std::size_t>(BlockSize);
    PowerHistory.assign(PowerHistoryUpper + 1, 0.0f);
    AGCPeakHistory.assign(Block, 0.0f);
    AGCPeakWeights.assign(Block, 0.0f);
    AGCWeightedPeaks.assign(Block, 0.0f);
    RMSHistory.assign(Block, 0.0f);
}

}  // namespace PublicConstants
