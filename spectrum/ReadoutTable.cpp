/*
 * Overwrites all 31 readout entries with defaults, without deleting their labels.
 */
#include "spectrum/ReadoutTable.h"

void ResetCtlArray() {
    for (auto& Entry : CtlArray) Entry = CtlArrayEntry{};
}
