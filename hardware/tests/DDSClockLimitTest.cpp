// The clock range of the DDS chips and the top frequency each clock gives: the top is the last
// frequency whose tuning word stays below half the word's span, found at once for any clock;
// a clock whose range is no longer a 32-bit frequency is refused, whether set or stored; a
// frequency held at the top is told once per stay.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hardware/clsAD9834.h"
#include "hardware/clsAD9835.h"
#include "hardware/clsAD9850.h"
#include "hardware/clsAD9851.h"
#include "hardware/clsAD9951.h"
#include "hardware/clsVFO.h"
#include "hardware/tests/ReceiverTestFixture.h"
#include "hardware/tests/RecordingTransport.h"
#include "platform/settings/Settings.h"

namespace {

struct Chip {
    const char* Name;
    std::function<std::unique_ptr<DDSChipOscillator>()> Make;
    int64_t Span;       // 2^32, or 2^28 for the 28-bit frequency register
    bool FloatLimits;   // the range is held as a 32-bit float
};

const Chip Chips[] = {
    {"AD9850", [] { return std::make_unique<clsAD9850>(); }, int64_t{1} << 32, false},
    {"AD9851", [] { return std::make_unique<clsAD9851>(); }, int64_t{1} << 32, true},
    {"AD9951", [] { return std::make_unique<clsAD9951>(); }, int64_t{1} << 32, false},
    {"AD9835", [] { return std::make_unique<clsAD9835>(); }, int64_t{1} << 32, false},
    {"AD9834", [] { return std::make_unique<clsAD9834>(); }, int64_t{1} << 28, false},
};

// The last frequency (0.1 Hz) whose word, F x Span / (10 x Clock) rounded half to even, is
// below Span / 2: F x Span / (10 x Clock) < Span / 2 - 1/2, that is F < 5 Clock - 5 Clock / Span,
// in whole numbers 5 Clock - floor(5 Clock / Span) - 1.
int64_t ExactTop(int64_t Span, int64_t ClockHz) { return 5 * ClockHz - 5 * ClockHz / Span - 1; }

using ClockLimitTest = ReceiverTest;

TEST_F(ClockLimitTest, EveryChipsTopIsTheLastFrequencyItsWordServes) {
    const int64_t Clocks[] = {2, 1000, 5000000, 75000000, 100000000, 180000000, 360096000, 400000001, 429496729};
    for (const Chip& C : Chips) {
        for (const int64_t Clock : Clocks) {
            SCOPED_TRACE(std::string(C.Name) + " at " + std::to_string(Clock) + " Hz");
            auto Osc = C.Make();
            ASSERT_TRUE(Osc->LetClkIn(static_cast<double>(Clock)).Ok());
            const double Top = Osc->MaxFreq().Value();
            const int64_t Exact = ExactTop(C.Span, Clock);
            ASSERT_LE(Exact, INT32_MAX);
            if (C.FloatLimits) {
                // The nearest 32-bit float at or below the exact top.
                EXPECT_LE(Top, static_cast<double>(Exact));
                EXPECT_EQ(static_cast<double>(static_cast<float>(Top)), Top);
                EXPECT_GT(Top, static_cast<double>(Exact) * (1 - 1e-7));
            } else {
                // Exact, or one below where the word's double arithmetic lands on a half.
                EXPECT_LE(Top, static_cast<double>(Exact));
                EXPECT_GE(Top, static_cast<double>(Exact - 1));
            }
            // The word of the top stays below half the span: it really is sent.
            const auto Word = static_cast<int64_t>(std::nearbyint(Top * Osc->WordFactor()));
            EXPECT_LT(Word, C.Span / 2);
        }
    }
}

TEST_F(ClockLimitTest, AClockAboveWhatTheWordServesIsRefusedAtOnceAndTheOldOneStays) {
    TraceOn = true;
    const double Refused[] = {429496730, 500000000, 1e9, 3600960000, 1e15};
    for (const Chip& C : Chips) {
        auto Osc = C.Make();
        ASSERT_EQ(Osc->MaxClkIn().Value(), 429496729.0) << C.Name;
        ASSERT_TRUE(Osc->LetClkIn(100000000).Ok());
        const double Top = Osc->MaxFreq().Value();
        for (const double Clock : Refused) {
            SCOPED_TRACE(std::string(C.Name) + " at " + std::to_string(Clock) + " Hz");
            const auto Begin = std::chrono::steady_clock::now();
            EXPECT_TRUE(Osc->LetClkIn(Clock).Failed());
            EXPECT_LT(std::chrono::steady_clock::now() - Begin, std::chrono::seconds(1));
            EXPECT_EQ(Osc->ClkIn().Value(), 100000000.0);
            EXPECT_EQ(Osc->MaxFreq().Value(), Top);
        }
    }
    const auto Trace = TraceLines();
    ASSERT_FALSE(Trace.empty());
    EXPECT_NE(Trace.front().find("above the 429496729 Hz"), std::string::npos) << Trace.front();
}

// A clock stored one digit too long: the model's clock is used and stored, and the user is
// told once, with the value, the model and the range; the next start is quiet.
TEST_F(ClockLimitTest, AStoredClockAboveTheRangeIsReplacedByTheModelsOnceWithAMessage) {
    struct Case {
        const Chip& C;
        const char* Section;
        double ModelClock;
    };
    const Case Cases[] = {
        {Chips[2], "RXModel.Sat Schneider DRT1", 360096000},
        {Chips[0], "RXModel.IQ,AD9850 DDS", 100000000},
        {Chips[1], "RXModel.IQ,AD9851 DDS", 180000000},
        {Chips[3], "RXModel.AD9835 Test", 5000000},
        {Chips[4], "RXModel.AD9834 Test", 75000000},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.C.Name);
        Boxes.clear();
        plat::SaveSetting("OrvikSDR", K.Section, "ClkIn", "3600960000");
        testsupport::RecordingTransport Transport;
        for (int Start = 0; Start < 2; ++Start) {
            auto Osc = K.C.Make();
            Osc->LetRxName(K.Section);
            Osc->LetClkIn(K.ModelClock);
            Osc->LetIFHandler(&Transport);
            Osc->Initialise();
            EXPECT_EQ(Osc->ClkIn().Value(), K.ModelClock);
            EXPECT_EQ(plat::GetSetting("OrvikSDR", K.Section, "CLKIn", ""), std::to_string(static_cast<int64_t>(K.ModelClock)));
        }
        ASSERT_EQ(Boxes.size(), 1u);
        const std::string& Text = Boxes[0].Prompt;
        for (const std::string& Part : {std::string("3600960000 Hz"), std::string(K.Section).substr(8), std::string(K.C.Name),
                                       std::string("1 to 429496729 Hz"),
                                       std::to_string(static_cast<int64_t>(K.ModelClock)) + " Hz"})
            EXPECT_NE(Text.find(Part), std::string::npos) << Part << " in: " << Text;
    }
}

// A stored clock that leaves the chip nothing of its model's range ("Sat Schneider DRT1": LO =
// RF + 45 MHz from 10 kHz up, so 90.02 MHz or less), 0, negative or no number: the model's
// clock is used and stored, and the user told once; a clock that serves the bottom of the
// range is the user's.
TEST_F(ClockLimitTest, AStoredClockBelowWhatTheModelNeedsIsReplacedByTheModelsOnce) {
    struct Case {
        const char* Stored;
        double Used;
        const char* Told;
    };
    const Case Cases[] = {
        {"1", 360096000, "of 1 Hz for \"Sat Schneider DRT1\" is less than the AD9951 chip needs here (90020001 to 429496729 Hz)"},
        {"0.001", 360096000, "of 0.001 Hz for \"Sat Schneider DRT1\" is less than"},
        {"0", 360096000, "of 0 Hz for \"Sat Schneider DRT1\" is less than"},
        {"-360096000", 360096000, "of -360096000 Hz for \"Sat Schneider DRT1\" is less than"},
        {"90020000", 360096000, "of 90020000 Hz for \"Sat Schneider DRT1\" is less than"},
        {"360 MHz", 360096000, "\"360 MHz\" for \"Sat Schneider DRT1\" is no number of hertz"},
        {"90020001", 90020001, nullptr},
        {"300000000", 300000000, nullptr},
    };
    const char* Section = "RXModel.Sat Schneider DRT1";
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Stored);
        Boxes.clear();
        plat::SaveSetting("OrvikSDR", Section, "ClkIn", C.Stored);
        testsupport::RecordingTransport Transport;
        for (int Start = 0; Start < 2; ++Start) {
            clsVFO Core;
            Core.LetRXMinFreq(10000);
            Core.LetRxMaxFreq(30000000);
            Core.LetIFFrequency(45000000);
            Core.HiSideLo = true;
            clsAD9951 Osc;
            Core.OscType = &Osc;
            Osc.LetParent(&Core);
            Osc.LetRxName(Section);
            Osc.LetClkIn(360096000);
            Osc.LetIFHandler(&Transport);
            Osc.Initialise();
            EXPECT_EQ(Osc.ClkIn().Value(), C.Used);
            EXPECT_EQ(plat::GetSetting("OrvikSDR", Section, "CLKIn", ""), std::to_string(static_cast<int64_t>(C.Used)));
            // The bottom of the range is within the chip's reach: nothing is held below it.
            Core.LetTunedFrequency(100000);
            EXPECT_GE(Core.TunedFrequency(), 100000);
            Osc.LetIFHandler(nullptr);
            Core.OscType = nullptr;
        }
        ASSERT_EQ(Boxes.size(), C.Told ? 1u : 0u);
        if (C.Told) {
            EXPECT_NE(Boxes[0].Prompt.find(C.Told), std::string::npos) << Boxes[0].Prompt;
            EXPECT_NE(Boxes[0].Prompt.find("The model's clock of 360096000 Hz is used and stored"), std::string::npos)
                << Boxes[0].Prompt;
        }
    }
}

// "AD9850 Single-Ended": LO = RF + 45 MHz from a chip that makes less than 50 MHz. A hold
// is told once, naming the frequency and why; staying at the edge, or asking beyond it
// again, tells nothing new; only coming back within reach and leaving again does.
TEST_F(ClockLimitTest, AHoldAtTheChipsTopIsToldOncePerStay) {
    testsupport::RecordingTransport Transport;
    clsAD9850 Chip;
    clsVFO Core;
    Core.OscType = &Chip;
    Chip.LetParent(&Core);
    Chip.LetName("DDSChip.AD9850");
    Core.LetRxMaxFreq(60000000);
    Core.LetIFFrequency(45000000);
    Core.HiSideLo = true;
    Chip.LetClkIn(100000000);
    Chip.LetIFHandler(&Transport);
    ASSERT_TRUE(Chip.Initialise().Ok());
    // The window tells what the tuning core's requests came to.
    clsVFO::TellUser = clsVFO::ShowOutcome;
    auto BoxesAfter = [&](int32_t Tenths) {
        Core.LetTunedFrequency(Tenths);
        QCoreApplication::processEvents();
        return Boxes.size();
    };
    struct Step {
        int32_t Tuned;  // 0.1 Hz
        size_t Boxes;   // told so far
    };
    const Step Steps[] = {
        {100000000, 1},  // 10 MHz: held at 4999999.9 Hz
        {49999999, 1},   // at the edge it was held at
        {110000000, 1},  // further beyond: the same stay
        {40000000, 1},   // back within reach
        {100000000, 2},  // and out again
    };
    for (const Step& S : Steps) EXPECT_EQ(BoxesAfter(S.Tuned), S.Boxes) << S.Tuned;
    ASSERT_EQ(Boxes.size(), 2u);
    for (const char* Part : {"cannot tune to 10,000,000.0 Hz", "55,000,000.0 Hz", "AD9850", "at most 49,999,999.9 Hz",
                             "held at 4,999,999.9 Hz"})
        EXPECT_NE(Boxes[0].Prompt.find(Part), std::string::npos) << Part << " in: " << Boxes[0].Prompt;
    Chip.LetIFHandler(nullptr);
    clsVFO::TellUser = nullptr;
}

}  // namespace
