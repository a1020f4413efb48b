#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/core/SharedVars.h"
#include "hardware/clsAD9850.h"
#include "hardware/clsAD9851.h"
#include "hardware/tests/OscillatorTestFixture.h"
#include "platform/settings/Settings.h"

namespace {

using testsupport::RecordingTransport;
using Lines = std::vector<std::string>;

const Lines RestLines = {"sData 0", "SCLCK 0", "IOUPD 0", "IOUPD 1", "IOUPD 0"};

struct Chip {
    const char* Name;
    std::function<std::unique_ptr<AD985xOscillator>()> Make;
    double ModelClock;    // Hz, as the receiver models give it
    const char* Control;  // the control byte, as hex
};

const Chip Chips[] = {
    {"clsAD9850", [] { return std::make_unique<clsAD9850>(); }, 100000000, "00"},
    {"clsAD9851", [] { return std::make_unique<clsAD9851>(); }, 180000000, "01"},
};

class AD985xTest : public ReceiverTest {
protected:
    // An oscillator at the model's clock, wired and initialised once, with nothing recorded.
    std::unique_ptr<AD985xOscillator> Ready(const Chip& C) {
        auto Osc = C.Make();
        Osc->LetClkIn(C.ModelClock);
        Osc->LetIFHandler(&Transport);
        EXPECT_TRUE(Osc->Initialise().Ok());
        Transport.Clear();
        return Osc;
    }
    static std::string Stored(const std::string& Section, const char* Key) {
        return plat::GetSetting("OrvikSDR", Section, Key, "(none)");
    }

    RecordingTransport Transport;
};

TEST_F(AD985xTest, SevenMegahertzGoesOutAsFortyBitsLeastSignificantFirst) {
    struct Case {
        const Chip& C;
        int32_t Word;
        const char* Frame;
    };
    const Case Cases[] = {
        {Chips[0], 300647711, "SendSeqLSB 1F 85 EB 11 00"},
        {Chips[1], 167026506, "SendSeqLSB 4A 9F F4 09 01"},
    };
    for (const auto& K : Cases) {
        SCOPED_TRACE(K.C.Name);
        Transport.Clear();
        auto Osc = Ready(K.C);
        const auto Applied = Osc->SetFrequency(70000000);
        ASSERT_TRUE(Applied.Ok());
        EXPECT_EQ(Applied.Value(), std::optional<int32_t>(70000000));
        EXPECT_EQ(Transport.Calls, Lines{K.Frame});
        EXPECT_EQ(Osc->CurrentTuningWord().Value(), K.Word);
        // What the chip makes of the word: within one word step of 7 MHz.
        const double OutHz = K.Word * K.C.ModelClock / 4294967296.0;
        EXPECT_NEAR(OutHz, 7000000.0, K.C.ModelClock / 4294967296.0);
    }
}

TEST_F(AD985xTest, InitialiseRestsTheLinesAndKeepsTheWordFromTheSecondCallOn) {
    for (const auto& C : Chips) {
        SCOPED_TRACE(C.Name);
        Transport.Clear();
        auto Osc = C.Make();
        Osc->LetIFHandler(&Transport);
        ASSERT_TRUE(Osc->Initialise().Ok());
        EXPECT_TRUE(Osc->Initialised().Value());
        EXPECT_EQ(Transport.Calls, RestLines);

        // Again (configuration, hardware reset): the chip gets the word it had, never 0 Hz.
        Osc->SetFrequency(70000000);
        const int32_t Word = Osc->CurrentTuningWord().Value();
        ASSERT_NE(Word, 0);
        Transport.Clear();
        ASSERT_TRUE(Osc->Initialise().Ok());
        Lines Want = RestLines;
        std::string Frame = "SendSeqLSB";
        for (int Byte = 0; Byte < 4; ++Byte) {
            char Hex[4];
            std::snprintf(Hex, sizeof Hex, " %02X", (static_cast<uint32_t>(Word) >> (8 * Byte)) & 0xFFu);
            Frame += Hex;
        }
        Want.push_back(Frame + " " + C.Control);
        EXPECT_EQ(Transport.Calls, Want);
        EXPECT_EQ(Osc->CurrentTuningWord().Value(), Word);
    }
}

TEST_F(AD985xTest, RefreshSendsTheWordAgainAndLoadsIt) {
    for (const auto& C : Chips) {
        SCOPED_TRACE(C.Name);
        Transport.Clear();
        auto Osc = Ready(C);
        // Right after the first Initialise the word is still 0.
        ASSERT_TRUE(Osc->Refresh().Ok());
        const std::string Ctl = std::string("Out8LSB ") + C.Control;
        EXPECT_EQ(Transport.Calls, (Lines{"Out8LSB 00", "Out8LSB 00", "Out8LSB 00", "Out8LSB 00", Ctl, "IOUPD 1",
                                          "IOUPD 0", "IOUPD 1"}));

        Osc->LetCurrentTuningWord(0x11EB851F);
        Transport.Clear();
        ASSERT_TRUE(Osc->Refresh().Ok());
        EXPECT_EQ(Transport.Calls, (Lines{"Out8LSB 1F", "Out8LSB 85", "Out8LSB EB", "Out8LSB 11", Ctl, "IOUPD 1",
                                          "IOUPD 0", "IOUPD 1"}));
        EXPECT_FALSE(Osc->CMDOutActive().Value());

        // The periodic refresh and a nested call find it busy.
        Osc->LetCMDOutActive(true);
        Transport.Clear();
        EXPECT_TRUE(Osc->Refresh().Ok());
        EXPECT_TRUE(Transport.Calls.empty());
    }
}

// The chip makes frequencies below half its clock. Its range ends there whatever the tuning
// core's multipliers, so a frequency at or beyond half the clock gets the top word instead
// of passing the range and being dropped for want of a word.
TEST_F(AD985xTest, AtHalfTheClockOrAboveTheTopWordIsWritten) {
    TraceOn = true;
    for (const auto& C : Chips) {
        SCOPED_TRACE(C.Name);
        auto Osc = Ready(C);
        const auto Half = static_cast<int32_t>(C.ModelClock * 10 / 2);
        const double Top = Osc->MaxFreq().Value();
        EXPECT_LT(Top, Half);
        EXPECT_GT(Top, Half - 100);  // the nearest 32-bit float below, for the AD9851
        for (const float Scaling : {1.0F, 4.0F}) {
            Osc->LetFreqScaling(Scaling);
            Osc->LetBaseFrequency(0);
            EXPECT_EQ(Osc->MaxFreq().Value(), Top) << Scaling;
            Transport.Clear();
            const auto Applied = Osc->SetFrequency(Half + 10000000);
            EXPECT_EQ(Applied.Value(), std::optional<int32_t>(static_cast<int32_t>(Top))) << Scaling;
            const int32_t Word = Osc->CurrentTuningWord().Value();
            EXPECT_GT(Word, 2147483000);
            EXPECT_NEAR(Word * C.ModelClock / 4294967296.0, Top / 10, 1.0);
            EXPECT_EQ(Transport.Calls.size(), 1u);
        }

        // A range set past the chip by hand still sends no stand-in word.
        const int32_t Word = Osc->CurrentTuningWord().Value();
        Osc->LetMaxFreq(Half);
        Transport.Clear();
        EXPECT_EQ(Osc->SetFrequency(Half).Value(), std::nullopt);
        EXPECT_TRUE(Transport.Calls.empty());
        EXPECT_EQ(Osc->CurrentTuningWord().Value(), Word);
        // The busy flag was released: the next frequency goes out.
        EXPECT_EQ(Osc->SetFrequency(70000000).Value(), std::optional<int32_t>(70000000));
        EXPECT_EQ(Transport.Calls.size(), 1u);
    }
    const auto Trace = TraceLines();
    ASSERT_FALSE(Trace.empty());
    EXPECT_NE(Trace.front().find("nothing written"), std::string::npos) << Trace.front();
}

TEST_F(AD985xTest, AFrequencyAboveMaxFreqIsWrittenAsMaxFreq) {
    auto Osc = Ready(Chips[0]);
    Osc->LetMaxFreq(300000000);
    const auto Applied = Osc->SetFrequency(400000000);
    EXPECT_EQ(Applied.Value(), std::optional<int32_t>(300000000));
    EXPECT_EQ(Transport.Calls, Lines{"SendSeqLSB CD CC CC 4C 00"});  // 30 MHz
}

TEST_F(AD985xTest, NothingIsWrittenBeforeInitialiseNorFromANestedCall) {
    clsAD9850 Osc;
    Osc.LetIFHandler(&Transport);
    const auto Early = Osc.SetFrequency(70000000);
    EXPECT_TRUE(Early.Ok());
    EXPECT_EQ(Early.Value(), std::nullopt);
    EXPECT_TRUE(Transport.Calls.empty());

    ASSERT_TRUE(Osc.Initialise().Ok());
    Transport.Clear();
    EXPECT_EQ(testsupport::NestedSetFrequency(Osc, Transport, 70000000, 12345), std::optional<int32_t>(12345));
    EXPECT_EQ(Transport.Calls, Lines{"SendSeqLSB 1F 85 EB 11 00"});
}

TEST_F(AD985xTest, ATransportWithoutLeastSignificantFirstFramesEndsTheCall) {
    // As on the serial-port transport: the lines exist, the LSB-first senders do not.
    for (const auto& C : Chips) {
        SCOPED_TRACE(C.Name);
        Transport.Clear();
        auto Osc = Ready(C);
        Transport.Lacks = {"SendSeqLSB", "Out8LSB"};
        EXPECT_TRUE(Osc->SetFrequency(70000000).Failed());
        EXPECT_TRUE(Osc->Refresh().Failed());
        EXPECT_FALSE(Osc->CMDOutActive().Value());
        EXPECT_TRUE(Osc->Initialise().Failed());  // its word cannot go out either
        EXPECT_EQ(Transport.Calls, RestLines);

        // Every flag was released on the way out.
        Transport.Lacks.clear();
        Transport.Clear();
        EXPECT_EQ(Osc->SetFrequency(70000000).Value(), std::optional<int32_t>(70000000));
        EXPECT_TRUE(Osc->Refresh().Ok());
        EXPECT_TRUE(Osc->Initialise().Ok());
        EXPECT_EQ(Transport.Calls.size(), 1u + 8u + RestLines.size() + 1u);
    }
}

TEST_F(AD985xTest, AClockThatGivesNoWordFactorIsRefused) {
    for (const auto& C : Chips) {
        SCOPED_TRACE(C.Name);
        Transport.Clear();
        auto Osc = Ready(C);
        const double Factor = Osc->WordFactor();
        const double Max = Osc->MaxFreq().Value();
        for (double Bad : {0.0, std::nan(""), double{INFINITY}}) {
            EXPECT_TRUE(Osc->LetClkIn(Bad).Failed());
            EXPECT_EQ(Osc->ClkIn().Value(), C.ModelClock);
            EXPECT_EQ(Osc->WordFactor(), Factor);
            EXPECT_EQ(Osc->MaxFreq().Value(), Max);
        }
        EXPECT_EQ(Osc->SetFrequency(70000000).Value(), std::optional<int32_t>(70000000));
    }
}

TEST_F(AD985xTest, ANegativeClockShowsTheMessageAndWritesNothing) {
    auto Osc = Ready(Chips[0]);
    Osc->LetClkIn(-100000000);
    EXPECT_TRUE(Osc->SetFrequency(70000000).Ok());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Prompt, "Clkin is not set correctly, Clkin=-100000000");
    EXPECT_TRUE(Transport.Calls.empty());
}

TEST_F(AD985xTest, AFractionalClockTunesExactlyAndIsSavedInWholeHertz) {
    auto Osc = Ready(Chips[0]);
    Osc->LetRxName("RXModel.IQ,AD9850 DDS");
    Osc->LetClkIn(100000000.4);
    EXPECT_EQ(Osc->WordFactor(), 4294967296.0 / 1000000004.0);
    EXPECT_EQ(Osc->ClkIn().Value(), 100000000.0);
    Osc->SaveSettings();
    EXPECT_EQ(Stored("RXModel.IQ,AD9850 DDS", "CLKIn"), "100000000");
    EXPECT_EQ(Stored("RXModel.IQ,AD9850 DDS", "AutoRefresh"), "False");
}

TEST_F(AD985xTest, TheRangeFollowsClockScalingAndBaseFrequency) {
    struct Case {
        const Chip& C;
        double Clock;
        float Scaling;
        int32_t Base;
        bool Fits;
        double Max, Min;
    };
    const Case Cases[] = {
        // The top is what the chip makes, just below half its clock, whatever the scaling or
        // the base; the bottom follows both.
        {Chips[0], 100000000, 4.0F, 0, true, 499999999, -2000000000},
        {Chips[0], 100000000, 1.0F, 45000000, true, 499999999, -50000000},
        // Beyond 32 bits: the 32-bit bottom of the AD9850 keeps its value.
        {Chips[0], 180000000, 4.0F, 0, false, 899999999, 0},
        // The AD9851 holds its range in floats.
        {Chips[1], 180000000, 4.0F, 0, true, 899999936, -3600000000.0},
    };
    for (const auto& K : Cases) {
        SCOPED_TRACE(std::string(K.C.Name) + " " + std::to_string(K.Clock));
        auto Osc = K.C.Make();
        Osc->LetFreqScaling(K.Scaling);
        EXPECT_TRUE(Osc->LetClkIn(K.Clock).Ok());
        EXPECT_EQ(Osc->LetBaseFrequency(K.Base).Ok(), K.Fits);
        EXPECT_EQ(Osc->MaxFreq().Value(), K.Max);
        EXPECT_EQ(Osc->MinFreq().Value(), K.Min);
    }
}

TEST_F(AD985xTest, ACalibratedClockSurvivesARestart) {
    // The AD9850 reads its settings once per set-up, the AD9851 at every Initialise: a clock
    // tried since the set-up survives a hardware reset only on the AD9850.
    struct Case {
        const Chip& C;
        const char* Section;
        double StoredClock;
        double Max;  // just below half the restored clock, in the class's range type
        bool TryKeptByReset;
    };
    const Case Cases[] = {
        {Chips[0], "RXModel.IQ,AD9850 DDS", 100000123, 500000614, true},
        {Chips[1], "RXModel.IQ,AD9851 DDS", 180000321, 900001600, false},
    };
    for (const auto& K : Cases) {
        SCOPED_TRACE(K.C.Name);
        plat::SaveSetting("OrvikSDR", K.Section, "CLKIn", std::to_string(static_cast<int64_t>(K.StoredClock)));
        plat::SaveSetting("OrvikSDR", K.Section, "AutoRefresh", "True");
        auto SetUp = [&](AD985xOscillator& Osc) {
            Osc.LetRxName(K.Section);
            Osc.LetClkIn(K.C.ModelClock);
            Osc.LetBaseFrequency(0);
            Osc.LetIFHandler(&Transport);
            return Osc.Initialise();
        };
        auto Osc = K.C.Make();
        ASSERT_TRUE(SetUp(*Osc).Ok());
        EXPECT_EQ(Osc->ClkIn().Value(), K.StoredClock);
        EXPECT_TRUE(Osc->AutoRefresh().Value());
        EXPECT_EQ(Osc->MaxFreq().Value(), K.Max);

        const double Tried = K.StoredClock + 50;
        Osc->LetClkIn(Tried);
        ASSERT_TRUE(Osc->Initialise().Ok());  // a hardware reset
        EXPECT_EQ(Osc->ClkIn().Value(), K.TryKeptByReset ? Tried : K.StoredClock);

        Osc->LetClkIn(Tried);
        ASSERT_TRUE(SetUp(*Osc).Ok());  // the next start
        EXPECT_EQ(Osc->ClkIn().Value(), K.StoredClock);
    }
}

TEST_F(AD985xTest, UnreadableStoredValuesKeepTheCurrentOnes) {
    TraceOn = true;
    const std::string Section = "RXModel.AD9850 Single-Ended";
    plat::SaveSetting("OrvikSDR", Section, "CLKIn", "12.5 MHz");
    plat::SaveSetting("OrvikSDR", Section, "BaseFrequency", "x");
    plat::SaveSetting("OrvikSDR", Section, "AutoRefresh", "True");
    clsAD9850 Osc;
    Osc.LetRxName(Section);
    Osc.LetClkIn(100000000);
    Osc.LetIFHandler(&Transport);
    ASSERT_TRUE(Osc.Initialise().Ok());
    EXPECT_EQ(Osc.ClkIn().Value(), 100000000.0);
    EXPECT_EQ(Osc.BaseFrequency().Value(), 0);
    EXPECT_TRUE(Osc.AutoRefresh().Value());  // read all the same
    const auto Trace = TraceLines();
    ASSERT_EQ(Trace.size(), 2u);
    EXPECT_NE(Trace[0].find("ClkIn \"12.5 MHz\" is not readable"), std::string::npos) << Trace[0];

    plat::SaveSetting("OrvikSDR", Section, "CLKIn", "0");
    EXPECT_TRUE(Osc.RestoreSettings().Failed());
    EXPECT_EQ(Osc.ClkIn().Value(), 100000000.0);
}

TEST_F(AD985xTest, SettingsNeedASectionAndAreSavedOnDestruction) {
    {
        clsAD9851 Osc;
        Osc.LetIFHandler(&Transport);
        Osc.Initialise();
        Osc.SaveSettings();  // no section: nothing
        Osc.LetClkIn(180000000);
        Osc.LetAutoRefresh(true);
        Osc.LetRxName("RXModel.AD9851 Single-Ended");
    }
    EXPECT_EQ(Stored("RXModel.AD9851 Single-Ended", "CLKIn"), "180000000");
    EXPECT_EQ(Stored("RXModel.AD9851 Single-Ended", "BaseFrequency"), "0");
    EXPECT_EQ(Stored("RXModel.AD9851 Single-Ended", "AutoRefresh"), "True");

    { clsAD9850 Never; Never.LetRxName("RXModel.IQ,AD9850 DDS"); }  // not initialised: nothing
    EXPECT_EQ(Stored("RXModel.IQ,AD9850 DDS", "CLKIn"), "(none)");
}

}  // namespace
