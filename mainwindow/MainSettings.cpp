// The "frmMain" section of the settings store: read once by the load, written once by the
// unload. Every read passes a default; a text that does not convert leaves its variable as
// it was and is traced with its key.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>

#include "dsp/Orvik.h"
#include "frame/core/Convert.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ShaftEncoder.h"
#include "mainwindow/frmMain.h"
#include "platform/process/AppPaths.h"
#include "platform/settings/Settings.h"
#include "receive/OrvikDX8.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/TuningNow.h"

namespace {

constexpr double NoiseFloorScale = 100000.0;  // NoiseFloor is stored x 100000, whole
constexpr int TinySCRIndex = 30;

std::string Get(const char* Key, const std::string& Default) {
    return plat::GetSetting(frmMain::SettingsApp, frmMain::SettingsSection, Key, Default);
}

void Unreadable(const char* Key, const std::string& Text) {
    frmLog::AddLog(std::string("RestoreSettings : ") + Key + " unreadable \"" + Text + "\", kept");
}

// Each reader keeps Var when the stored text is not a value of its type.
void Read(const char* Key, bool& Var) {
    const std::string Text = Get(Key, BoolText(Var));
    if (auto V = ToBool(Text)) Var = *V;
    else Unreadable(Key, Text);
}

void Read(const char* Key, int32_t& Var) {
    const std::string Text = Get(Key, Str(Var));
    if (auto V = ToLong(Text)) Var = *V;
    else Unreadable(Key, Text);
}

void Read(const char* Key, double& Var) {
    const std::string Text = Get(Key, Str(Var));
    if (auto V = ToDouble(Text); V && std::isfinite(*V)) Var = *V;
    else Unreadable(Key, Text);
}

void Read(const char* Key, std::string& Var) { Var = Get(Key, Var); }

// A stored value inside Lo .. Hi, else clamped there (traced).
int32_t Clamped(const char* Key, int32_t Value, int32_t Lo, int32_t Hi) {
    if (Value >= Lo && Value <= Hi) return Value;
    const int32_t To = Value < Lo ? Lo : Hi;
    frmLog::AddLog(std::string("RestoreSettings : ") + Key + " " + Str(Value) + " out of range, " + Str(To) + " used");
    return To;
}

// The leading number of a text ("3 ab" -> 3), rounded; nullopt when it starts with none.
std::optional<int32_t> LeadingNumber(const std::string& Text) {
    size_t End = 0;
    while (End < Text.size() && (Text[End] == ' ' || Text[End] == '\t')) ++End;
    if (End < Text.size() && (Text[End] == '+' || Text[End] == '-')) ++End;
    while (End < Text.size() && (std::isdigit(static_cast<unsigned char>(Text[End])) || Text[End] == '.')) ++End;
    return ToLong(Text.substr(0, End));
}

struct Saver {
    int Failed = 0;
    void operator()(const char* Key, const std::string& Value) {
        // A key that cannot be written is skipped; the others are still written.
        if (!plat::SaveSetting(frmMain::SettingsApp, frmMain::SettingsSection, Key, Value)) ++Failed;
    }
};

}  // namespace

void frmMain::RestoreSettings() {
    frmLog::AddLog("RestoreSettings : Start");
    int32_t Model = SDRModelNo;
    Read("SDRModelNo", Model);
    if (RXDefinitions::LastIndex >= 0 && Model > RXDefinitions::LastIndex) Model = RXDefinitions::LastIndex;
    SDRModelNo = Model;
    Read("CurrentMainBandIndex", CurrentMainBandIndex);
    {
        const std::string Text = Get("NoiseFloor", "1000000");
        const auto V = ToDouble(Text);
        const double Level = V ? *V / NoiseFloorScale : NAN;
        if (std::isfinite(Level) && std::fabs(Level) <= 3.0e38) NoiseFloor = static_cast<float>(Level);
        else Unreadable("NoiseFloor", Text);
    }
    DisplayMode = 2;
    Read("DisplayMode", DisplayMode);
    // The four display sizes are 0-3; another value would leave the window without a layout.
    DisplayMode = Clamped("DisplayMode", DisplayMode, 0, 3);
    {
        const std::string Text = Get("ScopeSource", "0");
        if (auto V = LeadingNumber(Text)) SpectrumSource = Clamped("ScopeSource", *V, 0, 4);
        else Unreadable("ScopeSource", Text);
    }
    PerfStatsOn = false;
    Read("PerfStatsOn", PerfStatsOn);
    // The fast route only when its library was found at start.
    if (Orvik::SPLAvailable) {
        bool Use = false;
        Read("UseSPL", Use);
        Orvik::SPLEnabled = Use;
    }
    ShaftAutoRate = false;
    Read("ShaftAutoRate", ShaftAutoRate);
    EnableShaftEncoder = false;
    Read("EnableShaftEncoder", EnableShaftEncoder);
    ScrollWheelEnableOverScope = false;
    Read("ScrollWheelEnableOverScope", ScrollWheelEnableOverScope);
    // The devices open at the first "On".
    if (SoundObject) {
        int32_t Device = 1;
        Read("CurrentPlaybackDevice", Device);
        SoundObject->LetCurrentPlaybackDevice(Device);
        Device = 1;
        Read("CurrentCaptureDevice", Device);
        SoundObject->LetCurrentCaptureDevice(Device);
    }
    MuteAf = false;
    Read("MuteAf", MuteAf);
    NBOn = false;
    Read("NBOn", NBOn);
    bool NROn = false;
    Read("NROn", NROn);
    NoiseReducerOn = NROn;
    NRLevelIndex = 0;
    Read("NRLevel", NRLevelIndex);
    HiLiteBorder = false;
    Read("MouseOverS.HiLiteBorder", HiLiteBorder);
    RunDreamOnDRM = false;
    Read("DRM.RunDreamOnDRM", RunDreamOnDRM);
    MuteAFOnDRM = false;
    Read("DRM.MuteAFOnDRM", MuteAFOnDRM);
    CloseSoundcardOnDRM = false;
    Read("DRM.CloseSoundcardOnDRM", CloseSoundcardOnDRM);
    PathToDream.clear();
    Read("DRM.PathToDream", PathToDream);
    DreamProgArgs.clear();
    Read("DRM.DreamProgArgs", DreamProgArgs);
    DreamWindowStyle = 1;
    Read("DRM.DreamWindowStyle", DreamWindowStyle);
    DreamCloseOnExit = true;
    Read("DRM.DreamCloseOnExit", DreamCloseOnExit);
    DreamCloseOnModeChange = false;
    Read("DRM.DreamCloseOnModeChange", DreamCloseOnModeChange);
    KBDSupport = false;
    Read("KBDSupport", KBDSupport);
    AutoTrackPresets = true;
    Read("AutoTrackPresets", AutoTrackPresets);
    FormCaptionOffOnPwrOn = false;
    Read("FormCaptionOffOnPwrOn", FormCaptionOffOnPwrOn);
    AutoStartSDR = false;
    Read("AutoStartSDR", AutoStartSDR);
    SaveRecordingsPath = plat::DataDir().string();
    Read("SaveRecordingsPath", SaveRecordingsPath);
    Read("PhaseBitCorrection", PhaseBitCorrection);
    Read("FlipIQ", FlipIQ);
    SoundcardCorrection = 0.0;
    Read("SoundcardCorrection", SoundcardCorrection);
    // 0 is no correction: a balance of 1 would silence the corrected channel.
    SoundcardCorrectionAmpBalance = 0.0;
    Read("SoundcardCorrectionAmpBalance", SoundcardCorrectionAmpBalance);
    RunPriority = 256;
    Read("RunPriority", RunPriority);
    // The receive frequency's place on the I/Q band, 12 kHz (the usual IF) until a band
    // plan's state moves it; kept on the tuning strip's scale, 0 .. Fs.
    int32_t RIT = 12000;
    Read("RITSetting", RIT);
    StoredRIT = Clamped("RITSetting", RIT, 0, PublicConstants::SampleRate);
    {
        CtlArrayEntry& E = CtlArray[TinySCRIndex];
        double Cap = E.Min + (E.Max - E.Min) / 2.0;
        Read("TinySCR.CapPF", Cap);
        E.Value = static_cast<float>(std::clamp(Cap, static_cast<double>(E.Min), static_cast<double>(E.Max)));
        if (E.Handler) E.Handler();
    }
    ConfigLastTabShown = 1;
    Read("ConfigLastTabShown", ConfigLastTabShown);
    frmLog::AddLog("RestoreSettings : End");
}

void frmMain::SaveSettings() {
    Saver Save;
    Save("SDRModelNo", Str(SDRModelNo));
    Save("CurrentMainBandIndex", Str(CurrentMainBandIndex));
    // Rounded: truncated, the level would lose a unit at every run.
    if (const auto Stored = CLng(static_cast<double>(NoiseFloor) * NoiseFloorScale)) Save("NoiseFloor", Str(*Stored));
    Save("DisplayMode", Str(DisplayMode));
    Save("ScopeSource", Str(SpectrumSource));
    Save("PerfStatsOn", BoolText(PerfStatsOn));
    Save("UseSPL", BoolText(Orvik::SPLEnabled));
    Save("ShaftAutoRate", BoolText(ShaftAutoRate));
    Save("EnableShaftEncoder", BoolText(EnableShaftEncoder));
    Save("ScrollWheelEnableOverScope", BoolText(ScrollWheelEnableOverScope));
    Save("CurrentPlaybackDevice", Str(SoundObject ? SoundObject->CurrentPlaybackDevice() : 1));
    Save("CurrentCaptureDevice", Str(SoundObject ? SoundObject->CurrentCaptureDevice() : 1));
    Save("MuteAf", BoolText(MuteAf));
    Save("NBOn", BoolText(NBOn));
    Save("NB", Str(CtlArray[9].Value));
    Save("NROn", BoolText(NoiseReducerOn));
    Save("NRLevel", Str(NRLevelIndex));
    Save("MouseOverS.HiLiteBorder", BoolText(HiLiteBorder));
    Save("DRM.RunDreamOnDRM", BoolText(RunDreamOnDRM));
    Save("DRM.MuteAFOnDRM", BoolText(MuteAFOnDRM));
    Save("DRM.CloseSoundcardOnDRM", BoolText(CloseSoundcardOnDRM));
    Save("DRM.PathToDream", PathToDream);
    Save("DRM.DreamProgArgs", DreamProgArgs);
    Save("DRM.DreamWindowStyle", Str(DreamWindowStyle));
    Save("DRM.DreamCloseOnExit", BoolText(DreamCloseOnExit));
    Save("DRM.DreamCloseOnModeChange", BoolText(DreamCloseOnModeChange));
    Save("KBDSupport", BoolText(KBDSupport));
    Save("AutoTrackPresets", BoolText(AutoTrackPresets));
    Save("FormCaptionOffOnPwrOn", BoolText(FormCaptionOffOnPwrOn));
    Save("AutoStartSDR", BoolText(AutoStartSDR));
    Save("SaveRecordingsPath", SaveRecordingsPath);
    Save("PhaseBitCorrection", BoolText(PhaseBitCorrection));
    Save("FlipIQ", BoolText(FlipIQ));
    Save("SoundcardCorrection", Str(SoundcardCorrection));
    Save("SoundcardCorrectionAmpBalance", Str(SoundcardCorrectionAmpBalance));
    Save("RunPriority", Str(RunPriority));
    Save("RITSetting", Str(TuningNow().StoredRIT()));  // the user's RIT, not the LO correction
    Save("TinySCR.CapPF", Str(CtlArray[TinySCRIndex].Value));
    Save("ConfigLastTabShown", Str(ConfigLastTabShown));
    const auto& Colours = PublicVars::SDRColourSchemes;
    Save("SDRBackgroundColour", Str(Colours.Background));
    Save("SDRLabelColour", Str(Colours.Label));
    Save("SDRTuningColour", Str(Colours.Tuning));
    Save("SDRFrameNormalColour", Str(Colours.FrameNormal));
    Save("SDRFrameFocusColour", Str(Colours.FrameFocus));
    Save("ScrollableLabelNormalColour", Str(Colours.ScrollableLabelNormal));
    Save("ScrollableLabelFocusColour", Str(Colours.ScrollableLabelFocus));
    Save("AutoDDSRefresh", "False");
    Save("DDSIFType", "0");
    if (Save.Failed > 0) frmLog::AddLog("frmMain.SaveSettings : " + Str(Save.Failed) + " keys could not be written");
}
