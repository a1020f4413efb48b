#pragma once
// The long-lived signal-processing objects of the receive chain: nineteen FFT filters, two
// Hilbert transformers, the two LMS filters, the noise blanker and two stopwatches. Start-up
// creates each once, in a fixed order, with its starting parameters; the receive chain, the
// controls and the displays use them by these names. Only the user-interface thread touches
// them.
#include <memory>

#include "dsp/clHilbert.h"
#include "dsp/clsFFTFilter.h"
#include "dsp/clsLMSFilter_S.h"
#include "dsp/clsNoiseBlanker.h"
#include "frame/Profiler.h"

namespace ProcessingObjects {

// FFT filters, in creation order. Filters 16 to 19 are sized but not designed: the filter
// rebuild and the notch controls design them later.
inline std::unique_ptr<clsFFTFilter> AudioFilter;         // audio band-pass after the demodulators
inline std::unique_ptr<clsFFTFilter> AudioFilter2;        // follows the audio edges; not applied
inline std::unique_ptr<clsFFTFilter> DynamicFilter;       // the "Dyn" audio filter
inline std::unique_ptr<clsFFTFilter> LMSFilter;           // low-pass around the 12 kHz LMS stage
inline std::unique_ptr<clsFFTFilter> IFFilter;            // main IF filter around the IF centre
inline std::unique_ptr<clsFFTFilter> IFFilterCopy;        // IFFilter's band for I/Q input; not applied
inline std::unique_ptr<clsFFTFilter> HilbertFilter0;      // in-phase half of the sideband separator
inline std::unique_ptr<clsFFTFilter> HilbertFilter1;      // its quadrature half
inline std::unique_ptr<clsFFTFilter> CarrierNotchFilter;  // band-stop around a carrier (audio input)
inline std::unique_ptr<clsFFTFilter> CarrierFilterI;      // in-phase band-pass at the tracked carrier
inline std::unique_ptr<clsFFTFilter> CarrierFilterQ;      // its quadrature partner
inline std::unique_ptr<clsFFTFilter> IQAMFilterI;         // in-phase baseband filter, AM-type modes
inline std::unique_ptr<clsFFTFilter> IQAMFilterQ;         // its partner for Q
inline std::unique_ptr<clsFFTFilter> WideFilterI;         // not applied
inline std::unique_ptr<clsFFTFilter> WideFilterQ;         // not applied
inline std::unique_ptr<clsFFTFilter> SSBFilterI;          // in-phase filter of SSB and SAM
inline std::unique_ptr<clsFFTFilter> SSBFilterQ;          // its quadrature partner
inline std::unique_ptr<clsFFTFilter> NotchFilter;         // the notch, manual and automatic
inline std::unique_ptr<clsFFTFilter> NotchFilter2;        // gets NotchFilter's settings; not applied

inline std::unique_ptr<clHilbert> HilbertTransformer1;    // 128 taps; unused after start-up
inline std::unique_ptr<clHilbert> HilbertTransformer2;

inline std::unique_ptr<clsLMSFilter_S> LMSNoiseReducer;   // prediction output, three strengths
inline std::unique_ptr<clsLMSFilter_S> LMSNotchFilter;    // error output: the adaptive notch

inline std::unique_ptr<clsNoiseBlanker> NoiseBlanker;

inline std::unique_ptr<Profiler> BlockProfiler;           // times each block's processing
inline std::unique_ptr<Profiler> EncoderProfiler;         // times the shaft encoder's steps

// Start-up: creates and sets up every object above, in order, logging the LMS filters, the
// noise blanker and the stopwatches as it reaches them. Needs the shared constants and
// CurrentIFOffset; the LMS filters and the noise blanker restore their stored settings.
void CreateProcessingObjects();

// The main window's unload: releases AudioFilter, IFFilter, CarrierNotchFilter,
// CarrierFilterI, CarrierFilterQ, SSBFilterI, SSBFilterQ, the LMS filters (which save their
// settings), the noise blanker (likewise) and BlockProfiler. The others go with the process.
void ReleaseProcessingObjects();

}  // namespace ProcessingObjects
