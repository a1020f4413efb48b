// The sound object over a hand-driven sound card: the test pushes captured blocks and pulls
// played ones itself, so every notification happens exactly when the test says.
#include "platform/sound/BuiltinDevices.h"
#include "receive/tests/SoundTestKit.h"
#include "tests/support/Signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <numbers>

namespace {

using soundtest::PumpUntil;
using soundtest::Settle;

// One direction of the hand-driven card.
struct ManualLine {
    plat::CaptureSink* Sink = nullptr;
    plat::PlaybackSource* Source = nullptr;
    plat::SoundFormat Format;
    bool Running = false;
    int Starts = 0;
    int OpenDrivers = 0;
    bool RefuseOpen = false;
};

struct ManualCardState {
    ManualLine In, Out;
};

class ManualDriver final : public plat::StreamDriver {
public:
    explicit ManualDriver(ManualLine& L) : Line(L) { ++Line.OpenDrivers; }
    ~ManualDriver() override {
        Stop();
        --Line.OpenDrivers;
        Line.Sink = nullptr;
        Line.Source = nullptr;
    }
    bool Start() override {
        Line.Running = true;
        ++Line.Starts;
        return true;
    }
    void Stop() override { Line.Running = false; }

private:
    ManualLine& Line;
};

class ManualCard final : public plat::SoundBackend {
public:
    explicit ManualCard(std::shared_ptr<ManualCardState> S) : State(std::move(S)) {}
    std::vector<plat::SoundDevice> CaptureDevices() override { return {{"Manual in", "manual:in"}}; }
    std::vector<plat::SoundDevice> PlaybackDevices() override { return {{"Manual out", "manual:out"}}; }
    std::unique_ptr<plat::StreamDriver> OpenCapture(const std::string&, const plat::SoundFormat& Format, int32_t,
                                                    plat::CaptureSink& Sink, std::string& Error) override {
        if (State->In.RefuseOpen) {
            Error = "refused";
            return nullptr;
        }
        State->In.Sink = &Sink;
        State->In.Format = Format;
        return std::make_unique<ManualDriver>(State->In);
    }
    std::unique_ptr<plat::StreamDriver> OpenPlayback(const std::string&, const plat::SoundFormat& Format, int32_t,
                                                     plat::PlaybackSource& Source, std::string& Error) override {
        if (State->Out.RefuseOpen) {
            Error = "refused";
            return nullptr;
        }
        State->Out.Source = &Source;
        State->Out.Format = Format;
        return std::make_unique<ManualDriver>(State->Out);
    }

private:
    std::shared_ptr<ManualCardState> State;
};

constexpr int32_t Frames = 2048;
constexpr int32_t RingStep = Frames * 2 * 2;  // bytes of one stereo block: the ring's position step

class SoundCard : public testing::Test {
protected:
    SoundCard()
        : State(std::make_shared<ManualCardState>()),
          Program(std::make_unique<plat::SoundSystem>(std::make_unique<ManualCard>(State))),
          Card(*Program.Card) {
        // The main window's block handler, reduced to what the sound object sees: each
        // captured block is answered with one output block carrying its number.
        Card.DataReady = [this](SampleBlock& C1, SampleBlock& C2, int32_t NoSamples) {
            ++Captured;
            LastNoSamples = NoSamples;
            PlayingDuringDataReady = State->Out.Running;
            LastCaptured1.assign(C1.begin(), C1.begin() + NoSamples);
            LastCaptured2.assign(C2.begin(), C2.begin() + NoSamples);
            if (!Answer) return;
            std::fill(Out1.begin(), Out1.end(), static_cast<int16_t>(OutValue ? OutValue : Captured));
            std::fill(Out2.begin(), Out2.end(), static_cast<int16_t>(OutValue ? OutValue : -Captured));
            Card.Output(Out1, Out2, NoSamples);
        };
        Card.DataOut = [this](std::vector<int16_t>& Ring, int32_t ReadPos, int32_t BlockBytes) {
            ++Ticks;
            LastRing = &Ring;
            LastReadPos = ReadPos;
            LastBlockBytes = BlockBytes;
        };
    }

    // One captured block: frame k holds (Base + k, -(Base + k)), or Base + k alone in mono.
    void CaptureBlock(int32_t Base = 0) {
        ASSERT_TRUE(State->In.Running);
        const int32_t Ch = State->In.Format.Channels;
        std::vector<int16_t> Block(static_cast<size_t>(Frames * Ch));
        for (int32_t k = 0; k < Frames; ++k) {
            Block[static_cast<size_t>(k * Ch)] = static_cast<int16_t>(Base + k);
            if (Ch == 2) Block[static_cast<size_t>(k * Ch + 1)] = static_cast<int16_t>(-(Base + k));
        }
        const int Before = Captured;
        State->In.Sink->PushFrames(Block.data(), static_cast<size_t>(Frames));
        ASSERT_TRUE(PumpUntil([&] { return Captured > Before; }));
    }

    // The card plays one block, if it is playing; the block's first left sample, or nothing.
    std::optional<int16_t> PlayBlock() {
        if (!State->Out.Running) return std::nullopt;
        std::vector<int16_t> Block(static_cast<size_t>(Frames * 2));
        State->Out.Source->PullFrames(Block.data(), static_cast<size_t>(Frames));
        Played.push_back(Block);
        Settle();
        return Block[0];
    }

    std::shared_ptr<ManualCardState> State;
    soundtest::ProgramSound Program;
    OrvikDX8& Card;
    SampleBlock Out1 = SampleBlock(Frames + 1), Out2 = SampleBlock(Frames + 1);
    bool Answer = true;
    int16_t OutValue = 0;  // 0: the block number
    int Captured = 0, Ticks = 0;
    int32_t LastNoSamples = 0, LastReadPos = -1, LastBlockBytes = 0;
    bool PlayingDuringDataReady = false;
    std::vector<int16_t> LastCaptured1, LastCaptured2;
    std::vector<int16_t>* LastRing = nullptr;
    std::vector<std::vector<int16_t>> Played;
};

TEST_F(SoundCard, PlaybackStartsRightAfterTheThirdCapturedBlock) {
    ASSERT_TRUE(Card.StartSound());
    EXPECT_TRUE(Card.Prepared);
    EXPECT_TRUE(Card.InAction());
    EXPECT_EQ(Card.OutDelay, 3);
    EXPECT_EQ(State->In.Format.SampleRate, 48000);
    EXPECT_EQ(State->Out.Format.SampleRate, 48000);
    for (int Block = 1; Block <= 3; ++Block) {
        CaptureBlock();
        EXPECT_FALSE(PlayingDuringDataReady) << Block;
        EXPECT_EQ(Card.OutDelay, 3 - Block);
        EXPECT_EQ(State->Out.Running, Block == 3) << Block;
    }
    EXPECT_EQ(LastNoSamples, Frames);
    EXPECT_EQ(State->Out.Starts, 1);
    // Later capture notifications leave playback alone.
    CaptureBlock();
    EXPECT_EQ(State->Out.Starts, 1);
    EXPECT_EQ(Card.OutDelay, 0);
}

TEST_F(SoundCard, OutputBlocksArePlayedInOrderOneBufferAfterTheirNotification) {
    ASSERT_TRUE(Card.StartSound());
    for (int i = 0; i < 3; ++i) CaptureBlock();
    // The first notification copies output block 1 into the first block of the playback
    // buffer, which sounds after the rest of the buffer (four blocks in all).
    std::vector<int16_t> Heard;
    for (int i = 0; i < 20; ++i) {
        CaptureBlock();
        Heard.push_back(PlayBlock().value_or(-999));
    }
    EXPECT_EQ(Ticks, 20);
    EXPECT_EQ(LastBlockBytes, RingStep);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Heard[static_cast<size_t>(i)], 0) << i;
    for (size_t i = 4; i < Heard.size(); ++i) EXPECT_EQ(Heard[i], int16_t(i - 3)) << i;
    // Both channels, every frame of the block.
    const auto& Last = Played.back();
    for (int32_t k = 0; k < Frames; ++k) {
        ASSERT_EQ(Last[static_cast<size_t>(2 * k)], 16) << k;
        ASSERT_EQ(Last[static_cast<size_t>(2 * k + 1)], -16) << k;
    }
}

TEST_F(SoundCard, APowerCycleStartsWithSilenceNotTheLastRoundOfTheOldRun) {
    ASSERT_TRUE(Card.StartSound());
    for (int i = 0; i < 10; ++i) {
        CaptureBlock();
        PlayBlock();
    }
    Card.StopSound();
    ASSERT_TRUE(Card.StartSound());
    for (int i = 0; i < 3; ++i) CaptureBlock();
    std::vector<int16_t> Heard;
    for (int i = 0; i < 8; ++i) {
        CaptureBlock();
        Heard.push_back(PlayBlock().value_or(-999));
    }
    // One buffer of silence, then the new run's blocks in order.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Heard[static_cast<size_t>(i)], 0) << i;
    for (size_t i = 4; i < Heard.size(); ++i) EXPECT_EQ(Heard[i], int16_t(i + 10 - 3)) << i;
}

TEST_F(SoundCard, CaptureSplitsTheChannels) {
    struct Case { int32_t Channels; };
    for (const Case C : {Case{2}, Case{1}}) {
        SCOPED_TRACE(C.Channels);
        Card.ReleaseDevices();
        Card.LetNoChannelsIn(C.Channels);
        Card.LetSamplesPerEvent(Frames);
        ASSERT_TRUE(Card.StartSound());
        EXPECT_EQ(State->In.Format.Channels, C.Channels);
        CaptureBlock(100);
        ASSERT_EQ(LastCaptured1.size(), size_t(Frames));
        for (int32_t k = 0; k < Frames; ++k) {
            ASSERT_EQ(LastCaptured1[size_t(k)], int16_t(100 + k)) << k;
            // Mono input: the second block is a copy of the first.
            ASSERT_EQ(LastCaptured2[size_t(k)], int16_t(C.Channels == 2 ? -(100 + k) : 100 + k)) << k;
        }
        // The blocks are the event window's.
        EXPECT_EQ(Program.Events->Channel1[5], int16_t(105));
        Card.StopSound();
    }
}

TEST_F(SoundCard, RingPositionsRunThroughEightBlocksAndWrap) {
    // Output needs no devices. Positions advance by the block size in bytes.
    struct Case { int32_t Channels, Step; };
    for (const Case C : {Case{1, 4096}, Case{2, 8192}}) {
        SCOPED_TRACE(C.Channels);
        OrvikDX8 Fresh(std::make_unique<plat::SoundSystem>(nullptr));
        Fresh.LetNoChannelsOut(C.Channels);
        Fresh.LetSamplesPerEvent(Frames);
        std::vector<int32_t> Positions, Expected;
        std::vector<bool> Wraps;
        for (int i = 0; i < 9; ++i) {
            Positions.push_back(Fresh.OutBufferWritePos());
            Expected.push_back(i % 8 * C.Step);
            Fresh.Output(Out1, Out2, Frames);
            Wraps.push_back(Fresh.OutBufferWritePtrWrap);
        }
        EXPECT_EQ(Positions, Expected);
        EXPECT_EQ(Wraps, (std::vector<bool>{false, false, false, false, false, false, false, true, false}));
    }

    // The read side, through the playback notifications.
    Card.ReleaseDevices();
    ASSERT_TRUE(Card.StartSound());
    EXPECT_EQ(Card.OutBufferWritePos(), 0);
    for (int i = 0; i < 3; ++i) CaptureBlock();
    std::vector<int32_t> ReadPositions;
    bool SawReadWrap = false;
    for (int i = 0; i < 10; ++i) {
        CaptureBlock();
        PlayBlock();
        ReadPositions.push_back(LastReadPos);
        if (Card.OutBufferReadPtrWrap) {
            EXPECT_EQ(Card.OutBufferReadPos(), 0);
            SawReadWrap = true;
        }
    }
    EXPECT_EQ(ReadPositions, (std::vector<int32_t>{0, 8192, 16384, 24576, 32768, 40960, 49152, 57344, 0, 8192}));
    EXPECT_TRUE(SawReadWrap);
    EXPECT_FALSE(Card.OutBufferReadPtrWrap);  // cleared when the position next advanced
}

TEST_F(SoundCard, APlayedRingBlockIsZeroAfterwards) {
    ASSERT_TRUE(Card.StartSound());
    for (int i = 0; i < 3; ++i) CaptureBlock();
    CaptureBlock();
    PlayBlock();
    ASSERT_NE(LastRing, nullptr);
    const auto Block = LastRing->begin() + LastReadPos;
    EXPECT_TRUE(std::all_of(Block, Block + Frames * 2, [](int16_t S) { return S == 0; }));
    // The next block still waits.
    EXPECT_EQ((*LastRing)[size_t(Card.OutBufferReadPos())], 2);
}

TEST_F(SoundCard, OutputAttenuationIsStoredInHundredthsAndReadInDecibels) {
    struct Case { int32_t Set, Read; };
    const Case Cases[] = {
        {5000, 5000}, {0, 0}, {-2550, -26}, {-2450, -24}, {-2560, -26}, {-40000, -100}, {-10000, -100}, {-49, 0},
        {123456, 123456},
    };
    for (const Case& C : Cases) {
        Card.LetOutputAttenuation(C.Set);
        EXPECT_EQ(Card.OutputAttenuation(), C.Read) << C.Set;
    }
}

TEST_F(SoundCard, PlaybackVolumeFollowsNegativeAttenuationOnly) {
    OutValue = 10000;
    ASSERT_TRUE(Card.StartSound());
    for (int i = 0; i < 3; ++i) CaptureBlock();
    for (int i = 0; i < 4; ++i) {  // past the buffer's first round
        CaptureBlock();
        PlayBlock();
    }
    struct Case { int32_t Attenuation; int16_t Heard; };
    // 10^(v/2000) of full scale; below -10000 is stored as -10000, silence.
    const Case Cases[] = {{5000, 10000}, {-2000, 1000}, {-600, 5012}, {-40000, 0}, {0, 10000}, {-10000, 0}};
    for (const Case& C : Cases) {
        Card.LetOutputAttenuation(C.Attenuation);
        CaptureBlock();
        PlayBlock();  // this notification sets the volume for the samples after it
        CaptureBlock();
        EXPECT_EQ(PlayBlock(), C.Heard) << C.Attenuation;
    }
}

TEST_F(SoundCard, StartStopAndReleaseRepeatNothing) {
    // Unprepared: stopping and releasing change nothing.
    Card.StopSound();
    Card.ReleaseDevices();
    EXPECT_FALSE(Card.Prepared);
    EXPECT_EQ(State->In.OpenDrivers, 0);

    ASSERT_TRUE(Card.PrepareDevices());
    ASSERT_TRUE(Card.PrepareDevices());
    EXPECT_EQ(State->In.OpenDrivers, 1);
    EXPECT_EQ(State->Out.OpenDrivers, 1);

    ASSERT_TRUE(Card.StartSound());
    CaptureBlock();
    const int32_t WritePos = Card.OutBufferWritePos();
    ASSERT_TRUE(Card.StartSound());  // a repeat resets neither the ring nor the delay
    EXPECT_EQ(Card.OutBufferWritePos(), WritePos);
    EXPECT_EQ(Card.OutDelay, 2);
    EXPECT_EQ(State->In.Starts, 1);

    Card.StopSound();
    EXPECT_FALSE(Card.InAction());
    EXPECT_FALSE(State->In.Running);
    Card.StopSound();
    EXPECT_TRUE(Card.Prepared);

    // Start again: the ring and the delay start over.
    ASSERT_TRUE(Card.StartSound());
    EXPECT_EQ(Card.OutBufferWritePos(), 0);
    EXPECT_EQ(Card.OutDelay, 3);
    for (int i = 0; i < 3; ++i) CaptureBlock();
    EXPECT_TRUE(State->Out.Running);

    // Releasing while running stops first.
    Card.ReleaseDevices();
    EXPECT_FALSE(Card.InAction());
    EXPECT_FALSE(Card.Prepared);
    EXPECT_FALSE(State->In.Running);
    EXPECT_FALSE(State->Out.Running);
    EXPECT_EQ(State->In.OpenDrivers, 0);
    EXPECT_EQ(State->Out.OpenDrivers, 0);
    Card.ReleaseDevices();

    // Starting from unprepared prepares first.
    ASSERT_TRUE(Card.StartSound());
    EXPECT_TRUE(Card.Prepared);
    CaptureBlock();
    EXPECT_EQ(Captured, 5);
    EXPECT_TRUE(Program.Boxes.empty());
}

TEST_F(SoundCard, StoppingInsideDataReadyKeepsPlaybackOff) {
    ASSERT_TRUE(Card.StartSound());
    CaptureBlock();
    CaptureBlock();
    auto Chain = Card.DataReady;
    Card.DataReady = [&](SampleBlock& C1, SampleBlock& C2, int32_t N) {
        Chain(C1, C2, N);
        Card.StopSound();  // the receive chain's error exit
    };
    CaptureBlock();
    EXPECT_FALSE(Card.InAction());
    EXPECT_FALSE(State->Out.Running);
    EXPECT_EQ(State->Out.Starts, 0);
}

TEST_F(SoundCard, TheEventWindowRegistersItselfAndDetachesWhenClosed) {
    EXPECT_EQ(Card.EventForm(), Program.Events.get());
    EXPECT_NE(Card.hWnd(), 0);
    EXPECT_EQ(Card.hWnd(), Program.Events->hWnd());
    EXPECT_EQ(Program.Events->Channel1.size(), size_t(Frames + 1));
    EXPECT_EQ(Program.Events->Channel2.size(), size_t(Frames + 1));
    EXPECT_EQ(Program.Events->Caption, "DX8EventForm");
    ASSERT_TRUE(Card.StartSound());
    CaptureBlock();
    // A notification after the window has gone reaches nobody.
    Program.Events.reset();
    EXPECT_EQ(Card.EventForm(), nullptr);
    std::vector<int16_t> Block(size_t(Frames * 2), 1);
    State->In.Sink->PushFrames(Block.data(), size_t(Frames));
    Settle();
    EXPECT_EQ(Captured, 1);
}

TEST_F(SoundCard, AnIdInNeitherTableIsIgnored) {
    ASSERT_TRUE(Card.StartSound());
    const auto Before1 = Program.Events->Channel1;
    for (int32_t Id : {0, -1, 999999}) {
        EXPECT_FALSE(Card.EventHandler(Id, Program.Events->Channel1, Program.Events->Channel2)) << Id;
    }
    EXPECT_EQ(Captured, 0);
    EXPECT_EQ(Ticks, 0);
    EXPECT_EQ(Program.Events->Channel1, Before1);
}

TEST_F(SoundCard, DeviceListsAndIndexes) {
    std::vector<std::string> Names{"stale"};
    EXPECT_EQ(Card.GetCapDeviceNames(Names), 2);
    EXPECT_EQ(Names, (std::vector<std::string>{"Manual in", "Signal generator", "File"}));
    EXPECT_EQ(Card.GetPlayDeviceNames(Names), 2);
    EXPECT_EQ(Names, (std::vector<std::string>{"Manual out", "Null", "WAV file"}));
    // Index 1 is the first entry of each list.
    ASSERT_TRUE(Card.PrepareDevices());
    EXPECT_EQ(State->In.OpenDrivers, 1);
    EXPECT_EQ(State->Out.OpenDrivers, 1);
}

// A stored number naming no device (another machine's, a card taken out) is told with the
// devices there are, and device 1 takes its place so that the receiver runs.
TEST_F(SoundCard, AStoredDeviceNotThereFallsBackToDeviceOne) {
    const std::string CaptureList = "the capture devices are 1: Manual in, 2: Signal generator, 3: File. Using device 1, Manual in.";
    const std::string PlaybackList = "the playback devices are 1: Manual out, 2: Null, 3: WAV file. Using device 1, Manual out.";
    const struct {
        const char* Name;
        int32_t Capture, Playback;
        std::string Box;
    } Cases[] = {
        {"no capture device 99", 99, 2, "The stored sound capture device 99 is not there; " + CaptureList},
        {"no playback device 0", 2, 0, "The stored sound playback device 0 is not there; " + PlaybackList},
        {"neither", -3, 4,
         "The stored sound playback device 4 is not there; " + PlaybackList +
             "\r\nThe stored sound capture device -3 is not there; " + CaptureList},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Program.Boxes.clear();
        Card.LetCurrentCaptureDevice(C.Capture);
        Card.LetCurrentPlaybackDevice(C.Playback);
        ASSERT_TRUE(Card.StartSound());
        EXPECT_EQ(Card.LastErr(), 0);
        ASSERT_EQ(Program.Boxes.size(), 1u);
        EXPECT_EQ(Program.Boxes[0].Prompt, C.Box);
        EXPECT_EQ(Card.CurrentCaptureDevice(), C.Capture == 99 || C.Capture == -3 ? 1 : C.Capture);
        EXPECT_EQ(Card.CurrentPlaybackDevice(), C.Playback == 0 || C.Playback == 4 ? 1 : C.Playback);
        EXPECT_TRUE(Card.InAction());
        Card.ReleaseDevices();
    }
}

TEST_F(SoundCard, DevicesThatCannotOpenAreReported) {
    struct Case {
        const char* Name;
        int32_t Capture, Playback, Bits;
        bool RefuseCapture;
        enum { Loaded, NoHandle, NoForm } Window;
        int32_t Err;
    };
    const Case Cases[] = {
        {"8-bit buffers", 1, 1, 8, false, Case::Loaded, OrvikDX8::ErrBufferCreate},
        {"capture refused", 1, 1, 16, true, Case::Loaded, OrvikDX8::ErrBufferCreate},
        {"no cooperative window", 1, 1, 16, false, Case::NoHandle, OrvikDX8::ErrCooperative},
        {"no event window", 1, 1, 16, false, Case::NoForm, OrvikDX8::ErrNotifications},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Program.Boxes.clear();
        Card.LetCurrentCaptureDevice(C.Capture);
        Card.LetCurrentPlaybackDevice(C.Playback);
        Card.LetBitsPerSample(C.Bits);
        State->In.RefuseOpen = C.RefuseCapture;
        if (C.Window == Case::NoHandle) Card.LethWnd(0);
        if (C.Window == Case::NoForm) Card.LetEventForm(nullptr);
        EXPECT_FALSE(Card.StartSound());
        EXPECT_FALSE(Card.Prepared);
        EXPECT_FALSE(Card.InAction());
        EXPECT_EQ(Card.LastErr(), C.Err);
        // Nothing half-opened stays behind.
        EXPECT_EQ(State->In.OpenDrivers, 0);
        EXPECT_EQ(State->Out.OpenDrivers, 0);
        EXPECT_TRUE(Program.Boxes.empty());
        // Put right, the next start works and clears the error.
        Card.LetCurrentCaptureDevice(1);
        Card.LetCurrentPlaybackDevice(1);
        Card.LetBitsPerSample(16);
        State->In.RefuseOpen = false;
        Program.Events->Form_Load();
        ASSERT_TRUE(Card.StartSound());
        EXPECT_EQ(Card.LastErr(), 0);
        CaptureBlock();
        Card.ReleaseDevices();
    }
}

TEST_F(SoundCard, OnlyMonoOrStereoBlocksAreMoved) {
    Card.LetNoChannelsIn(3);
    SampleBlock C1(Frames + 1, 7), C2(Frames + 1, 8);
    Card.Capture(C1, C2);
    EXPECT_EQ(Card.LastErr(), 1001);
    EXPECT_EQ(C1, SampleBlock(Frames + 1, 7));
    EXPECT_EQ(C2, SampleBlock(Frames + 1, 8));

    Card.LetLastErr(0);
    Card.LetNoChannelsOut(0);
    Card.Output(C1, C2, Frames);
    EXPECT_EQ(Card.LastErr(), 1001);
    EXPECT_EQ(Card.OutBufferWritePos(), 0);
    EXPECT_FALSE(Card.OutBufferWritePtrWrap);

    ASSERT_EQ(Program.Boxes.size(), 2u);
    for (const auto& Box : Program.Boxes) {
        EXPECT_EQ(Box.Prompt, "Unknown Number of channels, only Mono or Stereo allowed");
        EXPECT_EQ(Box.Buttons, ui::vbOKOnly);
    }
}

// ---- Recovery of the ring -------------------------------------------------------------------

class SoundCardRecovery : public SoundCard {
protected:
    // Captures and plays one block in turn until the played numbers follow the captured ones
    // again; returns how many blocks a played one lags behind the last captured one.
    int Steady(int Rounds) {
        int Lag = -1;
        for (int i = 0; i < Rounds; ++i) {
            CaptureBlock();
            const auto Heard = PlayBlock();
            if (Heard && *Heard > 0) Lag = Captured - *Heard;
        }
        return Lag;
    }
    void Begin() {
        ASSERT_TRUE(Card.StartSound());
        for (int i = 0; i < 3; ++i) CaptureBlock();
        NormalLag = Steady(12);
        ASSERT_EQ(NormalLag, 7);  // three blocks of delay plus the four-block buffer
    }
    int NormalLag = 0;
};

TEST_F(SoundCardRecovery, AStalledPlaybackThatLetsTheWriterLapRecovers) {
    Begin();
    // The card stops asking for samples while capture goes on: the writer laps the reader.
    for (int i = 0; i < 9; ++i) CaptureBlock();
    const int TicksBefore = Ticks;
    PlayBlock();
    EXPECT_EQ(Ticks, TicksBefore);  // neither DataOut nor a copy
    EXPECT_FALSE(State->Out.Running);
    EXPECT_EQ(Card.OutDelay, 3);
    EXPECT_EQ(Card.OutBufferWritePos(), 0);
    EXPECT_EQ(Card.OutBufferReadPos(), 0);
    EXPECT_FALSE(Card.OutBufferWritePtrWrap);
    // The capture notifications restart it as at start.
    for (int i = 0; i < 3; ++i) CaptureBlock();
    EXPECT_TRUE(State->Out.Running);
    EXPECT_EQ(Steady(16), NormalLag);
}

TEST_F(SoundCardRecovery, ResetsAreCountedAndASecondWithinTenSecondsIsAFault) {
    Begin();
    testing::internal::CaptureStderr();
    auto Lap = [this] {
        for (int i = 0; i < 9; ++i) CaptureBlock();
        PlayBlock();
        for (int i = 0; i < 3; ++i) CaptureBlock();
    };
    Lap();
    EXPECT_EQ(Card.Health().RingResets, 1);
    EXPECT_EQ(Steady(16), NormalLag);
    Lap();
    EXPECT_EQ(Card.Health().RingResets, 2);
    const std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_NE(Err.find("fault: 2 playback ring resets within 10 s on Manual out, latency 0.000 s"), std::string::npos)
        << Err;
    EXPECT_EQ(Err.find("fault: 1 "), std::string::npos) << "one reset alone is no fault";
    EXPECT_EQ(State->Out.Starts, 3);  // the hand-driven card restarts on every start of the buffer
}

TEST_F(SoundCardRecovery, ALateProducerRecovers) {
    Begin();
    // The chain falls behind: the card plays on while no block is answered.
    Answer = false;
    int Rounds = 0;
    while (State->Out.Running && Rounds < 10) {
        PlayBlock();
        ++Rounds;
    }
    EXPECT_FALSE(State->Out.Running);
    EXPECT_LE(Rounds, 4);
    Answer = true;
    // Catch-up: blocks answered late, several captures per played block.
    for (int i = 0; i < 3; ++i) CaptureBlock();
    EXPECT_TRUE(State->Out.Running);
    EXPECT_EQ(Steady(16), NormalLag);
}

TEST_F(SoundCardRecovery, ABurstOfCapturesThatNeverLapsKeepsPlaying) {
    Begin();
    // Up to seven blocks waiting is still a healthy ring.
    for (int i = 0; i < 3; ++i) CaptureBlock();
    PlayBlock();
    EXPECT_TRUE(State->Out.Running);
    EXPECT_EQ(State->Out.Starts, 1);
}

// ---- The built-in devices, in real time ----------------------------------------------------

// The judge of played tones: what a ring that ran dry, a block lost or a block played twice
// leaves in the audio is found where it is, and a tone slightly off frequency is no break.
TEST(PlayedToneBreaks, FindsSilenceAndMissingOrRepeatedBlocks) {
    constexpr int Rate = 48000;
    auto Tone = [](double Hz, size_t Count) {
        std::vector<float> X(Count);
        for (size_t n = 0; n < Count; ++n) X[n] = float(std::lrint(8000 * std::sin(2 * std::numbers::pi * Hz * double(n) / Rate)));
        return X;
    };
    struct Case {
        const char* Name;
        std::vector<float> Played;
        std::vector<testsupport::ToneBreak> Want;  // At and Silent; Length at least 1
    };
    const std::vector<float> Clean = Tone(1000, 6 * Frames);
    std::vector<float> Lost = Clean, Twice = Clean, Dry = Clean;
    Lost.erase(Lost.begin() + 2 * Frames, Lost.begin() + 3 * Frames);
    Twice.insert(Twice.begin() + 3 * Frames, Clean.begin() + 2 * Frames, Clean.begin() + 3 * Frames);
    std::fill(Dry.begin() + 2 * Frames, Dry.begin() + 3 * Frames, 0.0f);
    const Case Cases[] = {
        {"unbroken", Clean, {}},
        {"5 Hz off", Tone(1005, 6 * Frames), {}},
        {"a block lost", Lost, {{2 * Frames, 1, false}}},
        {"a block played twice", Twice, {{3 * Frames, 1, false}}},
        {"a block of silence", Dry, {{2 * Frames, Frames, true}}},
    };
    for (const Case& C : Cases) {
        const auto Got = testsupport::ToneBreaks(C.Played, Rate, 1000);
        ASSERT_EQ(Got.size(), C.Want.size()) << C.Name;
        for (size_t i = 0; i < Got.size(); ++i) {
            EXPECT_EQ(Got[i].Silent, C.Want[i].Silent) << C.Name;
            // A silence is found from the first quiet sample of the tone's last crossing.
            EXPECT_NEAR(double(Got[i].At), double(C.Want[i].At), C.Want[i].Silent ? 3.0 : 1.0) << C.Name;
            EXPECT_NEAR(double(Got[i].Length), double(C.Want[i].Length), C.Want[i].Silent ? 6.0 : 2.0) << C.Name;
        }
    }
    const auto Dry2 = testsupport::ToneBreaks(Dry, Rate, 1000);
    ASSERT_EQ(Dry2.size(), 1u);
    EXPECT_NEAR(double(testsupport::LongestUnbroken(Dry.size(), Dry2).second), 3.0 * Frames, 6.0) << "the tone after the silence";
}

TEST(SoundCardBuiltin, FileVariablesPickTheFileDevicesAndTheAudioGoesRoundTrip) {
    testsupport::TempDir Dir("orvik-soundcard");
    // Stereo tone file: 1000 Hz left, 3000 Hz right.
    constexpr int Rate = 48000;
    std::vector<int16_t> Samples(static_cast<size_t>(Rate) * 2);
    for (size_t n = 0; n < Samples.size() / 2; ++n) {
        const double t = double(n) / Rate;
        Samples[2 * n] = int16_t(std::lrint(8000 * std::sin(2 * std::numbers::pi * 1000 * t)));
        Samples[2 * n + 1] = int16_t(std::lrint(8000 * std::sin(2 * std::numbers::pi * 3000 * t)));
    }
    {
        plat::WavRecorder Rec;
        std::string Error;
        ASSERT_TRUE(Rec.Open(Dir / "in.wav", {Rate, 2}, Error)) << Error;
        ASSERT_TRUE(Rec.Write(Samples));
        ASSERT_TRUE(Rec.Close());
    }

    // A busy machine may hold the playing up long enough for the ring to run dry, which
    // rightly breaks the played tone; such a run is made again, and its breaks are judged only
    // when no hold-up explains them.
    for (int Attempt = 1;; ++Attempt) {
        soundtest::ProgramSound Program(std::make_unique<plat::SoundSystem>(nullptr));
        testsupport::ScopedEnv In("ORVIKSDR_CAPTURE_FILE", (Dir / "in.wav").string());
        testsupport::ScopedEnv Out("ORVIKSDR_PLAYBACK_FILE", (Dir / "out.wav").string());
        OrvikDX8& Card = *Program.Card;
        int Blocks = 0;
        double Left1000 = 0, Left3000 = 0;
        Card.DataReady = [&](SampleBlock& C1, SampleBlock& C2, int32_t N) {
            if (++Blocks == 2) {
                std::vector<float> L(C1.begin(), C1.begin() + N);
                Left1000 = testsupport::PowerDbAt(L, Rate, 1000);
                Left3000 = testsupport::PowerDbAt(L, Rate, 3000);
            }
            Card.Output(C2, C1, N);  // channels swapped on the way out
        };
        ASSERT_TRUE(Card.StartSound());
        // Twelve blocks played, however long a busy machine takes for them.
        ASSERT_TRUE(PumpUntil([&] { return Card.Health().BlocksPlayed >= 12; }, 30000))
            << "blocks played: " << Card.Health().BlocksPlayed << ", captured: " << Blocks;
        const OrvikDX8::PlaybackHealth Health = Card.Health();
        Card.StopSound();
        Card.ReleaseDevices();
        EXPECT_TRUE(Program.Boxes.empty());
        EXPECT_GT(Left1000 - Left3000, 60.0);

        plat::WavLoopSource Played;
        std::string Error;
        ASSERT_TRUE(Played.Open(Dir / "out.wav", Error)) << Error;
        ASSERT_EQ(Played.FileChannels(), 2);
        // The recording starts with the buffer's first round of silence, then the swapped
        // channels follow; where they begin depends on how busy the machine was, so every
        // block is looked at.
        ASSERT_GE(Played.FileFrames(), size_t(12 * Frames));
        std::vector<int16_t> All(Played.FileFrames() * 2);
        Played.Fill(All, 2);
        int Swapped = 0, Unswapped = 0;
        for (size_t b = 0; (b + 1) * Frames <= Played.FileFrames(); ++b) {
            std::vector<float> L, R;
            for (size_t f = b * Frames; f < (b + 1) * Frames; ++f) {
                L.push_back(All[2 * f]);
                R.push_back(All[2 * f + 1]);
            }
            const double L1000 = testsupport::PowerDbAt(L, Rate, 1000), L3000 = testsupport::PowerDbAt(L, Rate, 3000);
            const double R1000 = testsupport::PowerDbAt(R, Rate, 1000), R3000 = testsupport::PowerDbAt(R, Rate, 3000);
            if (L3000 - L1000 > 40 && R1000 - R3000 > 40) ++Swapped;
            if ((L1000 > 0 && L1000 > L3000) || (R3000 > 0 && R3000 > R1000)) ++Unswapped;
            if (b < 4) {
                EXPECT_LT(std::max(L1000, L3000), -100) << "block " << b << " of the first round";
            }
        }
        EXPECT_GE(Swapped, 2);
        EXPECT_EQ(Unswapped, 0);

        // From the first sound on, the right channel's 1000 Hz tone runs on unbroken.
        std::vector<float> Right;
        for (size_t f = 0; f < Played.FileFrames(); ++f)
            if (!Right.empty() || All[2 * f + 1] != 0) Right.push_back(All[2 * f + 1]);
        const std::vector<testsupport::ToneBreak> Breaks = testsupport::ToneBreaks(Right, Rate, 1000);
        // Playing is due every 42.7 ms; a block's time later is a hold-up of the machine.
        const bool HeldUp = Health.RingResets > 0 || Health.LongestGapSeconds > 2.0 * Frames / Rate;
        if (!Breaks.empty() && HeldUp) {
            if (Attempt < 3) continue;
            std::printf("held up in every run (longest %.0f ms between blocks, %lld ring resets); the breaks are not judged\n",
                        1000.0 * Health.LongestGapSeconds, static_cast<long long>(Health.RingResets));
            break;
        }
        std::string Where;
        for (const testsupport::ToneBreak& B : Breaks)
            Where += std::string("\n  ") + (B.Silent ? "silence" : "a piece missing or repeated") + " at frame " +
                     std::to_string(B.At) + ", " + std::to_string(B.Length) + " frames";
        EXPECT_TRUE(Breaks.empty()) << "the played tone breaks off with no hold-up (longest "
                                    << 1000.0 * Health.LongestGapSeconds << " ms between blocks):" << Where;
        break;
    }
}

}  // namespace
