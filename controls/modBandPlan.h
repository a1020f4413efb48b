#pragma once
// Band-plan records. Start-up registers one record per ".bpl" file; a plan's file is read
// when the plan is first selected.
#include <cstdint>
#include <string>
#include <vector>

struct BandPlan {
    std::string FullPath;        // program folder, separator, file name
    std::string Name;            // file name without ".bpl"
    int32_t Index = 0;
    bool Active = false;
    int32_t ActiveSubBand = 0;
    std::string Caption;
    std::string Description;
    int32_t SubBandCount = 18;   // sub-band slots
    int32_t PresetCount = 18;    // preset slots of each sub-band
    bool Loaded = false;         // read from its file during this run
};

namespace modBandPlan {

inline std::vector<BandPlan> BandPlans;

// Appends the start-up record of one band-plan file.
void RegisterBandPlan(const std::string& FullPath, const std::string& FileName);

// Writes a plan back to its file when it was read during this run. No plan is read yet, so
// nothing is written.
void SaveBandPlan(BandPlan& Plan);


}  // namespace modBandPlan
