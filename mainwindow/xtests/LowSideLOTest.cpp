// "Low Side LO" on the main window as a desktop shows it: for a model that tunes an oscillator
// but has no low-side option of its own, the box is there at its place, keeps a low-side LO
// the model was set up with, and a real click on it switches the side.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsVFO.h"
#include "mainwindow/MainControls.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "platform/settings/Settings.h"
#include "platform/ui/xtests/XEnvironment.h"
#include "platform/ui/xtests/XInput.h"
#include "tests/support/WindowPicture.h"

namespace {

class LowSideLOOnScreen : public StartedProgramFixture {
protected:
    void SetUp() override {
        if (!XDesktopReady) GTEST_SKIP() << "no X server with a window manager (Xvfb, openbox)";
        StartedProgramFixture::SetUp();
    }
    static void Wait(int Ms) {
        QElapsedTimer Clock;
        Clock.start();
        while (Clock.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The widget a user finds at the middle of W.
    static QWidget* AtMiddleOf(QWidget* W) { return QApplication::widgetAt(W->mapToGlobal(W->rect().center())); }
};

TEST_F(LowSideLOOnScreen, ShownAndKeptForAVFOModelWithoutItsOwnOption) {
    const RxDefinition* Model = RXDefinitions::Model(0);
    ASSERT_NE(Model, nullptr);
    ASSERT_TRUE(Model->VFOControl);
    ASSERT_FALSE(Model->LowSideLOOption);
    plat::SaveSetting("OrvikSDR", RXDefinitions::SectionName(*Model), "HiSideLo", "False");
    Open(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == Main.Widget(); }, 5000));
    Wait(700);  // the statistics timer has run (the load runs it once, the clock timer on)
    Main.tmrPerfStats_Timer();

    QWidget* Box = K().chkTuneLo.Widget();
    ASSERT_NE(Box, nullptr);
    EXPECT_TRUE(testsupport::SaveWindowPicture(Main.Widget(), testsupport::ScreenshotDir() / "low-side-lo-vfo-model.png"));
    EXPECT_EQ(AtMiddleOf(Box), Box) << "\"Low Side LO\" is not on the screen";
    EXPECT_EQ(K().chkTuneLo.Value(), ui::CheckBox::vbChecked);
    ASSERT_NE(ReceiverObjects::VFO, nullptr);
    EXPECT_FALSE(ReceiverObjects::VFO->HiSideLo) << "the stored low side was cleared";

    // A real click switches to the high side.
    const QPoint At = Box->mapToGlobal(QPoint(8, Box->height() / 2));
    ASSERT_TRUE(xinput::MovePointer(At.x(), At.y()));
    Wait(200);
    ASSERT_TRUE(xinput::Tap(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return K().chkTuneLo.Value() == ui::CheckBox::vbUnchecked; }, 3000));
    EXPECT_TRUE(ReceiverObjects::VFO->HiSideLo);
}

}  // namespace
