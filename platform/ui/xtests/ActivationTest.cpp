// Activation as a window manager handles it: a window shown without activation leaves the
// keys with the active window, and the program can take them back with SetFocus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/ui/Form.h"
#include "platform/ui/xtests/XEnvironment.h"

namespace {

class Activation : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XDesktopReady) GTEST_SKIP() << "no X server with a window manager (Xvfb, openbox)";
    }
    void TearDown() override { Main.Unload(); }
    static bool BecomesActive(ui::Form& F) {
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == F.Widget(); }, 5000);
    }
    ui::Form Main{"Main"};
};

TEST_F(Activation, AWindowShownWithoutActivationLeavesTheKeysWhereTheyAre) {
    Main.Move(600, 600, 6000, 4500);
    Main.Show();
    ASSERT_TRUE(BecomesActive(Main));

    // A new window without a frame, which the manager activates when it is shown normally.
    struct Case {
        bool Activates;
        bool PopActive;
    } Cases[] = {{false, false}, {true, true}};
    for (const Case& C : Cases) {
        ui::Form Pop("Pop");
        Pop.SetBorderStyle(ui::BorderStyle::None);
        Pop.Move(2400, 2400, 2700, 1605);
        Pop.SetActivatesOnShow(C.Activates);
        Pop.Show(false, &Main);
        if (C.PopActive) {
            EXPECT_TRUE(BecomesActive(Pop)) << "the manager activates a window shown normally";
        } else {
            QTest::qWait(600);
            EXPECT_EQ(QApplication::activeWindow(), Main.Widget());
        }
        EXPECT_TRUE(Pop.Widget()->isVisible());
        // The program gives the keys back to its main window.
        Main.SetFocus();
        EXPECT_TRUE(BecomesActive(Main)) << C.Activates;
        Pop.Unload();
    }
}

}  // namespace
