#include "mainwindow/frmMain.h"

#include <QTimer>
#include <sstream>
#include <utility>
#include <vector>

#include "controls/FilterRebuild.h"
#include "cy27ee16/CY27EE16Hooks.h"
#include "dsp/Orvik.h"
#include "dsp/modLMS.h"
#include "frame/FiltersChanged.h"
#include "frame/core/Convert.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "frame/ProcessingObjects.h"
#include "frame/frmLog.h"
#include "frame/modIsProcessRunning.h"
#include "hardware/BFOReadout.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/ShaftEncoder.h"
#include "hardware/clsTinySCR.h"
#include "hardware/modEncoder.h"
#include "hardware/modSetupRX.h"
#include "frame/core/Format.h"
#include "mainwindow/ReadoutPanel.h"
#include "mainwindow/ReceiveSetup.h"
#include "mainwindow/ReceiveTables.h"
#include "platform/serial/MSComm.h"
#include "platform/process/Process.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Pump.h"
#include "receive/OrvikDX8.h"
#include "receive/ReceiveChain.h"
#include "receive/ReceiveWork.h"
#include "receive/frmDX8Events.h"
#include "recorder/clsWavFile.h"
#include "spectrum/MouseOverS.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/clsSpectrumAnalyser.h"
#include "spectrum/frmUpDateScopeDisplay.h"
#include "spectrum/modWheelMouse.h"

namespace {

constexpr int PowerOn = 0, PowerOff = 1, PowerClose = 2;
constexpr int DisplayTimerMs = 50;
constexpr int PerfStatsDelayMs = 10;
constexpr int UnloadRetryMs = 10;
constexpr double NoiseFloorScale = 100000.0;  // NoiseFloor is stored x 100000, whole
constexpr uint32_t ScopeTuneColour = 0x003F00;
constexpr uint32_t ScopeTuneMarkerColour = 0xC0C0C0;

using ReceiveSetup::ApplySoundcardCorrection;
using ReceiveSetup::FillAGCDelayLine;

std::string Get(const char* Key, const std::string& Default) {
    return plat::GetSetting(frmMain::SettingsApp, frmMain::SettingsSection, Key, Default);
}

void Save(const char* Key, const std::string& Value) {
    plat::SaveSetting(frmMain::SettingsApp, frmMain::SettingsSection, Key, Value);
}

struct ColourKey {
    const char* Key;
    int32_t PublicVars::SDRColourSchemesRecord::*Field;
};

constexpr ColourKey ColourKeys[] = {
    {"SDRBackgroundColour", &PublicVars::SDRColourSchemesRecord::Background},
    {"SDRLabelColour", &PublicVars::SDRColourSchemesRecord::Label},
    {"SDRFrameFocusColour", &PublicVars::SDRColourSchemesRecord::FrameFocus},
    {"SDRFrameNormalColour", &PublicVars::SDRColourSchemesRecord::FrameNormal},
    {"SDRTuningColour", &PublicVars::SDRColourSchemesRecord::Tuning},
    {"ScrollableLabelNormalColour", &PublicVars::SDRColourSchemesRecord::ScrollableLabelNormal},
    {"ScrollableLabelFocusColour", &PublicVars::SDRColourSchemesRecord::ScrollableLabelFocus},
};

// Sets up the receiver for the stored model; a number above the table means its last row.
void InitialiseReceiver() {
    frmLog::AddLog("frmMain.InitialiseRX:Start");
    if (auto V = ToBool(Get("EnableShaftEncoder", BoolText(EnableShaftEncoder)))) EnableShaftEncoder = *V;
    if (auto V = ToLong(Get("SDRModelNo", "0"))) SDRModelNo = *V;
    if (RXDefinitions::LastIndex >= 0 && SDRModelNo > RXDefinitions::LastIndex) SDRModelNo = RXDefinitions::LastIndex;
    modSetupRX::InitialiseRX(-1);
    frmLog::AddLog("frmMain.InitialiseRX:End");
}

}  // namespace

frmMain::frmMain() : ui::Form("frmMain") {}

frmMain::~frmMain() = default;

frmMain& frmMain::Instance() {
    static frmMain Main;
    return Main;
}

void frmMain::Form_Load() {
    frmLog::AddLog("frmMain.Form_Load:Start");
    SetCaption("OrvikSDR");
    SetBorderStyle(ui::BorderStyle::Sizable);
    Move(Left(), Top(), 14400, 9000);
    RestoreSettings();
    SerialControl = std::make_unique<MSComm>();
    SerialControl->OnComm = [] { MouseOverS::DecodeSerialEncoder(); };
    modSetupRX::MSComm1 = SerialControl.get();
    ReceiverObjects::TinySCR = std::make_unique<clsTinySCR>();

    // The analyser exists before the readouts, which read and set it; it is set up below.
    Analyser = std::make_unique<clsSpectrumAnalyser>();
    SpectrumAnalyser = Analyser.get();
    MouseOverS::InitEncoderHistory();
    CreateReadouts();
    CreateSoundCard();
    InitialiseReceiver();
    if (ReceiverObjects::VFO) HiSideLoFlag = ReceiverObjects::VFO->HiSideLo;

    CreateReceiveControls();
    SetUpAnalyser();
    ApplyRIT();
    frmUpDateScopeDisplay::ArmTimer(DisplayTimerMs);
    ReceiveWork::Allocate();
    WavFile = std::make_unique<clsWavFile>();
    BlockHandling = std::make_unique<ReceiveBlocks>();
    BlockHandling->Sound = Sound.get();
    BlockHandling->WavFile = WavFile.get();
    BlockHandling->IQChain = ReceiveChain::DoDSPIQ;
    BlockHandling->AudioChain = ReceiveChain::DoDSP;
    BlockHandling->Pump = ui::DoEvents;
    StatsTimer = std::make_unique<StatisticsTimer>(*BlockHandling);
    ReceiveTables::InitNotchValues();
    FillAGCDelayLine();
    modLMS::InitLMS();
    ReceiveTables::InitAGCPresets();
    FilterRebuild::InitFilterTables();
    FilterRebuild::SelectStartingMode();
    ShowAudioFilterEdges();

    modEncoder::EncoderTimerId = 4;
    modEncoder::EncoderTimerInterval = 10;
    modEncoder::StartEncoderTimer();

    frPower = std::make_unique<ui::Frame>(*this, "frPower");
    frPower->SetCaption("Power");
    frPower->Move(120, 120, 1500, 1200);
    PowerSwitch = std::make_unique<ui::OptionButtonArray>(*frPower, "optPwr");
    const char* Captions[] = {"On", "Off", "&Close"};
    for (int I = 0; I < 3; ++I) {
        ui::OptionButton& B = PowerSwitch->Add(I);
        B.SetCaption(Captions[I]);
        B.Move(120, 240 + I * 300, 1200, 255);
    }
    PowerSwitch->Item(PowerOff).SetValue(true);
    PowerSwitch->OnClick = [this](int Index) { optPwr_Click(Index); };

    InstallHooks();
    ApplySoundcardCorrection(SoundcardCorrection);
    if (AutoStartSDR) PowerSwitch->Item(PowerOn).SetValue(true);
    frmLog::AddLog("frmMain.Form_Load:End");
}

// The starting preset's edges in the filter-edge readouts, as choosing a preset shows them.
void frmMain::ShowAudioFilterEdges() {
    for (const auto& [Index, Edge] : {std::pair{lblFilterHiIndex, CurFilterHi}, std::pair{lblFilterLoIndex, CurFilterLo}}) {
        CtlArrayEntry& E = CtlArray[static_cast<size_t>(Index)];
        E.Value = E.Default = static_cast<float>(Edge);
        if (E.Control) E.Control->SetCaption(Format(E.Value, E.Format));
    }
}

bool frmMain::HandlersRunning() const {
    return HandlerDepth > 0 || ReceiveChain::InPass() || FilterRebuild::Busy() ||
           (BlockHandling && BlockHandling->Busy()) || (StatsTimer && StatsTimer->Running());
}

void frmMain::Form_QueryUnload(int& Cancel, int /*UnloadMode*/) {
    if (!HandlersRunning()) return;
    Cancel = 1;
    if (UnloadRetryPending) return;
    UnloadRetryPending = true;
    QTimer::singleShot(UnloadRetryMs, [this] {
        UnloadRetryPending = false;
        if (IsLoaded()) Unload();
    });
}

void frmMain::Form_Unload(int& /*Cancel*/) {
    frmLog::AddLog("frmMain.Form_Unload:Start");
    frmUpDateScopeDisplay::StopTimer();
    // A frame being drawn finishes before the analyser goes.
    for (int32_t Round = 0; Analyser && Analyser->InDisplay && Round < (1 << 24); ++Round) ui::DoEvents();
    if (PerfStatsTimer) PerfStatsTimer->SetEnabled(false);
    modEncoder::StopEncoderTimer();
    if (modWheelMouse::WheelHookInstalled()) modWheelMouse::RemoveWheelHook();
    if (Sound) {
        Sound->StopSound();
        Sound->ReleaseDevices();
    }
    // A block played while the sound stopped has armed both again.
    frmUpDateScopeDisplay::StopTimer();
    if (PerfStatsTimer) PerfStatsTimer->SetEnabled(false);
    ReceiverRunning = false;
    SaveSettings();
    RemoveHooks();
    // The process ends without destructors: everything that keeps settings saves them here.
    SpectrumAnalyser = nullptr;
    Analyser.reset();  // saves the analyser's settings
    if (ReceiverObjects::VFO) ReceiverObjects::VFO->SaveSettings();
    if (modSetupRX::Oscillator) modSetupRX::Oscillator->SaveSettings();
    if (modSetupRX::Transport) {
        modSetupRX::Transport->SaveSettings();
        modSetupRX::Transport->ClosePort();
    }
    modSetupRX::ReleaseRX();
    modSetupRX::MSComm1 = nullptr;
    SerialControl.reset();
    ReceiverObjects::TinySCR.reset();  // writes the preselector's calibration file
    ProcessingObjects::ReleaseProcessingObjects();  // the LMS filters and noise blanker save on release

    StatsTimer.reset();
    BlockHandling.reset();
    SoundCard = nullptr;
    DX8Events.reset();
    Sound.reset();
    WavFile.reset();
    ReceiveWork::Release();
    DestroyReceiveControls();
    DestroyReadouts();
    PowerSwitch.reset();
    frPower.reset();
    plat::FlushSettings();
    frmLog::AddLog("frmMain.Form_Unload:End");
}

void frmMain::RestoreSettings() {
    for (const auto& C : ColourKeys) {
        int32_t& Field = PublicVars::SDRColourSchemes.*(C.Field);
        if (auto V = ToLong(Get(C.Key, std::to_string(Field)))) Field = *V;
    }
    PathToDream = Get("DRM.PathToDream", "");
    DreamProgArgs = Get("DRM.DreamProgArgs", "");
    if (auto V = ToBool(Get("DRM.DreamCloseOnExit", "True"))) DreamCloseOnExit = *V;
    Orvik::SPLEnabled = false;
    if (Orvik::SPLAvailable) {
        if (auto V = ToBool(Get("UseSPL", "False"))) Orvik::SPLEnabled = *V;
    }
    if (auto V = ToLong(Get("CurrentPlaybackDevice", "1"))) StoredPlaybackDevice = *V;
    if (auto V = ToLong(Get("CurrentCaptureDevice", "1"))) StoredCaptureDevice = *V;
    if (auto V = ToBool(Get("PerfStatsOn", "False"))) PerfStatsOn = *V;
    if (auto V = ToBool(Get("MuteAf", "False"))) MuteAf = *V;
    if (auto V = ToBool(Get("DRM.MuteAFOnDRM", "False"))) MuteAFOnDRM = *V;
    if (auto V = ToBool(Get("PhaseBitCorrection", BoolText(PhaseBitCorrection)))) PhaseBitCorrection = *V;
    if (auto V = ToBool(Get("FlipIQ", BoolText(FlipIQ)))) FlipIQ = *V;
    if (auto V = ToDouble(Get("NoiseFloor", "1000000"))) NoiseFloor = static_cast<float>(*V / NoiseFloorScale);
    if (auto V = ToDouble(Get("SoundcardCorrection", "0"))) SoundcardCorrection = *V;
    // 0 is no correction: a balance of 1 would silence the corrected channel.
    if (auto V = ToDouble(Get("SoundcardCorrectionAmpBalance", "0"))) SoundcardCorrectionAmpBalance = *V;
    // The receive frequency's place on the I/Q band: 12 kHz below the LO (the usual IF)
    // until a band plan's state moves it. Applied once the readouts exist.
    StoredRIT = ToLong(Get("RITSetting", "12000")).value_or(12000);
    if (auto V = ToBool(Get("AutoStartSDR", "False"))) AutoStartSDR = *V;
}

void frmMain::SaveSettings() {
    for (const auto& C : ColourKeys) Save(C.Key, std::to_string(PublicVars::SDRColourSchemes.*(C.Field)));
    Save("DRM.PathToDream", PathToDream);
    Save("DRM.DreamProgArgs", DreamProgArgs);
    Save("DRM.DreamCloseOnExit", BoolText(DreamCloseOnExit));
    Save("UseSPL", BoolText(Orvik::SPLEnabled));
    Save("SDRModelNo", Str(SDRModelNo));
    Save("CurrentPlaybackDevice", Str(Sound ? Sound->CurrentPlaybackDevice() : StoredPlaybackDevice));
    Save("CurrentCaptureDevice", Str(Sound ? Sound->CurrentCaptureDevice() : StoredCaptureDevice));
    Save("PerfStatsOn", BoolText(PerfStatsOn));
    Save("MuteAf", BoolText(MuteAf));
    Save("DRM.MuteAFOnDRM", BoolText(MuteAFOnDRM));
    Save("PhaseBitCorrection", BoolText(PhaseBitCorrection));
    Save("FlipIQ", BoolText(FlipIQ));
    if (const auto Stored = CLng(static_cast<double>(NoiseFloor) * NoiseFloorScale)) Save("NoiseFloor", Str(*Stored));
    Save("SoundcardCorrection", Str(SoundcardCorrection));
    Save("SoundcardCorrectionAmpBalance", Str(SoundcardCorrectionAmpBalance));
    Save("RITSetting", Str(RITOffset));
    Save("AutoStartSDR", BoolText(AutoStartSDR));
}

// The stored RIT offset chooses the I/Q half and, through the BFO readout, the mixing
// frequency, the filters and the passband marker.
void frmMain::ApplyRIT() {
    const int32_t Rate = PublicConstants::SampleRate;
    RITOffset = StoredRIT;
    IQSelectUpper = RITOffset >= Rate / 2;
    int32_t Bfo = RITOffset - Rate / 4;
    if (SpectrumAnalyser && SpectrumAnalyser->IQMode() && IQSelectUpper) Bfo -= Rate / 2;
    CtlArray[lblBFOIndex].Value = static_cast<float>(Bfo);
    MouseOverS::lblBFO_Wheel();
}

void frmMain::CreateReceiveControls() {
    // The spectrum display: two pictures in their container and the tuning strip below.
    picScopeContainer = std::make_unique<ui::PictureBox>(*this, "picScopeContainer");
    picScopeContainer->Move(1800, 120, 9900, 4200);
    picScope = std::make_unique<ui::ControlArray<ui::PictureBox>>(*picScopeContainer, "picScope");
    for (int I = 0; I < 2; ++I) picScope->Add(I).Move(0, 318, 9900, 4200 - 453);
    picSldScopeTune = std::make_unique<ui::PictureBox>(*this, "picSldScopeTune");
    picSldScopeTune->Move(1800, 4380, 9900, 300);
    picSldScopeTune->SetBackColor(ScopeTuneColour);
    picSldScopeTune->SetForeColor(ScopeTuneColour);
    picSldScopeTune->SetScaleMode(ui::vbUser);
    picSldScopeTune->SetScaleLeft(0);
    picSldScopeTune->SetScaleWidth(PublicConstants::SampleRate > 0 ? PublicConstants::SampleRate : 48000);
    shpScopeTune = std::make_unique<ui::Shape>(*picSldScopeTune, "shpScopeTune");
    shpScopeTune->SetFillColor(ScopeTuneMarkerColour);
    shpScopeTune->SetBorderColor(ScopeTuneMarkerColour);
    shpScopeTune->SetFillStyle(ui::Shape::FillSolid);

    frScopeMode = std::make_unique<ui::Frame>(*this, "frScopeMode");
    frScopeMode->Move(1800, 4740, 3000, 500);
    chkScopeMode = std::make_unique<ui::CheckBoxArray>(*frScopeMode, "chkScopeMode");
    const char* ModeCaptions[] = {"Freq", "Time", "Phase"};
    for (int I = 0; I < 3; ++I) {
        ui::CheckBox& Box = chkScopeMode->Add(I);
        Box.SetCaption(ModeCaptions[I]);
        Box.Move(60 + I * 950, 180, 900, 255);
    }
    chkScopeMode->OnClick = [this](int Index) { chkScopeMode_Click(Index); };

    // Statistics panel: captions beside lblStatsVal(0) to (5).
    frStats = std::make_unique<ui::Frame>(*this, "frStats");
    frStats->SetCaption("Stats");
    frStats->Move(120, 1440, 1620, 3000);
    StatsCaptions = std::make_unique<ui::LabelArray>(*frStats, "lblStats");
    StatsValues = std::make_unique<ui::LabelArray>(*frStats, "lblStatsVal");
    struct Row {
        int Caption;
        const char* Text;
        int Value;
    };
    constexpr Row Rows[] = {{4, "Peak In", 0}, {5, "Peak Out", 1}, {7, "AGC Level", 2}, {6, "LO", 3}, {8, "DSP Window", 4}};
    int Top = 240;
    for (const Row& R : Rows) {
        ui::Label& C = StatsCaptions->Add(R.Caption);
        C.SetCaption(R.Text);
        C.Move(60, Top, 700, 220);
        StatsValues->Add(R.Value).Move(780, Top, 800, 220);
        Top += 240;
    }
    StatsValues->Add(5).Move(780, Top, 800, 220);
    for (int I = 0; I < 6; ++I) StatsValues->Item(I).SetBackColor(0);
    PerfStatsBox = std::make_unique<ui::CheckBox>(*frStats, "chkPerfStatsOn");
    PerfStatsBox->SetCaption("On");
    PerfStatsBox->Move(60, 1980, 700, 255);
    PerfStatsBox->SetValue(PerfStatsOn ? ui::CheckBox::vbChecked : ui::CheckBox::vbUnchecked);
    PerfStatsBox->OnClick = [this] { PerfStatsOn = PerfStatsBox->Value() == ui::CheckBox::vbChecked; };
    MuteBox = std::make_unique<ui::CheckBox>(*frStats, "chkMute");
    MuteBox->SetCaption("Mute");
    MuteBox->Move(780, 1980, 800, 255);
    MuteBox->SetValue(MuteAf ? ui::CheckBox::vbChecked : ui::CheckBox::vbUnchecked);
    MuteBox->OnClick = [this] { MuteAf = MuteBox->Value() == ui::CheckBox::vbChecked; };
    ZeroSButton = std::make_unique<ui::CommandButton>(*frStats, "cmdCalibrateSMeter");
    ZeroSButton->SetCaption("ZeroS");
    ZeroSButton->Move(60, 2340, 700, 300);
    ZeroSButton->OnClick = [] {
        if (!SMeterZeroRequest) SMeterZeroRequest = true;
    };

    IQSelectUpperBox = std::make_unique<ui::CheckBox>(*this, "chkIQSelectUpper");
    IQSelectUpperBox->SetCaption("IQ Upper");
    IQSelectUpperBox->SetForeColor(0x0000FF);
    IQSelectUpperBox->Move(120, 4560, 1500, 255);
    IQSelectUpperBox->OnClick = [this] {
        // The chain recomputes it from the RIT offset on every block.
        if (IQInput && !VFOControl) IQSelectUpper = IQSelectUpperBox->Value() == ui::CheckBox::vbChecked;
    };
    TuneLoBox = std::make_unique<ui::CheckBox>(*this, "chkTuneLo");
    TuneLoBox->SetCaption("Low Side LO");
    TuneLoBox->Move(120, 4860, 1500, 255);
    TuneLoBox->SetValue(HiSideLoFlag ? ui::CheckBox::vbUnchecked : ui::CheckBox::vbChecked);
    TuneLoBox->OnClick = [this] { chkTuneLo_Click(); };

    frMode = std::make_unique<ui::Frame>(*this, "frMode");
    frMode->SetCaption("Mode");
    frMode->Move(120, 5220, 1500, 600);
    ModeButtons = std::make_unique<ui::OptionButtonArray>(*frMode, "optMode");
    ModeButtons->Add(6).SetCaption("SAM");
    ModeButtons->Item(6).Move(60, 240, 1300, 255);
    frSpectrumSource = std::make_unique<ui::Frame>(*this, "frSpectrumSource");
    frSpectrumSource->SetCaption("Source");
    frSpectrumSource->Move(5000, 4740, 2000, 600);
    SourceButtons = std::make_unique<ui::OptionButtonArray>(*frSpectrumSource, "optSpectrumSource");
    SourceButtons->Add(4).SetCaption("Corrected IF");
    SourceButtons->Item(4).Move(60, 240, 1800, 255);
    SourceButtons->OnClick = [](int Index) {
        SpectrumSource = Index;
        MouseOverS::ApplyScopeView();
    };
    shpSAMLock = std::make_unique<ui::Shape>(*this, "shpSAMLock");
    shpSAMLock->Move(1680, 5280, 120, 120);
    shpSAMLock->SetFillStyle(ui::Shape::FillSolid);
    shpSAMLock->SetFillColor(0x00FF00);
    shpSAMLock->SetVisible(false);

    PerfStatsTimer = std::make_unique<ui::Timer>(*this, "tmrPerfStats");
    PerfStatsTimer->SetEnabled(false);
    PerfStatsTimer->OnTimer = [this] { tmrPerfStats_Timer(); };
}

void frmMain::DestroyReceiveControls() {
    PerfStatsTimer.reset();
    shpSAMLock.reset();
    SourceButtons.reset();
    frSpectrumSource.reset();
    ModeButtons.reset();
    frMode.reset();
    TuneLoBox.reset();
    IQSelectUpperBox.reset();
    ZeroSButton.reset();
    MuteBox.reset();
    PerfStatsBox.reset();
    StatsValues.reset();
    StatsCaptions.reset();
    frStats.reset();
    chkScopeMode.reset();
    frScopeMode.reset();
    shpScopeTune.reset();
    picSldScopeTune.reset();
    picScope.reset();
    picScopeContainer.reset();
}

void frmMain::CreateReadouts() {
    frReadouts = std::make_unique<ui::Frame>(*this, "frReadouts");
    frReadouts->SetCaption("Readouts");
    frReadouts->Move(3240, 5400, 11040, 3360);
    Readouts = std::make_unique<ReadoutPanel::Panel>(*frReadouts);
    Readouts->InstallControls();
    Readouts->Fill();
    frFreqCtl = std::make_unique<ui::Frame>(*this, "frFreqCtl");
    frFreqCtl->Move(120, 6000, 3000, 900);
    picFreqDisp = std::make_unique<ui::PictureBox>(*frFreqCtl, "picFreqDisp");
    picFreqDisp->Move(60, 180, 2200, 600);
    lblTuningRate = std::make_unique<ui::Label>(*frFreqCtl, "lblTuningRate");
    lblTuningRate->Move(2300, 180, 650, 255);
    modWheelMouse::init(frFreqCtl.get(), picFreqDisp.get(), lblTuningRate.get(), this);
    if (!RunningInIDE) modWheelMouse::InstallWheelHook();
}

void frmMain::DestroyReadouts() {
    modWheelMouse::Controls = {};
    Readouts.reset();
    frReadouts.reset();
    ResetCtlArray();  // no entry keeps a control or handler of this window
    lblTuningRate.reset();
    picFreqDisp.reset();
    frFreqCtl.reset();
}

void frmMain::SetUpAnalyser() {
    using PublicConstants::FFTOrder;
    clsSpectrumAnalyser& A = *Analyser;
    A.FSampling = PublicConstants::SampleRate;
    A.Order = FFTOrder;
    ui::PictureBox& First = picScope->Item(0);
    ui::PictureBox& Second = picScope->Item(1);
    First.SetScaleLeft(0);
    First.SetScaleWidth(1024);
    Second.SetScaleLeft(0);
    Second.SetScaleWidth(First.ScaleWidth());
    A.picDisplay0(&First);
    A.picDisplay1(&Second);
    A.LetshpScopeTune(shpScopeTune.get());
    A.LetpicSldScopeTune(picSldScopeTune.get());
    A.LetStartBin(0);
    A.LetStopBin(FFTOrder > 0 ? int32_t{1} << (FFTOrder - 1) : 0);
    A.FStart = 0;
    A.FEnd = 2 * CurrentIFOffset;
    const double Tuned = ReceiverObjects::VFO ? ReceiverObjects::VFO->TunedFrequency() / 10.0 : 0.0;
    A.FOffset = CLng(Tuned - (A.FEnd - A.FStart) / 2.0).value_or(0);
    A.init();
    const int32_t Mode = A.mode();
    if (chkScopeMode->Exists(Mode)) chkScopeMode_Click(Mode);
    A.LetIQMode(IQInput);
    A.Freeze = true;
}

void frmMain::CreateSoundCard() {
    Sound = std::make_unique<OrvikDX8>();
    SoundCard = Sound.get();
    DX8Events = std::make_unique<frmDX8Events>();
    DX8Events->Form_Load();
    OrvikDX8& S = *Sound;
    S.LetFSampling(PublicConstants::SampleRate);
    S.LetNoChannelsIn(2);
    S.LetNoChannelsOut(2);
    S.LetNoBlocksInBuffer(4);
    S.LetSamplesPerEvent(PublicConstants::BlockSize);
    S.LetBitsPerSample(PublicConstants::SampleBits);
    S.LetInp2OutpBufferRatio(1);
    S.LetCurrentPlaybackDevice(StoredPlaybackDevice);
    S.LetCurrentCaptureDevice(StoredCaptureDevice);
    S.DataReady = [this](SampleBlock& C1, SampleBlock& C2, int32_t N) { SoundCard_DataReady(C1, C2, N); };
    S.DataOut = [this](std::vector<int16_t>&, int32_t, int32_t) { SoundCard_DataOut(); };
}

void frmMain::InstallHooks() {
    PublicVars::MakeFiltersHook = [this] { MakeFilters(); };
    PublicVars::UpdateShpScopeTuneHook = [] {
        if (SpectrumAnalyser) SpectrumAnalyser->UpdateShpScopeTune();
    };
    frmUpDateScopeDisplay::MainWindowMinimised = [this] { return WindowState() == ui::vbMinimized; };
    ReceiveChain::FilePlayingHook = [this] { return WavFile && WavFile->IsPlaying(); };
    ReceiveChain::SAMLockHook = [this](bool Locked) {
        if (shpSAMLock) shpSAMLock->SetVisible(Locked);
    };

    modEncoder::ShaftTimerHook = [this] { tmrShaft_Timer(); };
    modEncoder::Display7SegInt32Hook = [this](int32_t& Frequency) { Display7SegInt32(Frequency); };
    modEncoder::RITSettingHook = [] { return RITOffset; };
    BFOReadout::SetValue = [](float Value) { CtlArray[lblBFOIndex].Value = Value; };
    BFOReadout::lblBFO_Wheel = [] { MouseOverS::lblBFO_Wheel(); };
    CY27EE16Hooks::RITOffset = [] { return RITOffset; };
    CY27EE16Hooks::LetRITOffset = [](int32_t Hz) { RITOffset = Hz; };
    CY27EE16Hooks::SetScopeTuneValue = [](float Value) { CtlArray[picSldScopeTuneIndex].Value = Value; };
    CY27EE16Hooks::IQMode = [] { return SpectrumAnalyser != nullptr && SpectrumAnalyser->IQMode(); };
    CY27EE16Hooks::IQUpperHalf = [] { return IQSelectUpper; };
    CY27EE16Hooks::UpdateShpScopeTune = [] {
        if (SpectrumAnalyser) SpectrumAnalyser->UpdateShpScopeTune();
    };

    StatisticsTimer::Hooks& On = StatsTimer->On;
    On.Minimised = [this] { return WindowState() == ui::vbMinimized; };
    On.UpdateSMeter = [this](float& Level) { UpdateSMeter(Level); };
    On.SetStat = [this](int Index, const std::string& Caption) {
        if (ui::Label* L = StatsValues ? StatsValues->Find(Index) : nullptr) L->SetCaption(Caption);
    };
    On.SetStatColour = [this](int Index, uint32_t Colour) {
        if (ui::Label* L = StatsValues ? StatsValues->Find(Index) : nullptr) L->SetForeColor(Colour);
    };
    On.MakeFilters = [this] { MakeFilters(); };
    On.UpdateShpScopeTune = [] {
        if (SpectrumAnalyser) SpectrumAnalyser->UpdateShpScopeTune();
    };
    On.Pump = ui::DoEvents;
    On.ShowIQSelectUpper = [this](bool Visible) { IQSelectUpperBox->SetVisible(Visible); };
    On.ShowTuneLo = [this](bool Visible) { TuneLoBox->SetVisible(Visible); };
    On.UncheckTuneLo = [this] { TuneLoBox->SetValue(ui::CheckBox::vbUnchecked); };
    On.ShowSAM = [this](bool Visible) { ModeButtons->Item(6).SetVisible(Visible); };
    On.ShowCorrectedIF = [this](bool Visible) { SourceButtons->Item(4).SetVisible(Visible); };
}

void frmMain::RemoveHooks() {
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
    CY27EE16Hooks::RITOffset = nullptr;
    CY27EE16Hooks::LetRITOffset = nullptr;
    CY27EE16Hooks::SetScopeTuneValue = nullptr;
    CY27EE16Hooks::IQMode = nullptr;
    CY27EE16Hooks::IQUpperHalf = nullptr;
    CY27EE16Hooks::UpdateShpScopeTune = nullptr;
}

void frmMain::optPwr_Click(int Index) {
    if (Index == PowerClose) {
        Unload();
        return;
    }
    HandlerScope Running(HandlerDepth);  // starting and stopping the sound pump messages
    switch (Index) {
    case PowerOn:
        MakeFilters();
        if (SpectrumAnalyser) SpectrumAnalyser->Freeze = false;
        frmUpDateScopeDisplay::StopTimer();  // from now on the played blocks arm it
        // A device that is listed but cannot be opened fails silently further down; say so
        // (a device missing from the lists has had its message already).
        if (Sound && !Sound->StartSound() && Sound->LastErr() != OrvikDX8::ErrDeviceOpen) {
            const std::string Why = Sound->LastErrText();
            frmLog::AddLog("frmMain.optPwr_Click:StartSound failed " + Str(Sound->LastErr()) + " " + Why);
            ui::MsgBox("Unable to start the sound card" + (Why.empty() ? std::string() : "\n" + Why),
                       ui::vbOKOnly | ui::vbExclamation);
        }
        ReceiverRunning = true;
        if (RunningInIDE) modWheelMouse::InstallWheelHook();
        PowerSwitch->Item(PowerClose).SetVisible(false);
        break;
    case PowerOff:
        ReceiverRunning = false;
        if (Sound) Sound->StopSound();
        if (SpectrumAnalyser) SpectrumAnalyser->Freeze = true;
        if (PerfStatsTimer) PerfStatsTimer->SetEnabled(false);
        frmUpDateScopeDisplay::ArmTimer(DisplayTimerMs);
        if (RunningInIDE) modWheelMouse::RemoveWheelHook();
        PowerSwitch->Item(PowerClose).SetVisible(true);
        break;
    default:
        break;
    }
}

void frmMain::SoundCard_DataReady(SampleBlock& Channel1, SampleBlock& Channel2, int32_t NoSamples) {
    HandlerScope Running(HandlerDepth);
    if (BlockHandling) BlockHandling->DataReady(Channel1, Channel2, NoSamples);
}

void frmMain::SoundCard_DataOut() {
    frmUpDateScopeDisplay::ArmTimer(1);
    // One statistics run about 10 ms after each played block; the run switches the timer off.
    if (PerfStatsTimer) {
        PerfStatsTimer->SetInterval(PerfStatsDelayMs);
        PerfStatsTimer->SetEnabled(true);
    }
}

void frmMain::tmrPerfStats_Timer() {
    HandlerScope Running(HandlerDepth);
    if (PerfStatsTimer) PerfStatsTimer->SetEnabled(false);
    if (StatsTimer) StatsTimer->Run();
}

void frmMain::UpdateSMeter(float& Level) { LastSMeterLevel = Level; }

void frmMain::chkScopeMode_Click(int Index) {
    if (ScopeModeBusy) return;
    ScopeModeBusy = true;
    if (SpectrumAnalyser) SpectrumAnalyser->Letmode(Index);
    // The boxes act as one choice.
    for (int I : chkScopeMode->Indexes())
        chkScopeMode->Item(I).SetValue(I == Index ? ui::CheckBox::vbChecked : ui::CheckBox::vbUnchecked);
    MouseOverS::ApplyScopeView();
    ScopeModeBusy = false;
}

void frmMain::chkTuneLo_Click() {
    HandlerScope Running(HandlerDepth);
    const bool HighSide = TuneLoBox->Value() != ui::CheckBox::vbChecked;
    if (ReceiverObjects::VFO) ReceiverObjects::VFO->HiSideLo = HighSide;
    HiSideLoFlag = HighSide;
    PublicVars::SetFiltersChanged(true);
    if (ReceiverObjects::VFO) ReceiverObjects::VFO->LetTunedFrequency(ReceiverObjects::VFO->TunedFrequency());
}

// The serial encoder's pending steps: one tuning step per direction.
void frmMain::tmrShaft_Timer() {
    clsVFO* VFO = ReceiverObjects::VFO.get();
    if (VFO && ShaftStepsUp > 0) VFO->Inc_Freq(0);
    if (VFO && ShaftStepsDown > 0) VFO->Dec_Freq(0);
    ShaftStepsUp = 0;
    ShaftStepsDown = 0;
    if (VFO) {
        int32_t Shown = VFO->TunedFrequency();
        Display7SegInt32(Shown);
    }
}

void frmMain::Display7SegInt32(int32_t& Frequency) { FrequencyShown = Frequency; }

void frmMain::MakeFilters() {
    if (MakeFiltersBusy) return;
    MakeFiltersBusy = true;
    HandlerScope Running(HandlerDepth);
    ++FilterRebuilds;
    FilterRebuild::MakeFilters();
    MakeFiltersBusy = false;
}

void frmMain::RunDREAM() {
    const int16_t Running = modIsProcessRunning::IsProcessRunning("DREAM.exe");
    if (Running < 0 || Running > 1) {
        ui::MsgBox("Unable to check whether DREAM is already running", ui::vbExclamation + ui::vbOKOnly);
        return;
    }
    if (Running == 1) return;
    if (PathToDream.empty()) return;
    std::vector<std::string> Args;
    std::istringstream Words(DreamProgArgs);
    for (std::string W; Words >> W;) Args.push_back(W);
    const int Pid = plat::StartProcess(PathToDream, Args);
    if (Pid > 0) DreamProcessId = Pid;
}
