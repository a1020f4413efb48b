/*
 * A right click resets the BFO readout: entry value, caption and RITOffset are written first,
 * because lblBFO_Wheel takes no arguments and can only work from shared state.
 */
#include "controls/RITControls.h"

#include "frame/core/Format.h"
#include "platform/ui/Controls.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "spectrum/MouseOverS.h"
#include "spectrum/ReadoutTable.h"

namespace ReceiverControls {

void lblBFO_MouseDown(int Button) {
    if (Button != 2) return;
    CtlArrayEntry& E = CtlArray[lblBFOIndex];
    E.Value = E.Default;
    if (E.Control) E.Control->SetCaption(Format(E.Value, E.Format));
    RITOffset = PublicConstants::SampleRate / 4;
    MouseOverS::lblBFO_Wheel();
}

}  // namespace ReceiverControls
