/*
 * Presets the start of the AGC peak history with one constant level, after bringing its length
 * into range.
 */
#include "mainwindow/ReceiveSetup.h"

#include <algorithm>

#include "frame/FiltersChanged.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"

namespace ReceiveSetup {

namespace {
constexpr float AGCDelayLineStart = 16383.0f;
}

void FillAGCDelayLine() {
    const auto Size = static_cast<int32_t>(AGCPeakHistory.size());
    // An empty history has to leave here, since std::clamp needs an upper bound no lower than 1.
    if (Size < 1) return;
    AGCHistoryLength = std::clamp(AGCHistoryLength, int32_t{1}, std::min(Size, PublicConstants::BlockSize));
    frmLog::AddLog(":Set up default values in the AGC delayline");
    std::fill_n(AGCPeakHistory.begin(), AGCHistoryLength, AGCDelayLineStart);
}

}  // namespace ReceiveSetup
