#include "hardware/RXDefinitions.h"

#include "frame/frmLog.h"

namespace RXDefinitions {

void Initialise() {
    frmLog::AddLog("RxDefinitions.Initialise:Start");
    IsInitialised = true;
    frmLog::AddLog("RxDefinitions.Initialise:End");
}

}  // namespace RXDefinitions
