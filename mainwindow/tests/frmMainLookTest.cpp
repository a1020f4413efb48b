// The main window by eye and hand: display sizes, colours and highlighting, the S-meter, the
// spectrum panel, the mouse and keys over the view and the strip, and dragging.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "frame/FiltersChanged.h"
#include "hardware/clsVFO.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "spectrum/MouseOverS.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/clsSpectrumAnalyser.h"
#include "tests/support/WindowPicture.h"

namespace {

// Each test opens the window, calls the controls' own handlers as a mouse or key would, and reads
// the outcome from captions, colours, visibility and shared globals such as RITOffset, HotReadout
// and CtlArray. Size goes through the display-size handler, and Pump gives the event loop real
// time when something has to be drawn or received. The tests over the view use ScopeMouse, which
// adds a fixed frequency scale so that a cursor position has a known reading. The globals outlive
// a test, so a test that changes a flag or the demodulation mode puts it back before it ends.
class MainWindowLook : public StartedProgramFixture {
protected:
    // Calls the click handler itself instead of choosing the option, so the same size can be
    // applied twice in a row and the layout is computed again each time.
    void Size(int16_t Index) { Main.optDisplaySize_Click(Index); }
    // Runs for the whole of Ms whatever happens. Each round handles events for up to 10 ms, then
    // sleeps 2 ms so that other threads get their turn.
    void Pump(int Ms) {
        QElapsedTimer T;
        T.start();
        while (T.elapsed() < Ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

// ---- Display sizes ----

struct SizeCase {
    int Model;
    int16_t Size;
    // Where the controls end at this size, before the frame is added: 7075 gives a layout height
    // of 7075 + 60 + 450 = 7585.
    int BandBottom;
};

class DisplaySize : public MainWindowLook, public testing::WithParamInterface<SizeCase> {};

// The width is the same in every case, 12465 + 2 * 60 = 12585; only the height depends on the size
// and the model.
TEST_P(DisplaySize, HeightIsTheBandBottomPlusTheFrame) {
    const SizeCase& S = GetParam();
    Open(S.Model);
    Size(S.Size);
    EXPECT_FLOAT_EQ(LayoutHeight, static_cast<float>(S.BandBottom + WindowBorderWidth + TitleBarHeight));
    EXPECT_FLOAT_EQ(LayoutWidth, 12465.0f + 2 * WindowBorderWidth);
    // The window's own height is held to the computed one within 15 units, not exactly.
    EXPECT_NEAR(Main.Height(), LayoutHeight, 15);
    EXPECT_EQ(DisplayMode, S.Size);
}

// Sizes 0 and 1 are checked with model 13 alone. At sizes 2 and 3 the models 19 and 20 reach 570
// further down than model 13: 4150 against 3580, and 7645 against 7075.
INSTANTIATE_TEST_SUITE_P(Bands, DisplaySize,
                         testing::Values(SizeCase{13, 0, 1200}, SizeCase{13, 1, 2875}, SizeCase{13, 2, 3580},
                                         SizeCase{13, 3, 7075}, SizeCase{20, 2, 4150}, SizeCase{20, 3, 7645},
                                         SizeCase{19, 2, 4150}, SizeCase{19, 3, 7645}));

TEST_F(MainWindowLook, TheFrameMeasuresAsDesignedAndHidingTheTitleTakesItOff) {
    Open();
    EXPECT_EQ(TitleBarHeight, 450);
    EXPECT_EQ(WindowBorderWidth, 60);
    Size(0);
    EXPECT_FLOAT_EQ(LayoutHeight, 1710);
    Size(3);
    EXPECT_FLOAT_EQ(LayoutHeight, 7585);
    EXPECT_FLOAT_EQ(LayoutWidth, 12585);
    // The flag alone moves nothing here; the next Size(3) works it into the layout. The title
    // bar's 450 then gives way to a second border of 60, so the height is 7075 + 120 = 7195.
    TitleBarHidden = true;
    Size(3);
    EXPECT_FLOAT_EQ(LayoutHeight, 7075 + 2 * 60);
    // Put back, because the flag is global and would shorten the layouts measured by later tests.
    TitleBarHidden = false;
}

TEST_F(MainWindowLook, ResizingByTheBorderSnapsBack) {
    Open();
    Size(3);
    const int Height = Main.Height();
    Main.SetHeight(Height - 900);
    // Lets events that the resize has queued run before the height is read again.
    QCoreApplication::processEvents();
    EXPECT_NEAR(Main.Height(), Height, 15);
}

TEST_F(MainWindowLook, SmallSizesStopTheAnalyserAndStatisticsLargeOnesFollowTheBoxes) {
    Open();
    K().chkPerfStatsOn.SetValue(ui::CheckBox::vbChecked);
    K().chkSpectrumAnalyser.SetValue(ui::CheckBox::vbChecked);
    Size(3);
    EXPECT_TRUE(PerfStatsOn);
    EXPECT_TRUE(SpectrumAnalyser->Active);
    // The boxes are not touched again after this point, so the return to size 3 shows that the
    // choices made above outlast a small size.
    Size(1);
    EXPECT_FALSE(PerfStatsOn);
    EXPECT_FALSE(SpectrumAnalyser->Active);
    Size(3);
    EXPECT_TRUE(PerfStatsOn);
    EXPECT_TRUE(SpectrumAnalyser->Active);
}

// Pictures for a person to look at: each size after a second of reception, and the DRB 32 panel.
TEST_F(MainWindowLook, Screenshots) {
    Open();
    K().optPwr.Item(0).SetValue(true);
    // Real time for the receiver to deliver signal, so that the pictures show a working display.
    Pump(1000);
    const char* Names[] = {"Comp", "Std", "Ext", "Full"};
    for (int16_t S = 0; S < 4; ++S) {
        Size(S);
        Pump(100);
        // Only the saving is checked; whether the window looks right is for the person who opens
        // the picture.
        EXPECT_TRUE(testsupport::SaveWindowPicture(Main.Widget(), testsupport::ScreenshotDir() /
                                                                       (std::string("main-") + Names[S] + ".png")));
    }
    // The power goes off and the window is unloaded before the receiver objects are created anew,
    // so the second model starts from fresh ones.
    K().optPwr.Item(1).SetValue(true);
    Main.Unload();
    ReceiverObjects::Create();
    Open(20);
    Size(3);
    Pump(100);
    EXPECT_TRUE(testsupport::SaveWindowPicture(Main.Widget(), testsupport::ScreenshotDir() / "main-Full-DRB32.png"));
}

// ---- S-meter ----

TEST_F(MainWindowLook, SMeterShowsItsStepInTheTipAndTheBar) {
    Open();
    struct Case {
        float Level;
        const char* Tip;  // "" leaves the tip unchecked
        int Shown;        // segments 0 .. Shown - 1
    };
    // The level is an amplitude: 1000 is 20 * log10(1000) = 60 dB, and at 6 dB a step that is S1 +
    // 10 = S11 with eleven segments lit. 1e7 is 140 dB, past the end of the bar, so all 15 light.
    // 0.1 is -20 dB, below S1, and lights none. Zero and NaN have no usable logarithm and must
    // read as S1, 0.0 dB.
    for (const Case& C : {Case{0, "Meter Backoff=20.0dB : S1 0.0dB", 0}, Case{1000, "Meter Backoff=20.0dB : S11 60.0dB", 11},
                          Case{1e7f, "", 15}, Case{0.1f, "Meter Backoff=20.0dB : S-2 -20.0dB", 0},
                          Case{NAN, "Meter Backoff=20.0dB : S1 0.0dB", 0}}) {
        float Level = C.Level;
        Main.UpdateSMeter(Level);
        if (*C.Tip) {
            EXPECT_EQ(K().picSmeter.Item(1).ToolTipText(), C.Tip) << C.Level;
        }
        // Checks the segments on both sides of the limit, so a segment left lit by the previous,
        // stronger level fails too.
        for (int I = 0; I < 15; ++I) EXPECT_EQ(K().shpSMeterTick.Item(I).Visible(), I < C.Shown) << C.Level << " " << I;
    }
    EXPECT_EQ(K().picSmeter.Item(2).ToolTipText(), K().picSmeter.Item(1).ToolTipText());
    std::vector<std::string> Scale;
    // Slots 1 to 9 are the S steps; from slot 10 on the text is dB over S9 in steps of 6, so slot
    // 17 reads (17 - 9) * 6 = 48. Only the first of these carries a plus sign.
    for (int Slot = 1; Slot <= 17; ++Slot) Scale.push_back(frmMain::SMeterScaleText(Slot));
    const std::vector<std::string> Want = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "+6", "12", "18", "24", "30", "36", "42", "48"};
    EXPECT_EQ(Scale, Want);
}

TEST_F(MainWindowLook, ZeroSConfigAndTheVolumeSlidersRightButton) {
    Open();
    // Cleared first, so a request seen below can only come from the click.
    SMeterZeroRequest = false;
    K().cmdCalibrateSMeter.OnClick();
    EXPECT_TRUE(SMeterZeroRequest);
    SMeterZeroRequest = false;

    // There is no expectation to meet here: the click just has to return with the flag set. The
    // flag is lowered by hand, as no configuration window was really opened.
    ConfigOpen = true;
    K().cmdConfig.OnClick();  // nothing while the configuration window is open
    ConfigOpen = false;

    ui::Slider& Volume = K().Readouts.sldOutVolume;
    // The slider and its CtlArray entry hold the same volume, and both are checked so that neither
    // can run ahead of the other. 3000 serves as the value the right button has to replace.
    Volume.SetValue(3000);
    EXPECT_FLOAT_EQ(CtlArray[lblOutVolIndex].Value, 3000);
    Volume.OnMouseDown(1, 0, 0, 0);
    EXPECT_EQ(Volume.Value(), 3000) << "a left click changes nothing";
    Volume.OnMouseDown(2, 0, 0, 0);
    EXPECT_EQ(Volume.Value(), static_cast<int>(CtlArray[lblOutVolIndex].Default));
    EXPECT_FLOAT_EQ(CtlArray[lblOutVolIndex].Value, CtlArray[lblOutVolIndex].Default);
}

// ---- Colours and focus ----

TEST_F(MainWindowLook, DefaultSchemeColours) {
    Open();
    EXPECT_EQ(K().frAGC.ForeColor(), 0xBFBF00u);
    EXPECT_EQ(K().optAGC.Item(1).ForeColor(), 0xBFBF00u);
    EXPECT_EQ(K().lbl7Seg.Item(0).ForeColor(), 0x0000D9u);
    EXPECT_EQ(K().shpDP.Item(0).FillColor(), 0x000080u);
    EXPECT_EQ(K().lblScale.Item(0).ForeColor(), 0x0000BFu);
    EXPECT_EQ(K().lblClock.ForeColor(), 0x0000BFu);
    EXPECT_EQ(K().picSldScopeTune.BackColor(), 0x003F00u) << "the strip keeps its own colours";
    EXPECT_NE(K().cmdConfig.BackColor(), 0u) << "buttons keep theirs";
    // Under the mouse the frame's colour goes from BFBF00 to FFFF00, while the notch frame, which
    // the mouse has not entered, keeps the normal one.
    K().frAGC.OnMouseMove(0, 0, 0, 0);
    EXPECT_EQ(K().frAGC.ForeColor(), 0xFFFF00u);
    EXPECT_EQ(K().frNotch.ForeColor(), 0xBFBF00u);
}

TEST_F(MainWindowLook, ReadoutUnderTheMouseTakesTheWheelUntilItsFrameDoes) {
    Open();
    ReadoutPanel::Panel& R = K().Readouts;
    K().chkAGC.SetValue(ui::CheckBox::vbChecked);  // AGC readouts are live only with the AGC on
    // A real move over the label: the frame it passes up through must not take it back.
    QMouseEvent Over(QEvent::MouseMove, QPointF(3, 3), R.lblAGCAttack.Widget()->mapToGlobal(QPointF(3, 3)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once and through Qt's own dispatch, so the event can travel on to the
    // parent widgets as a real move does. Calling OnMouseMove directly would skip that path.
    QCoreApplication::sendEvent(R.lblAGCAttack.Widget(), &Over);
    // HotReadout holds the CtlArray index of the readout that takes the wheel, and 0 when there is
    // none.
    EXPECT_EQ(HotReadout, 13);
    EXPECT_EQ(R.lblAGCAttack.ForeColor(), static_cast<uint32_t>(PublicVars::SDRColourSchemes.ScrollableLabelFocus));
    K().frAGC.OnMouseMove(0, 0, 0, 0);
    EXPECT_EQ(HotReadout, 0);
    EXPECT_EQ(R.lblAGCAttack.ForeColor(), static_cast<uint32_t>(PublicVars::SDRColourSchemes.ScrollableLabelNormal));

    R.lblScopeChn1Gain.OnMouseMove(0, 0, 0, 0);
    K().frScopeChn1Ctl.OnMouseMove(0, 0, 0, 0);
    EXPECT_EQ(HotReadout, 2) << "the channel frame leaves its readout the wheel";

    K().chkNotchOn.SetValue(ui::CheckBox::vbUnchecked);
    // The rest depends on the notch box having disabled entry 11, so the test stops here if it has
    // not.
    ASSERT_TRUE(CtlArray[11].Disabled);
    R.lblNotchC.OnMouseMove(0, 0, 0, 0);
    EXPECT_EQ(HotReadout, 0) << "a disabled readout takes neither the colour nor the wheel";
    EXPECT_NE(R.lblNotchC.ForeColor(), static_cast<uint32_t>(PublicVars::SDRColourSchemes.ScrollableLabelFocus));

    // With this flag the highlight also shows as a border, and UnhighlightReadout must take away
    // both the border and the claim to the wheel.
    HiLiteBorder = true;
    R.lblFilterHi.OnMouseMove(0, 0, 0, 0);
    EXPECT_EQ(R.lblFilterHi.BorderStyle(), 1);
    Main.UnhighlightReadout();
    EXPECT_EQ(R.lblFilterHi.BorderStyle(), 0);
    EXPECT_EQ(HotReadout, 0);
    HiLiteBorder = false;
}

// ---- Spectrum panel ----

TEST_F(MainWindowLook, SourcesSetTheViewAndTheTuningButtonsTips) {
    Open();
    clsSpectrumAnalyser& A = *SpectrumAnalyser;
    // The VFO counts in tenths of a hertz and the analyser in hertz, hence the division by 10.
    const int32_t Tuned = ReceiverObjects::VFO->TunedFrequency() / 10;
    // Lowered after the window has opened, so that the flag found raised further down comes from
    // the change of source.
    PublicVars::SetFiltersChanged(false);
    // Choosing source 0 first makes the choice of source 1 a real change, whatever the load had
    // selected.
    K().optSpectrumSource.Item(0).SetValue(true);
    K().optSpectrumSource.Item(1).SetValue(true);
    EXPECT_EQ(A.FStart, 0);
    EXPECT_EQ(A.FEnd, 24000);
    // The view is 24000 Hz wide with the tuned frequency in its middle, so it starts 12000 Hz
    // below.
    EXPECT_EQ(A.FOffset, Tuned - 12000) << "the span's lower edge";
    EXPECT_TRUE(A.IQMode());
    EXPECT_EQ(K().cmdTune24Down.ToolTipText(), "Tune Down -48 KHz");
    EXPECT_EQ(K().cmdTune24Up.ToolTipText(), "Tune Up +48 KHz");
    EXPECT_TRUE(PublicVars::FiltersChanged());
    K().optSpectrumSource.Item(3).SetValue(true);  // "AF Out" keeps the complex view
    EXPECT_TRUE(A.IQMode());
    EXPECT_EQ(K().cmdTune24Up.ToolTipText(), "Tune Up +48 KHz");
    // The audio view counts from 0 Hz, not from a received frequency, and the tuning strip has no
    // place under it.
    EXPECT_EQ(A.FOffset, 0);
    EXPECT_FALSE(K().picSldScopeTune.Visible());
    K().optSpectrumSource.Item(0).SetValue(true);
    EXPECT_FALSE(A.IQMode());
    EXPECT_EQ(K().cmdTune24Up.ToolTipText(), "Tune Up +24 KHz");
    EXPECT_TRUE(K().picSldScopeTune.Visible());
}

TEST_F(MainWindowLook, ViewsShowTheirOwnControls) {
    Open();
    // The three boxes act as one choice: ticking one picks the view, which in turn decides the
    // controls shown.
    K().chkScopeMode.Item(1).SetValue(ui::CheckBox::vbChecked);  // "Time"
    EXPECT_FALSE(K().frScopeYMode.Visible());
    EXPECT_EQ(K().chkSmoothSpectrum.Value(), ui::CheckBox::vbChecked);
    EXPECT_EQ(K().chkLog.Value(), ui::CheckBox::vbChecked);
    EXPECT_TRUE(K().frScopeSweep.Visible());
    EXPECT_EQ(K().frScopeSweep.Caption(), "Timebase");
    EXPECT_EQ(K().lblScopeCtl.Item(6).Caption(), "ms/Div");
    EXPECT_TRUE(K().chkTrigOn.Item(1).Visible() && K().chkTrigOn.Item(2).Visible());
    K().chkScopeMode.Item(2).SetValue(ui::CheckBox::vbChecked);  // "Phase"
    EXPECT_FALSE(K().frScopeSweep.Visible());
    EXPECT_TRUE(K().lblScopeCtl.Item(2).Visible() && K().lblScopeCtl.Item(3).Visible());
    EXPECT_FALSE(K().chkTrigOn.Item(1).Visible());
    K().chkScopeMode.Item(0).SetValue(ui::CheckBox::vbChecked);
    // Taking the tick off the chosen box would leave no view at all, so the box has to tick itself
    // again.
    K().chkScopeMode.Item(0).SetValue(ui::CheckBox::vbUnchecked);  // the chosen box stays chosen
    EXPECT_EQ(K().chkScopeMode.Item(0).Value(), ui::CheckBox::vbChecked);
    EXPECT_EQ(K().frScopeSweep.Caption(), "Sweep");
}

TEST_F(MainWindowLook, PanelReadoutsRestoreTheirDefaults) {
    Open();
    ReadoutPanel::Panel& R = K().Readouts;
    // Written straight into the entry, to have a value that the right click must replace.
    CtlArray[2].Value = 5;
    R.lblScopeChn1Gain.OnMouseDown(1, 0, 0, 0);
    EXPECT_FLOAT_EQ(CtlArray[2].Value, 5) << "a left click does nothing";
    R.lblScopeChn1Gain.OnMouseDown(2, 0, 0, 0);
    EXPECT_FLOAT_EQ(CtlArray[2].Value, CtlArray[2].Default);
    EXPECT_EQ(R.lblScopeChn1Gain.Caption(), "1.0");
    // Any button restores the centre and applies it (its handler fits it to the span).
    const std::function<void()> Handler = CtlArray[15].Handler;
    // Stays at -1 if the click never calls the handler.
    float Seen = -1;
    // Records the value at the moment of the call. The real handler could already have changed it
    // by the time the click returns, so it is set aside and put back afterwards, the array being
    // global.
    CtlArray[15].Handler = [&Seen] { Seen = CtlArray[15].Value; };
    CtlArray[15].Value = 100;
    R.lblScopeXCentre.OnMouseDown(1, 0, 0, 0);
    CtlArray[15].Handler = Handler;
    EXPECT_FLOAT_EQ(Seen, CtlArray[15].Default);
}

// ---- The view: cursor, click, strip, keys, wheel ----

class ScopeMouse : public MainWindowLook {
protected:
    // The scale is set last because choosing a source writes FOffset itself. With these values a
    // cursor at x reads 7088000 + x * 23.4375 Hz.
    void SetUp() override {
        MainWindowLook::SetUp();
        Open(0);  // a receiver without I/Q
        K().optSpectrumSource.Item(0).SetValue(true);
        SpectrumAnalyser->LetIQMode(false);
        SpectrumAnalyser->FOffset = 7088000;
        SpectrumAnalyser->LetHzPerBin(23.4375f);
    }
};

TEST_F(ScopeMouse, CursorReadsTheFrequencyAndAClickTunesToTheKilohertz) {
    // 7088000 + 500 * 23.4375 = 7099718.75, shown rounded as 7 099 719. The click rounds that to
    // the nearest kilohertz, 7 100 000 Hz, which the VFO holds as 71000000 tenths.
    K().picScope.Item(0).OnMouseMove(0, 0, 500, 0);
    EXPECT_EQ(K().lblSpectrumFreq.Item(0).Caption(), "7 099 719");
    EXPECT_TRUE(K().lblSpectrumFreq.Item(0).Visible());
    K().picScope.Item(0).OnMouseDown(1, 0, 500, 0);
    EXPECT_EQ(ReceiverObjects::VFO->TunedFrequency(), 71000000);

    // The click takes the reading kept in Tag and not its own x, which is 0 here and would give
    // 7088000 Hz. The pair brackets the rounding: 499 Hz goes down and 500 Hz goes up.
    for (const auto& [Read, Tuned] : {std::pair{"7100499", 71000000}, std::pair{"7100500", 71010000}}) {
        K().picScope.Item(0).Tag = Read;
        K().picScope.Item(0).OnMouseDown(1, 0, 0, 0);
        EXPECT_EQ(ReceiverObjects::VFO->TunedFrequency(), Tuned) << Read;
    }
}

TEST_F(ScopeMouse, AClickWithoutAReadOutTunesToTheClickNotTheBottom) {
    // With no reading kept, the frequency must come from the click's own x = 500, which again
    // gives 7 099 719 Hz and so 7 100 kHz. Taking the empty text for a number would miss that.
    K().picScope.Item(0).Tag.clear();
    K().picScope.Item(0).OnMouseDown(1, 0, 500, 0);
    EXPECT_EQ(ReceiverObjects::VFO->TunedFrequency(), 71000000);
}

TEST_F(ScopeMouse, AudioViewReadsAudioHertzAndClicksDoNothing) {
    K().optSpectrumSource.Item(3).SetValue(true);
    // Set again after the change of source, so the scale is known: 40 * 23.4375 = 937.5 Hz, shown
    // as 938.
    SpectrumAnalyser->LetHzPerBin(23.4375f);
    const int32_t Before = ReceiverObjects::VFO->TunedFrequency();
    K().picScope.Item(0).OnMouseMove(0, 0, 40, 0);
    EXPECT_EQ(K().lblSpectrumFreq.Item(0).Caption(), "938");
    K().picScope.Item(0).OnMouseDown(1, 0, 40, 0);
    EXPECT_EQ(ReceiverObjects::VFO->TunedFrequency(), Before);
}

TEST_F(ScopeMouse, HiddenReadOutStillTunes) {
    // Only the label is hidden; the move must still leave the click something to tune to.
    SpectrumAnalyser->LetHideFreqToolTip(true);
    K().picScope.Item(0).OnMouseMove(0, 0, 500, 0);
    EXPECT_FALSE(K().lblSpectrumFreq.Item(0).Visible());
    K().picScope.Item(0).OnMouseDown(1, 0, 500, 0);
    EXPECT_EQ(ReceiverObjects::VFO->TunedFrequency(), 71000000);
    SpectrumAnalyser->LetHideFreqToolTip(false);
}

TEST_F(ScopeMouse, StripDragMovesTheRITAndTheBFOWithIt) {
    CurDemodMode = 1;  // USB
    clsSpectrumAnalyser& A = *SpectrumAnalyser;
    ui::PictureBox& Strip = K().picSldScopeTune;
    // The hertz covered by the bins between the stop bin and the right edge of the screen; it is 0
    // when the stop bin is ScreenWidth - 1.
    const double B = A.HzPerBin() * (A.ScreenWidth - A.StopBin() - 1.0);
    // In USB the mouse position, counted from the strip's left edge, is shifted by those bins, and
    // half the marker's width comes off.
    const double Want = 15000 - Strip.ScaleLeft() + B - K().shpScopeTune.Width() / 2;
    Strip.OnMouseMove(1, 0, 15000, 0);
    EXPECT_EQ(RITOffset, std::lround(Want));
    // The strip's centre, 12000, stands for a BFO of zero, so an offset of 15000 would mean a BFO
    // of 3000.
    EXPECT_FLOAT_EQ(CtlArray[lblBFOIndex].Value, static_cast<float>(RITOffset - 12000));
    EXPECT_FLOAT_EQ(CtlArray[picSldScopeTuneIndex].Value, static_cast<float>(RITOffset));
    const int32_t Rit = RITOffset;
    Strip.OnMouseMove(2, 0, 20000, 0);
    EXPECT_EQ(RITOffset, Rit) << "the right button only highlights";
    EXPECT_EQ(HotReadout, picSldScopeTuneIndex);
    // A right press, unlike a right-button move, puts both the RIT and the BFO back to their
    // defaults.
    Strip.OnMouseDown(2, 0, 0, 0);
    EXPECT_EQ(RITOffset, 12000);
    EXPECT_FLOAT_EQ(CtlArray[lblBFOIndex].Value, CtlArray[lblBFOIndex].Default);
    CurDemodMode = 0;
}

TEST_F(ScopeMouse, RightClickOnTheViewPutsTheRITUnderTheCursor) {
    clsSpectrumAnalyser& A = *SpectrumAnalyser;
    ui::PictureBox& Strip = K().picSldScopeTune;
    const double X = 300;
    // Turns the cursor's x into hertz within the span, with ScreenWidth + 1 columns across
    // SpectrumWidth.
    const double D = X * A.SpectrumWidth / (A.ScreenWidth + 1.0);
    const double B = A.HzPerBin() * (A.ScreenWidth - A.StopBin() - 1.0);
    CurDemodMode = 1;  // USB: the half marker widths cancel
    K().picScope.Item(0).OnMouseDown(2, 0, X, 0);
    EXPECT_NEAR(RITOffset, D + B, 1.0);
    CurDemodMode = 0;  // AM
    K().picScope.Item(0).OnMouseDown(2, 0, X, 0);
    // In AM the bins beyond the stop bin play no part, and the strip's left edge counts instead.
    // The tolerance of 1 covers bringing the result to a whole number.
    EXPECT_NEAR(RITOffset, Strip.ScaleLeft() + D, 1.0);
}

TEST_F(ScopeMouse, ArrowKeysAskForOneStep) {
    TuneUpRequest = TuneDownRequest = false;
    // Key 37 is the left arrow and 39 the right one. The handler only raises a request, with the
    // step to use, and sets the timer to 5 ms.
    K().picScope.Item(0).OnKeyDown(37, 0);
    EXPECT_TRUE(TuneDownRequest);
    EXPECT_FALSE(TuneUpRequest);
    EXPECT_FLOAT_EQ(TuneRequestStep, static_cast<float>(ReceiverObjects::VFO->TuneStep()));
    EXPECT_EQ(K().tmrTune.Interval(), 5);
    K().picScope.Item(0).OnKeyDown(39, 0);
    EXPECT_TRUE(TuneUpRequest);
    // No events are run between the two presses, so the timer has not yet taken up the first
    // request and both stand.
    EXPECT_TRUE(TuneDownRequest) << "each press is a step of its own";
    TuneUpRequest = TuneDownRequest = false;
}

TEST_F(ScopeMouse, WheelStepFollowsTheHeightOfTheCursor) {
    ScrollWheelEnableOverScope = true;
    // The load's choice from the step list locks the core's step; the padlock's double-click
    // frees it.
    ASSERT_TRUE(ReceiverObjects::VFO->TuneStepLock);
    K().imgTuneStepLock.OnDblClick();
    ui::PictureBox& P = K().picScope.Item(0);
    const double Quarter = P.ScaleTop() + P.ScaleHeight() / 4;
    P.OnMouseMove(0, 0, 500, Quarter);
    EXPECT_EQ(HotReadout, PicScopeIndex);
    // The step is shown in hertz and held by the VFO in tenths, so 300 on the readout is 3000
    // there. The frequency label carries the same step after its colon.
    EXPECT_EQ(CtlArray[PicScopeIndex].ValueText, "300");
    EXPECT_DOUBLE_EQ(ReceiverObjects::VFO->TuneStep(), 3000);
    EXPECT_EQ(K().lblSpectrumFreq.Item(0).Caption(), "7 099 719 : 300");
    // At the very top of the view the step falls to 10 Hz, so a higher cursor gives finer tuning
    // here.
    P.OnMouseMove(0, 0, 500, P.ScaleTop());
    EXPECT_EQ(CtlArray[PicScopeIndex].ValueText, "10");
    ScrollWheelEnableOverScope = false;
}

// ---- Dragging ----

TEST_F(MainWindowLook, DraggingThePowerFrameMovesTheWindow) {
    Open();
    const int Left = Main.Left(), Top = Main.Top();
    // The window moves by the distance from the point pressed: 400 - 100 = 300 across and 250 -
    // 100 = 150 down.
    K().frPower.OnMouseDown(1, 0, 100, 100);
    K().frPower.OnMouseMove(1, 0, 400, 250);
    EXPECT_EQ(Main.Left(), Left + 300);
    EXPECT_EQ(Main.Top(), Top + 150);
    // Stops the test before the next line would call an empty handler.
    ASSERT_TRUE(static_cast<bool>(Main.OnMouseUp));
    Main.OnMouseUp(1, 0, 0, 0);
    EXPECT_FALSE(Dragging);
    // The button is still given as pressed, so it is the ended drag and not the button that keeps
    // the window where it is.
    K().frPower.OnMouseMove(1, 0, 900, 900);
    EXPECT_EQ(Main.Left(), Left + 300) << "no drag after the release";
}

}  // namespace
