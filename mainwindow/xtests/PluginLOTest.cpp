// A plug-in radio that puts its LO elsewhere than asked (the TZ-4 on its 73 kHz grid), as a user
// meets it on the screen: the digits, the LO readout, "IF Shift", the spectrum's scale and a
// click on a station all agree with the station heard.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <cstdlib>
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
        ModalClick Ok(*this, []() -> QWidget* {
            auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!Dialog || Dialog->objectName() != "TZ4SelectDevice" || !Dialog->isVisible()) return nullptr;
            return Dialog->findChild<QPushButton*>("cmdOK");
        });
        Open(QuillonTZ4);
        ASSERT_TRUE(Ok.Seen) << "the plug-in's \"Select Device\" window did not show";
        ASSERT_TRUE(Ok.Answered) << "\"OK\" of the plug-in's \"Select Device\" window did not take a click; the window was closed";
        ASSERT_NE(ReceiverObjects::EXTIODDS, nullptr);
        ASSERT_EQ(ReceiverObjects::EXTIODDS->LibraryName().Value(), "EXTIO_TZ4.dll") << "the plug-in did not start";
        ReceiverObjects::EXTIODDS->HideGUI();
        QWidget* W = Main.Widget();
        W->activateWindow();
        ASSERT_TRUE(PumpUntil([&] { return W->windowHandle() && W->windowHandle()->isExposed() && QApplication::activeWindow() == W; }))
            << "the window manager did not show and activate the main window";
        ASSERT_TRUE(Placed(W)) << "the main window is not where Qt has it";
        Pump(300);
    }

    // Handles events until the spectrum's trace peaks at one column in three looks a fifth
    // of a second apart (its averages have settled); that column, or -1 at Timeout.
    int SettledPeak(std::chrono::milliseconds Timeout = std::chrono::seconds(15)) {
        int Last = -2, Same = 0;
        QElapsedTimer Clock;
        Clock.start();
        while (Clock.elapsed() < Timeout.count()) {
            const int Peak = PeakColumn();
            Same = Peak >= 0 && std::abs(Peak - Last) <= 1 ? Same + 1 : 0;
            Last = Peak;
            if (Same >= 2) return Peak;
            Pump(200);
        }
        return -1;
    }

    // Handles events until the playback file holds Seconds more of audio than it held at
    // From (bytes); false at Timeout.
    bool PlayedMore(uintmax_t From, double Seconds, std::chrono::milliseconds Timeout = std::chrono::seconds(20)) {
        const auto Want = From + static_cast<uintmax_t>(Seconds * Rate) * 4;
        return PumpUntil(
            [&] {
                std::error_code Ec;
                const uintmax_t Size = fs::file_size(PlayedWav, Ec);
                return !Ec && Size >= Want;
            },
            Timeout);
    }
    uintmax_t PlayedBytes() const {
        std::error_code Ec;
        const uintmax_t Size = fs::file_size(PlayedWav, Ec);
        return Ec ? 0 : Size;
    }

    // The frequency the display's digits show, in 0.1 Hz; once they show Expected (the tuning
    // timer puts a retune on them at its next tick), or after three seconds.
    int64_t Shown(int64_t Expected) {
        auto Digits = [this] {
            std::string Text = K().lbl7Seg100MHz.Caption();
            for (int I = 0; I < 9; ++I) Text += K().lbl7Seg.Item(I).Caption();
            return DigitsOf(Text);
        };
        PumpUntil([&] { return Digits() == Expected; }, std::chrono::seconds(3));
        return Digits();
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
    const int Settled = SettledPeak();
    ASSERT_GE(Settled, 0) << "the spectrum's trace did not settle on a peak";

    EXPECT_EQ(Shown(TunedHz * 10), TunedHz * 10) << "the digits are off by the radio's LO error";
    EXPECT_EQ(DigitsOf(K().Readouts.lblIFShift.Caption()), 0) << "\"IF Shift\" shows " << K().Readouts.lblIFShift.Caption();
    EXPECT_EQ(DigitsOf(K().lblStatsVal.Item(3).Caption()), 1025390) << "\"LO\" shows " << K().lblStatsVal.Item(3).Caption();

    // The carrier's peak on the spectrum reads the carrier's frequency under the pointer.
    ui::PictureBox& Scope = K().picScope.Item(0);
    SavePicture(Grab(), "plugin-lo-tz4");
    SavePicture(Grab(Scope), "plugin-lo-tz4-spectrum");
    const int Peak = Settled;
    MoveTo(Scope, QPoint(Peak, Scope.Widget()->height() / 2));
    const int64_t UnderPointer = DigitsOf(K().lblSpectrumFreq.Item(0).Caption());
    EXPECT_NEAR(static_cast<double>(UnderPointer), CarrierHz, 100.0)
        << "the spectrum shows the carrier at " << K().lblSpectrumFreq.Item(0).Caption();

    // A step moves the digits by the step, both ways.
    Key(XK::Right);
    ASSERT_TRUE(PumpUntil([&] { return V.TunedFrequency() != TunedHz * 10; }, std::chrono::seconds(2)));
    EXPECT_EQ(Shown(TunedHz * 10 + 1000), TunedHz * 10 + 1000);
    Key(XK::Left);
    ASSERT_TRUE(PumpUntil([&] { return V.TunedFrequency() == TunedHz * 10; }, std::chrono::seconds(2)));
    EXPECT_EQ(Shown(TunedHz * 10), TunedHz * 10);

    // A right click on "IF Shift" resets the user's shift; the station stays where it is heard.
    const int32_t Centre = IFCentre;
    Click(K().Readouts.lblIFShift, std::nullopt, 2);
    EXPECT_EQ(IFCentre, Centre) << "resetting \"IF Shift\" moved the receiver off the station";
    EXPECT_EQ(DigitsOf(K().Readouts.lblIFShift.Caption()), 0);

    // The station at the shown frequency is the one heard: a second played after the reset.
    ASSERT_TRUE(PlayedMore(PlayedBytes(), 1.2)) << "the playback file stopped growing";
    ASSERT_TRUE(ClickUntil(K().optPwr.Item(1).Widget(), [] { return !ReceiverRunning; })) << "a click on \"Off\" did not stop the receiver";
    const std::vector<float> Played = LeftChannel(PlayedWav);
    ASSERT_GT(Played.size(), static_cast<size_t>(2 * Rate)) << "less than two seconds were played";
    const std::vector<float> Last(Played.end() - Rate, Played.end());
    // A busy machine may leave a gap in what was played (the ring ran dry); the tone is
    // measured where it runs unbroken, and the gaps are told as such.
    const std::vector<testsupport::ToneBreak> Breaks = testsupport::ToneBreaks(Last, Rate, 1000, 0.25);
    std::string Where;
    for (const testsupport::ToneBreak& B : Breaks)
        Where += std::string(B.Silent ? " silence" : " a piece missing or repeated") + " at " + std::to_string(B.At) + " (" +
                 std::to_string(B.Length) + " samples);";
    const auto [From, Length] = testsupport::LongestUnbroken(Last.size(), Breaks);
    ASSERT_GE(Length, static_cast<size_t>(Rate / 5)) << "the last second played breaks off too often to be heard:" << Where;
    if (!Breaks.empty()) std::printf("the last second played breaks off:%s measured on %zu samples from %zu\n", Where.c_str(), Length, From);
    const std::vector<float> Unbroken(Last.begin() + static_cast<std::ptrdiff_t>(From),
                                      Last.begin() + static_cast<std::ptrdiff_t>(From + Length));
    EXPECT_NEAR(testsupport::ToneFrequencyHz(Unbroken, Rate), 1000.0, 5.0) << "breaks in the last second:" << (Where.empty() ? " none" : Where);

    // A click on the carrier's peak tunes to it.
    Click(Scope, QPoint(Peak, Scope.Widget()->height() / 2));
    EXPECT_EQ(V.TunedFrequency(), CarrierHz * 10);
    EXPECT_EQ(Shown(CarrierHz * 10), CarrierHz * 10);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// On the plug-in's 73 kHz LO step, 7,050,000 Hz needs the LO at 7,062,000 Hz; the nearest grid
// points, 7,031,250 and 7,104,492 Hz, are both beyond the 12 kHz the receiver makes up. The
// window says so, once, and not again for a step that stays out of reach.
TEST_F(PluginLOOnX, AFrequencyOutOfReachIsToldOnce) {
    ShowWithRadio();
    if (HasFatalFailure()) return;
    ChooseDisplaySize(3);
    QAction* Coarse = nullptr;  // "73 kHz" of the plug-in window's "LO Step" menu
    for (QWidget* W : QApplication::topLevelWidgets())
        if (W->objectName() == "TZ4ControlWindow")
            for (QAction* A : W->findChildren<QAction*>())
                if (A->text() == "73 kHz") Coarse = A;
    ASSERT_NE(Coarse, nullptr) << "the plug-in's window has no \"73 kHz\" LO step";
    Coarse->trigger();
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
    EXPECT_EQ(Shown(70501000), 70501000);
    Pump(300);  // a second telling would come with the retune
    EXPECT_EQ(Boxes.size(), 1u) << "told again while still out of reach";
}

}  // namespace
