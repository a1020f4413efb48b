// The FenwaH panel's window on the offscreen display: it mirrors the panel and passes the
// user's actions in, refuses to close, and keeps its size, opacity and stay-on-top.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>

#include "platform/ftdi/SimulatedFtdi.h"
#include "plugins/fenwa_h/ControlPanelWindow.h"
#include "tests/support/WindowPicture.h"

namespace {

// Runs a real window over a plug-in on the simulated adapter. The edition is a constructor
// argument because a derived fixture picks another one.
class FenwaHWindow : public testing::Test {
protected:
    // Sim is declared before Plugin, so the simulated driver is installed before the plug-in
    // exists. Window stays null if InitHW made no window of the expected type, which is why the
    // tests assert it before use.
    explicit FenwaHWindow(const fenwah::FenwaEdition& Edition = fenwah::MainEdition)
        : Sim(plat::UseSimulatedFtdi()), Plugin(Edition, Ui()) {
        char Name[EXTIO_TEXT_BUFFER_SIZE], Model[EXTIO_TEXT_BUFFER_SIZE];
        int32_t Type = 0;
        EXPECT_TRUE(Plugin.InitHW(Name, Model, &Type));
        Window = dynamic_cast<fenwah::ControlPanelWindow*>(Plugin.View());
    }
    // Closing here, while the simulated driver is still installed, lets the device close go
    // through it. The plug-in's own destructor calls CloseHW once more and then finds no window or
    // panel.
    ~FenwaHWindow() override {
        Plugin.CloseHW();
        plat::SetFtdiDriver(nullptr);
    }
    static fenwah::FenwaPlugin::Ui Ui() {
        fenwah::FenwaPlugin::Ui Result;
        Result.MakeView = &fenwah::MakeControlPanelWindow;
        return Result;
    }

    plat::SimulatedFtdi& Sim;
    fenwah::FenwaPlugin Plugin;
    fenwah::ControlPanelWindow* Window = nullptr;
};

TEST_F(FenwaHWindow, ShowsTheStartFrequencyAndTakesTheUsersActions) {
    ASSERT_NE(Window, nullptr);
    EXPECT_TRUE(Window->isVisible());
    EXPECT_EQ(Window->windowTitle(), "FenwaH Control Panel");
    EXPECT_EQ(Window->size(), QSize(486, 149));
    EXPECT_EQ(Window->minimumSize(), Window->maximumSize());
    EXPECT_EQ(Window->FrequencyEdit()->text(), "7050000");
    EXPECT_EQ(Window->FrequencyTrackBar()->value(), 7050000);
    EXPECT_EQ(Window->FrequencyTrackBar()->maximum(), 75000000);
    EXPECT_EQ(Window->FilterComboBox()->currentText(), "5.5 - 10.5 Mhz");
    EXPECT_FALSE(Window->FilterComboBox()->isEnabled());
    EXPECT_TRUE(Window->AutoFilterCheckBox()->isChecked());
    EXPECT_TRUE(testsupport::SaveWindowPicture(Window, testsupport::ScreenshotDir() / "fenwah-control-panel.png"));

    // Typing, the bar and the arrows reach the chip and each other.
    Window->FrequencyEdit()->setText("14200000");
    // Qt does not emit textEdited for setText, so the test emits it to stand for typing.
    emit Window->FrequencyEdit()->textEdited("14200000");
    EXPECT_EQ(Plugin.GetHWLO(), 14200000);
    EXPECT_EQ(Window->FrequencyTrackBar()->value(), 14200000);
    EXPECT_EQ(Window->FilterComboBox()->currentText(), "10.5 - 18.5");
    // Unlike the edit's signal, a slider's valueChanged also follows setValue, so no emit is
    // needed here.
    Window->FrequencyTrackBar()->setValue(3600000);
    EXPECT_EQ(Plugin.GetHWLO(), 3600000);
    EXPECT_EQ(Window->FrequencyEdit()->text(), "3600000");
    Window->UpArrow()->click();
    EXPECT_EQ(Window->FrequencyEdit()->text(), "3600001");
    // The host's retune moves the window without a callback.
    Plugin.SetHWLO(7100000);
    EXPECT_EQ(Window->FrequencyEdit()->text(), "7100000");
    EXPECT_EQ(Window->FrequencyTrackBar()->value(), 7100000);

    // Manual filter choice.
    Window->AutoFilterCheckBox()->click();
    EXPECT_TRUE(Window->FilterComboBox()->isEnabled());
    Sim.ClearRecords();
    // Qt sends activated for a user's choice and not for a changed index, hence the emit by hand.
    emit Window->FilterComboBox()->activated(5);
    EXPECT_EQ(Plugin.Chip().FilterCode(), 5);
    // A new filter code resends the low and high halves of both registers, 2 x 2 = 4 frames.
    EXPECT_EQ(Sim.Writes().size(), 4U);

    Window->DacCheckBox()->click();
    EXPECT_TRUE(Plugin.Panel()->Dac());
}

TEST_F(FenwaHWindow, RefusesToCloseAndKeepsOpacityAndStayOnTop) {
    ASSERT_NE(Window, nullptr);
    // QWidget::close returns false when the widget's close event is ignored.
    EXPECT_FALSE(Window->close());
    EXPECT_TRUE(Window->isVisible());
    Window->AlphaTrackBar()->setValue(128);
    // 128 of 255 is about 0.502; the tolerance leaves room for rounding of the stored opacity.
    EXPECT_NEAR(Window->windowOpacity(), 128.0 / 255, 0.01);
    Window->StayOnTopCheckBox()->click();
    EXPECT_TRUE(Window->windowFlags() & Qt::WindowStaysOnTopHint);
    // Qt hides a widget when its window flags change, so this holds only if the window is shown
    // again after the switch.
    EXPECT_TRUE(Window->isVisible());
    Window->StayOnTopCheckBox()->click();
    EXPECT_FALSE(Window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(Window->isVisible());

    Plugin.HideGUI();
    EXPECT_FALSE(Window->isVisible());
    Plugin.ShowGUI();
    // Showing twice must reuse the window; the count below would otherwise find a second one.
    Plugin.ShowGUI();
    EXPECT_TRUE(Window->isVisible());
    int Panels = 0;
    // Each comparison adds 0 or 1, so the sum is the number of top-level panels.
    for (QWidget* W : QApplication::topLevelWidgets()) Panels += W->objectName() == "GuiControlPanel";
    EXPECT_EQ(Panels, 1);
    Plugin.CloseHW();
    EXPECT_EQ(Plugin.View(), nullptr);
    Panels = 0;
    for (QWidget* W : QApplication::topLevelWidgets()) Panels += W->objectName() == "GuiControlPanel";
    EXPECT_EQ(Panels, 0);
    // With the view gone this must do nothing, neither crash nor build a new window.
    Plugin.ShowGUI();
}

class FenwaHSecondWindow : public FenwaHWindow {
protected:
    FenwaHSecondWindow() : FenwaHWindow(fenwah::SecondEdition) {}
};

TEST_F(FenwaHSecondWindow, ListsTheSecondEditionsFilters) {
    ASSERT_NE(Window, nullptr);
    EXPECT_EQ(Window->FilterComboBox()->currentText(), "5.5 - 9.5 Mhz");
    EXPECT_EQ(Window->FilterComboBox()->itemText(0), "None");
    // Half of the main edition's 75,000,000 Hz.
    EXPECT_EQ(Window->FrequencyTrackBar()->maximum(), 37500000);
    EXPECT_TRUE(testsupport::SaveWindowPicture(Window, testsupport::ScreenshotDir() / "fenwah-control-panel-second.png"));
}

}  // namespace
