/*
 * Forces a stored wait into 0..MaxSeconds and logs every value it had to change.
 */
#include "hardware/WaitTimeLimit.h"

#include <cmath>

#include "frame/core/Convert.h"
#include "frame/frmLog.h"

namespace WaitTimeLimit {

double Clamp(double Seconds, double Fallback, const std::string& Where) {
    double Held = Seconds;
    if (std::isnan(Held)) Held = Fallback;
    // Written negated so that a Fallback that is itself NaN also ends as 0.
    if (!(Held >= 0.0)) Held = 0.0;
    if (Held > MaxSeconds) Held = MaxSeconds;
    if (Held != Seconds)
        frmLog::AddLog(Where + ": stored wait " + Str(Seconds) + " s is out of range; using " + Str(Held) + " s");
    return Held;
}

}  // namespace WaitTimeLimit
