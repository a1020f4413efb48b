// The block handlers: which handler a captured block reaches and in which roles, the one-sample
// Q delay, the statistics histories, the drop of a nested block, the pump after a heavy block,
// mute, the analyser feed and the file-audio stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "frame/ProcessingObjects.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "mainwindow/ReceiveBlocks.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "receive/OrvikDX8.h"
#include "receive/ReceiveWork.h"
#include "recorder/clsWavFile.h"
#include "spectrum/clsSpectrumAnalyser.h"
#include "tests/support/AllocCount.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavFile.h"

namespace {

using PublicConstants::BlockSize;

SampleBlock Ramp(int16_t Start) {
    SampleBlock B(static_cast<size_t>(BlockSize) + 1, 0);
    for (int32_t K = 0; K < BlockSize; ++K) B[K] = static_cast<int16_t>(Start + K % 1000);
    return B;
}

class ReceiveBlocksTest : public ProgramFolderFixture {
protected:
    void SetUp() override {
        ProgramFolderFixture::SetUp();
        PublicConstants::InitConstants();
        AGCOn = false;  // a fixed gain, whatever a test before this one left in force
        ProcessingObjects::BlockProfiler = std::make_unique<Profiler>();
        Blocks = std::make_unique<ReceiveBlocks>();
        Blocks->IQChain = [this](SampleBlock& A, SampleBlock& B, int32_t N) { Calls.push_back({true, A, B, N}); };
        Blocks->AudioChain = [this](SampleBlock& A, SampleBlock& B, int32_t N) { Calls.push_back({false, A, B, N}); };
        Blocks->Pump = [this] { ++Pumps; };
    }
    void TearDown() override {
        Blocks.reset();
        ProcessingObjects::BlockProfiler.reset();
        IQInput = FlipIQ = PhaseBitCorrection = PerfStatsOn = MuteAf = MuteAFOnDRM = false;
        CurDemodMode = 0;
        SpectrumSource = 0;
        SpectrumAnalyser = nullptr;
        ReceiverObjects::VFO.reset();
        ProgramFolderFixture::TearDown();
    }
    struct Call {
        bool Iq;
        SampleBlock First, Second;
        int32_t Count;
    };
    std::unique_ptr<ReceiveBlocks> Blocks;
    std::vector<Call> Calls;
    int Pumps = 0;
};

struct RoleCase {
    bool IQ, Flip;
    bool ExpectIq;
    int16_t FirstFrom;  // 1: Channel1 plays the first role, 2: Channel2
};

TEST_F(ReceiveBlocksTest, DataReadyChoosesTheHandlerAndTheRolesOfTheChannels) {
    const RoleCase Cases[] = {
        {true, false, true, 2},   // I/Q receivers deliver I on the right channel
        {true, true, true, 1},
        {false, false, false, 1},
        {false, true, false, 2},
    };
    for (const RoleCase& C : Cases) {
        Calls.clear();
        IQInput = C.IQ;
        FlipIQ = C.Flip;
        SampleBlock Ch1 = Ramp(100), Ch2 = Ramp(5000);
        Blocks->DataReady(Ch1, Ch2, 17);
        ASSERT_EQ(Calls.size(), 1u);
        EXPECT_EQ(Calls[0].Iq, C.ExpectIq) << C.IQ << C.Flip;
        EXPECT_EQ(Calls[0].First[0], C.FirstFrom == 1 ? 100 : 5000) << C.IQ << C.Flip;
        EXPECT_EQ(Calls[0].Second[0], C.FirstFrom == 1 ? 5000 : 100) << C.IQ << C.Flip;
        EXPECT_EQ(Calls[0].Count, BlockSize) << "the chains always get a whole block";
    }
}

TEST_F(ReceiveBlocksTest, PhaseBitCorrectionDelaysQByOneSampleAcrossBlocks) {
    PhaseBitCorrection = true;
    SampleBlock I = Ramp(0), Q1 = Ramp(10), Q2 = Ramp(2000);
    Blocks->ProcessIqBlock(I, Q1, BlockSize);
    ASSERT_EQ(Calls.size(), 1u);
    const SampleBlock& Seen1 = Calls[0].Second;
    EXPECT_EQ(Seen1[0], 0) << "nothing came before the first block";
    for (int32_t K = 1; K < BlockSize; ++K) ASSERT_EQ(Seen1[K], Ramp(10)[K - 1]) << K;
    Blocks->ProcessIqBlock(I, Q2, BlockSize);
    EXPECT_EQ(Calls[1].Second[0], Ramp(10)[BlockSize - 1]);
    EXPECT_EQ(Calls[1].Second[1], 2000);

    // The audio handler has no delay.
    SampleBlock S = Ramp(0), O = Ramp(10);
    Blocks->ProcessAudioBlock(S, O, BlockSize);
    EXPECT_EQ(Calls[2].Second[0], 10);
}

TEST_F(ReceiveBlocksTest, HistoriesRecordPeaksOnlyWhileStatisticsAreOnAndWrapAt47) {
    Blocks->IQChain = [](SampleBlock& A, SampleBlock&, int32_t) { std::fill_n(A.begin(), BlockSize, int16_t{321}); };
    SampleBlock I = Ramp(0), Q = Ramp(0);
    Blocks->ProcessIqBlock(I, Q, BlockSize);
    EXPECT_EQ(Blocks->PeakInIndex, 0);
    EXPECT_EQ(Blocks->PeakInHistory, std::vector<int16_t>(ReceiveBlocks::HistoryUpper + 1, 0));

    PerfStatsOn = true;
    for (bool Iq : {true, false}) {
        Blocks->PeakInIndex = Blocks->PeakOutIndex = Blocks->DspTimeIndex = 0;
        Blocks->AudioChain = Blocks->IQChain;
        for (int N = 0; N < ReceiveBlocks::HistoryUpper; ++N) {
            SampleBlock A = Ramp(static_cast<int16_t>(N)), B = Ramp(0);
            if (Iq) Blocks->ProcessIqBlock(A, B, BlockSize);
            else Blocks->ProcessAudioBlock(A, B, BlockSize);
            if (N == 45) {
                EXPECT_EQ(Blocks->PeakInIndex, 46) << Iq;
            }
        }
        EXPECT_EQ(Blocks->PeakInIndex, 0) << Iq;
        EXPECT_EQ(Blocks->PeakOutIndex, 0) << Iq;
        EXPECT_EQ(Blocks->DspTimeIndex, 0) << Iq;
        EXPECT_EQ(Blocks->PeakInHistory[0], 999);       // the largest sample before the chain
        EXPECT_EQ(Blocks->PeakInHistory[46], 46 + 999);
        EXPECT_EQ(Blocks->PeakInHistory[47], 0) << "entry 47 is never written";
        EXPECT_EQ(Blocks->PeakOutHistory[46], 321);     // and after it
        EXPECT_GE(Blocks->DspTimeHistory[46], 0);
    }
}

TEST_F(ReceiveBlocksTest, BlockArrivingWhileBusyIsDropped) {
    int Nested = 0;
    Blocks->IQChain = [&](SampleBlock&, SampleBlock&, int32_t) {
        ++Nested;
        SampleBlock A = Ramp(0), B = Ramp(0);
        Blocks->ProcessIqBlock(A, B, BlockSize);  // a notification during the chain's pump
    };
    SampleBlock I = Ramp(0), Q = Ramp(0);
    Blocks->ProcessIqBlock(I, Q, BlockSize);
    EXPECT_EQ(Nested, 1);
    Blocks->ProcessIqBlock(I, Q, BlockSize);  // the flag is clear again
    EXPECT_EQ(Nested, 2);
}

TEST_F(ReceiveBlocksTest, HeavyBlockPumpsOnceInTheIqHandlerOnly) {
    const auto Heavy = [](SampleBlock&, SampleBlock&, int32_t) {
        std::this_thread::sleep_for(std::chrono::duration<double>(PublicConstants::BlockTime * 1.2));
    };
    Blocks->IQChain = Heavy;
    Blocks->AudioChain = Heavy;
    SampleBlock I = Ramp(0), Q = Ramp(0);
    Blocks->ProcessIqBlock(I, Q, BlockSize);
    EXPECT_GT(Blocks->IqLoad(), 0.9f);
    EXPECT_EQ(Pumps, 1);
    Blocks->ProcessAudioBlock(I, Q, BlockSize);
    EXPECT_GT(Blocks->AudioLoad(), 0.9f);
    EXPECT_EQ(Pumps, 1) << "the audio handler measures its load but does not pump";
}

TEST_F(ReceiveBlocksTest, MuteSilencesEveryBlockAfterTheChain) {
    OrvikDX8 Sound(std::make_unique<plat::SoundSystem>(nullptr));
    Blocks->Sound = &Sound;
    // The chain sets the output level; mute is applied after it.
    Blocks->IQChain = [&](SampleBlock&, SampleBlock&, int32_t) { Sound.LetOutputAttenuation(0); };
    struct Case {
        bool Mute, MuteOnDRM;
        int32_t Mode;
        bool Silenced;
    };
    const Case Cases[] = {{false, false, 3, false}, {true, false, 0, true}, {false, true, 3, true}, {false, true, 1, false}};
    IQInput = true;
    for (const Case& C : Cases) {
        MuteAf = C.Mute;
        MuteAFOnDRM = C.MuteOnDRM;
        CurDemodMode = C.Mode;
        SampleBlock A = Ramp(0), B = Ramp(0);
        Blocks->DataReady(A, B, BlockSize);
        EXPECT_EQ(Sound.OutputAttenuation(), C.Silenced ? -100 : 0) << C.Mute << C.MuteOnDRM << C.Mode;
    }
}

TEST_F(ReceiveBlocksTest, SoundcardSourceFeedsTheAnalyserWithTheTunedSpan) {
    ReceiverObjects::VFO = std::make_unique<clsVFO>();  // tuned to 10 MHz
    clsSpectrumAnalyser A;
    SpectrumAnalyser = &A;
    A.Active = true;
    A.FStart = 0;
    A.FEnd = 24000;
    A.LetIQMode(true);
    BFOOffset = 1500;
    IQSelectUpper = true;
    HiSideLoFlag = false;
    SampleBlock I = Ramp(0), Q = Ramp(0);

    VFOControl = false;  // a fixed LO: the BFO offset moves the display
    Blocks->ProcessIqBlock(I, Q, BlockSize);
    EXPECT_FALSE(A.IQMode());
    EXPECT_EQ(A.FOffset, 10000000 - 1500 - 12000);
    EXPECT_TRUE(A.ReverseSpectrum);
    VFOControl = true;
    Blocks->ProcessIqBlock(I, Q, BlockSize);
    EXPECT_EQ(A.FOffset, 10000000 - 12000);

    VFOControl = false;
    A.LetIQMode(true);
    Blocks->ProcessAudioBlock(I, Q, BlockSize);
    EXPECT_FALSE(A.IQMode());
    EXPECT_EQ(A.FOffset, 10000000 - 12000) << "the audio handler has no BFO term";
    EXPECT_FALSE(A.ReverseSpectrum) << "it follows the LO side";

    // "AF Out" shows the played audio, reversed.
    SpectrumSource = 3;
    A.ReverseSpectrum = false;
    A.FOffset = 7;
    Blocks->ProcessIqBlock(I, Q, BlockSize);
    EXPECT_TRUE(A.ReverseSpectrum);
    EXPECT_EQ(A.FOffset, 7);
    BFOOffset = 0;
    IQSelectUpper = false;
    HiSideLoFlag = true;
    VFOControl = false;
}

// The spectrum's scale follows the LO the hardware made, whether the chain could make the error
// up or not: the station is drawn at its own frequency.
TEST_F(ReceiveBlocksTest, TheScaleFollowsTheLOTheHardwareMade) {
    ReceiverObjects::VFO = std::make_unique<clsVFO>();  // tuned to 10 MHz
    clsSpectrumAnalyser A;
    SpectrumAnalyser = &A;
    A.Active = true;
    A.FStart = 0;
    A.FEnd = 24000;
    VFOControl = true;
    SampleBlock I = Ramp(0), Q = Ramp(0);
    struct Case {
        bool HiSide;
        int32_t Error, FOffset;
    };
    const Case Cases[] = {{true, 6390, 10000000 - 12000 + 6390},
                          {true, 37630, 10000000 - 12000 + 37630},
                          {false, 6390, 10000000 - 12000 + 6390},  // an LO higher lifts the band on either side
                          {true, 0, 10000000 - 12000}};
    for (const Case& C : Cases) {
        HiSideLoFlag = C.HiSide;
        LOError = C.Error;
        Blocks->ProcessIqBlock(I, Q, BlockSize);
        EXPECT_EQ(A.FOffset, C.FOffset) << C.Error;
    }
    LOError = 0;
    HiSideLoFlag = true;
    VFOControl = false;
}

TEST_F(ReceiveBlocksTest, BlocksAllocateNothingAfterTheFirst) {
    OrvikDX8 Sound(std::make_unique<plat::SoundSystem>(nullptr));
    Sound.LetSamplesPerEvent(BlockSize);
    Blocks->Sound = &Sound;
    Blocks->IQChain = [](SampleBlock&, SampleBlock&, int32_t) {};
    Blocks->AudioChain = Blocks->IQChain;
    PerfStatsOn = PhaseBitCorrection = MuteAf = true;
    SampleBlock A = Ramp(0), B = Ramp(0);
    Blocks->ProcessIqBlock(A, B, BlockSize);  // makes the delay scratch
    testsupport::AllocCounter Counter;
    for (int N = 0; N < 100; ++N) {
        Blocks->ProcessIqBlock(A, B, BlockSize);
        Blocks->ProcessAudioBlock(A, B, BlockSize);
    }
    EXPECT_EQ(Counter.Count(), 0u);
}

TEST_F(ReceiveBlocksTest, FileAudioStageMeasuresTheFilteredAudioAndShiftsTheHistory) {
    CurrentIFOffset = PublicConstants::IFOffset;
    ProcessingObjects::CreateProcessingObjects();
    ReceiveWork::Allocate();
    ProcessingObjects::AudioFilter->FLow = 100;
    ProcessingObjects::AudioFilter->FHigh = 5000;
    ProcessingObjects::AudioFilter->MakeFilter();
    std::fill(RMSHistory.begin(), RMSHistory.end(), 0.0f);
    RMSHistory[5] = 66.0f;

    // A 1 kHz tone of amplitude 4000 passes the audio filter; each block's entry is the mean
    // of sqrt(2) |x|, that is sqrt(2) x 2/pi x 4000 for a settled sine.
    const double Amplitude = 4000.0;
    int64_t N = 0;
    std::vector<float> Entries;
    for (int Block = 0; Block < 3; ++Block) {
        SampleBlock B(static_cast<size_t>(BlockSize) + 1, 0);
        for (int32_t K = 0; K < BlockSize; ++K, ++N)
            B[K] = static_cast<int16_t>(std::lround(Amplitude * std::sin(2.0 * M_PI * 1000.0 * N / 48000.0)));
        RMSHistoryIndex = 3;  // the levelling's own measurement goes to entry 3
        Blocks->FileAudioStage(B);
        Entries.push_back(RMSHistory[0]);
        EXPECT_EQ(RMSHistory[1], Block == 0 ? 0.0f : Entries[Block - 1]);
        // RMSHistoryLength entries move up: the sixth goes one place beyond, no further.
        if (Block == 0) {
            EXPECT_EQ(RMSHistory[6], 66.0f);
        }
        EXPECT_EQ(RMSHistory[7], 0.0f);
    }
    EXPECT_NEAR(Entries[2], std::sqrt(2.0) * 2.0 / M_PI * Amplitude, 0.03 * Amplitude);
    EXPECT_GT(RMSHistory[3], 0.0f);
    ReceiveWork::Release();
    ProcessingObjects::ReleaseProcessingObjects();
}

// The recorder in the chain: the output of the chain is what a recording keeps, and a file
// played replaces the received signal and skips the receive chain.
TEST_F(ReceiveBlocksTest, RecordingTakesTheOutputAndAPlayedFileReplacesTheSignal) {
    CurrentIFOffset = PublicConstants::IFOffset;
    ProcessingObjects::CreateProcessingObjects();
    ReceiveWork::Allocate();
    testsupport::TempDir Dir("orvik-blocks-rec");
    clsWavFile W;
    W.TempFileName = (Dir / "rec.tmp").string();
    W.SetDecimator(4);
    Blocks->WavFile = &W;
    ASSERT_EQ(W.OpenRecording(), 0);
    std::vector<int16_t> Sent;
    for (int K = 0; K < 3; ++K) {
        SampleBlock I = Ramp(static_cast<int16_t>(100 * K)), Q = Ramp(0);
        Sent.insert(Sent.end(), I.begin(), I.begin() + BlockSize);  // the stand-in chain leaves it as it is
        Blocks->ProcessIqBlock(I, Q, BlockSize);
    }
    ASSERT_EQ(Calls.size(), 3u);
    ASSERT_EQ(W.CloseRecording(), 0);
    const std::string F = testsupport::ReadFile(Dir / "rec.tmp");
    ASSERT_GE(F.size(), 44u + 2 * 3 * BlockSize / 4);
    for (int32_t K = 0; K < 3 * BlockSize / 4; ++K) {
        int16_t V = 0;
        std::memcpy(&V, F.data() + 44 + 2 * K, 2);
        ASSERT_EQ(V, Sent[static_cast<size_t>(4 * K)]) << K;
    }

    // A 1 kHz tone at 12 kHz played: the chain is not called and the block carries the tone.
    std::vector<int16_t> Tone(12000);
    for (size_t K = 0; K < Tone.size(); ++K) Tone[K] = static_cast<int16_t>(std::lround(4000 * std::sin(2 * M_PI * 1000.0 * K / 12000.0)));
    testsupport::WriteWav16(Dir / "tone.wav", Tone, 1, 12000);
    W.FileName = (Dir / "tone.wav").string();
    W.OpenFile();
    W.Play();
    Calls.clear();
    double Energy = 0;
    for (int K = 0; K < 4; ++K) {
        SampleBlock I = Ramp(0), Q = Ramp(0);
        Blocks->ProcessIqBlock(I, Q, BlockSize);
        for (int32_t J = 0; J < BlockSize; ++J) Energy += std::abs(static_cast<double>(I[J]));
    }
    EXPECT_TRUE(Calls.empty());
    EXPECT_GT(Energy / (4 * BlockSize), 100.0);
    Blocks->WavFile = nullptr;
    ReceiveWork::Release();
    ProcessingObjects::ReleaseProcessingObjects();
}

}  // namespace
