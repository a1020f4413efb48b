/*
 * Builds, runs and takes down the receiver's main window. Form_Load creates the controls in C,
 * wires their handlers, sets up analyser, sound and receiver objects, restores stored values and
 * ends by installing the hooks through which other modules call back. While receiving, played
 * blocks arrive at SoundCard_DataOut, which arms the display timer and tmrPerfStats, and the
 * latter runs StatisticsTimer outside the block processing. Many calls here pump messages, so
 * handlers can nest: HandlerDepth and the busy flags record that, and Form_QueryUnload puts off a
 * close until they clear. Form_Unload stops the sound, saves, removes the hooks and then releases
 * objects, users before what they use; C is null before the load and after the unload.
 */
#include "mainwindow/frmMain.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "config/frmConfig.h"
#include "controls/FilterRebuild.h"
#include "controls/FrequencyDisplay.h"
#include "controls/FrequencyKeypad.h"
#include "controls/HardwarePanels.h"
#include "controls/KeyboardShortcuts.h"
#include "controls/PresetsPanel.h"
#include "controls/ReceiverControls.h"
#include "controls/frmPresetDesc.h"
#include "controls/modBandPlan.h"
#include "cy27ee16/clsCY27EE16.h"
#include "dsp/Orvik.h"
#include "dsp/modLMS.h"
#include "frame/FiltersChanged.h"
#include "frame/ProcessingObjects.h"
#include "frame/ShowTitleBar.h"
#include "frame/core/Convert.h"
#include "frame/core/Format.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "frame/frmSupervisor.h"
#include "frame/modIsProcessRunning.h"
#include "hardware/BFOReadout.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/ShaftEncoder.h"
#include "hardware/UiResetTimer.h"
#include "hardware/clsTinySCR.h"
#include "hardware/modEncoder.h"
#include "hardware/modRigList.h"
#include "hardware/modSetupRX.h"
#include "mainwindow/PowerPriority.h"
#include "mainwindow/ReadoutPanel.h"
#include "mainwindow/ReceiveSetup.h"
#include "mainwindow/ReceiveTables.h"
#include "platform/process/AppPaths.h"
#include "platform/process/Process.h"
#include "platform/serial/MSComm.h"
#include "platform/settings/Settings.h"
#include "platform/sound/BuiltinDevices.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Pump.h"
#include "receive/OrvikDX8.h"
#include "receive/ReceiveChain.h"
#include "receive/ReceiveWork.h"
#include "receive/frmDX8Events.h"
#include "recorder/clsWavFile.h"
#include "spectrum/MouseOverS.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/TuningNow.h"
#include "spectrum/clsSpectrumAnalyser.h"
#include "spectrum/frmUpDateScopeDisplay.h"
#include "spectrum/modWheelMouse.h"

namespace {

// Indexes into the optPwr button array, used both to address a button and as the case labels in
// optPwr_Click.
constexpr int PowerOn = 0, PowerOff = 1, PowerClose = 2;

// The first line of the box when sound will not start: a file device is no sound card.
std::string SoundStartFailedTitle(const std::string& DeviceId) {
    if (DeviceId == plat::FileDeviceId) return "Unable to read the capture file";
    if (DeviceId == plat::WavDeviceId) return "Unable to write the playback file";
    return "Unable to start the sound card";
}
// Interval for the scope display while nothing is received, set at the end of the load and again
// after "Off". While blocks are being played, SoundCard_DataOut arms the same timer with 1
// instead.
constexpr int DisplayTimerMs = 50;
constexpr int PerfStatsDelayMs = 10;
// Pause before Form_QueryUnload tries a refused close again. Waiting on a timer returns control to
// the message loop, so the handlers that blocked the close can finish.
constexpr int UnloadRetryMs = 10;
constexpr int32_t ResetTimeoutMs = 10000;
// These colours hold blue in the high byte and red in the low byte, the order StatisticsTimer uses
// for its Red of 0x0000FF. So 0x00C000 is a green, 0x0000C0 a dark red and 0xFFFF00 cyan, not
// yellow.
constexpr uint32_t ScopeTuneColour = 0x003F00;
constexpr uint32_t ScopeTuneMarkerColour = 0xC0C0C0;
constexpr uint32_t ScopeTuneLineColour = 0x00C000;
constexpr uint32_t OnColourRunning = 0x00C000, OffColourRunning = 0x0000FF;
constexpr uint32_t OnColourStopped = 0x00FF00, OffColourStopped = 0x0000C0;
constexpr uint32_t SubBandCaptionColour = 0x0000C0, PresetCaptionColour = 0xC0C000;
constexpr uint32_t DisplaySizeColour = 0xC0C000, DisplaySizeChosenColour = 0xFFFF00;
constexpr const char* LoadPrefix = "frmMain.frm:frmMain:Form_Load";

using ReadoutPanel::LoadTrace;

// CLng returns an optional, and a value it cannot convert becomes 0 here instead of stopping the
// caller.
int32_t Round(double Value) { return CLng(Value).value_or(0); }

int CheckValue(bool On) { return On ? ui::CheckBox::vbChecked : ui::CheckBox::vbUnchecked; }
bool Ticked(const ui::CheckBox& Box) { return Box.Value() == ui::CheckBox::vbChecked; }

// Settings are read as text, with the default passed as text too. Callers convert the result with
// ToLong or ToBool and keep their present value when the conversion gives nothing.
std::string Get(const char* Key, const std::string& Default) {
    return plat::GetSetting(frmMain::SettingsApp, frmMain::SettingsSection, Key, Default);
}

// Pairs a settings key with the member of the colour record it fills, so that RestoreColours can
// handle the colours in one loop. A new colour needs one more row in the table below.
struct ColourKey {
    const char* Key;
    int32_t PublicVars::SDRColourSchemesRecord::*Field;
};

// In the order the load reads them.
constexpr ColourKey ColourKeys[] = {
    {"SDRBackgroundColour", &PublicVars::SDRColourSchemesRecord::Background},
    {"SDRLabelColour", &PublicVars::SDRColourSchemesRecord::Label},
    {"SDRTuningColour", &PublicVars::SDRColourSchemesRecord::Tuning},
    {"SDRFrameNormalColour", &PublicVars::SDRColourSchemesRecord::FrameNormal},
    {"SDRFrameFocusColour", &PublicVars::SDRColourSchemesRecord::FrameFocus},
    {"ScrollableLabelNormalColour", &PublicVars::SDRColourSchemesRecord::ScrollableLabelNormal},
    {"ScrollableLabelFocusColour", &PublicVars::SDRColourSchemesRecord::ScrollableLabelFocus},
};

// The shutdown's steps, traced so the order can be followed in the log.
void UnloadTrace(const std::string& Text) { frmLog::AddLog("frmMain.Form_Unload:" + Text); }

// Gives a borrowed pointer that can be null: Form_Unload resets the VFO, and code here tests for
// null before use. Ask again after anything that pumps messages or sets up the receiver instead of
// keeping the pointer.
clsVFO* TuningCore() { return ReceiverObjects::VFO.get(); }

// The current model's row with its per-user overrides; null before the table is built.
std::optional<RxDefinition> CurrentModel() {
    // Looks the row up by modSetupRX::CurrentModelNo, the model actually set up, not by the stored
    // SDRModelNo. The merged row is returned by value, so changing it leaves the table as it was.
    const RxDefinition* Row = RXDefinitions::Model(modSetupRX::CurrentModelNo);
    if (!Row) return std::nullopt;
    return RXDefinitions::Effective(*Row);
}

}  // namespace

// Creates no controls: these come with Form_Load. That is why methods that can run outside the
// loaded state test C first.
frmMain::frmMain() : ui::Form("frmMain") {}

frmMain::~frmMain() = default;

// Never destroyed: the window's unload is where the program stores and releases; no
// destructor may do either after the other layers have gone.
frmMain& frmMain::Instance() {
    static auto* Main = new frmMain;
    return *Main;
}

// Works in stages that depend on one another: controls before wiring, the recorder before the
// sound card, the receiver before the tables and buttons that ask the tuning core, stored settings
// before the controls that show them, and hooks before the first start of the sound. Several
// stages pump messages, so other handlers can run between two lines. Move a step only after
// checking which objects its handlers reach.
void frmMain::Form_Load() {
    LoadTrace(":Start");
    // A nested load (from a pump below) must not touch what the running one set up: the
    // chain holds the work arrays it would resize.
    if (LoadRunning) return;
    // LoadRunning turns away a nested load and makes HandlersRunning true, which holds off a
    // close. FormLoading is the shared flag that the presets panel asks through its Loading
    // callback. Both have to be cleared on each way out past this point.
    LoadRunning = true;
    FormLoading = true;
    // Boxes posted meanwhile (absent hardware, what a retune came to) show once the window is
    // whole.
    const ui::NoticeHold LoadHold;

    C = std::make_unique<frmMainControls>(*this);
    // From the first retune of the set-up on, what the tuning came to is told by the window.
    clsVFO::TellUser = clsVFO::ShowOutcome;
    // A box speaks of the tuning as it now stands: the digits behind it show that, not the
    // last tick's.
    ui::SetBeforePostedBoxes([this] { ShowTuning(); });
    SerialControl = std::make_unique<MSComm>();
    // Works on C's tmrRxReset, so it is made after C, and Form_Unload releases it before C. It
    // must also exist before WireControls, which hands it to HardwarePanels by dereferencing it.
    ResetTimer = std::make_unique<UiResetTimer>(C->tmrRxReset);
    // A borrowed pointer for the receiver set-up, cleared again in Form_Unload just before
    // SerialControl is released.
    modSetupRX::MSComm1 = SerialControl.get();
    ReceiveWork::Allocate();
    SetCaption("OrvikSDR");
    SetBorderStyle(ui::BorderStyle::Sizable);

    LoadTrace(":Resizing");
    for (ui::Line* L : {&C->linExtended, &C->linNormal, &C->linCompact}) L->SetVisible(false);
    // Width() - ScaleWidth() is what the window frame adds around the client area, so adding it
    // makes the client area, not the outer window, ClientWidth wide. The height is found the same
    // way and ends at linNormal, one of the guide lines hidden just above.
    Move(Left(), Top(), frmMainControls::ClientWidth + (Width() - ScaleWidth()), Height() - ScaleHeight() + C->linNormal.Y1());

    C->lblStatsVal.Item(6).SetVisible(false);
    C->lblStats.Item(0).SetVisible(false);
    modWheelMouse::SetCtlArrayLabels(&C->Readouts.Label1);

    LoadTrace(":Restoring SDR Colour Settings from Registry");
    RestoreColours();

    LoadTrace(":Creating SpectrumAnalyser Object");
    Analyser = std::make_unique<clsSpectrumAnalyser>();
    // Other modules reach the analyser through this borrowed pointer. Form_Unload sets it to null
    // before releasing the object, and the hooks test it for that reason.
    SpectrumAnalyser = Analyser.get();
    C->chkSpectrumAnalyser.SetValue(CheckValue(Analyser->Active));

    // Wired before the stored values are put on the controls, because later steps rely on the
    // handlers: the automatic start, for example, does no more than select the "On" button.
    // SerialControl and ResetTimer must exist by now, as they are passed on by reference.
    WireControls();

    LoadTrace(":Making frmMain Visible");
    Show();
    C->picScope.Item(0).SetBackColor(0);
    C->picScope.Item(1).SetBackColor(0);
    SetBackColor(static_cast<uint32_t>(PublicVars::SDRColourSchemes.Background));

    LoadTrace(":Setting Colour Scheme");
    ReColour();
    // Lets the window paint before the longer set-up steps. Messages handled here may include a
    // second load, which LoadRunning turns away, or a close, which Form_QueryUnload postpones.
    ui::DoEvents();

    LoadTrace(":Creating Wavfile Object");
    // Has to exist before CreateSoundCard, which copies the raw pointer into BlockHandling.
    WavFile = std::make_unique<clsWavFile>();
    WavFile->Name = "WavFile";
    WavFile->SamplingRate = PublicConstants::SampleRate;
    SaveRecordingsPath = plat::DataDir().string();
    WavFile->LastDirectory = SaveRecordingsPath;
    WireRecorder();

    // Measured before the first layout, because optDisplaySize_Click adds both values to the
    // client size. The border is one side's share of the extra width: 120 units of difference
    // between outer and client width give 60.
    TitleBarHeight = Height() - ScaleHeight();
    WindowBorderWidth = Round((Width() - ScaleWidth()) / 2.0);
    C->lblVer.SetCaption(Str(frmSupervisor::AppMajor) + "." + Str(frmSupervisor::AppMinor) + "." +
                         Str(frmSupervisor::AppRevision));
    // The layout handler takes its index by reference, hence the named variable. The load works
    // with the tallest layout; the size held in DisplayMode after the settings are restored is
    // applied near the end.
    int16_t Full = 3;
    optDisplaySize_Click(Full);

    LoadTrace(":Positioning Presets");
    {
        frmMainControls& K = *C;
        // The sub-band combo box, its list and its label are given the same place, font and
        // colours, so one can be shown instead of another without the panel appearing to move.
        K.cboSubBandSelect.SetTop(K.cboBandSelect.Top());
        K.lstSubBandSelect.Move(K.cboSubBandSelect.Left(), K.cboBandSelect.Top(), K.cboSubBandSelect.Width(),
                                K.cboSubBandSelect.Height());
        K.lstSubBandSelect.SetFontName(K.cboSubBandSelect.FontName());
        K.lstSubBandSelect.SetForeColor(K.cboSubBandSelect.ForeColor());
        K.lstSubBandSelect.SetBackColor(K.cboSubBandSelect.BackColor());
        K.lstSubBandSelect.SetEnabled(false);
        K.lstSubBandSelect.SetVisible(false);
        K.lblSubBand.Move(K.cboSubBandSelect.Left(), K.cboSubBandSelect.Top(), K.cboSubBandSelect.Width(),
                          K.cboSubBandSelect.Height());
        K.lblSubBand.SetFontName(K.cboSubBandSelect.FontName());
        K.lblSubBand.SetForeColor(K.cboSubBandSelect.ForeColor());
        K.lblSubBand.SetBackColor(K.cboSubBandSelect.BackColor());
        K.lblSubBand.SetAutoSize(true);
    }
    // Shows the kernel's id of the thread running this window, the number that Linux tools such as
    // top list for a thread. It differs from the pthread handle, hence the direct system call.
    C->lblStatsVal.Item(9).SetCaption(Str(static_cast<int64_t>(::syscall(SYS_gettid))));

    LoadTrace(":Initialising MouseOverS");
    MouseOverS::InitEncoderHistory();
    // The tag is asked for when it is needed, so the callback has to cope with C being gone and
    // answers with empty text then.
    C->Readouts.InstallControls([this] { return C ? C->frLMSAdjust.Tag : std::string(); });
    C->Readouts.Fill([] { ReceiverObjects::TinySCR = std::make_unique<clsTinySCR>(); });

    LoadTrace(":Initialising cboBandSelect");
    C->cboBandSelect.Clear();
    for (const BandPlan& Plan : modBandPlan::BandPlans) C->cboBandSelect.AddItem(Plan.Caption);
    PositionPresetButtons();

    LoadTrace(":New OrvikDX8");
    CreateSoundCard();
    LoadTrace(":Loading frmDX8Events");
    DX8Events = std::make_unique<frmDX8Events>();
    DX8Events->Form_Load();
    LoadTrace(":New clsFFTReal");
    LoadTrace(":Initialising FFTReal");
    if (ReceiveWork::AutoNotchFFT) {
        ReceiveWork::AutoNotchFFT->Points = PublicConstants::SegmentSize;
        ReceiveWork::AutoNotchFFT->FFTInit(ReceiveWork::AutoNotchFFT->Points);
    }

    LoadTrace(" : Initialising Interface Objects");
    // Text that ToBool cannot read yields no value, and the flag then keeps what it had.
    if (auto V = ToBool(Get("EnableShaftEncoder", BoolText(false)))) EnableShaftEncoder = *V;
    InitialiseRX();
    // The tuning core exists only after InitialiseRX, so the side of the oscillator is taken over
    // here and not earlier.
    if (TuningCore()) HiSideLoFlag = TuningCore()->HiSideLo;

    LoadTrace(":Initialising sldAGCAttack");
    // A tick and a large step are a tenth of the slider's range, a small step half of that. A
    // range of 0 to 1000 would give 100, 100 and 50. Setting the values after the steps leaves
    // attack at 100 and decay at 40.
    for (ui::Slider* S : {&C->sldAGCAttack, &C->sldAGCDecay}) {
        const int32_t Ticks = Round((S->Max() - S->Min()) / 10.0);
        S->SetTickFrequency(Ticks);
        S->SetLargeChange(Ticks);
        S->SetSmallChange(Round(Ticks / 2.0));
        if (S == &C->sldAGCAttack) {
            S->SetValue(100);
            LoadTrace(":Initialising sldAGCDecay");
        } else {
            S->SetValue(40);
        }
    }

    LoadTrace(":Initialising SpectrumAnalyser");
    SetUpAnalyser();
    C->lblSpectrumFreq.Item(0).SetFontName(C->lblSpectrumFreq.Item(1).FontName());
    {
        ui::Label& To = C->lblSpectrumFreq.Item(1);
        C->lblSpectrumFreq.Item(0).Move(To.Left(), To.Top(), To.Width(), To.Height());
    }

    // These loops write trace lines and nothing else; the single call after each of them fills the
    // tables.
    for (int I = 0; I <= 4; ++I) LoadTrace(":Initialising Variable Filter Default Values (" + Str(I) + ")");
    FilterRebuild::InitFilterTables();
    for (int I = 1; I <= 3; ++I) LoadTrace(":Initialising Variable AGC Default Values (" + Str(I) + ")");
    ReceiveTables::InitAGCPresets();
    // AGC "Fast", switched off, until a stored state chooses.
    ReceiverControls::optAGC_Click(1);
    C->chkAGC.SetValue(ui::CheckBox::vbUnchecked);
    // IF filter off, tracking the audio filter once switched on.
    IFFilterOn = false;
    CurIFFilterMode = 2;
    C->optIFFilter.Item(2).SetValue(true);
    C->chkIFFilter.SetValue(ui::CheckBox::vbUnchecked);
    LoadTrace(":Initialising Variable IF Filter Default Values (0)");
    LoadTrace(":Initialising NotchFilter Default Values");
    ReceiveTables::InitNotchValues();
    // Mode "&AM" with the 5 kHz filter until a band plan's state chooses another.
    ReceiverControls::optMode_Click(0);
    ReceiverControls::optFilter_Click(0);
    modLMS::InitLMS();
    if (clsNoiseBlanker* NB = ProcessingObjects::NoiseBlanker.get()) {
        // The strength's button moves the threshold; the stored threshold is put back after.
        const float Threshold = NB->Threshold();
        if (C->optNBlanker.Exists(NB->BlankingOpt)) C->optNBlanker.Item(NB->BlankingOpt).SetValue(true);
        // The slider holds the threshold negated and in whole steps: a threshold of 12.4 puts it
        // at -12. Writing the saved value back on the next line keeps the fraction that the slider
        // cannot show.
        C->sldNBlanker.SetValue(Round(-static_cast<double>(Threshold)));
        NB->Threshold(Threshold);
        C->chkNBlanker.SetValue(CheckValue(NB->Active));
        if (NB->BlankerAlgorithm == 0) C->frNoiseBlanker.SetCaption("NB(a)");
        if (NB->BlankerAlgorithm == 1) C->frNoiseBlanker.SetCaption("NB(b)");
    }
    C->optNR.Item(0).SetValue(true);

    LoadTrace(":Restoring SDR Settings");
    // From here the variables hold the stored state. The boxes after it are set once more because
    // their earlier values came from the defaults; the mute box, notch and IF filter controls
    // follow further down.
    RestoreSettings();
    C->chkSpectrumAnalyser.SetValue(CheckValue(Analyser->Active));
    C->chkPerfStatsOn.SetValue(CheckValue(PerfStatsOn));
    C->chkFlipIQ.SetValue(CheckValue(FlipIQ));

    LoadTrace(":Initialising SoundCard Object");
    {
        // The stream format must be in place before the "On" button can start the sound at the end
        // of the load. Samples per event equals the block size used by the receive chain, and the
        // 1:1 ratio keeps input and output buffers alike.
        OrvikDX8& S = *SoundObject;
        S.LetFSampling(PublicConstants::SampleRate);
        S.LetNoChannelsIn(2);
        S.LetNoChannelsOut(2);
        S.LetNoBlocksInBuffer(4);
        S.LetSamplesPerEvent(PublicConstants::BlockSize);
        S.LetBitsPerSample(PublicConstants::SampleBits);
        S.LetInp2OutpBufferRatio(1);
    }
    C->chkMute.SetValue(CheckValue(MuteAf));
    // Called directly so that the mute state takes effect even if the box already had this value
    // and setting it changed nothing. chkNoiseReducer is treated the same way near the end.
    if (C->chkMute.OnClick) C->chkMute.OnClick();
    // "Low Side LO" shows the LO side the model set up; its handler keeps that side.
    C->chkTuneLo.SetValue(ui::CheckBox::vbUnchecked);
    // The box has the opposite sense to the flag: ticked means HiSideLo is false.
    if (TuningCore() && !TuningCore()->HiSideLo) {
        C->chkTuneLo.SetValue(ui::CheckBox::vbChecked);
        FrequencyDisplay::chkTuneLo_Click();
    }

    LoadTrace(":Set OutputLevel Attenuator to PublicVars.OutputAttenuation");
    // The usual way to restore a readout in this load: put the number into its CtlArray entry,
    // then call its wheel handler, which takes the value from there and carries it out. Setting
    // the entry alone would leave the program unchanged.
    CtlArray[lblOutVolIndex].Value = PublicVars::OutputAttenuation;
    MouseOverS::lblOutVol_Wheel();

    LoadTrace(":Select Band in use last time");
    // Read before the band is chosen, because choosing it can apply the active preset and retune.
    // KeepTuningNearActivePreset compares this saved frequency with the result.
    const int32_t StoredTuned = TuningCore() ? TuningCore()->TunedFrequency() : 0;
    if (C->cboBandSelect.ListCount() > 0) {
        // The index comes from the settings and may not fit the present list of band plans; one
        // outside it falls back to the first entry.
        const bool Valid = CurrentMainBandIndex >= 0 && CurrentMainBandIndex < C->cboBandSelect.ListCount();
        C->cboBandSelect.SetListIndex(Valid ? CurrentMainBandIndex : 0);
    }
    KeepTuningNearActivePreset(StoredTuned);

    C->chkNotchOn.SetValue(CheckValue(NotchActive));
    C->chkNotchType.SetValue(CheckValue(NotchType != 0));
    if (C->optNotch.Exists(NotchMode)) C->optNotch.Item(NotchMode).SetValue(true);
    if (C->optIFFilter.Exists(CurIFFilterMode)) C->optIFFilter.Item(CurIFFilterMode).SetValue(true);
    C->chkIFFilter.SetValue(CheckValue(IFFilterOn));
    // The table has 3 filter modes by 9 demodulation modes. Both indexes can come from stored
    // settings, so they are checked before the cell is read, and values outside leave the two
    // edges as they are.
    if (CurIFFilterMode >= 0 && CurIFFilterMode < 3 && CurDemodMode >= 0 && CurDemodMode < 9) {
        const IFFilterSetting& Cell = IFFilterTable[static_cast<size_t>(CurIFFilterMode)][static_cast<size_t>(CurDemodMode)];
        CtlArray[lblIFHiIndex].Value = static_cast<float>(Cell.Hi);
        CtlArray[lblIFLoIndex].Value = static_cast<float>(Cell.Lo);
        MouseOverS::lblIFHi_Wheel();
        MouseOverS::lblIFLo_Wheel();
    }
    // The filter buttons keep their preset captions (see FilterPresetTexts).
    for (int I = 0; I < static_cast<int>(FilterRebuild::FilterPresetTexts.size()); ++I) {
        C->optFilter.Item(I).SetCaption(FilterRebuild::FilterPresetTexts[static_cast<size_t>(I)].Caption);
        C->optFilter.Item(I).SetToolTipText(FilterRebuild::FilterPresetTexts[static_cast<size_t>(I)].ToolTip);
    }

    LoadTrace(":Set the last tuned frequency for Spectrum Analyser");
    // Places the tuned frequency in the middle of the span. TunedFrequency is in tenths of a
    // hertz: 60,000,000 is 6,000,000 Hz, and with a span from 0 to 24,000 the offset is 6,000,000
    // - 12,000 = 5,988,000.
    if (TuningCore()) Analyser->FOffset = Round(TuningCore()->TunedFrequency() / 10.0 - (Analyser->FEnd - Analyser->FStart) / 2.0);

    LoadTrace(":Call modWheelMouse.init");
    modWheelMouse::init(&C->frFreqCtl, &C->picFreqDisp, &C->lblTuningRate, this);
    // Outside the IDE the wheel hook stays installed for the life of the window. With RunningInIDE
    // set, optPwr_Click installs it on "On" and removes it on "Off".
    if (!RunningInIDE) modWheelMouse::InstallWheelHook();

    frmPresetDesc::Instance().Show(false, this);
    frmPresetDesc::Instance().Hide();

    LoadTrace(":Set up default values in the AGC delayline");
    ReceiveSetup::FillAGCDelayLine();
    LoadTrace(":Call MouseOverS.lblFilterHi_Wheel");
    LoadTrace(":Call MouseOverS.lblFilterLo_Wheel");
    // Value and Default are both set, so the present filter edges also become the readouts'
    // defaults. Both entries are filled before either wheel handler runs; otherwise the first
    // handler could work with an old value for the other edge.
    for (const auto& [Index, Edge] : {std::pair{lblFilterHiIndex, CurFilterHi}, std::pair{lblFilterLoIndex, CurFilterLo}}) {
        CtlArrayEntry& E = CtlArray[static_cast<size_t>(Index)];
        E.Value = E.Default = static_cast<float>(Edge);
        if (E.Control) E.Control->SetCaption(Format(E.Value, E.Format));
    }
    MouseOverS::lblFilterHi_Wheel();
    MouseOverS::lblFilterLo_Wheel();

    LoadTrace(":Initialise WavFile Object");
    C->txtRecordFileName.SetText("");
    WavFile->init();
    {
        // Turns the decimation factor into a button index by its base-2 logarithm: 1 gives 0, 8
        // gives 3 and 16 gives 4. A factor outside 1 to 16 selects button 0, which also keeps the
        // logarithm away from zero and negative input.
        const int32_t D = WavFile->Decimator();
        const int Option = D < 1 || D > 16 ? 0 : Round(std::log2(static_cast<double>(D)));
        C->optRecordSampleRate.Item(Option).SetValue(true);
    }
    // Centred in the strip's height in twips (the scale the controls are placed in).
    const int StripHeight = C->picRecorder.Height();
    // Buttons 0 and 7 start enabled; the other eight wait until the recorder's state allows them.
    for (int I = 0; I < 10; ++I) {
        ui::CommandButton& B = C->cmdWavCtls.Item(I);
        B.SetTop(Round((StripHeight - B.Height()) / 2.0));
        B.SetEnabled(I == 0 || I == 7);
    }
    C->txtRecordFileName.SetTop(Round((StripHeight - C->txtRecordFileName.Height()) / 2.0));
    C->txtRecordFileName.SetLocked(true);

    LoadTrace(":Call tmrPerfStats_Timer");
    // Runs the statistics once by hand. The window's side of the hooks is not installed until
    // InstallHooks below, and StatisticsTimer skips empty caption and meter callbacks, so this run
    // leaves the panel's labels alone.
    tmrPerfStats_Timer();

    LoadTrace(":Enable Power Butons");
    for (int I = 0; I < 3; ++I) C->optPwr.Item(I).SetEnabled(true);
    struct Arm {
        const char* Text;
        ui::Timer& T;
        int Ms;
    };
    // The periodic timers are armed this late because their handlers use objects made above. The
    // number is the interval in milliseconds; a timer's interval is set before it is enabled.
    for (const Arm& A : {Arm{":Enable TmrTune", C->tmrTune, 50}, Arm{":Enable TmrVFOUpdate", C->tmrVFOUpdate, 1000},
                         Arm{":Enable TmrShaft", C->tmrShaft, 50}, Arm{":Enable TmrClock", C->tmrClock, 500},
                         Arm{":Enable TmrSubBands", C->tmrSubBands, 300}}) {
        LoadTrace(A.Text);
        A.T.SetInterval(A.Ms);
        A.T.SetEnabled(true);
    }

    LoadTrace(":Initialise the Tuning Step Selector Drop Down List");
    {
        ui::ComboBox& Steps = C->cboTuningSteps;
        Steps.Clear();
        Steps.SetVisible(false);
        Steps.SetBackColor(BackColor());
        Steps.SetForeColor(static_cast<uint32_t>(PublicVars::SDRColourSchemes.ScrollableLabelFocus));
        for (const std::string& Item : ReceiveTables::TuningStepItems()) Steps.AddItem(Item);
        if (TuningCore()) {
            // A step that is not in the list gives a negative index, and the list then stays
            // without a selection.
            const int Index = ReceiveTables::TuningStepIndex(TuningCore()->TuneStep());
            if (Index >= 0) Steps.SetListIndex(Index);
        }
    }
    C->chkFlipIQ.SetValue(CheckValue(FlipIQ));
    C->chkIQSelectUpper.Move(C->chkTuneLo.Left(), C->chkTuneLo.Top());
    C->chkIQSelectUpper.SetForeColor(0x0000FF);
    C->chkIQSelectUpper.SetValue(ui::CheckBox::vbUnchecked);

    // A crystal receiver tuned above its oscillator receives on the upper half of the band;
    // the tuned frequency stays what was stored.
    if (!VFOControl && IQInput && TuningCore()) {
        // Whether the upper half applies also depends on the RIT offset as it stands now. ApplyRIT
        // repeats the question once the stored offset has been put in force.
        IQSelectUpper = TuningNow().UpperHalfFor(RITOffset);
        if (IQSelectUpper) C->chkIQSelectUpper.SetValue(ui::CheckBox::vbChecked);
    }

    LoadTrace(":Call DarkenControls");
    DarkenControls();
    DrawSMeterScale();
    C->tmrSpectrumDisplay.SetInterval(100);
    C->tmrSpectrumDisplay.SetEnabled(true);
    // "Title Bar Off" takes the title bar away only while receiving: the switch is off here.
    ShowTitleBar(*this, !(FormCaptionOffOnPwrOn && ReceiverRunning));
    SetCaptionForModel();

    modEncoder::EncoderTimerInterval = 10;
    modEncoder::EncoderTimerId = 4;
    modEncoder::StartEncoderTimer();
    // Applies the size held in DisplayMode, which replaces the provisional layout 3. This must
    // follow InitialiseRX, since the layout makes room for model-specific panels by the tuning
    // core's name.
    int16_t Size = static_cast<int16_t>(DisplayMode);
    optDisplaySize_Click(Size);

    {
        ui::PictureBox& Strip = C->picSldScopeTune;
        Strip.SetBackColor(ScopeTuneColour);
        Strip.SetForeColor(ScopeTuneColour);
        C->shpScopeTune.SetFillColor(ScopeTuneMarkerColour);
        C->shpScopeTune.SetBorderColor(ScopeTuneMarkerColour);
        C->shpScopeTune.SetFillStyle(ui::Shape::FillSolid);
        Strip.SetScaleMode(ui::vbUser);
        // Makes the strip's horizontal scale run in hertz across the sample rate, so the passband
        // marker can be placed by frequency. At a rate of 48000, x = 12000 lies a quarter of the
        // way along. The fallback keeps the width above zero when no rate is set.
        Strip.SetScaleWidth(PublicConstants::SampleRate > 0 ? PublicConstants::SampleRate : 48000);
        Strip.SetScaleLeft(0);
        Strip.SetDrawMode(13);
        Strip.SetCurrentX(0);
        Strip.SetCurrentY(10);
        Strip.SetDrawWidth(2);
        Strip.ZOrder(ui::vbBringToFront);
        const double Middle = Strip.ScaleHeight() / 2 + 1;
        Strip.Line(Strip.ScaleLeft(), Middle, Strip.ScaleWidth(), Middle, ScopeTuneLineColour);
    }
    Analyser->LetIQMode(IQInput);
    Analyser->Freeze = true;
    ArmResetTimer();
    // Replaces the centred offset set earlier: the scale's offset is now the tuned frequency
    // itself in whole hertz, so 60,000,000 gives 6,000,000. The marker is redrawn afterwards
    // because its place depends on these values.
    if (TuningCore()) Analyser->FOffset = TuningCore()->TunedFrequency() / 10;
    Analyser->UpdateShpScopeTune();
    MouseOverS::lblScopeXWidth_Wheel();
    if (C->optSpectrumSource.Exists(SpectrumSource)) {
        // The source choice runs when the stored source is already the one shown, too.
        C->optSpectrumSource.Item(SpectrumSource).SetValue(false);
        C->optSpectrumSource.Item(SpectrumSource).SetValue(true);
    }
    ApplyRIT();
    if (TuningCore() && TuningCore()->Name == "RXModel.Elektor 2007-05 IQ SDR" && modSetupRX::Transport) {
        if (const auto State = modSetupRX::Transport->PortState()) {
            // Takes bits 5 and 6 of the port state as the attenuator's button index: dividing by
            // 32 drops the lower five bits and the remainder by 4 drops the higher ones. A state
            // of 96 gives 3, and 64 gives 2.
            const int Index = (State.Value() / 32) % 4;
            if (C->optIFAttenuation.Exists(Index)) C->optIFAttenuation.Item(Index).SetValue(true);
        }
    }
    ReceiveSetup::ApplySoundcardCorrection(SoundcardCorrection);

    // Needed before the next lines: ShowModelControls works through the hooks set here, and an
    // automatic start can bring in blocks whose statistics run needs them too.
    InstallHooks();
    // The boxes that follow the model show from the start, not from the first statistics run.
    StatsTimer->ShowModelControls();
    ShowStatistics();
    // Selecting the button runs optPwr_Click, so an automatic start takes the same path as a click
    // by the user, including the message and the return to "Off" on failure.
    if (AutoStartSDR) C->optPwr.Item(PowerOn).SetValue(true);
    if (!C) {  // "On" ran the unload (a box's pump)
        LoadRunning = FormLoading = false;
        return;
    }
    ReColour();
    frmUpDateScopeDisplay::ArmTimer(DisplayTimerMs);

    C->chkNoiseReducer.SetValue(CheckValue(NoiseReducerOn));
    if (C->chkNoiseReducer.OnClick) C->chkNoiseReducer.OnClick();
    C->optNR.Item(0).SetValue(true);
    if (clsLMSFilter_S* NR = ProcessingObjects::LMSNoiseReducer.get())
        C->frNoiseReducer.SetCaption(NR->Algorithm == 0 ? "NR(a)" : NR->Algorithm == 1 ? "NR(b)" : "NR");

    ShowTuning();
    // What the load put on the receiver is nobody's change: records follow only later moves.
    PresetsPanel::NoteLiveState();
    LoadRunning = false;
    LoadTrace(":End");
    FormLoading = false;
}

void frmMain::RestoreColours() {
    for (const auto& K : ColourKeys) {
        int32_t& Field = PublicVars::SDRColourSchemes.*(K.Field);
        // The present colour is passed as the default, so a key that is absent from the store
        // changes nothing.
        const std::string Text = Get(K.Key, std::to_string(Field));
        if (auto V = ToLong(Text)) Field = *V;
        else frmLog::AddLog(std::string("frmMain.Form_Load : ") + K.Key + " unreadable, kept");
    }
}

// Sets up the receiver for the stored model; a number above the table means its last row.
void frmMain::InitialiseRX() {
    frmLog::AddLog("frmMain.InitialiseRX:Start");
    // Limits the number at the upper end: with a last row of 11, a stored 15 becomes 11. The test
    // for LastIndex >= 0 leaves the number alone while the table is empty.
    if (auto V = ToLong(Get("SDRModelNo", "0"))) SDRModelNo = *V;
    if (RXDefinitions::LastIndex >= 0 && SDRModelNo > RXDefinitions::LastIndex) SDRModelNo = RXDefinitions::LastIndex;
    modSetupRX::InitialiseRX(-1);
    frmLog::AddLog("frmMain.InitialiseRX:End");
}

// Two rows of sub-band and preset buttons, each as wide as the first preset button; the
// anchors place the description pop-up below each button.
void frmMain::PositionPresetButtons() {
    frmMainControls& K = *C;
    const int W = K.optPreset.Item(K.optPreset.LBound()).Width();
    auto Rows = [&](ui::OptionButtonArray& A, ui::PictureBox& Holder, int HolderTop, bool KeepDesignTop,
                    std::vector<Anchor>& Anchors, uint32_t Colour, double FontSize, bool Numbered) {
        Holder.SetTop(HolderTop);
        // Splits the buttons into two halves. With indexes 0 to 19, U is 19 and H is 9, so rows
        // start at 0 and 10. A row's first button keeps its design position and the others are
        // chained to the one before them, which is why they must be visited in ascending order.
        const int U = A.UBound(), H = U / 2;
        Anchors.assign(static_cast<size_t>(U + 1), Anchor{});
        for (int I = A.LBound(); I <= U; ++I) {
            ui::OptionButton& B = A.Item(I);
            B.SetFontSize(FontSize);
            B.SetForeColor(Colour);
            B.SetCaption(Numbered ? "S" + Str(I + 1) : std::string());
            B.SetWidth(W);
            const bool RowStart = I == A.LBound() || I == H + 1;
            if (!RowStart) {
                const ui::OptionButton& Before = A.Item(I - 1);
                B.Move(Before.Left() + W, KeepDesignTop ? B.Top() : Before.Top());
            }
            // Adds up the offsets of the nested containers to get a position in the window. Twice
            // the height below the button's top is one button height below its lower edge: a top
            // of 0 and a height of 300 give 600 before the containers' tops are added.
            Anchors[static_cast<size_t>(I)] = {static_cast<float>(B.Left() + (Numbered ? Holder.Left() : K.frPresets.Left()) +
                                                                  K.frFreqCtl.Left()),
                                               static_cast<float>(2 * B.Height() + B.Top() + Holder.Top() +
                                                                  K.frFreqCtl.Top() + K.frPresets.Top())};
        }
    };
    LoadTrace(":Initialising optSubBand");
    Rows(K.optSubBand, K.picSubBands, 350, true, SubBandAnchorList, SubBandCaptionColour, 8, true);
    LoadTrace(":Initialising optPreset");
    K.lblPresetDesc.SetVisible(false);
    Rows(K.optPreset, K.picPresets, 840, false, PresetAnchorList, PresetCaptionColour, 7, false);
}

// Gives the analyser its pictures, its range and the tuned frequency, and only then calls init. It
// relies on the picture boxes in C and on the receiver being set up; without a tuning core it
// takes the frequency as 0. The analyser is left frozen until "On" releases it.
void frmMain::SetUpAnalyser() {
    using PublicConstants::FFTOrder;
    clsSpectrumAnalyser& A = *Analyser;
    A.FSampling = PublicConstants::SampleRate;
    A.Order = FFTOrder;
    ui::PictureBox& First = C->picScope.Item(0);
    ui::PictureBox& Second = C->picScope.Item(1);
    First.SetScaleLeft(0);
    First.SetScaleWidth(1024);
    Second.SetScaleLeft(0);
    Second.SetScaleWidth(First.ScaleWidth());
    A.picDisplay0(&First);
    A.picDisplay1(&Second);
    A.LetshpScopeTune(&C->shpScopeTune);
    A.LetpicSldScopeTune(&C->picSldScopeTune);
    A.LetStartBin(0);
    // Half of the transform's points are shown: an order of 12 means 4096 points and a stop bin of
    // 2048. An order of 0 or less gives 0 instead of a shift by a negative count.
    A.LetStopBin(FFTOrder > 0 ? int32_t{1} << (FFTOrder - 1) : 0);
    A.FStart = 0;
    // A span of twice the IF offset puts that offset in the middle. FOffset below moves the scale
    // so that the tuned frequency falls on the same point.
    A.FEnd = 2 * CurrentIFOffset;
    const double Tuned = TuningCore() ? TuningCore()->TunedFrequency() / 10.0 : 0.0;
    A.FOffset = Round(Tuned - (A.FEnd - A.FStart) / 2.0);
    A.init();
    const int32_t Mode = A.mode();
    if (C->chkScopeMode.Exists(Mode)) {
        // Setting the box both ways makes its value change at least once whatever it was before,
        // and leaves it unticked.
        C->chkScopeMode.Item(Mode).SetValue(ui::CheckBox::vbChecked);
        C->chkScopeMode.Item(Mode).SetValue(ui::CheckBox::vbUnchecked);
    }
    C->chkScopeShowFilters.SetValue(CheckValue(A.ShowFilter()));
    A.LetShowNotch(NotchActive);
    A.Freeze = true;
}

// Builds the path a sample block takes: the sound object calls the two lambdas, DataReady passes
// the block to BlockHandling, and that uses the chains given here. BlockHandling borrows the sound
// object and the recorder, and StatsTimer keeps a reference to BlockHandling, so Form_Unload
// releases them in the order StatsTimer, BlockHandling, SoundObject, WavFile.
void frmMain::CreateSoundCard() {
    SoundObject = std::make_unique<OrvikDX8>();
    SoundCard = SoundObject.get();
    SoundObject->DataReady = [this](SampleBlock& C1, SampleBlock& C2, int32_t N) { SoundCard_DataReady(C1, C2, N); };
    SoundObject->DataOut = [this](std::vector<int16_t>&, int32_t, int32_t) { SoundCard_DataOut(); };
    BlockHandling = std::make_unique<ReceiveBlocks>();
    BlockHandling->Sound = SoundObject.get();
    BlockHandling->WavFile = WavFile.get();
    BlockHandling->IQChain = ReceiveChain::DoDSPIQ;
    BlockHandling->AudioChain = ReceiveChain::DoDSP;
    BlockHandling->Pump = ui::DoEvents;
    StatsTimer = std::make_unique<StatisticsTimer>(*BlockHandling);
}

// A preset stays active while the receiver is tuned no more than 500 Hz from it, and is not
// rewritten meanwhile: applying it at the start would take back the last few steps of the
// previous run. The frequency the tuning core stored stands instead.
void frmMain::KeepTuningNearActivePreset(int32_t StoredTuned) {
    // Walks from band plan to sub-band to preset and gives up at the first index that is out of
    // range. In that case, or with an inactive preset or no difference in frequency, the tuning
    // stays as choosing the band left it.
    clsVFO* V = TuningCore();
    auto& Plans = modBandPlan::BandPlans;
    if (!V || CurrentMainBandIndex < 0 || static_cast<size_t>(CurrentMainBandIndex) >= Plans.size()) return;
    const BandPlan& Plan = Plans[static_cast<size_t>(CurrentMainBandIndex)];
    if (Plan.ActiveSubBand < 0 || static_cast<size_t>(Plan.ActiveSubBand) >= Plan.SubBands.size()) return;
    const SubBand& Sub = Plan.SubBands[static_cast<size_t>(Plan.ActiveSubBand)];
    if (Sub.ActivePreset < 0 || static_cast<size_t>(Sub.ActivePreset) >= Sub.Presets.size()) return;
    const Preset& P = Sub.Presets[static_cast<size_t>(Sub.ActivePreset)];
    if (!P.Active || StoredTuned == V->TunedFrequency()) return;
    // The stored value is in tenths of a hertz, the preset's in hertz. With a preset at 7,000,000,
    // a stored 70,003,000 is 300 Hz away and is put back; 70,006,000 is 600 Hz away and the
    // preset's frequency stands. The 64-bit difference cannot overflow.
    if (std::abs(static_cast<int64_t>(StoredTuned / 10) - P.Settings.FreqCurrent) <= 500) V->LetTunedFrequency(StoredTuned);
}

// The stored RIT offset chooses the I/Q half and, through the BFO readout, the mixing
// frequency, the filters and the passband marker. A fixed LO's in-band part is no part of it:
// the tuned frequency brings that back.
void frmMain::ApplyRIT() {
    // Set first, because UpperHalfFor on the next line works from it. The readout's wheel handler
    // comes last of the shared steps, when the half is known; a receiver without oscillator
    // control gets a Refresh of the tuning core as well.
    RITOffset = StoredRIT;
    IQSelectUpper = TuningNow().UpperHalfFor(RITOffset);
    CtlArray[lblBFOIndex].Value = static_cast<float>(TuningNow().ReadoutForRITLine(StoredRIT, false));
    MouseOverS::lblBFO_Wheel();
    if (!VFOControl)
        if (clsVFO* V = TuningCore()) V->Refresh();
}

// Brings the labels into line with PerfStatsOn. Captions are emptied on switching off so that old
// readings do not reappear later. Value 3, the oscillator readout, is left out and stays as it is.
// Find gives null for an index that has no label, which is skipped.
void frmMain::ShowStatistics() {
    if (!C) return;
    for (const int I : {4, 5, 7, 8})
        if (ui::Label* L = C->lblStats.Find(I)) L->SetVisible(PerfStatsOn);
    for (const int I : {0, 1, 2, 4, 5}) {
        ui::Label* L = C->lblStatsVal.Find(I);
        if (!L) continue;
        if (!PerfStatsOn) L->SetCaption("");
        L->SetVisible(PerfStatsOn);
    }
}

void frmMain::SetCaptionForModel() {
    const auto Model = CurrentModel();
    if (!Model) return;
    std::string Upper = Model->Name;
    // The cast to unsigned char is required: toupper is undefined for negative values, and a plain
    // char above 127 can be negative. The upper-case copy is for the comparison; the title shows
    // the name as written in the model's row.
    for (char& Ch : Upper) Ch = static_cast<char>(std::toupper(static_cast<unsigned char>(Ch)));
    std::string Text = "OrvikSDR - " + Model->Name;
    if (Upper == "HAMLIB" && ReceiverObjects::Hamlib) {
        // If the rig number cannot be read, the brackets stay empty instead of naming a wrong rig.
        const auto Rig = ReceiverObjects::Hamlib->RigNo();
        Text += " (" + (Rig ? modRigList::GetRigName(Rig.Value()) : std::string()) + ")";
    }
    SetCaption(Text);
}

// The reset timer runs only for a model that can reset its hardware, and only when the
// tuning core offers it.
void frmMain::ArmResetTimer() {
    // Switched off first, so each early return below leaves no reset timer running from an earlier
    // model. The time-out is given both to the tuning core and to the timer, and the two must stay
    // equal.
    C->tmrRxReset.SetInterval(0);
    C->tmrRxReset.SetEnabled(false);
    clsVFO* V = TuningCore();
    if (!V) return;
    V->DoRxReset = false;
    const auto Model = CurrentModel();
    if (!Model || !Model->CanDoHWReset || !V->CanDoRxHWReset) return;
    C->chkHWResetOnFrequChange.SetValue(ui::CheckBox::vbChecked);
    V->RXResetTimer = ResetTimer.get();
    V->RxResetTimeOut = ResetTimeoutMs;
    C->tmrRxReset.SetInterval(ResetTimeoutMs);
    C->tmrRxReset.SetEnabled(true);
}

// The presets panel works on this window's controls; stored states reach the receiver through
// them, so whatever their handlers do follows an apply too.
void frmMain::WirePresetsPanel() {
    // Hands the panel borrowed pointers to this window's controls together with calls back into
    // the window. They are valid until PresetsPanel::Remove, which RemoveHooks calls before C is
    // released. A control added to the panel's Window needs its line here, or the panel will not
    // have it.
    frmMainControls& K = *C;
    PresetsPanel::Window P;
    P.Main = this;
    P.chkTuneLo = &K.chkTuneLo;
    P.chkMusic = &K.chkMusic;
    P.chkDynFilter = &K.chkDynFilter;
    P.chkIFFilter = &K.chkIFFilter;
    P.chkNotchOn = &K.chkNotchOn;
    P.chkNotchType = &K.chkNotchType;
    P.chkNotchAuto = &K.chkNotchAuto;
    P.chkNotchMirror = &K.chkNotchMirror;
    P.chkAGC = &K.chkAGC;
    P.chkNB = &K.chkNB;
    P.chkNoiseReducer = &K.chkNoiseReducer;
    P.chkLMSNotch = &K.chkLMSNotch;
    P.chkLMSNormaliseGain = &K.chkLMSNormaliseGain;
    P.chkLMSAlgorithmB = &K.chkLMSAlgorithmB;
    P.optMode = &K.optMode;
    P.optFilter = &K.optFilter;
    P.optIFFilter = &K.optIFFilter;
    P.optNotch = &K.optNotch;
    P.optAGC = &K.optAGC;
    P.optNR = &K.optNR;
    P.optSubBand = &K.optSubBand;
    P.optPreset = &K.optPreset;
    P.sldNoiseReducer = &K.sldNoiseReducer;
    P.frNoiseReducer = &K.frNoiseReducer;
    P.frPresets = &K.frPresets;
    P.frLMSAdjust = &K.frLMSAdjust;
    P.cboBandSelect = &K.cboBandSelect;
    P.cboSubBandSelect = &K.cboSubBandSelect;
    P.lstSubBandSelect = &K.lstSubBandSelect;
    P.lblSubBand = &K.lblSubBand;
    P.lblPresetDesc = &K.lblPresetDesc;
    // Passed as a function, so the panel gets the tuning core of the moment, or null, rather than
    // a pointer that goes stale when the VFO is released.
    P.TuningCore = [] { return TuningCore(); };
    P.Display7Seg = [this](int32_t Frequency) { Display7SegInt32(Frequency); };
    P.chkTuneLo_Click = [] { FrequencyDisplay::chkTuneLo_Click(); };
    P.SetTuningStepFromList = [](int32_t Position, bool Force) { FrequencyDisplay::SetTuningStepFromList(Position, Force); };
    P.NewLogRecord = [this](int32_t Frequency) {
        if (WavFile) WavFile->NewLogRecord(Frequency);
    };
    P.Loading = [] { return FormLoading; };
    P.PopupPresetMenu = [](int32_t Index) { PresetsPanel::PopupUserPresets(Index); };
    P.Anchor = [this](bool IsPreset, int32_t Index) {
        const std::vector<Anchor>& List = IsPreset ? PresetAnchorList : SubBandAnchorList;
        // The anchor lists are filled by PositionPresetButtons, which runs after this wiring, so
        // they can still be empty here. An index without an entry gives the window's origin.
        if (Index < 0 || static_cast<size_t>(Index) >= List.size()) return std::pair<float, float>{0.0f, 0.0f};
        return std::pair<float, float>{List[static_cast<size_t>(Index)].X, List[static_cast<size_t>(Index)].Y};
    };
    P.UnFocusFrames = [this] { UnFocusFrames(); };
    P.UnhighlightReadout = [this](int32_t Index) { UnhighlightReadout(static_cast<int16_t>(Index)); };
    PresetsPanel::Install(std::move(P));
    K.frPresets.OnMouseMove = [](int, int, double X, double Y) { PresetsPanel::frPresets_MouseMove(X, Y); };
    K.lblSubBand.OnMouseMove = [](int, int, double, double) { PresetsPanel::lblSubBand_MouseMove(); };
    K.picSubBands.OnMouseMove = [](int, int, double, double) { PresetsPanel::picSubBands_MouseMove(); };
    K.picPresets.OnMouseMove = [](int, int, double, double) { PresetsPanel::picPresets_MouseMove(); };
    K.lstSubBandSelect.OnMouseMove = [](int, int, double X, double Y) { PresetsPanel::lstSubBandSelect_MouseMove(X, Y); };
    K.cboBandSelect.OnLostFocus = [] { PresetsPanel::cboBandSelect_LostFocus(); };
    K.cboSubBandSelect.OnLostFocus = [] { PresetsPanel::cboSubBandSelect_LostFocus(); };
    K.cboBandSelect.OnClick = [this] { PresetsPanel::SelectBandPlan(C->cboBandSelect.ListIndex()); };
    K.optSubBand.OnClick = [](int Index) { PresetsPanel::optSubBand_Click(Index); };
    // The index is captured by value, since the handler runs long after the loop variable has
    // gone. The same holds for the sub-band loop below.
    for (const int I : K.optPreset.Indexes()) {
        ui::OptionButton& B = K.optPreset.Item(I);
        B.OnMouseUp = [I](int Button, int Shift, double, double) { PresetsPanel::optPreset_MouseUp(I, Button, Shift); };
        B.OnMouseMove = [I](int, int, double X, double Y) { PresetsPanel::optPreset_MouseMove(I, X, Y); };
        B.OnKeyDown = [](int KeyCode, int Shift) { PresetsPanel::optPreset_KeyDown(KeyCode, Shift); };
        B.OnGotFocus = [I](bool ByKeyboard) { PresetsPanel::optPreset_GotFocus(I, ByKeyboard); };
    }
    for (const int I : K.optSubBand.Indexes()) {
        ui::OptionButton& B = K.optSubBand.Item(I);
        B.OnMouseMove = [I](int, int, double X, double Y) { PresetsPanel::optSubBand_MouseMove(I, X, Y); };
        B.OnMouseDown = [I](int Button, int Shift, double, double) { PresetsPanel::optSubBand_MouseDown(I, Button, Shift); };
    }
    K.cboBandSelect.OnKeyDown = [](int KeyCode, int Shift) { PresetsPanel::cboBandSelect_KeyDown(KeyCode, Shift); };
}

// One handler per control for what already works without its own issue's handlers.
void frmMain::WireControls() {
    // Connects the controls to this window and to the modules that own a group of them. It runs
    // once per load, after C, the analyser, SerialControl and ResetTimer exist. Most handlers
    // reach C at the time of the event, not through the local K, which ends with this method. The
    // modules' references are withdrawn by their Remove calls in Form_Unload.
    frmMainControls& K = *C;
    K.optPwr.OnClick = [this](int Index) { optPwr_Click(Index); };
    K.optDisplaySize.OnClick = [this](int Index) {
        int16_t I = static_cast<int16_t>(Index);
        optDisplaySize_Click(I);
    };
    // Besides the user's click, optDisplaySize_Click calls this handler to bring PerfStatsOn back
    // from the box when a larger layout returns.
    K.chkPerfStatsOn.OnClick = [this] {
        PerfStatsOn = Ticked(C->chkPerfStatsOn);
        ShowStatistics();
    };
    K.cmdCalibrateSMeter.OnClick = [] {
        // Sets a request and measures nothing itself. The next StatisticsTimer run clears it and
        // takes a new noise floor from the power history, so the work stays out of the click.
        if (!SMeterZeroRequest) SMeterZeroRequest = true;
    };
    FrequencyDisplay::Install({K.picFreqDisp, K.lbl7Seg, K.lbl7Seg100MHz, K.lblScale, K.shpTuneStep, K.lblTuningRate,
                               K.imgTuneStepLock, K.cboTuningSteps, K.picTuneDial, K.Readouts.dialtuner,
                               K.lblTuneDialRate, K.chkTuneLo, K.chkIQSelectUpper, K.chkFlipIQ, K.lblStatsVal.Item(3)});
    FrequencyKeypad::Install({K.picKeyboard, K.picFKeysCaption, K.lblFKeysCaption, K.lblFKeysDismiss, K.lblKeyFDisplay,
                              K.cmdFKeys, K.cmdFKeysDP, K.cmdFKeysBksp, K.cmdFkeysClear, K.cmdFKeysEnter, K.cmdFKeysKHz,
                              K.cmdFkeysMHz, K.cmdEnterFreq});
    KeyboardShortcuts::Hooks Readout;
    // A key's highlight leaves the focus alone: the window sees every key first anyway, and the
    // control with the focus (a preset button's arrows) still needs its own.
    Readout.HighlightReadout = [this](int16_t& Index) { HighlightReadout(Index, false); };
    Readout.UnhighlightReadout = [this](int16_t Index) { UnhighlightReadout(Index); };
    Readout.DarkenControls = [this] { DarkenControls(); };
    Readout.UnFocusFrames = [this] { UnFocusFrames(); };
    KeyboardShortcuts::Install({*this, K.picFreqDisp, K.Readouts.dialtuner, K.cmdTune24Up, K.cmdTune24Down, K.cmdEnterFreq,
                                K.lblTuningRate, K.tmrTune, K.optAGC, K.optFilter, K.optMode, K.optIFFilter, K.chkIFFilter,
                                K.chkNotchOn, K.chkNotchAuto, K.chkMute},
                               std::move(Readout));
    HardwarePanels::Install({K.optRFInSel, K.optIFAttenuation, K.chkCloseUSB, K.chkHWResetOnFrequChange, K.cmdDRB32HWReset,
                             K.optDRB32IPMode, K.lbllblTinySCR, K.Readouts.lblTinySCRCapPF, K.cmdExtioShowGUI, K.tmrRxReset,
                             *ResetTimer, *SerialControl});
    K.chkScopeMode.OnClick = [this](int Index) { chkScopeMode_Click(Index); };
    K.chkSpectrumAnalyser.OnClick = [this] {
        if (Analyser) Analyser->Active = Ticked(C->chkSpectrumAnalyser);
    };
    K.chkScopeShowFilters.OnClick = [this] {
        if (Analyser) Analyser->LetShowFilter(Ticked(C->chkScopeShowFilters));
    };
    WirePresetsPanel();
    K.optRecordSampleRate.OnClick = [this](int Index) { optRecordSampleRate_Click(Index); };
    K.tmrPerfStats.OnTimer = [this] { tmrPerfStats_Timer(); };
    // The power frame is the window's handle: a title-less window is dragged by it.
    K.frPower.OnMouseDown = [this](int Button, int, double X, double Y) {
        // X and Y are relative to the frame, so the point noted here is where the pointer should
        // stay on the frame during the drag.
        Dragging = true;
        DragStartX = Round(X);
        DragStartY = Round(Y);
        // Where the program cannot place its window, the window system moves it.
        if (Button == 1 && QGuiApplication::platformName() == QLatin1String("wayland")) StartSystemMove();
    };
    K.frPower.OnMouseMove = [this](int, int, double X, double Y) {
        if (C) FocusFrame(C->frPower);
        if (!Dragging) return;
        // Moves the window by the pointer's distance from the starting point: a left edge at 500,
        // a start at 100 and a pointer at 130 give 530. The frame moves along, so the pointer is
        // then back at 100 relative to it and the next event starts from no difference.
        Move(Round(Left() - DragStartX + X), Round(Top() - DragStartY + Y));
        ui::DoEvents();
    };
    K.frPower.OnMouseUp = [](int, int, double, double) { Dragging = false; };
    OnMouseUp = [](int, int, double, double) { Dragging = false; };
    // The window's background takes no focus: the step list would stay open without this.
    OnMouseDown = [](int, int, double, double) { FrequencyDisplay::CloseTuningSteps(); };
    WireHighlighting();
    WireReceiverControls();
    WireMeterAndSliders();
    WireScopePanel();
    WireScopeMouse();
    K.tmrShaft.OnTimer = [this] { tmrShaft_Timer(); };
    K.tmrSpectrumDisplay.OnTimer = [this] { tmrSpectrumDisplay_Timer(); };
    K.tmrTune.OnTimer = [this] { tmrTune_Timer(); };
    K.tmrClock.OnTimer = [this] { tmrClock_Timer(); };
    K.tmrSubBands.OnTimer = [this] { tmrSubBands_Timer(); };
    K.tmrVFOUpdate.OnTimer = [this] { tmrVFOUpdate_Timer(); };
    K.tmrRxReset.OnTimer = [this] { tmrRxReset_Timer(); };
}

// True while code is on the stack, or can be, that still uses objects Form_Unload releases.
// Handlers that pump messages hold a HandlerScope, which keeps HandlerDepth above zero; the other
// terms ask modules that keep their own busy state. New code that pumps and then uses this
// window's objects must show up here.
bool frmMain::HandlersRunning() const {
    return LoadRunning || HandlerDepth > 0 || frmConfig::Instance().ApplyBusy() || ReceiveChain::InPass() || FilterRebuild::Busy() ||
           (BlockHandling && BlockHandling->Busy()) || (StatsTimer && StatsTimer->Running());
}

// Refuses a close while handlers are running and tries again shortly afterwards, so the user does
// not have to. UnloadRetryPending keeps several refused closes from queuing several retries. The
// retry goes through the same test and may be refused again. Capturing this is sound because the
// window object is never destroyed.
void frmMain::Form_QueryUnload(int& Cancel, int /*UnloadMode*/) {
    if (!HandlersRunning()) return;
    Cancel = 1;
    if (UnloadRetryPending) return;
    UnloadRetryPending = true;
    QTimer::singleShot(UnloadRetryMs, [this] {
        UnloadRetryPending = false;
        // The window may have been unloaded by another way while the retry was waiting.
        if (IsLoaded()) Unload();
    });
}

// Runs when no handler is active, in an order that matters: stop timers and sound, save while the
// objects still exist, remove the hooks that lead here, then release hardware, analyser, sound and
// controls. An object goes before what it borrows from, and shared raw pointers are cleared before
// their target is released. Put a new object's save before RemoveHooks and its release before that
// of anything it uses.
void frmMain::Form_Unload(int& /*Cancel*/) {
    UnloadTrace("Start");
    // The configuration window works on this window's sound object and receiver objects.
    if (frmConfig::Instance().IsLoaded()) frmConfig::Instance().Unload();
    frmUpDateScopeDisplay::StopTimer();
    // Lets events that were already queued run while everything they use still exists.
    ui::DoEvents();
    // A frame being drawn finishes first; an analyser that never does is not waited for.
    for (int32_t Round = 0; Analyser && Analyser->InDisplay && Round < DisplayWaitRounds; ++Round) ui::DoEvents();
    if (C) {
        for (ui::Timer* T : {&C->tmrClock, &C->tmrPerfStats, &C->tmrPlaybackRead, &C->tmrRecorderWrite, &C->tmrShaft,
                             &C->tmrSpectrumDisplay})
            T->SetEnabled(false);
    }
    modEncoder::StopEncoderTimer();
    Hide();
    if (modWheelMouse::WheelHookInstalled()) modWheelMouse::RemoveWheelHook();
    UnloadTrace("StopSound");
    if (SoundObject) {
        // Playing has to end before the devices are released, and both come before the saving and
        // releasing below, so no block reaches objects that have gone.
        SoundObject->StopSound();
        SoundObject->ReleaseDevices();
    }
    // A block played while the sound stopped has armed both again.
    frmUpDateScopeDisplay::StopTimer();
    if (C) C->tmrPerfStats.SetEnabled(false);
    // Band plans, the general settings and the tuning core with its oscillator and transport are
    // saved here, while the receiver is whole. The analyser and the processing objects save when
    // they are released further down.
    for (BandPlan& Plan : modBandPlan::BandPlans) {
        UnloadTrace("SaveBandPlan " + Plan.Name);
        modBandPlan::SaveBandPlan(Plan);
    }
    UnloadTrace("SaveSettings");
    SaveSettings();
    if (clsVFO* V = TuningCore()) {
        V->SaveSettings();
        if (V->OscType) {
            // IFHandler returns a result that can be empty, or can hold a null pointer when no
            // transport is attached, so both are tested.
            if (const auto T = V->OscType->IFHandler(); T && T.Value()) T.Value()->SaveSettings();
            V->OscType->SaveSettings();
        }
    }
    RemoveHooks();
    FrequencyDisplay::Remove();
    FrequencyKeypad::Remove();
    KeyboardShortcuts::Remove();
    HardwarePanels::Remove();
    ReceiverObjects::TinySCR.reset();  // writes the preselector's calibration file
    modSetupRX::ReleaseRX();
    {
        using namespace ReceiverObjects;
        // The ports are closed first, while the oscillator is still attached to its transport.
        // Next the oscillator lets go of the transport, and only then are the transports released.
        clsDDSInterface* const Transports[] = {DDSParallelIF.get(), DDSSerialIF.get(), DDSNullIF.get(), FTDIDRB30.get(),
                                               FTDIUS232C.get(),    FT232IF.get(),     FTDIUSB.get()};
        for (clsDDSInterface* T : Transports) {
            if (!T) continue;
            UnloadTrace("ClosePort " + T->Name().Value());  // the transport's own name
            T->ClosePort();
        }
        if (TuningCore() && TuningCore()->OscType) TuningCore()->OscType->LetIFHandler(nullptr);
        DDSParallelIF.reset();
        DDSSerialIF.reset();
        DDSNullIF.reset();
        FTDIDRB30.reset();
        FTDIUS232C.reset();
        FT232IF.reset();
        FTDIUSB.reset();
        // The tuning core points at one of the oscillators released below, so that pointer goes
        // first. CY27EE16Oscillator is cleared ahead of its object for the same reason.
        if (TuningCore()) TuningCore()->OscType = nullptr;
        UnloadTrace("Releasing oscillators");
        AD9834.reset();
        AD9835.reset();
        AD9850.reset();
        AD9851.reset();
        AD9951.reset();
        CY27EE16Oscillator = nullptr;
        CY27EE16.reset();
        SoftDDS.reset();
        Hamlib.reset();
        EXTIODDS.reset();  // the plug-in's StopHW, CloseHW and HideGUI
        ResetTimer.reset();
        VFO.reset();
    }
    modSetupRX::MSComm1 = nullptr;
    SerialControl.reset();
    SpectrumAnalyser = nullptr;
    Analyser.reset();  // saves the analyser's settings
    StatsTimer.reset();
    BlockHandling.reset();
    SoundCard = nullptr;
    DX8Events.reset();
    SoundObject.reset();
    WavFile.reset();
    ProcessingObjects::ReleaseProcessingObjects();  // the LMS filters and noise blanker save on release
    ReceiveWork::Release();
    frmPresetDesc::Instance().Unload();
    modWheelMouse::Controls = {};
    HiddenBelowComp.clear();
    C.reset();
    ResetCtlArray();  // no entry keeps a control or handler of this window
    ReceiverRunning = false;
    Terminate();
    UnloadTrace("End");
}

// Files still open when the window goes: the settings store's pending writes and the log.
void frmMain::Terminate() { plat::FlushSettings(); }

// Holds a normal window at the size the layout worked out; minimised and maximised windows are
// left alone. Setting a size raises Resize again, which ResizeBusy turns away. Until the first
// layout both sizes are 0 and nothing is forced.
void frmMain::Form_Resize() {
    if (ResizeBusy || !C) return;
    ResizeBusy = true;
    if (WindowState() == ui::vbNormal) {
        if (LayoutHeight > 0 && Height() != Round(LayoutHeight)) SetHeight(Round(LayoutHeight));
        if (LayoutWidth > 0 && Width() != Round(LayoutWidth)) SetWidth(Round(LayoutWidth));
    }
    ResizeBusy = false;
}

// Lays out the window for sizes 0 to 3 by stacking the bands from top to bottom and ending the
// window below the last one wanted. LayoutBusy turns away the nested click that selecting the
// button further down can raise. It is also called without a change of size, when the title bar
// comes or goes, so it has to give the same result when repeated.
void frmMain::optDisplaySize_Click(int16_t& Index) {
    if (LayoutBusy || !C || Index < 0 || Index > 3) return;
    LayoutBusy = true;
    frmMainControls& K = *C;
    for (int I = 0; I < 4; ++I) K.optDisplaySize.Item(I).SetForeColor(DisplaySizeColour);
    K.optDisplaySize.Item(Index).SetForeColor(DisplaySizeChosenColour);
    K.optDisplaySize.Item(Index).SetValue(true);
    DisplayMode = Index;

    // Before a tuning core exists, the section name from the receiver set-up takes its place.
    // Lower-casing makes the comparisons below independent of how the name is written.
    std::string Section = TuningCore() ? TuningCore()->Name : modSetupRX::RxSection;
    for (char& Ch : Section) Ch = static_cast<char>(std::tolower(static_cast<unsigned char>(Ch)));
    ui::PictureBox& Elektor = K.picElektor200705;
    ui::PictureBox& DRB = K.picDRB32;
    if (Section == "rxmodel.elektor 2007-05 iq sdr") {
        DRB.SetVisible(false);
        DRB.SetEnabled(false);
        Elektor.SetVisible(true);
        Elektor.SetEnabled(true);
        // Leaves a gap of 75 between bands: a panel at 3000 with a height of 900 puts the recorder
        // strip at 3975. Without a model panel the strip moves up into the panel's place.
        K.picRecorder.SetTop(Elektor.Top() + Elektor.Height() + 75);
    } else if (Section == "rxmodel.nti drb 32") {
        Elektor.SetVisible(false);
        Elektor.SetEnabled(false);
        DRB.Move(Elektor.Left(), Elektor.Top(), Elektor.Width(), Elektor.Height());
        DRB.SetVisible(true);
        DRB.SetEnabled(true);
        K.picRecorder.SetTop(DRB.Top() + DRB.Height() + 75);
    } else {
        for (ui::PictureBox* P : {&Elektor, &DRB}) {
            P->SetVisible(false);
            P->SetEnabled(false);
        }
        K.picRecorder.SetTop(Elektor.Top());
    }
    K.picScopeContainer.SetTop(K.picRecorder.Top() + K.picRecorder.Height() + 75);
    K.picCalib.SetTop(K.picScopeContainer.Top() + K.picScopeContainer.Height() + 75);
    LayoutWidth = static_cast<float>(K.picCalib.Width() + 2 * K.picCalib.Left() + 2 * WindowBorderWidth);
    // The layout index picks the band that ends the window: 0 stops below the power frame, 1 below
    // the demodulator frame, 2 below the recorder strip and 3 below the calibration panel.
    const ui::Control* Last[] = {&K.frPower, &K.frDemod, &K.picRecorder, &K.picCalib};
    const ui::Control& Band = *Last[Index];
    LayoutHeight = static_cast<float>(Band.Top() + Band.Height() + WindowBorderWidth + TitleBarHeight);
    // The presets (or the track list in their place) and the first row of small frames lie
    // in the frequency frame but reach into the second band: at "Comp" the window's bottom
    // edge would cut through them. Those shown go while it lasts and come back as they were.
    if (Index == 0) {
        for (ui::Control* Ctl : std::initializer_list<ui::Control*>{&K.frPresets, &K.picRecorderTrackList, &K.frIFFilter,
                                                                    &K.frAFOut}) {
            // Controls that are already hidden are not recorded. So repeating layout 0 adds
            // nothing twice, and returning to a larger layout does not show something that was
            // hidden beforehand.
            if (!Ctl->Visible()) continue;
            Ctl->SetVisible(false);
            HiddenBelowComp.push_back(Ctl);
        }
    } else {
        for (ui::Control* Ctl : HiddenBelowComp) Ctl->SetVisible(true);
        HiddenBelowComp.clear();
    }
    // The smaller layouts switch off statistics and analyser without touching their boxes. The
    // boxes therefore still hold the user's choice, and the larger layouts restore it by calling
    // the boxes' handlers.
    if (Index < 2) {
        PerfStatsOn = false;
        ShowStatistics();
        if (Analyser) Analyser->Active = false;
    } else {
        if (K.chkPerfStatsOn.OnClick) K.chkPerfStatsOn.OnClick();
        if (K.chkSpectrumAnalyser.OnClick) K.chkSpectrumAnalyser.OnClick();
    }
    // Without a title bar the window needs that much less height but keeps a border: 9000 with a
    // title bar of 400 and a border of 60 becomes 8660.
    if (TitleBarHidden) LayoutHeight = LayoutHeight - TitleBarHeight + WindowBorderWidth;
    ResizeBusy = true;  // the size change raises Resize
    SetHeight(Round(LayoutHeight));
    SetWidth(Round(LayoutWidth));
    ResizeBusy = false;
    LayoutBusy = false;
}

// Gives modules without access to this window their way into it. The Show callbacks use C without
// a test because they belong to StatsTimer, which exists only while C does. Callbacks kept in
// other modules outlive both, so each one added here needs its counterpart in RemoveHooks.
void frmMain::InstallHooks() {
    PublicVars::MakeFiltersHook = [this] { MakeFilters(); };
    PublicVars::UpdateShpScopeTuneHook = [] {
        if (SpectrumAnalyser) SpectrumAnalyser->UpdateShpScopeTune();
    };
    frmUpDateScopeDisplay::MainWindowMinimised = [this] { return WindowState() == ui::vbMinimized; };
    ReceiveChain::FilePlayingHook = [this] { return WavFile && WavFile->IsPlaying(); };
    ReceiveChain::SAMLockHook = [this](bool Locked) {
        if (C) C->shpSAMLock.SetVisible(Locked);
    };
    modEncoder::ShaftTimerHook = [this] { tmrShaft_Timer(); };
    modEncoder::Display7SegInt32Hook = [this](int32_t& Frequency) { Display7SegInt32(Frequency); };
    modEncoder::RITSettingHook = [] { return TuningNow().StoredRIT(); };  // the user's RIT

    StatisticsTimer::Hooks& On = StatsTimer->On;
    On.Minimised = [this] { return WindowState() == ui::vbMinimized; };
    On.UpdateSMeter = [this](float& Level) { UpdateSMeter(Level); };
    On.SetStat = [this](int Index, const std::string& Caption) {
        if (ui::Label* L = C ? C->lblStatsVal.Find(Index) : nullptr) L->SetCaption(Caption);
    };
    On.SetStatColour = [this](int Index, uint32_t Colour) {
        if (ui::Label* L = C ? C->lblStatsVal.Find(Index) : nullptr) L->SetForeColor(Colour);
    };
    On.MakeFilters = [this] { MakeFilters(); };
    On.UpdateShpScopeTune = [] {
        if (SpectrumAnalyser) SpectrumAnalyser->UpdateShpScopeTune();
    };
    On.Pump = ui::DoEvents;
    On.ShowIQSelectUpper = [this](bool Visible) { C->chkIQSelectUpper.SetVisible(Visible); };
    On.ShowTuneLo = [this](bool Visible) { C->chkTuneLo.SetVisible(Visible); };
    On.ShowSAM = [this](bool Visible) { C->optMode.Item(6).SetVisible(Visible); };
    On.ShowCorrectedIF = [this](bool Visible) { C->optSpectrumSource.Item(4).SetVisible(Visible); };
}

// Clears the callbacks that capture this window or reach its controls, so that nothing can call
// into released objects. Besides what InstallHooks set, this covers the hooks from the wiring and
// the two that Form_Load sets for tuning messages and posted boxes. It has to run before C is
// released.
void frmMain::RemoveHooks() {
    PresetsPanel::Remove();
    PublicVars::MakeFiltersHook = nullptr;
    PublicVars::UpdateShpScopeTuneHook = nullptr;
    frmUpDateScopeDisplay::MainWindowMinimised = nullptr;
    ReceiveChain::FilePlayingHook = nullptr;
    ReceiveChain::SAMLockHook = nullptr;
    modEncoder::ShaftTimerHook = nullptr;
    modEncoder::Display7SegInt32Hook = nullptr;
    modEncoder::RITSettingHook = nullptr;
    BFOReadout::SetValue = nullptr;
    BFOReadout::lblBFO_Wheel = nullptr;
    frmConfig::MainHooks = {};
    MouseOverS::MainControls = {};
    ReceiverControls::Remove();
    clsVFO::TellUser = nullptr;
    ui::SetBeforePostedBoxes(nullptr);
}

void frmMain::optPwr_Click(int Index) {
    frmLog::AddLog("optPwr_click : Start Arg=" + Str(Index));
    // Handled before the HandlerScope below: with HandlerDepth above zero, Form_QueryUnload would
    // refuse this very close and leave it to the retry.
    if (Index == PowerClose) {
        Unload();
        frmLog::AddLog("optPwr_click : End");
        return;
    }
    HandlerScope Running(HandlerDepth);  // starting and stopping the sound pump messages
    switch (Index) {
    case PowerOn: {
        CtlArrayEntry& Bfo = CtlArray[lblBFOIndex];
        const auto Model = CurrentModel();
        // The BFO readout may move by twice the IF offset either way on an I/Q model and by once
        // the offset otherwise. With an offset of 12,000 that is -24,000 to 24,000 or -12,000 to
        // 12,000. Without a model row the smaller range applies.
        const float Range = static_cast<float>(Model && Model->IQMode ? 2 * PublicConstants::IFOffset : PublicConstants::IFOffset);
        Bfo.Max = Range;
        Bfo.Min = -Range;
        C->optPwr.Item(PowerOn).SetForeColor(OnColourRunning);
        C->optPwr.Item(PowerOff).SetForeColor(OffColourRunning);
        // The filters are built before the sound starts, so the first block already meets filters
        // that fit the present settings.
        MakeFilters();
        PowerPriority::Apply(RunPriority);
        // "Close" is hidden while receiving and comes back with "Off".
        C->optPwr.Item(PowerClose).SetVisible(false);
        if (Analyser) Analyser->Freeze = false;
        C->tmrSpectrumDisplay.SetEnabled(false);
        frmUpDateScopeDisplay::StopTimer();  // from now on the played blocks arm it
        // A device that is listed but cannot be opened fails silently further down; say so
        // (a device missing from the lists has had its message already).
        if (SoundObject && !SoundObject->StartSound()) {
            if (SoundObject->LastErr() != OrvikDX8::ErrDeviceOpen) {
                const std::string Why = SoundObject->LastErrText();
                frmLog::AddLog("frmMain.optPwr_Click:StartSound failed " + Str(SoundObject->LastErr()) + " " + Why);
                ui::MsgBox(SoundStartFailedTitle(SoundObject->LastErrDeviceId()) + (Why.empty() ? std::string() : "\n" + Why),
                           ui::vbOKOnly | ui::vbExclamation);
            }
            // Nothing is received: the switch goes back to "Off" and all that "Off" restores.
            if (C) C->optPwr.Item(PowerOff).SetValue(true);
            // Selecting "Off" has already run that whole branch as a nested click, so
            // ReceiverRunning stays false and the title bar steps below must not follow.
            break;
        }
        if (!C) break;  // the box's pump ran the unload
        // The title bar goes only once something is received: taken away before a start that
        // then fails, it came straight back and the window manager could leave the window moved.
        if (FormCaptionOffOnPwrOn) {
            // Set before the layout call, which reads it to leave the title bar out of the height.
            // "Off" clears it before its own layout call.
            TitleBarHidden = true;
            int16_t Size = static_cast<int16_t>(DisplayMode);
            optDisplaySize_Click(Size);
            ShowTitleBar(*this, false);
        }
        ReceiverRunning = true;
        if (RunningInIDE) modWheelMouse::InstallWheelHook();
        break;
    }
    case PowerOff:
        // Cleared before the sound stops, since stopping pumps messages and handlers run from
        // there should already see the receiver as off. The same pumping is the reason C is tested
        // again afterwards.
        ReceiverRunning = false;
        if (SoundObject) SoundObject->StopSound();
        if (!C) break;
        if (Analyser) Analyser->Freeze = true;
        PowerPriority::Apply(PowerPriority::Idle);
        C->tmrPerfStats.SetEnabled(false);
        C->tmrSpectrumDisplay.SetEnabled(false);
        {
            // Nothing is measured any more: the meter and the statistics show nothing rather
            // than the last reading, and the next start averages no old levels.
            std::fill(RMSHistory.begin(), RMSHistory.end(), 0.0f);
            float Zero = 0.0f;
            UpdateSMeter(Zero);
            for (const int I : {0, 1, 2, 4, 5})
                if (ui::Label* L = C->lblStatsVal.Find(I)) L->SetCaption("");
        }
        C->optPwr.Item(PowerOn).SetForeColor(OnColourStopped);
        C->optPwr.Item(PowerOff).SetForeColor(OffColourStopped);
        C->optPwr.Item(PowerClose).SetVisible(true);
        if (FormCaptionOffOnPwrOn) {
            ShowTitleBar(*this, true);
            TitleBarHidden = false;
            int16_t Size = static_cast<int16_t>(DisplayMode);
            optDisplaySize_Click(Size);
        }
        // No more played blocks arrive to arm the display, so it goes back to its own slower
        // interval.
        frmUpDateScopeDisplay::ArmTimer(DisplayTimerMs);
        if (RunningInIDE) modWheelMouse::RemoveWheelHook();
        break;
    default:
        break;
    }
    frmLog::AddLog("optPwr_click : End");
}

void frmMain::SoundCard_DataReady(SampleBlock& Channel1, SampleBlock& Channel2, int32_t NoSamples) {
    // Counts as a running handler for the whole block, because the processing pumps messages and a
    // close in the middle would release the buffers and objects it works on.
    HandlerScope Running(HandlerDepth);
    if (BlockHandling) BlockHandling->DataReady(Channel1, Channel2, NoSamples);
}

void frmMain::SoundCard_DataOut() {
    frmUpDateScopeDisplay::ArmTimer(1);
    // One statistics run about 10 ms after each played block; the run switches the timer off.
    if (C) {
        // Defers the statistics to the message loop instead of running them inside the sound
        // callback. If another block comes before the timer fires, the same timer is set again, so
        // runs do not pile up.
        C->tmrPerfStats.SetInterval(PerfStatsDelayMs);
        C->tmrPerfStats.SetEnabled(true);
    }
}

void frmMain::tmrPerfStats_Timer() {
    HandlerScope Running(HandlerDepth);
    // Makes the timer fire once per arming. It is switched off before the run and not after it, so
    // a block played while Run pumps messages can arm the next run without being cancelled.
    if (C) C->tmrPerfStats.SetEnabled(false);
    if (StatsTimer) StatsTimer->Run();
}


void frmMain::Display7SegInt32(int32_t& Frequency) {
    FrequencyShown = Frequency;
    FrequencyDisplay::Display7SegInt32(Frequency);
}

void frmMain::MakeFilters() {
    // A call that arrives while a rebuild is in progress is dropped, not queued. FilterRebuilds
    // therefore counts the rebuilds that ran, not the requests. The HandlerScope holds off a close
    // until the filters are complete.
    if (MakeFiltersBusy) return;
    MakeFiltersBusy = true;
    HandlerScope Running(HandlerDepth);
    ++FilterRebuilds;
    FilterRebuild::MakeFilters();
    MakeFiltersBusy = false;
}


// The receive frames' handlers get this window's controls and its calls.
void frmMain::WireReceiverControls() {
    // Fills a table of borrowed pointers and passes it to ReceiverControls, which keeps the
    // handlers for these frames. ReceiverControls::Remove, called from RemoveHooks, ends their use
    // before C goes.
    frmMainControls& K = *C;
    ReceiverControls::Controls Set;
    Set.optMode = &K.optMode;
    Set.shpSAMLock = &K.shpSAMLock;
    Set.optFilter = &K.optFilter;
    Set.chkMusic = &K.chkMusic;
    Set.chkDynFilter = &K.chkDynFilter;
    Set.chkLMSNotch = &K.chkLMSNotch;
    Set.sldBW = &K.sldBW;
    Set.lblFLo = &K.lblFLo;
    Set.lblFloDesc = &K.lblFloDesc;
    Set.lblFHi = &K.lblFHi;
    Set.lblFHiDesc = &K.lblFHiDesc;
    Set.optIFFilter = &K.optIFFilter;
    Set.chkIFFilter = &K.chkIFFilter;
    Set.optAGC = &K.optAGC;
    Set.chkAGC = &K.chkAGC;
    Set.sldAGCAttack = &K.sldAGCAttack;
    Set.sldAGCDecay = &K.sldAGCDecay;
    Set.chkMute = &K.chkMute;
    Set.chkNotchOn = &K.chkNotchOn;
    Set.optNotch = &K.optNotch;
    Set.chkNotchAuto = &K.chkNotchAuto;
    Set.chkNotchType = &K.chkNotchType;
    Set.chkNotchMirror = &K.chkNotchMirror;
    Set.lblNotchCDesc = &K.lblNotchCDesc;
    Set.lblNotchWDesc = &K.lblNotchWDesc;
    Set.sldNotch = &K.sldNotch;
    Set.sldNotchWidth = &K.sldNotchWidth;
    Set.lblNotchWidth = &K.lblNotchWidth;
    Set.frNoiseReducer = &K.frNoiseReducer;
    Set.optNR = &K.optNR;
    Set.chkNoiseReducer = &K.chkNoiseReducer;
    Set.sldNoiseReducer = &K.sldNoiseReducer;
    Set.frNoiseBlanker = &K.frNoiseBlanker;
    Set.optNBlanker = &K.optNBlanker;
    Set.chkNBlanker = &K.chkNBlanker;
    Set.sldNBlanker = &K.sldNBlanker;
    Set.chkNB = &K.chkNB;
    Set.sldNB = &K.Readouts.sldNB;
    Set.frLMSAdjust = &K.frLMSAdjust;
    Set.picLMSNotchAdjustCaption = &K.picLMSNotchAdjustCaption;
    Set.lblLMSNotchAdjustCaption = &K.lblLMSNotchAdjustCaption;
    Set.lblLMSNotchAdjustDismiss = &K.lblLMSNotchAdjustDismiss;
    Set.chkLMSAlgorithmB = &K.chkLMSAlgorithmB;
    Set.chkLMSNormaliseGain = &K.chkLMSNormaliseGain;
    Set.cmdLMSNotchAdjustDefaults = &K.cmdLMSNotchAdjustDefaults;
    Set.cmdLMSNotchAdjustQuit = &K.cmdLMSNotchAdjustQuit;
    // LabelFor can answer with Label1 for an index that has no readout of its own. That answer is
    // turned into null, so the receive handlers do not write their text into Label1. With C
    // released the result is null as well.
    Set.ReadoutLabel = [this](int Index) -> ui::Label* {
        ui::Label* L = C ? C->Readouts.LabelFor(Index) : nullptr;
        return L == (C ? &C->Readouts.Label1 : nullptr) ? nullptr : L;
    };
    ReceiverControls::Hooks On;
    On.RunDREAM = [this] { RunDREAM(); };
    On.DarkenControls = [this] { DarkenControls(); };
    On.HighlightReadout = [this](int16_t& Index) { HighlightReadout(Index); };
    On.Pump = ui::DoEvents;
    ReceiverControls::Install(Set, std::move(On));
}
