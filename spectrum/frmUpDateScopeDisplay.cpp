#include "spectrum/frmUpDateScopeDisplay.h"

#include <memory>
#include <string>

#include "platform/ui/KeyedTimer.h"
#include "spectrum/MouseOverS.h"
#include "spectrum/clsSpectrumAnalyser.h"

namespace frmUpDateScopeDisplay {
namespace {

const std::string TimerKey = std::to_string(ScopeTimerId);

// Made on first use and kept until the program ends: never destroyed, so no timer is
// stopped after the application object has gone.
ui::KeyedTimer& Timers() {
    static ui::KeyedTimer* const Instance = new ui::KeyedTimer(MinimumPeriodMs);
    return *Instance;
}

}  // namespace

bool ArmTimer(int Milliseconds) { return Timers().Arm(TimerKey, Milliseconds, ScopeTimerProc); }

void StopTimer() { Timers().Disarm(TimerKey); }

bool TimerPending() { return Timers().Pending(TimerKey); }

void UpdateScopeDisplay() {
    StopTimer();  // every arming yields at most one call
    if (MainWindowMinimised && MainWindowMinimised()) return;
    clsSpectrumAnalyser* A = SpectrumAnalyser;
    if (!A) return;
    if (A->Freeze) {
        A->DisplayFrozen();
        ArmTimer(1);
    } else {
        A->Display();
        // Each block may bring a new tuned offset: the sweep's centre readout follows it.
        if (A->mode() == 0) MouseOverS::ShowScopeCentre();
    }
}

void ScopeTimerProc() { UpdateScopeDisplay(); }

}  // namespace frmUpDateScopeDisplay
