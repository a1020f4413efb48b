// The ring's health over a playback device that takes samples in bursts, as a sound server's
// device does: it fills its own buffer (its reported latency) in one go when its stream starts,
// and may then take nothing for seconds before it settles to its pace. The capture is the
// built-in generator, in real time; every output block carries its number, so the played
// samples show whether the audio runs on without a gap.
#include "receive/tests/SoundTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace {

using soundtest::PumpUntil;

struct BurstPattern {
    const char* Name;
    double LatencySeconds;  // reported, and taken at once when the stream starts
    double StallSeconds;    // nothing taken after that opening fill
    int64_t MostResets;     // ring resets allowed (a device that played nothing for 2 s lost that much)
};

// A playback device paced by its own thread in chunks of 512 frames.
class BurstDriver final : public plat::StreamDriver {
public:
    BurstDriver(plat::PlaybackSource& S, const BurstPattern& P) : Source(S), Pattern(P) {}
    ~BurstDriver() override {
        Quit.store(true);
        if (Worker.joinable()) Worker.join();
    }
    bool Start() override {
        std::lock_guard Lock(Mutex);
        Paused = false;
        if (!Worker.joinable()) {
            ++Starts;
            Worker = std::thread([this] { Run(); });
        }
        return true;
    }
    void Stop() override {
        std::lock_guard Lock(Mutex);
        Paused = true;
    }
    double LatencySeconds() const override { return Pattern.LatencySeconds; }
    int64_t DeviceStarts() const override { return Starts; }

    // Left-channel samples the device took.
    std::vector<int16_t> Taken() const {
        std::lock_guard Lock(Mutex);
        return Left;
    }
    // The longest the device's own thread came late to its pace: it then takes what it
    // missed at once, a burst the pattern did not ask for.
    std::chrono::steady_clock::duration LongestLate() const {
        std::lock_guard Lock(Mutex);
        return Late;
    }

private:
    static constexpr size_t Chunk = 512;
    void Move() {
        int16_t Frames[Chunk * 2] = {};
        std::lock_guard Lock(Mutex);
        if (!Paused) Source.PullFrames(Frames, Chunk);
        for (size_t i = 0; i < Chunk; ++i) Left.push_back(Frames[2 * i]);
    }
    void Run() {
        using Clock = std::chrono::steady_clock;
        for (size_t Done = 0; Done < static_cast<size_t>(Pattern.LatencySeconds * 48000) && !Quit.load(); Done += Chunk)
            Move();
        const auto Resume = Clock::now() + std::chrono::duration<double>(Pattern.StallSeconds);
        while (Clock::now() < Resume && !Quit.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto Next = Clock::now();
        while (!Quit.load()) {
            Next += std::chrono::microseconds(Chunk * 1'000'000 / 48000);
            std::this_thread::sleep_until(Next);
            const auto Behind = Clock::now() - Next;
            {
                std::lock_guard Lock(Mutex);
                Late = std::max(Late, Behind);
            }
            Move();
        }
    }
    plat::PlaybackSource& Source;
    const BurstPattern Pattern;
    mutable std::mutex Mutex;
    bool Paused = true;
    int64_t Starts = 0;
    std::vector<int16_t> Left;
    std::chrono::steady_clock::duration Late{0};
    std::atomic<bool> Quit{false};
    std::thread Worker;
};

class BurstCard final : public plat::SoundBackend {
public:
    explicit BurstCard(const BurstPattern& P, BurstDriver*& Made) : Pattern(P), Driver(Made) {}
    std::vector<plat::SoundDevice> CaptureDevices() override { return {}; }
    std::vector<plat::SoundDevice> PlaybackDevices() override { return {{"Burst out", "burst:out"}}; }
    std::unique_ptr<plat::StreamDriver> OpenCapture(const std::string&, const plat::SoundFormat&, int32_t,
                                                    plat::CaptureSink&, std::string& Error) override {
        Error = "playback only";
        return nullptr;
    }
    std::unique_ptr<plat::StreamDriver> OpenPlayback(const std::string&, const plat::SoundFormat&, int32_t,
                                                     plat::PlaybackSource& Source, std::string&) override {
        auto D = std::make_unique<BurstDriver>(Source, Pattern);
        Driver = D.get();
        return D;
    }

private:
    BurstPattern Pattern;
    BurstDriver*& Driver;
};

TEST(SoundCardBurstyDevice, PlaysOnWithoutRestartsOnceItsPatternSettles) {
    const BurstPattern Patterns[] = {
        {"fills a 0.5 s buffer at start", 0.5, 0.0, 0},
        {"fills a 2 s buffer at start", 2.0, 0.0, 0},
        {"fills 43 ms, then takes nothing for 2 s (an idle sound server's sink)", 0.043, 2.0, 1},
    };
    for (const BurstPattern& P : Patterns) {
        SCOPED_TRACE(P.Name);
        // A busy machine can hold up the generator or the handler for longer than the ring
        // holds, and the ring then rightly runs dry. Such a run tells nothing about the device's
        // pattern; it is run again, and only the counts that no hold-up changes are checked then.
        for (int Attempt = 1;; ++Attempt) {
            BurstDriver* Device = nullptr;
            soundtest::ProgramSound Program(std::make_unique<plat::SoundSystem>(std::make_unique<BurstCard>(P, Device)));
            OrvikDX8& Card = *Program.Card;
            Card.LetCurrentCaptureDevice(1);   // the generator: the burst card has no capture
            Card.LetCurrentPlaybackDevice(1);  // the burst card
            constexpr int32_t N = 2048;
            SampleBlock Out1(N + 1), Out2(N + 1);
            int16_t Number = 0;
            auto LastBlock = std::chrono::steady_clock::now();
            std::chrono::steady_clock::duration LongestWait{0};
            Card.DataReady = [&](SampleBlock&, SampleBlock&, int32_t NoSamples) {
                const auto Now = std::chrono::steady_clock::now();
                if (Number > 0) LongestWait = std::max(LongestWait, Now - LastBlock);
                LastBlock = Now;
                ++Number;
                std::fill(Out1.begin(), Out1.end(), Number);
                std::fill(Out2.begin(), Out2.end(), Number);
                Card.Output(Out1, Out2, NoSamples);
            };
            ASSERT_TRUE(Card.StartSound());
            const double RunSeconds = 4.0 + P.LatencySeconds + P.StallSeconds;
            PumpUntil([] { return false; }, static_cast<int>(RunSeconds * 1000));
            const OrvikDX8::PlaybackHealth Health = Card.Health();
            Card.StopSound();
            ASSERT_NE(Device, nullptr);
            const std::vector<int16_t> Played = Device->Taken();
            const auto DeviceLate = Device->LongestLate();
            Card.ReleaseDevices();

            EXPECT_EQ(Health.DeviceStarts, 1);
            EXPECT_TRUE(Program.Boxes.empty());
            // Blocks come every 42.7 ms; a block's time late is a hold-up of the test's threads:
            // of the handler that makes the blocks, or of the device, which then takes a burst
            // of its own.
            const auto HeldUp = std::max(LongestWait - std::chrono::microseconds(42667), DeviceLate);
            if (HeldUp > std::chrono::microseconds(42667)) {
                if (Attempt < 3) continue;
                std::printf("%s: held up for %lld ms in every run; the ring and the played blocks are not judged\n",
                            P.Name,
                            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(HeldUp).count()));
                break;
            }
            EXPECT_LE(Health.RingResets, P.MostResets);
            // The last two seconds the device took: block after block, none missing, repeated
            // or silent. Every break is named.
            ASSERT_GT(Played.size(), size_t(2 * 48000));
            const size_t From = Played.size() - 2 * 48000;
            int Steps = 0;
            std::string Breaks;
            for (size_t i = From; i < Played.size(); ++i) {
                const size_t At = i - From;
                if (Played[i] <= 0) {
                    size_t End = i;
                    while (End < Played.size() && Played[End] <= 0) ++End;
                    Breaks += "\n  silence for " + std::to_string(End - i) + " samples at " + std::to_string(At);
                    i = End - 1;
                    continue;
                }
                if (i == From || Played[i] == Played[i - 1] || Played[i - 1] <= 0) continue;
                ++Steps;
                if (Played[i] == Played[i - 1] + 1) continue;
                if (Played[i] > Played[i - 1])
                    Breaks += "\n  blocks " + std::to_string(Played[i - 1] + 1) + " to " + std::to_string(Played[i] - 1) +
                              " missing at " + std::to_string(At);
                else
                    Breaks += "\n  blocks " + std::to_string(Played[i]) + " to " + std::to_string(Played[i - 1]) +
                              " played again at " + std::to_string(At);
            }
            EXPECT_TRUE(Breaks.empty()) << "the last two seconds played break off, with neither thread held up for more than "
                                        << std::chrono::duration_cast<std::chrono::milliseconds>(HeldUp).count() << " ms:"
                                        << Breaks;
            EXPECT_GE(Steps, 44);  // 23.4 blocks a second
            break;
        }
    }
}

}  // namespace
