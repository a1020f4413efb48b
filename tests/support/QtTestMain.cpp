// main() for test binaries that need widgets: one offscreen QApplication per binary.
#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/ui/Style.h"
#include "tests/support/SealedHome.h"

int main(int argc, char** argv) {
    testsupport::SealTestHome();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int Result = 0;
    {
        QApplication App(argc, argv);
        std::setlocale(LC_NUMERIC, "C");  // as the program does
        ui::InstallStyle();
        ::testing::InitGoogleTest(&argc, argv);
        Result = RUN_ALL_TESTS();
    }
    return testsupport::TestsEnded(Result);
}
