// main() for the tests of windows on an X server: a private Xvfb with a window manager, and
// the application on Qt's xcb platform. Without Xvfb or the window manager installed every
// test skips; installed but not started, the run fails, since the skips would hide it.
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "platform/ui/Style.h"
#include "platform/ui/xtests/XEnvironment.h"
#include "tests/support/PrivatePulse.h"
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
            std::setlocale(LC_NUMERIC, "C");  // as the program does
            ui::InstallStyle();
            XDesktopReady = true;
        } else if (!testsupport::FindOnPath("Xvfb").empty() && !testsupport::FindOnPath("openbox").empty()) {
            // Installed but not started: skipping would pass what nobody has seen.
            std::fprintf(stderr, "The private desktop did not start: %s\n", X.Why.c_str());
            return testsupport::TestsEnded(1);
        }
        Result = RUN_ALL_TESTS();
    }
    return testsupport::TestsEnded(Result);
}
