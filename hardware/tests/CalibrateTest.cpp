#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hardware/clsAD9834.h"
#include "hardware/clsAD9850.h"
#include "hardware/clsAD9951.h"
#include "hardware/clsOscillator.h"
#include "hardware/clsVFO.h"
#include "hardware/frmCalibrate.h"
#include "hardware/tests/ReceiverTestFixture.h"
#include "hardware/tests/RecordingTransport.h"

namespace {

// The oscillator as the dialog sees it: a clock and the last tuning word.
class ClockedOscillator : public clsOscillator {
public:
    Reply<double> ClkIn() const override { return Member::Done(Clock); }
    // Logs every write, including the one that restores the old clock, so an empty ClocksSet
    // proves the dialog never touched the oscillator.
    Reply<> LetClkIn(double Value) override {
        Clock = Value;
        ClocksSet.push_back(Value);
        return Member::Done();
    }
    Reply<int32_t> CurrentTuningWord() const override { return Member::Done(Word); }
    // The same limit the real chip classes report. The top frequency is just under half the clock,
    // held in 0.1 Hz units: 5 x 429496729 = 2147483645, which still fits an int32_t.
    Reply<double> MaxClkIn() const override { return Member::Done(429496729.0); }

    double Clock = 100000000;
    // Matches the fixture's tuning: (7055000 + 12000) x 2^32 / 100000000 rounds to 303525339. A
    // word of 0 means nothing has been tuned yet.
    int32_t Word = 303525339;
    std::vector<double> ClocksSet;
};

// Member order matters: the dialog holds a pointer to VFO, and VFO one to Osc, so reverse
// destruction takes down each user before what it points to.
class CalibrateTest : public ReceiverTest {
protected:
    void SetUp() override {
        ReceiverTest::SetUp();
        // The range limit and the IF are in Hz, but the tuned frequency below is in 0.1 Hz.
        VFO.LetRxMaxFreq(30000000);
        VFO.LetIFFrequency(12000);
        VFO.HiSideLo = true;
        VFO.PresetTunedFrequency(70550000);  // 7055000 Hz
        VFO.OscType = &Osc;
    }
    void TearDown() override {
        Dialog.Unload();
        // No event loop runs between tests, so widgets queued for deferred deletion go only when
        // those events are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ReceiverTest::TearDown();
    }

    // Replaces the text key by key, as a user would, so the field passes through every partial
    // entry. A failed ASSERT here leaves only this helper, not the calling test.
    void Type(const std::string& Text) {
        auto* Edit = qobject_cast<QLineEdit*>(Dialog.txtOfficialFreq.Widget());
        ASSERT_NE(Edit, nullptr);
        Edit->selectAll();
        QKeyEvent Del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(Edit, &Del);
        for (char C : Text) {
            // The key code is 0 because a line edit inserts the event's text, not its key.
            QKeyEvent Key(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(C)));
            QCoreApplication::sendEvent(Edit, &Key);
        }
    }

    ClockedOscillator Osc;
    clsVFO VFO;
    frmCalibrate Dialog{&VFO};
};

TEST_F(CalibrateTest, LoadShowsTheReceiverAndComputesTheClock) {
    ASSERT_TRUE(Dialog.Load());
    EXPECT_EQ(Dialog.Caption(), "OrvikSDR - Calibrate DDS CLKIN");
    EXPECT_EQ(Dialog.lblCurrentTunedFreq.Caption(), "7 055 000");
    EXPECT_EQ(Dialog.lblDDSClkInCurrent.Caption(), "100 000 000");
    EXPECT_EQ(Dialog.txtOfficialFreq.Text(), "7055000");
    ASSERT_TRUE(Dialog.NewClock().has_value());
    EXPECT_EQ(*Dialog.NewClock(), 100000000.0) << "no error keeps the clock";
    EXPECT_EQ(Dialog.lblDDSClkinNew.Caption(), "100 000 000");
    EXPECT_TRUE(Dialog.cmdTry.Enabled());
    EXPECT_TRUE(Dialog.cmdApply.Enabled());
    EXPECT_TRUE(Osc.ClocksSet.empty()) << "loading changes no clock";
}

TEST_F(CalibrateTest, OfficialFrequencyGivesTheClock) {
    struct Case {
        const char* Text;
        bool HiSideLo;
        double Clock;
        const char* Shown;
    };
    // The new clock is the old one times (official ± IF) / (tuned ± IF), plus for a high-side LO.
    // For 7055010 that is 100000000 x 7067010 / 7067000 = 100000141.5028; on the low side 7043010
    // / 7043000 gives 100000141.9849. The 7054999.6 row shows that the entry is rounded to whole
    // hertz first, and the "Hz" row that trailing text is ignored.
    const Case Cases[] = {
        {"7055010", true, 100000141.50275931, "100 000 142"},
        {"7 055 000", true, 100000000, "100 000 000"},
        {"7055000 Hz", true, 100000000, "100 000 000"},
        {"7054999.6", true, 100000000, "100 000 000"},
        {"7055000", false, 100000000, "100 000 000"},
        {"7055010", false, 100000141.9849496, "100 000 142"},  // low-side LO: official - IF
    };
    for (const Case& C : Cases) {
        VFO.HiSideLo = C.HiSideLo;
        ASSERT_TRUE(Dialog.Load());
        Dialog.txtOfficialFreq.SetText(C.Text);
        ASSERT_TRUE(Dialog.NewClock().has_value()) << C.Text;
        EXPECT_NEAR(*Dialog.NewClock(), C.Clock, 1e-6) << C.Text;
        // Only the caption is rounded to whole hertz; NewClock keeps the fraction, and that is
        // what Try and Apply write.
        EXPECT_EQ(Dialog.lblDDSClkinNew.Caption(), C.Shown) << C.Text;
        Dialog.Unload();
    }
}

TEST_F(CalibrateTest, TypingRecomputes) {
    ASSERT_TRUE(Dialog.Load());
    Type("7 055 010");
    EXPECT_EQ(Dialog.txtOfficialFreq.Text(), "7 055 010");
    ASSERT_TRUE(Dialog.NewClock().has_value());
    EXPECT_NEAR(*Dialog.NewClock(), 100000141.50275931, 1e-6);
}

TEST_F(CalibrateTest, TryThenCancelRestoresTheStartingClock) {
    ASSERT_TRUE(Dialog.Load());
    Dialog.txtOfficialFreq.SetText("7055010");
    Dialog.cmdTry.OnClick();
    EXPECT_NEAR(Osc.Clock, 100000141.50275931, 1e-6);
    EXPECT_TRUE(Dialog.IsLoaded());
    Dialog.cmdCancel.OnClick();
    EXPECT_EQ(Osc.Clock, 100000000);
    EXPECT_FALSE(Dialog.ApplyChanges);
    EXPECT_FALSE(Dialog.IsLoaded());
    // One write from Try and one from Cancel; entering the frequency wrote nothing.
    EXPECT_EQ(Osc.ClocksSet.size(), 2u);
}

TEST_F(CalibrateTest, ClosingTheWindowKeepsNothingTried) {
    ASSERT_TRUE(Dialog.Load());
    Dialog.txtOfficialFreq.SetText("7055010");
    Dialog.cmdTry.OnClick();
    ASSERT_NE(Dialog.Widget(), nullptr);
    // This goes through Qt's close handling instead of the Cancel button, so the restore has to
    // happen on that path too.
    Dialog.Widget()->close();
    EXPECT_FALSE(Dialog.IsLoaded());
    EXPECT_EQ(Osc.Clock, 100000000);
    EXPECT_FALSE(Dialog.ApplyChanges);
}

TEST_F(CalibrateTest, ApplySetsTheClockAndCloses) {
    ASSERT_TRUE(Dialog.Load());
    Dialog.txtOfficialFreq.SetText("7055010");
    Dialog.cmdApply.OnClick();
    EXPECT_NEAR(Osc.Clock, 100000141.50275931, 1e-6);
    EXPECT_TRUE(Dialog.ApplyChanges);
    EXPECT_FALSE(Dialog.IsLoaded());
}

TEST_F(CalibrateTest, EnterAppliesThroughTheDefaultButton) {
    ASSERT_TRUE(Dialog.Load());
    Dialog.txtOfficialFreq.SetText("7055010");
    QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key is sent to the edit field, not the button, so Apply runs only if the field lets
    // Return through to the window.
    QCoreApplication::sendEvent(Dialog.txtOfficialFreq.Widget(), &Enter);
    EXPECT_TRUE(Dialog.ApplyChanges);
    EXPECT_NEAR(Osc.Clock, 100000141.50275931, 1e-6);
}

TEST_F(CalibrateTest, ZeroOfficialFrequencyIsRefusedWithAMessage) {
    ASSERT_TRUE(Dialog.Load());
    const double Before = *Dialog.NewClock();
    // "abc" reads as 0 and "0.4" rounds to 0, so both are refused just like an empty field.
    for (const char* Text : {"", "0", "abc", "0.4"}) {
        Boxes.clear();
        // A valid entry first gives each round a known last clock, and the single box expected
        // below shows that this entry raises no message.
        Dialog.txtOfficialFreq.SetText("7055010");
        Dialog.txtOfficialFreq.SetText(Text);
        ASSERT_EQ(Boxes.size(), 1u) << Text;
        EXPECT_EQ(Boxes[0].Prompt, "Official Frequency must not be ZERO");
        EXPECT_NEAR(*Dialog.NewClock(), 100000141.50275931, 1e-6) << "keeps the last clock";
    }
    // The clock kept is the last valid one, not the one computed on loading.
    EXPECT_NE(Before, *Dialog.NewClock());
}

TEST_F(CalibrateTest, NoTuningWordYetOffersNoClock) {
    Osc.Word = 0;
    ASSERT_TRUE(Dialog.Load());
    EXPECT_FALSE(Dialog.NewClock().has_value());
    EXPECT_EQ(Dialog.lblDDSClkinNew.Caption(), "");
    EXPECT_FALSE(Dialog.cmdTry.Enabled());
    EXPECT_FALSE(Dialog.cmdApply.Enabled());
    // Calling OnClick directly bypasses the disabled state, so the handlers themselves must refuse
    // when there is no clock to write.
    Dialog.cmdTry.OnClick();
    Dialog.cmdApply.OnClick();
    EXPECT_TRUE(Osc.ClocksSet.empty());
    EXPECT_TRUE(Dialog.IsLoaded());
    Dialog.cmdCancel.OnClick();
    EXPECT_EQ(Osc.Clock, 100000000);
    EXPECT_FALSE(Dialog.ApplyChanges);
}

TEST_F(CalibrateTest, ANegativeOrTooHighClockIsNotOffered) {
    VFO.HiSideLo = false;
    ASSERT_TRUE(Dialog.Load());
    Dialog.txtOfficialFreq.SetText("5000");  // 5000 - 12000 Hz: below the IF
    ASSERT_TRUE(Dialog.NewClock().has_value());
    // The clock is still computed, -7000 / 7043000 x 100000000 or about -99389 Hz, but not
    // offered. This differs from the case without a tuning word, where NewClock is empty.
    EXPECT_LT(*Dialog.NewClock(), 0);
    EXPECT_FALSE(Dialog.cmdTry.Enabled());
    Dialog.cmdTry.OnClick();
    EXPECT_TRUE(Osc.ClocksSet.empty());
    Dialog.txtOfficialFreq.SetText("7079000");
    // 7067000 / 7043000 gives about 100340764 Hz, within range, so the buttons recover after a
    // refused value.
    EXPECT_TRUE(Dialog.cmdTry.Enabled());
    // Thirty times the tuned frequency: a clock beyond what the chip serves.
    Dialog.txtOfficialFreq.SetText("211650000");
    ASSERT_TRUE(Dialog.NewClock().has_value());
    EXPECT_GT(*Dialog.NewClock(), 429496729.0);
    EXPECT_FALSE(Dialog.cmdTry.Enabled());
    EXPECT_FALSE(Dialog.cmdApply.Enabled());
}

TEST_F(CalibrateTest, EachShowingReadsTheOscillatorAfresh) {
    ASSERT_TRUE(Dialog.Load());
    Dialog.cmdCancel.OnClick();
    Osc.Clock = 50000000;
    ASSERT_TRUE(Dialog.Load());  // same official text as before: still computed
    ASSERT_TRUE(Dialog.NewClock().has_value());
    // The ratio is 1, so the result must equal the clock just read; a value left from the first
    // showing would be 100000000.
    EXPECT_EQ(*Dialog.NewClock(), 50000000.0);
    EXPECT_FALSE(Dialog.ApplyChanges);
}

// The clock follows the error of the oscillator's own frequency, whatever the multipliers,
// the calibration offset or the width of the chip's word: a real chip, tuned by the core.
TEST_F(CalibrateTest, TheClockMovesByTheErrorOfTheChipsOwnFrequency) {
    struct Case {
        const char* Name;
        std::function<std::unique_ptr<clsOscillator>()> Make;
        double Clock;
        int32_t OscMultiplier, PLLMultiplier, CalibOffset, IF;
        bool HiSideLo;
    };
    // The offset row needs 45998750 Hz from the chip, which is still below half of its 100 MHz
    // clock and so within reach.
    const Case Cases[] = {
        {"IQ,AD9850 DDS (x4)", [] { return std::make_unique<clsAD9850>(); }, 100000000, 4, 1, 0, 12000, true},
        {"AD9850 with a calibration offset", [] { return std::make_unique<clsAD9850>(); }, 100000000, 1, 1, -250, 45000000, true},
        {"Fenwa-H (28-bit word, x4/8)", [] { return std::make_unique<clsAD9834>(); }, 75000000, 4, 8, 0, 12000, true},
        {"AD9951 low side", [] { return std::make_unique<clsAD9951>(); }, 360096000, 1, 1, 0, 455000, false},
    };
    testsupport::RecordingTransport Transport;
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto Chip = K.Make();
        clsVFO Core;
        Core.OscType = Chip.get();
        Chip->LetParent(&Core);
        Core.LetRxMaxFreq(30000000);
        Core.LetOscMultiplier(K.OscMultiplier);
        Core.LetPLLMultiplier(K.PLLMultiplier);
        Core.LetCalibOffset(K.CalibOffset);
        Core.LetIFFrequency(K.IF);
        Core.HiSideLo = K.HiSideLo;
        Chip->LetClkIn(K.Clock);
        Chip->LetIFHandler(&Transport);
        ASSERT_TRUE(Chip->Initialise().Ok());
        Core.LetTunedFrequency(9990000);  // 999000 Hz
        // Precondition for the rest: with a word of 0 the dialog would offer no clock.
        ASSERT_NE(Chip->CurrentTuningWord().Value(), 0);

        frmCalibrate Calibrate(&Core);
        ASSERT_TRUE(Calibrate.Load());
        ASSERT_TRUE(Calibrate.NewClock().has_value());
        EXPECT_EQ(*Calibrate.NewClock(), K.Clock) << "no error keeps the clock";
        // The station heard at 999000 Hz sits at 999100 Hz: the oscillator made the frequency
        // it makes for 999100 Hz, so its clock runs faster by that ratio.
        Calibrate.txtOfficialFreq.SetText("999100");
        // The multipliers are left out because they scale both frequencies alike and cancel in the
        // ratio. In the first row Asked is 1011000 and Made 1011100, so the clock rises by about
        // 99 parts per million.
        const double Asked = 999000.0 + K.CalibOffset + (K.HiSideLo ? K.IF : -K.IF);
        const double Made = 999100.0 + K.CalibOffset + (K.HiSideLo ? K.IF : -K.IF);
        ASSERT_TRUE(Calibrate.NewClock().has_value());
        // The tolerance is tight on purpose: a tuning word is a whole number, and a clock worked
        // back from it could miss by far more than 1e-12.
        EXPECT_NEAR(*Calibrate.NewClock() / K.Clock, Made / Asked, 1e-12);
        Calibrate.Unload();
        Chip->LetIFHandler(nullptr);
    }
}

// Only a DDS chip's clock follows from its word: another oscillator offers nothing to apply.
TEST_F(CalibrateTest, AnOscillatorThatIsNoDDSChipOffersNoClock) {
    // Inherits a working clock and a nonzero word, so the empty MaxClkIn reply is the only thing
    // that can withhold the new clock.
    class SoftOscillator : public ClockedOscillator {
    public:
        Reply<double> MaxClkIn() const override { return {}; }
    };
    SoftOscillator Soft;
    VFO.OscType = &Soft;
    ASSERT_TRUE(Dialog.Load());
    EXPECT_FALSE(Dialog.NewClock().has_value());
    EXPECT_FALSE(Dialog.cmdApply.Enabled());
    EXPECT_FALSE(Dialog.cmdTry.Enabled());
    EXPECT_EQ(Dialog.lblDDSClkinNew.Caption(), "");
    Dialog.Unload();
    // Soft dies with this test while VFO and Dialog live on into TearDown, so the dialog is
    // unloaded and the pointer moved back first.
    VFO.OscType = &Osc;
}

// The units of each row.
TEST_F(CalibrateTest, EveryValueIsInHertz) {
    ASSERT_TRUE(Dialog.Load());
    for (int I : {1, 2, 4, 6}) EXPECT_EQ(Dialog.Label1[I].Caption(), "Hz") << I;
}

TEST(CalibrateReadNumber, ReadsTheLeadingNumberIgnoringSpaces) {
    struct Case {
        const char* Text;
        double Value;
    };
    // Spaces are dropped before parsing, so "1 e 2" is 1e2 = 100 and " - 4" is -4. Reading stops
    // at the first character that cannot continue the number: "1.2.3" gives 1.2, and "1e" gives 1
    // because an exponent without digits does not count. Text without a leading number gives 0,
    // which the dialog refuses as an official frequency.
    const Case Cases[] = {
        {"7 055 000", 7055000}, {"7055000abc", 7055000}, {"abc", 0},   {"", 0},   {"-12.5", -12.5},
        {"1e3", 1000},          {"1e", 1},               {".5", 0.5},  {"+5", 5}, {"1.2.3", 1.2},
        {" - 4", -4},           {".", 0},                {"1 e 2", 100},
    };
    for (const Case& C : Cases) EXPECT_EQ(frmCalibrate::ReadNumber(C.Text), C.Value) << C.Text;
}

}  // namespace
