// The frequency display: digits, tuning steps and their locks, group clearing and the
// switches beside the digits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "controls/FrequencyDisplay.h"
#include "controls/tests/FrequencyPanelFixture.h"
#include "platform/ui/PopupMenu.h"
#include "spectrum/MouseOverS.h"

namespace {

using Display = FrequencyPanelFixture;

// The nine-digit row takes its text right-aligned, with blanks for missing places. Each frequency
// is copied to a local first, because the table entry is const and the display call gets a plain
// variable.
TEST_F(Display, DigitsShowTheFrequencyFromTheRight) {
    struct Case {
        int32_t Frequency;  // 0.1 Hz
        const char* Digits;
        const char* Hundreds;
    };
    // 70500000 tenths of a Hz is 7.05 MHz: eight digits, so one blank leads. 1011000000 has ten
    // digits: the first goes to the hundreds label, and the nine left keep their leading zero,
    // since a digit stands before it. Zero itself leaves the row blank.
    const Case Cases[] = {
        {0, "         ", ""},
        {70500000, " 70500000", ""},
        {5, "        5", ""},
        {999999999, "999999999", ""},
        {1011000000, "011000000", "1"},  // 101.1 MHz: the tenth digit shows from 100 MHz on
        {1200000000, "200000000", "1"},
    };
    for (const Case& C : Cases) {
        int32_t F = C.Frequency;
        FrequencyDisplay::Display7SegInt32(F);
        EXPECT_EQ(Shown(), C.Digits) << C.Frequency;
        EXPECT_EQ(Hundreds.Caption(), C.Hundreds) << C.Frequency;
    }
}

// The oscillator readout is refreshed as a side effect of showing a new digit text, so a changed
// oscillator output stays unseen until the digits differ from the last ones shown. The output is
// in 0.1 Hz and the readout drops that last place: 70500000 reads as 7 050 000 Hz.
TEST_F(Display, OscillatorReadoutFollowsOnlyANewText) {
    V().LetOscOut(70500000);
    int32_t F = 70500000;
    FrequencyDisplay::Display7SegInt32(F);
    EXPECT_EQ(OscReadout.Caption(), "7 050 000 Hz");
    V().LetOscOut(71000000);
    FrequencyDisplay::Display7SegInt32(F);
    EXPECT_EQ(OscReadout.Caption(), "7 050 000 Hz") << "the same text again redraws nothing";
    std::string Text = "070500000";
    FrequencyDisplay::Display7Seg(Text);
    EXPECT_EQ(OscReadout.Caption(), "7 050 000 Hz") << "compared before blanking: the same text";
    // One changed digit makes the text new, and only now does the readout pick up the 71000000 set
    // earlier.
    Text = "070500010";
    FrequencyDisplay::Display7Seg(Text);
    EXPECT_EQ(Text, " 70500010") << "the caller's text is blanked in place";
    EXPECT_EQ(Shown(), " 70500010");
    EXPECT_EQ(OscReadout.Caption(), "7 100 000 Hz");
}

// Digits count from the left, so digit N stands for a step of 10^(8-N) tenths of a Hz: digit 5
// gives 1000, which is 100 Hz, and digit 0 gives 10 MHz. The step is set when the hovered digit
// changes; the fixture starts with digit 0, so hovering there first changes no step but still
// claims HotReadout.
TEST_F(Display, HoverChoosesTheStepOnceTheHoveredDigitMoves) {
    const std::string Before = Rate.Caption();
    Hover(Digits.Item(0));
    EXPECT_EQ(Rate.Caption(), Before) << "digit 0 is the hovered digit at start";
    EXPECT_EQ(HotReadout, lbl7SegIndex);
    Hover(Digits.Item(5));
    EXPECT_EQ(Rate.Caption(), "x 100 Hz");
    EXPECT_EQ(V().TuneStep(), 1000);
    EXPECT_EQ(TuneRequestStep, 1000);
    EXPECT_EQ(TuneStepDigit, 5);
    EXPECT_EQ(Digits.Item(5).ForeColor(), Focus);
    // The marker frames the digit with 20 to spare on either side and starts 150 below its top.
    // With the fixture's layout digit 5 is at 1815 and 345 wide, so the marker is at 1795 and 385
    // wide.
    EXPECT_EQ(Marker.Left(), Digits.Item(5).Left() - 20);
    EXPECT_EQ(Marker.Top(), Digits.Item(5).Top() + 150);
    EXPECT_EQ(Marker.Width(), Digits.Item(5).Width() + 40);
    EXPECT_EQ(Marker.Height(), Digits.Item(5).Height() - 150);
    Hover(Digits.Item(0));
    EXPECT_EQ(Rate.Caption(), "x 10 MHz");
    EXPECT_EQ(Digits.Item(5).ForeColor(), Normal);
    EXPECT_EQ(Digits.Item(0).ForeColor(), Focus);
}

// Each pass sets one of the two locks and clears the other, so either must be enough by itself to
// hold the step of digit 5. HotReadout is zeroed first to show that hovering still claims it under
// a lock.
TEST_F(Display, EitherLockLeavesTheStepToHovering) {
    Hover(Digits.Item(5));
    for (const bool CoreLock : {true, false}) {
        V().TuneStepLock = CoreLock;
        TuneRateLocked = !CoreLock;
        HotReadout = 0;
        Hover(Digits.Item(2));
        EXPECT_EQ(HotReadout, lbl7SegIndex);
        EXPECT_EQ(Rate.Caption(), "x 100 Hz");
        EXPECT_EQ(V().TuneStep(), 1000);
        EXPECT_EQ(TuneStepDigit, 5);
    }
}

// The core's lock, the window's lock and the padlock picture have to change together on these
// clicks. Clicking the current digit works as a toggle: it unlocks after the first click, and
// locks again later when digit 6 is clicked while unlocked.
TEST_F(Display, ClicksOnDigitsLockAndUnlock) {
    Click(Digits.Item(3));
    EXPECT_TRUE(V().TuneStepLock) << "a new digit locks";
    EXPECT_TRUE(TuneRateLocked);
    EXPECT_TRUE(Lock.Visible());
    EXPECT_EQ(V().TuneStep(), 100000);
    EXPECT_EQ(Rate.Caption(), "x 10 KHz");
    Click(Digits.Item(3));
    EXPECT_FALSE(V().TuneStepLock) << "the same digit unlocks";
    EXPECT_FALSE(TuneRateLocked);
    EXPECT_FALSE(Lock.Visible());
    // A double-click arrives as a full click followed by a second press. The click part locks the
    // new digit, so the double-click part has to release that lock again while keeping the step.
    DoubleClick(Digits.Item(6));
    EXPECT_EQ(V().TuneStep(), 100) << "a double-click on a new digit sets its step";
    EXPECT_FALSE(V().TuneStepLock) << "and leaves it unlocked";
    EXPECT_FALSE(Lock.Visible());
    Click(Digits.Item(6));
    ASSERT_TRUE(V().TuneStepLock);
    DoubleClick(Lock);
    EXPECT_FALSE(V().TuneStepLock);
    EXPECT_FALSE(TuneRateLocked);
    EXPECT_FALSE(Lock.Visible());
}

// The handler works from the position in the list, not from the item's text: the fixture's items
// are bare numbers, while the captions come from the step. The captions below must keep the order
// of TuningStepArray.
TEST_F(Display, StepListGivesEveryStepLockedAndStoresItInTheSubBand) {
    RadioSettings& Stored = ActiveSubBand();
    const char* Captions[] = {"x 10 KHz", "x 9 KHz",  "x 5 KHz",  "x 3 KHz",  "x 2.5 KHz", "x 1 KHz",
                              "x 500 Hz", "x 250 Hz", "x 100 Hz", "x 50 Hz",  "x 25 Hz",   "x 10 Hz",
                              "x 5 Hz",   "x 2.5 Hz", "x 1 Hz",   "x 5 dHz",  "x 2 dHz",   "x 1 dHz"};
    // Stops the test before the loop could index past either array when a step is added or
    // removed.
    ASSERT_EQ(TuningStepArray.size(), std::size(Captions));
    for (int P = 0; P < 18; ++P) {
        const int32_t Step = TuningStepArray[static_cast<size_t>(P)];
        // Cleared on each pass, so that the flag checked below comes from this choice and not from
        // the one before.
        Stored.Changed = false;
        V().TuneStepLock = P % 2 == 0;  // the list's choice wins over the core's lock
        Steps.SetListIndex(P);
        EXPECT_EQ(Rate.Caption(), Captions[P]) << P;
        EXPECT_EQ(V().TuneStep(), Step) << P;
        // The value is capped at 10000, which is 1 KHz: the 9 KHz step (90000) gives 10000, while
        // 500 Hz gives 5000.
        EXPECT_EQ(V().TuneStepLSD(), std::min(Step, 10000)) << P;
        EXPECT_TRUE(V().TuneStepLock) << P;
        EXPECT_TRUE(Lock.Visible()) << "the padlock shows the lock the list set";
        EXPECT_EQ(Stored.TuneStep, Step) << P;
        EXPECT_TRUE(Stored.Changed) << P;
    }
}

TEST_F(Display, StepListWithoutForceLeavesALockedCoreAlone) {
    // Position 8 is the 100 Hz step, and forcing it also locks the core. An absent position asks
    // for the next step, which the lock blocks unless the call is forced.
    FrequencyDisplay::SetTuningStepFromList(8, true);
    ASSERT_EQ(V().TuneStep(), 1000);
    FrequencyDisplay::SetTuningStepFromList(std::nullopt, false);
    EXPECT_EQ(V().TuneStep(), 1000);
    EXPECT_EQ(Rate.Caption(), "x 100 Hz");
    V().TuneStepLock = false;
    FrequencyDisplay::SetTuningStepFromList(std::nullopt, false);
    EXPECT_EQ(V().TuneStep(), 500) << "the position was kept: the next one is 9";
    FrequencyDisplay::SetTuningStepFromList(17, true);
    FrequencyDisplay::SetTuningStepFromList(std::nullopt, true);
    EXPECT_EQ(V().TuneStep(), 100000) << "past the last step comes the first";
}

TEST_F(Display, VFOControlMenuSetsShowsAndLocksTheStep) {
    std::vector<std::string> Menus;
    int Answer = 0;
    // The responder holds Answer by reference, so each assignment below decides the next menu.
    // Answers count entries from 1 with the separator included: Cancel is 1, the dash 2, and the
    // three commands are 3 to 5.
    ui::SetMsgBoxResponder([&](const ui::MsgBoxRequest& R) {
        if (R.Buttons == ui::vbPopupMenu) Menus.push_back(R.Title + ":" + R.Prompt);
        return Answer;
    });
    Answer = 4;  // "Lock Tune Rate"
    Mouse(Digits.Item(7), QEvent::MouseButtonPress, Qt::RightButton);
    ASSERT_EQ(Menus.size(), 1u);
    EXPECT_EQ(Menus[0], "mnuVFOControl:Cancel\n-\nSet Tuning Rate\nLock Tune Rate\nUnlock Tune rate");
    EXPECT_EQ(V().TuneStep(), 10);
    EXPECT_TRUE(V().TuneStepLock);
    EXPECT_TRUE(TuneRateLocked);
    EXPECT_TRUE(Lock.Visible());
    Answer = 3;  // "Set Tuning Rate": the list under the digit
    Mouse(Digits.Item(2), QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_TRUE(Steps.Visible());
    // The digit's position is relative to its panel and the list belongs to the window, so the
    // panel's offset is added. Taking off half the list's width centres it on the digit's left
    // edge.
    EXPECT_EQ(Steps.Left(), Panel.Left() + Digits.Item(2).Left() - Steps.Width() / 2);
    EXPECT_EQ(Steps.Top(), Digits.Item(2).Top() + Panel.Top() + Digits.Item(2).Height());
    Answer = 5;  // "Unlock Tune rate"
    Mouse(Digits.Item(2), QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_FALSE(V().TuneStepLock);
    EXPECT_FALSE(TuneRateLocked);
    EXPECT_FALSE(Lock.Visible());
    // Zero matches no entry. The step is still the 10 that digit 7 set, so showing the list,
    // unlocking and dismissing on digit 2 did not take over that digit's step.
    Answer = 0;  // dismissed
    Mouse(Digits.Item(2), QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_EQ(V().TuneStep(), 10);
}

// The label flips the window's lock while the core's lock and the padlock stay off, unlike a click
// on a digit. Its tooltip names what the next click will do, and the focus colour means unlocked.
TEST_F(Display, RateLabelTogglesOnlyTheWindowLock) {
    V().TuneStepLock = false;
    Click(Rate);
    EXPECT_TRUE(TuneRateLocked);
    EXPECT_EQ(Rate.ToolTipText(), "Click to Unlock Tuning Rate");
    EXPECT_EQ(Rate.ForeColor(), Normal);
    Click(Rate);
    EXPECT_FALSE(TuneRateLocked);
    EXPECT_EQ(Rate.ToolTipText(), "Click to Lock Tuning Rate");
    EXPECT_EQ(Rate.ForeColor(), Focus);
    EXPECT_FALSE(V().TuneStepLock);
    EXPECT_FALSE(Lock.Visible());
}

TEST_F(Display, StepListOpensBesideItsLabelsAndClosesOnEscape) {
    Steps.SetVisible(false);
    Mouse(Rate, QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_TRUE(Steps.Visible());
    // The right edges of list and label line up, so a list wider than the label grows to the left.
    EXPECT_EQ(Steps.Left(), Rate.Left() - (Steps.Width() - Rate.Width()));
    EXPECT_EQ(Steps.Top(), Rate.Top());
    ASSERT_TRUE(Steps.OnKeyPress);
    Steps.OnKeyPress(27);
    EXPECT_FALSE(Steps.Visible());
    Mouse(DialRate, QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_TRUE(Steps.Visible());
    // Opened from the dial's label, the list is centred vertically on the dial, with the dial's
    // position converted from its panel to the window.
    EXPECT_EQ(Steps.Top(), DialPanel.Top() + Dial.Top() + Dial.Height() / 2 - Steps.Height() / 2);
    ASSERT_TRUE(Steps.OnLostFocus);
    Steps.OnLostFocus();
    EXPECT_FALSE(Steps.Visible());
}

TEST_F(Display, GroupNamesClearTheirDigits) {
    struct Case {
        int32_t Tuned;
        int Group;
        int32_t After;
    };
    // Clearing a group zeroes its three digits and keeps the others: 7,050,123.4 Hz without its
    // KHz group is 7,000,123.4 Hz. The tenth of a Hz belongs to no group and survives.
    const Case Cases[] = {
        {70501234, 2, 70500004},     // "Hz" on 7,050,123.4 Hz
        {70501234, 1, 70001234},     // "KHz"
        {70501234, 0, 501234},       // "MHz"
        {1011234567, 0, 1234567},    // "MHz" clears the hundreds of MHz too
        {1011234567, 1, 1010004567},
    };
    for (const Case& C : Cases) {
        V().LetTunedFrequency(C.Tuned);
        Scale.Item(C.Group).OnClick();
        EXPECT_EQ(V().TunedFrequency(), C.After) << C.Tuned << " group " << C.Group;
    }
    // Nothing redraws the digits here explicitly; tuning through the core has already updated them
    // for the last case.
    EXPECT_EQ(Shown(), "010004567");
    EXPECT_EQ(Hundreds.Caption(), "1");
}

TEST_F(Display, LowSideLOMovesTheOscillatorAndReappliesBFOAndNotch) {
    VFOControl = true;
    V().LetOscMultiplier(4);
    V().LetIFFrequency(12000);
    V().LetTunedFrequency(70430000);
    // The oscillator runs at (tuned + IF) times the multiplier, with the 12000 Hz IF as 120000
    // tenths: (70430000 + 120000) * 4 = 282200000. On the low side the IF is subtracted, giving
    // 70310000 * 4 = 281240000, and the displayed frequency must not change.
    ASSERT_EQ(V().OscOut(), 282200000);
    CtlArray[lblBFOIndex].Value = 1000;
    CtlArray[lblNotchCIndex].Value = 500;
    NotchType = 1;
    // Read before the switch: the notch lies 500 above this offset on the high side and 500 below
    // it on the low side.
    const int32_t IF = CurrentIFOffset;
    TuneLo.SetValue(ui::CheckBox::vbChecked);
    EXPECT_FALSE(V().HiSideLo);
    EXPECT_FALSE(HiSideLoFlag);
    EXPECT_EQ(Oscillator.Sent.back(), 281240000);
    EXPECT_EQ(TuneLo.ForeColor(), ui::RGB(192, 0, 0));
    EXPECT_EQ(BFOOffset, -1000) << "the BFO on the new side";
    EXPECT_EQ(NotchCentre, IF - 500) << "the notch centre on the new side";
    EXPECT_EQ(Shown(), " 70430000");
    TuneLo.SetValue(ui::CheckBox::vbUnchecked);
    EXPECT_TRUE(HiSideLoFlag);
    EXPECT_EQ(Oscillator.Sent.back(), 282200000);
    EXPECT_EQ(TuneLo.ForeColor(), ui::RGB(255, 0, 0));
    EXPECT_EQ(BFOOffset, 1000);
    EXPECT_EQ(NotchCentre, IF + 500);
    // The fixture does not reset NotchType, so it is put back here to keep it from reaching later
    // tests.
    NotchType = 0;
}

TEST_F(Display, IQUpperOnlyForAFixedOscillatorWithIQInput) {
    struct Case {
        bool VFO, IQ, Acts;
    };
    for (const Case& C : {Case{true, true, false}, Case{false, false, false}, Case{false, true, true}}) {
        VFOControl = C.VFO;
        IQInput = C.IQ;
        IQSelectUpper = false;
        // A colour that neither state of the box uses, so an ignored click shows as an unchanged
        // colour.
        IQUpper.SetForeColor(0x123456);
        IQUpper.SetValue(ui::CheckBox::vbChecked);
        EXPECT_EQ(IQSelectUpper, C.Acts);
        EXPECT_EQ(IQUpper.ForeColor(), C.Acts ? ui::RGB(192, 0, 0) : 0x123456u);
        IQUpper.SetValue(ui::CheckBox::vbUnchecked);
        EXPECT_FALSE(IQSelectUpper);
        EXPECT_EQ(IQUpper.ForeColor(), C.Acts ? ui::RGB(255, 0, 0) : 0x123456u);
    }
    Flip.SetValue(ui::CheckBox::vbChecked);
    EXPECT_TRUE(FlipIQ);
    Flip.SetValue(ui::CheckBox::vbUnchecked);
    EXPECT_FALSE(FlipIQ);
}

}  // namespace
