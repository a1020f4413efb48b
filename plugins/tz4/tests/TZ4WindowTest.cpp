// The control window, the device selection and the About box on Qt (offscreen).
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "plugins/tz4/tests/TZ4Fixture.h"
#include "tests/support/WindowPicture.h"

namespace {

using tz4test::Callbacks;
using tz4test::Lines;

// Runs Act on the first modal dialog named Name once it is up.
void WhenModalShows(const QString& Name, std::function<void(QDialog&)> Act) {
    // A modal dialog blocks the test inside its own event loop, so the helper has to be armed
    // before the call that opens the dialog. The timer then fires within that loop. Name and Act
    // are captured by copy because this function has returned by then; locals that Act itself
    // captures by reference must outlive the modal run.
    auto* Poll = new QTimer;
    QObject::connect(Poll, &QTimer::timeout, [Poll, Name, Act] {
        auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // No modal widget yet, or one with another object name, means waiting for the next tick.
        if (!Dialog || Dialog->objectName() != Name) return;
        // Stopped before Act runs, since Act may process events itself and a further tick would
        // run it a second time. The timer is inside its own signal here, hence deleteLater instead
        // of delete.
        Poll->stop();
        Poll->deleteLater();
        Act(*Dialog);
    });
    Poll->start(10);
}

// At is in W's own coordinates. sendEvent delivers synchronously, so the handlers have run when
// this returns. The release passes NoButton as the held buttons, because the left one is already
// up.
void Click(QWidget& W, QPoint At) {
    QMouseEvent Press(QEvent::MouseButtonPress, At, W.mapToGlobal(At), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&W, &Press);
    QMouseEvent Release(QEvent::MouseButtonRelease, At, W.mapToGlobal(At), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&W, &Release);
}

void Key(QWidget& W, int Code) {
    QKeyEvent Press(QEvent::KeyPress, Code, Qt::NoModifier);
    QApplication::sendEvent(&W, &Press);
    QKeyEvent Release(QEvent::KeyRelease, Code, Qt::NoModifier);
    QApplication::sendEvent(&W, &Release);
}

// The accessors look their widgets up by object name on each call and dereference the result
// unchecked. They are therefore usable only while the control window exists: after
// OpenWithCallback, or inside a modal run.
class Tz4Window : public tz4test::Tz4Test {
protected:
    // Hosted, with a callback, as another host would open it.
    void OpenWithCallback() {
        char Name[EXTIO_TEXT_BUFFER_SIZE] = {}, Model[EXTIO_TEXT_BUFFER_SIZE] = {};
        int32_t Type = 0;
        InitHW(Name, Model, &Type);
        // The callback has to be in place before OpenHW, because opening already notifies once and
        // the opening test counts that call.
        SetCallback(&tz4test::CountingCallback);
        ASSERT_TRUE(OpenHW());
    }
    QDialog& Window() { return *dynamic_cast<QDialog*>(App().ControlDialog->View.get()); }
    QSlider& Slider(const char* Name) { return *Window().findChild<QSlider*>(Name); }
    // Matches the caption exactly. A miss records a test failure and hands back a static dummy
    // action, so the caller can go on using the reference instead of crashing on null.
    QAction& Item(const QString& Caption) {
        for (QAction* A : Window().findChildren<QAction*>())
            if (A->text() == Caption) return *A;
        ADD_FAILURE() << "no menu item " << Caption.toStdString();
        static QAction None;
        return None;
    }
    QString LoBox() { return Window().findChild<QLineEdit*>("txtLoFreq")->text(); }
    // Releases the mouse over a slider's handle, as after dragging it to Value.
    void Release(QSlider& S, int Value) {
        // The value goes in first because the release handler works from the positions as they
        // stand. Moving a slider with setValue alone sends nothing, which lets tests preset the
        // other slider.
        S.setValue(Value);
        QMouseEvent Up(QEvent::MouseButtonRelease, QPointF(1, 1), S.mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&S, &Up);
    }
};

TEST_F(Tz4Window, OpeningSetsPhaseTimeoutsSlidersAndNotifiesOnce) {
    OpenWithCallback();
    EXPECT_EQ(CallsStarting("timeouts"), (Lines{"timeouts 10000 10000", "timeouts 1000 1000"}));
    // This is the 90 degree phase, matching the menu item checked below; 0C in the third byte is
    // -90 degrees and 00 is 0 degrees.
    EXPECT_EQ(Packets(), (Lines{"02 00 04 00 00 00"}));
    EXPECT_EQ(Callbacks, 1);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Window().windowTitle(), "Quillon TZ-4");
    EXPECT_EQ(LoBox(), "13.659 ");
    EXPECT_EQ(Slider("sldCoarse").value(), 12);
    // One Coarse step is 128 grid units of 9155.2734375 Hz, which is 1,171,875 Hz.
    EXPECT_EQ(Slider("sldCoarse").maximum(), 26);
    EXPECT_EQ(Slider("sldFine").value(), 1);
    EXPECT_EQ(Slider("sldFine").maximum(), 63);  // 64 Fine positions of 2 grid units: one Coarse step
    EXPECT_TRUE(Item("18 kHz").isChecked());
    EXPECT_FALSE(Item("73 kHz").isChecked());
    EXPECT_EQ(App().Record()->sampleFreq, 2);
    EXPECT_EQ(GetHWSR(), 48000);
    EXPECT_TRUE(Item("90 deg.").isChecked());
    EXPECT_FALSE(Item("Auto").isChecked());
    EXPECT_FALSE(Item("Exit").isEnabled());  // hosted
    // The timer runs and clears the packet bytes.
    App().Record()->args[2] = 7;
    // This timer only bounds the wait. Events are processed for 250 ms so that the window's own
    // timer gets to run and wipe the 7 stored above.
    QTimer Wait;
    Wait.setSingleShot(true);
    Wait.start(250);
    while (Wait.isActive()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(App().Record()->args[2], 0);
    EXPECT_TRUE(testsupport::SaveWindowPicture(&Window(), testsupport::ScreenshotDir() / "tz4_control.png"));
    // The start is what choosing its step in the window gives.
    Item("18 kHz").trigger();
    EXPECT_EQ(Slider("sldCoarse").value(), 12);
    EXPECT_EQ(Slider("sldFine").value(), 1);
    EXPECT_EQ(Slider("sldFine").maximum(), 63);
    EXPECT_EQ(App().Record()->sampleFreq, 2);
}

TEST_F(Tz4Window, SliderReleasesRetune) {
    OpenWithCallback();
    Item("73 kHz").trigger();  // one Fine position is 8 grid units
    Forget();
    // Sends nothing by itself; the Fine release on the next line transmits both positions as 0 *
    // 128 + 1 * 8 = 8 grid units, or 73,242 Hz.
    Slider("sldCoarse").setValue(0);
    Release(Slider("sldFine"), 1);
    EXPECT_EQ(LoBox(), "0.073 ");
    EXPECT_EQ(Packets(), (Lines{"01 00 70 0F 40 00"}));  // word 262143
    // A Fine release reports the frequency of the word sent, which lies below the grid point. The
    // Coarse release further down sends the same packet but reports the grid frequency, 73242.
    EXPECT_EQ(GetHWLO(), 72097);                          // the word actually sent
    EXPECT_EQ(Pauses, (std::vector<int>{50, 50}));
    EXPECT_EQ(Callbacks, 1);

    Forget();
    Release(Slider("sldCoarse"), 0);  // the same positions through the other slider
    EXPECT_EQ(Packets(), (Lines{"01 00 70 0F 40 00"}));
    EXPECT_EQ(GetHWLO(), 73242);
    EXPECT_EQ(Pauses, (std::vector<int>{50, 10}));

    // At 73 kHz a Coarse step holds 128 / 8 = 16 Fine positions, so 15 is the last one. With
    // Coarse at 26 this is the top of the range: (26 * 128 + 15 * 8) * 9155.2734375 =
    // 31,567,382.8, cut to 31567382.
    Slider("sldFine").setValue(15);
    Release(Slider("sldCoarse"), 26);
    EXPECT_EQ(LoBox(), "31.567 ");
    EXPECT_EQ(GetHWLO(), 31567382);
    EXPECT_EQ(Callbacks, 2);
}

TEST_F(Tz4Window, GrooveClicksRetuneArrowKeysDoNot) {
    OpenWithCallback();
    QSlider& Coarse = Slider("sldCoarse");
    Forget();
    // Each key press moves the slider by one, from 12 to 14, without a mouse release and so
    // without a packet.
    Key(Coarse, Qt::Key_Right);
    Key(Coarse, Qt::Key_Right);
    EXPECT_EQ(Coarse.value(), 14);
    EXPECT_TRUE(Packets().empty());
    // Three pixels from the right edge is well past the handle at 14 of 26, so the press lands in
    // the groove.
    Click(Coarse, QPoint(Coarse.width() - 3, Coarse.height() / 2));
    EXPECT_GT(Coarse.value(), 14);  // a page step, or straight there (the style decides)
    EXPECT_EQ(Packets().size(), 1u);
    // Fine position 1 of the 18 kHz step: 2 grid units.
    EXPECT_EQ(GetHWLO(), static_cast<int32_t>((Coarse.value() * 128 + 2) * 9155.2734375));
}

TEST_F(Tz4Window, SetHWLOMovesTheSlidersAndBox) {
    OpenWithCallback();
    // 7,000,000 Hz is 382.3 steps of 18,310.55 Hz and is taken up to 383, which gives 7,012,939 Hz
    // and the 7.013 in the box.
    SetHWLO(7000000);
    EXPECT_EQ(LoBox(), "7.013 ");
    EXPECT_EQ(Slider("sldCoarse").value(), 5);  // 383 grid points of 18 kHz: 5 * 64 + 63
    EXPECT_EQ(Slider("sldFine").value(), 63);
    SetHWLO(75000000);  // beyond the Coarse range: shown at its end
    EXPECT_EQ(Slider("sldCoarse").value(), 26);

    // With the coarser step the same request is 95.6 steps, taken as 96. At 16 Fine positions per
    // Coarse step that is 6 * 16 + 0.
    Item("73 kHz").trigger();
    SetHWLO(7000000);
    EXPECT_EQ(LoBox(), "7.031 ");
    EXPECT_EQ(Slider("sldCoarse").value(), 6);  // 96 grid points of 73 kHz
    EXPECT_EQ(Slider("sldFine").value(), 0);
}

TEST_F(Tz4Window, LoStepChangesTheFineRangeAndSendsNothing) {
    OpenWithCallback();
    Forget();
    Item("9 kHz").trigger();
    EXPECT_TRUE(Item("9 kHz").isChecked());
    EXPECT_FALSE(Item("18 kHz").isChecked());
    // A 9 kHz step is one grid unit, so a Coarse step divides into 128 Fine positions, 0 to 127.
    EXPECT_EQ(Slider("sldFine").maximum(), 127);
    EXPECT_EQ(Slider("sldFine").value(), 1);
    EXPECT_EQ(App().Record()->sampleFreq, 1);
    EXPECT_EQ(GetHWSR(), 48000);
    EXPECT_EQ(Callbacks, 1);
    EXPECT_TRUE(Packets().empty());
    // The box keeps the old frequency, since a new step takes effect on the LO only with the next
    // tuning.
    EXPECT_EQ(LoBox(), "13.659 ");
}

TEST_F(Tz4Window, PhaseBandAndMute) {
    OpenWithCallback();
    Forget();
    Item("-90 deg.").trigger();
    Item("0 deg.").trigger();
    Item("Auto").trigger();
    Item("10 - 21 MHz").trigger();
    auto* Mute = Window().findChild<QPushButton*>("cmdMute");
    Mute->click();
    Mute->click();
    // Six actions give five packets: two for the phases, one for the band choices together, and
    // two for Mute, whose on and off have different first bytes.
    EXPECT_EQ(Packets(), (Lines{"02 00 0C 00 00 00", "02 00 00 00 00 00", "03 08 00 00 00 00", "05 08 00 00 00 00",
                                "06 08 00 00 00 00"}));
    EXPECT_TRUE(Item("0 deg.").isChecked());
    EXPECT_FALSE(Item("90 deg.").isChecked());
    EXPECT_TRUE(Item("10 - 21 MHz").isChecked());
    EXPECT_FALSE(Item("Auto").isChecked());
    // Choosing a fixed band after Auto has to end automatic band selection as well as move the
    // check mark.
    EXPECT_FALSE(App().AutoBand);
    EXPECT_EQ(Callbacks, 0);
}

TEST_F(Tz4Window, UpdateFirmwareClosesTheRadioAndHides) {
    OpenWithCallback();
    Forget();
    Item("Update Firmware").trigger();
    // The order matters: the request must be written while the handle is still open.
    EXPECT_EQ(Calls(), (Lines{"write h1 d0 00 00 00 00 00 15", "close h1"}));
    EXPECT_EQ(Prompts, (Lines{"Quillon TZ-4: User requests firmware update.  Please use Bootloader."}));
    EXPECT_FALSE(Window().isVisible());
    EXPECT_EQ(App().ControlDialog->UpdatePending, 1);
    ShowGUI();
    EXPECT_TRUE(Window().isVisible());
    Forget();
    // The window can be shown again after the radio is closed, so every control used here, and
    // SetHWLO, must cope without a device and make no USB call.
    Window().findChild<QPushButton*>("cmdMute")->click();
    Release(Slider("sldFine"), 3);
    Item("37 kHz").trigger();
    SetHWLO(7000000);
    EXPECT_TRUE(Calls().empty());
    // Called directly instead of waiting for the timer; one tick clears the pending state.
    App().ControlDialog->OnTimer();
    EXPECT_EQ(App().ControlDialog->UpdatePending, 0);
}

TEST_F(Tz4Window, HostedClosingOnlyHides) {
    OpenWithCallback();
    const struct {
        const char* Name;
        std::function<void(QDialog&)> Close;
    } Ways[] = {{"Escape", [](QDialog& W) { Key(W, Qt::Key_Escape); }},
                {"Enter", [](QDialog& W) { Key(W, Qt::Key_Return); }},
                {"title bar", [](QDialog& W) { W.close(); }},
                {"HideGUI", [](QDialog&) { HideGUI(); }}};
    // All ways run against the same opened device, so each pass also shows that the window can be
    // brought back after the previous way of closing it.
    for (const auto& Way : Ways) {
        ShowGUI();
        ShowGUI();  // twice: still one window
        ASSERT_TRUE(Window().isVisible()) << Way.Name;
        Way.Close(Window());
        EXPECT_FALSE(Window().isVisible()) << Way.Name;
        ASSERT_NE(App().ControlDialog, nullptr) << Way.Name;
    }
    EXPECT_TRUE(Packets().size() == 1u);  // only the opening phase: Enter is no Mute click
}

TEST_F(Tz4Window, CloseHWDestroysWindowAndTimer) {
    OpenWithCallback();
    QPointer<QDialog> Shown = &Window();
    CloseHW();
    // With no handler of the window running, CloseHW destroys it at once; the next test covers the
    // delayed case.
    EXPECT_TRUE(Shown.isNull());
    for (QWidget* W : QApplication::topLevelWidgets()) EXPECT_FALSE(W->objectName().startsWith("TZ4"));
    // Both calls must tolerate that the control dialog is gone.
    ShowGUI();
    HideGUI();
}

// The host closes the plug-in from a timer while one of the window's handlers waits in a box:
// the handler finishes on the old object, which goes with its window once it has returned.
TEST_F(Tz4Window, CloseHWWhileAHandlersBoxWaits) {
    OpenWithCallback();
    QPointer<QDialog> Shown = &Window();
    // The responder stands in for the message box, so CloseHW runs while the menu handler is still
    // waiting for its answer.
    extio::SetPromptResponder([](const extio::PromptRequest&) {
        CloseHW();
        return extio::PromptAnswer::Ok;
    });
    Item("Update Firmware").trigger();
    EXPECT_EQ(App().ControlDialog, nullptr);
    // The firmware handler and CloseHW both lead to closing the radio, yet the handle may be
    // closed only once.
    EXPECT_EQ(CallsStarting("close"), (Lines{"close h1"}));
    ASSERT_FALSE(Shown.isNull());  // its handler was still on the stack
    EXPECT_FALSE(Shown->isVisible());
    // Delivers the pending deleteLater explicitly, since no event loop is running in the test to
    // do it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Shown.isNull());
}

TEST_F(Tz4Window, CloseHWDuringTheModalRunEndsItCancelled) {
    WhenModalShows("TZ4ControlWindow", [](QDialog&) { CloseHW(); });
    // A run ended by CloseHW returns 0, whereas leaving through Exit returns 1.
    EXPECT_EQ(OpenHWStandalone(), 0);
    EXPECT_EQ(App().ControlDialog, nullptr);
    EXPECT_EQ(CallsStarting("close"), (Lines{"close h1"}));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* W : QApplication::topLevelWidgets()) EXPECT_FALSE(W->objectName().startsWith("TZ4"));
}

TEST_F(Tz4Window, StandaloneRunsModallyAndEndsOnExit) {
    Forget();
    bool ExitEnabled = false;
    WhenModalShows("TZ4ControlWindow", [&](QDialog&) {
        ExitEnabled = Item("Exit").isEnabled();
        Slider("sldCoarse").setValue(0);
        Release(Slider("sldFine"), 1);
        Item("Exit").trigger();
    });
    SetCallback(&tz4test::CountingCallback);
    EXPECT_EQ(OpenHWStandalone(), 1);
    EXPECT_TRUE(ExitEnabled);
    // The Fine release sends word 64512 (18,024 Hz) and goes on through SetHWLO, to the grid point.
    EXPECT_EQ(GetHWLO(), 18310);
    // The callback is set, but a standalone run must not notify it, even when the LO is retuned.
    EXPECT_EQ(Callbacks, 0);
    ASSERT_NE(App().ControlDialog, nullptr);
    EXPECT_EQ(App().ControlDialog->View, nullptr);  // the window went with the modal run
    // ShowGUI must cope with a control dialog that no longer has a window.
    ShowGUI();
    CloseHW();
}

TEST_F(Tz4Window, SelectionDialogOffersSortedSerials) {
    // Deliberately unsorted, so that list position and device index differ. The entry ending in a
    // tilde must not be offered.
    Usb().Serials = {"TZ4-B", "TZ4-C", "TZ4-A~", "TZ4-A"};
    // An empty responder leaves the choice to the real dialog.
    tz4::SetSelectionResponder({});
    QStringList Shown;
    QString Current;
    WhenModalShows("TZ4SelectDevice", [&](QDialog& D) {
        auto* Box = D.findChild<QComboBox*>("cboDevice");
        for (int I = 0; I < Box->count(); ++I) Shown << Box->itemText(I);
        Current = Box->currentText();
        EXPECT_EQ(D.windowTitle(), "Select Device");
        EXPECT_TRUE(testsupport::SaveWindowPicture(&D, testsupport::ScreenshotDir() / "tz4_select.png"));
        Box->setCurrentIndex(0);
        D.findChild<QPushButton*>("cmdOK")->click();
    });
    EXPECT_TRUE(OpenHW());
    EXPECT_EQ(Shown, (QStringList{"TZ4-A", "TZ4-B", "TZ4-C"}));
    EXPECT_EQ(Current, "TZ4-C");
    // The first entry shown, TZ4-A, is at index 3 of the unsorted device list, and that index is
    // what must be opened.
    EXPECT_EQ(CallsStarting("open"), (Lines{"open 3 h1"}));

    // Cancel, and the title bar's close, open nothing.
    for (const bool UseButton : {true, false}) {
        // Starts from a fresh state so that OpenHW asks for a device again.
        tz4::ReloadApp();
        WhenModalShows("TZ4SelectDevice", [UseButton](QDialog& D) {
            if (UseButton) D.findChild<QPushButton*>("cmdCancel")->click();
            else D.close();
        });
        EXPECT_FALSE(OpenHW());
    }
    // The call log still holds the first open, so an unchanged list proves that neither cancelled
    // attempt added one.
    EXPECT_EQ(CallsStarting("open"), (Lines{"open 3 h1"}));
}

TEST_F(Tz4Window, AboutBox) {
    OpenWithCallback();
    QString Title;
    WhenModalShows("TZ4About", [&](QDialog& D) {
        Title = D.windowTitle();
        EXPECT_TRUE(testsupport::SaveWindowPicture(&D, testsupport::ScreenshotDir() / "tz4_about.png"));
        D.findChild<QPushButton*>("cmdOK")->click();
    });
    // Returns only after the box has been closed, so Title is filled in by the time it is
    // compared.
    Item("About").trigger();
    EXPECT_EQ(Title, "Quillon Radio Works");
    EXPECT_TRUE(Window().isVisible());
}

}  // namespace
