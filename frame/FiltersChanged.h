#pragma once
// The filters-changed flag. While the receiver is off its setter rebuilds the filters at
// once; while it runs the statistics timer rebuilds between blocks.
#include <functional>

namespace PublicVars {

bool FiltersChanged();
void SetFiltersChanged(bool Value);

// Installed by the windows that own them; the frame cannot call upward directly.
inline std::function<void()> MakeFiltersHook;         // the main window's filter rebuild
inline std::function<void()> UpdateShpScopeTuneHook;  // the analyser's tuning marker

}  // namespace PublicVars
