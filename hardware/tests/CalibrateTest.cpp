#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "hardware/clsAD9834.h"
#include "hardware/clsOscillator.h"
#include "hardware/clsVFO.h"
#include "hardware/frmCalibrate.h"
#include "hardware/tests/ReceiverTestFixture.h"

namespace {

// The oscillator as the dialog sees it: a clock and the last tuning word.
class ClockedOscillator : public clsOscillator {
public:
    Reply<double> ClkIn() const override { return Member::Done(Clock); }
    Reply<> LetClkIn(double Value) override {
        Clock = Value;
        ClocksSet.push_back(Value);
        return Member::Done();
    }
    Reply<int32_t> CurrentTuningWord() const override { return Member::Done(Word); }

    double Clock = 100000000;
    int32_t Word = 303525339;
    std::vector<double> ClocksSet;
};

class CalibrateTest : public ReceiverTest {
protected:
    void SetUp() override {
        ReceiverTest::SetUp();
        VFO.LetRxMaxFreq(30000000);
        VFO.LetIFFrequency(12000);
        VFO.HiSideLo = true;
        VFO.PresetTunedFrequency(70550000);  // 7055000 Hz
        VFO.OscType = &Osc;
    }
    void TearDown() override {
        Dialog.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ReceiverTest::TearDown();
    }

    void Type(const std::string& Text) {
        auto* Edit = qobject_cast<QLineEdit*>(Dialog.txtOfficialFreq.Widget());
        ASSERT_NE(Edit, nullptr);
        Edit->selectAll();
        QKeyEvent Del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(Edit, &Del);
        for (char C : Text) {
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
    EXPECT_NEAR(*Dialog.NewClock(), 99999999.93684876, 1e-6);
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
    const Case Cases[] = {
        {"7055010", true, 100000141.43960798, "100 000 141"},
        {"7 055 000", true, 99999999.93684876, "100 000 000"},
        {"7055000 Hz", true, 99999999.93684876, "100 000 000"},
        {"7054999.6", true, 99999999.93684876, "100 000 000"},
        {"7079000", false, 99999999.93684876, "100 000 000"},  // low-side LO: official - IF
    };
    for (const Case& C : Cases) {
        VFO.HiSideLo = C.HiSideLo;
        ASSERT_TRUE(Dialog.Load());
        Dialog.txtOfficialFreq.SetText(C.Text);
        ASSERT_TRUE(Dialog.NewClock().has_value()) << C.Text;
        EXPECT_NEAR(*Dialog.NewClock(), C.Clock, 1e-6) << C.Text;
        EXPECT_EQ(Dialog.lblDDSClkinNew.Caption(), C.Shown) << C.Text;
        Dialog.Unload();
    }
}

TEST_F(CalibrateTest, TypingRecomputes) {
    ASSERT_TRUE(Dialog.Load());
    Type("7 055 010");
    EXPECT_EQ(Dialog.txtOfficialFreq.Text(), "7 055 010");
    ASSERT_TRUE(Dialog.NewClock().has_value());
    EXPECT_NEAR(*Dialog.NewClock(), 100000141.43960798, 1e-6);
}

TEST_F(CalibrateTest, TryThenCancelRestoresTheStartingClock) {
    ASSERT_TRUE(Dialog.Load());
    Dialog.txtOfficialFreq.SetText("7055010");
    Dialog.cmdTry.OnClick();
    EXPECT_NEAR(Osc.Clock, 100000141.43960798, 1e-6);
    EXPECT_TRUE(Dialog.IsLoaded());
    Dialog.cmdCancel.OnClick();
    EXPECT_EQ(Osc.Clock, 100000000);
    EXPECT_FALSE(Dialog.ApplyChanges);
    EXPECT_FALSE(Dialog.IsLoaded());
    EXPECT_EQ(Osc.ClocksSet.size(), 2u);
}

TEST_F(CalibrateTest, ClosingTheWindowKeepsNothingTried) {
    ASSERT_TRUE(Dialog.Load());
    Dialog.txtOfficialFreq.SetText("7055010");
    Dialog.cmdTry.OnClick();
    ASSERT_NE(Dialog.Widget(), nullptr);
    Dialog.Widget()->close();
    EXPECT_FALSE(Dialog.IsLoaded());
    EXPECT_EQ(Osc.Clock, 100000000);
    EXPECT_FALSE(Dialog.ApplyChanges);
}

TEST_F(CalibrateTest, ApplySetsTheClockAndCloses) {
    ASSERT_TRUE(Dialog.Load());
    Dialog.txtOfficialFreq.SetText("7055010");
    Dialog.cmdApply.OnClick();
    EXPECT_NEAR(Osc.Clock, 100000141.43960798, 1e-6);
    EXPECT_TRUE(Dialog.ApplyChanges);
    EXPECT_FALSE(Dialog.IsLoaded());
}

TEST_F(CalibrateTest, EnterAppliesThroughTheDefaultButton) {
    ASSERT_TRUE(Dialog.Load());
    Dialog.txtOfficialFreq.SetText("7055010");
    QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(Dialog.txtOfficialFreq.Widget(), &Enter);
    EXPECT_TRUE(Dialog.ApplyChanges);
    EXPECT_NEAR(Osc.Clock, 100000141.43960798, 1e-6);
}

TEST_F(CalibrateTest, ZeroOfficialFrequencyIsRefusedWithAMessage) {
    ASSERT_TRUE(Dialog.Load());
    const double Before = *Dialog.NewClock();
    for (const char* Text : {"", "0", "abc", "0.4"}) {
        Boxes.clear();
        Dialog.txtOfficialFreq.SetText("7055010");
        Dialog.txtOfficialFreq.SetText(Text);
        ASSERT_EQ(Boxes.size(), 1u) << Text;
        EXPECT_EQ(Boxes[0].Prompt, "Official Frequency must not be ZERO");
        EXPECT_NEAR(*Dialog.NewClock(), 100000141.43960798, 1e-6) << "keeps the last clock";
    }
    EXPECT_NE(Before, *Dialog.NewClock());
}

TEST_F(CalibrateTest, NoTuningWordYetOffersNoClock) {
    Osc.Word = 0;
    ASSERT_TRUE(Dialog.Load());
    EXPECT_FALSE(Dialog.NewClock().has_value());
    EXPECT_EQ(Dialog.lblDDSClkinNew.Caption(), "");
    EXPECT_FALSE(Dialog.cmdTry.Enabled());
    EXPECT_FALSE(Dialog.cmdApply.Enabled());
    Dialog.cmdTry.OnClick();
    Dialog.cmdApply.OnClick();
    EXPECT_TRUE(Osc.ClocksSet.empty());
    EXPECT_TRUE(Dialog.IsLoaded());
    Dialog.cmdCancel.OnClick();
    EXPECT_EQ(Osc.Clock, 100000000);
    EXPECT_FALSE(Dialog.ApplyChanges);
}

TEST_F(CalibrateTest, ANegativeClockIsNotOffered) {
    VFO.HiSideLo = false;
    ASSERT_TRUE(Dialog.Load());
    Dialog.txtOfficialFreq.SetText("5000");  // 5000 - 12000 Hz: below the IF
    ASSERT_TRUE(Dialog.NewClock().has_value());
    EXPECT_LT(*Dialog.NewClock(), 0);
    EXPECT_FALSE(Dialog.cmdTry.Enabled());
    Dialog.cmdTry.OnClick();
    EXPECT_TRUE(Osc.ClocksSet.empty());
    Dialog.txtOfficialFreq.SetText("7079000");
    EXPECT_TRUE(Dialog.cmdTry.Enabled());
}

TEST_F(CalibrateTest, EachShowingReadsTheOscillatorAfresh) {
    ASSERT_TRUE(Dialog.Load());
    Dialog.cmdCancel.OnClick();
    Osc.Word = 303525339 / 2;
    ASSERT_TRUE(Dialog.Load());  // same official text as before: still computed
    ASSERT_TRUE(Dialog.NewClock().has_value());
    EXPECT_NEAR(*Dialog.NewClock(), 2 * 99999999.93684876, 2.0);
    EXPECT_FALSE(Dialog.ApplyChanges);
}

TEST_F(CalibrateTest, The28BitWordOfTheAD9834) {
    class AD9834WithWord : public clsAD9834 {
    public:
        Reply<int32_t> CurrentTuningWord() const override { return Member::Done(int32_t{25053976}); }
    };
    AD9834WithWord Chip;
    Chip.LetClkIn(75000000);
    VFO.OscType = &Chip;
    VFO.LetIFFrequency(0);
    VFO.PresetTunedFrequency(70000000);
    ASSERT_TRUE(Dialog.Load());
    ASSERT_TRUE(Dialog.NewClock().has_value());
    EXPECT_NEAR(*Dialog.NewClock(), 74999999.68068941, 1e-6);
    Dialog.Unload();
    VFO.OscType = &Osc;
}

TEST(CalibrateReadNumber, ReadsTheLeadingNumberIgnoringSpaces) {
    struct Case {
        const char* Text;
        double Value;
    };
    const Case Cases[] = {
        {"7 055 000", 7055000}, {"7055000abc", 7055000}, {"abc", 0},   {"", 0},   {"-12.5", -12.5},
        {"1e3", 1000},          {"1e", 1},               {".5", 0.5},  {"+5", 5}, {"1.2.3", 1.2},
        {" - 4", -4},           {".", 0},                {"1 e 2", 100},
    };
    for (const Case& C : Cases) EXPECT_EQ(frmCalibrate::ReadNumber(C.Text), C.Value) << C.Text;
}

}  // namespace
