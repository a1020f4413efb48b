// What is tuned, heard, shown, drawn and stored agree after every action a person takes, on
// every class of receiver. The capture file carries one carrier at a fixed offset B from the
// LO that made it (I right = cos, Q left = sin: a carrier at RF f lands at f - L for an LO at
// L); a receiver without I/Q hears an audio tone at the IF instead. The carrier's RF is then
// L + B with L the LO the hardware makes now, read from the hardware side (the DDS chip's
// tuning word and clock, the crystal, the plug-in, the rig), never from what the window
// shows. After each action, in USB:
//   the played tone is RF - the shown digits (5 Hz),
//   the spectrum's pointer label at the trace's peak reads RF,
//   and after a restart the stored state brings back the same digits and the same tone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <dlfcn.h>

#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "frame/core/SharedVars.h"
#include "cy27ee16/clsCY27EE16.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsEXTIODDS.h"
#include "hardware/clsVFO.h"
#include "mainwindow/xtests/TuningOnX.h"
#include "tests/support/Rigctld.h"

namespace {

namespace fs = std::filesystem;
using namespace XInput;

constexpr int QuillonTZ4 = 32, HamlibModel = 18, SoftRock40 = 13, DDS9850 = 2, CY27EE16 = 17, PlainIF = 0;

enum class LoFrom { DDSWord, Crystal, Plugin, Rig, ClockGen };

struct ModelClass {
    const char* Name;
    int Model;
    bool IQ;
    LoFrom Lo;
    int32_t StartHz;     // tuned at the start (the plan's active sub-band holds it)
    double BasebandHz;   // I/Q: the carrier's offset from the LO; else the audio tone
    bool LowSide;        // stored "Low Side LO" before the start
    bool SideToggle;     // the LO side box is worth a click (the carrier stays in the passband)
    const char* Open = nullptr;  // a fault this class still shows: the test is skipped, naming it
};

void PrintTo(const ModelClass& M, std::ostream* Os) { *Os << M.Name << " (model " << M.Model << ")"; }

std::string PrintName(const ::testing::TestParamInfo<ModelClass>& I) { return I.param.Name; }

// The plug-in's own answer to "where is your LO", asked of the very library the host loaded.
std::optional<double> PluginLO(const fs::path& Library) {
    void* H = dlopen(Library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!H) return std::nullopt;
    using GetHWLO = int32_t (*)();
    auto* Get = reinterpret_cast<GetHWLO>(dlsym(H, "GetHWLO"));
    std::optional<double> Lo;
    if (Get) Lo = static_cast<double>(Get());
    dlclose(H);
    return Lo;
}

class TuningInvariant : public TuningOnX, public ::testing::WithParamInterface<ModelClass> {
protected:
    void SetUp() override {
        TuningOnX::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const ModelClass& M = GetParam();
        if (M.Lo == LoFrom::Rig) {
            if (!testsupport::Rigctld::Installed()) GTEST_SKIP() << "rigctld is not installed";
            Rig.emplace();
            ASSERT_GT(Rig->Port(), 0) << Rig->Why();
            plat::SaveSetting("OrvikSDR", "RXModel.Hamlib", "RigNo", "2");
            plat::SaveSetting("OrvikSDR", "RXModel.Hamlib", "RigPort", "127.0.0.1:" + std::to_string(Rig->Port()));
        }
        if (M.IQ) tuningx::WriteIQCarrier(CaptureWav, M.BasebandHz);
        else tuningx::WriteAudioTone(CaptureWav, M.BasebandHz);
        // The plan starts on its active sub-band: here the start frequency in USB; the next
        // sub-band holds a frequency 300 Hz below it.
        SetPlanValue("SubBand.1", "FreqCurrent", std::to_string(M.StartHz));
        SetPlanValue("SubBand.1", "DemodMode", "1");
        SetPlanValue("SubBand.1", "LowSideLO", M.LowSide ? "True" : "False");
        SetPlanValue("SubBand.2", "FreqCurrent", std::to_string(M.StartHz - 300));
        SetPlanValue("SubBand.2", "DemodMode", "1");
        SetPlanValue("SubBand.2", "LowSideLO", M.LowSide ? "True" : "False");
        SetPlanValue("SubBand.2", "FilterMode", "0");
        if (const RxDefinition* Row = RXDefinitions::Model(M.Model))
            plat::SaveSetting("OrvikSDR", RXDefinitions::SectionName(*Row), "HiSideLo", M.LowSide ? "False" : "True");
    }

    // The window with the model; the TZ-4's "Select Device" answered by a click on "OK" and
    // its own window put away, as it would cover ours.
    void Start() {
        Show();
        if (HasFatalFailure()) return;
        ChooseDisplaySize(3);
        if (K().optMode.Item(1).Value() != true) Click(K().optMode.Item(1));  // "USB"
        const ModelClass& M = GetParam();
        // The low side chosen as a user does, should the stored choice not have been taken.
        if (M.LowSide && K().chkTuneLo.Value() != ui::CheckBox::vbChecked) {
            Log << "start: \"Low Side LO\" was not ticked from the stored choice\n";
            Click(K().chkTuneLo);
            KeypadEntry(std::to_string(M.StartHz), 'h');
        }
        PowerOn();
        Pump(1500);  // the spectrum's averages settle
    }
    void Show() {
        const ModelClass& M = GetParam();
        // Asked only when the plug-in finds its radio.
        std::optional<ModalClick> Ok;
        if (M.Lo == LoFrom::Plugin) Ok.emplace(*this, TZ4SelectDeviceOK);
        if (M.Lo != LoFrom::Plugin) {
            ShowMain(M.Model);
            return;
        }
        OpenWithPlans(M.Model);
        ASSERT_NE(ReceiverObjects::EXTIODDS, nullptr);
        ASSERT_EQ(ReceiverObjects::EXTIODDS->LibraryName().Value(), "EXTIO_TZ4.dll") << "the plug-in did not start";
        ReceiverObjects::EXTIODDS->HideGUI();
        QWidget* W = Main.Widget();
        W->activateWindow();
        ASSERT_TRUE(PumpUntil([&] { return W->windowHandle() && W->windowHandle()->isExposed() && QApplication::activeWindow() == W; }))
            << "the window manager did not show and activate the main window";
        Pump(300);
    }

    // The LO the hardware makes now, Hz; for a receiver without I/Q, the RF that lands on
    // the centre of its IF.
    std::optional<double> HardwareLO() {
        const ModelClass& M = GetParam();
        clsVFO* V = ReceiverObjects::VFO.get();
        if (!V) return std::nullopt;
        const double Scale = static_cast<double>(V->OscMultiplier()) / V->PLLMultiplier();
        switch (M.Lo) {
        case LoFrom::DDSWord: {
            if (!V->OscType) return std::nullopt;
            const auto Word = V->OscType->CurrentTuningWord();
            const auto Clock = V->OscType->ClkIn();
            if (!Word.Ok() || !Clock.Ok()) return std::nullopt;
            const double Chip = static_cast<uint32_t>(Word.Value()) * Clock.Value() / 4294967296.0;
            // A receiver without I/Q: the chip sits its IF above (or below) the station.
            const double Lo = Chip / Scale;
            return M.IQ ? Lo : (V->HiSideLo ? Lo - V->IFFrequency() : Lo + V->IFFrequency());
        }
        case LoFrom::Crystal: {
            const RxDefinition* Row = RXDefinitions::Model(M.Model);
            return Row ? std::optional<double>(Row->XtalFrequency / Scale) : std::nullopt;
        }
        case LoFrom::ClockGen: {
            // What the PLL was programmed to make, read off the I2C lines; the receive chain
            // makes up the rest of the tuning. The settings are computed for the table's
            // reference (10 MHz).
            auto* Gen = dynamic_cast<clsCY27EE16*>(V->OscType);
            if (!Gen || Gen->TableRefHz() <= 0) return std::nullopt;
            const std::optional<double> Out = tuningx::ClockGeneratorOutputHz(LineLog, Gen->TableRefHz());
            return Out ? std::optional<double>(*Out / Scale) : std::nullopt;
        }
        case LoFrom::Plugin: return PluginLO(Home.Path() / "ExtIO_TZ4.so");
        case LoFrom::Rig: {
            const std::optional<int64_t> F = Rig->Frequency();
            return F ? std::optional<double>(static_cast<double>(*F)) : std::nullopt;
        }
        }
        return std::nullopt;
    }

    double CarrierRF() {
        const ModelClass& M = GetParam();
        const std::optional<double> L = HardwareLO();
        EXPECT_TRUE(L.has_value()) << "the hardware side gives no LO";
        // Without I/Q the tone in the file sits B - IF from the centre of the IF.
        return L.value_or(0) + (M.IQ ? M.BasebandHz : M.BasebandHz - CurrentIFOffset);
    }

    struct Reading {
        double Digits = 0, RF = 0;
        std::optional<double> Tone;
        int64_t Label = -1;
    };

    // The three views after an action: the tone heard, the digits, the scale at the peak.
    Reading Check(const std::string& After, bool ToneInPassband = true) {
        Reading R;
        R.Tone = PlayedToneHz();
        R.Digits = ShownHz();
        R.RF = CarrierRF();
        SavePicture(Grab(K().picScope.Item(0)), std::string("tuning-") + GetParam().Name + "-" + std::to_string(++Shots));
        const int Peak = PeakColumn();
        EXPECT_GE(Peak, 0) << After << ": no trace on the spectrum";
        if (Peak >= 0) {
            R.Label = LabelAt(Peak);
            // The label names the frequency of a pixel column, and the peak's column is found
            // to a pixel: one column spans up to a few FFT bins at this width, so the reading
            // is held to 50 Hz or one column, whichever is wider.
            const int64_t Next = LabelAt(Peak + 1 < K().picScope.Item(0).Widget()->width() ? Peak + 1 : Peak - 1);
            const double Column = std::abs(static_cast<double>(Next - R.Label));
            EXPECT_NEAR(static_cast<double>(R.Label), R.RF, std::max(50.0, 1.5 * Column))
                << After << ": the spectrum shows the carrier at " << R.Label << " Hz, the carrier is at " << R.RF << " Hz";
        }
        const double Want = R.RF - R.Digits;
        if (ToneInPassband) {
            EXPECT_TRUE(R.Tone.has_value()) << After << ": nothing was played";
            if (R.Tone) {
                EXPECT_NEAR(*R.Tone, Want, 5.0) << After << ": heard " << *R.Tone << " Hz, the digits " << R.Digits
                                                << " and the carrier " << R.RF << " say " << Want << " Hz";
            }
        }
        Log << After << ": digits " << R.Digits << " RF " << R.RF << " tone " << (R.Tone ? *R.Tone : -1) << " label " << R.Label
            << " boxes " << Boxes.size() << "\n";
        return R;
    }

    void PowerOff() {
        Click(K().optPwr.Item(1));
        ASSERT_TRUE(PumpUntil([] { return !ReceiverRunning; })) << "a click on \"Off\" did not stop the receiver";
    }

    std::optional<testsupport::Rigctld> Rig;
    std::ostringstream Log;
    int Shots = 0;
};

TEST_P(TuningInvariant, EveryActionKeepsDigitsToneAndScaleTogether) {
    const ModelClass& M = GetParam();
    if (M.Open) GTEST_SKIP() << "not yet holding: " << M.Open;
    Start();
    if (HasFatalFailure()) return;
    clsVFO& V = *ReceiverObjects::VFO;
    V.TuneStepLock = false;
    Click(K().lbl7Seg.Item(5));  // a 100 Hz step
    Check("start");

    KeypadEntry(std::to_string(M.StartHz + 200), 'h');
    Check("keypad entry");

    ui::PictureBox& Scope = K().picScope.Item(0);
    MoveTo(Scope, QPoint(Scope.Widget()->width() / 3, Scope.Widget()->height() / 2));
    Key(XK::Right);
    Check("step up");
    MoveTo(Scope, QPoint(Scope.Widget()->width() / 3, Scope.Widget()->height() / 2));
    Key(XK::Left);
    Key(XK::Left);
    Check("step down twice");

    Wheel(K().lbl7Seg.Item(5), 2);
    Check("wheel on the digits");

    // Each group of actions starts from the same keypad entry, so that one fault does not
    // hide the next.
    const auto Afresh = [&] { KeypadEntry(std::to_string(M.StartHz + 200), 'h'); };
    Afresh();
    Wheel(K().Readouts.lblBFO, 3);
    Check("RIT wheel");
    Click(K().Readouts.lblBFO, std::nullopt, 2);
    Check("RIT reset");

    Afresh();
    Wheel(K().Readouts.lblIFShift, 3);
    Check("IF Shift wheel");
    Click(K().Readouts.lblIFShift, std::nullopt, 2);
    Check("IF Shift reset");

    // A click on the carrier's peak tunes to the whole kilohertz nearest to what the scale
    // reads there (zero beat, below the passband); with an LO that follows the tuning, the
    // carrier moves with it.
    Afresh();
    Check("before the clicks");
    const int Peak = PeakColumn();
    ASSERT_GE(Peak, 0);
    const int64_t AtPeak = LabelAt(Peak), Beside = LabelAt(Peak - 10);
    const double HzPerColumn = static_cast<double>(AtPeak - Beside) / 10.0;
    const double Column = std::max(50.0, 1.5 * std::abs(HzPerColumn));
    Click(Scope, QPoint(Peak, Scope.Widget()->height() / 2));
    const Reading Zero = Check("click on the peak", false);
    EXPECT_NEAR(Zero.Digits, static_cast<double>(AtPeak), 500.0 + Column) << "a click where the scale reads " << AtPeak << " tuned elsewhere";
    EXPECT_EQ(std::fmod(Zero.Digits, 1000.0), 0.0) << "a click tuned off the kilohertz: " << Zero.Digits;
    // A click a kilohertz below the carrier's peak as it is drawn now.
    const int PeakNow = PeakColumn();
    const int Below = PeakNow - static_cast<int>(std::lround(1000.0 / (HzPerColumn == 0 ? 1.0 : HzPerColumn)));
    const int64_t AtBelow = LabelAt(Below);
    Click(Scope, QPoint(Below, Scope.Widget()->height() / 2));
    const Reading Clicked = Check("click 1 kHz below the peak");
    EXPECT_NEAR(Clicked.Digits, static_cast<double>(AtBelow), 500.0 + Column) << "a click where the scale reads " << AtBelow << " tuned elsewhere";

    Afresh();
    Click(K().optSubBand.Item(2));
    Check("sub-band");
    Click(K().optSubBand.Item(1));
    Check("sub-band back");

    // Shift + right click stores the state in a preset; a retune, then the preset again.
    Afresh();
    KeyHeld(XK::ShiftL, true);
    Click(K().optPreset.Item(1), std::nullopt, 2);
    KeyHeld(XK::ShiftL, false);
    Pump(100);
    const Reading Stored = Check("preset captured");
    KeypadEntry(std::to_string(M.StartHz + 400), 'h');
    Check("keypad before the preset");
    Click(K().optPreset.Item(1));
    const Reading Applied = Check("preset applied");
    EXPECT_NEAR(Applied.Digits, Stored.Digits, 0.05) << "the preset did not bring back its frequency";

    if (M.SideToggle) {
        Afresh();
        Click(K().chkTuneLo);
        Check("LO side toggled");
        Click(K().chkTuneLo);
        Check("LO side toggled back");
    }
    std::cout << M.Name << "\n" << Log.str();
    for (const std::string& B : Boxes) std::cout << "box: " << B << "\n";
}

// Kept apart from the actions above, so that each stays well within a test's time on a busy
// machine.
TEST_P(TuningInvariant, OffRetuneOnAndARestartKeepThemTogether) {
    const ModelClass& M = GetParam();
    if (M.Open) GTEST_SKIP() << "not yet holding: " << M.Open;
    Start();
    if (HasFatalFailure()) return;
    ReceiverObjects::VFO->TuneStepLock = false;
    Check("start");
    KeypadEntry(std::to_string(M.StartHz + 200), 'h');
    Check("keypad entry");
    PowerOff();
    if (HasFatalFailure()) return;
    KeypadEntry(std::to_string(M.StartHz + 500), 'h');
    PowerOn();
    const Reading Before = Check("off, keypad, on");

    Restart(M.Model, [&] { Show(); });
    if (HasFatalFailure()) return;
    PowerOn();
    Pump(1000);
    const Reading After = Check("restart");
    EXPECT_NEAR(After.Digits, Before.Digits, 0.05) << "the stored frequency came back otherwise";
    if (After.Tone && Before.Tone) {
        EXPECT_NEAR(*After.Tone, *Before.Tone, 5.0) << "the restart plays another tone";
    }
    std::cout << M.Name << "\n" << Log.str();
    for (const std::string& B : Boxes) std::cout << "box: " << B << "\n";
}

// Each class starts with the carrier 1 kHz above the tuned frequency.
const ModelClass Classes[] = {
    // An I/Q AD9850 on the parallel port: the LO 12 kHz above the tuned frequency.
    {"TunableDDS", DDS9850, true, LoFrom::DDSWord, 7050000, 1000.0 - 12000.0, false, false},
    // The same with the LO 12 kHz below the tuned frequency.
    {"TunableDDSLowSide", DDS9850, true, LoFrom::DDSWord, 7050000, 1000.0 + 12000.0, true, false},
    // The 40 m crystal: LO 7,055,000 Hz.
    {"FixedLOHighSide", SoftRock40, true, LoFrom::Crystal, 7050000, -4000.0, false, true},
    {"FixedLOLowSide", SoftRock40, true, LoFrom::Crystal, 7060000, 6000.0, true, true},
    // The TZ-4 tuned to 1,007,000 Hz makes its LO at 1,025,390.625 Hz.
    {"PluginLOGrid", QuillonTZ4, true, LoFrom::Plugin, 1007000, 1008000.0 - 1025390.625, false, false},
    {"Hamlib", HamlibModel, false, LoFrom::Rig, 7050000, 12000.0 + 1000.0, false, false},
    // The clock generator makes the LO on a grid of whole kHz, a few Hz off: the chain makes up the rest.
    {"CY27EE16", CY27EE16, true, LoFrom::ClockGen, 7050000, 1000.0 - 12000.0, false, false},
    // On the low side the LO lies 12 kHz below the tuned frequency and the carrier 13 kHz above it.
    {"CY27EE16LowSide", CY27EE16, true, LoFrom::ClockGen, 7060000, 1000.0 + 12000.0, true, false},
    {"PlainAudio", PlainIF, false, LoFrom::DDSWord, 7050000, 12000.0 + 1000.0, false, false},
};

INSTANTIATE_TEST_SUITE_P(ModelClasses, TuningInvariant, ::testing::ValuesIn(Classes), PrintName);

}  // namespace
