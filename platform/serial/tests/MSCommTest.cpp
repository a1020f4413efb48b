/*
 * Checks the MSComm control against the simulated serial backend, so no hardware is needed. Each
 * test drives the control through its properties and then compares what the simulated device
 * recorded, or scripts line changes and input on the device and looks at what the control reports.
 * Line changes are only queued when they happen; OnComm runs when the test processes Qt events,
 * and the fixture collects the event codes and the thread they came on. The simulated ports are
 * shared by the whole process, so they are reset before and after each test.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "platform/serial/MSComm.h"
#include "platform/serial/SerialSim.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestSupport.h"

namespace {

class MSCommTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ReloadSettings();
        plat::SerialSim::Reset();
        // Runs once per event and notes its thread, so a test can check both the order and that
        // each arrived on the GUI thread.
        Comm.OnComm = [this] {
            Events.push_back(Comm.CommEvent());
            OnGuiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        };
    }
    void TearDown() override {
        // Closed before the reset, because Reset keeps an open port's entry and its watcher
        // instead of erasing it.
        Comm.SetPortOpen(false);
        plat::SerialSim::Reset();
        plat::ReloadSettings();
    }
    // Runs queued events until Count have arrived or a generous time has passed.
    void PumpUntil(size_t Count) {
        QElapsedTimer Clock;
        Clock.start();
        // After 5 seconds the loop gives up, so a missing event shows as a failed comparison and
        // not as a hang.
        while (Events.size() < Count && Clock.elapsed() < 5000) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One more pass lets surplus events in, so a test also notices when there are more than
        // Count.
        QCoreApplication::processEvents();
    }

    // The order of these members counts: ConfigEnv needs the path of Dir, and both variables must
    // be set before Comm is constructed.
    testsupport::TempDir Dir{"orvik-mscomm"};
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Dir.Path().string()};
    testsupport::ScopedEnv SimEnv{"ORVIKSDR_SIMULATE", "serial"};
    MSComm Comm;
    std::vector<int16_t> Events;
    std::vector<bool> OnGuiThread;
};

TEST_F(MSCommTest, OpensWithItsSettingsAndLineLevels) {
    ASSERT_TRUE(Comm.SetCommPort(3));
    ASSERT_TRUE(Comm.SetSettings("1200,n,8,1"));
    Comm.SetDTREnable(false);
    Comm.SetRTSEnable(true);
    ASSERT_TRUE(Comm.SetHandshaking(MSComm::comNone));
    ASSERT_TRUE(Comm.SetInputMode(MSComm::comInputModeBinary));
    ASSERT_TRUE(Comm.SetPortOpen(true));
    EXPECT_TRUE(Comm.PortOpen());
    EXPECT_GT(Comm.CommID(), 0);
    // Port 3 is /dev/ttyS2, as device numbers start at 0.
    EXPECT_TRUE(plat::SerialSim::IsOpen("/dev/ttyS2"));
    const auto Mode = plat::SerialSim::Mode("/dev/ttyS2");
    ASSERT_TRUE(Mode.has_value());
    EXPECT_EQ(Mode->BaudRate, 1200);
    EXPECT_EQ(Mode->Parity, 'N');
    EXPECT_FALSE(Mode->RtsCtsFlow);
    EXPECT_FALSE(plat::SerialSim::Levels("/dev/ttyS2").Dtr);
    EXPECT_TRUE(plat::SerialSim::Levels("/dev/ttyS2").Rts);

    // The handle is an ordinary port handle: the transport switches lines through it.
    EXPECT_TRUE(plat::EscapeCommFunction(Comm.CommID(), plat::CommFunction::SETBREAK));
    EXPECT_TRUE(plat::SerialSim::Levels("/dev/ttyS2").Break);

    EXPECT_FALSE(Comm.SetCommPort(4));  // not while open
    EXPECT_EQ(Comm.CommPort(), 3);
    ASSERT_TRUE(Comm.SetPortOpen(false));
    EXPECT_EQ(Comm.CommID(), 0);
    EXPECT_FALSE(plat::SerialSim::IsOpen("/dev/ttyS2"));
}

TEST_F(MSCommTest, RefusesBadPropertyValuesAndReportsFailedOpens) {
    EXPECT_FALSE(Comm.SetSettings("1200,q,8,1"));
    // A refused string leaves the earlier settings in force.
    EXPECT_EQ(Comm.Settings(), "9600,n,8,1");
    EXPECT_FALSE(Comm.SetHandshaking(4));
    EXPECT_FALSE(Comm.SetInputMode(2));

    // No port has been chosen in this test, so the control opens its default, COM1, which is
    // /dev/ttyS0.
    plat::SerialSim::SetAbsent("/dev/ttyS0", true);
    EXPECT_FALSE(Comm.SetPortOpen(true));
    EXPECT_FALSE(Comm.PortOpen());
    EXPECT_EQ(Comm.LastError(), plat::SerialError::NoSuchPort);
    // Port number 0 is accepted as a property; it fails only at the open, as a bad name.
    ASSERT_TRUE(Comm.SetCommPort(0));
    EXPECT_FALSE(Comm.SetPortOpen(true));
    EXPECT_EQ(Comm.LastError(), plat::SerialError::BadName);
}

TEST_F(MSCommTest, LineChangesArriveAsEventsOnTheGuiThread) {
    ASSERT_TRUE(Comm.SetPortOpen(true));
    // The encoder's lines change on another thread, as a real port's watcher does.
    std::thread Script([] {
        plat::SerialSim::SetModemStatus("/dev/ttyS0", plat::MS_CTS_ON);
        plat::SerialSim::SetModemStatus("/dev/ttyS0", plat::MS_CTS_ON | plat::MS_DSR_ON);
        plat::SerialSim::SetModemStatus("/dev/ttyS0", plat::MS_RLSD_ON | plat::MS_RING_ON);
    });
    Script.join();
    EXPECT_TRUE(Events.empty());  // nothing runs until the GUI thread takes its events
    PumpUntil(6);
    // Traced from status 0: the word 16 raises CTS, 48 raises DSR, and 192 drops both and raises
    // carrier and ring. That last step gives four events, in the order CTS, DSR, CD, Ring, so
    // there are six in all.
    const std::vector<int16_t> Want = {MSComm::comEvCTS, MSComm::comEvDSR, MSComm::comEvCTS,
                                       MSComm::comEvDSR, MSComm::comEvCD, MSComm::comEvRing};
    EXPECT_EQ(Events, Want);
    for (bool Gui : OnGuiThread) EXPECT_TRUE(Gui);
    EXPECT_EQ(Comm.CommEvent(), MSComm::comEvRing);
}

TEST_F(MSCommTest, EventsStopWithThePort) {
    ASSERT_TRUE(Comm.SetPortOpen(true));
    plat::SerialSim::SetModemStatus("/dev/ttyS0", plat::MS_CTS_ON);  // queued, not yet delivered
    ASSERT_TRUE(Comm.SetPortOpen(false));
    plat::SerialSim::SetModemStatus("/dev/ttyS0", 0);                // closed: not watched
    ASSERT_TRUE(Comm.SetPortOpen(true));                             // a new opening
    // The event queued during the first opening comes up for delivery here, with the port open
    // again; it must not be taken for one of the new opening.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Events.empty());

    // Destroying a control with events still queued drops them.
    auto Other = std::make_unique<MSComm>();
    int Calls = 0;
    Other->OnComm = [&Calls] { ++Calls; };
    // A port of its own, since Comm still holds /dev/ttyS0.
    ASSERT_TRUE(Other->SetCommPort(2));
    ASSERT_TRUE(Other->SetPortOpen(true));
    plat::SerialSim::SetModemStatus("/dev/ttyS1", plat::MS_DSR_ON);
    // Its address is kept as a number: a pointer to a destroyed object must not be used, and
    // the registry compares addresses only.
    const auto GoneAddress = reinterpret_cast<std::uintptr_t>(Other.get());
    EXPECT_TRUE(MSComm::Exists(reinterpret_cast<const MSComm*>(GoneAddress)));
    Other.reset();
    EXPECT_FALSE(MSComm::Exists(reinterpret_cast<const MSComm*>(GoneAddress)));
    EXPECT_FALSE(plat::SerialSim::IsOpen("/dev/ttyS1"));
    // Gives the event queued for the destroyed control its chance to run; Calls must stay 0.
    QCoreApplication::processEvents();
    EXPECT_EQ(Calls, 0);
}

TEST_F(MSCommTest, InputTakesTheReceivedBytes) {
    EXPECT_EQ(Comm.Input(), "");
    ASSERT_TRUE(Comm.SetPortOpen(true));
    // A zero byte, 0xFF and a line feed show that input passes unchanged and is not cut at the
    // zero.
    const std::array<uint8_t, 4> Bytes = {'A', 0, 0xFF, '\n'};
    plat::SerialSim::QueueInput("/dev/ttyS0", Bytes);
    EXPECT_EQ(Comm.InBufferCount(), 4);
    // The length is given because a string built from the literal alone would end after 'A'.
    EXPECT_EQ(Comm.Input(), std::string("A\0\xFF\n", 4));
    EXPECT_EQ(Comm.InBufferCount(), 0);
    EXPECT_EQ(Comm.Input(), "");
}

}  // namespace
