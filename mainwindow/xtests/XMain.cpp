// main() for the main window's tests on an X server: a private Xvfb with a window manager,
// and the application on Qt's xcb platform. Without Xvfb or the window manager every test
// skips. The process gets a home and a runtime folder of its own (tests/support/SealedHome),
// so neither Qt nor the window manager touches the user's.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "mainwindow/xtests/MainWindowOnX.h"
#include "platform/ui/Style.h"
#include "tests/support/SealedHome.h"
#include "tests/support/XServer.h"

bool XDesktopReady = false;

int main(int argc, char** argv) {
    testsupport::SealTestHome();
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no X server.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    int Result = 0;
    {
        testsupport::XServer X(true);
        std::unique_ptr<QApplication> App;
        if (!X.Display.empty() && X.WindowManager) {
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::setenv("DISPLAY", X.Display.c_str(), 1);
            App = std::make_unique<QApplication>(argc, argv);
            ui::InstallStyle();
            XDesktopReady = true;
        }
        Result = RUN_ALL_TESTS();
        XInput::Close();
        App.reset();
    }
    return testsupport::TestsEnded(Result);
}
