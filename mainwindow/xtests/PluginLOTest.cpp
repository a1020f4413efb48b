// A plug-in radio that puts its LO elsewhere than asked (the TZ-4 on its 73 kHz grid), as a user
// meets it on the screen: the digits, the LO readout, "IF Shift", the spectrum's scale and a
// click on a station all agree with the station heard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsEXTIODDS.h"
#include "hardware/clsVFO.h"
#include "mainwindow/xtests/MainWindowOnX.h"
#include "tests/support/Signal.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavFile.h"

namespace {

namespace fs = std::filesystem;
using namespace XInput;

constexpr int QuillonTZ4 = 32;
constexpr int32_t Rate = 48000;
constexpr int32_t TunedHz = 1007000, CarrierHz = 1008000;
// Tuned to 1,007,000 Hz the host asks for 1,019,000 Hz; the radio makes the grid point above.
constexpr double RadioLO = 1025390.625;

// An I/Q recording of a steady carrier as the radio at RadioLO delivers it (Q left, I right).
// 1.6 s hold a whole number of its cycles, so the looped file has no seam.
void WriteCarrier(const fs::path& File) {
    const double Offset = CarrierHz - RadioLO;
    std::vector<int16_t> Iq(2 * 76800);
    for (size_t K = 0; K < Iq.size() / 2; ++K) {
        const double Phase = 2.0 * M_PI * Offset * static_cast<double>(K) / Rate;
        Iq[2 * K] = static_cast<int16_t>(std::lround(8000.0 * std::sin(Phase)));
        Iq[2 * K + 1] = static_cast<int16_t>(std::lround(8000.0 * std::cos(Phase)));
    }
    testsupport::WriteWav16(File, Iq, 2, Rate);
}

// The left channel of a 16-bit stereo WAV file's data chunk.
std::vector<float> LeftChannel(const fs::path& File) {
    const std::string D = testsupport::ReadFile(File);
    std::vector<float> Out;
    size_t Pos = 12;
    while (D.size() >= 12 && Pos + 8 <= D.size()) {
        uint32_t Size = 0;
        std::memcpy(&Size, D.data() + Pos + 4, 4);
        if (D.compare(Pos, 4, "data") == 0) {
            for (size_t At = Pos + 8; At + 4 <= D.size() && At + 4 <= Pos + 8 + Size; At += 4) {
                int16_t S = 0;
                std::memcpy(&S, D.data() + At, 2);
                Out.push_back(S);
            }
            return Out;
        }
        Pos += 8 + Size + (Size & 1);
    }
    return Out;
}

// The number in a caption, its digits only ("1 008 000" is 1008000); -1 without digits.
int64_t DigitsOf(const std::string& Text) {
    std::string Digits;
    for (char C : Text)
        if (C >= '0' && C <= '9') Digits += C;
    return Digits.empty() ? -1 : std::stoll(Digits);
}

class PluginLOOnX : public MainWindowOnX {
protected:
    void SetUp() override {
        MainWindowOnX::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fs::copy_file(testsupport::BuildProgramDir() / "ExtIO_TZ4.so", Home.Path() / "ExtIO_TZ4.so");
        WriteCarrier(CaptureWav);
    }

    // The main window with the TZ-4, its device chosen by a click on "OK" of the plug-in's
    // "Select Device" window; the plug-in's own window is put away, as it would cover ours.
    void ShowWithRadio() {
        auto* Poll = new QTimer;
        QObject::connect(Poll, &QTimer::timeout, [Poll] {
            auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!Dialog || Dialog->objectName() != "TZ4SelectDevice" || !Dialog->isVisible()) return;
            auto* Ok = Dialog->findChild<QPushButton*>("cmdOK");
            if (!Ok) return;
            Poll->stop();
            Poll->deleteLater();
            XInput::MoveTo(Ok->mapToGlobal(Ok->rect().center()));
            XInput::Button(1, true);
            XInput::Button(1, false);
        });
        Poll->start(50);
        Open(QuillonTZ4);
        ASSERT_NE(ReceiverObjects::EXTIODDS, nullptr);
        ASSERT_EQ(ReceiverObjects::EXTIODDS->LibraryName().Value(), "EXTIO_TZ4.dll") << "the plug-in did not start";
        ReceiverObjects::EXTIODDS->HideGUI();
        QWidget* W = Main.Widget();
        W->activateWindow();
        ASSERT_TRUE(PumpUntil([&] { return W->windowHandle() && W->windowHandle()->isExposed() && QApplication::activeWindow() == W; }))
            << "the window manager did not show and activate the main window";
        Pump(300);
    }

    // The frequency the display's digits show, in 0.1 Hz.
    int64_t Shown() {
        Pump(100);  // the tuning timer has put the last retune on the digits
        std::string Text = K().lbl7Seg100MHz.Caption();
        for (int I = 0; I < 9; ++I) Text += K().lbl7Seg.Item(I).Caption();
        return DigitsOf(Text);
    }

    // The column of the spectrum picture where the trace (drawn in full yellow at this level)
    // reaches highest, in its pixels; -1 without a trace.
    int PeakColumn() {
        const QImage Shot = Grab(K().picScope.Item(0));
        int Best = -1, BestY = Shot.height();
        for (int X = 0; X < Shot.width(); ++X)
            for (int Y = 0; Y < BestY; ++Y) {
                const QColor P = Shot.pixelColor(X, Y);
                if (P.red() >= 0xF0 && P.green() >= 0xF0 && P.blue() <= 0x40) {
                    Best = X;
                    BestY = Y;
                    break;
                }
            }
        return Best;
    }

    fs::path CaptureWav = Config.Path() / "carrier.wav";
    fs::path PlayedWav = Config.Path() / "played.wav";
    testsupport::ScopedEnv Devices{"ORVIKSDR_SIMULATE", "serial,parport,ftdi,tinyscr,sound,usbxpress"};
    testsupport::ScopedEnv Radio{"ORVIKSDR_USBXPRESS_SCRIPT", "serials=TZ4A0001"};
    testsupport::ScopedEnv Capture{"ORVIKSDR_CAPTURE_FILE", CaptureWav.string()};
    testsupport::ScopedEnv Playback{"ORVIKSDR_PLAYBACK_FILE", PlayedWav.string()};
};

TEST_F(PluginLOOnX, TheDisplayTheScaleAndAClickAgreeWithTheStationHeard) {
    ShowWithRadio();
    if (HasFatalFailure()) return;
    ChooseDisplaySize(3);
    Click(K().optMode.Item(1));  // "USB": the carrier 1 kHz above plays as a 1 kHz tone
    clsVFO& V = *ReceiverObjects::VFO;
    V.LetTunedFrequency(TunedHz * 10);
    V.TuneStepLock = false;
    Click(K().lbl7Seg.Item(5));  // a 100 Hz step, locked
    ASSERT_EQ(V.TuneStep(), 1000);
    PowerOn();
    Pump(2500);  // the spectrum's averages settle

    EXPECT_EQ(Shown(), TunedHz * 10) << "the digits are off by the radio's LO error";
    EXPECT_EQ(DigitsOf(K().Readouts.lblIFShift.Caption()), 0) << "\"IF Shift\" shows " << K().Readouts.lblIFShift.Caption();
    EXPECT_EQ(DigitsOf(K().lblStatsVal.Item(3).Caption()), 1025390) << "\"LO\" shows " << K().lblStatsVal.Item(3).Caption();

    // The carrier's peak on the spectrum reads the carrier's frequency under the pointer.
    ui::PictureBox& Scope = K().picScope.Item(0);
    SavePicture(Grab(), "plugin-lo-tz4");
    SavePicture(Grab(Scope), "plugin-lo-tz4-spectrum");
    const int Peak = PeakColumn();
    ASSERT_GE(Peak, 0) << "no trace on the spectrum";
    MoveTo(Scope, QPoint(Peak, Scope.Widget()->height() / 2));
    const int64_t UnderPointer = DigitsOf(K().lblSpectrumFreq.Item(0).Caption());
    EXPECT_NEAR(static_cast<double>(UnderPointer), CarrierHz, 100.0)
        << "the spectrum shows the carrier at " << K().lblSpectrumFreq.Item(0).Caption();

    // A step moves the digits by the step, both ways.
    Key(XK::Right);
    ASSERT_TRUE(PumpUntil([&] { return V.TunedFrequency() != TunedHz * 10; }, std::chrono::seconds(2)));
    EXPECT_EQ(Shown(), TunedHz * 10 + 1000);
    Key(XK::Left);
    ASSERT_TRUE(PumpUntil([&] { return V.TunedFrequency() == TunedHz * 10; }, std::chrono::seconds(2)));
    EXPECT_EQ(Shown(), TunedHz * 10);

    // A right click on "IF Shift" resets the user's shift; the station stays where it is heard.
    const int32_t Centre = IFCentre;
    Click(K().Readouts.lblIFShift, std::nullopt, 2);
    EXPECT_EQ(IFCentre, Centre) << "resetting \"IF Shift\" moved the receiver off the station";
    EXPECT_EQ(DigitsOf(K().Readouts.lblIFShift.Caption()), 0);

    // The station at the shown frequency is the one heard.
    Pump(1500);
    Click(K().optPwr.Item(1));
    ASSERT_TRUE(PumpUntil([] { return !ReceiverRunning; })) << "a click on \"Off\" did not stop the receiver";
    const std::vector<float> Played = LeftChannel(PlayedWav);
    ASSERT_GT(Played.size(), static_cast<size_t>(2 * Rate)) << "less than two seconds were played";
    const std::vector<float> Last(Played.end() - Rate, Played.end());
    EXPECT_NEAR(testsupport::ToneFrequencyHz(Last, Rate), 1000.0, 5.0);

    // A click on the carrier's peak tunes to it.
    Click(Scope, QPoint(Peak, Scope.Widget()->height() / 2));
    EXPECT_EQ(V.TunedFrequency(), CarrierHz * 10);
    EXPECT_EQ(Shown(), CarrierHz * 10);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// 7,050,000 Hz needs the LO at 7,062,000 Hz; the nearest grid points, 7,031,250 and
// 7,104,492 Hz, are both beyond the 12 kHz the receiver makes up. The window says so, once,
// and not again for a step that stays out of reach.
TEST_F(PluginLOOnX, AFrequencyOutOfReachIsToldOnce) {
    ShowWithRadio();
    if (HasFatalFailure()) return;
    ChooseDisplaySize(3);
    clsVFO& V = *ReceiverObjects::VFO;
    V.TuneStepLock = false;
    Click(K().lbl7Seg.Item(5));  // a 100 Hz step
    Boxes.clear();
    V.LetTunedFrequency(70500000);
    ASSERT_TRUE(PumpUntil([&] { return !Boxes.empty(); })) << "nothing says the frequency is out of reach";
    EXPECT_NE(Boxes[0].find("7,050,000 Hz cannot be received"), std::string::npos) << Boxes[0];
    EXPECT_NE(Boxes[0].find("LO at 7,104,492 Hz, 42,492 Hz from the 7,062,000 Hz needed"), std::string::npos) << Boxes[0];
    EXPECT_NE(Boxes[0].find("no more than 12,000 Hz"), std::string::npos) << Boxes[0];

    ui::PictureBox& Scope = K().picScope.Item(0);
    MoveTo(Scope, QPoint(Scope.Widget()->width() / 3, Scope.Widget()->height() / 2));
    Key(XK::Right);
    ASSERT_TRUE(PumpUntil([&] { return V.TunedFrequency() == 70501000; }, std::chrono::seconds(2)));
    Pump(300);
    EXPECT_EQ(Boxes.size(), 1u) << "told again while still out of reach";
    EXPECT_EQ(Shown(), 70501000);
}

}  // namespace
