#pragma once
// The configuration window: ten tabs showing every stored setting while the receiver runs.
// Its controls hold working copies: the load fills them from the live objects and shared
// settings, "&Apply" (or "&OK") writes them back in a fixed order of steps, each a public
// member so that the option tabs can fill theirs. The phase, gain and crystal-capacitance
// sliders act at once and are not undone by "&Cancel".
//
// One window per run (Instance); the main window's "Config" opens it modeless, owned by the
// main window. Apply pumps messages (the device change waits for the receive chain), so it
// keeps a busy flag: while it runs the three buttons are disabled, nested clicks and close
// requests do nothing, and an Apply clicked from inside a pumping handler of the main window
// waits (re-posted) until that handler has returned.
#include <array>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "config/ColourTheme.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TabStrip.h"
#include "platform/ui/TextControls.h"

class OrvikDX8;

class frmConfig : public ui::Form {
public:
    // What Apply does to the main window, installed by the main window.
    struct Hooks {
        std::function<void(const std::string& Caption)> SetMainCaption;  // step 18
        std::function<void()> RestyleMain;                               // step 16
        // The main window's background from the colour scheme, then its colours, readouts and
        // frames redrawn (the colour preview).
        std::function<void()> RecolourMain;
        // A handler of the main window is on the stack below a pump.
        std::function<bool()> MainHandlersRunning;
        // A new tuning core replaced the old one (step 2): the main window hands it its
        // hardware-reset timer, as its load does.
        std::function<void()> TuningCoreReplaced;
    };
    static inline Hooks MainHooks;

    frmConfig();
    ~frmConfig() override;
    static frmConfig& Instance();

    static constexpr int TabCount = 10;
    static constexpr int ComPorts = 16;
    // A click that finds a main-window handler on the stack tries again after this long.
    static constexpr int RetryMs = 0;

    // ---- Public members ----
    OrvikDX8* SoundCard = nullptr;  // the main window's sound object, handed over before showing
    int32_t InitialSDRModelNo = 0;
    int32_t NewSDRModelNo = 0;
    int32_t InitialHamLibRigNo = 0;
    int32_t NewHamLibRigNo = 0;
    int32_t InitialDDSInterfaceType = 0;
    int32_t InitialPlaybackDevice = 0;
    int32_t InitialCaptureDevice = 0;
    // The window's pending choices.
    bool Loading = false;
    uint8_t NewIOUPDBitNo = 0, NewSCLCKBitNo = 0, NewSDATABitNo = 0;
    int32_t NewRunPriority = 0;
    // The fifteen colours in force at load (scheme colours, then the analyser's).
    ColourTheme::Colours SavedColours{};

    // Apply is running.
    bool ApplyBusy() const { return Busy; }

    // ---- Handlers ----
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void TabStrip1_Click();
    void cboSDRModel_Click();
    void cboHamLibModel_Click();
    void optIF_Click(int Index);
    void cboIOUPDBitNo_Click();
    void cboSCLCKBitNo_Click();
    void cboSDATABitNo_Click();
    void cmdBitPeriodDefault_Click();
    void cmdParallelPortDefaults_Click();
    void cmdCalDDS_Click();
    // "Calibrate" is enabled only while a DDS chip is wired.
    void ShowCalibrateEnabled();
    void sldPhaseAngle_MouseDown(int Button);
    void sldAmpBalance_MouseDown(int Button);
    void sldPhaseAngle_Update();
    void sldAmpBalance_Update();
    void sldCY27EE16XtalCap_Change();
    void chkEnableEncoder_Click();
    void cboRunPriority_Click();
    void cmdSavePath_Click();
    void cmdDreamDefault_Click();
    void cmdFindDREAM_Click();
    void PickShapeColour(ui::Shape& Swatch);
    void cmdSDRColoursLoad_Click();
    void cmdSDRColoursSave_Click();
    void cmdSDRControlDefaults_Click();
    void cmdScopeDefaults_Click();
    void cmdSDRPreviewColours_MouseDown();
    void cmdSDRPreviewColours_MouseUp();
    void optSpectrumSmoothMethod_Click(int Index);

    // The swatch of the "Controls" tab that shows a colour, and all fifteen colours shown.
    ui::Shape& SwatchShape(ColourTheme::Swatch Which);
    ColourTheme::Colours SwatchColours();
    void ShowSwatchColours(const ColourTheme::Colours& C);

    // ---- Apply, step by step. A step returning false ends Apply. ----
    void Apply();
    void Step01_SaveSettings();
    void Step02_ModelChange();
    void Step03_HamlibRig();
    bool Step04_IFOffset();
    void Step05_AutoRefresh();
    bool Step06_Clock();
    void Step07_SoundDevices();
    void Step08_ADCBitCorrection();
    void Step09_TransportType();
    void Step10_ParallelPort();
    void Step11_SerialPort();
    void Step12_IntelLibrary();
    void Step13_Options();
    void Step14_SpectrumAnalyser();
    void Step15_MainWindowSettings();
    void Step16_RestyleMain();
    void Step17_InitialValues();
    void Step18_MainCaption();
    void Step19_RunPriority();
    void Step20_FTDIClose();

    // ---- The load of each side ----
    void LoadReceiverSettings();
    void LoadOptionSettings();
    // The About text, with the copyright and comments of Executable's version information.
    static std::string AboutText(const std::filesystem::path& Executable);

    // ---- Controls ----
    ui::TabStrip TabStrip1{*this, "TabStrip1"};
    ui::ControlArray<ui::Frame> frConfigs{*this, "frConfigs"};

    // "General"
    ui::Label lblSDRModel{Page(0), "lblSDRModel"};
    ui::ComboBox cboSDRModel{Page(0), "cboSDRModel"};
    ui::Label lblHamLibModel{Page(0), "lblHamLibModel"};
    ui::ComboBox cboHamLibModel{Page(0), "cboHamLibModel"};
    ui::CheckBox chkUseSPL{Page(0), "chkUseSPL"};
    ui::CheckBox chkEnableEncoder{Page(0), "chkEnableEncoder"};
    ui::CheckBox chkShaftAutoRate{Page(0), "chkShaftAutoRate"};
    ui::CheckBox chkScrollWheelEnableOverScope{Page(0), "chkScrollWheelEnableOverScope"};
    ui::CheckBox chkKBDSupport{Page(0), "chkKBDSupport"};
    ui::CheckBox chkAutoTrackPresets{Page(0), "chkAutoTrackPresets"};
    ui::CheckBox FormCaptionOffOnPwrOn{Page(0), "FormCaptionOffOnPwrOn"};
    ui::CheckBox chkAutoStartSDR{Page(0), "chkAutoStartSDR"};
    ui::CheckBox chkShowClock{Page(0), "chkShowClock"};
    ui::Label lblRunPriority{Page(0), "lblRunPriority"};
    ui::ComboBox cboRunPriority{Page(0), "cboRunPriority"};
    ui::Label lblSaveRecordingsPath{Page(0), "lblSaveRecordingsPath"};
    ui::TextBox txtSaveRecordingsPath{Page(0), "txtSaveRecordingsPath"};
    ui::CommandButton cmdSavePath{Page(0), "cmdSavePath"};

    // "Soundcard"
    ui::Label lblPlayDevices{Page(1), "lblPlayDevices"};
    ui::ComboBox cboPlayDevices{Page(1), "cboPlayDevices"};
    ui::Label lblCapDevices{Page(1), "lblCapDevices"};
    ui::ComboBox cboCapDevices{Page(1), "cboCapDevices"};
    ui::CheckBox chkADCDelayBitCorrection{Page(1), "chkADCDelayBitCorrection"};
    ui::Label lblPhaseCorrection{Page(1), "lblPhaseCorrection"};
    ui::Slider sldPhaseAngle{Page(1), "sldPhaseAngle"};
    ui::Label lblPhaseAngle{Page(1), "lblPhaseAngle"};
    ui::Label lblGainCorrection{Page(1), "lblGainCorrection"};
    ui::Slider sldAmpBalance{Page(1), "sldAmpBalance"};
    ui::Label lblAmplitudeGain{Page(1), "lblAmplitudeGain"};

    // "VFO"
    ui::Label lblIFFrequency{Page(2), "lblIFFrequency"};
    ui::TextBox txtIFFrequency{Page(2), "txtIFFrequency"};
    ui::CheckBox chkLoLO{Page(2), "chkLoLO"};
    ui::Label lblVFOMult{Page(2), "lblVFOMult"};
    ui::ComboBox cboVFOMult{Page(2), "cboVFOMult"};
    ui::Label lblPLLMultiplier{Page(2), "lblPLLMultiplier"};
    ui::ComboBox cboPLLMultiplier{Page(2), "cboPLLMultiplier"};
    ui::Label lblXtalFrequency{Page(2), "lblXtalFrequency"};
    ui::TextBox txtXtalFrequency{Page(2), "txtXtalFrequency"};
    ui::Label Label1{Page(2), "Label1"};

    // "DDS"
    ui::Label lblDDSClkin{Page(3), "lblDDSClkin"};
    ui::TextBox txtDDSClkin{Page(3), "txtDDSClkin"};
    ui::CheckBox chkAutoDDSRefresh{Page(3), "chkAutoDDSRefresh"};
    ui::Frame fraDDSIF{Page(3), "fraDDSIF"};
    ui::OptionButtonArray optIF{fraDDSIF, "optIF"};
    ui::CheckBox chkCloseUSBPortAlways{Page(3), "chkCloseUSBPortAlways"};
    ui::Label lblCY27EE16XtalCap{Page(3), "lblCY27EE16XtalCap"};
    ui::Slider sldCY27EE16XtalCap{Page(3), "sldCY27EE16XtalCap"};
    ui::CommandButton cmdCalDDS{Page(3), "cmdCalDDS"};

    // "Serial I/F"
    ui::Label lblComPort{Page(4), "lblComPort"};
    ui::ComboBox cboComPort{Page(4), "cboComPort"};
    ui::Label lblBitPeriod{Page(4), "lblBitPeriod"};
    ui::TextBox txtBitPeriod{Page(4), "txtBitPeriod"};
    ui::CommandButton cmdBitPeriodDefault{Page(4), "cmdBitPeriodDefault"};

    // "Parallel I/F"
    ui::Label lblPortAddress{Page(5), "lblPortAddress"};
    ui::TextBox txtPortAddress{Page(5), "txtPortAddress"};
    ui::Label lblParallelPortBitPeriod{Page(5), "lblParallelPortBitPeriod"};
    ui::TextBox txtParallelPortBitPeriod{Page(5), "txtParallelPortBitPeriod"};
    ui::CheckBox chkInvertingIF{Page(5), "chkInvertingIF"};
    ui::Label lblIOUPDBitNo{Page(5), "lblIOUPDBitNo"};
    ui::ComboBox cboIOUPDBitNo{Page(5), "cboIOUPDBitNo"};
    ui::Label lblSCLCKBitNo{Page(5), "lblSCLCKBitNo"};
    ui::ComboBox cboSCLCKBitNo{Page(5), "cboSCLCKBitNo"};
    ui::Label lblSDATABitNo{Page(5), "lblSDATABitNo"};
    ui::ComboBox cboSDATABitNo{Page(5), "cboSDATABitNo"};
    ui::CommandButton cmdParallelPortDefaults{Page(5), "cmdParallelPortDefaults"};
    ui::Label Text1{Page(5), "Text1"};

    // "DREAM"
    ui::CheckBox chkDreamRunOnDRM{Page(6), "chkDreamRunOnDRM"};
    ui::CheckBox chkMuteAFOnDRM{Page(6), "chkMuteAFOnDRM"};
    ui::CheckBox chkCloseSoundCardOnDRM{Page(6), "chkCloseSoundCardOnDRM"};
    ui::CheckBox chkDreamCloseOnExit{Page(6), "chkDreamCloseOnExit"};
    ui::CheckBox chkDreamCloseOnModeChange{Page(6), "chkDreamCloseOnModeChange"};
    ui::Frame fraDreamWindow{Page(6), "fraDreamWindow"};
    ui::OptionButtonArray optDreamWindow{fraDreamWindow, "optDreamWindow"};
    ui::Label lblPathToDream{Page(6), "lblPathToDream"};
    ui::TextBox txtPathToDream{Page(6), "txtPathToDream"};
    ui::CommandButton cmdFindDREAM{Page(6), "cmdFindDREAM"};
    ui::Label lblDreamProgArgs{Page(6), "lblDreamProgArgs"};
    ui::TextBox txtDreamProgArgs{Page(6), "txtDreamProgArgs"};
    ui::Label lblSDRDreamArgs{Page(6), "lblSDRDreamArgs"};
    ui::CommandButton cmdDreamDefault{Page(6), "cmdDreamDefault"};

    // "Spectrum Display"
    ui::Label lblSmoothingCount{Page(7), "lblSmoothingCount"};
    ui::TextBox txtSpectrumDisplaySmoothingCount{Page(7), "txtSpectrumDisplaySmoothingCount"};
    ui::CheckBox chkSpectrumDisplayHideToolTip{Page(7), "chkSpectrumDisplayHideToolTip"};
    ui::Frame fraSmoothMethod{Page(7), "fraSmoothMethod"};
    ui::OptionButtonArray optSpectrumSmoothMethod{fraSmoothMethod, "optSpectrumSmoothMethod"};
    ui::CommandButton cmdScopeDefaults{Page(7), "cmdScopeDefaults"};
    ui::Frame fraControlColours{Page(7), "fraControlColours"};  // hidden
    ui::Shape shpControlNormalColour{fraControlColours, "shpControlNormalColour"};
    ui::Shape shpControlFocusColour{fraControlColours, "shpControlFocusColour"};
    ui::CommandButton cmdControlNormalColour{fraControlColours, "cmdControlNormalColour"};
    ui::CommandButton cmdControlFocusColour{fraControlColours, "cmdControlFocusColour"};

    // "Controls" (colours)
    ui::Frame fraSDRColours{Page(8), "fraSDRColours"};
    ui::Shape shpSDRBackGroundColour{fraSDRColours, "shpSDRBackGroundColour"};
    ui::CommandButton cmdSDrBackGroundColour{fraSDRColours, "cmdSDrBackGroundColour"};
    ui::Shape shpSDRLabelColour{fraSDRColours, "shpSDRLabelColour"};
    ui::CommandButton cmdSDrLabelColour{fraSDRColours, "cmdSDrLabelColour"};
    ui::Shape shpSDRTuningColour{fraSDRColours, "shpSDRTuningColour"};
    ui::CommandButton cmdSDRTuningColour{fraSDRColours, "cmdSDRTuningColour"};
    ui::Frame fraFrameColours{Page(8), "fraFrameColours"};
    ui::Shape shpSDRFrameNormalColour{fraFrameColours, "shpSDRFrameNormalColour"};
    ui::CommandButton cmdSDRFrameNormalColour{fraFrameColours, "cmdSDRFrameNormalColour"};
    ui::Shape shpSDRFrameFocusColour{fraFrameColours, "shpSDRFrameFocusColour"};
    ui::CommandButton cmdSDRFrameFocusColour{fraFrameColours, "cmdSDRFrameFocusColour"};
    ui::Frame fraScrollLabels{Page(8), "fraScrollLabels"};
    ui::Shape shpNormalScrollLabelColour{fraScrollLabels, "shpNormalScrollLabelColour"};
    ui::CommandButton cmdNormalScrollLabelColour{fraScrollLabels, "cmdNormalScrollLabelColour"};
    ui::Shape shpFocusScrollLabelColour{fraScrollLabels, "shpFocusScrollLabelColour"};
    ui::CommandButton cmdFocusScrollLabelColour{fraScrollLabels, "cmdFocusScrollLabelColour"};
    ui::CheckBox chkScollLabelHiliteBorder{fraScrollLabels, "chkScollLabelHiliteBorder"};
    ui::Frame fraScopeColours{Page(8), "fraScopeColours"};
    ui::Shape shpScopeBackColour{fraScopeColours, "shpScopeBackColour"};
    ui::CommandButton cmdScopeColour{fraScopeColours, "cmdScopeColour"};
    ui::Shape shpScopeGraticuleColour{fraScopeColours, "shpScopeGraticuleColour"};
    ui::CommandButton cmdScopeGraticule{fraScopeColours, "cmdScopeGraticule"};
    ui::Shape shpScopeXTextColour{fraScopeColours, "shpScopeXTextColour"};
    ui::CommandButton cmdScopeXTextColour{fraScopeColours, "cmdScopeXTextColour"};
    ui::Shape shpScopeYTextColour{fraScopeColours, "shpScopeYTextColour"};
    ui::CommandButton cmdScopeYTextColour{fraScopeColours, "cmdScopeYTextColour"};
    ui::Frame fraTraceColours{Page(8), "fraTraceColours"};
    ui::Shape shpScopeY1Colour{fraTraceColours, "shpScopeY1Colour"};
    ui::CommandButton cmdScopeY1Colour{fraTraceColours, "cmdScopeY1Colour"};
    ui::Shape shpScopeY2Colour{fraTraceColours, "shpScopeY2Colour"};
    ui::CommandButton cmdScopeY2Colour{fraTraceColours, "cmdScopeY2Colour"};
    ui::Shape shpScopeFilterCurveColour{fraTraceColours, "shpScopeFilterCurveColour"};
    ui::CommandButton cmdScopeFilterCurveColour{fraTraceColours, "cmdScopeFilterCurveColour"};
    ui::Shape shpScopeNotchFilterColour{fraTraceColours, "shpScopeNotchFilterColour"};
    ui::CommandButton cmdScopeNotchFilterColour{fraTraceColours, "cmdScopeNotchFilterColour"};
    ui::CommandButton cmdSDRColoursLoad{Page(8), "cmdSDRColoursLoad"};
    ui::CommandButton cmdSDRColoursSave{Page(8), "cmdSDRColoursSave"};
    ui::CommandButton cmdSDRPreviewColours{Page(8), "cmdSDRPreviewColours"};
    ui::CommandButton cmdSDRControlDefaults{Page(8), "cmdSDRControlDefaults"};

    // "About"
    ui::Label lblAbout{Page(9), "lblAbout"};

    ui::CommandButton cmdOK{*this, "cmdOK"};
    ui::CommandButton cmdApply{*this, "cmdApply"};
    ui::CommandButton cmdCancel{*this, "cmdCancel"};

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;

private:
    ui::Frame& Page(int Index) { return frConfigs.Add(Index); }
    void Build();
    void BuildReceiverTabs();
    void BuildOptionTabs();
    void WireReceiverHandlers();
    void WireOptionHandlers();
    void LayOut();
    void SetButtonsEnabled(bool Value);
    // A click that finds a pumping handler of the main window below it runs again later.
    bool DeferWhileHandlersRun(void (frmConfig::*Click)());

    bool Busy = false;          // Apply is running
    bool RetryPending = false;  // a deferred click is waiting
    bool PhaseBusy = false, BalanceBusy = false;
    // The traces' brightness before "Preview" was pressed; none while it is not held.
    std::optional<std::array<int16_t, 2>> PreviewBrightness;
};
