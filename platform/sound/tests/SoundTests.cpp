/*
 * Exercises the sound layer through its public calls: volume conversion, device lists and index
 * choice, the signal generator, the pacer and the file and null devices. Most stream tests open a
 * buffer by device id, start it, run the Qt event loop until enough block notifications have come,
 * stop it, and then check block order and samples. The handlers write into locals of the test, so
 * the event loop has to run for anything to arrive. The paced device test instead takes a backend
 * directly and receives frames on the device's own thread, so it shares state under a mutex and
 * atomics. Environment variables choose the files for capture and playback and are set for one
 * scope at a time.
 */
#include "platform/sound/BuiltinDevices.h"
#include "platform/sound/Sound.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Signal.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>
#include <atomic>
#include <mutex>
#include <sys/stat.h>

namespace {

using namespace plat;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// Runs the GUI thread's event loop until Done() or the time is up.
template <typename Pred>
bool PumpUntil(Pred Done, int TimeoutMs = 5000) {
    // The limit is fixed once on the steady clock, so a change of the system time can't stretch or
    // shorten it. Done() is asked again before the time is checked, so a condition met during the
    // last pause still counts as success.
    const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > End) return false;
        QCoreApplication::processEvents();
        // The pause keeps the wait from using a whole core, at the cost of up to about a
        // millisecond more before a notification is handled.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Samples are interleaved when Channels is 2. An ASSERT that fails here leaves only this helper:
// the calling test is marked as failed but runs on, perhaps with an incomplete file.
void WriteWav(const std::filesystem::path& File, int Channels, int Rate, const std::vector<int16_t>& Samples) {
    std::string Error;
    WavRecorder Rec;
    ASSERT_TRUE(Rec.Open(File, {Rate, Channels}, Error)) << Error;
    ASSERT_TRUE(Rec.Write(Samples));
    ASSERT_TRUE(Rec.Close());
}

// ---- volume ----

TEST(SoundVolume, HundredthsOfDbToGain) {
    struct Case { int32_t Volume; double Gain; };
    // Volumes above 0 give gain 1 and don't amplify. Below that the gain is 10^(Volume/2000), so
    // -600 is -6 dB, or 0.501. The scale ends in a step: -9999 still gives about 1e-5, while
    // -10000 and anything lower must be exactly silent.
    const Case Cases[] = {
        {5000, 1.0}, {0, 1.0}, {-1, 0.99884937}, {-600, 0.50118723}, {-2000, 0.1},
        {-6000, 0.001}, {-9999, 1.0011518e-5}, {-10000, 0.0}, {-40000, 0.0},
    };
    for (const Case& C : Cases)
        EXPECT_NEAR(VolumeToGain(C.Volume), C.Gain, C.Gain * 1e-6 + 1e-12) << C.Volume;
}

// ---- enumeration ----

class FakeCards final : public SoundBackend {
public:
    // The capture and playback lists differ in length, so an index taken from the wrong list shows
    // up in the tests. Both open calls refuse with an error text, which lets a test see how a
    // refusal by the backend is passed on.
    std::vector<SoundDevice> CaptureDevices() override { return {{"Card A in", "fake:a"}, {"Card B in", "fake:b"}}; }
    std::vector<SoundDevice> PlaybackDevices() override { return {{"Card A out", "fake:a"}}; }
    std::unique_ptr<StreamDriver> OpenCapture(const std::string&, const SoundFormat&, int32_t, CaptureSink&,
                                              std::string& Error) override {
        Error = "fake";
        return nullptr;
    }
    std::unique_ptr<StreamDriver> OpenPlayback(const std::string&, const SoundFormat&, int32_t, PlaybackSource&,
                                               std::string& Error) override {
        Error = "fake";
        return nullptr;
    }
};

std::vector<std::string> Descriptions(const std::vector<SoundDevice>& L) {
    std::vector<std::string> Out;
    for (const auto& D : L) Out.push_back(D.Description);
    return Out;
}

TEST(SoundDevices, RealCardsComeFirstThenTheBuiltInOnes) {
    SoundSystem Sys(std::make_unique<FakeCards>());
    EXPECT_EQ(Descriptions(Sys.CaptureDevices()),
              (std::vector<std::string>{"Card A in", "Card B in", "Signal generator", "File"}));
    EXPECT_EQ(Descriptions(Sys.PlaybackDevices()), (std::vector<std::string>{"Card A out", "Null", "WAV file"}));
    // The index checks need both variables out of the way, because a file variable overrides the
    // stored index. Indexes count from 1, so 2 is "Card B in".
    ScopedEnv NoCap("ORVIKSDR_CAPTURE_FILE", std::nullopt), NoPlay("ORVIKSDR_PLAYBACK_FILE", std::nullopt);
    EXPECT_EQ(Sys.CaptureIndexFor(2), 2);
    EXPECT_EQ(Sys.PlaybackIndexFor(1), 1);
}

TEST(SoundDevices, WithoutCardsDeviceOneIsTheGeneratorAndNull) {
    SoundSystem Sys(nullptr);
    // The sizes are asserted first, since the checks below index element 0 and would read past an
    // empty list.
    ASSERT_EQ(Sys.CaptureDevices().size(), 2u);
    ASSERT_EQ(Sys.PlaybackDevices().size(), 2u);
    EXPECT_EQ(Sys.CaptureDevices()[0].Description, "Signal generator");
    EXPECT_EQ(Sys.PlaybackDevices()[0].Description, "Null");
}

TEST(SoundDevices, FileVariablesSelectTheFileDevicesWhateverIsStored) {
    SoundSystem Sys(std::make_unique<FakeCards>());
    ScopedEnv Cap("ORVIKSDR_CAPTURE_FILE", "/tmp/in.wav"), Play("ORVIKSDR_PLAYBACK_FILE", "/tmp/out.wav");
    // The stored index 1 loses to the variable. "File" is fourth, behind two cards and the
    // generator, and "WAV file" is third, behind one card and "Null".
    EXPECT_EQ(Sys.CaptureIndexFor(1), 4);
    EXPECT_EQ(Sys.PlaybackIndexFor(1), 3);
}

TEST(SoundDevices, OpenFailuresAreReported) {
    SoundSystem Sys(std::make_unique<FakeCards>());
    ScopedEnv NoCap("ORVIKSDR_CAPTURE_FILE", std::nullopt), NoPlay("ORVIKSDR_PLAYBACK_FILE", std::nullopt);
    struct Case { std::string Id; SoundFormat Format; int32_t Frames, Blocks; };
    // Each row breaks one thing: an unknown id, three channels, a rate the generator doesn't
    // offer, no frames per block, no blocks, a file device with no file named, and a card whose
    // backend refuses. A failed open must give both a null buffer and an error text.
    const Case Cases[] = {
        {"no:such", {48000, 2}, 256, 4},         {GeneratorDeviceId, {48000, 3}, 256, 4},
        {GeneratorDeviceId, {44100, 2}, 256, 4}, {GeneratorDeviceId, {48000, 2}, 0, 4},
        {GeneratorDeviceId, {48000, 2}, 256, 0}, {FileDeviceId, {48000, 2}, 256, 4},
        {"fake:b", {48000, 2}, 256, 4},
    };
    for (const Case& C : Cases) {
        std::string Error;
        EXPECT_EQ(Sys.OpenCapture(C.Id, C.Format, C.Frames, C.Blocks, {}, Error), nullptr) << C.Id;
        EXPECT_FALSE(Error.empty()) << C.Id;
    }
    std::string Error;
    EXPECT_EQ(Sys.OpenPlayback(WavDeviceId, {48000, 2}, 256, 4, {}, Error), nullptr);
    EXPECT_FALSE(Error.empty());
}

// ---- signal generator ----

struct Line { double Hz, Amplitude; };

// Works out the spectral lines from the same table the generator plays, so a change to the band
// changes the expectation with it. The amplitudes are in sample units, and the test turns them
// into dB with 20 log10.
std::vector<Line> ExpectedLines() {
    std::vector<Line> L;
    for (const GeneratorSignal& S : GeneratorBand) {
        switch (S.Type) {
        case GeneratorSignal::Kind::AM:
            L.push_back({double(S.OffsetHz), S.Amplitude});
            // A carrier of amplitude A modulated to depth m has two sidebands of A * m / 2. With A
            // = 1000 and m = 0.5, each is 250.
            L.push_back({double(S.OffsetHz + S.ToneHz), S.Amplitude * S.Depth / 2});
            L.push_back({double(S.OffsetHz - S.ToneHz), S.Amplitude * S.Depth / 2});
            break;
        // Single sideband leaves one line and no carrier: the tone sits above the offset for USB
        // and below it for LSB.
        case GeneratorSignal::Kind::USB: L.push_back({double(S.OffsetHz + S.ToneHz), S.Amplitude}); break;
        case GeneratorSignal::Kind::LSB: L.push_back({double(S.OffsetHz - S.ToneHz), S.Amplitude}); break;
        case GeneratorSignal::Kind::FM: {
            // Bessel lines of a sinusoidally modulated carrier, index deviation / tone.
            const double Beta = S.Depth / S.ToneHz;
            // Only the carrier and the first two lines above it are listed, because the lines
            // below have the same magnitudes. Bessel values can be negative, hence abs: the test
            // compares power, not phase.
            for (int k = 0; k <= 2; ++k)
                L.push_back({double(S.OffsetHz + k * S.ToneHz), S.Amplitude * std::abs(std::cyl_bessel_j(double(k), Beta))});
            break;
        }
        }
    }
    return L;
}

TEST(SignalGenerator, BandHoldsItsCarriersAtTheirOffsets) {
    SignalGenerator Gen;
    // 48000 frames are one second at this rate, so a tone at a whole number of hertz completes
    // whole cycles and its power doesn't leak into other frequencies.
    std::vector<int16_t> Frames(2 * 48000);
    Gen.Fill(Frames, 2);
    std::vector<float> I(48000), Q(48000);
    for (size_t n = 0; n < I.size(); ++n) {
        Q[n] = Frames[2 * n];      // left
        I[n] = Frames[2 * n + 1];  // right
    }
    // Within 0.3 dB: 16-bit rounding and the light noise are over 40 dB down at every line.
    for (const Line& L : ExpectedLines())
        EXPECT_NEAR(testsupport::PowerDbAtIQ(I, Q, 48000, L.Hz), 20 * std::log10(L.Amplitude), 0.3) << L.Hz;
    // The mirror of a carrier is empty: I and Q are on the documented channels. Mirrors
    // inside the FM signal's band (its Bessel lines reach some kHz out) say nothing.
    double FmHz = 0;
    for (const GeneratorSignal& S : GeneratorBand)
        if (S.Type == GeneratorSignal::Kind::FM) FmHz = S.OffsetHz;
    int Mirrors = 0;
    for (const GeneratorSignal& S : GeneratorBand) {
        // Only AM has a strong line exactly at its offset, so only AM can be tested by its mirror.
        // For example, with FM at 10000 Hz, an AM carrier at -12000 Hz is skipped, as its mirror
        // at 12000 Hz is just 2000 Hz from the FM centre.
        if (S.Type != GeneratorSignal::Kind::AM || std::abs(-S.OffsetHz - FmHz) < 5000) continue;
        ++Mirrors;
        EXPECT_LT(testsupport::PowerDbAtIQ(I, Q, 48000, -S.OffsetHz), 20 * std::log10(S.Amplitude) - 50) << S.OffsetHz;
    }
    // Without this count, a band whose mirrors were all skipped would pass with nothing checked.
    EXPECT_GE(Mirrors, 2);
    // The noise stays light: far below the carriers.
    const double NoiseDb = testsupport::PowerDbAtIQ(I, Q, 48000, -21000);
    EXPECT_LT(NoiseDb, 10.0);
}

TEST(SignalGenerator, MonoGivesTheIChannel) {
    // Two fresh generators are needed: filling twice from one would compare different stretches of
    // the signal. The exact match also means the noise has to repeat from one generator to the
    // next.
    SignalGenerator Stereo, Mono;
    std::vector<int16_t> S(2 * 1000), M(1000);
    Stereo.Fill(S, 2);
    Mono.Fill(M, 1);
    for (size_t n = 0; n < M.size(); ++n) ASSERT_EQ(M[n], S[2 * n + 1]) << n;
}

// ---- pacing ----

TEST(Pacer, DeliversExactlyTheRateWithoutDrift) {
    Pacer P(44100);
    const int64_t T0 = 123'456'789;
    P.Start(T0);
    // Start sets the zero point, so no frames are due at that same instant.
    EXPECT_EQ(P.Take(T0), 0);
    int64_t Total = 0;
    // 1000 ticks of 7 ms: fractional frames carry over from tick to tick.
    for (int i = 1; i <= 1000; ++i) Total += P.Take(T0 + i * 7'000'000LL);
    // One tick is 308.7 frames. Dropping the fraction each time would end at 308000; carrying it
    // gives 308700.
    EXPECT_EQ(Total, 308700);
    EXPECT_EQ(P.Take(T0 + 7'000'000'000LL), 0);  // a clock that stands still gives nothing
    // The whole gap comes back in one call, 158,451,300 frames. The pacer sets no cap of its own,
    // so limiting the catch-up after a hold-up is left to its user.
    EXPECT_EQ(P.Take(T0 + 3600LL * 1'000'000'000LL), 3600LL * 44100 - 308700);  // an hour on
}

// A built-in device's thread over the real monotonic clock, counting its sleeps, with one
// hold-up of 1 s injected after 2 s.
TEST(PacedDevice, WakesOncePerBlockDeliversInOrderAndSkipsAfterAHoldUp) {
    // The device's thread pushes frames while the test's thread reads the counts, so M guards
    // every member that both use.
    struct Recorder final : CaptureSink {
        std::mutex M;
        std::vector<int16_t> Samples;
        std::vector<int64_t> BlocksPerWake;  // blocks completed between two sleeps
        int64_t Frames = 0, FramesAtWake = 0;
        void PushFrames(const int16_t* In, size_t N) override {
            std::lock_guard L(M);
            // N counts frames, and the stream is stereo, so there are 2 * N samples to copy.
            Samples.insert(Samples.end(), In, In + 2 * N);
            Frames += static_cast<int64_t>(N);
        }
    } Sink;
    const PacingClock Steady = SteadyPacingClock();
    std::atomic<int64_t> Sleeps{0};
    std::atomic<bool> HeldUp{false};
    std::atomic<int64_t> FarthestAhead{0};  // ns from a sleep's start to the deadline it sleeps to
    const int64_t T0 = Steady.Now();
    // Time passes through unchanged and only the sleeps are watched. The device therefore runs in
    // real time, and the lambda sees how far ahead each sleep reaches and what was delivered since
    // the one before.
    PacingClock Counting{Steady.Now, [&](int64_t Deadline) {
                             {
                                 std::lock_guard L(Sink.M);
                                 Sink.BlocksPerWake.push_back((Sink.Frames - Sink.FramesAtWake) / 2048);
                                 Sink.FramesAtWake = Sink.Frames;
                             }
                             if (Deadline - Steady.Now() > FarthestAhead) FarthestAhead = Deadline - Steady.Now();
                             ++Sleeps;
                             // The hold-up happens once, guarded by HeldUp. It goes straight to
                             // the real clock, so it isn't counted as a sleep of the device. A
                             // block lasts about 43 ms, so the device's own deadline is long past
                             // when the second is over.
                             if (!HeldUp && Steady.Now() - T0 > 2'000'000'000) {
                                 HeldUp = true;
                                 Steady.SleepUntil(Steady.Now() + 1'000'000'000);
                             }
                             Steady.SleepUntil(Deadline);
                         }};
    auto Backend = MakeBuiltinBackend(Counting);
    std::string Error;
    auto Device = Backend->OpenCapture(GeneratorDeviceId, {48000, 2}, 2048, Sink, Error);
    ASSERT_TRUE(Device) << Error;
    const auto Accounted = [&] {
        std::lock_guard L(Sink.M);
        return Sink.Frames / 2048 + Device->LostBlocks();
    };
    // 2048 frames at 48000 per second come to 42,666,666 ns after the integer division.
    const int64_t BlockNs = 2048 * int64_t{1'000'000'000} / 48000;  // rounded down, by a third of a ns
    ASSERT_TRUE(Device->Start());
    // Taken after Start returns, while T0 is from before it. Due uses the later time and a
    // slightly long block, so it can't overcount; DueAtStop uses the earlier time and the short
    // block, so it can't undercount. The true number lies between them. Five seconds make Due 117.
    const int64_t Started = Steady.Now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    // Blocks due by now; a thread woken late on a busy machine may still owe some of them.
    const int64_t Due = (Steady.Now() - Started) / (BlockNs + 1);
    // Gives a late thread up to about 30 s more, and ends as soon as the blocks due are accounted
    // for.
    for (int i = 0; i < 3000 && Accounted() < Due; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The device is stopped before the mutex is taken below. Its thread needs the same mutex to
    // push frames, so a stop that waits for the thread while the test held the mutex could not
    // finish.
    Device->Stop();
    const int64_t DueAtStop = (Steady.Now() - T0) / BlockNs;

    std::lock_guard L(Sink.M);
    const int64_t Blocks = Sink.Frames / 2048;
    // Every block due was either delivered or counted lost; about 23 fell in the hold-up.
    EXPECT_GE(Blocks + Device->LostBlocks(), Due);
    EXPECT_LE(Blocks + Device->LostBlocks(), DueAtStop + 1);
    // One second holds 23.4 blocks. The bound is lower because the device may make good a few of
    // them on waking.
    EXPECT_GE(Device->LostBlocks(), 18);
    // One wake-up per block: never a sleep past the next block's deadline, never a spare wake-up.
    // (A wake-up that came late makes good a block or two, so fewer sleeps than blocks is fine.)
    EXPECT_LE(FarthestAhead.load(), BlockNs + 1);
    EXPECT_LE(Sleeps.load(), Blocks + 2);
    EXPECT_EQ(Sink.Frames % 2048, 0);
    // No burst after the hold-up of 23 blocks: at most the few a late wake-up may make good.
    for (size_t i = 1; i < Sink.BlocksPerWake.size(); ++i)
        EXPECT_LE(Sink.BlocksPerWake[i], PacedCatchUpBlocks) << "wake-up " << i;
    // What came is the generator's signal in order, with nothing skipped inside it.
    SignalGenerator Same;
    std::vector<int16_t> Expected(Sink.Samples.size());
    Same.Fill(Expected, 2);
    EXPECT_TRUE(Expected == Sink.Samples);
}

// ---- File capture ----

TEST(WavLoopSource, LoopsAndSpreadsMonoToBothChannels) {
    TempDir Dir;
    std::vector<int16_t> Mono{10, 20, 30};
    WriteWav(Dir / "m.wav", 1, 8000, Mono);
    WavLoopSource Src;
    std::string Error;
    ASSERT_TRUE(Src.Open(Dir / "m.wav", Error)) << Error;
    // Seven frames out of a three-frame file make two whole rounds and one frame of the third, so
    // the end of the output falls in the middle of the loop.
    std::vector<int16_t> Out(2 * 7);
    Src.Fill(Out, 2);
    EXPECT_EQ(Out, (std::vector<int16_t>{10, 10, 20, 20, 30, 30, 10, 10, 20, 20, 30, 30, 10, 10}));
}

TEST(WavLoopSource, RefusesWhatItCannotPlay) {
    TempDir Dir;
    testsupport::WriteFile(Dir / "text.wav", "not a wave file at all");
    // This file has a proper header but no frames. It must be refused, as a loop over nothing
    // could not fill a buffer.
    WriteWav(Dir / "empty.wav", 2, 48000, {});
    for (const char* Name : {"text.wav", "empty.wav", "absent.wav"}) {
        WavLoopSource Src;
        std::string Error;
        EXPECT_FALSE(Src.Open(Dir / Name, Error)) << Name;
        EXPECT_FALSE(Error.empty()) << Name;
    }
}

// Chunks in any order, odd-sized chunks padded, and files too long to read whole: the source
// reads as it plays, so its memory stays the read-ahead whatever the file's length.
TEST(WavLoopSource, WalksTheChunksInAnyOrderAndStreamsTheData) {
    TempDir Dir;
    auto Le16 = [](uint16_t V) { return std::string{char(V & 0xFF), char(V >> 8)}; };
    auto Le32 = [&](uint32_t V) { return Le16(uint16_t(V & 0xFFFF)) + Le16(uint16_t(V >> 16)); };
    // The fields are the chunk size 16, format 1 (PCM), one channel, the sample rate, the byte
    // rate 48000 * 2, two bytes per frame and 16 bits per sample.
    const std::string Fmt = "fmt " + Le32(16) + Le16(1) + Le16(1) + Le32(48000) + Le32(96000) + Le16(2) + Le16(16);
    const std::string Data = "data" + Le32(6) + Le16(7) + Le16(8) + Le16(9);
    // The length says 3, but the chunk takes 4 bytes after its header. A reader that ignored the
    // padding byte would look for the next chunk one byte too early and miss "fmt ".
    const std::string Odd = "LIST" + Le32(3) + "abc" + std::string(1, '\0');
    // The data comes before the format, so the source has to note where the samples are and go on
    // walking before it can interpret them.
    const std::string Body = "WAVE" + Data + Odd + Fmt;
    testsupport::WriteFile(Dir / "late-fmt.wav", "RIFF" + Le32(uint32_t(Body.size())) + Body);
    WavLoopSource Src;
    std::string Error;
    ASSERT_TRUE(Src.Open(Dir / "late-fmt.wav", Error)) << Error;
    EXPECT_EQ(Src.FileSampleRate(), 48000u);
    // One sample more than the file holds, so the last must be the first again.
    std::vector<int16_t> Out(4);
    Src.Fill(Out, 1);
    EXPECT_EQ(Out, (std::vector<int16_t>{7, 8, 9, 7}));

    // A long mono ramp: read across many read-ahead refills and round the loop.
    std::vector<int16_t> Ramp(100'000);
    // The length is not a multiple of 30000, so the value drops from 9999 to 0 at the loop's seam
    // and a seam in the wrong place shows. 250,000 samples go round two and a half times.
    for (size_t i = 0; i < Ramp.size(); ++i) Ramp[i] = int16_t(i % 30000);
    WriteWav(Dir / "ramp.wav", 1, 48000, Ramp);
    WavLoopSource Long;
    ASSERT_TRUE(Long.Open(Dir / "ramp.wav", Error)) << Error;
    std::vector<int16_t> All(250'000);
    Long.Fill(All, 1);
    for (size_t i = 0; i < All.size(); ++i) ASSERT_EQ(All[i], Ramp[i % Ramp.size()]) << i;
}

TEST(WavLoopSource, RefusesWhatIsNotARegularFileAndNamesIt) {
    TempDir Dir;
    std::filesystem::create_directory(Dir / "d.wav");
    // A FIFO with no writer makes an ordinary open for reading wait without end, and /dev/zero
    // below has no end to read to. Both have to be recognised by their type, not by trying to read
    // them.
    ASSERT_EQ(::mkfifo((Dir / "f.wav").c_str(), 0600), 0);
    for (const std::filesystem::path& P : {Dir / "d.wav", Dir / "f.wav", std::filesystem::path("/dev/zero")}) {
        WavLoopSource Src;
        std::string Error;
        const auto T0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(Src.Open(P, Error)) << P;
        EXPECT_LT(std::chrono::steady_clock::now() - T0, std::chrono::seconds(2)) << P;  // a FIFO never blocks
        // rfind with position 0 matches only at the very start, so the message has to begin with
        // the path.
        EXPECT_EQ(Error.rfind(P.string() + ": ", 0), 0u) << Error;
    }
}

TEST(WavRecorder, AFailedWriteStopsWritingAndSaysWhy) {
    WavRecorder Rec;
    std::string Error;
    // On Linux /dev/full opens normally and answers writes with "no space left". Open therefore
    // has to succeed here, and the failure has to come out of Write.
    ASSERT_TRUE(Rec.Open("/dev/full", {48000, 2}, Error)) << Error;
    const std::vector<int16_t> Block(4096, 5);
    EXPECT_FALSE(Rec.Write(Block));
    EXPECT_TRUE(Rec.Failed());
    EXPECT_NE(Rec.FailureText().find("/dev/full: cannot write: "), std::string::npos) << Rec.FailureText();
    EXPECT_FALSE(Rec.Write(Block));  // no retrying on every block
}

// A disk that fills up in the middle of a block: the file is cut back to the last whole write
// and its header says exactly that much, so it stays a valid WAV.
TEST(WavRecorder, AFileCutShortByAFullDiskStaysAValidWav) {
    TempDir Dir;
    const auto File = Dir / "rec.wav";
    WavRecorder Rec;
    std::string Error;
    ASSERT_TRUE(Rec.Open(File, {48000, 2}, Error)) << Error;
    // The process may not write past 100000 bytes: writes there fail as on a full disk.
    std::vector<int16_t> Block(4096);
    int Written = 0;
    {
        // The inner scope keeps the limit to the writes alone. A block is 8192 bytes, so twelve
        // and the 44-byte header make 98,348 bytes, and a thirteenth would need 106,540 and fails
        // part of the way through.
        const testsupport::FileSizeLimit Limit(100000);
        for (int i = 0; i < 20 && Rec.Write(Block); ++i) ++Written;
    }
    ASSERT_TRUE(Rec.Failed());
    EXPECT_NE(Rec.FailureText().find(File.string() + ": cannot write: "), std::string::npos) << Rec.FailureText();
    Rec.Close();
    // The part of the failed block that reached the disk must be gone: the size is the header plus
    // whole blocks only.
    EXPECT_EQ(std::filesystem::file_size(File), 44u + 8192u * static_cast<unsigned>(Written));
    WavLoopSource Back;
    ASSERT_TRUE(Back.Open(File, Error)) << Error;
    // Read back through the header, the length must agree with the size on disk: 8192 bytes are
    // 2048 stereo frames.
    EXPECT_EQ(Back.FileFrames(), 2048u * static_cast<unsigned>(Written));
}

TEST(FileCapture, LoopsTheFileBlockByBlockOnTheGuiThreadInRealTime) {
    TempDir Dir;
    // 700 stereo frames: right = frame number, left = its negative; not a whole number of blocks.
    std::vector<int16_t> Samples;
    for (int16_t f = 0; f < 700; ++f) Samples.insert(Samples.end(), {static_cast<int16_t>(-f), f});
    WriteWav(Dir / "iq.wav", 2, 48000, Samples);
    ScopedEnv Cap("ORVIKSDR_CAPTURE_FILE", (Dir / "iq.wav").string());

    SoundSystem Sys(nullptr);
    const int32_t Index = Sys.CaptureIndexFor(1);
    ASSERT_EQ(Sys.CaptureDevices()[static_cast<size_t>(Index - 1)].Id, FileDeviceId);

    // More blocks are wanted than the buffer holds, so the test also covers the return from block
    // 7 to block 0.
    constexpr int32_t BlockFrames = 480, Blocks = 8, Wanted = 10;  // 10 ms blocks
    // Declared ahead of the open call because the handler refers to it. The handler runs from the
    // event loop, by which time Buf has been assigned.
    std::unique_ptr<CaptureBuffer> Buf;
    std::vector<int16_t> Got, Block(2 * BlockFrames);
    std::vector<int32_t> Order;
    bool OnGui = true;
    std::string Error;
    Buf = Sys.OpenCapture(FileDeviceId, {48000, 2}, BlockFrames, Blocks,
                          [&](int32_t B) {
                              OnGui = OnGui && QThread::currentThread() == qApp->thread();
                              Order.push_back(B);
                              // The byte position the sound object reads: the block just completed.
                              EXPECT_TRUE(Buf->Read(B * Buf->BlockBytes(), Block));
                              Got.insert(Got.end(), Block.begin(), Block.end());
                          },
                          Error);
    ASSERT_NE(Buf, nullptr) << Error;
    EXPECT_EQ(Buf->BlockBytes(), 4 * BlockFrames);
    EXPECT_EQ(Buf->BufferBytes(), 4 * BlockFrames * Blocks);
    const auto T0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(Buf->Start());
    EXPECT_TRUE(Buf->IsCapturing());
    ASSERT_TRUE(PumpUntil([&] { return Order.size() >= Wanted; }));
    const auto Elapsed = std::chrono::steady_clock::now() - T0;
    Buf->Stop();
    EXPECT_FALSE(Buf->IsCapturing());
    // Ten 10 ms blocks cannot come before 100 ms of real time; 70 leaves room for the clock.
    EXPECT_GE(Elapsed, std::chrono::milliseconds(70));
    EXPECT_TRUE(OnGui);
    for (size_t i = 0; i < Wanted; ++i) EXPECT_EQ(Order[i], static_cast<int32_t>(i % Blocks));
    // 4800 frames go round the 700-frame file six times and 600 frames further. The first seam, at
    // frame 700, lies inside block 1, so a loop that restarted only at block boundaries would
    // fail.
    for (size_t f = 0; f < Wanted * BlockFrames; ++f) {
        ASSERT_EQ(Got[2 * f + 1], static_cast<int16_t>(f % 700)) << f;
        ASSERT_EQ(Got[2 * f], static_cast<int16_t>(-static_cast<int>(f % 700))) << f;
    }
    // Reads wrap at the buffer's end; odd and out-of-range positions are refused.
    std::vector<int16_t> Wrap(4), Tail(2), Head(2);
    EXPECT_TRUE(Buf->Read(Buf->BufferBytes() - 4, Wrap));
    EXPECT_TRUE(Buf->Read(Buf->BufferBytes() - 4, Tail));
    EXPECT_TRUE(Buf->Read(0, Head));
    EXPECT_EQ(Wrap, (std::vector<int16_t>{Tail[0], Tail[1], Head[0], Head[1]}));
    // One rule is broken at a time: an odd byte position, an even but negative one, the first
    // position past the end, and a length one sample greater than the buffer.
    EXPECT_FALSE(Buf->Read(1, Head));
    EXPECT_FALSE(Buf->Read(-2, Head));
    EXPECT_FALSE(Buf->Read(Buf->BufferBytes(), Head));
    std::vector<int16_t> TooLong(static_cast<size_t>(Buf->BufferBytes() / 2 + 1));
    EXPECT_FALSE(Buf->Read(0, TooLong));
}

TEST(GeneratorCapture, StoppingInsideTheHandlerEndsTheNotifications) {
    SoundSystem Sys(nullptr);
    std::unique_ptr<CaptureBuffer> Buf;
    int Calls = 0;
    std::string Error;
    Buf = Sys.OpenCapture(GeneratorDeviceId, {48000, 2}, 240, 4,
                          [&](int32_t) {
                              ++Calls;
                              Buf->Stop();
                          },
                          Error);
    ASSERT_NE(Buf, nullptr) << Error;
    ASSERT_TRUE(Buf->Start());
    ASSERT_TRUE(PumpUntil([&] { return Calls > 0; }));
    // The condition is never met, so this is a plain wait of 60 ms with the event loop running. A
    // block lasts 5 ms, so about twelve more would have been announced, and a notification already
    // queued when Stop was called would show too.
    PumpUntil([] { return false; }, 60);  // several more block periods
    EXPECT_EQ(Calls, 1);
    // It starts again from block 0.
    std::vector<int32_t> Order;
    // The new buffer is opened before the assignment destroys the old one, so for a moment both
    // exist. The old one is already stopped.
    Buf = Sys.OpenCapture(GeneratorDeviceId, {48000, 2}, 240, 4, [&](int32_t B) { Order.push_back(B); }, Error);
    ASSERT_TRUE(Buf->Start());
    ASSERT_TRUE(PumpUntil([&] { return Order.size() >= 2; }));
    Buf->Stop();
    EXPECT_EQ(Order[0], 0);
    EXPECT_EQ(Order[1], 1);
}

TEST(GeneratorCapture, ClosingInsideTheHandlerIsSafe) {
    SoundSystem Sys(nullptr);
    std::unique_ptr<CaptureBuffer> Buf;
    int Calls = 0;
    std::string Error;
    Buf = Sys.OpenCapture(GeneratorDeviceId, {48000, 1}, 240, 4,
                          [&](int32_t) {
                              // Counted before the reset, since destroying the buffer may destroy
                              // this handler and its captured references with it. Nothing captured
                              // may be used after the reset.
                              ++Calls;
                              Buf.reset();
                          },
                          Error);
    ASSERT_NE(Buf, nullptr) << Error;
    ASSERT_TRUE(Buf->Start());
    ASSERT_TRUE(PumpUntil([&] { return Calls > 0; }));
    PumpUntil([] { return false; }, 30);
    EXPECT_EQ(Calls, 1);
}

// ---- WAV file playback ----

struct WavData { int Channels = 0, Rate = 0, Bits = 0; std::vector<int16_t> Samples; bool Valid = false; };

WavData ReadWav(const std::filesystem::path& File) {
    WavData W;
    const std::string B = testsupport::ReadFile(File);
    // The bytes are copied rather than cast because the fields need not be aligned in the string.
    // The result is in the machine's byte order, so this expects a little-endian one, as WAV is.
    auto U32 = [&](size_t At) { uint32_t V; std::memcpy(&V, B.data() + At, 4); return V; };
    auto U16 = [&](size_t At) { uint16_t V; std::memcpy(&V, B.data() + At, 2); return V; };
    // The size comes first because the later checks read as far as byte 43. compare gives 0 for a
    // match, so any other value means a mismatch.
    if (B.size() < 44 || B.compare(0, 4, "RIFF") || B.compare(8, 8, "WAVEfmt ") || B.compare(36, 4, "data")) return W;
    // Both lengths must fit the file exactly: the outer one leaves out its own 8 bytes, the data
    // length the 44 of the header. This catches a header that wasn't brought up to date.
    if (U32(4) != B.size() - 8 || U32(40) != B.size() - 44 || U16(20) != 1) return W;
    W.Channels = U16(22);
    W.Rate = static_cast<int>(U32(24));
    W.Bits = U16(34);
    // For 16-bit stereo at 48000 Hz, a frame is 2 * 16 / 8 = 4 bytes and the byte rate is 192,000.
    if (U32(28) != U32(24) * U16(32) || U16(32) != W.Channels * W.Bits / 8) return W;
    W.Samples.resize((B.size() - 44) / 2);
    std::memcpy(W.Samples.data(), B.data() + 44, W.Samples.size() * 2);
    W.Valid = true;
    return W;
}

TEST(WavPlayback, RecordsExactlyWhatIsPlayedOnTheGuiThreadsRefills) {
    TempDir Dir;
    ScopedEnv Play("ORVIKSDR_PLAYBACK_FILE", (Dir / "out.wav").string());
    SoundSystem Sys(nullptr);
    const int32_t Index = Sys.PlaybackIndexFor(1);
    ASSERT_EQ(Sys.PlaybackDevices()[static_cast<size_t>(Index - 1)].Id, WavDeviceId);

    constexpr int32_t BlockFrames = 960, Blocks = 8, Wanted = 12;  // 20 ms blocks
    constexpr size_t BlockSamples = 2 * BlockFrames;
    int16_t Next = 0;  // a running count, so a lost, repeated or reordered block shows
    auto MakeBlock = [&] {
        std::vector<int16_t> B(BlockSamples);
        // The count runs from 1 to 30000 and starts again at 1. It leaves out 0, so silence put in
        // place of a missing block can't pass for data.
        for (int16_t& S : B) S = Next = static_cast<int16_t>(Next % 30000 + 1);
        return B;
    };
    std::unique_ptr<PlaybackBuffer> Buf;
    std::vector<int32_t> Order;
    bool OnGui = true;
    std::string Error;
    Buf = Sys.OpenPlayback(WavDeviceId, {48000, 2}, BlockFrames, Blocks,
                           [&](int32_t B) {
                               OnGui = OnGui && QThread::currentThread() == qApp->thread();
                               Order.push_back(B);
                               EXPECT_TRUE(Buf->Write(B * Buf->BlockBytes(), MakeBlock()));
                           },
                           Error);
    ASSERT_NE(Buf, nullptr) << Error;
    // The whole ring is filled before the start, so the first round plays written data and each
    // later block is a refill by the handler. This gives the GUI thread 160 ms of slack.
    for (int32_t B = 0; B < Blocks; ++B) ASSERT_TRUE(Buf->Write(B * Buf->BlockBytes(), MakeBlock()));
    ASSERT_TRUE(Buf->Start());
    ASSERT_TRUE(PumpUntil([&] { return Order.size() >= Wanted; }));
    Buf->Stop();
    EXPECT_FALSE(Buf->IsPlaying());
    EXPECT_TRUE(OnGui);
    for (size_t i = 0; i < Wanted; ++i) EXPECT_EQ(Order[i], static_cast<int32_t>(i % Blocks));

    const WavData W = ReadWav(Dir / "out.wav");  // valid once stopped, before it is closed
    ASSERT_TRUE(W.Valid);
    EXPECT_EQ(W.Channels, 2);
    EXPECT_EQ(W.Rate, 48000);
    EXPECT_EQ(W.Bits, 16);
    // The device may have recorded more blocks than the handler was told of before the stop, so
    // the length is a lower bound and the loop below checks all of the file.
    ASSERT_GE(W.Samples.size(), Wanted * BlockSamples);
    ASSERT_EQ(W.Samples.size() % 2, 0u);
    EXPECT_EQ(Buf->Underruns(), 0);
    int16_t Expect = 1;
    for (size_t i = 0; i < W.Samples.size(); ++i) {
        ASSERT_EQ(W.Samples[i], Expect) << i;
        Expect = static_cast<int16_t>(Expect % 30000 + 1);
    }
}

TEST(WavPlayback, VolumeScalesWhatIsPlayed) {
    TempDir Dir;
    ScopedEnv Play("ORVIKSDR_PLAYBACK_FILE", (Dir / "v.wav").string());
    SoundSystem Sys(nullptr);
    struct Case { int32_t Volume; int16_t Expect; };
    for (const Case C : {Case{0, 10000}, Case{-600, 5012}, Case{-10000, 0}, Case{3000, 10000}}) {
        std::string Error;
        int Calls = 0;
        // Each case opens the same path again, so the file read back must hold only this round.
        // The handler writes nothing: the two blocks filled below hold the same value throughout
        // and can be played repeatedly.
        auto Buf = Sys.OpenPlayback(WavDeviceId, {48000, 1}, 480, 2, [&](int32_t) { ++Calls; }, Error);
        ASSERT_NE(Buf, nullptr) << Error;
        ASSERT_TRUE(Buf->Write(0, std::vector<int16_t>(960, 10000)));
        // Set before the start, so even the first sample has to be scaled. For -600, 10000 *
        // 0.50119 rounds to 5012; 3000 is held at full volume.
        Buf->SetVolume(C.Volume);
        ASSERT_TRUE(Buf->Start());
        ASSERT_TRUE(PumpUntil([&] { return Calls >= 1; }));
        Buf->Stop();
        const WavData W = ReadWav(Dir / "v.wav");
        ASSERT_TRUE(W.Valid);
        ASSERT_GE(W.Samples.size(), 480u);
        EXPECT_EQ(W.Samples[0], C.Expect) << C.Volume;
        EXPECT_EQ(W.Samples[479], C.Expect) << C.Volume;
    }
}

TEST(NullPlayback, PlaysBlocksInTurnAndRefusesBadWrites) {
    SoundSystem Sys(nullptr);
    std::vector<int32_t> Order;
    std::string Error;
    auto Buf = Sys.OpenPlayback(NullDeviceId, {48000, 2}, 240, 3, [&](int32_t B) { Order.push_back(B); }, Error);
    ASSERT_NE(Buf, nullptr) << Error;
    std::vector<int16_t> Two(2);
    EXPECT_FALSE(Buf->Write(3, Two));
    EXPECT_FALSE(Buf->Write(Buf->BufferBytes(), Two));
    // Two samples are 4 bytes: the first goes into the last 2 bytes of the buffer and the second
    // to byte 0. The position is in the middle of a stereo frame, so a write has to be aligned to
    // samples only.
    EXPECT_TRUE(Buf->Write(Buf->BufferBytes() - 2, Two));  // wraps to the start
    ASSERT_TRUE(Buf->Start());
    // A second Start must report success and not begin again; the order checked below would show a
    // restart. The second Stop likewise has nothing left to do.
    EXPECT_TRUE(Buf->Start());  // already running
    ASSERT_TRUE(PumpUntil([&] { return Order.size() >= 4; }));
    Buf->Stop();
    Buf->Stop();
    EXPECT_EQ(Order[0], 0);
    EXPECT_EQ(Order[1], 1);
    EXPECT_EQ(Order[2], 2);
    // With three blocks, the fourth notification is for block 0 again.
    EXPECT_EQ(Order[3], 0);
}

}  // namespace
