#include "frame/FiltersChanged.h"

#include "frame/core/SharedVars.h"
#include "platform/ui/Pump.h"

namespace PublicVars {

namespace {
bool StoredFiltersChanged = false;
}

bool FiltersChanged() { return StoredFiltersChanged; }

void SetFiltersChanged(bool Value) {
    StoredFiltersChanged = Value;
    if (ReceiverRunning) return;
    // Rebuilds whatever value was stored, also for False.
    if (MakeFiltersHook) MakeFiltersHook();
    ui::DoEvents();
    if (UpdateShpScopeTuneHook) UpdateShpScopeTuneHook();
    ui::DoEvents();
}

}  // namespace PublicVars
