/*
 * Lets tests drive the frequency display as a user would, through Qt mouse events sent to real
 * widgets, or by setting values on the tuning core, and then read the results from captions,
 * globals and the recorded oscillator frequencies. Much of the state involved is global, so it is
 * put into a known condition before each test and largely reset afterwards. The controls and the
 * core must exist before the handlers are installed, and the handlers are removed before either
 * goes away.
 */
#pragma once
// A window holding the frequency panel's controls and a tuning core with an oscillator that
// records what it is sent; the panel's handlers are installed on them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/FrequencyDisplay.h"
#include "controls/modBandPlan.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsOscillator.h"
#include "hardware/clsVFO.h"
#include "platform/ui/Form.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Units.h"
#include "spectrum/ReadoutTable.h"

// Takes every frequency and answers the limits it is given.
class SentFrequencies : public clsOscillator {
public:
    // Echoes the request as the frequency reached, so the core sees each one granted. The latest
    // request is at the back of Sent.
    Reply<std::optional<int32_t>> SetFrequency(int32_t Frequency) override {
        Sent.push_back(Frequency);
        return Member::Done(std::optional<int32_t>(Frequency));
    }
    Reply<bool> CalibMode() const override { return Member::Done(Calibrating); }
    Reply<> LetCalibMode(bool Value) override {
        Calibrating = Value;
        return Member::Done();
    }
    std::vector<int32_t> Sent;
    bool Calibrating = false;
};

class FrequencyPanelFixture : public ::testing::Test {
protected:
    static constexpr uint32_t Focus = 0x00FFFF, Normal = 0x005555;

    void SetUp() override {
        ASSERT_TRUE(Window.Load());
        for (int I = 0; I < 9; ++I) Digits.Add(I).Move(15 + I * 360, 0, 345, 480);
        for (int I = 0; I < 3; ++I) Scale.Add(I);
        BuildTuningStepArray();
        // The reset comes before the two colours, which it would otherwise wipe; the display takes
        // its focus and normal colours from this entry.
        ResetCtlArray();
        CtlArray[lbl7SegIndex].FocusColour = static_cast<int32_t>(Focus);
        CtlArray[lbl7SegIndex].NormalColour = static_cast<int32_t>(Normal);
        ReceiverObjects::VFO = std::make_unique<clsVFO>();
        V().LetRxMaxFreq(200000000);
        V().LetRXMinFreq(0);
        // The core gets a plain pointer to a member of this fixture, so TearDown destroys the core
        // while the oscillator still exists.
        V().OscType = &Oscillator;
        HotReadout = 0;
        TuneRateLocked = false;
        TuneRequestStep = 0;
        TuneStepDigit = 0;
        VFOControl = IQInput = IQSelectUpper = FlipIQ = false;
        HiSideLoFlag = true;
        modBandPlan::BandPlans.clear();
        FrequencyDisplay::Install({Panel, Digits, Hundreds, Scale, Marker, Rate, Lock, Steps, DialPanel, Dial, DialRate,
                                   TuneLo, IQUpper, Flip, OscReadout});
        // One item for each tuning step, so that a test can select any valid position. The texts
        // are just the positions.
        for (int I = 0; I < static_cast<int>(TuningStepArray.size()); ++I) Steps.AddItem(std::to_string(I));
    }
    void TearDown() override {
        FrequencyDisplay::Remove();
        ReceiverObjects::VFO.reset();
        modBandPlan::BandPlans.clear();
        ResetCtlArray();
        ui::SetMsgBoxResponder(nullptr);
        TuneRateLocked = false;
        VFOControl = IQInput = IQSelectUpper = FlipIQ = false;
        HiSideLoFlag = true;
        Window.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    clsVFO& V() { return *ReceiverObjects::VFO; }
    // The nine step digits' captions, blanks for empty ones.
    std::string Shown() const {
        std::string Text;
        for (int I = 0; I < 9; ++I) {
            // An empty caption becomes one blank, which keeps the later digits in their places in
            // the result.
            const std::string& C = Digits.Item(I).Caption();
            Text += C.empty() ? " " : C;
        }
        return Text;
    }
    static void Mouse(ui::Control& C, QEvent::Type Type, Qt::MouseButton Button) {
        const QPointF At(4, 4);
        // Qt reports the buttons still held after the event, so a release carries none while a
        // press carries its own.
        const Qt::MouseButtons Held = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Button);
        QMouseEvent E(Type, At, C.Widget()->mapToGlobal(At), Button, Held, Qt::NoModifier);
        // Delivered synchronously, so the handlers have run when this returns and the event can
        // live on the stack.
        QCoreApplication::sendEvent(C.Widget(), &E);
    }
    static void Click(ui::Control& C) {
        Mouse(C, QEvent::MouseButtonPress, Qt::LeftButton);
        Mouse(C, QEvent::MouseButtonRelease, Qt::LeftButton);
    }
    // Follows Qt's order for a real double-click: press, release, double-click, release. Handlers
    // for a single click therefore run first.
    static void DoubleClick(ui::Control& C) {
        Click(C);
        Mouse(C, QEvent::MouseButtonDblClick, Qt::LeftButton);
        Mouse(C, QEvent::MouseButtonRelease, Qt::LeftButton);
    }
    static void Hover(ui::Control& C) { Mouse(C, QEvent::MouseMove, Qt::NoButton); }
    // A sub-band of the current plan to hold the chosen step.
    RadioSettings& ActiveSubBand() {
        // The new plan is appended while the current index is set to 0, so the two match only if
        // the list was empty. Call this once per test.
        BandPlan& Plan = modBandPlan::BandPlans.emplace_back();
        Plan.SubBands.resize(3);
        Plan.ActiveSubBand = 1;
        CurrentMainBandIndex = 0;
        return Plan.SubBands[1].Settings;
    }

    ui::Form Window{"frmMain"};
    ui::PictureBox Panel{Window, "picFreqDisp"};
    ui::LabelArray Digits{Panel, "lbl7Seg"};
    ui::Label Hundreds{Panel, "lbl7Seg100MHz"};
    ui::LabelArray Scale{Panel, "lblScale"};
    ui::Shape Marker{Panel, "shpTuneStep"};
    ui::Label Rate{Window, "lblTuningRate"};
    ui::Image Lock{Window, "imgTuneStepLock"};
    ui::ComboBox Steps{Window, "cboTuningSteps"};
    ui::PictureBox DialPanel{Window, "picTuneDial"};
    ui::Dial Dial{DialPanel, "dialtuner"};
    ui::Label DialRate{DialPanel, "lblTuneDialRate"};
    ui::CheckBox TuneLo{Window, "chkTuneLo"};
    ui::CheckBox IQUpper{Window, "chkIQSelectUpper"};
    ui::CheckBox Flip{Window, "chkFlipIQ"};
    ui::Label OscReadout{Window, "lblStatsVal"};
    SentFrequencies Oscillator;
};
