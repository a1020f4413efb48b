#include "mainwindow/frmMain.h"

#include <sstream>
#include <vector>

#include "dsp/Orvik.h"
#include "dsp/modLMS.h"
#include "frame/FiltersChanged.h"
#include "frame/core/Convert.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "frame/ProcessingObjects.h"
#include "frame/frmLog.h"
#include "frame/modIsProcessRunning.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/ShaftEncoder.h"
#include "hardware/clsTinySCR.h"
#include "hardware/modEncoder.h"
#include "hardware/modSetupRX.h"
#include "platform/serial/MSComm.h"
#include "platform/process/Process.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Pump.h"

namespace {

constexpr int PowerOn = 0, PowerOff = 1, PowerClose = 2;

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
    Move(Left(), Top(), 9600, 3600);
    RestoreSettings();
    SerialControl = std::make_unique<MSComm>();
    SerialControl->OnComm = [] { MouseOverS::DecodeSerialEncoder(); };
    modSetupRX::MSComm1 = SerialControl.get();
    ReceiverObjects::TinySCR = std::make_unique<clsTinySCR>();
    InitialiseReceiver();
    modLMS::InitLMS();
    MouseOverS::InitEncoderHistory();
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

    PublicVars::MakeFiltersHook = [this] { MakeFilters(); };
    frmLog::AddLog("frmMain.Form_Load:End");
}

void frmMain::Form_Unload(int& /*Cancel*/) {
    frmLog::AddLog("frmMain.Form_Unload:Start");
    ReceiverRunning = false;
    SaveSettings();
    PublicVars::MakeFiltersHook = nullptr;
    modEncoder::StopEncoderTimer();
    // The process ends without destructors: everything that keeps settings saves them here.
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
}

void frmMain::SaveSettings() {
    for (const auto& C : ColourKeys) Save(C.Key, std::to_string(PublicVars::SDRColourSchemes.*(C.Field)));
    Save("DRM.PathToDream", PathToDream);
    Save("DRM.DreamProgArgs", DreamProgArgs);
    Save("DRM.DreamCloseOnExit", BoolText(DreamCloseOnExit));
    Save("UseSPL", BoolText(Orvik::SPLEnabled));
    Save("SDRModelNo", Str(SDRModelNo));
}

void frmMain::optPwr_Click(int Index) {
    switch (Index) {
    case PowerOn:
        MakeFilters();
        ReceiverRunning = true;
        PowerSwitch->Item(PowerClose).SetVisible(false);
        break;
    case PowerOff:
        ReceiverRunning = false;
        PowerSwitch->Item(PowerClose).SetVisible(true);
        break;
    case PowerClose:
        Unload();
        break;
    default:
        break;
    }
}

void frmMain::MakeFilters() {
    if (MakeFiltersBusy) return;
    MakeFiltersBusy = true;
    while (DspBusy) ui::DoEvents();
    ++FilterRebuilds;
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
