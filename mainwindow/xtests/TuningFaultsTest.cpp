// Tuning as a person meets it at the edges: readouts a user did not set, entries the hardware
// cannot reach, a receiver that is off, a plug-in radio that is missing or on a coarse grid.
// Each case holds the program to one answer per action, and to nothing moving that the answer
// says did not move.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <dlfcn.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "config/frmConfig.h"
#include "frame/core/SharedVars.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsEXTIODDS.h"
#include "hardware/clsVFO.h"
#include "mainwindow/xtests/TuningOnX.h"
#include "platform/ui/MsgBox.h"

namespace {

namespace fs = std::filesystem;
using namespace XInput;
using tuningx::DigitsOf;

constexpr int QuillonTZ4 = 32, SoftRock40 = 13, AD9850SingleEnded = 22, PlainIF = 0;
constexpr double FixedLO = 7055000.0;  // the 40 m crystal, 28,220,000 Hz / 4

bool Has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

std::optional<double> PluginLO(const fs::path& Library) {
    void* H = dlopen(Library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!H) return std::nullopt;
    auto* Get = reinterpret_cast<int32_t (*)()>(dlsym(H, "GetHWLO"));
    std::optional<double> Lo;
    if (Get) Lo = static_cast<double>(Get());
    dlclose(H);
    return Lo;
}

class TuningFaults : public TuningOnX {
protected:
    // An LO step ("73 kHz" .. "9 kHz") of the plug-in window's "LO Step" menu.
    void ChoosePluginLOStep(const QString& Text) {
        QAction* Step = nullptr;
        for (QWidget* W : QApplication::topLevelWidgets())
            if (W->objectName() == "TZ4ControlWindow")
                for (QAction* A : W->findChildren<QAction*>())
                    if (A->text() == Text) Step = A;
        ASSERT_NE(Step, nullptr) << "the plug-in's window has no \"" << Text.toStdString() << "\" LO step";
        Step->trigger();
    }
    // The TZ-4 with its device chosen by a click on "OK" (when one is offered) and its own
    // window put away.
    void StartTZ4() {
        const ModalClick Ok(*this, TZ4SelectDeviceOK);
        OpenWithPlans(QuillonTZ4);
        if (HasFatalFailure()) return;
        if (ReceiverObjects::EXTIODDS) ReceiverObjects::EXTIODDS->HideGUI();
        QWidget* W = Main.Widget();
        W->activateWindow();
        ASSERT_TRUE(PumpUntil([&] { return W->windowHandle() && W->windowHandle()->isExposed() && QApplication::activeWindow() == W; }))
            << "the window manager did not show and activate the main window";
        Pump(300);
    }
    void USB() {
        if (K().optMode.Item(1).Value() != true) Click(K().optMode.Item(1));
    }
    std::optional<double> ChipHz() {
        clsVFO* V = ReceiverObjects::VFO.get();
        if (!V || !V->OscType) return std::nullopt;
        const auto Word = V->OscType->CurrentTuningWord();
        const auto Clock = V->OscType->ClkIn();
        if (!Word.Ok() || !Clock.Ok()) return std::nullopt;
        return static_cast<uint32_t>(Word.Value()) * Clock.Value() / 4294967296.0;
    }
    // The digits as they stand, without handling events (for a box's answer hook).
    double DigitsNow() {
        std::string Text = K().lbl7Seg100MHz.Caption();
        for (int I = 0; I < 9; ++I) Text += K().lbl7Seg.Item(I).Caption();
        return static_cast<double>(DigitsOf(Text)) / 10.0;
    }
    // Waits for boxes posted to the event loop by the last action.
    void LetBoxesCome() { Pump(600); }
    // "Config", the model chosen in its list, "OK": as a user changes the receiver model.
    void ChangeModelInConfig(int Model) {
        EXPECT_EQ(WidgetAt(CentreOf(K().cmdConfig)), K().cmdConfig.Widget()) << "\"Config\" is not on the screen";
        Click(K().cmdConfig);
        frmConfig& Win = frmConfig::Instance();
        ASSERT_TRUE(PumpUntil([&] { return Win.IsLoaded() && Win.Widget()->isVisible(); })) << "\"Config\" opened nothing";
        int Position = -1;
        for (int I = 0; I < Win.cboSDRModel.ListCount(); ++I)
            if (Win.cboSDRModel.ItemData(I) == Model) Position = I;
        ASSERT_GE(Position, 0) << "model " << Model << " is not in the list";
        Win.cboSDRModel.SetListIndex(Position);
        Pump(200);
        EXPECT_TRUE(ClickUntil(Win.cmdOK.Widget(), [&] { return !Win.IsLoaded() || !Win.Widget()->isVisible(); }))
            << "\"OK\" did not close \"Config\"";
        Pump(500);
    }
    // The scale's middle and "Sweep", each within a half view (24 kHz) of the digits.
    void ExpectScaleAtTheDigits(const std::string& After) {
        Pump(500);
        const double Digits = ShownHz();
        const int64_t Sweep = DigitsOf(K().Readouts.lblScopeXCentre.Caption());
        EXPECT_NEAR(static_cast<double>(Sweep), Digits, 24000.0)
            << After << ": \"Sweep\" reads " << K().Readouts.lblScopeXCentre.Caption() << " with the digits at " << Digits;
        ui::PictureBox& Scope = K().picScope.Item(0);
        const int64_t Middle = LabelAt(Scope.Widget()->width() / 2);
        EXPECT_NEAR(static_cast<double>(Middle), Digits, 24000.0)
            << After << ": the scale's middle reads " << K().lblSpectrumFreq.Item(0).Caption() << " with the digits at " << Digits;
    }
};

// A fixed-LO receiver tuned by the keypad: "RIT" and "IF Shift" show what the user set (nothing
// yet), and a right click on "RIT" leaves the digits and the heard station together.
TEST_F(TuningFaults, FixedLORITShowsTheUsersPartAndItsResetKeepsWhatIsHeard) {
    tuningx::WriteIQCarrier(CaptureWav, 7055990.0 - FixedLO);  // 1 kHz above 7,054,990 Hz
    ShowMain(SoftRock40);
    ChooseDisplaySize(3);
    USB();
    PowerOn();
    KeypadEntry("7054990", 'h');
    EXPECT_EQ(ShownHz(), 7054990.0);
    EXPECT_EQ(DigitsOf(K().Readouts.lblBFO.Caption()), 0) << "\"RIT\" shows " << K().Readouts.lblBFO.Caption() << " though nothing was set";
    EXPECT_EQ(DigitsOf(K().Readouts.lblIFShift.Caption()), 0) << "\"IF Shift\" shows " << K().Readouts.lblIFShift.Caption();
    const std::optional<double> Before = PlayedToneHz();
    ASSERT_TRUE(Before.has_value()) << "nothing played";
    EXPECT_NEAR(*Before, 1000.0, 5.0) << "7,054,990 Hz in USB with the carrier at 7,055,990 Hz";

    Click(K().Readouts.lblBFO, std::nullopt, 2);  // RIT reset
    const double After = ShownHz();
    const std::optional<double> Heard = PlayedToneHz();
    EXPECT_EQ(DigitsOf(K().Readouts.lblBFO.Caption()), 0);
    EXPECT_TRUE(Heard.has_value()) << "after the RIT reset the digits read " << After << " and the carrier 1 kHz above is not heard";
    if (Heard) {
        EXPECT_NEAR(*Heard, 7055990.0 - After, 5.0) << "after the RIT reset the digits read " << After << " and " << *Heard
                                                    << " Hz plays";
    }
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// A DDS model asked by the keypad for a frequency its chip cannot make: one box, and nothing
// moves (neither the chip nor the digits).
TEST_F(TuningFaults, DDSEntryOutOfReachGivesOneBoxAndMovesNothing) {
    ShowMain(AD9850SingleEnded);
    ChooseDisplaySize(3);
    KeypadEntry("3", 'm');
    LetBoxesCome();
    ASSERT_EQ(ShownHz(), 3000000.0);
    const std::optional<double> Chip = ChipHz();
    ASSERT_TRUE(Chip.has_value());
    Boxes.clear();
    KeypadEntry("6", 'm');
    LetBoxesCome();
    EXPECT_EQ(Boxes.size(), 1u) << "one entry, " << Boxes.size() << " boxes";
    for (const std::string& B : Boxes) std::cout << "box: " << B << "\n";
    if (!Boxes.empty()) {
        EXPECT_TRUE(Has(Boxes[0], "6,000,000") || Has(Boxes[0], "6000000")) << "the box does not name the entry: " << Boxes[0];
    }
    EXPECT_EQ(ShownHz(), 3000000.0) << "the digits moved";
    EXPECT_NEAR(ChipHz().value_or(0), *Chip, 1.0) << "the DDS chip was retuned";
}

// A fixed-LO receiver reaches the band on both sides of its crystal: an entry on the other side
// is taken at once; one beyond both is refused naming the whole reach, the same way each time.
TEST_F(TuningFaults, FixedLOKeypadReachCoversBothSidesAndRefusesAlike) {
    ShowMain(SoftRock40);
    ChooseDisplaySize(3);
    KeypadEntry("7043", 'k');
    LetBoxesCome();
    ASSERT_EQ(ShownHz(), 7043000.0);
    Boxes.clear();

    // The same entry twice has the same outcome, and the first is already the right one.
    std::vector<std::pair<size_t, double>> Outcomes;
    for (int Try = 1; Try <= 2; ++Try) {
        Boxes.clear();
        KeypadEntry("7056", 'k');
        LetBoxesCome();
        Outcomes.emplace_back(Boxes.size(), ShownHz());
        EXPECT_TRUE(Boxes.empty()) << "try " << Try << ": 7,056,000 Hz is refused from the lower side: " << Boxes.front();
        EXPECT_EQ(ShownHz(), 7056000.0) << "try " << Try;
    }
    EXPECT_EQ(Outcomes[0], Outcomes[1]) << "the same entry: " << Outcomes[0].first << " boxes and " << Outcomes[0].second
                                        << " Hz, then " << Outcomes[1].first << " boxes and " << Outcomes[1].second << " Hz";
    Boxes.clear();
    KeypadEntry("7054", 'k');
    LetBoxesCome();
    EXPECT_TRUE(Boxes.empty()) << "7,054,000 Hz is refused from the upper side: " << Boxes.front();
    EXPECT_EQ(ShownHz(), 7054000.0);

    for (int Try = 1; Try <= 2; ++Try) {
        Boxes.clear();
        KeypadEntry("7090", 'k');
        LetBoxesCome();
        ASSERT_EQ(Boxes.size(), 1u) << "try " << Try << ": 7,090,000 Hz gives " << Boxes.size() << " boxes";
        EXPECT_TRUE(Has(Boxes[0], "7,031,000") && Has(Boxes[0], "7,079,000"))
            << "try " << Try << ": the refusal does not name the reach on both sides: " << Boxes[0];
        EXPECT_EQ(ShownHz(), 7054000.0) << "try " << Try << ": a refused entry moved the digits";
    }
}

// While off, a keypad retune moves the spectrum's scale and the "Sweep" readout with it.
TEST_F(TuningFaults, WhileOffTheScaleFollowsAKeypadRetune) {
    ShowMain(PlainIF);
    ChooseDisplaySize(3);
    const double Start = ShownHz();
    KeypadEntry("7050", 'k');
    LetBoxesCome();
    ASSERT_EQ(ShownHz(), 7050000.0) << "from " << Start;
    Pump(500);
    const int64_t Sweep = DigitsOf(K().Readouts.lblScopeXCentre.Caption());
    EXPECT_NEAR(static_cast<double>(Sweep), 7050000.0, 24000.0) << "\"Sweep\" reads " << K().Readouts.lblScopeXCentre.Caption();
    ui::PictureBox& Scope = K().picScope.Item(0);
    const int64_t Middle = LabelAt(Scope.Widget()->width() / 2);
    EXPECT_NEAR(static_cast<double>(Middle), 7050000.0, 24000.0) << "the scale's middle reads " << K().lblSpectrumFreq.Item(0).Caption();
}

// While off, a change of the receiver model in "Config" moves the scale with the tuning.
TEST_F(TuningFaults, WhileOffTheScaleFollowsAModelChange) {
    tuningx::WriteAudioTone(CaptureWav, 13000.0);
    ShowMain(PlainIF);
    ChooseDisplaySize(3);
    PowerOn();
    Click(K().optPwr.Item(1));
    ASSERT_TRUE(PumpUntil([] { return !ReceiverRunning; }));
    ExpectScaleAtTheDigits("off");
    const double Before = ShownHz();
    ChangeModelInConfig(SoftRock40);
    if (HasFatalFailure()) return;
    ASSERT_EQ(SDRModelNo, SoftRock40) << "the model did not change";
    ASSERT_GT(std::abs(ShownHz() - Before), 48000.0) << "the new model tunes where the old one was; nothing to see";
    ExpectScaleAtTheDigits("after the model change");
    for (const std::string& B : Boxes) std::cout << "box: " << B << "\n";
}

// The TZ-4 on its coarsest LO step asked for a frequency out of its LO's reach: the digits seen
// behind the box are already the frequency entered, and a finer step chosen in its window
// brings the LO within reach at once.
TEST_F(TuningFaults, PluginDigitsBehindTheReachBoxAreTheFinalOnes) {
    tuningx::WriteIQCarrier(CaptureWav, 0.0);
    StartTZ4();
    if (HasFatalFailure()) return;
    ChooseDisplaySize(3);
    ChoosePluginLOStep("73 kHz");
    if (HasFatalFailure()) return;
    KeypadEntry("1007", 'k');
    LetBoxesCome();
    Boxes.clear();
    std::vector<double> Behind;
    OnBox([&](const std::string&) { Behind.push_back(DigitsNow()); });
    KeypadEntry("7050", 'k');
    ASSERT_TRUE(PumpUntil([&] { return !Boxes.empty(); })) << "nothing says 7,050,000 Hz is out of reach";
    LetBoxesCome();
    ASSERT_FALSE(Behind.empty());
    EXPECT_EQ(Behind[0], 7050000.0) << "behind the box: " << Boxes[0];
    EXPECT_EQ(ShownHz(), 7050000.0);

    Boxes.clear();
    ChoosePluginLOStep("9 kHz");
    LetBoxesCome();
    const std::optional<double> LO = PluginLO(Home.Path() / "ExtIO_TZ4.so");
    ASSERT_TRUE(LO.has_value());
    // 7,050,000 Hz is heard with the LO 12,000 Hz above it, give or take what the chain makes up.
    EXPECT_NEAR(*LO, 7062000.0, 12000.0) << "the finer step waited for the next retune";
    EXPECT_EQ(ShownHz(), 7050000.0);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// The TZ-4 chosen with no radio attached, "TZ-4 Device not found" cancelled: that is the one
// box, and "LO" shows no radio LO.
TEST_F(TuningFaults, PluginWithoutRadioIsNoRadio) {
    testsupport::ScopedEnv NoRadio{"ORVIKSDR_SIMULATE", "serial,parport,ftdi,tinyscr,sound"};
    ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
        Boxes.push_back(R.Prompt);
        return static_cast<int>(Has(R.Prompt, "Device not found") ? ui::vbCancel : ui::vbOK);
    });
    OpenWithPlans(QuillonTZ4);
    if (HasFatalFailure()) return;
    Pump(1200);  // the statistics timer has run
    for (const std::string& B : Boxes) std::cout << "box: " << B << "\n";
    ASSERT_FALSE(Boxes.empty()) << "nothing said the radio is missing";
    EXPECT_TRUE(Has(Boxes[0], "Device not found")) << Boxes[0];
    EXPECT_EQ(Boxes.size(), 1u) << "a second box: " << Boxes.back();
    EXPECT_LE(DigitsOf(K().lblStatsVal.Item(3).Caption()), 0) << "\"LO\" shows " << K().lblStatsVal.Item(3).Caption();
}

// The same when the TZ-4 is chosen in "Config" with no radio attached.
TEST_F(TuningFaults, PluginChosenInConfigWithoutRadioIsNoRadio) {
    testsupport::ScopedEnv NoRadio{"ORVIKSDR_SIMULATE", "serial,parport,ftdi,tinyscr,sound"};
    ShowMain(SoftRock40);
    if (HasFatalFailure()) return;
    ChooseDisplaySize(3);
    ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
        Boxes.push_back(R.Prompt);
        return static_cast<int>(Has(R.Prompt, "Device not found") ? ui::vbCancel : ui::vbOK);
    });
    Boxes.clear();
    ChangeModelInConfig(QuillonTZ4);
    if (HasFatalFailure()) return;
    Pump(1200);  // the statistics timer has run
    for (const std::string& B : Boxes) std::cout << "box: " << B << "\n";
    ASSERT_FALSE(Boxes.empty()) << "nothing said the radio is missing";
    EXPECT_TRUE(Has(Boxes[0], "Device not found")) << Boxes[0];
    EXPECT_EQ(Boxes.size(), 1u) << "a second box: " << Boxes.back();
    EXPECT_LE(DigitsOf(K().lblStatsVal.Item(3).Caption()), 0) << "\"LO\" shows " << K().lblStatsVal.Item(3).Caption();
}

// The TZ-4 on the shipped plan (999,000 Hz) starts without a box, and a 9 kHz LO step chosen
// in its window takes effect at once.
TEST_F(TuningFaults, PluginOnTheShippedPlanStartsQuietlyAndTakesANewStepAtOnce) {
    tuningx::WriteIQCarrier(CaptureWav, 0.0);
    StartTZ4();
    if (HasFatalFailure()) return;
    LetBoxesCome();
    EXPECT_EQ(ShownHz(), 999000.0);
    EXPECT_TRUE(Boxes.empty()) << "a box at the start: " << Boxes.front();
    const std::optional<double> Before = PluginLO(Home.Path() / "ExtIO_TZ4.so");
    Boxes.clear();
    ChoosePluginLOStep("9 kHz");
    LetBoxesCome();
    const std::optional<double> After = PluginLO(Home.Path() / "ExtIO_TZ4.so");
    ASSERT_TRUE(After.has_value());
    // 999,000 Hz is heard with the LO 12,000 Hz above it, give or take what the chain makes up.
    EXPECT_NEAR(*After, 1011000.0, 12000.0) << "the LO stays at " << *After << " (was " << Before.value_or(-1) << ")";
    EXPECT_EQ(ShownHz(), 999000.0);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

}  // namespace
