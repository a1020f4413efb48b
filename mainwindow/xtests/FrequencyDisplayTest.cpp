// The frequency display as the screen shows it: the decimal points, the step marker under the
// chosen digit and the padlock of a locked step.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <string>

#include "frame/core/PublicFuncs.h"
#include "frame/core/PublicVars.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsVFO.h"
#include "mainwindow/xtests/MainWindowOnX.h"

namespace {

class FrequencyDisplayOnX : public MainWindowOnX {
protected:
    uint32_t Tuning() const { return static_cast<uint32_t>(PublicVars::SDRColourSchemes.Tuning); }
    // Pixels of the lock's place that are not the frame's background: none without a padlock.
    int PadlockPixels() { return CountOtherPixels(Grab(K().imgTuneStepLock), 0); }
    // How much of the two columns just beside digit I (below its top 10 pixels) is in the
    // marker's colour: the marker's sides, when it surrounds that digit.
    double MarkerAround(int I) {
        QWidget* Digit = K().lbl7Seg.Item(I).Widget();
        const QImage Panel = Grab(K().picFreqDisp);
        const QRect R = Digit->geometry();
        int Hits = 0, All = 0;
        for (int X : {R.left() - 1, R.right() + 1})
            for (int Y = R.top() + 12; Y <= R.bottom() - 1; ++Y, ++All)
                if (Panel.valid(X, Y) && CountPixels(Panel.copy(X, Y, 1, 1), Tuning(), 8) == 1) ++Hits;
        return All ? static_cast<double>(Hits) / All : 0.0;
    }
    // The step list opened by a right click on the rate caption, its row Row chosen by a click.
    void ChooseStepByMouse(int Row) {
        ui::ComboBox& Steps = K().cboTuningSteps;
        auto* Box = qobject_cast<QComboBox*>(Steps.Widget());
        ASSERT_NE(Box, nullptr);
        Click(K().lblTuningRate, std::nullopt, 2);
        ASSERT_TRUE(PumpUntil([&] { return Steps.Visible(); }, std::chrono::seconds(2))) << "no step list";
        Click(Steps);
        ASSERT_TRUE(PumpUntil([&] { return Box->view()->isVisible(); }, std::chrono::seconds(2))) << "the list did not drop down";
        Pump(200);  // the drop-down's opening animation
        QAbstractItemView* View = Box->view();
        const QRect Item = View->visualRect(Box->model()->index(Row, 0));
        ASSERT_TRUE(Item.isValid()) << "row " << Row;
        Click(View->viewport(), Item.center());
        Pump(200);
    }
};

TEST_F(FrequencyDisplayOnX, TheDecimalPointsShowBetweenTheGroups) {
    ShowMain();
    const QImage Panel = Grab(K().picFreqDisp);
    SavePicture(Panel, "frequency-display");
    const uint32_t Point = static_cast<uint32_t>(PublicFuncs::ShadeColour(PublicVars::SDRColourSchemes.Tuning, 50));
    // One point after each of the three groups of digits: MHz, kHz and Hz (the hundreds of
    // MHz come before lbl7Seg(0)).
    for (int Group = 0; Group < 3; ++Group) {
        const QRect Last = K().lbl7Seg.Item(Group * 3 + 1).Widget()->geometry();
        const QRect Gap(Last.right() - 2, Last.top(), 12, Last.height() + 4);
        EXPECT_GE(CountPixels(Panel.copy(Gap), Point, 8), 4) << "no decimal point after group " << Group;
    }
}

TEST_F(FrequencyDisplayOnX, TheStepMarkerSurroundsTheChosenDigit) {
    ShowMain();
    // Unlocked, the digit under the mouse is the step; a click locks it.
    for (int Digit : {4, 6}) {
        ReceiverObjects::VFO->TuneStepLock = false;
        MoveTo(K().lbl7Seg.Item(Digit));
        EXPECT_GT(MarkerAround(Digit), 0.8) << "no marker around digit " << Digit << " under the mouse";
        EXPECT_LT(MarkerAround(Digit == 4 ? 6 : 4), 0.2) << "the marker stayed at the other digit";
    }
    SavePicture(Grab(K().picFreqDisp), "step-marker");
}

// A step that is one digit's unit reads and is marked the same whether it is chosen from the
// step list or by a click on that digit.
TEST_F(FrequencyDisplayOnX, AStepFromTheListReadsAndIsMarkedAsAClickOnItsDigit) {
    ShowMain();
    clsVFO& V = *ReceiverObjects::VFO;
    const struct {
        int32_t Step;  // 0.1 Hz
        int Digit;
        const char* Item;
    } Cases[] = {{10000, 4, "1 KHz"}, {1000, 5, "100 Hz"}, {100000, 3, "10 KHz"}, {10, 7, "1 Hz"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Item);
        const auto At = std::find(TuningStepArray.begin(), TuningStepArray.end(), C.Step);
        ASSERT_NE(At, TuningStepArray.end());
        const int Row = static_cast<int>(At - TuningStepArray.begin());
        ASSERT_NE(K().cboTuningSteps.List(Row).find(C.Item), std::string::npos) << K().cboTuningSteps.List(Row);

        ASSERT_NO_FATAL_FAILURE(ChooseStepByMouse(Row));
        ASSERT_EQ(V.TuneStep(), C.Step) << "the list did not set the step";
        const std::string FromList = K().lblTuningRate.Caption();
        const double ListMarker = MarkerAround(C.Digit);
        SavePicture(Grab(K().frFreqCtl), std::string("step-from-list-") + C.Item);

        Click(K().lbl7Seg.Item(C.Digit));
        Pump(200);
        ASSERT_EQ(V.TuneStep(), C.Step) << "the click set another step";
        EXPECT_EQ(FromList, K().lblTuningRate.Caption()) << "the list and the digit name the step differently";
        EXPECT_GT(ListMarker, 0.8) << "from the list the marker is not around digit " << C.Digit;
        EXPECT_GT(MarkerAround(C.Digit), 0.8) << "after the click the marker is not around digit " << C.Digit;
        Pump(600);  // no double-click with the next case's clicks
    }
}

TEST_F(FrequencyDisplayOnX, ThePadlockShowsWhileTheStepIsLocked) {
    ShowMain();
    clsVFO& V = *ReceiverObjects::VFO;
    ASSERT_TRUE(V.TuneStepLock) << "start-up locks the step";
    EXPECT_GT(PadlockPixels(), 10) << "a locked step without the padlock";
    EXPECT_EQ(WidgetAt(CentreOf(K().imgTuneStepLock)), K().imgTuneStepLock.Widget()) << "the padlock takes the double-click";
    SavePicture(Grab(K().frFreqCtl), "padlock-locked");

    // A double-click on the padlock unlocks and hides it.
    DoubleClick(K().imgTuneStepLock);
    EXPECT_FALSE(V.TuneStepLock);
    EXPECT_EQ(PadlockPixels(), 0);

    // A click on a digit chooses and locks its step; another click (not a double-click)
    // unlocks it, and the next locks it again.
    Click(K().lbl7Seg.Item(5));
    EXPECT_TRUE(V.TuneStepLock);
    EXPECT_GT(PadlockPixels(), 10);
    EXPECT_GT(MarkerAround(5), 0.8);
    Pump(600);
    Click(K().lbl7Seg.Item(5));
    EXPECT_FALSE(V.TuneStepLock);
    EXPECT_EQ(PadlockPixels(), 0);
    Pump(600);
    Click(K().lbl7Seg.Item(5));
    EXPECT_TRUE(V.TuneStepLock);
    EXPECT_GT(PadlockPixels(), 10);
}

}  // namespace
