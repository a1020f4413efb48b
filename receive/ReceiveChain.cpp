#include "receive/ReceiveChain.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dsp/Orvik.h"
#include "dsp/OrvikWrappers.h"
#include "dsp/clsFFTReal.h"
#include "dsp/clsNCO.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "platform/ui/MsgBox.h"
#include "receive/AudioLevel.h"
#include "receive/Demodulators.h"
#include "receive/OrvikDX8.h"
#include "receive/ReceiveWork.h"
#include "spectrum/TuningNow.h"
#include "spectrum/clsSpectrumAnalyser.h"

namespace ReceiveChain {

namespace {

using Orvik::DllCall;
using Orvik::DllRoutines;
using namespace ProcessingObjects;
using namespace ReceiveWork;

enum Mode : int32_t { AM = 0, USB = 1, LSB = 2, DRM = 3, FM = 4, BC = 5, SAM = 6, AM1 = 7, Pass = 8 };

// Chain state, kept while the main window lives.
std::unique_ptr<clsNCO> IQNCO;       // the I/Q chain's oscillator
std::unique_ptr<clsNCO> AudioNCO;    // the audio-input chain's oscillator
std::unique_ptr<clsFFTReal> SamSearchFFT;
bool SamWindowMade = false;
double SamCarrierBinValue = 0.0;
float SamCarrierFrequencyValue = 0.0f;
float SamCarrierLastValue = 0.0f;
bool SamLockedValue = false;
int32_t LastTuned = 0;  // 0.1 Hz
int32_t PassDepth = 0;

// DspBusy for the length of a pass, cleared on every way out.
class PassGuard {
public:
    PassGuard() {
        DspBusy = true;
        ++PassDepth;
    }
    ~PassGuard() {
        --PassDepth;
        DspBusy = false;
    }
    PassGuard(const PassGuard&) = delete;
    PassGuard& operator=(const PassGuard&) = delete;
};

int32_t Block() { return PublicConstants::BlockSize; }

float* P(std::vector<float>& V) { return V.data(); }
const float* C(const std::vector<float>& V) { return V.data(); }
std::span<float> S(std::vector<float>& V) { return std::span<float>(V); }
std::span<const float> First(const std::vector<float>& V) {
    return std::span<const float>(V.data(), static_cast<size_t>(Block()));
}

bool Filter(const std::unique_ptr<clsFFTFilter>& F, std::vector<float>& Samples) {
    return F && F->Filter_FFT_S_1(S(Samples));
}

bool Sized(const std::vector<float>& V, size_t Count) { return V.size() >= Count; }

// Everything a pass touches exists and is big enough for the filters' scratch half.
bool Ready() {
    const int32_t N = Block();
    if (N < 1 || PublicConstants::SegmentSize < 2 * N) return false;
    const size_t Segment = static_cast<size_t>(PublicConstants::SegmentSize);
    for (const auto* A : {&SamplesI, &SamplesQ, &SamplesX, &SamplesZ, &SamplesXDisplay, &BalanceScratch, &NcoOutI,
                          &NcoOutQ, &CarrierRefI, &CarrierRefQ, &SamplesIn, &SamplesInDisplay, &MixI, &MixQ, &FFTRe,
                          &FFTIm, &FFTMag, &SamFFTIn})
        if (!Sized(*A, Segment)) return false;
    if (!Sized(SamWindow, static_cast<size_t>(N)) || SamWindowD.size() < static_cast<size_t>(N)) return false;
    if (SamCarrierHistory.size() < 8) return false;
    for (const auto* F : {&AudioFilter, &IFFilter, &HilbertFilter0, &HilbertFilter1, &CarrierNotchFilter,
                          &CarrierFilterI, &CarrierFilterQ, &IQAMFilterI, &IQAMFilterQ, &SSBFilterI, &SSBFilterQ,
                          &NotchFilter})
        if (!*F) return false;
    return NoiseBlanker != nullptr;
}

bool BlockFits(const SampleBlock& B) { return B.size() >= static_cast<size_t>(Block()); }

void SetUpNCO(std::unique_ptr<clsNCO>& NCO) {
    if (!NCO) NCO = std::make_unique<clsNCO>();
    if (NCO->IsInitialised) return;
    NCO->Name = "NCO1";
    NCO->FSampling(PublicConstants::SampleRate);
    NCO->BitsPerSample = PublicConstants::SampleBits;
    NCO->Gain(1.0f);
    NCO->SamplesPerBlock(Block());
    NCO->init();
}

// The fixed LO in Hz, as the tuning core has it; nothing without one.
std::optional<double> FixedLoHz() {
    const clsVFO* V = ReceiverObjects::VFO.get();
    return V ? V->FixedLOHz() : std::nullopt;
}

// A receiver with a fixed LO is tuned inside the chain: the LO side follows the tuned
// frequency across the LO.
void LoSideRule() {
    clsVFO* V = ReceiverObjects::VFO.get();
    if (VFOControl || !V) return;
    const int32_t Tuned = V->TunedFrequency();
    if (Tuned == LastTuned) return;
    V->HiSideLo = Tuning::FixedLOSideFor(Tuned, FixedLoHz(), LastTuned);
    LastTuned = Tuned;
}

int32_t RoundHz(double Value) {
    if (!std::isfinite(Value)) return 0;
    return static_cast<int32_t>(std::clamp(std::nearbyint(Value), -2147483648.0, 2147483647.0));
}

double Span(const clsSpectrumAnalyser& A) { return static_cast<double>(A.FEnd) - static_cast<double>(A.FStart); }


// The analyser's scale at Source, from the tuning relation; a view without an RF scale keeps its own.
void SetScaleOffset(clsSpectrumAnalyser& A, int32_t Source, bool IQChain) {
    if (!ReceiverObjects::VFO) return;
    if (const auto Left = TuningNow().ScaleOffset(Source, Span(A), IQChain))
        A.FOffset = static_cast<int32_t>(std::clamp<int64_t>(*Left, INT32_MIN, INT32_MAX));
}

bool Analysing(int32_t Source) {
    return SpectrumAnalyser && SpectrumAnalyser->Active && SpectrumSource == Source;
}

// Sign of each sample: the hard-limited carrier reference.
bool HardLimit(std::vector<float>& V, int32_t N) {
    const bool High = DllCall(&DllRoutines::HiThresh_S_1, P(V), 0.0f, 1.0f, N);
    return DllCall(&DllRoutines::LowThresh_S_1, P(V), 0.0f, -1.0f, N) && High;
}

void SetSamLock(bool Locked) {
    SamLockedValue = Locked;
    if (SAMLockHook) SAMLockHook(Locked);
}

// The audio-input chain's SAM: finds the carrier in the IF filter's band, follows it once
// six estimates agree, and mixes the carrier-free signal with the filtered carrier reference.
// A failing step is skipped; the result says whether every step ran.
bool SamCarrierTracking(int32_t N) {
    bool Ok = Orvik::ZeroS(P(SamFFTIn) + N, N);
    if (!SamWindowMade) {
        if (DllCall(&DllRoutines::CalcWindowCoeffs_D, N, SamWindowD.data(), 3) &&
            DllCall(&DllRoutines::DoubleToSingle_D_2, static_cast<const double*>(SamWindowD.data()), P(SamWindow), N))
            SamWindowMade = true;
        else
            Ok = false;
    }
    Ok &= Orvik::MpyS3(C(SamplesIn), C(SamWindow), P(SamFFTIn), N);
    Ok &= SamSearchFFT && SamSearchFFT->FFT_Real_S_2(std::span<const float>(SamFFTIn), S(FFTRe), S(FFTIm));
    Ok &= Orvik::MagnitudeS(C(FFTRe), C(FFTIm), P(FFTMag), N);

    // The search covers the IF filter's band in bins of the search transform, which has the
    // filter's bin width; only the N magnitudes computed above are searched.
    const double HzPerBin = IFFilter->HzPerBin;
    if (HzPerBin > 0.0) {
        const int32_t Start = std::clamp<int32_t>(static_cast<int32_t>(std::floor(IFFilter->FLow / HzPerBin)), 0, N);
        const int32_t Count = std::min<int32_t>(
            static_cast<int32_t>(std::floor((static_cast<double>(IFFilter->FHigh) - IFFilter->FLow) / HzPerBin)),
            N - Start);
        if (Count > 0) {
            const std::optional<int32_t> M = DllCall(&DllRoutines::MaxIndex_S, C(FFTMag) + Start, Count);
            Ok &= M.has_value();
            if (M && *M > 0) {
                SamCarrierBinValue = static_cast<double>(*M) + Start;
                SamCarrierFrequencyValue = static_cast<float>((SamCarrierBinValue - 1.0) * HzPerBin);
            }
        }
    }

    const float Quarter = PublicConstants::BinWidth / 4.0f;
    const int32_t Kept = static_cast<int32_t>(std::nearbyint(Quarter));
    Ok &= Orvik::ShiftRightS(P(SamCarrierHistory), 1, Kept);
    SamCarrierHistory[0] = SamCarrierFrequencyValue;
    bool Locked = true;
    const int32_t Compared = static_cast<int32_t>(std::nearbyint(Quarter - 1.0f));
    for (int32_t k = 1; k <= Compared; ++k) {
        if (SamCarrierHistory[static_cast<size_t>(k)] != SamCarrierHistory[static_cast<size_t>(k - 1)]) {
            SamCarrierFrequencyValue = SamCarrierLastValue;
            Locked = false;
            break;
        }
    }
    SetSamLock(Locked);

    Ok &= Orvik::CopyS(C(SamplesIn), P(CarrierRefI), N);
    Ok &= HardLimit(CarrierRefI, N);
    Ok &= Orvik::CopyS(C(CarrierRefI), P(CarrierRefQ), N);

    const bool NewCarrier = SamCarrierFrequencyValue != SamCarrierLastValue;
    const double Carrier = SamCarrierFrequencyValue;
    if (NewCarrier) {
        CarrierFilterI->FHigh = RoundHz(Carrier + 5.0 * CarrierFilterI->HzPerBin);
        CarrierFilterI->FLow = RoundHz(Carrier - 5.0 * CarrierFilterI->HzPerBin);
        CarrierFilterI->BandReject = false;
        Ok &= CarrierFilterI->MakeFilter();
    }
    Ok &= Filter(CarrierFilterI, CarrierRefI);
    if (NewCarrier) {
        CarrierFilterQ->FHigh = CarrierFilterI->FHigh;
        CarrierFilterQ->FLow = CarrierFilterI->FLow;
        CarrierFilterQ->BandReject = false;
        Ok &= CarrierFilterQ->MakeFilter();
    }
    Ok &= Filter(CarrierFilterQ, CarrierRefQ);
    if (NewCarrier) {
        CarrierNotchFilter->FHigh = RoundHz(Carrier + 5.0 * CarrierNotchFilter->HzPerBin);
        CarrierNotchFilter->FLow = RoundHz(Carrier - 5.0 * CarrierNotchFilter->HzPerBin);
        CarrierNotchFilter->BandReject = true;
        Ok &= CarrierNotchFilter->MakeFilter();
    }
    Ok &= Filter(CarrierNotchFilter, SamplesIn);
    SamCarrierLastValue = SamCarrierFrequencyValue;

    Ok &= Orvik::MpyS3(C(SamplesIn), C(CarrierRefI), P(MixI), N);
    Ok &= Orvik::MpyS3(C(SamplesIn), C(CarrierRefQ), P(MixQ), N);
    return Ok;
}

void Level(std::vector<float>& Samples) {
    AudioLevel::MeasureSignalPower(First(Samples));
    AudioLevel::ApplyAgc(S(Samples));
}

bool ToChannel(const std::vector<float>& Samples, SampleBlock& Channel, int32_t N) {
    return DllCall(&DllRoutines::FloatToInt16_S_2, C(Samples), Channel.data(), N);
}

// Development runs of the audio-input chain: the first failing step ends the pass, the sound
// stops and stays stopped until the user starts it again.
constexpr int32_t ErrRoutineMissing = 453;
constexpr const char* ErrRoutineMissingText = "Specified DLL function not found";

void EndPass(int32_t Line) {
    if (SoundCard) SoundCard->StopSound();
    ui::MsgBox("Error in DoDSP, ErrNo=" + std::to_string(ErrRoutineMissing) + ",ErrDesc=" + ErrRoutineMissingText +
                   ",Line=" + std::to_string(Line) + "\nSoundcard stopped",
               ui::vbOKOnly);
}

}  // namespace

void DoDSPIQ(SampleBlock& Channel1, SampleBlock& Channel2, [[maybe_unused]] int32_t NumSamples) {
    if (!Ready() || !BlockFits(Channel1) || !BlockFits(Channel2)) return;
    const int32_t N = Block();
    PassGuard Guard;
    SetUpNCO(IQNCO);

    LoSideRule();

    IQSelectUpper = TuningNow().UpperHalfFor(RITOffset);

    // The upper half of the I/Q band is taken by exchanging I and Q.
    const SampleBlock& InI = IQSelectUpper ? Channel2 : Channel1;
    const SampleBlock& InQ = IQSelectUpper ? Channel1 : Channel2;
    DllCall(&DllRoutines::Int16ToFloat_S_2, InI.data(), P(SamplesI), N);
    DllCall(&DllRoutines::Int16ToFloat_S_2, InQ.data(), P(SamplesQ), N);

    // I/Q correction: the phase error as a share of I added to Q, then Q's gain balanced.
    // The error lies between the card's own two channels, so it is corrected there, whichever
    // half was chosen: correcting the exchanged pair instead (with the sign turned) doubles the
    // error of the upper half, leaving its image worse than with no correction at all.
    const float Phase = static_cast<float>(SoundcardCorrection);
    const float Balance = static_cast<float>(SoundcardCorrectionAmpBalance);
    const std::vector<float>& CardI = IQSelectUpper ? SamplesQ : SamplesI;
    std::vector<float>& CardQ = IQSelectUpper ? SamplesI : SamplesQ;
    Orvik::CopyS(C(CardI), P(BalanceScratch), N);
    Orvik::MpyS1(Phase, P(BalanceScratch), N);
    Orvik::AddS2(C(BalanceScratch), P(CardQ), N);
    Orvik::MpyS1(1.0f - Balance, P(CardQ), N);

    // "Corrected IF": loaded whether or not the analyser is active; it ignores the samples then.
    if (SpectrumSource == 4 && SpectrumAnalyser) {
        SpectrumAnalyser->LetIQMode(true);
        SpectrumAnalyser->LoadSamples_S(First(SamplesI), First(SamplesQ));
    }

    NoiseBlanker->IQMode = true;
    NoiseBlanker->DoNoiseBlanking(S(SamplesI), S(SamplesQ));

    // Image rejection. The phase correction is applied above only; a quadrature half designed
    // with a phase angle would apply it a second time, so one so designed is redesigned
    // without it here.
    HilbertFilter0->PhaseAngle = 0.0;
    if (HilbertFilter1->PhaseAngle != 0.0) {
        HilbertFilter1->PhaseAngle = 0.0;
        HilbertFilter1->MakeFilter();
    }
    Filter(HilbertFilter0, SamplesI);
    Filter(HilbertFilter1, SamplesQ);

    DllCall(&DllRoutines::Add_S_3, C(SamplesI), C(SamplesQ), P(SamplesX), N);
    Orvik::CopyS(C(SamplesX), P(SamplesXDisplay), N);
    DllCall(&DllRoutines::Sub_S_3, C(SamplesI), C(SamplesQ), P(SamplesZ), N);

    if (NotchFilter->Active && NotchType == 1) Filter(NotchFilter, SamplesX);
    const int32_t Mode = CurDemodMode;
    // BC's detector runs the IF filter itself. A filter carries its overlap from call to
    // call, so a second call in the same block on another signal would splice the two
    // signals' tails into each other: BC gets the IF filter once, inside the detector.
    if (IFFilter->Active && Mode != BC) Filter(IFFilter, SamplesX);

    if (Analysing(1)) {
        clsSpectrumAnalyser& A = *SpectrumAnalyser;
        A.LetIQMode(true);
        if (IQSelectUpper) A.LoadSamples_S(First(SamplesZ), First(SamplesXDisplay));
        else A.LoadSamples_S(First(SamplesXDisplay), First(SamplesZ));
        SetScaleOffset(A, Tuning::PreDemod, true);
        A.ReverseSpectrum = false;
    }

    if (Mode == AM || Mode == BC || Mode == SAM || Mode == AM1) Level(SamplesX);

    IQNCO->Frequency(static_cast<double>(IFCentre));

    switch (Mode) {
    case AM:
    case FM:
        Orvik::CopyS(C(SamplesX), P(SamplesI), N);
        Orvik::CopyS(C(SamplesX), P(SamplesQ), N);
        Filter(IQAMFilterI, SamplesI);
        Filter(IQAMFilterQ, SamplesQ);
        break;
    case USB:
    case LSB:
    case AM1:
        if (IQSelectUpper) IQNCO->MakeFreq_S(S(NcoOutI), S(NcoOutQ));
        else IQNCO->MakeFreq_S(S(NcoOutQ), S(NcoOutI));
        Orvik::MpyS3(C(NcoOutI), C(SamplesX), P(SamplesI), N);
        Orvik::MpyS3(C(NcoOutQ), C(SamplesX), P(SamplesQ), N);
        break;
    case SAM:
        Orvik::CopyS(C(SamplesX), P(CarrierRefI), N);
        HardLimit(CarrierRefI, N);
        Orvik::CopyS(C(CarrierRefI), P(CarrierRefQ), N);
        Filter(IQAMFilterQ, CarrierRefQ);
        Filter(IQAMFilterI, CarrierRefI);
        Orvik::MpyS3(C(CarrierRefI), C(SamplesX), P(SamplesI), N);
        Orvik::MpyS3(C(CarrierRefQ), C(SamplesX), P(SamplesQ), N);
        break;
    case DRM:
    case BC:
    case Pass:
        Orvik::CopyS(C(SamplesX), P(SamplesI), N);
        break;
    default:
        break;
    }

    if (Analysing(2)) {
        clsSpectrumAnalyser& A = *SpectrumAnalyser;
        A.LetIQMode(false);
        A.LoadSamples_S(First(SamplesI), First(SamplesQ));
        SetScaleOffset(A, Tuning::PostDemod, true);
        A.ReverseSpectrum = !IQSelectUpper;
    }

    switch (Mode) {
    case AM:
        Demodulators::DemodAM(S(SamplesI), S(SamplesQ), S(SamplesX));
        break;
    case USB:
    case LSB:
        Demodulators::DemodSSB(S(SamplesI), S(SamplesQ), S(SamplesX), Mode == USB);
        Filter(AudioFilter, SamplesX);
        break;
    case FM:
        Demodulators::DemodFM(S(SamplesI), S(SamplesQ), S(SamplesX));
        break;
    case BC: {
        int32_t Count = N;
        Demodulators::DemodBC(S(SamplesX), S(SamplesX), Count);
        break;
    }
    case SAM:
        Demodulators::DemodSAM(S(SamplesI), S(SamplesQ), S(SamplesX));
        Filter(AudioFilter, SamplesX);
        break;
    case AM1:
        Filter(IQAMFilterI, SamplesI);
        Filter(IQAMFilterQ, SamplesQ);
        Demodulators::DemodAM(S(SamplesI), S(SamplesQ), S(SamplesX));
        break;
    case DRM:
    case Pass:
        Orvik::CopyS(C(SamplesI), P(SamplesX), N);
        break;
    default:
        break;
    }

    AudioLevel::AutoNotch(S(SamplesX), N);
    if (Mode == USB || Mode == LSB || Mode == DRM || Mode == FM || Mode == Pass) Level(SamplesX);
    AudioLevel::AudioLC(S(SamplesX));
    ToChannel(SamplesX, Channel1, N);
}

void DoDSP(SampleBlock& Channel1, [[maybe_unused]] SampleBlock& Channel2, [[maybe_unused]] int32_t NumSamples) {
    if (!Ready() || !BlockFits(Channel1)) return;
    const int32_t N = Block();
    PassGuard Guard;
    // A failing step is skipped, except in development runs, where it ends the pass. Steps
    // are numbered for the report.
    int32_t FailedLine = 0;
    const auto Ran = [&FailedLine](bool Done, int32_t Line) {
        if (!Done && RunningInIDE && FailedLine == 0) FailedLine = Line;
        return FailedLine == 0;
    };
    if (!SamSearchFFT) SamSearchFFT = std::make_unique<clsFFTReal>();
    if (!SamSearchFFT->IsInitialised) SamSearchFFT->FFTInit(PublicConstants::SegmentSize);
    SetUpNCO(AudioNCO);
    if (!Ran(SamSearchFFT->IsInitialised, 1)) return EndPass(FailedLine);

    if (!Ran(DllCall(&DllRoutines::Int16ToFloat_S_2, static_cast<const int16_t*>(Channel1.data()), P(SamplesIn), N), 2))
        return EndPass(FailedLine);

    NoiseBlanker->IQMode = false;
    NoiseBlanker->DoNoiseBlanking(S(SamplesIn), S(SamplesIn));

    AudioNCO->Frequency(static_cast<double>(RITOffset));
    AudioNCO->Gain(1.0f);

    if (NotchFilter->Active && NotchType == 1 && !Ran(Filter(NotchFilter, SamplesIn), 5)) return EndPass(FailedLine);
    const bool Analyser = SpectrumAnalyser && SpectrumAnalyser->Active;
    if (Analyser && !Ran(Orvik::CopyS(C(SamplesIn), P(SamplesInDisplay), N), 6)) return EndPass(FailedLine);
    const int32_t Mode = CurDemodMode;
    // As in the I/Q chain: BC's detector applies the IF filter, once per block.
    if (IFFilter->Active && Mode != BC && !Ran(Filter(IFFilter, SamplesIn), 7)) return EndPass(FailedLine);

    auto SetOffset = [](clsSpectrumAnalyser& A) {
        SetScaleOffset(A, SpectrumSource, false);
        A.ReverseSpectrum = HiSideLoFlag;
    };
    if (Analyser) {
        SpectrumAnalyser->LetIQMode(false);
        if (SpectrumSource == 1) {
            SpectrumAnalyser->LoadSamples_S(First(SamplesInDisplay), First(SamplesIn));
            SetOffset(*SpectrumAnalyser);
        }
    }

    const bool FilePlays = FilePlayingHook && FilePlayingHook();
    auto Unmixed = [N] {
        const bool I = Orvik::CopyS(C(SamplesIn), P(MixI), N);
        return Orvik::CopyS(C(SamplesIn), P(MixQ), N) && I;
    };
    bool Mixed = true;
    if (FilePlays) {
        Mixed = Unmixed();
    } else {
        switch (Mode) {
        case AM:
            Mixed = Unmixed();
            Mixed &= Filter(HilbertFilter0, MixI);
            Mixed &= Filter(HilbertFilter1, MixQ);
            break;
        case USB:
        case LSB:
            if (IFCentre != CurrentIFOffset) {
                Mixed = AudioNCO->MakeFreq_S(S(NcoOutQ), S(NcoOutI));
                Mixed &= Orvik::MpyS3(C(SamplesIn), C(NcoOutI), P(MixI), N);
                Mixed &= Orvik::MpyS3(C(SamplesIn), C(NcoOutQ), P(MixQ), N);
            } else {
                // The IF sits at a quarter of the sample rate: the library's fixed mixer.
                Mixed = DllCall(&DllRoutines::MixerIQ_S_S_1, C(SamplesIn), P(MixI), P(MixQ), N);
            }
            break;
        case SAM:
            Mixed = SamCarrierTracking(N);
            break;
        default:
            Mixed = Unmixed();
            break;
        }
    }
    if (!Ran(Mixed, 9)) return EndPass(FailedLine);

    if (Analyser) {
        SpectrumAnalyser->LetIQMode(false);
        if (SpectrumSource == 2) {
            if (Mode == SAM) {
                Orvik::MpyS1(8192.0f, P(CarrierRefI), N);
                SpectrumAnalyser->LoadSamples_S(First(SamplesIn), First(CarrierRefI));
            } else {
                SpectrumAnalyser->LoadSamples_S(First(MixI), First(MixQ));
            }
            SetOffset(*SpectrumAnalyser);
        }
    }

    switch (Mode) {
    case AM:
    case AM1:
        Demodulators::DemodAM(S(MixI), S(MixQ), S(SamplesX));
        break;
    case USB:
        Demodulators::DemodSSB(S(MixI), S(MixQ), S(SamplesX), !HiSideLoFlag);
        break;
    case LSB:
        Demodulators::DemodSSB(S(MixI), S(MixQ), S(SamplesX), HiSideLoFlag);
        break;
    case FM:
        Demodulators::DemodFM(S(MixI), S(MixQ), S(SamplesX));
        break;
    case BC: {
        int32_t Count = N;
        Demodulators::DemodBC(S(MixI), S(SamplesX), Count);
        break;
    }
    case SAM:
        Demodulators::DemodSAM(S(MixI), S(MixQ), S(SamplesX));
        break;
    case DRM:
    case Pass:
        if (!Ran(Orvik::CopyS(C(MixI), P(SamplesX), N), 11)) return EndPass(FailedLine);
        break;
    default:
        break;
    }

    AudioLevel::AutoNotch(S(SamplesX), N);
    AudioLevel::ApplyAudioLevel(First(SamplesX), S(SamplesX));
    AudioLevel::AudioLC(S(SamplesX));
    if (!Ran(ToChannel(SamplesX, Channel1, N), 15)) return EndPass(FailedLine);
}

double SamCarrierBin() { return SamCarrierBinValue; }
float SamCarrierFrequency() { return SamCarrierFrequencyValue; }
float SamCarrierLast() { return SamCarrierLastValue; }
bool SamLocked() { return SamLockedValue; }
int32_t LastTunedFrequency() { return LastTuned; }
bool InPass() { return PassDepth > 0; }

bool WaitWhileDspBusy(const std::function<void()>& PumpOnce) {
    if (PumpOnce) PumpOnce();
    // Only a pass clears DspBusy, and a pass set below us resumes only once we return.
    return !DspBusy;
}

void ResetState() {
    IQNCO.reset();
    AudioNCO.reset();
    SamSearchFFT.reset();
    SamWindowMade = false;
    SamCarrierBinValue = 0.0;
    SamCarrierFrequencyValue = 0.0f;
    SamCarrierLastValue = 0.0f;
    SamLockedValue = false;
    LastTuned = 0;
    if (!SamCarrierHistory.empty()) std::fill(SamCarrierHistory.begin(), SamCarrierHistory.end(), 0.0f);
}

}  // namespace ReceiveChain
