#pragma once
// clsFFTFilter: the receive chain's block FIR filter. Filters a real signal one block of
// N = Points samples at a time, in place, by overlap-add fast convolution: the block is
// padded to a segment of 2N samples, transformed, multiplied bin by bin with the stored
// response, transformed back, and the tail of the previous segment is added to its head.
// MakeFilter turns the band edges (Hz) into a windowed kernel of at most N taps and
// transforms it once, so a block costs two transforms and one complex product whatever the
// kernel length.
//
// Owner's order: set WindowType, Points, FSampling (and Name); init(N); set QPhase,
// PhaseAngle, NormaliseGain, BandReject, FLow, FHigh; MakeFilter; then Filter_FFT_S_1 per
// block. Band and flags may change between blocks (MakeFilter again); Points, FSampling and
// WindowType take effect only through a new init.
//
// The carried tail is N-2 samples: exact for kernels whose nonzero taps lie within the first
// N-1 positions, which every design here keeps (position N-1 is zero).
//
// Operations that take arrays return false, touching nothing, before init or when an array
// is shorter than the count the operation works on.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dsp/clsFFT.h"
#include "dsp/clsFFTReal.h"

class clsFFTFilter {
public:
    int32_t Index = 0;          // free for the owner
    std::string Name;
    int32_t Points = 0;         // N, samples per block; set again by init
    int32_t Order = 0;          // log2 N, set by init
    int32_t SegmentSize = 0;    // transform length; init sets it to 2N
    int32_t FSampling = 0;      // Hz
    int32_t FLow = 0;           // lower band edge, Hz
    double FLRadians = 0.0;     // lower edge, radians per sample (MakeFilter)
    int32_t FHigh = 0;          // upper band edge, Hz
    double FHRadians = 0.0;     // upper edge, radians per sample (MakeFilter)
    int32_t WindowType = 2;     // 1 Hamming, 2 Blackman; read by init
    int32_t FNotch = 0;         // unused by the filter
    double FNotchRadians = 0.0; // unused by the filter
    int32_t NotchBW = 0;        // unused by the filter
    double HzPerBin = 0.0;      // FSampling / SegmentSize (init)
    int32_t BinFLow = 0;        // Int(FLow / HzPerBin) (MakeFilter)
    int32_t BinFHigh = 0;       // Int(FHigh / HzPerBin + 0.5) (MakeFilter)
    int32_t BinFCount = 0;      // BinFHigh - BinFLow
    bool QPhase = false;        // quadrature (-j*sgn(w)) form of the band-pass
    double PhaseAngle = 0.0;    // radians; nonzero selects the variable-phase design
    bool NormaliseGain = false; // gain scaling of the band-pass designs
    bool IsInitialised = false; // owner's bookkeeping; the class never sets or tests it
    bool Active = false;        // owner's bookkeeping
    bool BandReject = false;    // band-stop instead of band-pass

    // Set stores the value and sets the program-wide routing flag Orvik::SPLEnabled; get
    // returns the stored value.
    void UseSPL(bool Value);
    bool UseSPL() const { return SPLValue; }

    // Spectrum products over the 2N bins with the response. In and out may be the same arrays.
    bool Filter_S_Cart_2_Own(std::span<const float> FSamplesInI, std::span<const float> FSamplesinQ,
                             std::span<float> FSamplesOutI, std::span<float> FSamplesOutQ) const;
    bool Filter_S_Polar_2(std::span<const float> MagIn, std::span<const float> PhaseIn,
                          std::span<float> MagOut, std::span<float> PhaseOut);
    bool Filter_S_Polar_1(std::span<float> MagInOut, std::span<float> PhaseInOut);
    bool Filter_S_Cart_2(std::span<const float> RealIn, std::span<const float> IMagIn,
                         std::span<float> RealOut, std::span<float> IMagOut);
    bool Filter_S_Cart_1(std::span<float> RealInOut, std::span<float> IMagInOut);

    // Filters one block in place. SamplesInOut holds at least 2N samples, the new block in
    // 0 .. N-1; on return 0 .. N-1 hold the filtered block and N .. 2N-1 are overwritten
    // (no output). Consecutive calls are consecutive blocks of one signal. Allocates nothing.
    // False before init, with the samples left as they were.
    bool Filter_FFT_S_1(std::span<float> SamplesInOut);

    // Sizes everything for blocks of NumPoints samples (a power of two, 2 or more; anything
    // else is refused and nothing changes), clears response and tail, computes the window.
    // FSampling is read here for HzPerBin.
    bool init(int32_t NumPoints);

    // Clamps FHigh to FSampling/2 and FLow to 0, designs the kernel for the current edges
    // and flags and transforms it into the response. Before init, or with FSampling 0, it
    // fails after the clamps: the previous kernel and response stay.
    bool MakeFilter();

    bool GetFilterCoeffs_F_S(std::span<float> Mag, std::span<float> Phase) const;  // N values
    bool GetFilterCoeffs_T_S(std::span<float> Coeffs) const;                       // the N kernel taps

    // The window of the type into WindowD, by the numeric library.
    bool CalcWindowCoeffs(int32_t lWindowType);
    // Hamming (1) or Blackman (2) computed here into WindowCoeffs[0 .. NumPoints-1]; any other
    // type writes nothing.
    static bool CalcWindowCoeffs_Own(std::span<double> WindowCoeffs, int32_t NumPoints, int32_t lWindowType);

    bool CalcBandStop_Lib();     // library band-stop, windowed by the library
    bool CalcBandStop();         // band-stop by spectral inversion, computed here
    bool CalcBandStop_Varnel();  // the same with a quadrature form

    bool GetFilterTCoeffs_D(std::span<double> Dest) const;                          // N kernel taps
    bool GetFilterTCoeffs_S(std::span<float> Dest) const;                           // N kernel taps
    bool GetFilterFCoeffs_D(std::span<double> DestI, std::span<double> DestQ) const; // N response bins
    bool GetFilterFCoeffs_S(std::span<float> DestI, std::span<float> DestQ) const;   // 2N response bins
    bool GetFilterPCoeffs_S(std::span<float> DestI, std::span<float> DestQ) const;   // N polar bins
    // N polar bins; the Cartesian response is left as it was.
    bool PutFilterPCoeffs_S(std::span<const float> SrcI, std::span<const float> SrcQ);
    // N kernel taps (CoeffsD left as it was); the response is recomputed.
    bool PutFilterTCoeffs_S(std::span<const float> Src);
    // 2N response bins; the polar form of bins 0 .. N-1 is recomputed.
    bool PutFilterFCoeffs_S(std::span<const float> SrcI, std::span<const float> SrcQ);
    // N kernel taps in double precision, kept in CoeffsD; the response is recomputed.
    bool PutFilterTCoeffs_D(std::span<const double> Src);

    bool CalcBandPass();           // library band-pass (variable-phase design when PhaseAngle != 0)
    bool CalcBandPass_Varnel();    // band-pass by double spectral inversion, computed here
    bool CalcBandPass_Own();       // CalcBandPass_VarPhase's kernel with PhaseAngle 0
    bool CalcBandPass_VarPhase();  // band-pass with phase angle, computed here

private:
    bool Sized() const { return Size > 0; }
    size_t SizeN() const { return static_cast<size_t>(Size); }
    bool ComputeResponse();
    void Edges(double& WL, double& WH) const;
    bool VarPhaseKernel(double Phi);
    void LowPassKernel(std::vector<double>& Dest, double W, bool Quadrature) const;
    void SpectralInversion(std::vector<double>& Kernel) const;
    void FinishInClassKernel();

    int32_t Size = 0;  // N as sized by init; the arrays and transforms follow it

    std::vector<double> CoeffsD;       // 2N; the windowed kernel in 0 .. N-1
    std::vector<float> CoeffsS;        // 2N; the kernel, zero padded: the response transform's input
    std::vector<float> ImagS;          // 2N zeros
    std::vector<double> LowPassD;      // N; second low-pass of the spectral-inversion designs
    std::vector<float> ResponseRe;     // 2N bins
    std::vector<float> ResponseIm;
    std::vector<float> ResponseMag;    // 2N; polar form of bins 0 .. N-1
    std::vector<float> ResponsePhase;
    std::vector<float> SegmentRe;      // 2N; spectrum of the segment being filtered
    std::vector<float> SegmentIm;
    std::vector<float> Overlap;        // 2N; its first N-2 carry the tail to the next block
    std::vector<double> WindowD;       // 2N; window in 0 .. N-1 (init)
    clsFFT ResponseFFT;                // 2N points: kernel to response
    clsFFTReal SegmentFFT;             // 2N points: each segment, both ways
    bool SPLValue = false;
};
