#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "spectrum/tests/ReadoutTestRig.h"

// Delivers an event as the window system does (spontaneous), so the application propagates
// it up the widget tree as it does a real wheel turn. QCoreApplication names this function
// its friend for exactly that purpose.
bool qt_sendSpontaneousEvent(QObject* Receiver, QEvent* Event) {
    return QCoreApplication::sendSpontaneousEvent(Receiver, Event);
}

namespace {

using modWheelMouse::MakeWheelMessage;
using modWheelMouse::WheelHookProc;

class WheelHook : public testing::Test {
protected:
    void SetUp() override {
        readouttest::ReadoutRig::ResetShared();
        // Stands in for the next hook in the chain. Its 7 comes back from WheelHookProc when a
        // message was passed on, while a message held back gives 0.
        modWheelMouse::NextHook = [this](int32_t, int32_t, const WheelMessage&) {
            ++PassedOn;
            return 7;
        };
        // The three step sizes differ, so one notch up from 10 shows which was used: 10.1, 11 or
        // 15.
        CtlArrayEntry& E = CtlArray[3];
        E.Max = 20;
        E.Min = 0;
        E.Value = 10;
        E.FineStep = 0.1f;
        E.Step = 1;
        E.CoarseStep = 5;
        E.Format = "#0.0";
        E.ShowCaption = true;
        E.Control = &Caption;
        // Reads the entry, not an argument, so the tests also prove that the value is updated
        // before the handler runs.
        E.Handler = [this] { Seen.push_back(CtlArray[3].Value); };
        HotReadout = 3;
    }
    void TearDown() override {
        // The handler and NextHook capture this fixture, and the entry points to its label, so
        // they are dropped before the fixture goes.
        readouttest::ReadoutRig::ResetShared();
        F.Unload();
    }

    // One notch: two messages, the second of which steps.
    void Notch(int32_t Distance, bool Shift = false, bool Control = false) {
        const WheelMessage M = MakeWheelMessage(Distance, Shift, Control);
        WheelHookProc(0, 0, M);
        WheelHookProc(0, 0, M);
    }

    ui::Form F{"frmWheel"};
    ui::Label Caption{F, "lblScopeChn1Shift"};
    std::vector<float> Seen;
    int PassedOn = 0;
};

// The first message only counts and leaves 10; the second steps to 11. The notch down returns to
// 10, and all four messages reach the next hook.
TEST_F(WheelHook, EverySecondMessageStepsTheHotReadout) {
    const WheelMessage Up = MakeWheelMessage(120, false, false);
    EXPECT_EQ(WheelHookProc(0, 0, Up), 7);
    EXPECT_FLOAT_EQ(CtlArray[3].Value, 10);
    EXPECT_TRUE(Seen.empty());
    EXPECT_EQ(WheelHookProc(0, 0, Up), 7);
    EXPECT_FLOAT_EQ(CtlArray[3].Value, 11);
    EXPECT_EQ(Seen, std::vector<float>{11});
    EXPECT_EQ(Caption.Caption(), "11.0");
    EXPECT_EQ(CtlArray[3].LastMessage.WParam, Up.WParam);
    Notch(-120);
    EXPECT_FLOAT_EQ(CtlArray[3].Value, 10);
    EXPECT_EQ(PassedOn, 4) << "wheel messages are passed on";
}

struct StepCase {
    bool Shift, Control;
    float Expected;
    int32_t Kind;
};

// With both keys held the fine step is taken, giving 10.1 and not 15.
TEST_F(WheelHook, ShiftCoarseControlFineControlWins) {
    const StepCase Cases[] = {
        {false, false, 11, 0}, {true, false, 15, 1}, {false, true, 10.1f, 2}, {true, true, 10.1f, 2}};
    for (const StepCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << "shift " << C.Shift << " control " << C.Control);
        // A notch starts from the entry's current value, so without this the cases would add up.
        CtlArray[3].Value = 10;
        Notch(120, C.Shift, C.Control);
        EXPECT_FLOAT_EQ(CtlArray[3].Value, C.Expected);
        EXPECT_EQ(modWheelMouse::Hook.StepKind, C.Kind);
    }
}

// 19 plus the coarse step of 5 would be 24 and is held at 20; 1 minus 5 is held at 0. The handler
// and caption still get the limited value.
TEST_F(WheelHook, AStepPastMaxStopsThereAndStillApplies) {
    CtlArray[3].Value = 19;
    Notch(120, true);
    EXPECT_FLOAT_EQ(CtlArray[3].Value, 20);
    EXPECT_EQ(Seen, std::vector<float>{20});
    EXPECT_EQ(Caption.Caption(), "20.0");
    CtlArray[3].Value = 1;
    Notch(-120, true);
    EXPECT_FLOAT_EQ(CtlArray[3].Value, 0);
}

// HotReadout 0 means no readout has the focus. Wheel messages are then held back without being
// counted, so a later readout does not step on its first message.
TEST_F(WheelHook, NoFocusedReadoutChangesNothingAndCountsNothing) {
    HotReadout = 0;
    const WheelMessage Up = MakeWheelMessage(120, false, false);
    EXPECT_EQ(WheelHookProc(0, 0, Up), 0);
    EXPECT_EQ(WheelHookProc(0, 0, Up), 0);
    EXPECT_EQ(modWheelMouse::Hook.WheelCount, 0);
    EXPECT_EQ(PassedOn, 0) << "hidden from the hooks further down";
    EXPECT_FLOAT_EQ(CtlArray[3].Value, 10);
    WheelMessage Key;
    Key.Message = modWheelMouse::WM_KEYDOWN;
    // Even with a readout focused, a key press returns 0, unlike the unrelated message below.
    HotReadout = 3;
    EXPECT_EQ(WheelHookProc(0, 0, Key), 0);
    WheelMessage Other;
    Other.Message = 0x0F;  // anything else is passed on
    EXPECT_EQ(WheelHookProc(0, 0, Other), 7);
}

// Disabled differs from having no focus: wheel and key messages both go on to the next hook, and
// the counter stays at 0.
TEST_F(WheelHook, DisabledReadoutPassesEverythingOn) {
    CtlArray[3].Disabled = true;
    Notch(120);
    EXPECT_FLOAT_EQ(CtlArray[3].Value, 10);
    EXPECT_EQ(modWheelMouse::Hook.WheelCount, 0);
    EXPECT_EQ(PassedOn, 2);
    WheelMessage Key;
    Key.Message = modWheelMouse::WM_KEYDOWN;
    EXPECT_EQ(WheelHookProc(0, 0, Key), 7);
}

// Each pass removes just one of the two conditions, showing that the caption needs both while the
// handler needs neither.
TEST_F(WheelHook, NoCaptionWithoutFormatOrShowCaptionButTheHandlerRuns) {
    for (const bool EmptyFormat : {true, false}) {
        CtlArray[3].Format = EmptyFormat ? "" : "#0.0";
        CtlArray[3].ShowCaption = EmptyFormat;
        Caption.SetCaption("kept");
        Seen.clear();
        Notch(120);
        EXPECT_EQ(Caption.Caption(), "kept");
        EXPECT_EQ(Seen.size(), 1u);
    }
}

TEST_F(WheelHook, MessagesDuringAHandlerAreIgnoredAndNotCounted) {
    int Nested = 0;
    // Sends a whole notch from inside the step. Without the Busy guard it would step again and
    // re-enter this handler; instead both messages return 7, making 14, and the value stays at 11.
    CtlArray[3].Handler = [&] {
        // As if the handler pumped messages and a notch arrived meanwhile.
        Nested += WheelHookProc(0, 0, MakeWheelMessage(120, false, false));
        Nested += WheelHookProc(0, 0, MakeWheelMessage(120, false, false));
    };
    Notch(120);
    EXPECT_FLOAT_EQ(CtlArray[3].Value, 11);
    EXPECT_EQ(Nested, 14) << "passed on";
    EXPECT_EQ(modWheelMouse::Hook.WheelCount, 0);
    EXPECT_FALSE(modWheelMouse::Hook.Busy);
}

// One counter serves all readouts: the first message arrives on entry 3, the second on entry 5,
// and only entry 5 steps.
TEST_F(WheelHook, CounterCarriesOverToTheNextReadout) {
    CtlArrayEntry& Other = CtlArray[5];
    Other = CtlArray[3];
    // The step below also shows that an entry with no handler is accepted.
    Other.Handler = nullptr;
    WheelHookProc(0, 0, MakeWheelMessage(120, false, false));
    HotReadout = 5;
    WheelHookProc(0, 0, MakeWheelMessage(120, false, false));
    EXPECT_FLOAT_EQ(CtlArray[5].Value, 11);
    EXPECT_FLOAT_EQ(CtlArray[3].Value, 10);
}

// A physical wheel event over a label in a frame: one notch is one step, whatever number of
// widgets the event passes through.
class WheelEvents : public WheelHook {
protected:
    void SetUp() override {
        WheelHook::SetUp();
        modWheelMouse::NextHook = nullptr;
        ASSERT_TRUE(F.Load());
        ASSERT_TRUE(modWheelMouse::InstallWheelHook());
    }
    void TearDown() override {
        modWheelMouse::RemoveWheelHook();
        WheelHook::TearDown();
    }
    void Turn(int AngleDelta, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
        QWidget* Target = Inner.Widget();
        // A failure here leaves only Turn, not the test that called it.
        ASSERT_NE(Target, nullptr);
        // Qt reports 120 units of angle for one notch of an ordinary wheel.
        QWheelEvent E(QPointF(2, 2), Target->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, AngleDelta),
                      Qt::NoButton, Mods, Qt::NoScrollPhase, false);
        qt_sendSpontaneousEvent(Target, &E);
    }
    ui::Frame Fr{F, "frReadouts"};
    ui::Label Inner{Fr, "lblInner"};
};

// Steps 10 to 11, then down 5 to 6, then up 0.1 to 6.1.
TEST_F(WheelEvents, OneNotchIsOneStep) {
    Turn(120);
    EXPECT_FLOAT_EQ(CtlArray[3].Value, 11);
    Turn(-120, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(CtlArray[3].Value, 6);
    Turn(120, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FLOAT_EQ(CtlArray[3].Value, 6.1f);
}

// Three turns of 40 make 120, one step. The later 60, -60 and -120 sum to -120, one step back to
// 10.
TEST_F(WheelEvents, HighResolutionDeltasAddUpToNotches) {
    for (int I = 0; I < 3; ++I) Turn(40);
    EXPECT_FLOAT_EQ(CtlArray[3].Value, 11);
    Turn(60);
    EXPECT_FLOAT_EQ(CtlArray[3].Value, 11) << "half a notch";
    Turn(-60);
    Turn(-120);
    EXPECT_FLOAT_EQ(CtlArray[3].Value, 10);
}

TEST_F(WheelEvents, EventsSentByTheProgramAndRemovedHookAreIgnored) {
    QWheelEvent E(QPointF(2, 2), QPointF(2, 2), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // sendEvent does not mark the event as spontaneous, which is what sets it apart from a real
    // turn.
    QCoreApplication::sendEvent(Inner.Widget(), &E);
    EXPECT_FLOAT_EQ(CtlArray[3].Value, 10);
    // TearDown removes the hook again, so a second removal must be harmless.
    modWheelMouse::RemoveWheelHook();
    EXPECT_FALSE(modWheelMouse::WheelHookInstalled());
    Turn(120);
    EXPECT_FLOAT_EQ(CtlArray[3].Value, 10);
}

TEST(WheelLabels, SetCtlArrayLabelsGivesEveryEntryTheLabel) {
    ui::Form F{"frmLabels"};
    ui::Label Label1{F, "Label1"};
    modWheelMouse::SetCtlArrayLabels(&Label1);
    for (const CtlArrayEntry& E : CtlArray) EXPECT_EQ(E.Control, &Label1);
    // The entries point to a local label, so they are reset before it goes out of scope.
    ResetCtlArray();
}

}  // namespace
