/*
 * Exercises the ui controls on a loaded form and compares two views of each one: its own
 * properties and the Qt widget behind it. The fixture loads a form before each test body and
 * unloads it afterwards, so a control built on it has a widget at once; tests about unloaded forms
 * make their own. Changes are made both from code and through the widget, as a user would, because
 * the two can raise different events. Timers need a running event loop, which the two wait helpers
 * supply by pumping events.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Pump.h"

namespace {

// Runs events until Done or the time is up; true when Done.
bool RunUntil(const std::function<bool()>& Done, int Ms) {
    // Done is tested before the clock, so a condition that comes true in the last pass still
    // counts as success. The 10 ms limit on a pass keeps a flood of events from hiding the
    // deadline.
    QElapsedTimer Clock;
    Clock.start();
    while (!Done()) {
        if (Clock.elapsed() > Ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The condition is never met, so this pumps for the full time. It is used where a test must show
// that something does not happen.
void RunFor(int Ms) { RunUntil([] { return false; }, Ms); }

// Controls are locals of the test body and are destroyed before TearDown unloads the form they
// were built on.
class ControlsTest : public testing::Test {
protected:
    // A fatal failure here makes the test framework skip the body, so no test runs on a form
    // without a window.
    void SetUp() override { ASSERT_TRUE(F.Load()); }
    void TearDown() override {
        F.Unload();
        // Widgets released with deleteLater wait in the queue, and a plain processEvents may leave
        // them there. Sending the deletions by type clears them before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ui::Form F{"frmControls"};
};

// ---- Timer --------------------------------------------------------------------------------

TEST_F(ControlsTest, TimerTicksOnlyWhenEnabledWithAnInterval) {
    struct Case {
        int Interval;
        bool Enabled;
        bool Ticks;
    };
    // One case ticks; the other two each lack one condition, a positive interval or being enabled.
    // The timer is local to the loop body, so it cannot tick into the next case.
    for (const Case C : {Case{20, true, true}, Case{0, true, false}, Case{20, false, false}}) {
        ui::Timer T(F, "tmr");
        int Ticks = 0;
        T.OnTimer = [&] { ++Ticks; };
        T.SetEnabled(C.Enabled);
        T.SetInterval(C.Interval);
        if (C.Ticks) {
            // Two ticks show that the timer repeats. The 3000 ms is only a ceiling: at 20 ms a
            // tick the wait normally ends after about 40 ms.
            EXPECT_TRUE(RunUntil([&] { return Ticks >= 2; }, 3000)) << C.Interval;
        } else {
            // Long enough for about seven ticks of 20 ms, so a count of zero means the timer is
            // really off.
            RunFor(150);
            EXPECT_EQ(Ticks, 0) << C.Interval << " " << C.Enabled;
        }
    }
}

TEST_F(ControlsTest, DisablingStopsAndReenablingRestartsTheInterval) {
    ui::Timer T(F, "tmr");
    QElapsedTimer Clock;
    qint64 FirstTick = -1;
    int Ticks = 0;
    T.OnTimer = [&] {
        // The time is taken inside the handler, so delays after the tick do not count. Setting
        // Ticks back to 0 below makes the first tick after re-enabling the one recorded.
        if (Ticks++ == 0) FirstTick = Clock.elapsed();
    };
    T.SetInterval(400);
    RunFor(200);
    T.SetEnabled(false);
    Ticks = 0;
    T.SetEnabled(true);  // the 400 ms count starts again here
    Clock.start();
    ASSERT_TRUE(RunUntil([&] { return Ticks >= 1; }, 5000));
    // Without the restart it would have come about 200 ms after re-enabling. Delays only make
    // it later; the margin covers a coarse timer firing up to 5 % early.
    EXPECT_GE(FirstTick, 350);
    T.SetEnabled(false);
    const int Seen = Ticks;
    // Longer than one 400 ms interval, so a timer that was still running would be noticed.
    RunFor(500);
    EXPECT_EQ(Ticks, Seen);
}

TEST_F(ControlsTest, TimerRunsOnlyWhileItsFormIsLoaded) {
    ui::Form Other("frmOther");
    ui::Timer T(Other, "tmr");
    int Ticks = 0;
    T.OnTimer = [&] { ++Ticks; };
    // SetEnabled is not called: a new timer is already enabled, so only the unloaded form holds it
    // back.
    T.SetInterval(10);
    RunFor(100);
    EXPECT_EQ(Ticks, 0);
    // Loading is enough to start the timer; the form is never shown.
    Other.Load();
    EXPECT_TRUE(RunUntil([&] { return Ticks >= 1; }, 3000));
    Other.Unload();
    const int Seen = Ticks;
    RunFor(100);
    EXPECT_EQ(Ticks, Seen);
}

// ---- ListBox ------------------------------------------------------------------------------

TEST_F(ControlsTest, ListIndexSelectsTheItemAndFollowsInsertions) {
    ui::ListBox L(F, "lst");
    int Clicks = 0;
    L.OnClick = [&] { ++Clicks; };
    for (const char* Item : {"a", "b", "c"}) L.AddItem(Item);
    auto* W = qobject_cast<QListWidget*>(L.Widget());
    ASSERT_NE(W, nullptr);
    // Adding items selects nothing, so the index is -1 although the list holds three.
    EXPECT_EQ(L.ListIndex(), -1);
    EXPECT_EQ(W->count(), 3);

    L.SetListIndex(L.ListCount() - 1);
    EXPECT_EQ(L.ListIndex(), 2);
    EXPECT_EQ(W->currentRow(), 2);
    EXPECT_TRUE(W->item(2)->isSelected());
    EXPECT_EQ(Clicks, 1);
    // Selecting the current row again raises no click, and neither does the refused index below,
    // so the count stays at 1.
    L.SetListIndex(2);
    L.SetListIndex(7);  // out of range: ignored
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(L.ListIndex(), 2);

    // The selection belongs to the item, not the row: inserting at 0 pushes "c" from row 2 to row
    // 3 and the index follows. As the same item stays selected, there is no click.
    L.AddItem("first", 0);
    EXPECT_EQ(L.ListIndex(), 3);
    EXPECT_EQ(L.List(3), "c");
    EXPECT_EQ(W->currentRow(), 3);
    EXPECT_EQ(W->item(0)->text().toStdString(), "first");
    EXPECT_EQ(Clicks, 1);

    W->setCurrentRow(1);  // as the user would
    EXPECT_EQ(L.ListIndex(), 1);
    EXPECT_EQ(Clicks, 2);

    // The rows are now first, a, b, c with "a" selected at 1. Removing row 0 moves "a" and the
    // index to 0.
    L.RemoveItem(0);
    EXPECT_EQ(L.ListIndex(), 0);
    EXPECT_EQ(L.List(0), "a");
    L.Clear();
    EXPECT_EQ(L.ListIndex(), -1);
    EXPECT_EQ(L.ListCount(), 0);
    EXPECT_EQ(W->count(), 0);
    // Reading a row that does not exist gives an empty string.
    EXPECT_EQ(L.List(0), "");
}

TEST_F(ControlsTest, ManyLinesScrollToTheNewest) {
    ui::ListBox L(F, "lstLog");
    // Sizes are in twips, 15 to a pixel, so the list is 200 by 100 pixels, far too low for 200
    // lines.
    L.Move(0, 0, 3000, 1500);
    F.Show();
    for (int I = 0; I < 200; ++I) {
        L.AddItem("line " + std::to_string(I));
        L.SetListIndex(L.ListCount() - 1);
    }
    auto* W = qobject_cast<QListWidget*>(L.Widget());
    // Lets pending layout and scrolling finish before positions are measured.
    ui::DoEvents();
    const QRect Last = W->visualItemRect(W->item(199));
    // The item's rectangle is in viewport coordinates, so an overlap means the newest line is at
    // least partly in view.
    EXPECT_TRUE(W->viewport()->rect().intersects(Last));
}

// ---- Option buttons, check boxes, buttons --------------------------------------------------

TEST_F(ControlsTest, OptionButtonsOfOneContainerExcludeEachOther) {
    ui::Frame Box(F, "fraPower");
    ui::OptionButtonArray Opt(Box, "optPwr");
    ui::OptionButton Elsewhere(F, "optOther");  // another container, another group
    Elsewhere.SetValue(true);
    std::vector<int> Clicked;
    // The array has one handler for its buttons and passes the index of the one that was selected.
    Opt.OnClick = [&](int Index) { Clicked.push_back(Index); };
    for (int I = 0; I < 3; ++I) Opt.Add(I).SetCaption("opt " + std::to_string(I));
    EXPECT_EQ(Opt.Count(), 3);
    EXPECT_EQ(Opt.UBound(), 2);
    EXPECT_EQ(Opt.Item(1).Index(), 1);

    Opt.Item(1).SetValue(true);
    Opt.Item(1).SetValue(true);  // no change, no event
    EXPECT_EQ(Clicked, (std::vector<int>{1}));

    auto* Radio2 = qobject_cast<QRadioButton*>(Opt.Item(2).Widget());
    ASSERT_NE(Radio2, nullptr);
    Radio2->click();  // the user
    Radio2->click();  // already selected: nothing
    EXPECT_EQ(Clicked, (std::vector<int>{1, 2}));
    EXPECT_FALSE(Opt.Item(1).Value());
    EXPECT_TRUE(Opt.Item(2).Value());
    // The button that lost the selection must be cleared in the widget as well as in the control's
    // value.
    EXPECT_FALSE(qobject_cast<QRadioButton*>(Opt.Item(1).Widget())->isChecked());
    EXPECT_TRUE(Elsewhere.Value());

    Opt.Item(2).SetValue(false);  // all clear is allowed
    // Qt refuses to uncheck the checked button of an exclusive group by a plain setChecked(false),
    // so the widget is checked here too. Clearing raises no click, hence still two entries.
    EXPECT_FALSE(Radio2->isChecked());
    EXPECT_EQ(Clicked.size(), 2u);
}

// A graphical option button or check box is a push button: a click anywhere on it selects
// or checks it; an ordinary one only takes clicks on its box and caption.
TEST_F(ControlsTest, GraphicalButtonsTakeClicksAnywhere) {
    // The widget's own click() carries no position, so real press and release events are built for
    // the point. The release reports no button held, since the left one has just gone up.
    const auto ClickAt = [](QWidget* W, QPoint At) {
        QMouseEvent Press(QEvent::MouseButtonPress, At, W->mapToGlobal(At), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent Release(QEvent::MouseButtonRelease, At, W->mapToGlobal(At), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(W, &Press);
        QCoreApplication::sendEvent(W, &Release);
    };
    for (const bool Graphical : {false, true}) {
        ui::Frame Box(F, "picSubBands");
        ui::OptionButton Other(Box, "optOther");
        ui::OptionButton Wide(Box, "optWide");
        // Starting with the other button selected makes a hit visible twice, as Wide goes on and
        // Other goes off; a miss changes neither.
        Other.SetValue(true);
        Wide.SetGraphical(Graphical);
        Wide.Move(0, 0, 4500, 300);
        Wide.SetCaption("160m");
        EXPECT_EQ(Wide.Graphical(), Graphical);
        QWidget* W = Wide.Widget();
        ASSERT_NE(W, nullptr);
        // 4500 by 300 twips is 300 by 20 pixels, so the click lands at (297, 10), well to the
        // right of the short caption.
        ClickAt(W, QPoint(W->width() - 3, W->height() / 2));
        EXPECT_EQ(Wide.Value(), Graphical) << Graphical;
        EXPECT_EQ(Other.Value(), !Graphical) << Graphical;

        ui::CheckBox Check(Box, "chkWide");
        Check.SetGraphical(Graphical);
        Check.Move(0, 300, 4500, 300);
        Check.SetCaption("Mute");
        EXPECT_EQ(Check.Graphical(), Graphical);
        ClickAt(Check.Widget(), QPoint(Check.Widget()->width() - 3, Check.Widget()->height() / 2));
        EXPECT_EQ(Check.Value(), Graphical ? ui::CheckBox::vbChecked : ui::CheckBox::vbUnchecked) << Graphical;
    }
}

TEST_F(ControlsTest, OptionValueSetBeforeLoadShowsAtLoad) {
    ui::Form G("frmLater");
    ui::OptionButtonArray Opt(G, "opt");
    Opt.Add(0);
    // There is no widget yet, so the control has to hold the value until Load creates the radio
    // buttons.
    Opt.Add(1).SetValue(true);
    G.Load();
    EXPECT_TRUE(qobject_cast<QRadioButton*>(Opt.Item(1).Widget())->isChecked());
    EXPECT_FALSE(qobject_cast<QRadioButton*>(Opt.Item(0).Widget())->isChecked());
}

TEST_F(ControlsTest, CheckBoxValueAndClick) {
    ui::CheckBox C(F, "chk");
    int Clicks = 0;
    C.OnClick = [&] { ++Clicks; };
    auto* W = qobject_cast<QCheckBox*>(C.Widget());
    C.SetValue(1);
    C.SetValue(1);
    C.SetValue(5);  // not a value: ignored
    // Of the three calls only the first changes the value: the second repeats it and the third is
    // refused.
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(W->checkState(), Qt::Checked);
    W->click();  // the user clears it
    EXPECT_EQ(C.Value(), 0);
    EXPECT_EQ(Clicks, 2);
    C.SetValue(2);
    EXPECT_EQ(W->checkState(), Qt::PartiallyChecked);
    W->click();  // the user never makes it grayed
    EXPECT_NE(C.Value(), 2);
    // Setting 2 from code was the third click and the user's click the fourth. Which state follows
    // grayed is left open.
    EXPECT_EQ(Clicks, 4);
}

TEST_F(ControlsTest, CommandButtonClickComesFromTheUserOnly) {
    ui::CommandButton B(F, "cmd");
    B.SetCaption("&Close");
    int Clicks = 0;
    B.OnClick = [&] { ++Clicks; };
    auto* W = qobject_cast<QPushButton*>(B.Widget());
    // The ampersand stays in the text because Qt buttons also read it as the access key mark.
    EXPECT_EQ(W->text().toStdString(), "&Close");
    W->click();
    EXPECT_EQ(Clicks, 1);
    // A disabled button ignores even a click made through the widget, so the count does not move.
    B.SetEnabled(false);
    W->click();
    EXPECT_EQ(Clicks, 1);
}

// ---- Label and common properties ----------------------------------------------------------

TEST_F(ControlsTest, LabelShowsItsProperties) {
    ui::Frame Box(F, "Frame1");
    Box.SetBackColor(0x000000);
    ui::Label L(Box, "lblBandPlan");
    // A doubled ampersand stands for one literal character and a single one marks the access key,
    // so the label shows "Save & Load".
    L.SetCaption("Save && &Load");
    // The lowest byte is red: 0x8080FF gives red 255, green 128 and blue 128.
    L.SetForeColor(0x8080FF);
    L.SetBackStyleTransparent(true);
    L.SetAlignment(ui::Alignment::Center);
    L.SetFont("Tahoma", 12, true);
    L.SetToolTipText("tip");
    // At 15 twips to a pixel this becomes position (10, 20) and size 100 by 30.
    L.Move(150, 300, 1500, 450);
    auto* W = qobject_cast<QLabel*>(L.Widget());
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->text().toStdString(), "Save & Load");
    EXPECT_EQ(W->palette().color(QPalette::WindowText), QColor(255, 128, 128));
    EXPECT_FALSE(W->autoFillBackground());
    EXPECT_TRUE(W->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(W->font().pointSizeF(), 12.0);
    EXPECT_TRUE(W->font().bold());
    EXPECT_EQ(W->toolTip().toStdString(), "tip");
    EXPECT_EQ(W->geometry(), QRect(10, 20, 100, 30));
    EXPECT_EQ(Box.Widget()->palette().color(QPalette::Window), QColor(0, 0, 0));
    EXPECT_TRUE(Box.Widget()->autoFillBackground());

    L.SetVisible(false);
    // The form is never shown here, so isVisible would be false in any case; isHidden tells
    // whether the label itself was hidden.
    EXPECT_TRUE(W->isHidden());
    L.SetBackStyleTransparent(false);
    EXPECT_TRUE(W->autoFillBackground());
}

TEST_F(ControlsTest, AutoSizedLabelTakesItsTextsSize) {
    ui::Label L(F, "lbl");
    // One pixel square, so any larger width must come from the automatic sizing.
    L.Move(0, 0, 15, 15);
    L.SetAutoSize(true);
    L.SetCaption("A rather long caption");
    // 600 twips, or 40 pixels, is a loose lower bound because the real width depends on the font.
    EXPECT_GT(L.Width(), 15 * 40);
    EXPECT_EQ(L.Widget()->width() * 15, L.Width());
}

TEST_F(ControlsTest, DestroyedControlLeavesItsContainer) {
    auto B = std::make_unique<ui::CommandButton>(F, "cmd");
    // QPointer turns null by itself when the widget is deleted, which makes the late deletion
    // below observable.
    QPointer<QWidget> W = B->Widget();
    ASSERT_EQ(F.Controls().size(), 1u);
    // The container forgets the control at once, while the widget may live on until deferred
    // deletions are run.
    B.reset();
    EXPECT_TRUE(F.Controls().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(W.isNull());
}

}  // namespace
