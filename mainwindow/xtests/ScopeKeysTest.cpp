// Arrow keys over the spectrum tune by the step, whether the analyser runs or not.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsVFO.h"
#include "mainwindow/xtests/MainWindowOnX.h"

namespace {

using namespace XInput;

// ---- The spectrum ----

class ScopeKeysOnX : public MainWindowOnX, public testing::WithParamInterface<bool> {};

// Runs once per parameter, with PowerOn called only for true. Right and then Left are each
// measured from a reading taken just before the key.
TEST_P(ScopeKeysOnX, RightAndLeftOverTheSpectrumTuneByTheStep) {
    const bool Receiving = GetParam();
    ShowMain();
    ChooseDisplaySize(3);
    if (Receiving) PowerOn();
    clsVFO& V = *ReceiverObjects::VFO;
    ui::PictureBox& Scope = K().picScope.Item(0);
    ASSERT_TRUE(Scope.Widget()->isVisible());
    const QPoint Over(Scope.Widget()->width() / 3, Scope.Widget()->height() / 2);
    MoveTo(Scope, Over);
    // The analyser swaps its pictures meanwhile.
    ASSERT_TRUE(PumpUntil([&] { return WidgetAt(Scope.Widget()->mapToGlobal(Over)) == Scope.Widget(); }))
        << "the view is what the mouse is over";
    // Read once the view is under the mouse and before the key, since the wait below ends on any
    // difference from it.
    const int32_t Before = V.TunedFrequency();
    const double Step = V.TuneStep();
    // With a zero step the key would change nothing, and the wait below would time out and blame
    // the focus.
    ASSERT_GT(Step, 0);
    Key(XK::Right);
    ASSERT_TRUE(PumpUntil([&] { return V.TunedFrequency() != Before; }, std::chrono::seconds(2)))
        << "Right over the spectrum did not tune; keys went to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    // The wait only proves a change; this checks its size and direction. With a step of 100, a
    // move of 100 passes, 101 or -100 fails.
    EXPECT_NEAR(V.TunedFrequency() - Before, Step, 0.5);

    // Back by the step, with the mouse still over the view.
    const QPoint Beside(Scope.Widget()->width() / 3 + 2, Scope.Widget()->height() / 2);
    // Two pixels right of the first spot, so the pointer really moves again before the second key.
    MoveTo(Scope, Beside);
    ASSERT_TRUE(PumpUntil([&] { return WidgetAt(Scope.Widget()->mapToGlobal(Beside)) == Scope.Widget(); }));
    const int32_t Middle = V.TunedFrequency();
    Key(XK::Left);
    ASSERT_TRUE(PumpUntil([&] { return V.TunedFrequency() != Middle; }, std::chrono::seconds(2)));
    // Operands are swapped because Left must lower the frequency.
    EXPECT_NEAR(Middle - V.TunedFrequency(), V.TuneStep(), 0.5);
}

// The generator ends the test names in "Off" and "On" instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(ReceiverOnAndOff, ScopeKeysOnX, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& I) { return I.param ? "On" : "Off"; });

}  // namespace
