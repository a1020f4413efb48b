/*
 * Builds a fresh tuning snapshot on each call: the tuning core's relation comes first, if there is
 * a core, then the globals, the IF shift readout and the analyser's view overwrite its fields.
 */
#include "spectrum/TuningNow.h"

#include <cmath>

#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsEXTIODDS.h"
#include "hardware/clsOscillator.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/clsSpectrumAnalyser.h"

Tuning TuningNow() {
    Tuning T;
    if (const clsVFO* V = ReceiverObjects::VFO.get()) T = V->Relation();
    T.VFOControl = VFOControl;
    T.IQInput = IQInput;
    T.HiSideLo = HiSideLoFlag;
    // A fixed LO's side is the tuning core's, moved with the tuned frequency before the box
    // catches up; the I/Q half goes with it.
    if (T.FixedLOIQ() && ReceiverObjects::VFO) T.HiSideLo = ReceiverObjects::VFO->HiSideLo;
    T.IQView = SpectrumAnalyser != nullptr && SpectrumAnalyser->IQMode();
    // Asked of T itself, so it sees just the fields set so far.
    T.IQUpper = T.UpperHalfFor(RITOffset);
    T.SampleRate = PublicConstants::SampleRate;
    T.IFOffset = CurrentIFOffset;
    T.BFO = BFOOffset;
    // Ties go to even in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
    T.IFShift = static_cast<int32_t>(std::nearbyint(CtlArray[lblIFShiftIndex].Value));
    T.LOCorrection = LOCorrection;
    T.LOError = LOError;
    T.ReportedLO = ReportedLO;
    // With any other oscillator, RadioAbsent keeps what Relation or the default gave.
    if (VFOControl && ReceiverObjects::EXTIODDS != nullptr && ReceiverObjects::VFO != nullptr &&
        ReceiverObjects::VFO->OscType == ReceiverObjects::EXTIODDS.get())
        T.RadioAbsent = !ReceiverObjects::EXTIODDS->RadioOpen();
    return T;
}
