/*
 * Sizes the receive chains' shared arrays and frees them again; Allocate fills them with zeros, so
 * a repeated call also clears what earlier blocks left and replaces the transform object.
 */
#include "receive/ReceiveWork.h"

#include "frame/core/PublicConstants.h"

namespace ReceiveWork {

void Allocate() {
    const size_t Segment = static_cast<size_t>(PublicConstants::SegmentSize) + 1;
    const size_t Block = static_cast<size_t>(PublicConstants::BlockSize) + 1;
    for (auto* Array : {&SamplesI, &SamplesQ, &SamplesX, &SamplesZ, &SamplesXDisplay, &BalanceScratch,
                        &NcoOutI, &NcoOutQ, &CarrierRefI, &CarrierRefQ, &SamplesDecimated, &SamplesIn,
                        &SamplesInDisplay, &MixI, &MixQ, &FFTRe, &FFTIm, &FFTMag, &SamFFTIn})
        Array->assign(Segment, 0.0f);
    AgcGainRamp.assign(Block, 0.0f);
    SamWindow.assign(Block, 0.0f);
    SamWindowD.assign(Block, 0.0);
    SamCarrierHistory.assign(129, 0.0f);
    AutoNotchFFT = std::make_unique<clsFFTReal>();
    AutoNotchFFT->FFTInit(PublicConstants::SegmentSize);
}

void Release() {
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity. Arrays of different lengths can share this list because only the element type must
    // match.
    for (auto* Array : {&SamplesI, &SamplesQ, &SamplesX, &SamplesZ, &SamplesXDisplay, &BalanceScratch,
                        &NcoOutI, &NcoOutQ, &CarrierRefI, &CarrierRefQ, &SamplesDecimated, &SamplesIn,
                        &SamplesInDisplay, &MixI, &MixQ, &FFTRe, &FFTIm, &FFTMag, &SamFFTIn,
                        &AgcGainRamp, &SamWindow, &SamCarrierHistory})
        std::vector<float>().swap(*Array);
    std::vector<double>().swap(SamWindowD);
    AutoNotchFFT.reset();
}

}  // namespace ReceiveWork
