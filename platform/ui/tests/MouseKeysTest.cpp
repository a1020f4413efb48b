/*
 * Checks how mouse, key and focus events sent to Qt widgets arrive at the callbacks of the
 * controls that own them. Each test builds controls on the fixture's loaded form, stores callbacks
 * that write into locals, and delivers made-up events straight to a widget, so no real pointer or
 * keyboard is involved. The expected values cover button and shift numbers, positions in the
 * control's own scale, and which control gets the event. One test checks a label's border instead.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QAbstractScrollArea>
#include <QMouseEvent>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/Units.h"

namespace {

// The -1 defaults stand for "nothing reported", so a callback that never ran can't pass for a real
// button or shift value. The callbacks fill this by position as {B, S, X, Y}, so the field order
// matters.
struct Seen {
    int Button = -1, Shift = -1;
    double X = 0, Y = 0;
};

// Button is the one that changed and Held the state after the event, as Qt defines them; a move
// therefore passes NoButton. sendEvent delivers at once, so the callback has run by the time this
// returns and E can live on the stack.
void Send(QWidget* W, QEvent::Type Type, QPointF At, Qt::MouseButton Button, Qt::MouseButtons Held,
          Qt::KeyboardModifiers Mods) {
    QMouseEvent E(Type, At, W->mapToGlobal(At), Button, Held, Mods);
    QCoreApplication::sendEvent(W, &E);
}

class MouseKeysTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(F.Load()); }
    void TearDown() override {
        F.Unload();
        // No event loop runs between tests, so deletions that Qt has deferred are carried out
        // here, before the next test loads its own form.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ui::Form F{"frmMouse"};
};

TEST_F(MouseKeysTest, ControlsReportButtonShiftAndPlaceInTheirScale) {
    ui::Label L(F, "lblReadout");
    L.Move(150, 150, 1500, 300);
    Seen Down, Move, Up;
    L.OnMouseDown = [&](int B, int S, double X, double Y) { Down = {B, S, X, Y}; };
    L.OnMouseMove = [&](int B, int S, double X, double Y) { Move = {B, S, X, Y}; };
    L.OnMouseUp = [&](int B, int S, double X, double Y) { Up = {B, S, X, Y}; };
    Send(L.Widget(), QEvent::MouseButtonPress, {10, 4}, Qt::RightButton, Qt::RightButton, Qt::ControlModifier);
    Send(L.Widget(), QEvent::MouseMove, {12, 4}, Qt::NoButton, Qt::LeftButton | Qt::RightButton, Qt::ShiftModifier);
    Send(L.Widget(), QEvent::MouseButtonRelease, {12, 5}, Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
    EXPECT_EQ(Down.Button, 2);
    EXPECT_EQ(Down.Shift, 2);
    EXPECT_DOUBLE_EQ(Down.X, 10 * ui::TwipsPerPixelX());
    EXPECT_DOUBLE_EQ(Down.Y, 4 * ui::TwipsPerPixelY());
    // Left counts 1 and right 2, so both held give 3. The shift value adds up in the same way from
    // Shift 1, Ctrl 2 and Alt 4.
    EXPECT_EQ(Move.Button, 3) << "a move reports the buttons held";
    EXPECT_EQ(Move.Shift, 1);
    EXPECT_EQ(Up.Button, 1);
    EXPECT_EQ(Up.Shift, 4);
}

TEST_F(MouseKeysTest, PictureBoxReportsItsUserScale) {
    ui::PictureBox P(F, "picScope");
    P.Move(0, 0, 1500, 750);  // 100 x 50 pixels
    P.SetScaleLeft(1000);
    P.SetScaleWidth(200);
    P.SetScaleTop(10);
    P.SetScaleHeight(-20);  // upward axis
    Seen Down;
    P.OnMouseDown = [&](int B, int S, double X, double Y) { Down = {B, S, X, Y}; };
    Send(P.Widget(), QEvent::MouseButtonPress, {25, 25}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // X is 1000 + 25/100 * 200 = 1050. Y is 10 + 25/50 * -20 = 0, half way down the box.
    EXPECT_DOUBLE_EQ(Down.X, 1050);
    EXPECT_DOUBLE_EQ(Down.Y, 0);
}

TEST_F(MouseKeysTest, KeysArriveAsVirtualKeyCodes) {
    ui::PictureBox P(F, "picScope");
    std::vector<std::pair<int, int>> Keys;
    P.OnKeyDown = [&](int Code, int Shift) { Keys.emplace_back(Code, Shift); };
    for (const auto& [Key, Mods] : {std::pair{Qt::Key_Left, Qt::NoModifier}, std::pair{Qt::Key_Right, Qt::ShiftModifier},
                                     std::pair{Qt::Key_M, Qt::NoModifier}, std::pair{Qt::Key_F5, Qt::NoModifier}}) {
        QKeyEvent E(QEvent::KeyPress, Key, Mods);
        QCoreApplication::sendEvent(P.Widget(), &E);
    }
    // Letters arrive as their upper-case character code, here 77 for M; the arrows and F5 have
    // codes unlike their Qt::Key values.
    const std::vector<std::pair<int, int>> Want = {{37, 0}, {39, 1}, {'M', 0}, {116, 0}};
    EXPECT_EQ(Keys, Want);
}

TEST_F(MouseKeysTest, FormReportsMouseOverItsClientArea) {
    Seen Up;
    F.OnMouseUp = [&](int B, int S, double X, double Y) { Up = {B, S, X, Y}; };
    Send(F.Widget(), QEvent::MouseButtonRelease, {20, 30}, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(Up.Button, 1);
    EXPECT_DOUBLE_EQ(Up.Y, 30 * ui::TwipsPerPixelY());
    // The form belongs to the fixture and outlives Up, which the callback refers to, so the
    // callback is removed before Up goes out of scope.
    F.OnMouseUp = nullptr;
}

TEST_F(MouseKeysTest, LabelBorderComesAndGoes) {
    ui::Label L(F, "lblBFO");
    auto* W = static_cast<QLabel*>(L.Widget());
    EXPECT_EQ(W->frameShape(), QFrame::NoFrame);
    L.SetBorderStyle(1);
    EXPECT_EQ(W->frameShape(), QFrame::Box);
    L.SetBorderStyle(0);
    EXPECT_EQ(W->frameShape(), QFrame::NoFrame);
}

}  // namespace

namespace {

TEST_F(MouseKeysTest, OnlyTheControlUnderTheMouseSeesIt) {
    ui::Frame Fr(F, "frAGC");
    Fr.Move(0, 0, 3000, 3000);
    ui::Label L(Fr, "lblAGCAttack");
    L.Move(300, 300, 1500, 300);  // 20..120 x 20..40 pixels in the frame
    int FrameMoves = 0, LabelMoves = 0, FormMoves = 0;
    Fr.OnMouseMove = [&](int, int, double, double) { ++FrameMoves; };
    L.OnMouseMove = [&](int, int, double, double) { ++LabelMoves; };
    F.OnMouseMove = [&](int, int, double, double) { ++FormMoves; };
    // Sent to the label, the event goes on up to the frame and the window, which leave it.
    QMouseEvent OverLabel(QEvent::MouseMove, QPointF(5, 5), L.Widget()->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(L.Widget(), &OverLabel);
    EXPECT_EQ(LabelMoves, 1);
    EXPECT_EQ(FrameMoves, 0);
    EXPECT_EQ(FormMoves, 0);
    // The point (150, 150) lies in the frame but outside the label's 20..120 x 20..40 pixels.
    QMouseEvent OverFrame(QEvent::MouseMove, QPointF(150, 150), Fr.Widget()->mapToGlobal(QPointF(150, 150)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Fr.Widget(), &OverFrame);
    EXPECT_EQ(FrameMoves, 1);
    F.OnMouseMove = nullptr;
}

TEST_F(MouseKeysTest, OptionButtonTellsAKeyboardFocusFromOthers) {
    ui::OptionButton B(F, "optPreset");
    std::vector<bool> Seen;
    B.OnGotFocus = [&](bool ByKeyboard) { Seen.push_back(ByKeyboard); };
    const struct {
        Qt::FocusReason Why;
        bool ByKeyboard;
    } Cases[] = {
        {Qt::TabFocusReason, true},       // Tab, and the arrow keys between option buttons
        {Qt::BacktabFocusReason, true},   // Shift+Tab
        {Qt::MouseFocusReason, false},    // a press, before its click or right click
        {Qt::OtherFocusReason, false},    // the program's SetFocus
        {Qt::ActiveWindowFocusReason, false},
    };
    for (const auto& C : Cases) {
        // Emptied for each case, so the size check below proves exactly one report per focus
        // event.
        Seen.clear();
        // A made-up FocusIn carries the reason under test without the window having to be active
        // or the focus really moving.
        QFocusEvent In(QEvent::FocusIn, C.Why);
        QCoreApplication::sendEvent(B.Widget(), &In);
        ASSERT_EQ(Seen.size(), 1u) << C.Why;
        EXPECT_EQ(Seen[0], C.ByKeyboard) << C.Why;
    }
}

TEST_F(MouseKeysTest, ListBoxReportsMouseMovesAndLosingTheFocus) {
    ui::ListBox L(F, "lstSubBandSelect");
    L.Move(0, 0, 1500, 1500);
    Seen Move;
    int Lost = 0;
    L.OnMouseMove = [&](int Button, int Shift, double X, double Y) { Move = {Button, Shift, X, Y}; };
    L.OnLostFocus = [&] { ++Lost; };
    // Over its rows the pointer is on the list's viewport; it reports in the list's own scale.
    QWidget* Rows = static_cast<QAbstractScrollArea*>(L.Widget())->viewport();
    // mapTo adds the viewport's offset inside the list, such as its frame, so the expected
    // position holds whatever that offset is. Expecting a plain (10, 20) would ignore it.
    const QPoint At = Rows->mapTo(L.Widget(), QPoint(10, 20));
    Send(Rows, QEvent::MouseMove, QPointF(10, 20), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Move.Button, 1);
    EXPECT_EQ(Move.Shift, 1);
    EXPECT_DOUBLE_EQ(Move.X, At.x() * ui::TwipsPerPixelX());
    EXPECT_DOUBLE_EQ(Move.Y, At.y() * ui::TwipsPerPixelY());
    QFocusEvent Out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(L.Widget(), &Out);
    EXPECT_EQ(Lost, 1);
}

}  // namespace

