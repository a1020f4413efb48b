#pragma once
// Fixed lists of the configuration window's option controls.
#include <array>
#include <cstdint>

namespace OptionLists {

// "Process Priority": the entries in list order with the class each stands for (the stored
// "RunPriority" numbers; what a class means on this system is the power switch's business).
struct PriorityEntry {
    const char* Text;
    int32_t PriorityClass;
};
inline constexpr std::array<PriorityEntry, 4> PriorityList{{
    {"Realtime", 256}, {"High", 128}, {"Normal", 32}, {"Idle", 64},
}};

// The list position that shows a stored class: its entry, or "Realtime" for a number that
// names none of them.
int PriorityPosition(int32_t StoredClass);

}  // namespace OptionLists
