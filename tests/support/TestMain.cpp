// main() for test binaries without widgets.
#include <gtest/gtest.h>

#include "tests/support/SealedHome.h"

int main(int argc, char** argv) {
    testsupport::SealTestHome();
    ::testing::InitGoogleTest(&argc, argv);
    return testsupport::TestsEnded(RUN_ALL_TESTS());
}
