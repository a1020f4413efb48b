/*
 * Declares the controls of the main window as plain data members of one class, so making an object
 * of it makes the controls, and destroying it removes them. Each control is built from its
 * container and a name string, and the containers nest: form, then frame or picture box, then the
 * control inside. Member order is therefore build order, and a container has to stand above
 * whatever names it. Other code reaches the public members directly, while the private layout
 * methods place them band by band. The readout labels, dials and sliders are not members here but
 * belong to a panel object, which asks this class for a container by name.
 */
#pragma once
// The controls of the main window, made when the window loads and gone when it unloads. The
// window is a stack of bands: the top band (power switch, display size, meters, frequency
// display and band plans), the receive band (mode, filters, notch, AGC), the receiver
// panels and the recorder, the spectrum panel and the calibration band. Controls that only
// serve as holders for hidden sliders lie below the last band, outside the window.
// Names are the window's own; geometry is in twips.
#include <memory>
#include <string_view>

#include "mainwindow/ReadoutPanel.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextControls.h"

namespace ui {
using PictureBoxArray = ControlArray<PictureBox>;
using ShapeArray = ControlArray<Shape>;
using SliderArray = ControlArray<Slider>;
}  // namespace ui

// The form is held by reference and not owned, so it has to outlive this object. The controls are
// public and carry no event logic here; handlers are attached from outside, as the main window
// does with cmdConfig.OnClick.
class frmMainControls {
public:
    // By the time the constructor's body runs, the default initialisers below have built the
    // controls in order of declaration, whatever order an initialiser list uses. Code in the body
    // can therefore use any of them.
    explicit frmMainControls(ui::Form& Window);
    // Copying is barred because the members are tied to this one object: they were built with
    // references to sibling containers, and the lambda in Readouts captures this. A copy would
    // still refer to the controls of the original.
    frmMainControls(const frmMainControls&) = delete;
    frmMainControls& operator=(const frmMainControls&) = delete;
    // Members are destroyed in reverse order of declaration: the timers go first, then the
    // readouts, then the controls, with children before the containers that hold them. Moving a
    // member changes this order as well as the build order.
    ~frmMainControls();

    // Band bottoms of the designed window (twips), marked by the three layout lines.
    static constexpr int CompactBottom = 1200, NormalBottom = 2875, ExtendedBottom = 3580;
    // Width of the client area in twips. There are 1440 twips to the inch, so at 96 dots per inch
    // a pixel is 15 twips: 12465 / 15 = 831 pixels, and the compact bottom of 1200 is 80 pixels.
    static constexpr int ClientWidth = 12465;

private:
    // Has to stay the first data member. The initialisers below pass Main to the controls, and a
    // reference that is not yet bound when they run would be undefined behaviour.
    ui::Form& Main;

public:
    // Layout markers.
    ui::Line linCompact{Main, "linCompact"};
    // The three marker lines correspond to the bottoms above: 1200, 2875 and 3580 twips. The
    // normal layout is thus 1675 twips taller than the compact one, and the extended layout adds
    // another 705.
    ui::Line linNormal{Main, "linNormal"};
    ui::Line linExtended{Main, "linExtended"};

    // ---- Top band ----
    ui::Frame frPower{Main, "frPower"};
    ui::OptionButtonArray optPwr{frPower, "optPwr"};
    ui::Frame frDispMode{Main, "frDispMode"};
    // The element index is the display size itself: the main window looks for the element whose
    // Value is set and passes its index to the click handler. Renumbering the elements would
    // change which size is applied.
    ui::OptionButtonArray optDisplaySize{frDispMode, "optDisplaySize"};

    ui::PictureBox picMetering{Main, "picMetering"};
    // The meter code uses elements 1 and 2. Element 2 carries the printed scale and the tick
    // shapes, and both show the same tool tip.
    ui::PictureBoxArray picSmeter{picMetering, "picSmeter"};
    // The meter code addresses elements 0 to 14 without asking whether they exist, so all fifteen
    // have to be made. Their positions are computed from the scale width of picSmeter(2), hence in
    // that strip's coordinates and not in those of picMetering, the container named here.
    ui::ShapeArray shpSMeterTick{picMetering, "shpSMeterTick"};  // in picSmeter(2)
    ui::LabelArray lblStats{picMetering, "lblStats"};
    ui::LabelArray lblStatsVal{picMetering, "lblStatsVal"};

    // Holds much more than the frequency display: the tuning controls, the band plans, the
    // recorder's track list and the small frames for filter, mute and noise are built inside it.
    // It has to stay above them all.
    ui::Frame frFreqCtl{Main, "frFreqCtl"};
    ui::PictureBox picFreqDisp{frFreqCtl, "picFreqDisp"};
    ui::LabelArray lbl7Seg{picFreqDisp, "lbl7Seg"};
    ui::Label lbl7Seg100MHz{picFreqDisp, "lbl7Seg100MHz"};  // hundreds of MHz, left of lbl7Seg(0)
    ui::LabelArray lblScale{picFreqDisp, "lblScale"};
    ui::ShapeArray shpDP{picFreqDisp, "shpDP"};
    ui::Shape shpTuneStep{picFreqDisp, "shpTuneStep"};
    ui::CommandButton cmdEnterFreq{picFreqDisp, "cmdEnterFreq"};
    ui::Label lblTuningRate{frFreqCtl, "lblTuningRate"};
    ui::Image imgTuneStepLock{frFreqCtl, "imgTuneStepLock"};  // the padlock
    ui::ComboBox cboTuningSteps{frFreqCtl, "cboTuningSteps"};
    ui::PictureBox picTuneDial{frFreqCtl, "picTuneDial"};
    ui::Label lblTuneDialRate{picTuneDial, "lblTuneDialRate"};
    ui::CheckBox chkTuneLo{frFreqCtl, "chkTuneLo"};
    ui::CheckBox chkIQSelectUpper{frFreqCtl, "chkIQSelectUpper"};
    ui::CheckBox chkFlipIQ{frFreqCtl, "chkFlipIQ"};

    // Nested one level further: optSubBand sits in picSubBands, which sits in this frame, which
    // sits in frFreqCtl. Positions of the inner controls are relative to their own container, not
    // to the window.
    ui::Frame frPresets{frFreqCtl, "frPresets"};
    ui::ComboBox cboBandSelect{frPresets, "cboBandSelect"};
    ui::ComboBox cboSubBandSelect{frPresets, "cboSubBandSelect"};
    ui::ListBox lstSubBandSelect{frPresets, "lstSubBandSelect"};
    ui::Label lblSubBand{frPresets, "lblSubBand"};
    ui::PictureBox picSubBands{frPresets, "picSubBands"};
    ui::OptionButtonArray optSubBand{picSubBands, "optSubBand"};
    ui::PictureBox picPresets{frPresets, "picPresets"};
    ui::OptionButtonArray optPreset{picPresets, "optPreset"};
    ui::Label lblPresetDesc{frPresets, "lblPresetDesc"};
    ui::PictureBox picRecorderTrackList{frFreqCtl, "picRecorderTrackList"};
    ui::TextBox txtRecordingLogHeaders{picRecorderTrackList, "txtRecordingLogHeaders"};
    ui::ListBox lstRecordingLogs{picRecorderTrackList, "lstRecordingLogs"};

    // The small frames beside the band plans.
    ui::Frame frIFFilter{frFreqCtl, "frIFFilter"};
    ui::CheckBox chkIFFilter{frIFFilter, "chkIFFilter"};
    ui::OptionButtonArray optIFFilter{frIFFilter, "optIFFilter"};
    ui::Frame frAFOut{frFreqCtl, "frAFOut"};
    ui::CheckBox chkMute{frAFOut, "chkMute"};
    ui::Frame frNB{frFreqCtl, "frNB"};
    ui::CheckBox chkNB{frNB, "chkNB"};
    ui::Frame frNoiseReducer{frFreqCtl, "frNoiseReducer"};
    ui::OptionButtonArray optNR{frNoiseReducer, "optNR"};
    ui::CheckBox chkNoiseReducer{frNoiseReducer, "chkNoiseReducer"};
    ui::Slider sldNoiseReducer{frNoiseReducer, "sldNoiseReducer"};
    ui::Frame frNoiseBlanker{frFreqCtl, "frNoiseBlanker"};
    ui::OptionButtonArray optNBlanker{frNoiseBlanker, "optNBlanker"};
    ui::CheckBox chkNBlanker{frNoiseBlanker, "chkNBlanker"};
    ui::Slider sldNBlanker{frNoiseBlanker, "sldNBlanker"};
    ui::Label lblBFODesc{frFreqCtl, "lblBFODesc"};
    ui::Label lblIFShiftDesc{frFreqCtl, "lblIFShiftDesc"};

    // The keypad, shown over the frequency frame on demand.
    ui::PictureBox picKeyboard{Main, "picKeyboard"};
    // The keypad's parent is the form and not frFreqCtl, so it can lie over that frame without
    // being one of its children. The caption strip is a container of its own for the title and the
    // dismiss label.
    ui::PictureBox picFKeysCaption{picKeyboard, "picFKeysCaption"};
    ui::Label lblFKeysCaption{picFKeysCaption, "lblFKeysCaption"};
    ui::Label lblFKeysDismiss{picFKeysCaption, "lblFKeysDismiss"};
    ui::Label lblKeyFDisplay{picKeyboard, "lblKeyFDisplay"};
    ui::CommandButtonArray cmdFKeys{picKeyboard, "cmdFKeys"};
    ui::CommandButton cmdFKeysDP{picKeyboard, "cmdFKeysDP"};
    ui::CommandButton cmdFKeysBksp{picKeyboard, "cmdFKeysBksp"};
    ui::CommandButton cmdFkeysClear{picKeyboard, "cmdFkeysClear"};
    ui::CommandButton cmdFKeysEnter{picKeyboard, "cmdFKeysEnter"};
    ui::CommandButton cmdFKeysKHz{picKeyboard, "cmdFKeysKHz"};
    ui::CommandButton cmdFkeysMHz{picKeyboard, "cmdFkeysMHz"};

    // ---- Receive band ----
    ui::Frame frDemod{Main, "frDemod"};
    ui::OptionButtonArray optMode{frDemod, "optMode"};
    ui::Shape shpSAMLock{frDemod, "shpSAMLock"};
    ui::Frame frFilters{Main, "frFilters"};
    ui::OptionButtonArray optFilter{frFilters, "optFilter"};
    ui::CheckBox chkMusic{frFilters, "chkMusic"};
    ui::CheckBox chkDynFilter{frFilters, "chkDynFilter"};
    ui::CheckBox chkLMSNotch{frFilters, "chkLMSNotch"};
    ui::Frame frNotch{Main, "frNotch"};
    ui::CheckBox chkNotchOn{frNotch, "chkNotchOn"};
    ui::CheckBox chkNotchType{frNotch, "chkNotchType"};
    ui::OptionButtonArray optNotch{frNotch, "optNotch"};
    ui::CheckBox chkNotchAuto{frNotch, "chkNotchAuto"};
    ui::CheckBox chkNotchMirror{frNotch, "chkNotchMirror"};
    ui::Label lblNotchCDesc{frNotch, "lblNotchCDesc"};
    ui::Label lblNotchWDesc{frNotch, "lblNotchWDesc"};
    ui::Frame frAGC{Main, "frAGC"};
    ui::CheckBox chkAGC{frAGC, "chkAGC"};
    ui::OptionButtonArray optAGC{frAGC, "optAGC"};

    // ---- Receiver panels and recorder ----
    ui::PictureBox picElektor200705{Main, "picElektor200705"};
    ui::Label lblElektorTitle{picElektor200705, "lblElektorTitle"};
    // The two option groups of this panel each have their own frame, so a choice of input and a
    // choice of attenuation are made in separate containers.
    ui::Frame frRFInSel{picElektor200705, "frRFInSel"};
    ui::OptionButtonArray optRFInSel{frRFInSel, "optRFInSel"};
    ui::Frame frIFAttenuation{picElektor200705, "frIFAttenuation"};
    ui::OptionButtonArray optIFAttenuation{frIFAttenuation, "optIFAttenuation"};
    ui::CheckBox chkCloseUSB{picElektor200705, "chkCloseUSB"};
    ui::PictureBox picDRB32{Main, "picDRB32"};
    ui::Label lblDRB32Title{picDRB32, "lblDRB32Title"};
    ui::CheckBox chkHWResetOnFrequChange{picDRB32, "chkHWResetOnFrequChange"};
    ui::CommandButtonArray cmdDRB32HWReset{picDRB32, "cmdDRB32HWReset"};
    ui::Frame frDRB32IPMode{picDRB32, "frDRB32IPMode"};
    ui::OptionButtonArray optDRB32IPMode{frDRB32IPMode, "optDRB32IPMode"};
    ui::PictureBox picRecorder{Main, "picRecorder"};
    ui::CommandButtonArray cmdWavCtls{picRecorder, "cmdWavCtls"};
    ui::TextBox txtRecordFileName{picRecorder, "txtRecordFileName"};
    ui::PictureBox picWavCtlsOffFocus{picRecorder, "picWavCtlsOffFocus"};
    ui::Frame frRecordSampling{picRecorder, "frRecordSampling"};
    ui::OptionButtonArray optRecordSampleRate{frRecordSampling, "optRecordSampleRate"};
    ui::Label lblRecordMBytesPerHr{frRecordSampling, "lblRecordMBytesPerHr"};
    ui::Label lblRecordTimeDesc{picRecorder, "lblRecordTimeDesc"};
    ui::Label lblRecordTime{picRecorder, "lblRecordTime"};
    ui::Label lblRecordSizeDesc{picRecorder, "lblRecordSizeDesc"};
    ui::Label lblRecordSize{picRecorder, "lblRecordSize"};
    ui::Shape shpLooping{picRecorder, "shpLooping"};

    // ---- Spectrum panel ----
    ui::PictureBox picScopeContainer{Main, "picScopeContainer"};
    ui::OptionButtonArray optSpectrumSource{picScopeContainer, "optSpectrumSource"};
    ui::CommandButton cmdTune24Down{picScopeContainer, "cmdTune24Down"};
    ui::CommandButton cmdTune24Up{picScopeContainer, "cmdTune24Up"};
    ui::PictureBoxArray picScope{picScopeContainer, "picScope"};
    // The array is built with the outer container, but its elements belong in the two scope
    // pictures, so picScope has to be declared before it.
    ui::LabelArray lblSpectrumFreq{picScopeContainer, "lblSpectrumFreq"};  // (0) in picScope(0), (1) in picScope(1)
    ui::PictureBox picSldScopeTune{picScopeContainer, "picSldScopeTune"};
    ui::PictureBox imgAreaScope{picScopeContainer, "imgAreaScope"};  // the panel's image area
    ui::Shape shpScopeTune{picSldScopeTune, "shpScopeTune"};
    ui::PictureBox picScopeCtls{picScopeContainer, "picScopeCtls"};
    ui::Frame frScopeYMode{picScopeCtls, "frScopeYMode"};
    ui::CheckBox chkSmoothSpectrum{frScopeYMode, "chkSmoothSpectrum"};
    ui::CheckBox chkLog{frScopeYMode, "chkLog"};
    ui::Frame frScopeMode{picScopeCtls, "frScopeMode"};
    ui::CheckBoxArray chkScopeMode{frScopeMode, "chkScopeMode"};
    ui::CheckBox chkScopeShowFilters{frScopeMode, "chkScopeShowFilters"};
    ui::CheckBox chkSpectrumAnalyser{frScopeMode, "chkSpectrumAnalyser"};
    ui::Frame frScopeSweep{picScopeCtls, "frScopeSweep"};
    ui::Frame frScopeChn1Ctl{picScopeCtls, "frScopeChn1Ctl"};
    ui::CheckBox chkChn1On{frScopeChn1Ctl, "chkChn1On"};
    ui::Frame frScopeChn2Ctl{picScopeCtls, "frScopeChn2Ctl"};
    ui::CheckBox chkChn2On{frScopeChn2Ctl, "chkChn2On"};
    // Declared after both channel frames because its elements are divided between them. The
    // container given here is just the one the array is built with; element 2 belongs in
    // frScopeChn2Ctl.
    ui::CheckBoxArray chkTrigOn{frScopeChn1Ctl, "chkTrigOn"};     // (1) in Chn1, (2) in Chn2
    ui::LabelArray lblScopeCtl{frScopeChn1Ctl, "lblScopeCtl"};     // captions of the scope frames

    // ---- Calibration band ----
    ui::PictureBox picCalib{Main, "picCalib"};
    ui::CommandButton cmdConfig{picCalib, "cmdConfig"};
    ui::CommandButton cmdCalibrateSMeter{picCalib, "cmdCalibrateSMeter"};
    ui::CheckBox chkPerfStatsOn{picCalib, "chkPerfStatsOn"};
    ui::Label lblClock{picCalib, "lblClock"};
    ui::Label lblVer{picCalib, "lblVer"};
    ui::Label lbllblTinySCR{picCalib, "lbllblTinySCR"};
    ui::CommandButton cmdExtioShowGUI{picCalib, "cmdExtioShowGUI"};

    // ---- Below the window: the floating LMS panel and the holder of the hidden sliders ----
    ui::Frame frLMSAdjust{Main, "frLMSAdjust"};
    ui::PictureBox picLMSNotchAdjustCaption{frLMSAdjust, "picLMSNotchAdjustCaption"};
    ui::Label lblLMSNotchAdjustCaption{picLMSNotchAdjustCaption, "lblLMSNotchAdjustCaption"};
    ui::Label lblLMSNotchAdjustDismiss{picLMSNotchAdjustCaption, "lblLMSNotchAdjustDismiss"};
    ui::CheckBox chkLMSAlgorithmB{frLMSAdjust, "chkLMSAlgorithmB"};
    ui::CheckBox chkLMSNormaliseGain{frLMSAdjust, "chkLMSNormaliseGain"};
    ui::CommandButton cmdLMSNotchAdjustDefaults{frLMSAdjust, "cmdLMSNotchAdjustDefaults"};
    ui::CommandButton cmdLMSNotchAdjustQuit{frLMSAdjust, "cmdLMSNotchAdjustQuit"};
    // Holder for controls whose values are needed while they themselves stay out of sight. It lies
    // below the last band, so a window made taller than its layout would bring it into view.
    ui::Frame Frame2{Main, "Frame2"};
    ui::CheckBox chkSpectrumAutoGain{Frame2, "chkSpectrumAutoGain"};
    ui::SliderArray sldBW{Frame2, "sldBW"};
    ui::Slider sldNotch{Frame2, "sldNotch"};
    ui::Slider sldNotchWidth{Frame2, "sldNotchWidth"};
    ui::Slider sldAGCAttack{Frame2, "sldAGCAttack"};
    ui::Slider sldAGCDecay{Frame2, "sldAGCDecay"};
    ui::Label lblFLo{Frame2, "lblFLo"};
    ui::Label lblFloDesc{Frame2, "lblFloDesc"};
    ui::Label lblFHi{Frame2, "lblFHi"};
    ui::Label lblFHiDesc{Frame2, "lblFHiDesc"};
    ui::Label lblNotchWidth{Frame2, "lblNotchWidth"};
    ui::PictureBox Picture1{Frame2, "Picture1"};

    // The readout labels and their dials and sliders, each in its frame.
    ReadoutPanel::Panel Readouts{[this](std::string_view Name) -> ui::Container& { return ReadoutContainer(Name); }};

    // ---- Timers ----
    ui::Timer tmrTune{Main, "tmrTune"};
    // The timers are the last members, so they are destroyed first, while the controls above still
    // exist. Declared higher up, a timer would outlive controls that its handler might use.
    ui::Timer tmrVFOUpdate{Main, "tmrVFOUpdate"};
    ui::Timer tmrShaft{Main, "tmrShaft"};
    ui::Timer tmrClock{Main, "tmrClock"};
    ui::Timer tmrSubBands{Main, "tmrSubBands"};
    ui::Timer tmrSpectrumDisplay{Main, "tmrSpectrumDisplay"};
    ui::Timer tmrRxReset{Main, "tmrRxReset"};
    ui::Timer tmrPerfStats{Main, "tmrPerfStats"};
    ui::Timer tmrPlaybackRead{Main, "tmrPlaybackRead"};
    ui::Timer tmrRecorderWrite{Main, "tmrRecorderWrite"};

private:
    // Turns a readout's name into the container it is to be built in. The lambda in Readouts calls
    // it, possibly while members are still being built, so it may return only containers declared
    // above Readouts. The result is a reference, which leaves no null to signal an unknown name.
    ui::Container& ReadoutContainer(std::string_view Name);
    void LayTopBand();
    void LayFrequencyFrame();
    void LayReceiveBand();
    void LayPanelsAndRecorder();
    void LaySpectrumPanel();
    void LayCalibrationBandAndHolders();
    // Separate from the band methods because the readouts belong to the Readouts panel and are not
    // members of this class.
    void PlaceReadouts();
};
