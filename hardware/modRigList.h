#pragma once
// The Hamlib rig catalogue: the rig models offered for the Hamlib receiver model, by the
// model numbers the program stores. The Hamlib oscillator maps a number to the Hamlib
// library's own numbering when it calls the library.
#include <cstdint>
#include <string>
#include <vector>

struct RigListEntry {
    int32_t Index = 0;           // position in the list, from 0
    int32_t ModelNumber = 0;     // stored rig number: maker x 100 + model
    std::string Description;     // "maker:model", as shown to the user
    std::string BackendVersion;  // version of the rig's Hamlib back end
    std::string Status;          // "Alpha", "Beta", "Stable", "Untested" or "New"
};

namespace modRigList {

inline std::vector<RigListEntry> RigList;
inline int32_t RigListLast = 0;  // index of the last row

// Builds RigList anew.
void InitRigList();

// The description of the first row with that model number; empty when none has it.
std::string GetRigName(int32_t ModelNumber);

}  // namespace modRigList
