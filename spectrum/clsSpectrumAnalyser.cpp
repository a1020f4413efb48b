/*
 * Turns two-channel sample blocks into display frames and holds the buffers they pass through.
 * Samples go from the stored buffers to Display_S or Display_S_IQ, which fill the two traces
 * according to the current mode; RedrawFrozen then draws the traces into one of two stacked
 * pictures. The constructor leaves Points at 0, which holds back frame computation until init has
 * derived it from Order, sized the buffers and prepared the transforms and window. The transform,
 * magnitude and work buffers are shared scratch space, so one spectrum must be reduced to
 * magnitudes before the next transform starts.
 */
#include "spectrum/clsSpectrumAnalyser.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "dsp/Orvik.h"
#include "dsp/OrvikWrappers.h"
#include "dsp/clsFFT.h"
#include "dsp/clsFFTReal.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "platform/ui/Form.h"
#include "platform/ui/PictureBox.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/clsSpectrumAnalyserInternal.h"

using AnalyserDetail::BusyFlag;
using Orvik::DllCall;
using Orvik::DllRoutines;

namespace {

constexpr int32_t BlackmanWindow = 2;
// The display pictures sit below the readout row and above the tuning strip (twips).
constexpr int PictureTop = 318, PictureBottomMargin = 135;

// Gives -1 when the parent is neither a control nor a form; init then leaves the first picture
// where it is.
int ContainerHeight(ui::Control& C) {
    if (auto* Outer = dynamic_cast<ui::Control*>(&C.Parent())) return Outer->Height();
    if (auto* F = dynamic_cast<ui::Form*>(&C.Parent())) return F->Height();
    return -1;
}

// Three-level sign with a dead band that includes its limits: with a threshold of 400, 401 gives
// 1, 400 and -400 give 0, and -401 gives -1.
float Sign3(float V, float Threshold) { return V > Threshold ? 1.0f : (V < -Threshold ? -1.0f : 0.0f); }

}  // namespace

clsSpectrumAnalyser::clsSpectrumAnalyser() {
    Initialising = true;
    Name = "SpectrumAnalyser";

    // Sized before LetSpectrumSmooth, which rebuilds the weights.
    SmoothWeightsBuf.assign(129, 0.0f);
    DefaultSmoothCount = 8;
    LetSpectrumSmooth(8);
    FrameRateValue = 1;

    Y1BaseColourValue = 0x00FF00;
    Y2BaseColourValue = 0x00FFFF;
    SetChannelBrightness(0, 100);
    SetChannelBrightness(1, 100);

    ControlColourNormal = 192;
    ControlColourFocused = 255;
    ScopeBackColourValue = 0x000000;
    GraticuleColourValue = 0x007F00;
    NotchFilterColourValue = 0xC0FF60;
    FilterCurveColourValue = 0x9595FF;
    XTextColourValue = 0xFFFF00;
    YTextColourValue = 0xFF7F00;

    // Each history slot holds half a block of magnitudes, and there are HistorySpectra slots plus
    // one spare value. init sizes both histories again once Points is known.
    const int32_t Half = std::max(PublicConstants::BlockSize, 2) / 2;
    History1.assign(static_cast<size_t>(Half) * HistorySpectra + 1, 0.0f);
    History2.assign(History1.size(), 0.0f);

    FSampling = PublicConstants::SampleRate;
    FOffset = 0;
    Gain = 1.0f;
    AutoGain = false;
    ScreenWidth = 1023;
    LetStartBin(0);
    LetStopBin(ScreenWidth);
    HorizDivsValue = 12;
    VertDivsValue = 10;
    SpectrumStartFValue = 0;
    SpectrumEndFValue = static_cast<float>(FSampling) / 2.0f;

    const float Log32768 = static_cast<float>(Orvik::Log10Abs(32768.0));
    for (int m = 0; m < ModeCount; ++m) {
        ModeSetting& R = Modes[static_cast<size_t>(m)];
        if (m == 0) {
            R.YScaleMaxLin = 24000000.0f, R.YScaleMinLin = -24000000.0f, R.YScaleRangeLin = 48000000.0f;
            R.YScaleMaxLog = 5.0f, R.YScaleMinLog = -0.000001f;
        } else {
            // Full scale of 16-bit samples. On the logarithmic scale the maximum is log10(32768),
            // about 4.515, and the minimum lies 1 % of that below zero, about -0.045, so the range
            // comes to about 4.561.
            R.YScaleMaxLin = 32768.0f, R.YScaleMinLin = -32768.0f, R.YScaleRangeLin = 65536.0f;
            R.YScaleMaxLog = Log32768, R.YScaleMinLog = -0.01f * Log32768;
        }
        R.YScaleRangeLog = R.YScaleMaxLog - R.YScaleMinLog;
        R.StartBin = StartBinValue;
        R.StopBin = StopBinValue;
        R.XWidthCtlMax = ScreenWidth, R.XWidthCtlMin = 0, R.XWidthCtlValue = ScreenWidth;
        if (m == 0) R.XCentreCtlMax = 0, R.XCentreCtlMin = 0, R.XCentreCtlValue = 0;
        else if (m == 1) R.XCentreCtlMax = 1024, R.XCentreCtlMin = 0, R.XCentreCtlValue = 512;
        else {
            // The position counts bins of half a block. With a BlockSize of 4096 the maximum is
            // 2047 and the start value 1023.5, which nearbyint takes to the even neighbour 1024 in
            // the default rounding mode.
            R.XCentreCtlMax = PublicConstants::BlockSize / 2 - 1;
            R.XCentreCtlMin = 0;
            R.XCentreCtlValue = static_cast<int32_t>(std::nearbyint(R.XCentreCtlMax / 2.0));
        }
        R.ScreenWidth = ScreenWidth, R.ScaleLeft = 0, R.ScaleWidth = ScreenWidth;
    }
    Initialising = false;
}

clsSpectrumAnalyser::~clsSpectrumAnalyser() {
    // Before init the channel settings are still blank; saving them would replace the user's.
    if (Initialised) SaveAnalyserSettings();
    // Cleared only if it points here, so destroying another instance leaves the registered
    // analyser in place.
    if (SpectrumAnalyser == this) SpectrumAnalyser = nullptr;
}

// ---- set-up ---------------------------------------------------------------------------------

void clsSpectrumAnalyser::init() {
    if (ui::PictureBox* P0 = Pictures[0]) {
        const int Height = ContainerHeight(*P0) - PictureTop - PictureBottomMargin;
        // With a container 5000 twips high the picture gets 5000 - 318 - 135 = 4547. An unknown
        // container (-1) or one that is too low gives a negative height and no move, but the
        // second picture is still laid exactly over the first.
        if (Height >= 0) P0->Move(0, PictureTop, P0->Width(), Height);
        if (ui::PictureBox* P1 = Pictures[1]) P1->Move(P0->Left(), P0->Top(), P0->Width(), P0->Height());
    }

    // An Order outside 2 to 20 gives 0 points, which turns off block intake and frame computation;
    // Order 12 gives 4096.
    Points = Order >= 2 && Order <= 20 ? (1 << Order) : 0;
    Gain = 1.0f;

    // One element more than Points, because FindTrigger also reads and writes index Points.
    const size_t Size = static_cast<size_t>(Points) + 1;
    SampleBufferIBuf.assign(Size, 0.0f);
    SampleBufferQBuf.assign(Size, 0.0f);
    FFTRe.assign(Size, 0.0f);
    FFTIm.assign(Size, 0.0f);
    Trace1Buf.assign(Size, 0.0f);
    Trace2Buf.assign(Size, 0.0f);
    FilterResponse.assign(Size, 0.0f);
    FilterResponseDbBuf.assign(Size, 0.0f);
    WindowCoeffsDBuf.assign(Size, 0.0);
    WindowCoeffsSBuf.assign(Size, 0.0f);
    SpectrumWorkBuf.assign(2 * static_cast<size_t>(Points) + 1, 0.0f);
    TriggerSign.assign(Size, 0.0f);
    History1.assign(static_cast<size_t>(Points / 2) * HistorySpectra + 1, 0.0f);
    History2.assign(History1.size(), 0.0f);

    FFTRealObject = std::make_unique<clsFFTReal>();
    FFTObject = std::make_unique<clsFFT>();
    if (Points > 0) {
        FFTRealObject->FFTInit(Points);
        FFTObject->FFTInit(Points);
    }
    // Sized from the transform object's own Points, so this has to come after its set-up.
    MagnitudeBuffer.assign(static_cast<size_t>(FFTObject->Points) + 1, 0.0f);

    // In I/Q mode the display spans the whole sampling rate, otherwise half of it. At 48000 Hz and
    // 4096 points that makes 23.4375 or 11.71875 Hz per bin.
    SpectrumWidth = static_cast<float>(IQModeValue ? FSampling : FSampling / 2);
    if (Points > 0) HzPerBinValue = SpectrumWidth / static_cast<float>(Points) * 2.0f;

    RestoreAnalyserSettings();

    // The window is computed in double precision and narrowed to the single-precision copy that
    // the frame code multiplies by; the narrowing runs only if the first call reports success.
    if (Points > 0 && DllCall(&DllRoutines::CalcWindowCoeffs_D, Points, WindowCoeffsDBuf.data(), BlackmanWindow))
        DllCall(&DllRoutines::DoubleToSingle_D_2, static_cast<const double*>(WindowCoeffsDBuf.data()),
                WindowCoeffsSBuf.data(), Points);

    // Must be set before the Letmode call below, which is ignored until then. From here on the
    // destructor also saves the settings.
    Initialised = true;
    SetUpDisplay();
    // The start-up view follows the stored mode; the restore could not switch before now.
    if (StoredMode != ModeValue) Letmode(StoredMode);
}

// ---- block intake ---------------------------------------------------------------------------

void clsSpectrumAnalyser::LoadSamples_INT16(std::span<const int16_t> SamplesI, std::span<const int16_t> SamplesQ) {
    if (!Active || Points <= 0) return;
    // Limits the count to the buffer. A block shorter than Points replaces just the start: 1000
    // samples with 1024 points leave the last 24 values as they were.
    const auto NI = static_cast<int32_t>(std::min<size_t>(SamplesI.size(), static_cast<size_t>(Points)));
    const auto NQ = static_cast<int32_t>(std::min<size_t>(SamplesQ.size(), static_cast<size_t>(Points)));
    DllCall(&DllRoutines::Int16ToFloat_S_2, SamplesI.data(), SampleBufferIBuf.data(), NI);
    DllCall(&DllRoutines::Int16ToFloat_S_2, SamplesQ.data(), SampleBufferQBuf.data(), NQ);
}

// Takes samples that are already floats, so they are copied without conversion; the limits are
// those of LoadSamples_INT16.
void clsSpectrumAnalyser::LoadSamples_S(std::span<const float> SamplesI, std::span<const float> SamplesQ) {
    if (!Active || Points <= 0) return;
    const auto NI = static_cast<int32_t>(std::min<size_t>(SamplesI.size(), static_cast<size_t>(Points)));
    const auto NQ = static_cast<int32_t>(std::min<size_t>(SamplesQ.size(), static_cast<size_t>(Points)));
    Orvik::CopyS(SamplesI.data(), SampleBufferIBuf.data(), NI);
    Orvik::CopyS(SamplesQ.data(), SampleBufferQBuf.data(), NQ);
}

void clsSpectrumAnalyser::LoadFilterCoeffs_T_S(std::span<const float>) {}

void clsSpectrumAnalyser::LoadFilterCoeffs_F_S(std::span<const float> Coeffs_S) {
    // Entries beyond the supplied coefficients keep their earlier values.
    const size_t Count = std::min(Coeffs_S.size(), static_cast<size_t>(std::max(Points, 0)));
    for (size_t i = 0; i < Count; ++i) {
        FilterResponse[i] = Coeffs_S[i];
        // A response of 1 gives 0 dB and 0.1 gives -20 dB; 0 gives minus infinity.
        FilterResponseDbBuf[i] = 20.0f * std::log10(FilterResponse[i]);
    }
}

// ---- frames ---------------------------------------------------------------------------------

void clsSpectrumAnalyser::Display() {
    // A refused nested call returns before it touches InDisplay, so the flag stays set for the
    // outer frame.
    if (DisplayBusy) return;
    BusyFlag Guard(DisplayBusy);
    InDisplay = true;
    // The stored buffers themselves are handed over, so after a frequency frame they hold windowed
    // samples until the next block is loaded.
    Display_S(SampleBufferIBuf, SampleBufferQBuf);
    InDisplay = false;
}

void clsSpectrumAnalyser::Display_I16(std::span<const int16_t> SamplesI, std::span<const int16_t> SamplesQ) {
    // Active is not tested here: the blocks are stored either way, and Display_S then decides
    // whether a frame follows.
    if (Points <= 0) return;
    const auto NI = static_cast<int32_t>(std::min<size_t>(SamplesI.size(), static_cast<size_t>(Points)));
    const auto NQ = static_cast<int32_t>(std::min<size_t>(SamplesQ.size(), static_cast<size_t>(Points)));
    DllCall(&DllRoutines::Int16ToFloat_S_2, SamplesI.data(), SampleBufferIBuf.data(), NI);
    DllCall(&DllRoutines::Int16ToFloat_S_2, SamplesQ.data(), SampleBufferQBuf.data(), NQ);
    Display_S(SampleBufferIBuf, SampleBufferQBuf);
}

// Goes straight to the drawing step, so it works while Active is false and leaves the sample
// buffers alone. It still counts as a frame for the picture swap.
void clsSpectrumAnalyser::DisplayFrozen() {
    if (DisplayFrozenBusy) return;
    BusyFlag Guard(DisplayFrozenBusy);
    InDisplay = true;
    RedrawFrozen();
    InDisplay = false;
}

// With 1024 points a stored width of 1500 becomes 1023. The result is at least 1, even before
// init.
int32_t clsSpectrumAnalyser::DrawWidthPoints() const {
    // The display points index traces of Points values; a stored width cannot reach past them.
    return std::clamp(ScreenWidth, 1, std::max(Points - 1, 1));
}

void clsSpectrumAnalyser::Display_S(std::span<float> SamplesI_S, std::span<float> SamplesQ_S) {
    if (!Active || DisplaySBusy) return;
    BusyFlag Guard(DisplaySBusy);
    const int32_t N = Points;
    // Both arrays must cover Points samples, since the transforms and copies below run over N
    // values without further checks.
    if (N < 4 || !FFTRealObject || SamplesI_S.size() < static_cast<size_t>(N) ||
        SamplesQ_S.size() < static_cast<size_t>(N))
        return;
    const ModeSetting& R = Cur();
    switch (ModeValue) {
    case 0:
        if (IQModeValue) {
            ComputeFrequencyIQ(SamplesI_S, SamplesQ_S);
        } else {
            const float* Window = WindowCoeffsSBuf.data();
            if (R.Chn1Enabled) {
                Orvik::MpyS2(Window, SamplesI_S.data(), N);
                // A real transform of N samples yields N / 2 magnitudes. If it fails, the trace
                // keeps the previous spectrum.
                if (FFTRealObject->FFT_Real_S_2(SamplesI_S.first(static_cast<size_t>(N)), FFTRe, FFTIm))
                    Orvik::MagnitudeS(FFTRe.data(), FFTIm.data(), Trace1Buf.data(), N / 2);
            }
            // Reuses FFTRe and FFTIm, so the first channel's magnitudes have to be taken by now.
            if (R.Chn2Enabled) {
                Orvik::MpyS2(Window, SamplesQ_S.data(), N);
                if (FFTRealObject->FFT_Real_S_2(SamplesQ_S.first(static_cast<size_t>(N)), FFTRe, FFTIm))
                    Orvik::MagnitudeS(FFTRe.data(), FFTIm.data(), Trace2Buf.data(), N / 2);
            }
        }
        break;
    case 1:
        // A disabled channel keeps its last trace. The copies come before FindTrigger, which
        // searches the traces rather than the incoming samples.
        if (R.Chn1Enabled) Orvik::CopyS(SamplesI_S.data(), Trace1Buf.data(), N);
        if (R.Chn2Enabled) Orvik::CopyS(SamplesQ_S.data(), Trace2Buf.data(), N);
        FindTrigger();
        break;
    default:
        // Both channels are copied here whatever their enable flags say.
        Orvik::CopyS(SamplesI_S.data(), Trace1Buf.data(), N);
        Orvik::CopyS(SamplesQ_S.data(), Trace2Buf.data(), N);
        break;
    }
    RedrawFrozen();
}

// Builds N magnitudes in the work buffer, lowest display position first, then condenses them to
// the display width in Trace1Buf. Both input arrays are windowed in place.
void clsSpectrumAnalyser::ComputeFrequencyIQ(std::span<float> I, std::span<float> Q) {
    const int32_t N = Points, Half = N / 2;
    const float* Window = WindowCoeffsSBuf.data();
    Orvik::MpyS2(Window, I.data(), N);
    Orvik::MpyS2(Window, Q.data(), N);
    float* Work = SpectrumWorkBuf.data();
    float* Mag = MagnitudeBuffer.data();
    if (SpectrumSource == 4) {
        // One complex transform: positive frequencies fill the left half mirrored, negative
        // ones the right half, so DC sits at Half - 1.
        if (FFTObject->FFT_S_2(I.first(static_cast<size_t>(N)), Q.first(static_cast<size_t>(N)), FFTRe, FFTIm) &&
            Orvik::MagnitudeS(FFTRe.data(), FFTIm.data(), Mag, N)) {
            // CopyRev_S is given the last source element and reads downwards. With N = 8 the work
            // buffer ends up holding bins 3, 2, 1, 0, 7, 6, 5, 4.
            DllCall(&DllRoutines::CopyRev_S, static_cast<const float*>(Mag + Half - 1), Work, Half);
            DllCall(&DllRoutines::CopyRev_S, static_cast<const float*>(Mag + N - 1), Work + Half, Half);
        }
    } else {
        // Two real spectra back to back: the second channel mirrored on the left, the first
        // on the right.
        if (FFTRealObject->FFT_Real_S_2(I.first(static_cast<size_t>(N)), FFTRe, FFTIm))
            Orvik::MagnitudeS(FFTRe.data(), FFTIm.data(), Work + Half, Half);
        // Mag serves as scratch space for the mirroring. Bin 0 of this channel lands at Half - 1,
        // right beside bin 0 of the first channel at Half.
        if (FFTRealObject->FFT_Real_S_2(Q.first(static_cast<size_t>(N)), FFTRe, FFTIm) &&
            Orvik::MagnitudeS(FFTRe.data(), FFTIm.data(), Mag, Half))
            DllCall(&DllRoutines::CopyRev_S, static_cast<const float*>(Mag + Half - 1), Work, Half);
    }
    // Condenses N values to Sw + 1 points: 4096 values on a width of 1023 make 1024 points, four
    // values to a point.
    const int32_t Sw = DrawWidthPoints();
    DllCall(&DllRoutines::PointAverage_S_2, static_cast<const float*>(Work), Trace1Buf.data(), N, Sw + 1);
    // The combined spectrum already draws on both channels, so the second trace is a copy.
    if (Cur().Chn2Enabled) Orvik::CopyS(Trace1Buf.data(), Trace2Buf.data(), Sw + 1);
}

void clsSpectrumAnalyser::Display_S_IQ(std::span<float> SamplesI_SIN, std::span<float> SamplesQ_S) {
    if (!Active || DisplaySIQBusy) return;
    BusyFlag Guard(DisplaySIQBusy);
    const int32_t N = Points, Half = N / 2;
    if (N < 4 || !FFTObject || SamplesI_SIN.size() < static_cast<size_t>(N) ||
        SamplesQ_S.size() < static_cast<size_t>(N))
        return;
    const ModeSetting& R = Cur();
    switch (ModeValue) {
    case 0: {
        // The frequency view takes the first channel from the stored buffer; SamplesI_SIN supplies
        // the samples in the other modes, though its length is checked in all of them.
        std::span<float> I(SampleBufferIBuf.data(), static_cast<size_t>(N));
        const float* Window = WindowCoeffsSBuf.data();
        Orvik::MpyS2(Window, I.data(), N);
        Orvik::MpyS2(Window, SamplesQ_S.data(), N);
        float* Work = SpectrumWorkBuf.data();
        float* Mag = MagnitudeBuffer.data();
        if (FFTObject->FFT_S_2(I, SamplesQ_S.first(static_cast<size_t>(N)), FFTRe, FFTIm) &&
            Orvik::MagnitudeS(FFTRe.data(), FFTIm.data(), Mag, N)) {
            // Halves swapped: negative frequencies first, DC at Half.
            Orvik::CopyS(Mag + Half, Work, Half);
            Orvik::CopyS(Mag, Work + Half, Half);
            // Pairs of bins are summed, so N bins fill N / 2 trace points. With N = 8 the work
            // buffer holds bins 4, 5, 6, 7, 0, 1, 2, 3, and DC falls into point 2 together with
            // bin 1.
            for (int32_t j = 0; j < Half; ++j) Trace1Buf[static_cast<size_t>(j)] = Work[2 * j] + Work[2 * j + 1];
        }
        break;
    }
    case 1:
        if (R.Chn1Enabled) Orvik::CopyS(SamplesI_SIN.data(), Trace1Buf.data(), N);
        if (R.Chn2Enabled) Orvik::CopyS(SamplesQ_S.data(), Trace2Buf.data(), N);
        FindTrigger();
        break;
    default:
        Orvik::CopyS(SamplesI_SIN.data(), Trace1Buf.data(), N);
        Orvik::CopyS(SamplesQ_S.data(), Trace2Buf.data(), N);
        break;
    }
    RedrawFrozen();
}

// Finds the sample at which the time view starts, so that a repeating signal stands still, and
// moves the displayed bins there. Without a trigger channel the bins stay as they are.
void clsSpectrumAnalyser::FindTrigger() {
    const int16_t Channel = Cur().TriggerChn;
    if (Channel != 1 && Channel != 2) return;
    const int32_t N = Points, Sw = DrawWidthPoints();
    const std::vector<float>& Trace = Channel == 1 ? Trace1Buf : Trace2Buf;
    const float Threshold = Channel == 1 ? 0.0f : 400.0f;
    // Stays 0 when no crossing is found, so the view then starts at the first sample.
    TrigBin = 0;
    for (int32_t k = 0; k <= N; ++k) TriggerSign[static_cast<size_t>(k)] = Sign3(Trace[static_cast<size_t>(k)], Threshold);
    // Only where a full screen of samples follows.
    for (int32_t k = 0; k <= N - Sw - 1; ++k) {
        const float Now = TriggerSign[static_cast<size_t>(k)], Next = TriggerSign[static_cast<size_t>(k) + 1];
        // Channel 1: a rising zero crossing. Channel 2: leaving the band below -400 upwards.
        const bool Rising = Channel == 1 ? (Now < 0 && Next > 0) : (Now < 0 && Next >= 0);
        if (Rising) {
            TrigBin = k;
            break;
        }
    }
    // The start comes first because the stop is derived from it: a trigger at 100 with a width of
    // 1023 shows bins 100 to 1122.
    LetStartBin(TrigBin);
    LetStopBin(StartBinValue + Sw - 1);
}

// Smooths a trace in place over n frames, using a history that belongs to that trace alone. A
// count of 1 or less leaves the trace unchanged.
void clsSpectrumAnalyser::Average(std::vector<float>& Trace, std::vector<float>& History) {
    const int32_t n = std::min(SpectrumSmoothValue, HistorySpectra);
    if (n <= 1 || Points < 4) return;
    float* T = Trace.data();
    float* H = History.data();
    if (SpectrumSmoothMethodValue != 0) {
        const int32_t Count = DrawWidthPoints() + 1;
        // Running average that needs one stored spectrum. With n = 8 the history keeps 0.875 of
        // itself and takes 0.125 of the new trace, so a steady 100 starting from an empty history
        // reads 12.5, then about 23.4.
        const float Keep = 1.0f - 1.0f / static_cast<float>(n), Take = 1.0f / static_cast<float>(n);
        Orvik::MpyS1(Keep, H, Count);
        Orvik::MpyS1(Take, T, Count);
        Orvik::AddS2(T, H, Count);
        Orvik::CopyS(H, T, Count);
    } else {
        // Slot 0 holds the oldest spectrum and carries the largest weight.
        const int32_t Half = Points / 2;
        // Drops the oldest spectrum by moving the others down one slot. Source and destination
        // overlap, so the copy must run upwards or behave like memmove.
        Orvik::CopyS(H + Half, H, (n - 1) * Half);
        Orvik::CopyS(T, H + static_cast<ptrdiff_t>(n - 1) * Half, Half);
        // The new spectrum must already be in the last slot, because the trace is now cleared to
        // receive the average.
        Orvik::ZeroS(T, Half);
        DllCall(&DllRoutines::WeightedAverage, static_cast<const float*>(H), T,
                static_cast<const float*>(SmoothWeightsBuf.data()), n, Half);
    }
}

// Runs after either picture is set and acts once both are present, so they may be assigned in
// either order.
void clsSpectrumAnalyser::PairPictures() {
    if (Pictures[0] && Pictures[1]) ui::PictureBox::PairForDoubleBuffering(*Pictures[0], *Pictures[1]);
}

int32_t clsSpectrumAnalyser::FrameDivider() const {
    // The readout keeps it at 1 or more; an unfilled table must not stop the display.
    const double D = std::nearbyint(static_cast<double>(CtlArray[lblFrameRateIndex].Value));
    // A NaN fails both comparisons and gives 1, and the upper limit keeps the conversion within
    // int32_t.
    return D >= 1.0 && D < 1e9 ? static_cast<int32_t>(D) : 1;
}

// Draws the held traces into the current picture, makes that one visible and hides the other. The
// target picture changes only on frames whose count is a multiple of the divider; the frames
// between redraw the same picture.
void clsSpectrumAnalyser::RedrawFrozen() {
    if (ui::PictureBox* P = Pictures[static_cast<size_t>(DrawBufferValue == 0 ? 0 : 1)]) {
        // The graticule is the background, so it has to be drawn before the traces.
        DrawGraticule(*P);
        DrawSpectrum(*P);
    }
    // Shown or hidden only when that changes: each call costs the window system a repaint.
    for (int i = 0; i < 2; ++i)
        if (ui::PictureBox* P = Pictures[static_cast<size_t>(i)]; P && P->Visible() != (DrawBufferValue == i))
            P->SetVisible(DrawBufferValue == i);
    // Only the count modulo D matters; with D = 1 it would otherwise run out of range.
    FrameCountValue = FrameCountValue == INT32_MAX ? 0 : FrameCountValue + 1;
    const int32_t D = FrameDivider();
    // With a divider of 3, counts 1 and 2 keep the picture and 3 swaps it. The mask limits the
    // count to 15 bits on frames without a swap: 32768 is no multiple of 3 and becomes 0.
    if (FrameCountValue % D != 0) FrameCountValue &= 0x7FFF;
    else DrawBufferValue = static_cast<int16_t>(DrawBufferValue == 0 ? 1 : 0);
}
