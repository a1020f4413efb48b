// ExtIO_TZ4.so loaded by the program's own plug-in host for the "Quillon TZ4(EXTIO)" model,
// over the simulated radio, with the device selection answered through Qt.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hardware/ReceiverObjects.h"
#include "hardware/clsEXTIODDS.h"
#include "hardware/modSetupRX.h"
#include "hardware/tests/ReceiverObjectsFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessProbe.h"

namespace {

namespace fs = std::filesystem;
using testsupport::IsMapped;
using Lines = std::vector<std::string>;

constexpr int32_t QuillonTZ4 = 32;

// The plug-in's windows on screen now.
std::vector<QWidget*> PluginWindows(bool VisibleOnly) {
    std::vector<QWidget*> Found;
    for (QWidget* W : QApplication::topLevelWidgets())
        if (W->objectName().startsWith("TZ4") && (!VisibleOnly || W->isVisible())) Found.push_back(W);
    return Found;
}

// Runs Act once the selection dialog is up (from its own event loop).
void WhenSelectionShows(std::function<void(QDialog&)> Act) {
    auto* Poll = new QTimer;
    QObject::connect(Poll, &QTimer::timeout, [Poll, Act] {
        auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!Dialog || Dialog->objectName() != "TZ4SelectDevice") return;
        Poll->stop();
        Poll->deleteLater();
        Act(*Dialog);
    });
    Poll->start(10);
}

void ChooseShown(QDialog& Dialog) { Dialog.findChild<QPushButton*>("cmdOK")->click(); }

// Lets the event loop run, so a timer left behind would fire (into unmapped code, once the
// library is gone).
void RunEvents(int Ms) {
    QTimer Wait;
    Wait.setSingleShot(true);
    Wait.start(Ms);
    while (Wait.isActive()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

class Tz4Host : public ReceiverSetupFixture {
protected:
    Tz4Host() : ReceiverSetupFixture("tz4-host") {
        fs::copy_file(testsupport::BuildProgramDir() / "ExtIO_TZ4.so", Home / "ExtIO_TZ4.so");
    }

    // The simulated radio's record: the plug-in's copy of the USB layer writes it.
    Lines Usb() const {
        if (!fs::exists(Work / "usb.log")) return {};
        return testsupport::SplitLines(testsupport::ReadFile(Work / "usb.log"));
    }
    Lines UsbStarting(const std::string& Prefix) const {
        Lines Out;
        for (const std::string& Line : Usb())
            if (Line.rfind(Prefix, 0) == 0) Out.push_back(Line);
        return Out;
    }
    void ForgetUsb() const {
        std::error_code Ec;
        fs::remove(Work / "usb.log", Ec);
    }
    clsEXTIODDS& Osc() { return *ReceiverObjects::EXTIODDS; }

    testsupport::TempDir Work{"orvik-tz4-host-work"};
    testsupport::ScopedEnv Simulate{"ORVIKSDR_SIMULATE", "usbxpress"};
    testsupport::ScopedEnv Script{"ORVIKSDR_USBXPRESS_SCRIPT", std::nullopt};
    testsupport::ScopedEnv Log{"ORVIKSDR_USBXPRESS_LOG", (Work / "usb.log").string()};
};

TEST_F(Tz4Host, TheModelLoadsOpensTunesAndCloses) {
    WhenSelectionShows(ChooseShown);
    ASSERT_TRUE(modSetupRX::InitialiseRX(QuillonTZ4));
    EXPECT_EQ(Osc().LibraryName().Value(), "EXTIO_TZ4.dll");
    EXPECT_TRUE(IsMapped(Home / "ExtIO_TZ4.so"));
    // InitHW, OpenHW, StartHW(0) and ShowGUI twice: one radio, one window, shown.
    EXPECT_EQ(UsbStarting("open"), (Lines{"open 0 h1"}));
    EXPECT_EQ(UsbStarting("write h1 d0 02"), (Lines{"write h1 d0 02 00 04 00 00 00", "write h1 d0 02 00 0C 04 40 00",
                                                     "write h1 d0 02 00 04 04 40 00"}));
    EXPECT_EQ(PluginWindows(true).size(), 1u);
    EXPECT_EQ(PluginWindows(false).size(), 1u);

    ForgetUsb();
    Osc().SetFrequency(70000000);  // 7 MHz
    // On the 18 kHz grid it starts on, the point made above, 7,012,939 Hz, is beyond the sound
    // card's reach: asked again 12 kHz lower, the radio makes the point below, 6,994,628 Hz,
    // within it.
    EXPECT_EQ(Usb(), (Lines{"write h1 d0 01 00 40 FC 45 00", "write h1 d0 03 04 40 FC 45 00",
                            "write h1 d0 03 04 40 FC 45 00", "write h1 d0 03 04 40 FC 45 00",
                            "write h1 d0 01 00 40 F8 45 00", "write h1 d0 03 04 40 F8 45 00",
                            "write h1 d0 03 04 40 F8 45 00", "write h1 d0 03 04 40 F8 45 00"}));
    EXPECT_EQ(::ReportedLO, 6994628);
    EXPECT_LE(std::abs(::LOError), 12000);
    RunEvents(100);
    EXPECT_TRUE(Boxes.empty());  // nothing out of reach to tell

    // A model change: the radio closes, the library goes, and nothing of it is left behind.
    ForgetUsb();
    Osc().Terminate();
    EXPECT_EQ(Usb(), (Lines{"close h1"}));
    EXPECT_FALSE(IsMapped(Home / "ExtIO_TZ4.so"));
    EXPECT_TRUE(PluginWindows(false).empty());
    RunEvents(300);

    // Selected again, it starts as the first time.
    ForgetUsb();
    WhenSelectionShows(ChooseShown);
    ASSERT_TRUE(modSetupRX::InitialiseRX(QuillonTZ4));
    EXPECT_EQ(UsbStarting("open"), (Lines{"open 0 h1"}));
    EXPECT_EQ(PluginWindows(true).size(), 1u);
    RunEvents(250);  // its timer runs
    Osc().Terminate();
    EXPECT_TRUE(PluginWindows(false).empty());
}

TEST_F(Tz4Host, SelectingTheModelAgainReloadsThePlugin) {
    WhenSelectionShows(ChooseShown);
    ASSERT_TRUE(modSetupRX::InitialiseRX(QuillonTZ4));
    ForgetUsb();
    WhenSelectionShows(ChooseShown);
    ASSERT_TRUE(modSetupRX::InitialiseRX(QuillonTZ4));
    // The old copy closed its radio before it went; the fresh one opens anew.
    const Lines Calls = Usb();
    ASSERT_GE(Calls.size(), 2u);
    EXPECT_EQ(Calls[0], "close h1");
    EXPECT_EQ(UsbStarting("open"), (Lines{"open 0 h1"}));
    EXPECT_EQ(PluginWindows(false).size(), 1u);
    Osc().Terminate();
}

// The host's Terminate from a timer while OpenHW waits for the user: the open ends cancelled,
// and the library goes once OpenHW has returned.
TEST_F(Tz4Host, TerminateWhileTheSelectionIsOpen) {
    bool Terminated = false;
    WhenSelectionShows([&](QDialog&) {
        Osc().Terminate();
        Terminated = true;
    });
    modSetupRX::InitialiseRX(QuillonTZ4);
    EXPECT_TRUE(Terminated);
    EXPECT_TRUE(UsbStarting("open").empty());
    EXPECT_TRUE(UsbStarting("write").empty());
    EXPECT_TRUE(PluginWindows(false).empty());
    EXPECT_FALSE(IsMapped(Home / "ExtIO_TZ4.so"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    RunEvents(300);
}

// Without a radio the plug-in asks through the host's own box service; the host's Terminate
// while that box waits closes it (the plug-in's CloseHW reaches the host's box).
TEST_F(Tz4Host, TerminateWhileThePluginsBoxWaits) {
    testsupport::ScopedEnv NoRadio{"ORVIKSDR_SIMULATE", "serial"};
    ui::SetMsgBoxResponder(nullptr);  // a real box, on the host's side
    bool HostsBox = false;
    bool Terminated = false;
    auto* Poll = new QTimer;
    QObject::connect(Poll, &QTimer::timeout, [&, Poll] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!Box || !Box->text().startsWith("TZ-4 Device not found.")) return;
        Poll->stop();
        Poll->deleteLater();
        HostsBox = Box->property("OrvikPluginBox").toBool();
        Osc().Terminate();
        Terminated = true;
    });
    Poll->start(10);
    modSetupRX::InitialiseRX(QuillonTZ4);
    EXPECT_TRUE(Terminated);
    EXPECT_TRUE(HostsBox) << "the plug-in showed a box of its own";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(UsbStarting("open").empty());
    EXPECT_FALSE(IsMapped(Home / "ExtIO_TZ4.so"));
    RunEvents(300);
}

}  // namespace
