/*
 * Linear search of the fixed table: class 32 gives position 2, an unknown 7 gives 0.
 */
#include "config/OptionLists.h"

#include <cstddef>

namespace OptionLists {

int PriorityPosition(int32_t StoredClass) {
    for (std::size_t I = 0; I < PriorityList.size(); ++I)
        if (PriorityList[I].PriorityClass == StoredClass) return static_cast<int>(I);
    return 0;
}

}  // namespace OptionLists
