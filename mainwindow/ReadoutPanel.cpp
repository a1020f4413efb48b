/*
 * Ties the main window's sliders, dials and readout labels to the shared CtlArray table and gives
 * its entries their starting limits, steps and formats. A slider or dial that changes writes its
 * value to the table and moves its twin, and busy flags stop the echo. InstallControls hands
 * callbacks to MouseOverS and BFOReadout so that code outside the panel can move these controls.
 * Fill loads the entries and runs many of their handlers, in an order that some entries depend on.
 * The destructor takes back the callbacks and label pointers, because the table outlives the
 * panel.
 */
#include "mainwindow/ReadoutPanel.h"

#include <cmath>
#include <cstdlib>

#include "frame/core/Convert.h"
#include "frame/core/Format.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "hardware/BFOReadout.h"
#include "mainwindow/ReceiveTables.h"
#include "platform/ui/Pump.h"
#include "spectrum/MouseOverS.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/clsSpectrumAnalyser.h"
#include "spectrum/modWheelMouse.h"

namespace ReadoutPanel {
namespace {

// A number CLng cannot convert becomes 0, so a bad limit or value does not stop the load.
int32_t Round(double Value) { return CLng(Value).value_or(0); }

// One row of settings, in the order of the brace lists in Fill. The maximum comes before the
// minimum: {100, -100, 0, ...} runs from -100 to 100 and starts at 0.
struct Limits {
    float Max, Min, Default;
    float Fine, Step, Coarse;
    const char* Format;
    bool ShowCaption;
};

// Fills the fields of one entry; Value = Default unless KeepValue.
CtlArrayEntry& Set(int Index, const Limits& L, ui::Label* Control, bool KeepValue = false) {
    // Index is not checked here, so it must name an existing slot.
    CtlArrayEntry& E = CtlArray[static_cast<size_t>(Index)];
    E.Max = L.Max;
    E.Min = L.Min;
    E.Default = L.Default;
    if (!KeepValue) E.Value = L.Default;
    E.FineStep = L.Fine;
    E.Step = L.Step;
    E.CoarseStep = L.Coarse;
    E.Format = L.Format;
    E.ShowCaption = L.ShowCaption;
    // A null Control leaves the entry's present label pointer as it is; it does not clear it.
    if (Control) E.Control = Control;
    // The handler is only stored. Fill runs it separately, once the limits and value are in place.
    E.Handler = MouseOverS::HandlerFor(Index);
    return E;
}

// Without an analyser the entry keeps the colours it already has.
void Colours(int Index) {
    if (!SpectrumAnalyser) return;
    CtlArray[static_cast<size_t>(Index)].NormalColour = SpectrumAnalyser->ControlColourNormal;
    CtlArray[static_cast<size_t>(Index)].FocusColour = SpectrumAnalyser->ControlColourFocused;
}

void CaptionFormatted(int Index) {
    const CtlArrayEntry& E = CtlArray[static_cast<size_t>(Index)];
    if (E.Control) E.Control->SetCaption(Format(E.Value, E.Format));
}

// Writes the number without the entry's Format, unlike CaptionFormatted.
void CaptionPlain(int Index) {
    const CtlArrayEntry& E = CtlArray[static_cast<size_t>(Index)];
    if (E.Control) E.Control->SetCaption(Str(E.Value));
}

void RunHandler(int Index) {
    // Calls a copy, so the function stays alive even if it replaces or clears the entry's own
    // Handler while running.
    const std::function<void()> H = CtlArray[static_cast<size_t>(Index)].Handler;
    if (H) H();
}

void Log(const char* Text) { LoadTrace(Text); }

}  // namespace

// The prefix is joined on without a separator, which is why the texts passed from Fill begin with
// a colon.
void LoadTrace(std::string_view Text) { frmLog::AddLog(std::string("frmMain.frm:frmMain:Form_Load") + std::string(Text)); }

// The handlers capture this, so the panel must stay at one address while its controls can fire.
Panel::Panel(Placement P) : Place(std::move(P)) {
    sldOutVolume.OnChange = [this] { sldOutVolume_Change(); };
    sldOutVolume.OnMouseDown = [this](int Button, int, double, double) {
        // The right button returns the output level to its default.
        if (Button != 2) return;
        sldOutVolume.SetValue(Round(CtlArray[lblOutVolIndex].Default));
        // Called outright, so the table, dial and dB readout follow even if SetValue raises no
        // change.
        sldOutVolume_Change();
    };
    sldOutVolume.OnMouseMove = [this](int, int, double, double) { sldOutVolume.SetFocus(); };
    sldNB.OnChange = [this] { sldNB_Change(); };
    dialOutVol.OnChange = [this] {
        // The slider follows the dial; the slider's own move comes back here and stops.
        if (DialOutVolBusy) return;
        DialOutVolBusy = true;
        CtlArray[lblOutVolIndex].Value = static_cast<float>(dialOutVol.Value());
        sldOutVolume.SetValue(dialOutVol.Value());
        DialOutVolBusy = false;
    };
    // The dial works out no level of its own; it moves the slider and leaves that to sldNB_Change.
    dialNB.OnChange = [this] {
        // While the readout's own routine moves both, the dial does not move the slider back.
        if (!CtlArray[lblNBIndex].Busy) sldNB.SetValue(dialNB.Value());
    };
}

// Puts every control into the one parent, whatever placement name is asked for. Parent is held by
// reference and must still exist whenever Place is called.
Panel::Panel(ui::Container& Parent) : Panel([&Parent](std::string_view) -> ui::Container& { return Parent; }) {}

Panel::~Panel() {
    HotReadout = 0;  // its label goes with the panel
    // Only a panel that ran InstallControls clears the shared hooks, so destroying one that never
    // did leaves the hooks of another in place.
    if (Installed) {
        MouseOverS::MainControls = {};
        BFOReadout::SetValue = nullptr;
        BFOReadout::lblBFO_Wheel = nullptr;
    }
    // The labels go with the panel: no entry may keep one.
    for (auto& E : CtlArray) {
        // Each entry is compared with all the labels, not just the one for its own number, so a
        // label stored under a different index is found too. Slot 0 has no label and is skipped.
        for (int I = 1; I < CtlArrayCount; ++I)
            if (E.Control == LabelFor(I)) E.Control = nullptr;
    }
}

// The position in this list is the CtlArray index, so a label must keep its place: LabelFor(9)
// gives lblNB. Label1 fills slots 1, 16 and 25.
ui::Label* Panel::LabelFor(int Index) {
    ui::Label* Labels[CtlArrayCount] = {
        nullptr,          &Label1,           &lblScopeChn1Gain,  &lblScopeChn1Shift, &lblScopeChn2Gain,
        &lblScopeChn2Shift, &lblScopeXWidth, &lblFilterHi,       &lblFilterLo,       &lblNB,
        &lblOutVol,       &lblNotchC,        &lblNotchW,         &lblAGCAttack,      &lblAGCDecay,
        &lblScopeXCentre, &Label1,           &lblIFHi,           &lblIFLo,           &lblSpectrumSmooth,
        &lblBFO,          &lblY1Bright,      &lblY2Bright,       &lblIFShift,        &lblFrameRate,
        &Label1,          &lblLMSMu,         &lblLMSLeakageFactor, &lblLMSFilterTaps, &lblLMSDelayLineLen,
        &lblTinySCRCapPF,
    };
    // An index outside the table gets the same answer as slot 0, null, so callers need a single
    // test.
    if (Index < 0 || Index >= CtlArrayCount) return nullptr;
    return Labels[Index];
}

void Panel::InstallControls(std::function<std::string()> LMSPanelTag) {
    MouseOverS::ReadoutControls C;
    C.MoveDialTuner = [this](int32_t Delta) {
        // The tuning dial turns endlessly: past one end it continues from the other.
        int32_t P = dialtuner.Value() + Delta;
        // The overshoot is dropped, not carried over: with the limits 0 and 100 from Fill, 99 plus
        // 3 makes 102 and lands on 0.
        if (P > dialtuner.Max()) P = dialtuner.Min();
        if (P < dialtuner.Min()) P = dialtuner.Max();
        // The dial's own change handler must know a program move from the user's turn.
        if (P != dialtuner.Value()) DialMovedByWheel = true;
        // The flag above is raised before this move and only when the position differs, so a move
        // to the same place cannot leave it set.
        dialtuner.SetValue(P);
    };
    C.DialNBMax = [this] { return dialNB.Max(); };
    C.SetDialNB = [this](int32_t V) { dialNB.SetValue(V); };
    C.SetSldNB = [this](int32_t V) { sldNB.SetValue(V); };
    C.SetDialOutVol = [this](int32_t V) { dialOutVol.SetValue(V); };
    C.SetSldOutVolume = [this](int32_t V) { sldOutVolume.SetValue(V); };
    C.LMSPanelTag = std::move(LMSPanelTag);
    // The hooks are replaced as a whole, so the panel that installs last owns them.
    MouseOverS::MainControls = std::move(C);
    // The oscillators move the BFO readout and apply it.
    BFOReadout::SetValue = [](float Value) { CtlArray[lblBFOIndex].Value = Value; };
    // SetValue only stores the number in the table; this second hook is what acts on it.
    BFOReadout::lblBFO_Wheel = [] { MouseOverS::lblBFO_Wheel(); };
    Installed = true;
}

void Panel::sldOutVolume_Change() {
    if (OutVolumeBusy) return;
    OutVolumeBusy = true;
    // No message pump here: inside the slider's own press a release handled early would leave
    // its page repeat running.
    CtlArray[lblOutVolIndex].Value = static_cast<float>(sldOutVolume.Value());
    // Moving the dial can set this slider again through the dial's own handler; OutVolumeBusy ends
    // that round trip at the top of this routine.
    dialOutVol.SetValue(sldOutVolume.Value());
    MouseOverS::ShowOutputVolumeDb();
    OutVolumeBusy = false;
}

void Panel::sldNB_Change() {
    CtlArrayEntry& E = CtlArray[lblNBIndex];
    // E.Busy means the readout's own routine is moving the controls, LevelBusy that the dial is
    // echoing this routine. In both cases the change is already being dealt with.
    if (LevelBusy || E.Busy) return;
    LevelBusy = true;
    const int32_t V = sldNB.Value();
    E.Value = static_cast<float>(V);
    const double Range = static_cast<double>(sldNB.Max()) - sldNB.Min();
    // With the range 0 to 10000 from Fill, a slider at 5000 gives 5000 / 25000 = 0.2, shown as
    // 20.00, and full travel gives 0.4. An empty range keeps the old NBLevel and avoids a division
    // by zero.
    if (Range != 0.0) NBLevel = static_cast<float>(V / (Range * 2.5));
    lblNB.SetCaption(Format(static_cast<double>(NBLevel) * 100.0, E.Format));
    dialNB.SetValue(V);
    LevelBusy = false;
}

// Keep the order where one entry feeds another: 15 comes before 6, and the notch ranges come
// before 11. Running it again puts most values back to their defaults, but 7 and 8 keep theirs.
void Panel::Fill(const std::function<void()>& BeforeLast) {
    using PublicConstants::IFOffset;
    const auto If = static_cast<float>(IFOffset);
    modWheelMouse::SetCtlArrayLabels(&Label1);

    Log(":Initialising 7Segment Display Tuning");
    Set(1, {0, 0, 0, 0.1f, 1, 10, "", false}, nullptr);

    Log(":Initialising dialtuner");
    // These limits are also the wrap points that MoveDialTuner uses.
    dialtuner.SetMax(100);
    dialtuner.SetMin(0);
    dialtuner.SetNotchesVisible(false);

    Log(":Initialising CtlArray(2)");
    // Entries 2 to 5 get colours and a caption, but their handlers are stored without being run.
    Set(2, {999, 0, 1, 0.01f, 0.1f, 1, "#0.0", true}, &lblScopeChn1Gain);
    Colours(2);
    CaptionFormatted(2);
    Log(":Initialising CtlArray(3)");
    Set(3, {100, -100, 0, 0.1f, 1, 10, "#0", true}, &lblScopeChn1Shift);
    Colours(3);
    CaptionFormatted(3);
    Log(":Initialising CtlArray(4)");
    Set(4, {999, 0, 1, 0.01f, 0.1f, 1, "#0.0", true}, &lblScopeChn2Gain);
    Colours(4);
    CaptionFormatted(4);
    Log(":Initialising CtlArray(5)");
    Set(5, {100, -100, 0, 0.1f, 1, 10, "#0", true}, &lblScopeChn2Shift);
    Colours(5);
    CaptionFormatted(5);

    // The audio-filter edges get their default and value from the selected preset later.
    Log(":Initialising CtlArray(7)");
    // The present default is passed back in and the value is kept, so a preset's filter edge is
    // not overwritten here.
    Set(7, {If, 0, CtlArray[7].Default, 1, 10, 50, "#0", true}, &lblFilterHi, true);
    Log(":Initialising CtlArray(8)");
    Set(8, {1999, 0, CtlArray[8].Default, 1, 10, 50, "#0", true}, &lblFilterLo, true);

    Log(":Initialising CtlArray(9)");
    {
        CtlArrayEntry& E = Set(9, {10000, 0, 0, 1, 10, 50, "#0.00", false}, &lblNB);
        // The handler is taken out for the call below and put back after it, so lblNB_Wheel finds
        // the entry without one.
        const std::function<void()> H = E.Handler;
        E.Handler = nullptr;
        MouseOverS::lblNB_Wheel();  // runs before its reference is stored
        E.Handler = H;
        Log(":Initialising sldNB");
        sldNB.SetMax(Round(E.Max));
        sldNB.SetMin(Round(E.Min));
        sldNB.SetLargeChange(Round(E.Step));
        sldNB.SetSmallChange(Round(E.Step));
        // One tick for each tenth of the range: 10000 / 10 = 1000.
        sldNB.SetTickFrequency(Round((E.Max - E.Min) / 10.0));
        sldNB.Tag = E.Format;
        sldNB.SetValue(Round(-static_cast<double>(E.Value)));
        // Run by hand so that NBLevel and the caption are worked out even if SetValue found
        // nothing to change.
        if (sldNB.OnChange) sldNB.OnChange();
        Log(":Initialising dialNB");
        dialNB.SetMax(Round(E.Max));
        dialNB.SetMin(Round(E.Min));
        dialNB.Tag = E.Format;
        dialNB.SetValue(Round(-static_cast<double>(E.Value)));
        if (dialNB.OnChange) dialNB.OnChange();
    }

    Log(":Initialising ctlArray(10)");
    {
        CtlArrayEntry& E = Set(10, {8000, -10000, 0, 10, 50, 200, "0.0", false}, &lblOutVol);
        // Runs before the dial and slider get their ranges; both are set from the entry's value
        // afterwards.
        RunHandler(10);
        Log(":Initialising dialOutVol");
        dialOutVol.SetMax(8000);
        dialOutVol.SetMin(-10000);
        dialOutVol.SetValue(Round(E.Value));
        Log(":Initialising sldOutVolume");
        sldOutVolume.SetMax(8000);
        sldOutVolume.SetMin(-10000);
        // A tenth of the span again: 18000 / 10 = 1800.
        sldOutVolume.SetTickFrequency((8000 - (-10000)) / 10);
        sldOutVolume.SetLargeChange(Round(E.Step));
        sldOutVolume.SetSmallChange(Round(E.Step));
        sldOutVolume.SetValue(Round(E.Value));
    }

    Log(":Initialising ctlArray(11)");
    // Must come before entry 11, which takes its limits from NotchCentreRanges[1].
    ReceiveTables::InitNotchCentreRanges();
    Set(11, {NotchCentreRanges[1].Max, NotchCentreRanges[1].Min, 1000, 1, 10, 50, "#0", false}, &lblNotchC);
    RunHandler(11);
    // Set does not touch Disabled, so entries 11, 12, 17 and 18 are disabled separately, after
    // their handlers have run with the starting values.
    CtlArray[11].Disabled = true;
    Log(":Initialising ctlArray(12)");
    Set(12, {5000, 0, 100, 1, 10, 50, "#0", false}, &lblNotchW);
    RunHandler(12);
    CtlArray[12].Disabled = true;
    Log(":Initialising ctlArray(13)");
    Set(13, {100, 5, 5, 1, 1, 10, "#0.0", false}, &lblAGCAttack);
    RunHandler(13);
    Log(":Initialising ctlArray(14)");
    Set(14, {200, 10, 5, 1, 10, 50, "#0.0", false}, &lblAGCDecay);
    RunHandler(14);

    Log(":Initialising ctlArray(15)");
    Set(15, {1024, 0, static_cast<float>(1024 / 2), 1, 10, 50, "#,###", false}, &lblScopeXCentre);
    Colours(15);
    Log(":Initialising CtlArray(6)");
    // Takes its maximum and default from entry 15, which must therefore be set first; the value
    // starts at the full 1024.
    Set(6, {CtlArray[15].Max, 10, CtlArray[15].Max, 1, 10, 50, "#,###", false}, &lblScopeXWidth);
    Colours(6);

    Log(":Initialising ctlArray(PicScopeIndex)");
    Set(PicScopeIndex, {0, 0, 0, 0, 0, 0, "", false}, nullptr);

    Log(":Initialising ctlArray(17)");
    Set(17, {6000, 0, 6000, 1, 10, 50, "#0", true}, &lblIFHi);
    RunHandler(17);
    CaptionFormatted(17);
    CtlArray[17].Disabled = true;
    Log(":Initialising ctlArray(18)");
    Set(18, {6000, 0, 0, 1, 10, 50, "#0", true}, &lblIFLo);
    RunHandler(18);
    CaptionFormatted(18);
    CtlArray[18].Disabled = true;

    Log(":Initialising Spectrum Analyser Averaging - ctlArray(lblSpectrumSmoothIndex)");
    {
        // Without an analyser the default is 8.
        const float Default = SpectrumAnalyser ? static_cast<float>(SpectrumAnalyser->DefaultSmoothCount) : 8.0f;
        CtlArrayEntry& E = Set(lblSpectrumSmoothIndex, {24, 1, Default, 1, 1, 4, "#0", true}, &lblSpectrumSmooth);
        if (E.Default < 1) E.Value = 1;
        // The analyser's current count replaces the default, so the handler below runs with the
        // setting in use.
        if (SpectrumAnalyser) E.Value = static_cast<float>(SpectrumAnalyser->SpectrumSmooth());
        Colours(lblSpectrumSmoothIndex);
        RunHandler(lblSpectrumSmoothIndex);
        CaptionFormatted(lblSpectrumSmoothIndex);
    }

    Log(":Initialising Spectrum Analyser FrameRate - ctlArray(lblFrameRateIndex)");
    {
        // At 48000 Hz and 2048 samples a block this is about 23.4, the entry's upper limit. A
        // block size of 0 gives 0 and avoids the division.
        const float BlocksPerSecond =
            PublicConstants::BlockSize > 0
                ? static_cast<float>(PublicConstants::SampleRate) / static_cast<float>(PublicConstants::BlockSize)
                : 0.0f;
        // The steps are negative because the value is a divisor: UpdateScopeDisplay draws on every
        // n-th call, so a lower number means more frequent drawing.
        CtlArrayEntry& E = Set(lblFrameRateIndex, {BlocksPerSecond, 1, 1, -1, -1, -2, "#0", false}, &lblFrameRate);
        if (SpectrumAnalyser) E.Value = static_cast<float>(SpectrumAnalyser->FrameRate());
        Colours(lblFrameRateIndex);
        RunHandler(lblFrameRateIndex);
    }

    Log(":Initialising lblIFShift - ctlArray(lblIFShiftIndex)");
    // If - fabs(-If) comes to 0, so the default is the middle of the range -If to If.
    Set(lblIFShiftIndex, {If, -If, If - std::fabs(-If), 1, 20, 100, "#0", true}, &lblIFShift);
    RunHandler(lblIFShiftIndex);
    CaptionFormatted(lblIFShiftIndex);

    Log(":Initialising lblBFO - ctlArray(lblBFOIndex)");
    // Same range and zero default as the IF shift, but with a normal step of 10 instead of 20.
    Set(lblBFOIndex, {If, -If, If - std::fabs(-If), 1, 10, 100, "#0", true}, &lblBFO);
    RunHandler(lblBFOIndex);
    CaptionFormatted(lblBFOIndex);

    Log(":Initialising lblY1Bright - ctlArray(lblY1BrightIndex)");
    Set(lblY1BrightIndex, {100, 1, 100, 1, 2, 10, "#0", true}, &lblY1Bright);
    Colours(lblY1BrightIndex);
    RunHandler(lblY1BrightIndex);
    CaptionFormatted(lblY1BrightIndex);
    Log(":Initialising lblY2Bright - ctlArray(lblY2BrightIndex)");
    Set(lblY2BrightIndex, {100, 1, 100, 1, 2, 10, "#0", true}, &lblY2Bright);
    Colours(lblY2BrightIndex);
    RunHandler(lblY2BrightIndex);
    CaptionFormatted(lblY2BrightIndex);

    Log(":Initialising picSldScopeTune - ctlArray(picSldScopeTuneIndex)");
    {
        const auto Fs = static_cast<float>(PublicConstants::SampleRate);
        // The default is the middle of the band, 24000 at 48000 Hz.
        Set(picSldScopeTuneIndex, {Fs, 0, (Fs - 0) / 2 + 0, 1, 10, 100, "#0", false}, nullptr);
        Colours(picSldScopeTuneIndex);
        RunHandler(picSldScopeTuneIndex);
    }

    // The LMS readouts hold the step size and leakage scaled by 100000.
    Set(26, {100000, 1, 0.02f * 100000, 1, 10, 100, "0.00000", false}, &lblLMSMu);
    Colours(26);
    RunHandler(26);
    // The default 0.9999 is held as 99990, and 0.02 in entry 26 as 2000. No caption is written
    // here for either, since printing the value directly would show the scaled number.
    Set(27, {100000, 1, 0.9999f * 100000, 1, 10, 100, "0.00000", false}, &lblLMSLeakageFactor);
    Colours(27);
    RunHandler(27);
    Set(28, {512, 17, 49, 1, 2, 5, "#0", true}, &lblLMSFilterTaps);
    Colours(28);
    // For entries 28 to 30 the caption is written before the handler runs, so a text the handler
    // sets stays. Where CaptionFormatted follows RunHandler, the caption written here has the last
    // word.
    CaptionPlain(28);
    RunHandler(28);
    Set(29, {511, 0, 128, 1, 2, 5, "#0", true}, &lblLMSDelayLineLen);
    Colours(29);
    CaptionPlain(29);
    RunHandler(29);
    // The caller's hook is optional and runs before this pass sets up entry 30.
    if (BeforeLast) BeforeLast();
    // The middle of 0 to 255 is 127.5, floored to 127. RestoreSettings clamps the stored
    // capacitance to this entry's limits, so they must be set before it runs.
    Set(30, {255, 0, std::floor((255.0f - 0) / 2 + 0), 1, 1, 5, "#0", true}, &lblTinySCRCapPF);
    Colours(30);
    lblTinySCRCapPF.SetToolTipText("Preselector Capacitance");
    CaptionPlain(30);
    RunHandler(30);
}

}  // namespace ReadoutPanel
