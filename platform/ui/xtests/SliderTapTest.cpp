// A tap on a slider's groove, its press and release reaching the program together as a
// touchpad or a fast click sends them, pages the slider once and stops there, even when the
// slider's change handler pumps messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSlider>
#include <QTest>

#include "platform/ui/Form.h"
#include "platform/ui/Pump.h"
#include "platform/ui/Slider.h"
#include "platform/ui/xtests/XEnvironment.h"
#include "platform/ui/xtests/XInput.h"
#include "tests/support/SliderGroove.h"
#include "tests/support/WindowPicture.h"

namespace {

class SliderTap : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XDesktopReady) GTEST_SKIP() << "no X server with a window manager (Xvfb, openbox)";
    }
    void TearDown() override { Main.Unload(); }
    // A point on the groove, well right of the handle, in screen pixels.
    static QPoint GroovePoint(QSlider& S) {
        return S.mapToGlobal(QPoint(S.width() * 9 / 10, testsupport::SliderGroove(S).center().y()));
    }
    static void Wait(int Ms) {
        QElapsedTimer Clock;
        Clock.start();
        while (Clock.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    ui::Form Main{"Main"};
};

TEST_F(SliderTap, PressAndReleaseTogetherPageOnceWhileTheHandlerPumps) {
    Main.Move(600, 600, 6000, 2000);
    ui::Slider S(Main, "sldPhaseAngle");
    S.Move(300, 300, 5000, 500);
    S.SetMin(-9000);
    S.SetMax(9000);
    S.SetLargeChange(50);
    S.SetSmallChange(1);
    S.SetTickFrequency(100);
    int Changes = 0;
    S.OnChange = [&] {
        ++Changes;
        ui::DoEvents();  // as a handler that repaints through the message pump does
    };
    Main.Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == Main.Widget(); }, 5000));
    auto* W = qobject_cast<QSlider*>(S.Widget());
    ASSERT_NE(W, nullptr);

    const QPoint At = GroovePoint(*W);
    ASSERT_TRUE(xinput::MovePointer(At.x(), At.y()));
    Wait(300);
    ASSERT_TRUE(xinput::Tap(1));
    Wait(1500);  // three times the slider's repeat delay

    EXPECT_EQ(S.Value(), 50);
    EXPECT_EQ(W->value(), 50);
    EXPECT_EQ(Changes, 1);
    // What the screen shows is the slider one page on: the same picture as the slider put there.
    const QImage Tapped = W->grab().toImage();
    EXPECT_TRUE(testsupport::SaveWindowPicture(Main.Widget(), testsupport::ScreenshotDir() / "slider-tap.png"));
    S.OnChange = nullptr;
    S.SetValue(0);
    S.SetValue(50);
    Wait(100);
    EXPECT_TRUE(Tapped == W->grab().toImage()) << "the slider on screen is not at one page";
}

}  // namespace
