/*
 * Prepares the module's shared work arrays and constants; a repeated call refills the arrays but
 * keeps non-zero constants.
 */
#include "dsp/modLMS.h"

#include <algorithm>

namespace modLMS {

void InitLMS() {
    Length = 255;
    for (auto& A : WorkArrays) A.assign(static_cast<size_t>(Length) + 1, 0.0f);
    std::fill_n(WorkArrays[0].begin(), Length, 1.0f);
    std::fill_n(WorkArrays[2].begin(), Length, 1.0f);
    if (Mu == 0.0) Mu = 0.0009;
    if (LeakageFactor == 0.0) LeakageFactor = 0.99999;
}

}  // namespace modLMS
