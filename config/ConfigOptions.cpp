// The option side of the configuration window: program options, process priority and
// recordings folder on "General", and the tabs "DREAM", "Spectrum Display" and "Controls".
#include "config/frmConfig.h"

#include <string>

#include "config/ConfigNumbers.h"
#include "config/LiveColours.h"
#include "config/OptionLists.h"
#include "dsp/Orvik.h"
#include "frame/DreamCommand.h"
#include "frame/clsComDlg.h"
#include "frame/core/Convert.h"
#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "frame/frmSupervisor.h"
#include "hardware/ShaftEncoder.h"
#include "platform/process/AppPaths.h"
#include "platform/ui/MsgBox.h"
#include "receive/OrvikDX8.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/clsSpectrumAnalyser.h"

namespace {

// A box in any state other than vbChecked counts as off.
bool Ticked(const ui::CheckBox& Box) { return Box.Value() == ui::CheckBox::vbChecked; }
int CheckValue(bool On) { return On ? ui::CheckBox::vbChecked : ui::CheckBox::vbUnchecked; }

// Load passes this flag to the theme dialog, and Save passes CreatePrompt instead, so that a new
// file name can be given.
constexpr int32_t FileMustExist = 4096;
constexpr int32_t CreatePrompt = 8192;
// Used for both analyser channels while a preview is held and again when the colours are applied,
// so that a preview shows the traces as Apply will leave them.
constexpr int16_t FullBrightness = 100;  // per cent

std::string DialogTitle() { return std::string(frmSupervisor::ProductName) + " - Configuration"; }

// The theme dialogs: one file, in the folder the program keeps its files in.
void PrepareThemeDialog(clsComDlg& D, const char* Title, int32_t Flags) {
    D.SetAllowMultiSelect(false);
    D.SetDialogTitle(Title);
    D.SetDirectory(plat::DataDir().string());
    D.SetFileName("");
    D.SetExtension("*.thm");
    D.SetFilter("SDR Colour Themes (*.thm)|*.thm");
    // The dialog object is shared by several handlers, so both flags are taken off before the
    // wanted one is set. Otherwise a Save after a Load could inherit the demand for an existing
    // file.
    D.ClearExistFlags(clsComDlg::OFN_FILEMUSTEXIST | clsComDlg::OFN_CREATEPROMPT);
    D.SetExistFlags(Flags);
    D.SetReadOnlyIsVisible(false);
}

// Left margin and vertical pitch of the check boxes. A box is 315 high, so a pitch of 360 leaves a
// gap of 45 between two rows.
constexpr int Col = 240, Row = 360;

// A null ToolTip leaves the box's tip text untouched. The default width suits two columns: a box
// at Col ends at 240 + 3855 = 4095, before the second column at 4320. A box inside a narrow frame
// needs its own Width.
void Place(ui::CheckBox& Box, const char* Caption, const char* ToolTip, int X, int Y, int Width = 3855) {
    Box.SetCaption(Caption);
    if (ToolTip) Box.SetToolTipText(ToolTip);
    Box.Move(X, Y, Width, 315);
}

// Lays out one colour row: the shape spans 120 to 495 and its button 600 to 1695, which fits the
// 1935-wide colour frames. The fill is made solid because the chosen colour is kept and shown as
// the shape's fill colour, which SwatchColours later reads back.
void Swatch(ui::Shape& Shape, ui::CommandButton& Button, const char* Caption, int Y) {
    Shape.Move(120, Y, 375, 315);
    Shape.SetFillStyle(ui::Shape::FillSolid);
    Button.SetCaption(Caption);
    Button.Move(600, Y, 1095, 315);
}

}  // namespace

// Sets captions, tips and positions, and creates the elements of the two option-button arrays. It
// has to run before LoadOptionSettings, which indexes optDreamWindow[0] without checking that it
// exists. No setting is read here.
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
          4320, Top);
    Place(FormCaptionOffOnPwrOn, "Title Bar Off", "Turn off Title Bar of Application", 4320, Top + Row);
    Place(chkAutoStartSDR, "Power On SDR on Start-Up", nullptr, 4320, Top + 2 * Row);
    Place(chkShowClock, "Show Clock ?", "Show UTC Clock", 4320, Top + 3 * Row);
    chkShowClock.SetEnabled(false);
    lblRunPriority.SetCaption("Process Priority");
    lblRunPriority.Move(Col, Top + 5 * Row + 60, 2295, 315);
    cboRunPriority.SetStyle(ui::ComboStyle::DropDownCombo);
    cboRunPriority.SetToolTipText("Set Process Priority when ON is clicked - Default is Realtime");
    cboRunPriority.Move(2640, Top + 5 * Row, 1815, 315);
    lblSaveRecordingsPath.SetCaption("Recordings Path");
    lblSaveRecordingsPath.Move(Col, Top + 6 * Row + 180, 2295, 315);
    // The user cannot type here; the path changes through the folder dialog of cmdSavePath_Click,
    // so the box holds either the loaded path or one picked there.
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
    fraDreamWindow.Move(4560, 240, 2055, 1215);
    // The position in this list is the stored DreamWindowStyle number: 0 "Default", 1 "Min", 2
    // "Hide". Load finds the option by that number and Step13 writes the index back, so reordering
    // the captions would change the meaning of stored settings.
    const char* Styles[] = {"Default", "Min", "Hide"};
    for (int I = 0; I < 3; ++I) {
        ui::OptionButton& O = optDreamWindow.Add(I);
        O.SetCaption(Styles[I]);
        // The last option starts at 270 + 2 * 300 = 870 and ends at 1155, inside the frame's
        // height of 1215. A fourth would need a taller frame.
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
    // Display only: the text is produced by DreamCommand during the load and is not read back by
    // an Apply step.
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
        // The index is passed unchanged to the analyser as its smoothing method, so 0 must stay
        // "A" and 1 "B".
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
    // The narrower width keeps the box within its frame: 120 + 1695 = 1815 of 1935.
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
void frmConfig::WireOptionHandlers() {
    chkEnableEncoder.OnClick = [this] { chkEnableEncoder_Click(); };
    cboRunPriority.OnClick = [this] { cboRunPriority_Click(); };
    cmdSavePath.OnClick = [this] { cmdSavePath_Click(); };
    cmdDreamDefault.OnClick = [this] { cmdDreamDefault_Click(); };
    cmdFindDREAM.OnClick = [this] { cmdFindDREAM_Click(); };
    // Connects each swatch's button to one common handler. The switch gives the button for a
    // swatch and SwatchShape gives the shape, so a new swatch needs an entry in both.
    for (int S = 0; S < ColourTheme::SwatchCount; ++S) {
        const auto Which = static_cast<ColourTheme::Swatch>(S);
        ui::CommandButton* Button = nullptr;
        switch (Which) {
        case ColourTheme::Background: Button = &cmdSDrBackGroundColour; break;
        case ColourTheme::Label: Button = &cmdSDrLabelColour; break;
        case ColourTheme::Tuning: Button = &cmdSDRTuningColour; break;
        case ColourTheme::FrameNormal: Button = &cmdSDRFrameNormalColour; break;
        case ColourTheme::FrameFocus: Button = &cmdSDRFrameFocusColour; break;
        case ColourTheme::ScrollLabelNormal: Button = &cmdNormalScrollLabelColour; break;
        case ColourTheme::ScrollLabelFocus: Button = &cmdFocusScrollLabelColour; break;
        case ColourTheme::ScopeBack: Button = &cmdScopeColour; break;
        case ColourTheme::Graticule: Button = &cmdScopeGraticule; break;
        case ColourTheme::Y1: Button = &cmdScopeY1Colour; break;
        case ColourTheme::Y2: Button = &cmdScopeY2Colour; break;
        case ColourTheme::FilterCurve: Button = &cmdScopeFilterCurveColour; break;
        case ColourTheme::NotchFilter: Button = &cmdScopeNotchFilterColour; break;
        case ColourTheme::XText: Button = &cmdScopeXTextColour; break;
        case ColourTheme::YText: Button = &cmdScopeYTextColour; break;
        // The loop ends before this value; the case only completes the switch, leaving Button
        // null.
        case ColourTheme::SwatchCount: break;
        }
        // Which is captured by value because it lives for one pass of the loop, while the handler
        // runs long afterwards. The shape is looked up at the click.
        if (Button) Button->OnClick = [this, Which] { PickShapeColour(SwatchShape(Which)); };
    }
    cmdSDRColoursLoad.OnClick = [this] { cmdSDRColoursLoad_Click(); };
    cmdSDRColoursSave.OnClick = [this] { cmdSDRColoursSave_Click(); };
    cmdSDRControlDefaults.OnClick = [this] { cmdSDRControlDefaults_Click(); };
    cmdScopeDefaults.OnClick = [this] { cmdScopeDefaults_Click(); };
    // The mouse only: a key press on the button previews nothing.
    cmdSDRPreviewColours.OnMouseDown = [this](int, int, double, double) { cmdSDRPreviewColours_MouseDown(); };
    cmdSDRPreviewColours.OnMouseUp = [this](int, int, double, double) { cmdSDRPreviewColours_MouseUp(); };
    optSpectrumSmoothMethod.OnClick = [this](int Index) { optSpectrumSmoothMethod_Click(Index); };
}

// The one mapping from a swatch number to its shape, used for reading, showing and picking
// colours. YText shares the final return with the count value so that every path yields a
// reference. A swatch added to the enumeration but not here would therefore read and paint the
// Y-Text shape.
ui::Shape& frmConfig::SwatchShape(ColourTheme::Swatch Which) {
    switch (Which) {
    case ColourTheme::Background: return shpSDRBackGroundColour;
    case ColourTheme::Label: return shpSDRLabelColour;
    case ColourTheme::Tuning: return shpSDRTuningColour;
    case ColourTheme::FrameNormal: return shpSDRFrameNormalColour;
    case ColourTheme::FrameFocus: return shpSDRFrameFocusColour;
    case ColourTheme::ScrollLabelNormal: return shpNormalScrollLabelColour;
    case ColourTheme::ScrollLabelFocus: return shpFocusScrollLabelColour;
    case ColourTheme::ScopeBack: return shpScopeBackColour;
    case ColourTheme::Graticule: return shpScopeGraticuleColour;
    case ColourTheme::Y1: return shpScopeY1Colour;
    case ColourTheme::Y2: return shpScopeY2Colour;
    case ColourTheme::FilterCurve: return shpScopeFilterCurveColour;
    case ColourTheme::NotchFilter: return shpScopeNotchFilterColour;
    case ColourTheme::XText: return shpScopeXTextColour;
    case ColourTheme::YText:
    case ColourTheme::SwatchCount: break;
    }
    return shpScopeYTextColour;
}

// Collects the colours as they stand in the window, applied or not, indexed by swatch number. The
// shapes are the store for unapplied edits, so Preview, Save and the Apply steps all start from
// here.
ColourTheme::Colours frmConfig::SwatchColours() {
    ColourTheme::Colours C{};
    for (int S = 0; S < ColourTheme::SwatchCount; ++S)
        C[static_cast<size_t>(S)] = static_cast<int32_t>(SwatchShape(static_cast<ColourTheme::Swatch>(S)).FillColor());
    return C;
}

// Paints the shapes only. The running program keeps its colours until Preview is pressed or Step14
// and Step15 run.
void frmConfig::ShowSwatchColours(const ColourTheme::Colours& C) {
    for (int S = 0; S < ColourTheme::SwatchCount; ++S)
        SwatchShape(static_cast<ColourTheme::Swatch>(S)).SetFillColor(static_cast<uint32_t>(C[static_cast<size_t>(S)]));
}

void frmConfig::LoadOptionSettings() {
    // "General"
    chkUseSPL.SetEnabled(Orvik::SPLAvailable);
    chkUseSPL.SetValue(CheckValue(Orvik::SPLAvailable && Orvik::SPLEnabled));
    chkEnableEncoder.SetValue(CheckValue(EnableShaftEncoder));
    chkShaftAutoRate.SetEnabled(EnableShaftEncoder);
    chkShaftAutoRate.SetValue(CheckValue(ShaftAutoRate));
    chkScrollWheelEnableOverScope.SetValue(CheckValue(ScrollWheelEnableOverScope));
    chkKBDSupport.SetValue(CheckValue(KBDSupport));
    chkAutoTrackPresets.SetValue(CheckValue(AutoTrackPresets));
    // The leading "::" is needed: inside this class the bare name means the check box, which hides
    // the global setting of the same name.
    FormCaptionOffOnPwrOn.SetValue(CheckValue(::FormCaptionOffOnPwrOn));
    chkAutoStartSDR.SetValue(CheckValue(AutoStartSDR));
    cboRunPriority.Clear();
    for (const OptionLists::PriorityEntry& E : OptionLists::PriorityList) {
        cboRunPriority.AddItem(E.Text);
        // Each entry carries its priority class as item data, so the click handler can take the
        // class without knowing the order of the list.
        cboRunPriority.SetItemData(cboRunPriority.NewIndex(), E.PriorityClass);
    }
    // Step19 stores this value whatever happens to the list. Setting it first means that it holds
    // the present priority if no entry is ever selected.
    NewRunPriority = RunPriority;
    // Selecting the entry stores its class: a number that names none becomes "Realtime".
    cboRunPriority.SetListIndex(OptionLists::PriorityPosition(RunPriority));
    txtSaveRecordingsPath.SetText(SaveRecordingsPath);

    // "DREAM"
    chkDreamRunOnDRM.SetValue(CheckValue(RunDreamOnDRM));
    chkMuteAFOnDRM.SetValue(CheckValue(MuteAFOnDRM));
    chkCloseSoundCardOnDRM.SetValue(CheckValue(CloseSoundcardOnDRM));
    chkDreamCloseOnExit.SetValue(CheckValue(DreamCloseOnExit));
    chkDreamCloseOnModeChange.SetValue(CheckValue(DreamCloseOnModeChange));
    optDreamWindow[0].SetValue(true);  // the window's initial choice, kept for a style it has no option for
    // Find gives null for an index that was not created, so a stored style of 7 leaves "Default"
    // chosen instead of indexing a missing option.
    if (ui::OptionButton* Style = optDreamWindow.Find(DreamWindowStyle)) Style->SetValue(true);
    txtPathToDream.SetText(PathToDream);
    txtDreamProgArgs.SetText(DreamProgArgs);
    DreamCommand::Input Own;
    // Without a sound card object, device number 1 stands in for both directions so that the
    // argument text can still be built.
    Own.CaptureDevice = SoundCard ? SoundCard->CurrentCaptureDevice() : 1;
    Own.PlaybackDevice = SoundCard ? SoundCard->CurrentPlaybackDevice() : 1;
    Own.IQInput = IQInput;
    Own.FlipIQ = FlipIQ;
    lblSDRDreamArgs.SetCaption(DreamCommand::OwnText(Own));

    // "Spectrum Display"
    txtSpectrumDisplaySmoothingCount.SetText(Str(CtlArray[lblSpectrumSmoothIndex].Default));
    if (SpectrumAnalyser) {
        chkSpectrumDisplayHideToolTip.SetValue(CheckValue(SpectrumAnalyser->HideFreqToolTip()));
        if (ui::OptionButton* Method = optSpectrumSmoothMethod.Find(SpectrumAnalyser->SpectrumSmoothMethod()))
            Method->SetValue(true);
    }

    // "Controls"
    SavedColours = LiveColours::Current(SpectrumAnalyser);
    ShowSwatchColours(SavedColours);
    chkScollLabelHiliteBorder.SetValue(CheckValue(HiLiteBorder));
    // Empty means that no preview is in progress. A value left from an earlier one would stop the
    // next press from recording the present brightness.
    PreviewBrightness.reset();
}

// Only greys or frees the dependent box. Its tick survives, and Step13 stores it even while the
// box is greyed.
void frmConfig::chkEnableEncoder_Click() { chkShaftAutoRate.SetEnabled(Ticked(chkEnableEncoder)); }

// The choice waits in NewRunPriority until Step19. An index of -1 means that no entry is selected,
// and the last class taken is then kept.
void frmConfig::cboRunPriority_Click() {
    const int I = cboRunPriority.ListIndex();
    if (I >= 0) NewRunPriority = cboRunPriority.ItemData(I);
}

// The dialog starts at the path in force, not at one picked earlier but not yet applied.
// Cancelling leaves the box alone, and Step15 makes the new path effective.
void frmConfig::cmdSavePath_Click() {
    clsComDlg& D = clsComDlg::Shared();
    D.SetDialogTitle("Select Path for Saving Recordings");
    D.SetDirectory(SaveRecordingsPath);
    if (D.ShowFolder()) txtSaveRecordingsPath.SetText(D.Directory());
}

// Resets how DREAM is handled but leaves the run-on-DRM tick, the program path and the arguments
// as entered. Option 1 is "Min". As with the other boxes, the values take effect in Step13.
void frmConfig::cmdDreamDefault_Click() {
    chkMuteAFOnDRM.SetValue(ui::CheckBox::vbChecked);
    chkCloseSoundCardOnDRM.SetValue(ui::CheckBox::vbUnchecked);
    chkDreamCloseOnExit.SetValue(ui::CheckBox::vbChecked);
    chkDreamCloseOnModeChange.SetValue(ui::CheckBox::vbChecked);
    optDreamWindow[1].SetValue(true);
}

// Fills the path box when the dialog is confirmed with a name; an empty name counts as cancelled,
// so an existing path is not wiped. PathToDream itself changes in Step13.
void frmConfig::cmdFindDREAM_Click() {
    clsComDlg& D = clsComDlg::Shared();
    D.SetAllowMultiSelect(false);
    D.SetDialogTitle("Select DREAM executable");
    D.SetDirectory("/usr/bin");
    D.SetExistFlags(FileMustExist);
    D.SetFileName("dream");
    D.SetExtension("");
    D.SetFilter("Executables|*|All Files|*");
    D.SetReadOnlyIsVisible(false);
    if (D.ShowOpen() && !D.FileName().empty()) txtPathToDream.SetText(D.FileName());
}

// The test is against -1 and not 0, because 0 is black and a valid choice. The casts only bridge
// the dialog's signed and the shape's unsigned colour type; the bits stay the same.
void frmConfig::PickShapeColour(ui::Shape& Swatch) {
    const int32_t Chosen =
        clsComDlg::Shared().SelectColour(Widget(), static_cast<int32_t>(Swatch.FillColor()), true);
    if (Chosen != -1) Swatch.SetFillColor(static_cast<uint32_t>(Chosen));
}

void frmConfig::cmdSDRColoursLoad_Click() {
    clsComDlg& D = clsComDlg::Shared();
    PrepareThemeDialog(D, "Load SDr Colour Theme Filename", FileMustExist);
    if (!D.ShowOpen() || D.FileName().empty()) return;
    const std::string File = D.FileName();
    // Loading starts from the present swatches, so an entry that is rejected keeps the colour it
    // had in the window.
    ColourTheme::Colours C = SwatchColours();
    const ColourTheme::LoadResult R = ColourTheme::Load(File, C);
    // A file that cannot be read ends here, before any shape is repainted, so a failed load
    // changes nothing in the window.
    if (!R.Read) {
        ui::MsgBox("Unable to load the Colour Theme " + File + "\r\n" + R.Reason, ui::vbExclamation, DialogTitle());
        return;
    }
    for (const std::string& Bad : R.Rejected)
        frmLog::AddLog("frmConfig.cmdSDRColoursLoad_Click : " + File + " : " + Bad + " is no colour, swatch kept");
    ShowSwatchColours(C);
}

// Writes the swatches as shown, including edits not yet applied. The open dialog serves here too,
// with the create prompt in place of the must-exist flag.
void frmConfig::cmdSDRColoursSave_Click() {
    clsComDlg& D = clsComDlg::Shared();
    PrepareThemeDialog(D, "Save SDr Colour Theme Filename", CreatePrompt);
    if (!D.ShowOpen() || D.FileName().empty()) return;
    const std::string File = D.FileName();
    const ColourTheme::SaveResult R = ColourTheme::Save(File, SwatchColours());
    if (!R.Written)
        ui::MsgBox("Unable to save the Colour Theme " + File + "\r\n" + R.Reason, ui::vbExclamation, DialogTitle());
}

// Replaces the colours of all swatches at once, scope and traces included, whereas
// cmdScopeDefaults_Click works on top of the present ones. Nothing goes live until Preview or
// Apply.
void frmConfig::cmdSDRControlDefaults_Click() {
    ShowSwatchColours(ColourTheme::ControlDefaults());
    chkScollLabelHiliteBorder.SetValue(ui::CheckBox::vbUnchecked);
    chkShowClock.SetValue(ui::CheckBox::vbChecked);
}

// The present swatches are read first and the scope defaults laid over them, so colours that
// ApplyScopeDefaults does not touch survive the round trip.
void frmConfig::cmdScopeDefaults_Click() {
    ColourTheme::Colours C = SwatchColours();
    ColourTheme::ApplyScopeDefaults(C);
    ShowSwatchColours(C);
}

// Puts the window's colours into the live scheme and analyser for as long as the button is held.
// SavedColours is left untouched, since cmdSDRPreviewColours_MouseUp needs it to undo this. The
// recolour hook comes last, once the scheme holds the new colours.
void frmConfig::cmdSDRPreviewColours_MouseDown() {
    const ColourTheme::Colours C = SwatchColours();
    LiveColours::ToScheme(C);
    if (SpectrumAnalyser) {
        // The brightness is recorded on the first press only. If a second mouse button went down
        // before a release, recording again would save the preview's own 100 per cent, and the
        // user's values would be lost.
        if (!PreviewBrightness)
            PreviewBrightness = std::array<int16_t, 2>{SpectrumAnalyser->ChannelBrightness(0),
                                                       SpectrumAnalyser->ChannelBrightness(1)};
        LiveColours::ToAnalyser(*SpectrumAnalyser, C);
        SpectrumAnalyser->SetChannelBrightness(0, FullBrightness);
        SpectrumAnalyser->SetChannelBrightness(1, FullBrightness);
    }
    if (MainHooks.RecolourMain) MainHooks.RecolourMain();
}

// Undoes the press from SavedColours. Without a recorded brightness, as when no press went before
// or the analyser was absent then, the channels' brightness is left alone.
void frmConfig::cmdSDRPreviewColours_MouseUp() {
    LiveColours::ToScheme(SavedColours);
    if (SpectrumAnalyser) {
        LiveColours::ToAnalyser(*SpectrumAnalyser, SavedColours);
        // The drawn trace colours follow their restored bases at the brightness of before.
        if (PreviewBrightness) {
            SpectrumAnalyser->SetChannelBrightness(0, (*PreviewBrightness)[0]);
            SpectrumAnalyser->SetChannelBrightness(1, (*PreviewBrightness)[1]);
        }
    }
    PreviewBrightness.reset();
    if (MainHooks.RecolourMain) MainHooks.RecolourMain();
}

// Takes effect at once, unlike the rest of this tab, which waits for Step14.
void frmConfig::optSpectrumSmoothMethod_Click(int Index) {
    if (SpectrumAnalyser) SpectrumAnalyser->LetSpectrumSmoothMethod(Index);
}

// When the library is not available the box is forced to unticked, so storing it would erase the
// user's earlier choice; the setting is left alone instead.
void frmConfig::Step12_IntelLibrary() {
    if (Orvik::SPLAvailable) Orvik::SPLEnabled = Ticked(chkUseSPL);
}

// Copies the encoder, wheel and DREAM choices from the window into the shared settings. The texts
// are stored exactly as typed, with no check that the program path exists.
void frmConfig::Step13_Options() {
    ShaftAutoRate = Ticked(chkShaftAutoRate);
    EnableShaftEncoder = Ticked(chkEnableEncoder);
    ScrollWheelEnableOverScope = Ticked(chkScrollWheelEnableOverScope);
    RunDreamOnDRM = Ticked(chkDreamRunOnDRM);
    MuteAFOnDRM = Ticked(chkMuteAFOnDRM);
    CloseSoundcardOnDRM = Ticked(chkCloseSoundCardOnDRM);
    PathToDream = txtPathToDream.Text();
    DreamCloseOnExit = Ticked(chkDreamCloseOnExit);
    DreamCloseOnModeChange = Ticked(chkDreamCloseOnModeChange);
    DreamProgArgs = txtDreamProgArgs.Text();
    // 0, "Default", is the result if no option is chosen; otherwise the index of the first chosen
    // one wins.
    DreamWindowStyle = 0;
    for (const int I : optDreamWindow.Indexes()) {
        if (optDreamWindow[I].Value()) {
            DreamWindowStyle = I;
            break;
        }
    }
}

// Without an analyser the whole step is skipped, including the smoothing default, so what was
// typed there is not stored.
void frmConfig::Step14_SpectrumAnalyser() {
    clsSpectrumAnalyser* A = SpectrumAnalyser;
    if (!A) return;
    A->LetHideFreqToolTip(Ticked(chkSpectrumDisplayHideToolTip));
    LiveColours::ToAnalyser(*A, SwatchColours());
    // Set after the base colours, the same order as in the preview, so that the drawn traces
    // follow the new bases. The brightness set before Apply is replaced.
    A->SetChannelBrightness(0, FullBrightness);
    A->SetChannelBrightness(1, FullBrightness);
    // A count that is no whole number leaves the one in force.
    if (const auto Count = ConfigNumbers::StrictNumber(txtSpectrumDisplaySmoothingCount.Text()))
        if (const auto Whole = ConfigNumbers::ToInt32(*Count)) A->DefaultSmoothCount = *Whole;
    // Copied back from the analyser rather than from the box, so both hold the same count even
    // when the typed text was not accepted.
    CtlArray[lblSpectrumSmoothIndex].Default = static_cast<float>(A->DefaultSmoothCount);
    LiveColours::ColourDisplayReadouts(*A);
}

// Has to run after Step14: the final snapshot is read from the scheme and the analyser, and the
// analyser gets its new colours there. In the other order "Preview" would return to the old trace
// colours.
void frmConfig::Step15_MainWindowSettings() {
    HiLiteBorder = Ticked(chkScollLabelHiliteBorder);
    KBDSupport = Ticked(chkKBDSupport);
    AutoTrackPresets = Ticked(chkAutoTrackPresets);
    LiveColours::ToScheme(SwatchColours());
    ::FormCaptionOffOnPwrOn = Ticked(FormCaptionOffOnPwrOn);
    AutoStartSDR = Ticked(chkAutoStartSDR);
    SaveRecordingsPath = txtSaveRecordingsPath.Text();
    // From here on the applied colours are the ones in force: "Preview" returns to them.
    SavedColours = LiveColours::Current(SpectrumAnalyser);
}

// The hook may be unset, in which case the settings are stored but the main window is not restyled
// from here.
void frmConfig::Step16_RestyleMain() {
    if (MainHooks.RestyleMain) MainHooks.RestyleMain();
}

// Commits the class held since the load or the last list click; this step only stores the number.
void frmConfig::Step19_RunPriority() { RunPriority = NewRunPriority; }
