// DDS calibration as a person does it on a desktop: "Config", the DDS tab, "Calibrate", the
// published frequency typed with real keys and Enter, then "OK". Judged by the clock stored
// and by the word the chip gets on the (simulated) parallel port.
#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "config/frmConfig.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsVFO.h"
#include "hardware/frmCalibrate.h"
#include "mainwindow/MainControls.h"
#include "mainwindow/xtests/MainWindowOnX.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Form.h"
#include "tests/support/ParportFrames.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

class CalibrateOnScreen : public MainWindowOnX {
protected:
    static int ModelNamed(const std::string& Name) {
        for (const RxDefinition& R : RXDefinitions::Table)
            if (R.Name == Name) return R.Index;
        return -1;
    }
    static frmCalibrate* OpenDialog() {
        for (ui::Form* F : ui::Forms())
            if (auto* D = dynamic_cast<frmCalibrate*>(F); D != nullptr && D->IsLoaded() && D->Widget() != nullptr &&
                                                         D->Widget()->isVisible())
                return D;
        return nullptr;
    }
    // Config opened, on the DDS tab.
    void OpenDDSTab() {
        K().cmdConfig.OnClick();
        ASSERT_TRUE(PumpUntil([&] { return Config.IsLoaded() && Config.Widget() != nullptr && Config.Widget()->isVisible(); }));
        Config.TabStrip1.SetSelectedItem(4);
        ASSERT_TRUE(PumpUntil([&] { return Config.cmdCalDDS.Widget() != nullptr && Config.cmdCalDDS.Widget()->isVisible(); }));
    }
    // A click on "Calibrate"; once the dialog is up, Official is typed over the tuned
    // frequency and Enter pressed (its default button, "Apply"). The dialog is modal: the keys
    // go in from the loop it runs.
    void Calibrate(const std::string& Official) {
        bool Typed = false;
        QTimer Poll;
        Poll.setInterval(50);
        QObject::connect(&Poll, &QTimer::timeout, [&] {
            frmCalibrate* D = OpenDialog();
            if (Typed || D == nullptr || !D->txtOfficialFreq.Widget()->hasFocus()) return;
            Typed = true;
            Poll.stop();
            Key('a', {XInput::XK::ControlL});
            for (char C : Official) Key(static_cast<unsigned long>(C));
            SavePicture(Grab(D->Widget()), "calibrate-" + Official);
            Key(XInput::XK::Return);
            // Keys that went astray would leave the program waiting in the dialog for ever.
            if (!PumpUntil([] { return OpenDialog() == nullptr; }, 10s)) {
                ADD_FAILURE() << "the calibration dialog did not close on Enter; it is closed";
                if (frmCalibrate* Open = OpenDialog()) Open->Hide();
            }
        });
        Poll.start();
        Click(Config.cmdCalDDS);
        ASSERT_TRUE(PumpUntil([&] { return Typed && OpenDialog() == nullptr; }, 10s));
    }

    frmConfig& Config = frmConfig::Instance();
};

// Model 2 ("IQ,AD9850 DDS") runs its chip at four times the LO. A station heard where it is
// shown keeps the clock; one 100 Hz above the shown 999 kHz moves it so that the chip, at the
// clock it really runs on, makes the 4 x (999000 + 12000) Hz the display asks for.
TEST_F(CalibrateOnScreen, AFourTimesModelKeepsItsClockAndMovesItByTheChipsError) {
    const std::filesystem::path Log = Home.Path() / "sim.log";
    testsupport::ScopedEnv LogEnv("ORVIKSDR_SIMULATE_LOG", Log.string());
    ShowMain(ModelNamed("IQ,AD9850 DDS"));
    ReceiverObjects::VFO->LetTunedFrequency(9990000);

    ASSERT_NO_FATAL_FAILURE(OpenDDSTab());
    ASSERT_NO_FATAL_FAILURE(Calibrate("999000"));
    Click(Config.cmdOK);
    ASSERT_TRUE(PumpUntil([&] { return !Config.IsLoaded(); }));
    EXPECT_EQ(plat::GetSetting("OrvikSDR", "RXModel.IQ,AD9850 DDS", "CLKIn", ""), "100000000");

    ASSERT_NO_FATAL_FAILURE(OpenDDSTab());
    ASSERT_NO_FATAL_FAILURE(Calibrate("999100"));
    std::filesystem::remove(Log);
    Click(Config.cmdOK);
    ASSERT_TRUE(PumpUntil([&] { return !Config.IsLoaded(); }));
    const double TrueClock = 100e6 * (999100.0 + 12000) / (999000.0 + 12000);
    const auto Word = testsupport::LastAD9850Word(testsupport::ParportBytes(testsupport::ReadFile(Log)));
    ASSERT_TRUE(Word.has_value()) << "no frame after OK";
    EXPECT_NEAR(*Word * TrueClock / 4294967296.0, 4 * (999000.0 + 12000), 0.05);
}

// From the calibration's "Apply" to the window's "OK" the chip goes from the word it had to
// the word of the new clock without standing at 0 Hz in between: no frame carries the word 0.
TEST_F(CalibrateOnScreen, TheChipGoesToTheNewClocksWordWithoutAStopAtZero) {
    const std::filesystem::path Log = Home.Path() / "sim.log";
    testsupport::ScopedEnv LogEnv("ORVIKSDR_SIMULATE_LOG", Log.string());
    ShowMain(ModelNamed("IQ,AD9850 DDS"));
    ReceiverObjects::VFO->LetTunedFrequency(9990000);
    const auto Words = [&] { return testsupport::AD9850Words(testsupport::ParportBytes(testsupport::ReadFile(Log))); };
    ASSERT_FALSE(Words().empty()) << "the start sent no word";
    const uint32_t Old = Words().back();
    ASSERT_NE(Old, 0u);

    ASSERT_NO_FATAL_FAILURE(OpenDDSTab());
    std::filesystem::remove(Log);
    ASSERT_NO_FATAL_FAILURE(Calibrate("999100"));
    Click(Config.cmdOK);
    ASSERT_TRUE(PumpUntil([&] { return !Config.IsLoaded(); }));
    const std::vector<uint32_t> Sent = Words();
    ASSERT_FALSE(Sent.empty()) << "no frame after OK";
    for (size_t I = 0; I < Sent.size(); ++I) EXPECT_NE(Sent[I], 0u) << "frame " << I << " of " << Sent.size() << " sets 0 Hz";
    const double TrueClock = 100e6 * (999100.0 + 12000) / (999000.0 + 12000);
    EXPECT_NEAR(Sent.back() * TrueClock / 4294967296.0, 4 * (999000.0 + 12000), 0.05);
}

// A crystal-controlled model has no DDS clock to calibrate: the button is off and a click on
// it opens nothing.
TEST_F(CalibrateOnScreen, ACrystalModelOffersNoCalibration) {
    ShowMain(ModelNamed("Soft Rock 40-7.055MHz"));
    ASSERT_NO_FATAL_FAILURE(OpenDDSTab());
    EXPECT_FALSE(Config.cmdCalDDS.Widget()->isEnabled());
    Click(Config.cmdCalDDS);
    Pump(300);
    EXPECT_EQ(OpenDialog(), nullptr);
    Click(Config.cmdCancel);
}

}  // namespace
