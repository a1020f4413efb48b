// The frequency panel in the loaded main window: the display fed by the timers, keys through
// the window's own routing, the tuning dial and the quick-tune buttons.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDial>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <string>
#include <vector>

#include "controls/KeyboardShortcuts.h"
#include "frame/core/PublicConstants.h"
#include "hardware/RXDefinitions.h"
#include "hardware/modEncoder.h"
#include "mainwindow/frmMain.h"
#include "frame/core/Format.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "platform/ui/Pump.h"
#include "spectrum/MouseOverS.h"
#include "spectrum/ReadoutTable.h"
#include "tests/support/WindowPicture.h"

namespace {

class FrequencyPanel : public StartedProgramFixture {
protected:
    void SetUp() override {
        StartedProgramFixture::SetUp();
        Open(ModelNumber("Sat Schneider DRT1"));
        ReceiverObjects::VFO->TuneStepLock = false;
        TuneRateLocked = false;
    }
    void TearDown() override {
        EnableShaftEncoder = false;
        TuneUpRequest = TuneDownRequest = false;
        TuneRateLocked = false;
        StartedProgramFixture::TearDown();
    }
    clsVFO& V() { return *ReceiverObjects::VFO; }
    static int ModelNumber(const std::string& Name) {
        for (int I = 0; I <= RXDefinitions::LastIndex; ++I)
            if (const RxDefinition* Row = RXDefinitions::Model(I); Row && Row->Name == Name) return I;
        return 0;
    }
    // One key stroke sent to Target's widget, as the window system delivers it.
    static void Key(QWidget* Target, int QtKey, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString& Text = {}) {
        QKeyEvent E(QEvent::KeyPress, QtKey, Mods, Text);
        QCoreApplication::sendEvent(Target, &E);
    }
    void Type(QWidget* Target, char Ch) {
        const bool Upper = Ch >= 'A' && Ch <= 'Z';
        const int QtKey = Upper ? Ch : (Ch >= 'a' && Ch <= 'z') ? Ch - 'a' + 'A' : Ch;
        Key(Target, QtKey, Upper ? Qt::ShiftModifier : Qt::NoModifier, QString(QChar(Ch)));
    }
    QWidget* Window() { return Main.Widget(); }
    std::string Digits() {
        std::string Text;
        for (int I = 0; I < 9; ++I) {
            const std::string& C = K().lbl7Seg.Item(I).Caption();
            Text += C.empty() ? " " : C;
        }
        return Text;
    }
};

TEST_F(FrequencyPanel, TimersShowTheTunedFrequencyOnTheDigits) {
    V().LetTunedFrequency(70500000);
    Main.tmrTune_Timer();
    EXPECT_EQ(Digits(), " 70500000");
    EXPECT_EQ(K().lblStatsVal.Item(3).Caption().back(), 'z');
    // The encoder poll of an adapter's encoder lines (not the serial port's) shows the result.
    V().LetTunedFrequency(70510000);
    EnableShaftEncoder = true;
    clsDDSInterface* Lines = ReceiverObjects::DDSParallelIF.get();
    ASSERT_NE(Lines, nullptr);
    clsDDSInterface* Own = V().OscType->IFHandler().ValueOr(nullptr);
    V().OscType->LetIFHandler(Lines);
    modEncoder::EncoderTimerProc();
    V().OscType->LetIFHandler(Own);
    EXPECT_EQ(Digits(), " 70510000") << "the encoder poll reaches the display";
    int32_t Above100MHz = 1011234567;  // 101.1 MHz: ten digits
    modEncoder::Display7SegInt32Hook(Above100MHz);
    EXPECT_EQ(K().lbl7Seg100MHz.Caption(), "1");
    EXPECT_EQ(Digits(), "011234567");
    EXPECT_TRUE(testsupport::SaveWindowPicture(Main.Widget(), testsupport::ScreenshotDir() / "frequency-panel.png"));
}

TEST_F(FrequencyPanel, LettersStepTheFocusedReadoutAndRunTheirShortcut) {
    CtlArrayEntry& Hi = CtlArray[lblFilterHiIndex];
    HotReadout = lblFilterHiIndex;
    Hi.Value = 2000;
    const int Agc = AGCMode;
    Type(Window(), 'a');
    EXPECT_EQ(Hi.Value, std::min(2000 + Hi.Step, Hi.Max)) << "key-down A";
    const int Next = (Agc + 1) % K().optAGC.Count();
    EXPECT_TRUE(K().optAGC.Item(Next).Value()) << "character a";
    CtlArrayEntry& IFLo = CtlArray[lblIFLoIndex];
    IFLo.Value = (IFLo.Min + IFLo.Max) / 2;
    const float Lo = IFLo.Value;
    const float HiBefore = Hi.Value;
    Type(Window(), 'z');
    EXPECT_EQ(Hi.Value, std::max(HiBefore - Hi.Step, Hi.Min)) << "key-down Z";
    EXPECT_LT(CtlArray[lblIFLoIndex].Value, Lo) << "character z";
}

TEST_F(FrequencyPanel, ArrowsGoRoundTheReadoutsAndTheDisplayKeepsItsOwn) {
    for (const auto& [From, QtKey] : {std::pair{2, Qt::Key_Left}, std::pair{30, Qt::Key_Right}}) {
        HotReadout = static_cast<int16_t>(From);
        Key(Window(), QtKey);
        EXPECT_EQ(HotReadout, lbl7SegIndex) << From;
    }
    // The display has the focus: its keys tune at the next tick, the window's stay out.
    V().LetTuneStep(1000);
    V().LetTunedFrequency(70500000);
    const float Before = CtlArray[lblFilterHiIndex].Value;
    Key(K().picFreqDisp.Widget(), Qt::Key_Up);
    EXPECT_EQ(HotReadout, lbl7SegIndex);
    EXPECT_TRUE(TuneUpRequest);
    EXPECT_EQ(V().TunedFrequency(), 70500000) << "not before the tick";
    EXPECT_EQ(K().tmrTune.Interval(), 20);
    Main.tmrTune_Timer();
    EXPECT_EQ(V().TunedFrequency(), 70501000);
    Key(K().picFreqDisp.Widget(), Qt::Key_Down);
    Main.tmrTune_Timer();
    EXPECT_EQ(V().TunedFrequency(), 70500000);
    EXPECT_EQ(CtlArray[lblFilterHiIndex].Value, Before);
    // Left and Right move the step digit.
    const int32_t Digit = TuneStepDigit;
    Key(K().picFreqDisp.Widget(), Qt::Key_Left);
    EXPECT_EQ(TuneStepDigit, Digit == 0 ? 8 : Digit - 1);
    EXPECT_EQ(TuneRequestStep, V().TuneStep());
}

TEST_F(FrequencyPanel, CtrlFGoesRoundTheTargetsAndFTunesAtOnce) {
    for (int I = 0; I < 10; ++I) Key(Window(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(KeyboardShortcuts::ShortcutTarget(), 0);
    EXPECT_EQ(HotReadout, 0);
    for (int I = 1; I < CtlArrayCount; ++I) {
        const CtlArrayEntry& E = CtlArray[static_cast<size_t>(I)];
        if (E.Control && I != lbl7SegIndex) {
            EXPECT_EQ(E.Control->ForeColor(), static_cast<uint32_t>(E.NormalColour)) << I;
        }
    }
    V().LetTunedFrequency(70500000);
    TuneRequestStep = 1000;
    Type(Window(), 'F');
    EXPECT_TRUE(TuneUpRequest);
    EXPECT_EQ(K().tmrTune.Interval(), 5);
    QElapsedTimer Clock;
    Clock.start();
    while (TuneUpRequest && Clock.elapsed() < 2000) ui::DoEvents();
    EXPECT_EQ(V().TunedFrequency(), 70501000) << "the next tick tuned";
    // Released over the display before the tick: nothing tunes.
    Type(Window(), 'F');
    K().picFreqDisp.OnMouseUp(1, 0, 10, 10);
    EXPECT_FALSE(TuneUpRequest);
    Main.tmrTune_Timer();
    EXPECT_EQ(V().TunedFrequency(), 70501000);
}

// A busy window: ten presses of a tuning key are all handled before the tuning timer ticks
// once. Each is a step of its own; the keyboard's repeat of a key held down is not.
TEST_F(FrequencyPanel, EveryPressBeforeALateTickIsAStepOfItsOwn) {
    struct Case {
        const char* Name;
        bool OnDisplay;  // an arrow over the frequency display, else a step key of the window
        int QtKey;
        Qt::KeyboardModifiers Mods;
        const char* Text;
        int32_t Way;
    };
    const Case Cases[] = {{"F", false, Qt::Key_F, Qt::ShiftModifier, "F", 1},
                          {"f", false, Qt::Key_F, Qt::NoModifier, "f", -1},
                          {"Up over the display", true, Qt::Key_Up, Qt::NoModifier, "", 1},
                          {"Down over the display", true, Qt::Key_Down, Qt::NoModifier, "", -1}};
    for (const Case& C : Cases) {
        V().LetTuneStep(1000);
        V().LetTunedFrequency(70500000);
        TuneUpRequest = TuneDownRequest = false;
        QWidget* Target = Window();
        if (C.OnDisplay) {
            K().picFreqDisp.OnMouseMove(0, 0, 10, 10);  // the pointer over the display
            Target = K().picFreqDisp.Widget();
        }
        TuneRequestStep = 1000;
        const int Dial = K().Readouts.dialtuner.Value();
        auto Press = [&](bool Repeat) {
            QKeyEvent E(QEvent::KeyPress, C.QtKey, C.Mods, QString::fromLatin1(C.Text), Repeat);
            QCoreApplication::sendEvent(Target, &E);
        };
        // Handled one after another with no event loop between: the timer cannot tick.
        for (int I = 0; I < 10; ++I) Press(false);
        EXPECT_EQ(V().TunedFrequency(), 70500000) << C.Name << ": not before the tick";
        Main.tmrTune_Timer();
        EXPECT_EQ(V().TunedFrequency(), 70500000 + C.Way * 10 * 1000) << C.Name << ": ten presses, ten steps";
        EXPECT_EQ(((K().Readouts.dialtuner.Value() - Dial) % 101 + 101) % 101, (C.Way * 10 + 101) % 101)
            << C.Name << ": the dial turns a position a step";
        EXPECT_FALSE(TuneUpRequest || TuneDownRequest) << C.Name;
        // Held down: the first press and its repeats before the tick are one step.
        Press(false);
        for (int I = 0; I < 9; ++I) Press(true);
        Main.tmrTune_Timer();
        EXPECT_EQ(V().TunedFrequency(), 70500000 + C.Way * 11 * 1000) << C.Name << ": a held key, one step a tick";
    }
    // Presses both ways before a tick: each is a step, so they cancel as they were pressed.
    V().LetTunedFrequency(70500000);
    for (const char Ch : {'F', 'F', 'F', 'f'}) Type(Window(), Ch);
    Main.tmrTune_Timer();
    EXPECT_EQ(V().TunedFrequency(), 70502000);
}

TEST_F(FrequencyPanel, CharacterShortcutsTable) {
    // Space: the audio filter's high edge back to its preset's default.
    CurFilterMode = 0;
    HotReadout = lblFilterHiIndex;
    CtlArray[lblFilterHiIndex].Value = 1234;
    Key(Window(), Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ(CtlArray[lblFilterHiIndex].Value, static_cast<float>(FilterPresets[0].DefHi));
    HotReadout = 0;
    // "s": the shortcut step goes round 10000, 10, 100, 1000.
    const std::pair<int32_t, const char*> Steps[] = {{10000, "x 1000 Hz"}, {10, "x 1 Hz"}, {100, "x 10 Hz"}, {1000, "x 100 Hz"}};
    for (const auto& [Step, Caption] : Steps) {
        Type(Window(), 's');
        EXPECT_EQ(V().TuneStep(), Step);
        EXPECT_EQ(TuneRequestStep, Step);
        EXPECT_TRUE(V().TuneStepLock);
        EXPECT_EQ(K().lblTuningRate.Caption(), Caption);
    }
    // "C" at the top of the IF shift stays there.
    CtlArrayEntry& Shift = CtlArray[lblIFShiftIndex];
    Shift.Value = Shift.Max;
    Type(Window(), 'C');
    EXPECT_EQ(Shift.Value, Shift.Max);
    // Ctrl+V: mute.
    const bool Muted = MuteAf;
    Key(Window(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(MuteAf, !Muted);
    EXPECT_EQ(K().chkMute.Value() == ui::CheckBox::vbChecked, !Muted);
    Key(Window(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(MuteAf, Muted);
    // Ctrl+N: off, automatic, manual, off (the notch state as its boxes' handlers leave it).
    NotchActive = false;
    K().chkNotchOn.SetValue(ui::CheckBox::vbUnchecked);
    K().chkNotchAuto.SetValue(ui::CheckBox::vbUnchecked);
    Key(Window(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(K().chkNotchOn.Value(), ui::CheckBox::vbChecked);
    EXPECT_EQ(K().chkNotchAuto.Value(), ui::CheckBox::vbChecked);
    NotchActive = true;
    NotchMode = 1;
    Key(Window(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(K().chkNotchAuto.Value(), ui::CheckBox::vbUnchecked);
    NotchMode = 0;
    Key(Window(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(K().chkNotchOn.Value(), ui::CheckBox::vbUnchecked);
    NotchActive = false;
    // "d", "b", "i" select the next mode, filter and IF filter.
    const int Mode = CurDemodMode, Filter = CurFilterMode;
    Type(Window(), 'd');
    EXPECT_TRUE(K().optMode.Item((Mode + 1) % K().optMode.Count()).Value());
    Type(Window(), 'b');
    EXPECT_TRUE(K().optFilter.Item((Filter + 1) % K().optFilter.Count()).Value());
    CurIFFilterMode = 2;
    Type(Window(), 'i');
    EXPECT_EQ(CurIFFilterMode, 0);
    EXPECT_TRUE(K().optIFFilter.Item(0).Value());
    EXPECT_EQ(K().chkIFFilter.Value(), ui::CheckBox::vbUnchecked);
}

TEST_F(FrequencyPanel, TypedFrequencyEqualsTheKeypadButtons) {
    V().LetTunedFrequency(35000000);
    Type(Window(), 'k');
    ASSERT_TRUE(K().picKeyboard.Visible());
    for (char Ch : std::string("7050k")) Type(K().picKeyboard.Widget(), Ch);
    EXPECT_EQ(V().TunedFrequency(), 70500000);
    EXPECT_FALSE(K().picKeyboard.Visible());
    // A keypad button that took the focus passes its keys on to the keypad.
    K().cmdEnterFreq.OnClick();
    for (char Ch : std::string("7.1m")) Type(K().cmdFKeys.Item(5).Widget(), Ch);
    EXPECT_EQ(V().TunedFrequency(), 71000000);
    EXPECT_FALSE(K().picKeyboard.Visible());
}

// On a receiver whose LO stays put the keypad reaches a quarter of the sample rate around it,
// on either side of the LO (the chain moves the side to the half that holds the frequency);
// an entry beyond that says so, with what the receiver can tune, and moves nothing.
TEST_F(FrequencyPanel, KeypadEntryBeyondAFixedLOSaysWhy) {
    Main.Unload();
    ReceiverObjects::Create();
    Open(ModelNumber("Soft Rock 40-7.055MHz"));
    const auto [Low, High] = V().TunableRange();
    EXPECT_EQ(Low, 70310000) << "24 kHz below the 7,055,000 Hz LO";
    EXPECT_EQ(High, 70790000) << "24 kHz above it";
    V().LetTunedFrequency(70430000);
    const struct {
        std::string Keys;
        bool Told;
    } Cases[] = {{"7056k", false}, {"7054k", false}, {"7080k", true}, {"7.030m", true}, {"7080k", true}, {"99999999999k", true}};
    for (const auto& C : Cases) {
        Boxes.clear();
        const int32_t Before = V().TunedFrequency();
        K().cmdEnterFreq.OnClick();
        ASSERT_TRUE(K().picKeyboard.Visible());
        for (char Ch : C.Keys) Type(K().picKeyboard.Widget(), Ch);
        QCoreApplication::processEvents();  // the window tells the outcome from its event loop
        EXPECT_FALSE(K().picKeyboard.Visible()) << C.Keys;
        ASSERT_EQ(Boxes.size(), C.Told ? 1u : 0u) << C.Keys;
        EXPECT_GE(V().TunedFrequency(), Low) << C.Keys;
        EXPECT_LE(V().TunedFrequency(), High) << C.Keys;
        if (!C.Told) {
            EXPECT_NE(V().TunedFrequency(), Before) << C.Keys << " was not tuned";
            continue;
        }
        EXPECT_EQ(V().TunedFrequency(), Before) << C.Keys << ": a refused entry moves nothing";
        EXPECT_NE(Boxes[0].find("is outside what this receiver can tune now: 7,031,000.0 Hz to 7,079,000.0 Hz."),
                  std::string::npos)
            << Boxes[0];
        EXPECT_NE(Boxes[0].find("The receiver stays at " + Format(Before / 10.0, "#,##0.0") + " Hz."), std::string::npos)
            << Boxes[0];
        if (C.Keys == "7080k") {
            EXPECT_EQ(Boxes[0].rfind("7,080,000.0 Hz is outside", 0), 0u) << Boxes[0];
        }
    }
}

TEST_F(FrequencyPanel, DialTunesOneStepPerMovementTheShortWayRound) {
    auto* Knob = static_cast<QDial*>(K().Readouts.dialtuner.Widget());
    ASSERT_NE(Knob, nullptr);
    DialMovedByWheel = true;  // placing the knob tunes nothing
    K().Readouts.dialtuner.SetValue(40);
    V().LetTuneStep(50);
    V().LetTunedFrequency(70500000);
    Knob->setValue(47);  // the user's turn, however far
    EXPECT_EQ(V().TunedFrequency(), 70501000);
    Knob->setValue(45);
    EXPECT_EQ(V().TunedFrequency(), 70500000);
    TuneRateLocked = true;
    Knob->setValue(46);
    EXPECT_EQ(V().TunedFrequency(), 70500050) << "a locked rate steps by the core's step";
    TuneRateLocked = false;
    DialMovedByWheel = true;
    K().Readouts.dialtuner.SetValue(100);
    Knob->setValue(0);
    EXPECT_GT(V().TunedFrequency(), 70500050) << "from the end to the start is up";
    // A wheel step over the display and a key step through the tick tune once each.
    for (const int Way : {1, 2}) {
        V().LetTuneStep(1000);
        V().LetTunedFrequency(70600000);
        const int32_t Before = V().TunedFrequency();
        if (Way == 1) {
            CtlArray[lbl7SegIndex].LastMessage.WParam = 120;
            MouseOverS::lbl7Seg_Wheel();
        } else {
            TuneRequestStep = 1000;
            TuneUpRequest = true;
            Main.tmrTune_Timer();
        }
        EXPECT_EQ(V().TunedFrequency(), Before + 1000) << Way;
        EXPECT_FALSE(DialMovedByWheel) << Way;
    }
}

TEST_F(FrequencyPanel, QuickTuneMovesBySampleRateOrHalfAndStopsAtTheLowerLimit) {
    const int32_t Fs = PublicConstants::SampleRate;
    for (const bool IQ : {true, false}) {
        IQInput = IQ;
        V().LetTunedFrequency(70000000);
        K().cmdTune24Up.OnClick();
        EXPECT_EQ(V().TunedFrequency(), 70000000 + (IQ ? Fs : Fs / 2) * 10) << IQ;
        K().cmdTune24Down.OnClick();
        EXPECT_EQ(V().TunedFrequency(), 70000000) << IQ;
    }
    IQInput = true;
    V().LetRXMinFreq(10000);
    V().LetTunedFrequency(200000);
    K().cmdTune24Down.OnClick();
    EXPECT_EQ(V().TunedFrequency(), 100000) << "below zero is the lower limit, not a jump up";
    IQInput = false;
}

}  // namespace
