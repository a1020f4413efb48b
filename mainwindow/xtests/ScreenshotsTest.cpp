// Pictures for a person to look at: the main window in each display size, receiving the
// built-in signal generator, as the X server shows it (build/screenshots/x-main-*.png).
#include <gtest/gtest.h>

#include <string>

#include "mainwindow/xtests/MainWindowOnX.h"

namespace {

TEST_F(MainWindowOnX, ScreenshotsOfEachDisplaySizeWhileReceiving) {
    ShowMain();
    PowerOn();
    const char* Names[] = {"Comp", "Std", "Ext", "Full"};
    for (int S = 0; S < 4; ++S) {
        ChooseDisplaySize(S);
        Pump(1000);
        EXPECT_TRUE(SavePicture(Grab(), std::string("main-") + Names[S])) << Names[S];
    }
}

}  // namespace
