/*
 * Lays out the main window: gives the controls their positions, captions, fonts and first colours,
 * and creates the members of the control arrays as it goes. The constructor runs one routine for
 * each band of the window, then places the adjustable readouts, and fills in default fonts when
 * the controls are there to receive them. Positions are in twips and count from the control's
 * container, so a control moved to another container needs new numbers. ReadoutContainer names the
 * container of each readout, and PlaceReadouts supplies the positions that fit it.
 */
#include "mainwindow/MainControls.h"

#include <initializer_list>
#include <span>
#include <string>

#include "controls/ReceiverControls.h"
#include "platform/ui/Units.h"

namespace {

// For controls whose captions would not fit at the design size. Small sets it explicitly, and
// DefaultFont then leaves the size alone.
constexpr double SmallFont = 7.0;
constexpr double DesignFont = 7.5;
constexpr const char* DesignFontName = "DejaVu Sans Condensed";

// Returns the control itself, so that calls can be nested or chained, as in Small(Put(...)) or
// Put(...).SetVisible(false).
template <class C>
C& Put(C& Control, int Left, int Top, int Width, int Height) {
    Control.Move(Left, Top, Width, Height);
    return Control;
}

template <class C>
C& Put(C& Control, int Left, int Top, int Width, int Height, std::string_view Caption) {
    Control.Move(Left, Top, Width, Height);
    Control.SetCaption(Caption);
    return Control;
}

// Option buttons Index0.. with Captions, one row (Across) or one column, each Step apart.
void Options(ui::OptionButtonArray& A, int Index0, std::span<const char* const> Captions, int Left, int Top,
             int Width, int Height, int Step, bool Across) {
    int I = Index0;
    for (const char* Caption : Captions) {
        // Positions count from the first caption and not from index 0. The mode buttons that start
        // at index 5 thus begin at the top of their own column, with K running from 0.
        const int K = I - Index0;
        Put(A.Add(I), Across ? Left + K * Step : Left, Across ? Top : Top + K * Step, Width, Height, Caption);
        ++I;
    }
}

// Lets callers write the captions as a braced list. The span only refers to the list's elements,
// which live until the call is over.
void Options(ui::OptionButtonArray& A, int Index0, std::initializer_list<const char*> Captions, int Left, int Top,
             int Width, int Height, int Step, bool Across) {
    Options(A, Index0, std::span<const char* const>(Captions.begin(), Captions.size()), Left, Top, Width, Height, Step,
            Across);
}

// A picture whose shapes are laid out in twips, as its labels are: its scale in twips.
ui::PictureBox& TwipsScale(ui::PictureBox& Picture) {
    // Takes the size the picture has at this moment, so it must follow Put. A later change of size
    // does not carry the scale with it.
    Picture.SetScaleWidth(Picture.Width());
    Picture.SetScaleHeight(Picture.Height());
    return Picture;
}

template <class C>
C& Small(C& Control) {
    Control.SetFontSize(SmallFont);
    return Control;
}

// The window was designed for a small, narrow dialog font: controls without a font of their
// own get it, so captions fit the designed sizes.
void DefaultFont(const ui::Container& In) {
    for (ui::Control* Child : In.Controls()) {
        // Size and name are tested separately, so a control that has one of them keeps it and gets
        // the other: cboTuningSteps keeps its Courier New and takes the 7.5 size, while controls
        // made small keep 7 and take the design font's name.
        if (Child->FontSize() <= 0) Child->SetFontSize(DesignFont);
        if (Child->FontName().empty()) Child->SetFontName(DesignFontName);
        if (const auto* Inner = dynamic_cast<const ui::Container*>(Child)) DefaultFont(*Inner);
    }
}

}  // namespace

// The order matters at the end: DefaultFont sees only controls that exist when it runs, and many
// are created by the Add calls of the routines before it. A control added after it would miss the
// design font.
frmMainControls::frmMainControls(ui::Form& Window) : Main(Window) {
    linCompact.SetEnds(0, CompactBottom, ClientWidth, CompactBottom);
    linNormal.SetEnds(0, NormalBottom, ClientWidth, NormalBottom);
    linExtended.SetEnds(0, ExtendedBottom, ClientWidth, ExtendedBottom);
    LayTopBand();
    LayFrequencyFrame();
    LayReceiveBand();
    LayPanelsAndRecorder();
    LaySpectrumPanel();
    LayCalibrationBandAndHolders();
    PlaceReadouts();
    DefaultFont(Main);
    // No timer may fire while the window is still being put together; whoever needs one enables it
    // later.
    for (ui::Timer* T : {&tmrTune, &tmrVFOUpdate, &tmrShaft, &tmrClock, &tmrSubBands, &tmrSpectrumDisplay, &tmrRxReset,
                         &tmrPerfStats, &tmrPlaybackRead, &tmrRecorderWrite})
        T->SetEnabled(false);
}

frmMainControls::~frmMainControls() = default;

void frmMainControls::LayTopBand() {
    Put(frPower, 60, -15, 750, 1215, "Power");
    Options(optPwr, 0, {"On", "Off", "&Close"}, 90, 255, 630, 270, 300, false);
    Put(frDispMode, 860, -15, 840, 1215, "Display");
    Options(optDisplaySize, 0, {"Comp", "Std", "Ext", "Full"}, 90, 225, 720, 240, 235, false);

    // The S-meter across the panel, the statistics below it.
    Put(picMetering, 1755, 75, 3720, 1125);
    Put(picSmeter.Add(0), 0, 0, 3720, 660).SetBackColor(0);
    // Pictures 1 and 2 are 3600 wide with a margin of 60, which leaves 60 of picture 0's 3720 on
    // the right as well.
    Put(picSmeter.Add(1), 60, 45, 3600, 255).SetBackColor(0);
    TwipsScale(Put(picSmeter.Add(2), 60, 330, 3600, 300)).SetBackColor(0);
    // The bar's segments are filled green: the strip is black and the scale white.
    for (int I = 0; I < 15; ++I) {
        ui::Shape& Tick = shpSMeterTick.Add(I, picSmeter.Item(2));
        Tick.Move(I * 240, 10, 240, 128);
        Tick.SetFillStyle(ui::Shape::FillSolid);
        Tick.SetFillColor(0x00FF00);
        Tick.SetBorderColor(0x00FF00);
    }
    // Three columns of caption and value, each value as wide as its widest reading on one
    // line ("10,362  -10 dB", "214 748 364 Hz", "999%"); the DSP time has no caption of its own.
    struct Column {
        int CaptionLeft, CaptionWidth, ValueWidth;
    };
    // Each column has to end before the next begins: 30 + 570 + 990 = 1590 against 1620, and 1620
    // + 300 + 1020 = 2940 against 2970. The last ends at 3720, the width of the panel, so a wider
    // value must take its room from a neighbour.
    constexpr Column Cols[] = {{30, 570, 990}, {1620, 300, 1020}, {2970, 270, 480}};
    struct Row {
        int Caption;
        const char* Text;
        int Value;
        int Col, Top;
    };
    // Caption and value have separate indexes that do not match: the caption "Peak In" is lblStats
    // 4, but its value is lblStatsVal 0.
    constexpr Row Rows[] = {{4, "Peak In", 0, 0, 690}, {5, "Peak Out", 1, 0, 900}, {7, "AGC", 2, 1, 690},
                            {6, "LO", 3, 1, 900},      {8, "DSP", 4, 2, 690}};
    for (const Row& R : Rows) {
        const Column& C = Cols[R.Col];
        Small(Put(lblStats.Add(R.Caption), C.CaptionLeft, R.Top, C.CaptionWidth, 195, R.Text));
        Small(Put(lblStatsVal.Add(R.Value), C.CaptionLeft + C.CaptionWidth, R.Top, C.ValueWidth, 195));
    }
    // Takes the room of both caption and value, 270 + 480 = 750, in the last column's second row.
    Small(Put(lblStatsVal.Add(5), Cols[2].CaptionLeft, 900, Cols[2].CaptionWidth + Cols[2].ValueWidth, 195));
    // The unused indexes are created too, but hidden, so both arrays run from 0 to 11 without a
    // gap. The colour loop below relies on this, as it asks for each of the twelve values.
    for (int I : {0, 1, 2, 3, 9, 10, 11}) lblStats.Add(I).SetVisible(false);
    for (int I : {6, 7, 8, 9, 10, 11}) lblStatsVal.Add(I).SetVisible(false);
    for (int I = 0; I <= 11; ++I) {
        lblStatsVal.Item(I).SetBackColor(0);
        lblStatsVal.Item(I).SetForeColor(0x00FF00);
    }
    Small(Put(lblStatsVal.Item(9), 0, 0, 15, 15));
}

void frmMainControls::LayFrequencyFrame() {
    Put(frFreqCtl, 5520, 0, 6975, 2895);
    // Ten digits in four groups: hundreds to units of MHz, kHz, Hz, tenths; the hundreds of
    // MHz left of the nine step digits.
    TwipsScale(Put(picFreqDisp, 60, 135, 4230, 720)).SetBackColor(0);
    constexpr int DigitW = 345, DigitStep = 360, GroupGap = 45, FirstLeft = 15;
    // Place 0 is the leftmost digit, and each group of three adds a gap: place 3 lies at 15 + 3 *
    // 360 + 45 = 1140, and place 9, the tenths, at 15 + 3240 + 135 = 3390.
    auto DigitLeft = [&](int Place) { return FirstLeft + Place * DigitStep + (Place / 3) * GroupGap; };
    auto LayDigit = [&](ui::Label& D, int Place) {
        Put(D, DigitLeft(Place), 0, DigitW, 480, "8");
        D.SetFont(ui::SevenSegmentFontName(), 20, false);
        D.SetAlignment(ui::Alignment::Center);
        D.SetBackStyleTransparent(true);
        D.SetForeColor(0x00FFFF);
    };
    LayDigit(lbl7Seg100MHz, 0);
    // The digits of the array start at place 1, after the separate hundreds of MHz, so index 8 is
    // the tenths digit.
    for (int I = 0; I < 9; ++I) LayDigit(lbl7Seg.Add(I), I + 1);
    const char* Units[] = {"MHz", "KHz", "Hz"};
    for (int G = 0; G < 3; ++G) {
        const int GroupLeft = DigitLeft(G * 3);
        // A unit label spans its three digits. For MHz that is from 15 to 735 + 345 = 1080, and
        // the caption is centred below them.
        const int GroupRight = DigitLeft(G * 3 + 2) + DigitW;
        ui::Label& U = Put(lblScale.Add(G), GroupLeft, 480, GroupRight - GroupLeft, 210, Units[G]);
        U.SetAlignment(ui::Alignment::Center);
        U.SetBackStyleTransparent(true);
        U.SetForeColor(0x00C0C0);
        Small(U);
        // Centres the dot in the space between two groups. After MHz the space runs from 1080 to
        // 1140, and the dot starts at 1080 + 30 - 22 = 1088. The dot of the last group separates
        // whole hertz from tenths.
        shpDP.Add(G).Move(GroupRight + (GroupGap + DigitStep - DigitW) / 2 - 22, 405, 45, 45);
    }
    shpTuneStep.SetVisible(false);
    Put(cmdEnterFreq, 3870, 45, 330, 630, "KPD");
    Small(cmdEnterFreq);

    Put(lblTuningRate, 4350, 135, 1500, 240, "x 100 kHz");
    Put(imgTuneStepLock, 5640, 150, 210, 210).SetVisible(false);
    imgTuneStepLock.SetToolTipText("Double Click to Unlock Tune Rate");
    // Takes the place of the tuning rate label, so it starts hidden.
    Put(cboTuningSteps, 4350, 135, 1500, 300).SetVisible(false);
    cboTuningSteps.SetFontName("Courier New");
    Put(chkTuneLo, 4350, 420, 1500, 240, "Low Side LO");
    Put(chkIQSelectUpper, 4350, 420, 1500, 240, "IQ Upper");
    Put(chkFlipIQ, 4350, 690, 1500, 240, "L<->R");
    Put(picTuneDial, 5910, 75, 1005, 1020);
    Small(Put(lblTuneDialRate, 0, 810, 1005, 210, "x 100 Hz")).SetAlignment(ui::Alignment::Center);

    Put(frPresets, 60, 960, 4230, 1875);
    Put(cboBandSelect, 60, 180, 1560, 300);
    Put(cboSubBandSelect, 1680, 180, 2490, 300);
    Put(lstSubBandSelect, 1680, 180, 2490, 900);
    Put(lblSubBand, 1680, 180, 2490, 300);
    // Revealed on hover over the sub-band buttons made after them.
    for (ui::Control* Over : {static_cast<ui::Control*>(&cboBandSelect), static_cast<ui::Control*>(&cboSubBandSelect),
                              static_cast<ui::Control*>(&lstSubBandSelect), static_cast<ui::Control*>(&lblSubBand)})
        Over->SetRaisedWhenShown(true);
    // Buttons of the first row keep their top, the second row's start at 225; the load
    // spaces them out by the width of the first preset button.
    Put(picSubBands, 60, 350, 4110, 450);
    Put(picPresets, 60, 840, 4110, 450);
    // Buttons 0 to 8 form the first row and 9 to 17 the second. All of them stand at left 0 until
    // they are spaced out.
    for (int I = 0; I < 18; ++I) {
        const int RowTop = I < 9 ? 0 : 225;
        Put(optSubBand.Add(I), 0, RowTop, 456, 220).SetGraphical(true);
        Put(optPreset.Add(I), 0, RowTop, 456, 220).SetGraphical(true);
    }
    Small(Put(lblPresetDesc, 60, 1335, 4110, 480));
    // Covers exactly the area of the presets frame, so it starts hidden.
    Put(picRecorderTrackList, 60, 960, 4230, 1875).SetVisible(false);
    Put(txtRecordingLogHeaders, 0, 0, 4230, 300);
    Put(lstRecordingLogs, 0, 210, 4230, 1665);

    // Two columns of small frames: IF filter and audio output, the two noise reducers, the
    // blanker and the RIT and IF-shift readouts. Their options and boxes are push buttons: a
    // round or square box beside each caption would leave the caption no room.
    constexpr int ColA = 4350, ColB = 5655, FrameW = 1260, FrameH = 570;
    // The rows are 585 apart, a frame's height of 570 and a gap of 15. The last one ends at 2295 +
    // 570 = 2865, inside the 2895 of the surrounding frame.
    constexpr int Row1 = 1125, Row2 = 1710, Row3 = 2295;
    Put(frIFFilter, ColA, Row1, FrameW, FrameH, "IF Filtr");
    Put(chkIFFilter, 45, 165, 240, 195);
    // Placed one by one because the widths differ, which Options cannot do. Each starts where the
    // previous one ends: 285 + 270 = 555, then 555 + 315 = 870.
    Put(optIFFilter.Add(0), 285, 165, 270, 195, "Off");
    Put(optIFFilter.Add(1), 555, 165, 315, 195, "Man");
    Put(optIFFilter.Add(2), 870, 165, 360, 195, "Track");
    Put(frAFOut, ColB, Row1, FrameW, FrameH, "AF");
    Put(chkMute, 45, 150, 360, 195, "Mute");
    Put(frNB, ColA, Row2, FrameW, FrameH, "NR");
    Put(chkNB, 45, 150, 420, 195, "On");
    Put(frNoiseReducer, ColB, Row2, FrameW, FrameH, "NR(a)");
    Options(optNR, 0, {"L", "M", "H"}, 45, 150, 300, 195, 300, true);
    Put(chkNoiseReducer, 945, 150, 300, 195, "On");
    Put(sldNoiseReducer, 45, 345, 1170, 195);
    Put(frNoiseBlanker, ColA, Row3, FrameW, FrameH, "NB(a)");
    Options(optNBlanker, 0, {"L", "M", "H"}, 45, 150, 300, 195, 300, true);
    Put(chkNBlanker, 945, 150, 300, 195, "On");
    Put(sldNBlanker, 45, 345, 1170, 195);
    Put(lblBFODesc, ColB, Row3 + 90, 600, 210, "RIT");
    Put(lblIFShiftDesc, ColB, Row3 + 330, 600, 210, "IF Shift");
    for (ui::Control* C : std::initializer_list<ui::Control*>{&frIFFilter, &chkIFFilter, &frAFOut, &chkMute, &frNB, &chkNB,
                                                              &frNoiseReducer, &chkNoiseReducer, &frNoiseBlanker,
                                                              &chkNBlanker, &lblBFODesc, &lblIFShiftDesc})
        Small(*C);
    for (auto* A : {&optIFFilter, &optNR, &optNBlanker})
        for (int I : A->Indexes()) Small(A->Item(I)).SetGraphical(true);
    for (ui::CheckBox* B : {&chkMute, &chkNB, &chkNoiseReducer, &chkNBlanker}) B->SetGraphical(true);

    // Keypad: hidden until asked for.
    Put(picKeyboard, 5580, 150, 2700, 2400).SetVisible(false);
    Put(picFKeysCaption, 0, 0, 2700, 270);
    Put(lblFKeysCaption, 60, 30, 2200, 210, "Enter Frequency");
    Put(lblFKeysDismiss, 2460, 30, 180, 210, "X");
    Put(lblKeyFDisplay, 60, 330, 2580, 420, "55000000").SetFont(ui::SevenSegmentFontName(), 16, false);
    for (int I = 0; I < 10; ++I) {
        // Digits 1 to 9 run from the top left in rows of three, so 7 is column 0, row 2. Zero goes
        // to the middle of the fourth row, at left 540 and top 1980, between the point and the
        // Bksp key.
        const int Col = I == 0 ? 1 : (I - 1) % 3, Row = I == 0 ? 3 : (I - 1) / 3;
        Put(cmdFKeys.Add(I), 60 + Col * 480, 810 + Row * 390, 450, 360, std::to_string(I));
    }
    Put(cmdFKeysDP, 60, 1980, 450, 360, ".");
    Put(cmdFKeysBksp, 1020, 1980, 450, 360, "Bksp");
    Put(cmdFkeysClear, 1560, 810, 1080, 360, "&C");
    Put(cmdFKeysEnter, 1560, 1200, 1080, 360, "&Hz");
    Put(cmdFKeysKHz, 1560, 1590, 1080, 360, "&KHz");
    Put(cmdFkeysMHz, 1560, 1980, 1080, 360, "&MHz");
}

void frmMainControls::LayReceiveBand() {
    Put(frDemod, 60, 1300, 1230, 1575, "Mode");
    Options(optMode, 0, {"&AM", "&USB", "&LSB", "&DRM", "&FM"}, 60, 210, 570, 255, 255, false);
    // The second column carries on with index 5, so the modes are numbered 0 to 8 down the first
    // column and then down the second.
    Options(optMode, 5, {"&BC", "SAM", "&AM1", "&Pass"}, 645, 210, 570, 255, 255, false);
    // The lamp is centred on the "SAM" button. That button starts at 210 + 255 = 465 and is 255
    // high, so its middle is near 592, the same as 525 plus half of 135. It stays dark until a
    // lock is shown.
    shpSAMLock.Move(1125, 525, 60, 135);
    shpSAMLock.SetFillStyle(ui::Shape::FillSolid);
    shpSAMLock.SetFillColor(0x00FF00);
    shpSAMLock.SetVisible(false);

    Put(frFilters, 1300, 1300, 1680, 1575, "Filters");
    // The captions come from ReceiverControls, so their number there also decides how many filter
    // buttons are created.
    Options(optFilter, 0, ReceiverControls::FilterCaptions, 60, 210, 840, 255, 255, false);
    Put(chkMusic, 930, 720, 720, 255, "&Music");
    Put(chkDynFilter, 930, 975, 720, 255, "Dyn");
    Put(chkLMSNotch, 930, 1230, 720, 255, "Notch");

    Put(frNotch, 3030, 1300, 1570, 1575, "Notch");
    Put(chkNotchOn, 60, 210, 720, 255, "On");
    Put(chkNotchType, 810, 210, 720, 255, "IF");
    Options(optNotch, 0, {"Man", "Auto"}, 60, 465, 720, 255, 750, true);
    Put(chkNotchAuto, 60, 720, 720, 255, "Auto");
    Put(chkNotchMirror, 810, 720, 720, 255, "Mirror");
    // These captions end at 780. PlaceReadouts puts the values at 810 with the same tops, 1005 and
    // 1260, so the two places have to be changed together.
    Put(lblNotchCDesc, 60, 1005, 720, 225, "Centre");
    Put(lblNotchWDesc, 60, 1260, 720, 225, "Width");

    Put(frAGC, 4650, 1300, 810, 1575, "AGC");
    Put(chkAGC, 45, 195, 240, 240);
    // The four buttons end at 450 + 4 * 225 = 1350, where PlaceReadouts puts the decay value. A
    // fifth button would cover it.
    Options(optAGC, 0, {"Off", "Fast", "Normal", "Slow"}, 45, 450, 735, 225, 225, false);
}

void frmMainControls::LayPanelsAndRecorder() {
    Put(picElektor200705, 60, 2950, 12345, 495);
    Put(lblElektorTitle, 60, 135, 1500, 240, "Elektor IQ SDR");
    Put(frRFInSel, 1620, 0, 6600, 480, "RF Input Select");
    // The eight buttons end at 60 + 7 * 810 + 795 = 6525, which just fits the frame's 6600.
    Options(optRFInSel, 0, {"Wide", "MW", "SW", "EXT", "AUX1", "AUX2", "AUX3", "CAL"}, 60, 195, 795, 240, 810, true);
    Put(frIFAttenuation, 8280, 0, 2400, 480, "IF Attenuator");
    Options(optIFAttenuation, 0, {"0dB", "-10dB", "-20dB"}, 60, 195, 765, 240, 780, true);
    Put(chkCloseUSB, 10740, 120, 1650, 255, "Close USB Port Always");
    Small(chkCloseUSB);

    Put(picDRB32, 120, 7920, 12345, 495);
    Put(lblDRB32Title, 60, 135, 1200, 240, "NTI DRB32");
    Put(chkHWResetOnFrequChange, 1320, 120, 2400, 255, "H/W Reset on Freq Change");
    // The button has index 10, not 0, and has to be asked for by that number.
    Put(cmdDRB32HWReset.Add(10), 3780, 60, 1200, 375, "H/W Reset");
    Put(frDRB32IPMode, 5040, 0, 2400, 480, "IP3 Mode");
    Options(optDRB32IPMode, 0, {"Standard", "High"}, 60, 195, 1125, 240, 1140, true);

    // The scale is set to twips for the looping mark, a shape placed at the end of this method.
    TwipsScale(Put(picRecorder, 60, 3555, 12345, 630));
    // Picture buttons: a short sign stands for the picture; the tool tip names the action.
    const char* Signs[] = {"Rec", "Play", "||", "Stop", ">>|", "|<<", "Loop", "Open", "Save", "Close"};
    const char* Tips[] = {"Record", "Play", "Pause", "Stop", "Next Track", "Previous Track",
                          "Continuous Looping Playback", "Load Wav File", "Save Recording", "Close Recorder"};
    // Signs and Tips are read with the same index as the button, so a new button needs an entry in
    // both and a higher count here. The row ends at 60 + 9 * 480 + 450 = 4830, just before the
    // looping mark at 4860.
    for (int I = 0; I < 10; ++I) {
        ui::CommandButton& B = Put(cmdWavCtls.Add(I), 60 + I * 480, 90, 450, 450, Signs[I]);
        B.SetToolTipText(Tips[I]);
        Small(B);
    }
    Put(txtRecordFileName, 4920, 165, 2400, 300);
    Put(picWavCtlsOffFocus, 7350, 0, 15, 15).SetVisible(false);
    Put(frRecordSampling, 7440, 0, 3030, 615, "Sample Rate");
    Options(optRecordSampleRate, 0, {"48K", "24K", "12K", "6K", "3k"}, 60, 210, 480, 225, 480, true);
    Small(Put(lblRecordMBytesPerHr, 2460, 225, 540, 210));
    for (int I : optRecordSampleRate.Indexes()) Small(optRecordSampleRate.Item(I));
    Small(Put(lblRecordTimeDesc, 10560, 60, 720, 210, "Elapsed"));
    Small(Put(lblRecordTime, 11310, 60, 960, 210, "00:00:00"));
    Small(Put(lblRecordSizeDesc, 10560, 330, 720, 210, "Size (KB)"));
    Small(Put(lblRecordSize, 11310, 330, 960, 210, "0"));
    shpLooping.Move(4860, 60, 45, 45);
    shpLooping.SetVisible(false);
}

void frmMainControls::LaySpectrumPanel() {
    Put(picScopeContainer, 60, 4320, 12345, 2895).SetBackColor(0);
    // The five buttons end at 60 + 4 * 1320 + 1290 = 6630, which leaves the rest of the row to the
    // tuning buttons and the area picture. That picture ends at 7800 + 645 = 8445, level with the
    // displays.
    Options(optSpectrumSource, 0, {"Soundcard", "Pre Demod", "Post Demod", "AF Out", "Corrected IF"}, 60, 30, 1290, 255,
            1320, true);
    for (int I : optSpectrumSource.Indexes()) Small(optSpectrumSource.Item(I));
    Put(cmdTune24Down, 6780, 15, 450, 285, "-");
    Put(cmdTune24Up, 7290, 15, 450, 285, "+");
    Put(imgAreaScope, 7800, 15, 645, 285);
    // The analyser places the two display pictures itself (left 0, top 318, the panel's
    // height less 453); their width is the panel's left part.
    constexpr int ScopeW = 8445;
    // Both pictures lie at the same place. They end at 318 + 2442 = 2760, which leaves room for
    // the tuning strip from 2775 down to the panel's bottom at 2895.
    for (int I = 0; I < 2; ++I) Put(picScope.Add(I), 0, 318, ScopeW, 2895 - 453).SetBackColor(0);
    // Each frequency label is created inside its own display picture, so it goes wherever that
    // picture goes. They start hidden.
    for (int I = 0; I < 2; ++I) Small(Put(lblSpectrumFreq.Add(I, picScope.Item(I)), 60, 60 + I * 240, 1500, 210)).SetVisible(false);
    Put(picSldScopeTune, 0, 2775, ScopeW, 120);

    Put(picScopeCtls, 8520, 0, 3825, 2895);
    Put(frScopeYMode, 0, 0, 1890, 975, "Y Mode");
    Put(chkSmoothSpectrum, 60, 210, 840, 240, "Fast");
    Put(chkLog, 60, 480, 840, 240, "Lin");
    Put(frScopeMode, 1935, 0, 1890, 975, "Scope");
    const char* Views[] = {"Freq", "Time", "Phase"};
    // The last takes the frame's spare width: "Phase" needs a little more than the others.
    for (int I = 0; I < 3; ++I) Put(chkScopeMode.Add(I), 60 + I * 600, 210, I < 2 ? 600 : 615, 240, Views[I]);
    Put(chkScopeShowFilters, 60, 480, 1080, 240, "Show Fltr ");
    Put(chkSpectrumAnalyser, 60, 720, 240, 240);
    // The frames of this panel are stacked with gaps of 45: 975 + 45 = 1020 here and 1020 + 570 +
    // 45 = 1635 for the channels, which end at the panel's height of 2895.
    Put(frScopeSweep, 0, 1020, 3825, 570, "Timebase");
    Put(frScopeChn1Ctl, 0, 1635, 1890, 1260, "Chn1");
    Put(frScopeChn2Ctl, 1935, 1635, 1890, 1260, "Chn2");
    Put(chkChn1On, 60, 195, 240, 240);
    Put(chkChn2On, 60, 195, 240, 240);
    for (ui::Control* C : std::initializer_list<ui::Control*>{&chkSmoothSpectrum, &chkLog, &chkScopeShowFilters})
        Small(*C);
    for (int I : chkScopeMode.Indexes()) Small(chkScopeMode.Item(I));
}

void frmMainControls::LayCalibrationBandAndHolders() {
    Put(picCalib, 60, 7320, 12345, 450);
    Put(cmdConfig, 60, 60, 900, 330, "Config");
    Small(Put(lblVer, 1020, 120, 900, 240));
    Small(Put(lbllblTinySCR, 4020, 120, 690, 240, "TinySCR"));
    Put(cmdExtioShowGUI, 5340, 60, 330, 330, "E");
    Put(cmdCalibrateSMeter, 6000, 60, 810, 330, "ZeroS");
    Put(chkPerfStatsOn, 6900, 90, 720, 270, "On").SetToolTipText("Statistics");
    Small(Put(lblClock, 8200, 120, 900, 240));

    // This frame and Frame2 start at 7900, below the calibration band, which ends at 7320 + 450 =
    // 7770.
    Put(frLMSAdjust, 60, 7900, 2820, 1560);
    Put(picLMSNotchAdjustCaption, 30, 30, 2760, 255);
    Put(lblLMSNotchAdjustCaption, 60, 15, 2300, 225, "LMS Notch Adjust");
    Put(lblLMSNotchAdjustDismiss, 2520, 15, 180, 225, "X");
    Put(chkLMSAlgorithmB, 60, 1050, 1260, 240, "Type B");
    Put(chkLMSNormaliseGain, 1440, 1050, 1260, 240, "N.Gain");
    Put(cmdLMSNotchAdjustDefaults, 60, 1320, 1260, 225, "Defaults");
    Put(cmdLMSNotchAdjustQuit, 1440, 1320, 1260, 225, "Done");

    Put(Frame2, 3000, 7900, 6000, 1560);
    Put(chkSpectrumAutoGain, 60, 210, 1200, 240, "AutoGain");
    // The sliders share one spacing of 420: these two stand at 1320 and 1740, and the four below
    // continue at 2160.
    for (int I = 0; I < 2; ++I) Put(sldBW.Add(I), 1320 + I * 420, 210, 360, 1200);
    Put(sldNotch, 2160, 210, 360, 1200);
    Put(sldNotchWidth, 2580, 210, 360, 1200);
    Put(sldAGCAttack, 3000, 210, 360, 1200);
    Put(sldAGCDecay, 3420, 210, 360, 1200);
    Put(lblFLo, 3840, 210, 600, 240, "1000");
    Put(lblFloDesc, 4500, 210, 600, 240, "FLo");
    Put(lblFHi, 3840, 480, 600, 240, "1000");
    Put(lblFHiDesc, 4500, 480, 600, 240, "FHi");
    Put(lblNotchWidth, 3840, 750, 600, 240, "1000");
    // HighlightReadout gives this picture the keyboard focus, so that keys reach the window's own
    // handling.
    Put(Picture1, 5160, 210, 240, 240);
}

// Looks the readout up by its exact name, then by the prefix shared by the LMS readouts, and falls
// back on Frame2. A misspelt name raises no error and lands in Frame2 too, so a new readout needs
// its entry here.
ui::Container& frmMainControls::ReadoutContainer(std::string_view Name) {
    struct Home {
        std::string_view Name;
        ui::Container* In;
    };
    const Home Homes[] = {
        {"lblScopeChn1Gain", &frScopeChn1Ctl}, {"lblScopeChn1Shift", &frScopeChn1Ctl}, {"lblY1Bright", &frScopeChn1Ctl},
        {"lblScopeChn2Gain", &frScopeChn2Ctl}, {"lblScopeChn2Shift", &frScopeChn2Ctl}, {"lblY2Bright", &frScopeChn2Ctl},
        {"lblScopeXWidth", &frScopeSweep},     {"lblScopeXCentre", &frScopeSweep},     {"lblFilterHi", &frFilters},
        {"lblFilterLo", &frFilters},           {"lblNB", &frNB},                       {"sldNB", &frNB},
        {"dialNB", &frNB},                     {"lblOutVol", &frAFOut},                {"dialOutVol", &frAFOut},
        {"sldOutVolume", &frAFOut},            {"lblNotchC", &frNotch},                {"lblNotchW", &frNotch},
        {"lblAGCAttack", &frAGC},              {"lblAGCDecay", &frAGC},                {"lblIFHi", &frIFFilter},
        {"lblIFLo", &frIFFilter},              {"lblSpectrumSmooth", &frScopeYMode},   {"lblFrameRate", &frScopeYMode},
        {"lblBFO", &frFreqCtl},                {"lblIFShift", &frFreqCtl},             {"dialtuner", &picTuneDial},
        {"lblTinySCRCapPF", &picCalib},
    };
    for (const Home& H : Homes)
        if (H.Name == Name) return *H.In;
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // test for the prefix.
    if (Name.rfind("lblLMS", 0) == 0) return frLMSAdjust;
    return Frame2;  // Label1, the placeholder of the readouts without a label of their own
}

// Only moves and formats the readouts; their containers are those of ReadoutContainer. If an entry
// changes there, the numbers here have to follow.
void frmMainControls::PlaceReadouts() {
    ReadoutPanel::Panel& R = Readouts;
    auto Readout = [](ui::Label& L, int Left, int Top, int Width, int Height) {
        Put(L, Left, Top, Width, Height);
        // Right alignment keeps the last digit in place while a value grows or shrinks.
        L.SetAlignment(ui::Alignment::Right);
    };
    Put(R.Label1, 60, 1200, 600, 240, "Fc");
    Readout(R.lblFilterHi, 930, 210, 690, 255);
    Readout(R.lblFilterLo, 930, 465, 690, 255);
    Readout(R.lblNotchC, 810, 1005, 690, 225);
    Readout(R.lblNotchW, 810, 1260, 690, 225);
    Readout(R.lblAGCAttack, 300, 195, 465, 240);
    // Sits directly below the last AGC button and ends at 1560, inside the frame's 1575.
    Readout(R.lblAGCDecay, 45, 1350, 720, 210);
    Small(R.lblAGCAttack);
    Small(R.lblAGCDecay);
    // The lowest row of the small frames ends above the frames' bottom border.
    Readout(R.lblIFHi, 45, 360, 570, 180);
    Readout(R.lblIFLo, 645, 360, 570, 180);
    Readout(R.lblOutVol, 405, 150, 435, 195);  // "+19.1" beside the narrower push-button "Mute"
    Put(R.sldOutVolume, 45, 345, 795, 195);
    Put(R.dialOutVol, 855, 150, 375, 390);
    // The value begins where the push button ends, at 45 + 420 = 465. It ends at 840, as the
    // slider below does, and the dial fills the rest from 855.
    Readout(R.lblNB, 465, 150, 375, 195);
    Put(R.sldNB, 45, 345, 795, 195);
    Put(R.dialNB, 855, 150, 375, 390);
    for (ui::Label* L : {&R.lblIFHi, &R.lblIFLo, &R.lblOutVol, &R.lblNB}) Small(*L);
    // Lines up with the "RIT" caption: left 5655 + 600 = 6255 and top 2295 + 90 = 2385. The IF
    // shift below does the same at 2295 + 330 = 2625.
    Readout(R.lblBFO, 6255, 2385, 660, 210);
    Readout(R.lblIFShift, 6255, 2625, 660, 210);
    Small(R.lblBFO);
    Small(R.lblIFShift);
    Put(R.dialtuner, 90, 15, 825, 780);

    Readout(R.lblSpectrumSmooth, 960, 210, 840, 240);
    Readout(R.lblFrameRate, 960, 480, 840, 240);
    Readout(R.lblScopeXWidth, 60, 240, 1200, 240);
    Readout(R.lblScopeXCentre, 1980, 240, 1200, 240);
    // Chn1 and Chn2: gain, shift, trigger, brightness rows with their captions.
    auto Channel = [&](ui::Frame& F, ui::Label& Gain, ui::Label& Shift, ui::Label& Bright, int Chn, int GainCap,
                       int ShiftCap, int TrigCap, int BriteCap) {
        auto Caption = [&](int Index, int Top, const char* Text) {
            // The caption array is spread over several frames, so the container is passed with
            // each Add.
            Small(Put(lblScopeCtl.Add(Index, F), 360, Top, 600, 210, Text));
        };
        Caption(GainCap, 210, "Gain");
        Caption(ShiftCap, 450, "Shift");
        Caption(TrigCap, 690, "Trig");
        Caption(BriteCap, 930, "Brite");
        Readout(Gain, 960, 210, 840, 210);
        Readout(Shift, 960, 450, 840, 210);
        Readout(Bright, 960, 930, 840, 210);
        // The trigger row has a check box where the other rows have a value. Its index is the
        // channel number, so the array starts at 1.
        Put(chkTrigOn.Add(Chn, F), 960, 690, 240, 210);
    };
    Channel(frScopeChn1Ctl, R.lblScopeChn1Gain, R.lblScopeChn1Shift, R.lblY1Bright, 1, 0, 1, 2, 8);
    // The caption indexes are passed one by one because they follow no common order: gain, shift,
    // trigger and brightness are 0, 1, 2, 8 for channel 1 but 5, 4, 3, 9 here. Indexes 6 and 7 are
    // left for the timebase captions below.
    Channel(frScopeChn2Ctl, R.lblScopeChn2Gain, R.lblScopeChn2Shift, R.lblY2Bright, 2, 5, 4, 3, 9);
    Small(Put(lblScopeCtl.Add(6, frScopeSweep), 1260, 240, 660, 210, "ms/Div"));
    Small(Put(lblScopeCtl.Add(7, frScopeSweep), 3180, 240, 600, 210, "Hz"));

    Readout(R.lblLMSMu, 60, 330, 1260, 225);
    Readout(R.lblLMSLeakageFactor, 1440, 330, 1260, 225);
    Readout(R.lblLMSFilterTaps, 60, 690, 1260, 225);
    Readout(R.lblLMSDelayLineLen, 1440, 690, 1260, 225);
    // Follows its caption in the calibration band, which ends at 4020 + 690 = 4710, and ends at
    // 5280, before the button at 5340.
    Readout(R.lblTinySCRCapPF, 4740, 120, 540, 240);
    Small(R.lblTinySCRCapPF);
}
