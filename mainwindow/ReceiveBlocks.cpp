/*
 * Takes each captured pair of blocks through one of two handlers, which work in place: the first
 * block brings the input in and carries the finished audio out. DataReady picks the handler and
 * assigns the channels. The handler swaps in file samples while a recording plays, feeds the
 * analyser, runs the chain or the file stage, then mutes, records and outputs. The order matters,
 * because the input peak and the soundcard spectrum must be taken before the chain overwrites the
 * block. One time measurement per block supplies both the load and the time history.
 */
#include "mainwindow/ReceiveBlocks.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "dsp/Orvik.h"
#include "dsp/OrvikWrappers.h"
#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "receive/AudioLevel.h"
#include "receive/OrvikDX8.h"
#include "receive/ReceiveWork.h"
#include "recorder/clsWavFile.h"
#include "spectrum/TuningNow.h"
#include "spectrum/clsSpectrumAnalyser.h"

using PublicConstants::BlockSize;

namespace {

constexpr int32_t MuteAttenuation = -40000;  // stored as -10000: silence
// The CurDemodMode value at which MuteAFOnDRM takes effect.
constexpr int32_t DemodDRM = 3;
// Share of the block period above which the I/Q handler pumps messages.
constexpr float PumpLoad = 0.9f;

bool FilePlays(int32_t Mode) { return Mode == clsWavFile::ModePlaying || Mode == clsWavFile::ModeReplaying; }

// A view, not a copy, so the block must outlive it. A block shorter than BlockSize gives all it
// has, a longer one its first BlockSize samples.
std::span<const int16_t> Head(const SampleBlock& Block) {
    return {Block.data(), std::min(Block.size(), static_cast<size_t>(BlockSize))};
}

// Whether a block can take BlockSize samples; a short one skips the steps that need it.
bool Whole(const SampleBlock& Block) { return Block.size() >= static_cast<size_t>(BlockSize); }

}  // namespace

// Each history gets 48 zeroed entries, one more than the modulo wrap (0 to 46) uses.
ReceiveBlocks::ReceiveBlocks()
    : PeakInHistory(HistoryUpper + 1, 0), PeakOutHistory(HistoryUpper + 1, 0), DspTimeHistory(HistoryUpper + 1, 0) {}

void ReceiveBlocks::DataReady(SampleBlock& Channel1, SampleBlock& Channel2, int32_t NoSamples) {
    if (IQInput) {
        // I/Q receivers deliver I on the second (right) channel.
        if (FlipIQ) ProcessIqBlock(Channel1, Channel2, NoSamples);
        else ProcessIqBlock(Channel2, Channel1, NoSamples);
    } else {
        // Here the unflipped case makes the first channel the signal, the opposite of the I/Q
        // case.
        if (FlipIQ) ProcessAudioBlock(Channel2, Channel1, NoSamples);
        else ProcessAudioBlock(Channel1, Channel2, NoSamples);
    }
}

// Without a recorder the mode is 0, and the handlers still test WavFile before they use it.
int32_t ReceiveBlocks::PlayerMode() const { return WavFile ? WavFile->PlayerMode() : 0; }

// Loads the blocks only when the analyser is active and shows source 0. The audio handler switches
// I/Q mode off even when the load is skipped, the I/Q handler only just before loading.
void ReceiveBlocks::FeedSoundcardSource(const SampleBlock& First, const SampleBlock& Second, bool IqHandler) {
    clsSpectrumAnalyser* A = SpectrumAnalyser;
    if (!A) return;
    if (!IqHandler) A->LetIQMode(false);
    if (!A->Active || SpectrumSource != 0) return;
    if (IqHandler) A->LetIQMode(false);
    A->LoadSamples_INT16(Head(First), Head(Second));
    const Tuning T = TuningNow();
    if (ReceiverObjects::VFO) {
        // The scale follows the LO the hardware really made.
        const double Span = static_cast<double>(A->FEnd) - A->FStart;
        // When ScaleOffset gives no value, the analyser keeps its old FOffset. The clamp keeps the
        // narrowing to 32 bits in range.
        if (const auto Left = T.ScaleOffset(Tuning::Soundcard, Span, IqHandler))
            A->FOffset = static_cast<int32_t>(std::clamp<int64_t>(*Left, INT32_MIN, INT32_MAX));
    }
    A->ReverseSpectrum = T.SoundcardViewReversed(IqHandler);
}

// Cards that sample the two channels one sample apart: Q is delayed by one sample across blocks.
void ReceiveBlocks::DelayQ(SampleBlock& Q) {
    if (!Whole(Q) || DelayScratch.size() < Q.size()) return;
    std::copy_n(Q.begin(), BlockSize, DelayScratch.begin());
    // With a BlockSize of 4, LastQ 9 and Q 1 2 3 4, Q becomes 9 1 2 3 and LastQ becomes 4. The
    // last sample has to be saved before the shift overwrites it.
    Q[0] = LastQ;
    LastQ = Q[BlockSize - 1];
    std::copy_n(DelayScratch.begin(), BlockSize - 1, Q.begin() + 1);
}

// Stores the block's largest sample at Index, then advances Index. With statistics off or a short
// block the position stays; a failed DllCall still advances it and leaves the old entry.
void ReceiveBlocks::RecordPeak(std::vector<int16_t>& History, int32_t& Index, const SampleBlock& Block,
                               bool WrapAtUpper) {
    if (!PerfStatsOn || !Whole(Block)) return;
    const auto Peak = Orvik::DllCall(&Orvik::DllRoutines::MaxValue_16, Block.data(), BlockSize);
    if (Peak && Index >= 0 && Index < static_cast<int32_t>(History.size())) History[Index] = *Peak;
    if (WrapAtUpper) {
        Index = (Index + 1) % HistoryUpper;
    } else {
        ++Index;
        if (Index > 2.0f * PublicConstants::BinWidth) Index = 0;
    }
}

void ReceiveBlocks::ApplyMute() {
    if (!Sound) return;
    // Applied on every block, after the chain has set the output level.
    if (MuteAf) Sound->LetOutputAttenuation(MuteAttenuation);
    if (MuteAFOnDRM && CurDemodMode == DemodDRM) Sound->LetOutputAttenuation(MuteAttenuation);
}

// Ends the measurement the handler started and turns microseconds into a share of the block
// period: 5000 with a BlockTime of 0.01 s gives 0.5. Without a profiler or a positive BlockTime
// the load is 0, so no pumping follows.
float ReceiveBlocks::StopTimingLoad() {
    Profiler* P = ProcessingObjects::BlockProfiler.get();
    if (!P) return 0.0f;
    P->StopTiming();
    const float T = PublicConstants::BlockTime;
    return T > 0.0f ? static_cast<float>(P->Duration / 1000000.0 / T) : 0.0f;
}

// Uses the Duration that StopTimingLoad leaves behind, so it has to run after it. Without a
// profiler the index still advances and the entry keeps its old value.
void ReceiveBlocks::RecordDspTime() {
    if (!PerfStatsOn) return;
    Profiler* P = ProcessingObjects::BlockProfiler.get();
    if (P && DspTimeIndex >= 0 && DspTimeIndex < static_cast<int32_t>(DspTimeHistory.size())) {
        const double Us = std::nearbyint(P->Duration);
        // Clamped before the cast, because converting a double outside the int32_t range is
        // undefined.
        DspTimeHistory[DspTimeIndex] =
            static_cast<int32_t>(std::clamp(Us, double(INT32_MIN), double(INT32_MAX)));
    }
    DspTimeIndex = (DspTimeIndex + 1) % HistoryUpper;
}

void ReceiveBlocks::ProcessIqBlock(SampleBlock& I, SampleBlock& Q, int32_t /*Count*/) {
    if (IqBusy) return;  // a block arriving during our own pump is dropped
    IqBusy = true;
    // Has to exist before DelayQ, which does nothing when the scratch is smaller than Q.
    if (DelayScratch.empty()) DelayScratch.assign(static_cast<size_t>(BlockSize) + 1, 0);
    if (ProcessingObjects::BlockProfiler) ProcessingObjects::BlockProfiler->StartTiming();

    const int32_t Mode = PlayerMode();
    if (FilePlays(Mode) && WavFile) WavFile->GetNextSamples(I, BlockSize);
    FeedSoundcardSource(I, Q, true);
    if (PhaseBitCorrection) DelayQ(Q);
    RecordPeak(PeakInHistory, PeakInIndex, I, false);

    if (FilePlays(Mode)) FileAudioStage(I);
    else if (IQChain) IQChain(I, Q, BlockSize);

    RecordPeak(PeakOutHistory, PeakOutIndex, I, true);
    ApplyMute();
    // Takes the processed samples. ApplyMute changes only the output attenuation, so a muted
    // receiver still records its audio.
    if (Mode == clsWavFile::ModeRecording && WavFile) WavFile->AddSamples(I, BlockSize);
    if (Sound) Sound->Output(I, I, BlockSize);  // the same audio on both output channels

    // Source 3 shows the audio after the chain, unlike source 0, which was fed before it.
    if (clsSpectrumAnalyser* A = SpectrumAnalyser; A && A->Active && SpectrumSource == 3) {
        A->LetIQMode(false);
        A->LoadSamples_INT16(Head(I), Head(I));
        A->ReverseSpectrum = true;
    }

    // Timing stops before the pump, so time spent on messages does not count as load.
    IqBlockLoad = StopTimingLoad();
    // A heavily loaded chain lets timers and the user in between blocks.
    if (IqBlockLoad > PumpLoad && Pump) Pump();
    RecordDspTime();
    // Released only after the pump, so the flag covers blocks that arrive while messages are
    // handled.
    IqBusy = false;
}

// Follows the same course as the I/Q handler, but without the one-sample delay and the pumping,
// and source 3 gets both blocks instead of one block twice.
void ReceiveBlocks::ProcessAudioBlock(SampleBlock& Signal, SampleBlock& Other, int32_t /*Count*/) {
    if (AudioBusy) return;
    AudioBusy = true;
    if (ProcessingObjects::BlockProfiler) ProcessingObjects::BlockProfiler->StartTiming();

    const int32_t Mode = PlayerMode();
    if (FilePlays(Mode) && WavFile) WavFile->GetNextSamples(Signal, BlockSize);
    FeedSoundcardSource(Signal, Other, false);
    RecordPeak(PeakInHistory, PeakInIndex, Signal, false);

    if (FilePlays(Mode)) FileAudioStage(Signal);
    else if (AudioChain) AudioChain(Signal, Other, BlockSize);

    RecordPeak(PeakOutHistory, PeakOutIndex, Signal, false);
    ApplyMute();
    if (Mode == clsWavFile::ModeRecording && WavFile) WavFile->AddSamples(Signal, BlockSize);
    if (Sound) Sound->Output(Signal, Signal, BlockSize);

    if (clsSpectrumAnalyser* A = SpectrumAnalyser) {
        A->LetIQMode(false);
        if (A->Active && SpectrumSource == 3) {
            A->LoadSamples_INT16(Head(Signal), Head(Other));
            A->ReverseSpectrum = true;
        }
    }

    AudioBlockLoad = StopTimingLoad();
    RecordDspTime();
    AudioBusy = false;
}

void ReceiveBlocks::FileAudioStage(SampleBlock& Block) {
    using namespace ReceiveWork;
    using namespace ProcessingObjects;
    const auto Size = static_cast<size_t>(PublicConstants::SegmentSize);
    // With a short block or short work buffers the file samples pass on unprocessed.
    if (!Whole(Block) || SamplesX.size() < Size || SamplesDecimated.size() < Size) return;

    Orvik::DllCall(&Orvik::DllRoutines::Int16ToFloat_S_2, Block.data(), SamplesX.data(), BlockSize);
    if (AudioFilter) AudioFilter->Filter_FFT_S_1(SamplesX);
    if (NotchFilter && NotchFilter->Active && NotchType == 0) NotchFilter->Filter_FFT_S_1(SamplesX);
    // sqrt(x^2 + x^2): the magnitude of the sample taken as both parts.
    Orvik::MagnitudeS(SamplesX.data(), SamplesX.data(), SamplesDecimated.data(), BlockSize);

    const int32_t Kept = PublicConstants::RMSHistoryLength;
    // The history needs more than Kept entries, as shifting Kept of them by one reaches index
    // Kept. Entry 0 then takes the mean magnitude: samples that are all 100 in SamplesX give about
    // 141. This is measured before the level stage changes the samples.
    if (Kept >= 0 && RMSHistory.size() > static_cast<size_t>(Kept)) {
        Orvik::DllCall(&Orvik::DllRoutines::ShiftVectorRight_S_1, RMSHistory.data(), Kept);
        if (const auto Sum = Orvik::DllCall(&Orvik::DllRoutines::Sum_S_1, SamplesDecimated.data(), BlockSize))
            RMSHistory[0] = *Sum / static_cast<float>(BlockSize);
    }
    AudioLevel::ApplyAudioLevel(SamplesX, SamplesX);
    Orvik::DllCall(&Orvik::DllRoutines::FloatToInt16_S_2, SamplesX.data(), Block.data(), BlockSize);
}
