// The S-meter, the two sliders that mirror readouts, the statistics switch and "Config".
#include <algorithm>
#include <cmath>
#include <string>

#include "frame/core/Convert.h"
#include "frame/core/Format.h"
#include "frame/core/SharedVars.h"
#include "frame/ShowTitleBar.h"
#include "frame/core/PublicVars.h"
#include "config/frmConfig.h"
#include "mainwindow/frmMain.h"
#include "platform/ui/Pump.h"
#include "spectrum/ReadoutTable.h"

namespace {

// Number of tick shapes on the meter, with indexes 0 to 14. It has to match the elements made for
// shpSMeterTick.
constexpr int Segments = 15;

// 20 log10 of the magnitude; 0 for 0 and for a value that is not finite.
double Decibels(double Level) {
    // The logarithm of 0 is minus infinity, which must not reach the rounding and formatting. A
    // level of 1 also gives 0 dB, so the two look alike on the meter.
    if (!std::isfinite(Level) || Level == 0.0) return 0.0;
    return 20.0 * std::log10(std::fabs(Level));
}

}  // namespace

// One scale step is a doubling, about 6.02 dB, and S9 is 2^9, about 54 dB. K = 10 gives 60.2 - 54,
// printed as "+6"; K = 11 gives "12", without the sign.
std::string frmMain::SMeterScaleText(int K) {
    if (K <= 9) return Str(K);
    return (K == 10 ? "+" : "") + Str(CLng(20.0 * std::log10(std::pow(2.0, K)) - 54.0).value_or(0));
}

void frmMain::DrawSMeterScale() {
    if (!C) return;
    ui::PictureBox& Strip = C->picSmeter.Item(2);
    Strip.SetVisible(true);
    Strip.SetForeColor(0xFFFFFF);
    Strip.SetBackColor(0);
    Strip.SetFontSize(7);
    Strip.SetDrawMode(13);
    Strip.Cls();
    Strip.SetToolTipText("Meter Backoff=" + Format(Decibels(NoiseFloor), "#0.00 dB"));
    const double W = Strip.ScaleWidth() / Segments;
    const double H = std::fabs(Strip.ScaleHeight()) * 3.0 / 7.0;
    // Each left edge is rounded by itself, so errors do not add up: at a scale width of 1000, W is
    // 66.67 and tick 14 starts at 933.
    for (int I = 0; I < Segments; ++I)
        C->shpSMeterTick.Item(I).Move(std::floor(I * W + 0.5), 10, W, H);
    // The scale: S1 to S9, then decibels over S9 in steps of 6.
    Strip.SetAutoRedraw(true);
    // Slots have a whole width, 67 in the same example. A text 20 wide for K = 3 starts at 134 +
    // 23.5 = 157.5, centred in its slot.
    const double Slot = std::floor(Strip.ScaleWidth() / Segments + 0.5);
    for (int K = 1; K <= Segments + 2; ++K) {
        const std::string Text = SMeterScaleText(K);
        Strip.SetCurrentX((K - 1) * Slot + (Slot - Strip.TextWidth(Text)) / 2);
        Strip.SetCurrentY(Strip.ScaleHeight() / 3);
        Strip.Print(Text, false);
    }
    Strip.SetAutoRedraw(false);
    Strip.Refresh();
    // A level of 0 hides the ticks and resets LastSMeterLevel. It needs a variable because
    // UpdateSMeter takes a non-const reference.
    float Zero = 0.0f;
    UpdateSMeter(Zero);
}

void frmMain::UpdateSMeter(float& Level) {
    // Stored before the early return, so the last level stays current even while the window is
    // minimised.
    LastSMeterLevel = std::isfinite(Level) ? Level : 0.0f;
    if (!C || WindowState() == ui::vbMinimized || SMeterBusy) return;
    // Keeps a call that arrives during the updates below from starting a second one.
    SMeterBusy = true;
    const double Db = Decibels(LastSMeterLevel);
    // Whole steps of 6 dB: a level of 1000 is 60 dB, Step 10, shown as S11 with ticks 0 to 10 lit.
    // At 120 dB the tip says S21, but the clamp stops at tick 14.
    const int32_t Step = CLng(Db).value_or(0) / 6;
    const std::string Tip = "Meter Backoff=" + Format(Decibels(NoiseFloor), "#0.0dB") + " : S" + Str(Step + 1) + " " +
                            Format(Db, "#0.0dB");
    C->picSmeter.Item(1).SetToolTipText(Tip);
    C->picSmeter.Item(2).SetToolTipText(Tip);
    const int32_t Shown = std::clamp(Step, 0, Segments - 1);
    for (int I = 0; I < Segments; ++I) C->shpSMeterTick.Item(I).SetVisible(Step > 0 && I <= Shown);
    SMeterBusy = false;
}

// Needs the controls to exist, since C is dereferenced untested. The hooks capture this, so they
// must not be called once the window is gone.
void frmMain::WireMeterAndSliders() {
    frmMainControls& K = *C;
    K.cmdConfig.OnClick = [this] {
        if (ConfigOpen) return;
        frmConfig& Config = frmConfig::Instance();
        // Passes a plain pointer; SoundObject keeps ownership.
        Config.SoundCard = SoundObject.get();
        Config.Show(false, this);
        ui::DoEvents();
    };
    frmConfig::MainHooks.SetMainCaption = [this](const std::string& Text) { SetCaption(Text); };
    frmConfig::MainHooks.MainHandlersRunning = [this] { return HandlersRunning(); };
    frmConfig::MainHooks.TuningCoreReplaced = [this] {
        ArmResetTimer();
        if (StatsTimer) StatsTimer->ShowModelControls();  // the new model's boxes, before any start
    };
    frmConfig::MainHooks.RecolourMain = [this] {
        SetBackColor(static_cast<uint32_t>(PublicVars::SDRColourSchemes.Background));
        ReColour();
        DarkenControls();
        UnFocusFrames();
    };
    frmConfig::MainHooks.RestyleMain = [this] {
        if (!C) return;
        // "Title Bar Off" holds while receiving; with the switch off the title bar stays.
        TitleBarHidden = FormCaptionOffOnPwrOn && ReceiverRunning;
        ShowTitleBar(*this, !TitleBarHidden);
        frmConfig::MainHooks.RecolourMain();
        // Applies the selected size again after the title bar has changed, by running its click
        // handler with the index.
        for (const int I : C->optDisplaySize.Indexes()) {
            if (!C->optDisplaySize.Item(I).Value()) continue;
            int16_t Size = static_cast<int16_t>(I);
            optDisplaySize_Click(Size);
            break;
        }
    };
}
