#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QDial>
#include <QFocusEvent>
#include <QSlider>

#include "platform/ui/Form.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Slider.h"

namespace {

class SliderTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(F.Load()); }
    void TearDown() override {
        F.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ui::Form F{"frmSliders"};
};

TEST_F(SliderTest, CodeSetsRaiseChangeOnlyWhenThePositionMoves) {
    ui::Slider S(F, "sldOutVolume");
    int Changes = 0;
    S.OnChange = [&] { ++Changes; };
    S.SetMin(-10000);
    S.SetMax(8000);
    EXPECT_EQ(Changes, 0);
    S.SetValue(-1000);
    S.SetValue(-1000);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(S.Value(), -1000);
    S.SetValue(9000);  // clamped to Max
    EXPECT_EQ(S.Value(), 8000);
    EXPECT_EQ(Changes, 2);
    S.SetMax(100);  // pulls the position into the new range
    EXPECT_EQ(S.Value(), 100);
    EXPECT_EQ(Changes, 3);
    auto* W = qobject_cast<QSlider*>(S.Widget());
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->value(), 100);
    EXPECT_EQ(W->minimum(), -10000);
}

TEST_F(SliderTest, UserMoveOfTheWidgetRaisesChange) {
    ui::Dial D(F, "dialNB");
    D.SetMax(10000);
    int Changes = 0;
    D.OnChange = [&] { ++Changes; };
    auto* W = qobject_cast<QDial*>(D.Widget());
    ASSERT_NE(W, nullptr);
    W->setValue(1234);  // as a user's drag does
    EXPECT_EQ(D.Value(), 1234);
    EXPECT_EQ(Changes, 1);
}

TEST(SliderUnloaded, KeepsItsPropertiesUntilTheFormLoads) {
    ui::Form F{"frmLater"};
    ui::Slider S(F, "sldNB");
    S.SetMax(10000);
    S.SetTickFrequency(1000);
    S.SetLargeChange(10);
    S.SetValue(500);
    ASSERT_TRUE(F.Load());
    auto* W = qobject_cast<QSlider*>(S.Widget());
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->value(), 500);
    EXPECT_EQ(W->tickInterval(), 1000);
    EXPECT_EQ(W->pageStep(), 10);
    F.Unload();
}

// A vertical slider has its minimum at the top, before and after the form loads; a focus
// change raises the lost-focus event once.
TEST_F(SliderTest, VerticalSlidersRunDownwardsAndReportLostFocus) {
    ui::Slider S(F, "sldBW");
    S.Move(0, 0, 360, 1200);
    S.SetOrientation(ui::Slider::Orientation::Vertical);
    S.SetMin(0);
    S.SetMax(1999);
    S.SetValue(0);
    auto* W = qobject_cast<QSlider*>(S.Widget());
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->orientation(), Qt::Vertical);
    // Qt draws a vertical slider's minimum at the bottom unless its appearance is inverted.
    EXPECT_TRUE(W->invertedAppearance());
    int Lost = 0;
    S.OnLostFocus = [&] { ++Lost; };
    QFocusEvent Out(QEvent::FocusOut);
    QCoreApplication::sendEvent(W, &Out);
    EXPECT_EQ(Lost, 1);

    ui::Form Later{"frmLaterVertical"};
    ui::Slider V(Later, "sldNotch");
    V.SetOrientation(ui::Slider::Orientation::Vertical);
    ASSERT_TRUE(Later.Load());
    auto* VW = qobject_cast<QSlider*>(V.Widget());
    ASSERT_NE(VW, nullptr);
    EXPECT_EQ(VW->orientation(), Qt::Vertical);
    EXPECT_TRUE(VW->invertedAppearance());
    Later.Unload();
}

// A frame brought to the front stays above the controls made after it, also after the form
// is loaded again.
TEST(FloatingFrame, StaysAboveItsNeighbours) {
    ui::Form Host{"frmFloat"};
    ui::Frame Panel(Host, "frLMSAdjust");
    Panel.ZOrder();
    ui::Frame Later(Host, "Frame2");
    ASSERT_TRUE(Host.Load());
    for (int Round = 0; Round < 2; ++Round) {
        QCoreApplication::processEvents();
        QWidget* Parent = Panel.Widget()->parentWidget();
        QWidget* Top = nullptr;
        for (QObject* O : Parent->children())
            if (O->isWidgetType()) Top = static_cast<QWidget*>(O);
        EXPECT_EQ(Top, Panel.Widget()) << Round;
        Panel.Move(500, 700);
        EXPECT_EQ(Panel.Left(), 500);
        Host.Unload();
        ASSERT_TRUE(Host.Load());
    }
    Host.Unload();
}

}  // namespace
