#pragma once
// Choosing a band plan from the band list.
#include <cstdint>

// Makes plan Index (of modBandPlan::BandPlans) the current one. Reading the plan's file and
// applying its stored receiver state come with the band-plan files; until then the receiver
// keeps its state. An index outside the list does nothing.
void SelectBandPlan(int32_t Index);
