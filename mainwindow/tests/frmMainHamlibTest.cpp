// The Hamlib model in the loaded main window, against a real rigctld on loopback: quick key
// steps come through the window's event queue as a person's do, and the rig ends on the
// frequency the display shows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>
#include <atomic>
#include <optional>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "hardware/clsHamlib.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "platform/ui/Pump.h"
#include "tests/support/Rigctld.h"

namespace {

constexpr int HamlibModel = 18;

class HamlibWindow : public StartedProgramFixture {
protected:
    void SetUp() override {
        StartedProgramFixture::SetUp();
        if (!testsupport::Rigctld::Installed()) GTEST_SKIP() << Rig.Why();
        ASSERT_GT(Rig.Port(), 0) << Rig.Why();
        plat::SaveSetting("OrvikSDR", "RXModel.Hamlib", "RigNo", "2");
        plat::SaveSetting("OrvikSDR", "RXModel.Hamlib", "RigPort", "127.0.0.1:" + std::to_string(Rig.Port()));
        Open(HamlibModel);
        ReceiverObjects::VFO->TuneStepLock = false;
        TuneRateLocked = false;
    }
    void TearDown() override {
        TuneUpRequest = TuneDownRequest = false;
        StartedProgramFixture::TearDown();
    }
    // The display's digits as a number: tenths of a hertz.
    int64_t Shown() {
        std::string Text;
        for (int I = 0; I < 9; ++I) Text += K().lbl7Seg.Item(I).Caption();
        Text = K().lbl7Seg100MHz.Caption() + Text;
        return Text.empty() ? -1 : std::stoll(Text);
    }
    void Pump(int Ms) {
        QElapsedTimer Clock;
        Clock.start();
        while (Clock.elapsed() < Ms) ui::DoEvents();
    }

    testsupport::Rigctld Rig;
};

TEST_F(HamlibWindow, TenQuickStepsEndWithTheRigOnTheShownFrequency) {
    ASSERT_TRUE(ReceiverObjects::Hamlib);
    ASSERT_EQ(ReceiverObjects::VFO->OscType, ReceiverObjects::Hamlib.get());
    ReceiverObjects::VFO->LetTunedFrequency(70500000);
    ASSERT_TRUE(ReceiverObjects::Hamlib->WaitForRig());
    Pump(100);
    const int64_t Before = Shown();
    TuneRequestStep = 10000;  // 1 kHz
    // Ten presses of F, 20 ms apart by the clock, queued as the window system delivers them
    // whether or not the window is busy.
    std::atomic<int> Sent = 0;
    QWidget* Target = Main.Widget();
    // Made here: a key event's first making sets up Qt's keyboard device on this thread.
    std::vector<QKeyEvent*> Presses;
    for (int I = 0; I < 10; ++I) Presses.push_back(new QKeyEvent(QEvent::KeyPress, Qt::Key_F, Qt::ShiftModifier, "F"));
    std::thread Keyboard([&] {
        for (QKeyEvent* Press : Presses) {
            QCoreApplication::postEvent(Target, Press);
            ++Sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    QElapsedTimer Clock;
    Clock.start();
    while ((Sent < 10 || TuneUpRequest) && Clock.elapsed() < 10000) ui::DoEvents();
    Keyboard.join();
    ASSERT_EQ(Sent, 10);
    // The rig's thread has what was wanted; the display's timer has shown it.
    ASSERT_TRUE(ReceiverObjects::Hamlib->WaitForRig());
    Pump(200);
    // Each press is one step, however busy the window was when it came.
    EXPECT_EQ(Shown(), Before + 10 * 10000) << "presses were lost or doubled";
    const auto OnRig = Rig.Frequency();
    ASSERT_TRUE(OnRig.has_value()) << "rigctld did not answer";
    EXPECT_EQ(*OnRig * 10, Shown()) << "the rig is where the display says";
    EXPECT_TRUE(Boxes.empty());
}

// rigctld killed and started again: the rig is put back on the frequency the display shows
// without a key being pressed.
TEST_F(HamlibWindow, ARigctldStartedAgainGetsTheShownFrequencyWithoutAStep) {
    ASSERT_TRUE(ReceiverObjects::Hamlib);
    ReceiverObjects::VFO->LetTunedFrequency(70500000);
    ASSERT_TRUE(ReceiverObjects::Hamlib->WaitForRig());
    Rig.Stop();
    // A step while it is gone: told, and what the rig should be on from now on.
    ReceiverObjects::VFO->LetTunedFrequency(70600000);
    ASSERT_TRUE(ReceiverObjects::Hamlib->WaitForRig());
    Pump(100);
    EXPECT_EQ(Boxes.size(), 1u) << "the lost rig is told";
    const int64_t Wanted = Shown();
    ASSERT_TRUE(Rig.Start()) << Rig.Why();
    ASSERT_NE(Rig.Frequency(), std::optional<int64_t>(Wanted / 10)) << "a new rigctld starts elsewhere";
    QElapsedTimer Clock;
    Clock.start();
    std::optional<int64_t> OnRig;
    while (Clock.elapsed() < 3000) {
        Pump(50);
        OnRig = Rig.Frequency();
        if (OnRig && *OnRig * 10 == Wanted) break;
    }
    ASSERT_TRUE(OnRig.has_value()) << "rigctld did not answer";
    EXPECT_EQ(*OnRig * 10, Wanted) << "the rig did not follow within 3 s of listening again";
    EXPECT_EQ(Shown(), Wanted);
    EXPECT_EQ(Boxes.size(), 1u);
}

}  // namespace
