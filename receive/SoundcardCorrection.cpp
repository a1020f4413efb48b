/*
 * Stores the correction and hands it to the Hilbert filter before raising the change flag, since
 * that may rebuild at once.
 */
#include "receive/SoundcardCorrection.h"

#include "frame/FiltersChanged.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/SharedVars.h"

namespace ReceiveSetup {

void ApplySoundcardCorrection(double Radians) {
    SoundcardCorrection = Radians;
    if (ProcessingObjects::HilbertFilter1) ProcessingObjects::HilbertFilter1->PhaseAngle = Radians;
    PublicVars::SetFiltersChanged(true);
}

}  // namespace ReceiveSetup
