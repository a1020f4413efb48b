#pragma once
// The Hamlib rig catalogue in its start-up form: filled with the receiver hardware control.
#include <cstdint>
#include <string>
#include <vector>

struct RigListEntry {
    int32_t RigNo = 0;      // Hamlib model number as stored
    std::string RigName;    // maker and model
};

namespace modRigList {

inline std::vector<RigListEntry> RigList;

void InitRigList();

}  // namespace modRigList
