// The power switch as a user sees it on an X server: a click on "On" whose sound device will
// not open leaves the switch showing "Off", and "Title Bar Off" leaves the title bar in place.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <memory>

#include "mainwindow/tests/MainWindowFixture.h"
#include "platform/ui/xtests/XEnvironment.h"
#include "tests/support/WindowPicture.h"

namespace {

class PowerSwitchOnScreen : public StartedProgramFixture {
protected:
    void SetUp() override {
        if (!XDesktopReady) GTEST_SKIP() << "no X server with a window manager (Xvfb, openbox)";
        StartedProgramFixture::SetUp();
    }
    void TearDown() override {
        if (XDesktopReady) StartedProgramFixture::TearDown();
        FormCaptionOffOnPwrOn = false;
    }
    static void Store(const char* Key, const char* Value) { plat::SaveSetting("OrvikSDR", "frmMain", Key, Value); }
    // A real click of the pointer at a point of the screen.
    static bool ClickAt(QPoint P) {
        const std::string Command =
            "xdotool mousemove " + std::to_string(P.x()) + " " + std::to_string(P.y()) + " click 1";
        return std::system(Command.c_str()) == 0;
    }
    static QAbstractButton* ButtonAt(QPoint P) { return qobject_cast<QAbstractButton*>(QApplication::widgetAt(P)); }
    static QPoint Centre(QWidget* W) { return W->mapToGlobal(W->rect().center()); }
};

TEST_F(PowerSwitchOnScreen, AFailedStartShowsOffAndKeepsTheTitleBar) {
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "no xdotool";
    Store("SDRModelNo", "13");
    Store("FormCaptionOffOnPwrOn", "True");
    const std::string Missing = (Config.Path() / "missing.wav").string();
    auto Capture = std::make_unique<testsupport::ScopedEnv>("ORVIKSDR_CAPTURE_FILE", Missing);
    Main.Show();
    QWidget* Window = Main.Widget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window, 5000));
    // The manager's frame with its title bar lies above the client area.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->frameGeometry().top() < Window->geometry().top(); }, 5000))
        << "the window starts without its title bar although the power is off";

    QWidget* On = Main.optPwr()->Item(0).Widget();
    QWidget* Off = Main.optPwr()->Item(1).Widget();
    const QPoint OnAt = Centre(On), OffAt = Centre(Off);
    const QRect Placed = Window->frameGeometry();
    const QSize Framed = Window->size();
    ASSERT_EQ(ButtonAt(OnAt), On);
    ASSERT_TRUE(ClickAt(OnAt));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.empty(); }, 5000)) << "the click did not reach \"On\"";
    QTest::qWait(300);
    testsupport::SaveWindowPicture(Window, testsupport::ScreenshotDir() / "PowerSwitchAfterFailedStart.png");
    EXPECT_EQ(Window->frameGeometry(), Placed) << "the window moved although nothing started";
    EXPECT_EQ(Boxes[0].rfind("Unable to read the capture file\ncapture device ", 0), 0u) << Boxes[0];
    ASSERT_EQ(ButtonAt(OnAt), On);
    EXPECT_FALSE(ButtonAt(OnAt)->isChecked()) << "the switch shows \"On\" with no sound";
    ASSERT_EQ(ButtonAt(OffAt), Off);
    EXPECT_TRUE(ButtonAt(OffAt)->isChecked());
    EXPECT_TRUE(Main.optPwr()->Item(2).Widget()->isVisible()) << "\"&Close\" is shown while the power is off";
    EXPECT_LT(Window->frameGeometry().top(), Window->geometry().top()) << "the title bar went although nothing runs";

    // A device that opens: "On" shows on and the title bar goes, as the option asks.
    Capture.reset();
    Boxes.clear();
    ASSERT_TRUE(ClickAt(OnAt));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReceiverRunning; }, 5000));
    EXPECT_TRUE(Boxes.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->frameGeometry().top() == Window->geometry().top(); }, 5000));
    // The manager reframes the window on its own time; look once it has settled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ButtonAt(Centre(On)) == On; }, 5000));
    EXPECT_TRUE(ButtonAt(Centre(On))->isChecked());
    // Only the title bar went: the window shows what it showed, with nothing past its layout.
    EXPECT_EQ(Window->width(), Framed.width());
    EXPECT_LE(Window->height(), Framed.height()) << "controls beyond the layout show below it";
    testsupport::SaveWindowPicture(Window, testsupport::ScreenshotDir() / "PowerSwitchReceiving.png");
}

}  // namespace
