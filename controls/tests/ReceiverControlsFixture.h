/*
 * Builds a form of real controls, passes pointers to them to ReceiverControls and fills the global
 * CtlArray, so that a test can set a control and then check the globals, captions and filters that
 * follow. The window object owns the controls and labels, while the handlers and the readout table
 * hold plain pointers into it. Setup therefore fills the table, installs the controls and only
 * then clicks the starting choices. Most of the state is global and outlives a test, so teardown
 * detaches the handlers first and then puts the globals back.
 */
#pragma once
// The receive controls on a test form: every control the handlers use, the readout entries
// they read and write (with the window's limits, formats and change handlers), the tables as
// the main window's load fills them, and the processing objects and work arrays of the chain
// so a test can run generated blocks through it. Hooks record their calls.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "controls/FilterRebuild.h"
#include "controls/ReceiverControls.h"
#include "frame/FiltersChanged.h"
#include "frame/core/SharedVars.h"
#include "platform/ui/Form.h"
#include "receive/tests/ChainFixture.h"
#include "spectrum/MouseOverS.h"
#include "spectrum/ReadoutTable.h"

namespace rxtest {

// Owns the form and its controls. Handlers and readout entries keep addresses of its members, so
// an instance has to stay in place for as long as it is installed.
struct TestWindow {
    // Has to stay the first member: members are constructed in declaration order and each control
    // takes its parent by reference. The same holds for each frame and the controls inside it.
    ui::Form F{"frmRxTest"};
    ui::Frame frDemod{F, "frDemod"};
    ui::OptionButtonArray optMode{frDemod, "optMode"};
    ui::Shape shpSAMLock{frDemod, "shpSAMLock"};
    ui::Frame frFilters{F, "frFilters"};
    ui::OptionButtonArray optFilter{frFilters, "optFilter"};
    ui::CheckBox chkMusic{frFilters, "chkMusic"};
    ui::CheckBox chkDynFilter{frFilters, "chkDynFilter"};
    ui::CheckBox chkLMSNotch{frFilters, "chkLMSNotch"};
    ui::Frame Frame2{F, "Frame2"};
    ui::ControlArray<ui::Slider> sldBW{Frame2, "sldBW"};
    ui::Label lblFLo{Frame2, "lblFLo"}, lblFloDesc{Frame2, "lblFloDesc"};
    ui::Label lblFHi{Frame2, "lblFHi"}, lblFHiDesc{Frame2, "lblFHiDesc"};
    ui::Slider sldNotch{Frame2, "sldNotch"}, sldNotchWidth{Frame2, "sldNotchWidth"};
    ui::Slider sldAGCAttack{Frame2, "sldAGCAttack"}, sldAGCDecay{Frame2, "sldAGCDecay"};
    ui::Label lblNotchWidth{Frame2, "lblNotchWidth"};
    ui::Frame frIFFilter{F, "frIFFilter"};
    ui::OptionButtonArray optIFFilter{frIFFilter, "optIFFilter"};
    ui::CheckBox chkIFFilter{frIFFilter, "chkIFFilter"};
    ui::Frame frAGC{F, "frAGC"};
    ui::OptionButtonArray optAGC{frAGC, "optAGC"};
    ui::CheckBox chkAGC{frAGC, "chkAGC"};
    ui::Frame frAFOut{F, "frAFOut"};
    ui::CheckBox chkMute{frAFOut, "chkMute"};
    ui::Frame frNotch{F, "frNotch"};
    ui::CheckBox chkNotchOn{frNotch, "chkNotchOn"};
    ui::OptionButtonArray optNotch{frNotch, "optNotch"};
    ui::CheckBox chkNotchAuto{frNotch, "chkNotchAuto"};
    ui::CheckBox chkNotchType{frNotch, "chkNotchType"};
    ui::CheckBox chkNotchMirror{frNotch, "chkNotchMirror"};
    ui::Label lblNotchCDesc{frNotch, "lblNotchCDesc"}, lblNotchWDesc{frNotch, "lblNotchWDesc"};
    ui::Frame frNoiseReducer{F, "frNoiseReducer"};
    ui::OptionButtonArray optNR{frNoiseReducer, "optNR"};
    ui::CheckBox chkNoiseReducer{frNoiseReducer, "chkNoiseReducer"};
    ui::Slider sldNoiseReducer{frNoiseReducer, "sldNoiseReducer"};
    ui::Frame frNoiseBlanker{F, "frNoiseBlanker"};
    ui::OptionButtonArray optNBlanker{frNoiseBlanker, "optNBlanker"};
    ui::CheckBox chkNBlanker{frNoiseBlanker, "chkNBlanker"};
    ui::Slider sldNBlanker{frNoiseBlanker, "sldNBlanker"};
    ui::Frame frNB{F, "frNB"};
    ui::CheckBox chkNB{frNB, "chkNB"};
    ui::Slider sldNB{frNB, "sldNB"};
    ui::Frame frLMSAdjust{F, "frLMSAdjust"};
    ui::PictureBox picLMSNotchAdjustCaption{frLMSAdjust, "picLMSNotchAdjustCaption"};
    ui::Label lblLMSNotchAdjustCaption{picLMSNotchAdjustCaption, "lblLMSNotchAdjustCaption"};
    ui::Label lblLMSNotchAdjustDismiss{picLMSNotchAdjustCaption, "lblLMSNotchAdjustDismiss"};
    ui::CheckBox chkLMSAlgorithmB{frLMSAdjust, "chkLMSAlgorithmB"};
    ui::CheckBox chkLMSNormaliseGain{frLMSAdjust, "chkLMSNormaliseGain"};
    ui::CommandButton cmdLMSNotchAdjustDefaults{frLMSAdjust, "cmdLMSNotchAdjustDefaults"};
    ui::CommandButton cmdLMSNotchAdjustQuit{frLMSAdjust, "cmdLMSNotchAdjustQuit"};
    // One label per readout entry the controls use (index = entry).
    std::vector<std::unique_ptr<ui::Label>> Readouts;

    TestWindow() {
        for (int I = 0; I <= 8; ++I) optMode.Add(I);
        // Presets 0 to 4. The tests also pass indexes outside this range to optFilter_Click: -1
        // refreshes from the current edges, and 5 applies the current preset again.
        for (int I = 0; I <= 4; ++I) optFilter.Add(I);
        // Item 0 sets the low edge and item 1 the high edge, both inverted: the tests expect 1999
        // - 300 = 1699 for a low edge of 300 Hz and 5000 - 2700 = 2300 for a high edge of 2700 Hz.
        sldBW.Add(0);
        sldBW.Add(1);
        // In the tests item 0 is "Off", 1 is "Man" and 2 is "Track".
        for (int I = 0; I <= 2; ++I) optIFFilter.Add(I);
        for (int I = 0; I <= 3; ++I) optAGC.Add(I);
        for (int I = 0; I <= 1; ++I) optNotch.Add(I);
        for (int I = 0; I <= 2; ++I) optNR.Add(I);
        for (int I = 0; I <= 2; ++I) optNBlanker.Add(I);
        sldNB.SetMin(1);
        sldNB.SetMax(10000);
        // The boxes sit in their frames as in the window; the panel floats at the bottom.
        frFilters.Move(1300, 1300, 1700, 1575);
        // Relative to frFilters, not to the form: 930 + 720 = 1650 stays within the frame's width
        // of 1700, and 1230 + 255 = 1485 within its height of 1575.
        chkLMSNotch.Move(930, 1230, 720, 255);
        frNoiseReducer.Move(6000, 75, 1300, 700);
        chkNoiseReducer.Move(700, 150, 500, 195);
        frLMSAdjust.Move(60, 7900, 2820, 1560);
        frLMSAdjust.SetVisible(false);
        // Creates the slots as null pointers. FillReadouts indexes them without growing the
        // vector, so the size must be set here.
        Readouts.resize(CtlArrayCount);
    }

    // Collects the addresses of the members for Install. Nothing is owned by the result, and its
    // ReadoutLabel function captures this window.
    ReceiverControls::Controls Set() {
        ReceiverControls::Controls S;
        S.optMode = &optMode;
        S.shpSAMLock = &shpSAMLock;
        S.optFilter = &optFilter;
        S.chkMusic = &chkMusic;
        S.chkDynFilter = &chkDynFilter;
        S.chkLMSNotch = &chkLMSNotch;
        S.sldBW = &sldBW;
        S.lblFLo = &lblFLo;
        S.lblFloDesc = &lblFloDesc;
        S.lblFHi = &lblFHi;
        S.lblFHiDesc = &lblFHiDesc;
        S.optIFFilter = &optIFFilter;
        S.chkIFFilter = &chkIFFilter;
        S.optAGC = &optAGC;
        S.chkAGC = &chkAGC;
        S.sldAGCAttack = &sldAGCAttack;
        S.sldAGCDecay = &sldAGCDecay;
        S.chkMute = &chkMute;
        S.chkNotchOn = &chkNotchOn;
        S.optNotch = &optNotch;
        S.chkNotchAuto = &chkNotchAuto;
        S.chkNotchType = &chkNotchType;
        S.chkNotchMirror = &chkNotchMirror;
        S.lblNotchCDesc = &lblNotchCDesc;
        S.lblNotchWDesc = &lblNotchWDesc;
        S.sldNotch = &sldNotch;
        S.sldNotchWidth = &sldNotchWidth;
        S.lblNotchWidth = &lblNotchWidth;
        S.frNoiseReducer = &frNoiseReducer;
        S.optNR = &optNR;
        S.chkNoiseReducer = &chkNoiseReducer;
        S.sldNoiseReducer = &sldNoiseReducer;
        S.frNoiseBlanker = &frNoiseBlanker;
        S.optNBlanker = &optNBlanker;
        S.chkNBlanker = &chkNBlanker;
        S.sldNBlanker = &sldNBlanker;
        S.chkNB = &chkNB;
        S.sldNB = &sldNB;
        S.frLMSAdjust = &frLMSAdjust;
        S.picLMSNotchAdjustCaption = &picLMSNotchAdjustCaption;
        S.lblLMSNotchAdjustCaption = &lblLMSNotchAdjustCaption;
        S.lblLMSNotchAdjustDismiss = &lblLMSNotchAdjustDismiss;
        S.chkLMSAlgorithmB = &chkLMSAlgorithmB;
        S.chkLMSNormaliseGain = &chkLMSNormaliseGain;
        S.cmdLMSNotchAdjustDefaults = &cmdLMSNotchAdjustDefaults;
        S.cmdLMSNotchAdjustQuit = &cmdLMSNotchAdjustQuit;
        S.ReadoutLabel = [this](int I) -> ui::Label* {
            // Null has two causes: an index outside the table, or an entry for which FillReadouts
            // made no label.
            return I >= 0 && I < CtlArrayCount ? Readouts[static_cast<size_t>(I)].get() : nullptr;
        };
        return S;
    }
};

class ReceiverControlsTest : public chaintest::ChainFixture {
protected:
    void SetUp() override {
        ChainFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would run on a chain that was not set up.
        if (HasFatalFailure()) return;
        FillReadouts();
        NotchCentreRanges = {NotchCentreRange{6000, 0, 1000}, NotchCentreRange{36000, -12000, 1000}};
        for (int M = 1; M <= 3; ++M) {
            // Divisors 4, 2 and 1 give each mode its own times: mode 1 gets 25 and 50, mode 2 gets
            // 50 and 100, mode 3 gets 100 and 200. A test can thus tell from readout 13 which
            // preset was applied.
            const int D = M == 1 ? 4 : M == 2 ? 2 : 1;
            AGCPresets[static_cast<size_t>(M)] = AGCSetting{100 / D, 100 / D, 100 / D, 200 / D, 200 / D, 200 / D};
        }
        NotchCentre = 1000;
        NotchWidth = 200;
        MouseOverS::MainControls = {};
        // Reads the tag at each call, so later changes to the panel are seen. It captures the
        // fixture, which is why TearDown clears MainControls.
        MouseOverS::MainControls.LMSPanelTag = [this] { return W.frLMSAdjust.Tag; };
        ReceiverControls::Hooks On;
        On.RunDREAM = [this] { ++DreamStarts; };
        // 0 stands for no highlighted readout; FillReadouts has no row for entry 0.
        On.DarkenControls = [] { HotReadout = 0; };
        On.HighlightReadout = [](int16_t& I) {
            // A disabled entry leaves the previous highlight as it was.
            if (!CtlArray[static_cast<size_t>(I)].Disabled) HotReadout = I;
        };
        ReceiverControls::Install(W.Set(), std::move(On));
        // The load's starting state: IF filter off and tracking, "&AM", 5 kHz, AGC "Fast".
        IFFilterOn = false;
        // Assigned directly because the tests expect a click on another IF filter mode to be
        // refused while the filter is off.
        CurIFFilterMode = 2;
        // These clicks must follow FillReadouts and Install, since the handlers work on the
        // installed controls and the readout entries.
        ReceiverControls::optMode_Click(0);
        ReceiverControls::optFilter_Click(0);
        ReceiverControls::optAGC_Click(1);
    }
    void TearDown() override {
        // Comes first, while the window still exists; W is destroyed only after TearDown has
        // returned.
        ReceiverControls::Remove();
        MouseOverS::MainControls = {};
        // The entries hold plain pointers to labels owned by W, so they are cleared before those
        // labels go.
        ResetCtlArray();
        // Some tests install a rebuild function here; left in place, it would also run in later
        // tests that expect no rebuild.
        PublicVars::MakeFiltersHook = nullptr;
        PublicVars::SetFiltersChanged(false);
        IFFilterTable = {};
        FilterPresets = {};
        AGCPresets = {};
        NotchCentreRanges = {};
        MusicOn = MuteAf = NotchActive = NotchMirror = NoiseReducerOn = DynFilterActive = false;
        NotchType = NotchMode = AGCMode = CurFilterMode = CurIFFilterMode = 0;
        IFFilterOn = false;
        HotReadout = 0;
        Dragging = false;
        ReceiverRunning = false;
        CloseSoundcardOnDRM = DreamCloseOnModeChange = false;
        ChainFixture::TearDown();
    }

    // The readouts the controls use, as the main window's load fills them.
    void FillReadouts() {
        struct Row {
            int I;
            float Max, Min, Default;
            const char* Format;
            bool Disabled;
        };
        // Max stands before Min in each row. Entries 17 and 18 start disabled to match the IF
        // filter being off; ticking its box is expected to enable 17.
        const Row Rows[] = {
            {7, 12000, 0, 0, "#0", false},         {8, 1999, 0, 0, "#0", false},
            {9, 10000, 0, 0, "#0.00", false},      {10, 8000, -10000, 0, "0.0", false},
            {11, 36000, -12000, 1000, "#0", true}, {12, 5000, 0, 100, "#0", true},
            {13, 100, 5, 5, "#0.0", false},        {14, 200, 10, 5, "#0.0", false},
            {17, 6000, 0, 6000, "#0", true},       {18, 6000, 0, 0, "#0", true},
            {20, 12000, -12000, 0, "#0", false},   {23, 12000, -12000, 0, "#0", false},
            {26, 100000, 1, 2000, "0.00000", false}, {27, 100000, 1, 99990, "0.00000", false},
            {28, 512, 17, 49, "#0", false},        {29, 511, 0, 128, "#0", false},
        };
        // Entries without a row keep their reset state. Resetting first also means that no entry
        // points to an old label when a second call replaces it.
        ResetCtlArray();
        for (const Row& R : Rows) {
            auto& L = W.Readouts[static_cast<size_t>(R.I)];
            L = std::make_unique<ui::Label>(W.F, "lbl" + std::to_string(R.I));
            CtlArrayEntry& E = CtlArray[static_cast<size_t>(R.I)];
            E.Max = R.Max;
            E.Min = R.Min;
            // Written straight into the entry, so no change handler runs while the table is being
            // filled.
            E.Default = E.Value = R.Default;
            E.Format = R.Format;
            E.Disabled = R.Disabled;
            // The entry only borrows the label; W.Readouts keeps ownership.
            E.Control = L.get();
            E.Handler = MouseOverS::HandlerFor(R.I);
        }
    }

    // Returns a reference so that tests can change an entry, such as its Step, before they move a
    // readout. The index is not checked.
    static CtlArrayEntry& Entry(int I) { return CtlArray[static_cast<size_t>(I)]; }
    static std::string CaptionOf(int I) { return Entry(I).Control ? Entry(I).Control->Caption() : std::string(); }

    TestWindow W;
    // Counts RunDREAM calls. GoogleTest builds a new fixture for each test, so it starts at 0
    // every time.
    int DreamStarts = 0;
};

}  // namespace rxtest
