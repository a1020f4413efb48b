// The X tests' own input helper: a click lands where the window is on the screen, even when
// the window manager has just moved it and Qt has not yet heard of the move.
#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <chrono>
#include <optional>
#include <thread>

#include "mainwindow/xtests/MainWindowOnX.h"

namespace {

using XHelperOnX = MainWindowOnX;

// Waits, without handling Qt's events, until the X server has the window somewhere else than
// At: the window manager has carried out the move, and Qt does not know it yet.
std::optional<QPoint> MovedOnServer(unsigned long Window, QPoint At) {
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < 5000) {
        if (const auto Now = XInput::ServerOrigin(Window); Now && *Now != At) return Now;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

TEST_F(XHelperOnX, AWindowMovedAfterItShowsIsClickedWhereItIs) {
    QDialog Dialog;
    Dialog.setWindowTitle("Moved");
    Dialog.resize(240, 120);
    auto* Button = new QPushButton("Here", &Dialog);
    Button->setGeometry(20, 20, 120, 40);
    int Clicks = 0;
    QObject::connect(Button, &QPushButton::clicked, [&] { ++Clicks; });
    Dialog.move(100, 100);
    Dialog.show();
    ASSERT_TRUE(Placed(&Dialog)) << "the dialog did not show where Qt has it";
    const QPoint Shown = Dialog.mapToGlobal(QPoint(0, 0));

    XInput::MoveWindow(Dialog.winId(), Shown + QPoint(400, 300));
    const std::optional<QPoint> Moved = MovedOnServer(Dialog.winId(), Shown);
    ASSERT_TRUE(Moved.has_value()) << "the window manager did not move the dialog";
    ASSERT_EQ(Dialog.mapToGlobal(QPoint(0, 0)), Shown) << "Qt knew of the move before the click: nothing is shown";

    Click(Button);
    EXPECT_EQ(Clicks, 1) << "the click went where the dialog was, not where it is";
    EXPECT_EQ(Dialog.mapToGlobal(QPoint(0, 0)), XInput::ServerOrigin(Dialog.winId()).value_or(QPoint(-1, -1)));
    Dialog.hide();
}

}  // namespace
