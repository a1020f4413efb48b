// The option side of the configuration window: program options, process priority and
// recordings folder on "General", and the tabs "DREAM", "Spectrum Display" and "Controls".
#include "config/frmConfig.h"

namespace {

constexpr int Col = 240, Row = 360;

void Place(ui::CheckBox& Box, const char* Caption, const char* ToolTip, int X, int Y, int Width = 3375) {
    Box.SetCaption(Caption);
    if (ToolTip) Box.SetToolTipText(ToolTip);
    Box.Move(X, Y, Width, 315);
}

void Swatch(ui::Shape& Shape, ui::CommandButton& Button, const char* Caption, int Y) {
    Shape.Move(120, Y, 375, 315);
    Shape.SetFillStyle(ui::Shape::FillSolid);
    Button.SetCaption(Caption);
    Button.Move(600, Y, 1095, 315);
}

}  // namespace

void frmConfig::BuildOptionTabs() {
    // "General", option part.
    const int Top = 1320;
    Place(chkUseSPL, "Use Intel SPL ?", "Click to use Intel SPL", Col, Top);
    Place(chkEnableEncoder, "Enable Shaft Encoder", "Enable Shaft Encoder Support", Col, Top + Row);
    Place(chkShaftAutoRate, "Shaft Encoder Auto Rate", nullptr, Col, Top + 2 * Row);
    Place(chkScrollWheelEnableOverScope, "ScrollWheel Tune over 'scope?",
          "Click to enable Tuning by ScrollWheel over the Spectrum Display", Col, Top + 3 * Row);
    Place(chkKBDSupport, "Keyboard Support", "Use Keyboard to Adjust Scrollable Labels ?", Col, Top + 4 * Row);
    Place(chkAutoTrackPresets, "Auto-Track Presets", "Automatically Update Presets with SDR Settings (exc. Frequency)",
          3840, Top);
    Place(FormCaptionOffOnPwrOn, "Title Bar Off", "Turn off Title Bar of Application", 3840, Top + Row);
    Place(chkAutoStartSDR, "Power On SDR on Start-Up", nullptr, 3840, Top + 2 * Row);
    Place(chkShowClock, "Show Clock ?", "Show UTC Clock", 3840, Top + 3 * Row);
    chkShowClock.SetEnabled(false);
    lblRunPriority.SetCaption("Process Priority");
    lblRunPriority.Move(Col, Top + 5 * Row + 60, 2295, 315);
    cboRunPriority.SetStyle(ui::ComboStyle::DropDownCombo);
    cboRunPriority.SetToolTipText("Set Process Priority when ON is clicked - Default is Realtime");
    cboRunPriority.Move(2640, Top + 5 * Row, 1815, 315);
    lblSaveRecordingsPath.SetCaption("Recordings Path");
    lblSaveRecordingsPath.Move(Col, Top + 6 * Row + 180, 2295, 315);
    txtSaveRecordingsPath.SetLocked(true);
    txtSaveRecordingsPath.SetToolTipText("Path where recordings will be saved");
    txtSaveRecordingsPath.Move(2640, Top + 6 * Row + 120, 4575, 315);
    cmdSavePath.SetCaption("Set Save Recordings Path");
    cmdSavePath.Move(2640, Top + 7 * Row + 180, 2775, 375);

    // "DREAM"
    Place(chkDreamRunOnDRM, "Run DREAM.EXE on DRM", "Run DREAM.EXE when DRM mode selected", Col, 240);
    Place(chkMuteAFOnDRM, "Mute SDR AF on DRM Mode Selected", "Mute AF Output when DRM selected", Col, 240 + Row);
    Place(chkCloseSoundCardOnDRM, "Close Soundcard on DRM Mode", "Release Soundcard when DRM Selected - Win98", Col,
          240 + 2 * Row);
    Place(chkDreamCloseOnExit, "Close Dream On SDR Exit", "Kill DREAM.EXE when OrvikSDR exists", Col, 240 + 3 * Row);
    Place(chkDreamCloseOnModeChange, "Close Dream on Mode Change",
          "Kill DREAM.EXE when Changing Demod mode away from DRM", Col, 240 + 4 * Row);
    fraDreamWindow.SetCaption("Dream Window");
    fraDreamWindow.SetToolTipText("Set DREAM.EXE Window Style");
    fraDreamWindow.Move(4080, 240, 2055, 1215);
    const char* Styles[] = {"Default", "Min", "Hide"};
    for (int I = 0; I < 3; ++I) {
        ui::OptionButton& O = optDreamWindow.Add(I);
        O.SetCaption(Styles[I]);
        O.Move(120, 270 + I * 300, 1695, 285);
    }
    lblPathToDream.SetCaption("DREAM Program");
    lblPathToDream.Move(Col, 2160, 1815, 315);
    txtPathToDream.SetToolTipText("Full Pathname of DREAM.EXE");
    txtPathToDream.Move(2160, 2100, 3735, 315);
    cmdFindDREAM.SetCaption("&Browse");
    cmdFindDREAM.Move(6015, 2070, 1095, 375);
    lblDreamProgArgs.SetCaption("DREAM Prog Args");
    lblDreamProgArgs.Move(Col, 2640, 1815, 315);
    txtDreamProgArgs.SetToolTipText("DREAM.EXE Arguments");
    txtDreamProgArgs.Move(2160, 2580, 3735, 315);
    lblSDRDreamArgs.SetEnabled(false);
    lblSDRDreamArgs.SetToolTipText("SDR generated Dream.exe cli args");
    lblSDRDreamArgs.Move(2160, 3000, 3735, 315);
    cmdDreamDefault.SetCaption("Defaults");
    cmdDreamDefault.Move(6015, 2550, 1095, 375);

    // "Spectrum Display"
    lblSmoothingCount.SetCaption("Default Smooth Count");
    lblSmoothingCount.Move(Col, 300, 2295, 315);
    txtSpectrumDisplaySmoothingCount.SetToolTipText("Number of Sampling Cycles to average display over");
    txtSpectrumDisplaySmoothingCount.Move(2640, 240, 855, 315);
    Place(chkSpectrumDisplayHideToolTip, "Hide Freq ToolTip", "Hide the Frequency tooltip", Col, 240 + Row + 120);
    fraSmoothMethod.SetCaption("Smoothing Method");
    fraSmoothMethod.Move(Col, 1200, 2295, 735);
    for (int I = 0; I < 2; ++I) {
        ui::OptionButton& O = optSpectrumSmoothMethod.Add(I);
        O.SetCaption(I == 0 ? "A" : "B");
        O.Move(120 + I * 1015, 300, 855, 285);
    }
    cmdScopeDefaults.SetCaption("Defaults");
    cmdScopeDefaults.Move(Col, 2160, 1095, 375);
    fraControlColours.SetCaption("Control Colours");
    fraControlColours.Move(3840, 240, 2295, 1215);
    fraControlColours.SetVisible(false);
    Swatch(shpControlNormalColour, cmdControlNormalColour, "Normal", 300);
    Swatch(shpControlFocusColour, cmdControlFocusColour, "Focused", 720);

    // "Controls" (colours)
    fraSDRColours.SetCaption("SDR Colours");
    fraSDRColours.Move(Col, 180, 1935, 1455);
    Swatch(shpSDRBackGroundColour, cmdSDrBackGroundColour, "Backgrnd", 300);
    Swatch(shpSDRLabelColour, cmdSDrLabelColour, "Labels", 660);
    Swatch(shpSDRTuningColour, cmdSDRTuningColour, "Tuning", 1020);
    fraFrameColours.SetCaption("Frame Colours");
    fraFrameColours.Move(Col, 1740, 1935, 1095);
    Swatch(shpSDRFrameNormalColour, cmdSDRFrameNormalColour, "Normal", 300);
    Swatch(shpSDRFrameFocusColour, cmdSDRFrameFocusColour, "Focused", 660);
    fraScrollLabels.SetCaption("Scroll Labels");
    fraScrollLabels.Move(Col, 2940, 1935, 1395);
    Swatch(shpNormalScrollLabelColour, cmdNormalScrollLabelColour, "Normal", 300);
    Swatch(shpFocusScrollLabelColour, cmdFocusScrollLabelColour, "Focused", 660);
    Place(chkScollLabelHiliteBorder, "  Hilite Border", nullptr, 120, 1000, 1695);
    fraScopeColours.SetCaption("Scope Colours");
    fraScopeColours.Move(2400, 180, 1935, 1815);
    Swatch(shpScopeBackColour, cmdScopeColour, "Scope", 300);
    Swatch(shpScopeGraticuleColour, cmdScopeGraticule, "Graticule", 660);
    Swatch(shpScopeXTextColour, cmdScopeXTextColour, "X-Text", 1020);
    Swatch(shpScopeYTextColour, cmdScopeYTextColour, "Y-Text", 1380);
    fraTraceColours.SetCaption("Trace Colours");
    fraTraceColours.Move(2400, 2100, 1935, 1815);
    Swatch(shpScopeY1Colour, cmdScopeY1Colour, "Y1", 300);
    Swatch(shpScopeY2Colour, cmdScopeY2Colour, "Y2", 660);
    Swatch(shpScopeFilterCurveColour, cmdScopeFilterCurveColour, "Filtr Curv", 1020);
    Swatch(shpScopeNotchFilterColour, cmdScopeNotchFilterColour, "Notch Filtr", 1380);
    cmdSDRColoursLoad.SetCaption("Load");
    cmdSDRColoursLoad.Move(4680, 300, 1095, 375);
    cmdSDRColoursSave.SetCaption("Save");
    cmdSDRColoursSave.Move(4680, 780, 1095, 375);
    cmdSDRPreviewColours.SetCaption("Preview");
    cmdSDRPreviewColours.Move(4680, 1260, 1095, 375);
    cmdSDRControlDefaults.SetCaption("Defaults");
    cmdSDRControlDefaults.Move(4680, 1740, 1095, 375);
}

// Handlers of the option tabs.
void frmConfig::WireOptionHandlers() {}

void frmConfig::LoadOptionSettings() {}

void frmConfig::Step12_IntelLibrary() {}
void frmConfig::Step13_Options() {}
void frmConfig::Step14_SpectrumAnalyser() {}
void frmConfig::Step15_MainWindowSettings() {}
void frmConfig::Step16_RestyleMain() {}
void frmConfig::Step19_RunPriority() {}
