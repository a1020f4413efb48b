/*
 * Marks the plan whose own Index field equals the requested number, clears the others and records
 * the choice.
 */
#include "controls/SelectBandPlan.h"

#include "controls/modBandPlan.h"
#include "frame/core/SharedVars.h"

void SelectBandPlan(int32_t Index) {
    auto& Plans = modBandPlan::BandPlans;
    if (Index < 0 || static_cast<size_t>(Index) >= Plans.size()) return;
    for (BandPlan& Plan : Plans) Plan.Active = Plan.Index == Index;
    CurrentMainBandIndex = Index;
}
