// main() for test binaries that need widgets: one offscreen QApplication per binary.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/ui/Style.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication App(argc, argv);
    ui::InstallStyle();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
