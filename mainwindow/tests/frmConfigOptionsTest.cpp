// The option, DREAM, spectrum-display and colour tabs of the configuration window, opened as
// the main window opens it: the real analyser, readouts, colour scheme and main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <filesystem>
#include <filesystem>
#include <sched.h>
#include <string>
#include <vector>

#include "config/ColourTheme.h"
#include "config/LiveColours.h"
#include "config/frmConfig.h"
#include "dsp/Orvik.h"
#include "frame/DreamCommand.h"
#include "frame/clsComDlg.h"
#include "frame/core/Convert.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "hardware/ShaftEncoder.h"
#include "mainwindow/PowerPriority.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "platform/process/AppPaths.h"
#include "platform/process/tests/ForkHelpers.h"
#include "platform/ui/CommonDialogs.h"
#include "receive/OrvikDX8.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/clsSpectrumAnalyser.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowPicture.h"

namespace {

namespace fs = std::filesystem;
using ColourTheme::Colours;

constexpr int Ticked = ui::CheckBox::vbChecked, Clear = ui::CheckBox::vbUnchecked;

// Fifteen colours unlike the defaults and unlike each other.
Colours Distinct() {
    Colours C{};
    // Each step adds 3, 2 and 1 to the three bytes, and no byte carries into its neighbour: the
    // last colour is 0x3A3C3E. Every call returns the same set, so tests can call it again for the
    // expected value.
    for (size_t I = 0; I < C.size(); ++I) C[I] = static_cast<int32_t>(0x102030 + 0x030201 * I);
    return C;
}

// Works on the single shared configuration window, opened from the main window's button, with the
// file and folder dialogs answered by the fixture. The window and the settings behind it are
// global, so what a test leaves behind is undone in TearDown.
class ConfigOptions : public StartedProgramFixture {
protected:
    void SetUp() override {
        StartedProgramFixture::SetUp();
        // Each request is kept for inspection and answered at once from NextFile. An empty
        // NextFile plays the user cancelling, so a test sets or clears it before clicking.
        ui::SetFileDialogResponder([this](const ui::FileDialogRequest& R) {
            FileRequests.push_back(R);
            ui::FileDialogResult Res;
            Res.Accepted = !NextFile.empty();
            if (Res.Accepted) Res.Files = {NextFile};
            return Res;
        });
        ui::SetFolderDialogResponder([this](const ui::FolderDialogRequest& R) {
            FolderRequests.push_back(R);
            ui::FolderDialogResult Res;
            Res.Accepted = !NextFolder.empty();
            Res.Folder = NextFolder;
            return Res;
        });
        Open();
    }
    void TearDown() override {
        if (Config.IsLoaded()) Config.Unload();
        // Widgets given to deleteLater go away only when their DeferredDelete event is delivered.
        // No event loop runs here, so the events are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The responders capture this fixture and must be removed before it is destroyed.
        ui::SetFileDialogResponder({});
        ui::SetFolderDialogResponder({});
        ui::SetColourDialogResponder({});
        // From here on the globals return to fixed values. Some of those are true or nonzero, so
        // clearing everything would not do.
        ConfigOpen = false;
        ConfigLastTabShown = 1;
        Orvik::SPLAvailable = Orvik::SPLEnabled = false;
        EnableShaftEncoder = ShaftAutoRate = ScrollWheelEnableOverScope = KBDSupport = HiLiteBorder = false;
        RunDreamOnDRM = CloseSoundcardOnDRM = DreamCloseOnModeChange = false;
        AutoTrackPresets = DreamCloseOnExit = true;
        DreamWindowStyle = 1;
        PathToDream.clear();
        DreamProgArgs.clear();
        FlipIQ = false;
        RunPriority = 256;
        StartedProgramFixture::TearDown();
    }
    void OpenConfig() {
        // Goes through the button's handler, as a user would. The assertion inside this helper
        // ends only the helper; the calling test goes on.
        K().cmdConfig.OnClick();
        ASSERT_TRUE(Config.IsLoaded());
    }
    void Reopen() {
        Config.cmdCancel_Click();
        // The closed window's pending deletions are carried out before it is opened again, so the
        // new window does not meet leftovers of the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OpenConfig();
    }
    clsSpectrumAnalyser& Analyser() { return *SpectrumAnalyser; }
    void SetSwatches(const Colours& C) { Config.ShowSwatchColours(C); }
    static Colours LiveColoursNow() { return LiveColours::Current(SpectrumAnalyser); }

    frmConfig& Config = frmConfig::Instance();
    std::vector<ui::FileDialogRequest> FileRequests;
    std::vector<ui::FolderDialogRequest> FolderRequests;
    std::string NextFile, NextFolder;
    testsupport::TempDir Themes{"orvik-themes"};
};

// Each box shows its shared setting, Apply writes it back, and the main window stores it
// under its key at shutdown.
TEST_F(ConfigOptions, BoxesShowTheirSettingsApplyWritesThemBackShutdownStoresThem) {
    // Pointers to members let one table drive every box. A new on/off option needs only a row here
    // to have its display, Apply and storage checked.
    struct Case {
        ui::CheckBox frmConfig::*Box;
        bool* Setting;
        const char* Key;
    };
    const Case Cases[] = {
        {&frmConfig::chkEnableEncoder, &EnableShaftEncoder, "EnableShaftEncoder"},
        {&frmConfig::chkShaftAutoRate, &ShaftAutoRate, "ShaftAutoRate"},
        {&frmConfig::chkScrollWheelEnableOverScope, &ScrollWheelEnableOverScope, "ScrollWheelEnableOverScope"},
        {&frmConfig::chkKBDSupport, &KBDSupport, "KBDSupport"},
        {&frmConfig::chkAutoTrackPresets, &AutoTrackPresets, "AutoTrackPresets"},
        {&frmConfig::FormCaptionOffOnPwrOn, &FormCaptionOffOnPwrOn, "FormCaptionOffOnPwrOn"},
        {&frmConfig::chkAutoStartSDR, &AutoStartSDR, "AutoStartSDR"},
        {&frmConfig::chkDreamRunOnDRM, &RunDreamOnDRM, "DRM.RunDreamOnDRM"},
        {&frmConfig::chkMuteAFOnDRM, &MuteAFOnDRM, "DRM.MuteAFOnDRM"},
        {&frmConfig::chkCloseSoundCardOnDRM, &CloseSoundcardOnDRM, "DRM.CloseSoundcardOnDRM"},
        {&frmConfig::chkDreamCloseOnExit, &DreamCloseOnExit, "DRM.DreamCloseOnExit"},
        {&frmConfig::chkDreamCloseOnModeChange, &DreamCloseOnModeChange, "DRM.DreamCloseOnModeChange"},
        {&frmConfig::chkScollLabelHiliteBorder, &HiLiteBorder, "MouseOverS.HiLiteBorder"},
    };
    // The order of the rounds matters. The first starts from true and applies false, the second
    // starts from false and applies true, so each setting is written in both directions and all
    // are true when the main window stores them.
    for (const bool Start : {true, false}) {
        for (const Case& C : Cases) *C.Setting = Start;
        OpenConfig();
        for (const Case& C : Cases) {
            // The window takes the settings over when it opens, which is why they are set before
            // OpenConfig. Each box is then turned to the opposite state for Apply.
            EXPECT_EQ((Config.*C.Box).Value(), Start ? Ticked : Clear) << C.Key;
            (Config.*C.Box).SetValue(Start ? Clear : Ticked);
        }
        Config.cmdApply_Click();
        for (const Case& C : Cases) EXPECT_EQ(*C.Setting, !Start) << C.Key;
        Config.cmdCancel_Click();
    }
    // Unloading the main window is the shutdown at which the settings reach the store; Apply has
    // changed only the shared variables up to here.
    Main.Unload();
    for (const Case& C : Cases) EXPECT_EQ(Stored(C.Key), "True") << C.Key;
}

TEST_F(ConfigOptions, IntelLibraryBoxOnlyWithTheLibrary) {
    Orvik::SPLAvailable = false;
    // The switch is on while the box shows clear. If Apply copied the disabled box, it would turn
    // the switch off.
    Orvik::SPLEnabled = true;
    OpenConfig();
    EXPECT_FALSE(Config.chkUseSPL.Enabled());
    EXPECT_EQ(Config.chkUseSPL.Value(), Clear);
    Config.cmdApply_Click();
    EXPECT_TRUE(Orvik::SPLEnabled) << "without the library Apply leaves the switch alone";

    Orvik::SPLAvailable = true;
    Orvik::SPLEnabled = false;
    Reopen();
    EXPECT_TRUE(Config.chkUseSPL.Enabled());
    EXPECT_EQ(Config.chkUseSPL.Value(), Clear);
    Config.chkUseSPL.SetValue(Ticked);
    Config.cmdApply_Click();
    EXPECT_TRUE(Orvik::SPLEnabled);
    Orvik::SPLEnabled = false;
}

TEST_F(ConfigOptions, AutoRateEnabledExactlyWhileTheEncoderIsTicked) {
    EnableShaftEncoder = false;
    OpenConfig();
    EXPECT_FALSE(Config.chkShaftAutoRate.Enabled());
    // The rate box reacts to the tick itself, with no Apply. The reopening below covers the other
    // path, where the state comes from the stored setting as the window loads.
    Config.chkEnableEncoder.SetValue(Ticked);
    EXPECT_TRUE(Config.chkShaftAutoRate.Enabled());
    Config.chkEnableEncoder.SetValue(Clear);
    EXPECT_FALSE(Config.chkShaftAutoRate.Enabled());
    EnableShaftEncoder = true;
    Reopen();
    EXPECT_TRUE(Config.chkShaftAutoRate.Enabled());
}

TEST_F(ConfigOptions, TitleBarOffTakesEffectAtApply) {
    OpenConfig();
    ASSERT_TRUE(Main.TitleBar());
    Config.FormCaptionOffOnPwrOn.SetValue(Ticked);
    EXPECT_TRUE(Main.TitleBar()) << "nothing before Apply";
    Config.cmdApply_Click();
    EXPECT_TRUE(Main.TitleBar()) << "the option holds while receiving; the receiver is off";
    // The box is still ticked from before, so this second Apply differs from the first only in the
    // receiver running. Both conditions are needed to hide the title bar.
    ReceiverRunning = true;
    Config.cmdApply_Click();
    EXPECT_FALSE(Main.TitleBar());
    EXPECT_TRUE(TitleBarHidden);
    // Clearing the option brings the title bar back at Apply even though the receiver is still
    // running.
    Config.FormCaptionOffOnPwrOn.SetValue(Clear);
    Config.cmdApply_Click();
    EXPECT_TRUE(Main.TitleBar());
    EXPECT_FALSE(TitleBarHidden);
    ReceiverRunning = false;
}

TEST_F(ConfigOptions, DreamWindowStyleWithoutAnOptionShowsDefaultAndStoresZero) {
    const struct {
        // Stored values outside 0 to 2 have no option button. 5 and -1 select button 0, and Apply
        // then replaces the stored number with 0.
        int32_t Stored;
        int Shown;
    } Cases[] = {{2, 2}, {5, 0}, {1, 1}, {-1, 0}};
    for (const auto& C : Cases) {
        DreamWindowStyle = C.Stored;
        OpenConfig();
        for (int I = 0; I < 3; ++I) EXPECT_EQ(Config.optDreamWindow[I].Value(), I == C.Shown) << C.Stored;
        Config.cmdApply_Click();
        EXPECT_EQ(DreamWindowStyle, C.Shown) << C.Stored;
        Config.cmdCancel_Click();
    }
}

TEST_F(ConfigOptions, PriorityListShowsTheStoredClassAndApplyStoresTheChoice) {
    const struct {
        int32_t Stored;
        const char* Shown;
        int32_t Applied;
    } Cases[] = {{32, "Normal", 32}, {64, "Idle", 64}, {128, "High", 128}, {256, "Realtime", 256}, {999, "Realtime", 256}};
    // The last case holds a number that is no entry of the list. It falls back to "Realtime", and
    // Apply turns 999 into 256, so an unknown value does not survive.
    for (const auto& C : Cases) {
        RunPriority = C.Stored;
        OpenConfig();
        ASSERT_EQ(Config.cboRunPriority.ListCount(), 4);
        EXPECT_EQ(Config.cboRunPriority.Text(), C.Shown) << C.Stored;
        Config.cmdApply_Click();
        EXPECT_EQ(RunPriority, C.Applied) << C.Stored;
        Config.cmdCancel_Click();
    }
    // Text typed into the box chooses nothing.
    RunPriority = 32;
    OpenConfig();
    // The box is editable, so its text can differ from the chosen entry. The assertion on
    // isEditable keeps this check meaningful: in a fixed list setEditText would do nothing.
    auto* Box = qobject_cast<QComboBox*>(Config.cboRunPriority.Widget());
    ASSERT_NE(Box, nullptr);
    ASSERT_TRUE(Box->isEditable());
    Box->setEditText("High");
    Config.cmdApply_Click();
    EXPECT_EQ(RunPriority, 32);
    // Choosing the same entry from the list does count: index 1 is "High", stored as 128.
    Config.cboRunPriority.SetListIndex(1);
    Config.cmdApply_Click();
    EXPECT_EQ(RunPriority, 128);

    // What "On" makes of the stored 256 is an ordinary time-sharing process.
    RunPriority = 999;
    Reopen();
    Config.cmdApply_Click();
    ASSERT_EQ(RunPriority, 256);
    // The priority is applied in a child process so that the test process keeps its own
    // scheduling. The child returns 0 when its policy is the ordinary SCHED_OTHER.
    const int Policy = proctest::RunInChild([] {
        PowerPriority::Apply(RunPriority);
        return ::sched_getscheduler(0) == SCHED_OTHER ? 0 : 1;
    });
    EXPECT_EQ(Policy, 0);
}

TEST_F(ConfigOptions, DreamArgumentsLabelShowsTheProgramsOwnWords) {
    // I/Q input adds the -c switch, 4 normally and 3 with the channels flipped. Without I/Q there
    // is no -c, and the text ends in a blank that the comparison includes.
    const struct {
        int32_t Capture;
        bool IQ, Flip;
        const char* Shown;
    } Cases[] = {
        {1, true, false, " -M 0 -I 0 -O 0 -c 4"},
        {4, true, false, " -M 0 -I 2 -O 0 -c 4"},
        {1, true, true, " -M 0 -I 0 -O 0 -c 3"},
        {1, false, false, " -M 0 -I 0 -O 0 "},
    };
    for (const auto& C : Cases) {
        Main.Sound()->LetCurrentCaptureDevice(C.Capture);
        IQInput = C.IQ;
        FlipIQ = C.Flip;
        // The window is opened anew for each case, after the device and input flags are set, so
        // that the label is made from the current values.
        OpenConfig();
        EXPECT_EQ(Config.lblSDRDreamArgs.Caption(), C.Shown);
        Config.cmdCancel_Click();
    }
    Main.Sound()->LetCurrentCaptureDevice(1);
}

// Path and arguments are kept exactly as typed, characters a shell would act on included.
TEST_F(ConfigOptions, DreamPathAndArgumentsAreKeptAsTyped) {
    // The samples mix blanks, both kinds of quote and shell operators. They are compared after
    // Apply, after reopening and in the store, so quoting or trimming at any of these stages would
    // show.
    const std::string Path = "/opt/my radio/dream's \"bin\"/dream";
    const std::string Args = "-f %CurFreq% ; rm -rf $(echo x) 'a b' \"c d\" `id` & | > <";
    OpenConfig();
    Config.txtPathToDream.SetText(Path);
    Config.txtDreamProgArgs.SetText(Args);
    Config.cmdApply_Click();
    EXPECT_EQ(PathToDream, Path);
    EXPECT_EQ(DreamProgArgs, Args);
    Reopen();
    EXPECT_EQ(Config.txtPathToDream.Text(), Path);
    EXPECT_EQ(Config.txtDreamProgArgs.Text(), Args);
    Config.cmdCancel_Click();
    Main.Unload();
    EXPECT_EQ(Stored("DRM.PathToDream"), Path);
    EXPECT_EQ(Stored("DRM.DreamProgArgs"), Args);
}

TEST_F(ConfigOptions, DreamDefaultsAndBrowse) {
    OpenConfig();
    // Both states of the run box are tried. With one alone, a defaults button that happened to set
    // that same state would go unnoticed.
    for (const int Run : {Ticked, Clear}) {
        Config.chkDreamRunOnDRM.SetValue(Run);
        // These boxes and the window style start opposite to their defaults, so each reset is
        // visible. The path and arguments get values of their own to show that the button leaves
        // them alone.
        Config.chkMuteAFOnDRM.SetValue(Clear);
        Config.chkCloseSoundCardOnDRM.SetValue(Ticked);
        Config.chkDreamCloseOnExit.SetValue(Clear);
        Config.chkDreamCloseOnModeChange.SetValue(Clear);
        Config.optDreamWindow[2].SetValue(true);
        Config.txtPathToDream.SetText("/x/dream");
        Config.txtDreamProgArgs.SetText("-y");
        Config.cmdDreamDefault.OnClick();
        EXPECT_EQ(Config.chkMuteAFOnDRM.Value(), Ticked);
        EXPECT_EQ(Config.chkCloseSoundCardOnDRM.Value(), Clear);
        EXPECT_EQ(Config.chkDreamCloseOnExit.Value(), Ticked);
        EXPECT_EQ(Config.chkDreamCloseOnModeChange.Value(), Ticked);
        EXPECT_TRUE(Config.optDreamWindow[1].Value()) << "\"Min\"";
        EXPECT_EQ(Config.chkDreamRunOnDRM.Value(), Run) << "left as it was";
        EXPECT_EQ(Config.txtPathToDream.Text(), "/x/dream");
        EXPECT_EQ(Config.txtDreamProgArgs.Text(), "-y");
    }

    NextFile.clear();
    Config.cmdFindDREAM.OnClick();
    EXPECT_EQ(Config.txtPathToDream.Text(), "/x/dream") << "a cancelled browse leaves the path";
    ASSERT_EQ(FileRequests.size(), 1u);
    // A reference into the vector, which may move its elements when the next request is added. It
    // is therefore read completely before the second browse.
    const ui::FileDialogRequest& R = FileRequests[0];
    EXPECT_EQ(R.Title, "Select DREAM executable");
    EXPECT_EQ(R.InitialFolder, "/usr/bin");
    EXPECT_EQ(R.InitialName, "dream");
    EXPECT_TRUE(R.FileMustExist);
    EXPECT_FALSE(R.ShowReadOnly);
    ASSERT_EQ(R.Filters.size(), 2u);
    EXPECT_EQ(R.Filters[0].Description, "Executables");
    EXPECT_TRUE(R.Filters[0].ExecutablesOnly);
    EXPECT_FALSE(R.Filters[1].ExecutablesOnly) << "plus all files";
    NextFile = "/usr/local/bin/dream";
    Config.cmdFindDREAM.OnClick();
    EXPECT_EQ(Config.txtPathToDream.Text(), "/usr/local/bin/dream");
}

TEST_F(ConfigOptions, SpectrumDisplaySettingsAtApply) {
    clsSpectrumAnalyser& A = Analyser();
    // Both traces start dimmed. After Apply their drawn colours must equal the base colours, which
    // shows that Apply brings them back to full brightness.
    A.SetChannelBrightness(0, 40);
    A.SetChannelBrightness(1, 60);
    A.LetHideFreqToolTip(false);
    OpenConfig();
    const Colours C = Distinct();
    SetSwatches(C);
    Config.chkSpectrumDisplayHideToolTip.SetValue(Ticked);
    // Until Apply the analyser still has the colours recorded when the window opened.
    EXPECT_EQ(A.ScopeBackColour(), Config.SavedColours[ColourTheme::ScopeBack]) << "nothing before Apply";
    Config.cmdApply_Click();
    EXPECT_TRUE(A.HideFreqToolTip());
    EXPECT_EQ(A.ScopeBackColour(), C[ColourTheme::ScopeBack]);
    EXPECT_EQ(A.GraticuleColour(), C[ColourTheme::Graticule]);
    EXPECT_EQ(A.Y1BaseColour(), C[ColourTheme::Y1]);
    EXPECT_EQ(A.Y2BaseColour(), C[ColourTheme::Y2]);
    EXPECT_EQ(A.FilterCurveColour(), C[ColourTheme::FilterCurve]);
    EXPECT_EQ(A.NotchFilterColour(), C[ColourTheme::NotchFilter]);
    EXPECT_EQ(A.XTextColour(), C[ColourTheme::XText]);
    EXPECT_EQ(A.YTextColour(), C[ColourTheme::YText]);
    EXPECT_EQ(A.ControlColourNormal, C[ColourTheme::ScrollLabelNormal]);
    EXPECT_EQ(A.ControlColourFocused, C[ColourTheme::ScrollLabelFocus]);
    EXPECT_EQ(A.Y1Colour, C[ColourTheme::Y1]) << "full brightness";
    EXPECT_EQ(A.Y2Colour, C[ColourTheme::Y2]) << "full brightness";
    // These readouts hold their own copies of the two label colours, so updating the scheme alone
    // would leave them in the old ones.
    for (const int16_t I : {2, 3, 4, 5, 15, 6, 21, 22, 19}) {
        EXPECT_EQ(CtlArray[static_cast<size_t>(I)].NormalColour, C[ColourTheme::ScrollLabelNormal]) << I;
        EXPECT_EQ(CtlArray[static_cast<size_t>(I)].FocusColour, C[ColourTheme::ScrollLabelFocus]) << I;
    }
}

// The count is taken when it is a whole number; a right click on the smoothing readout then
// restores it, and the display still draws with it.
TEST_F(ConfigOptions, SmoothingCountSetsTheReadoutDefault) {
    clsSpectrumAnalyser& A = Analyser();
    // The default is held in two places, by the analyser and by the readout's table entry. They
    // start equal here, and Apply has to change both together.
    A.DefaultSmoothCount = 7;
    CtlArray[lblSpectrumSmoothIndex].Default = 7;
    OpenConfig();
    EXPECT_EQ(Config.txtSpectrumDisplaySmoothingCount.Text(), "7");
    const struct {
        const char* Text;
        int32_t Count;
    } Cases[] = {{"12", 12}, {"abc", 12}, {"", 12}, {"0", 0}, {"100", 100}, {" 5 ", 5}, {"-3", -3}};
    std::vector<int16_t> I(2048), Q(2048);
    // A sawtooth between 0 and 1999 gives the display a signal that is not flat; the same samples
    // go to both channels.
    for (size_t N = 0; N < I.size(); ++N) I[N] = Q[N] = static_cast<int16_t>((N * 37) % 2000);
    for (const auto& C : Cases) {
        Config.txtSpectrumDisplaySmoothingCount.SetText(C.Text);
        Config.cmdApply_Click();
        EXPECT_EQ(A.DefaultSmoothCount, C.Count) << C.Text;
        EXPECT_EQ(CtlArray[lblSpectrumSmoothIndex].Default, static_cast<float>(C.Count)) << C.Text;
        // Button 2 is the right button. The handler is called directly, and the readout's value
        // must then equal the default that Apply has just set.
        K().Readouts.lblSpectrumSmooth.OnMouseDown(2, 0, 0, 0);
        EXPECT_EQ(CtlArray[lblSpectrumSmoothIndex].Value, static_cast<float>(C.Count)) << C.Text;
        const int32_t Frames = A.FrameCount();
        // The frame counter has to grow for every accepted count, zero and negative ones included,
        // so that no count stops the drawing.
        for (int B = 0; B < 3; ++B) A.Display_I16(I, Q);
        EXPECT_GT(A.FrameCount(), Frames) << C.Text << ": the display goes on drawing";
    }
}

TEST_F(ConfigOptions, SmoothingMethodActsAtOnceAndOutlivesCancel) {
    clsSpectrumAnalyser& A = Analyser();
    A.LetSpectrumSmoothMethod(0);
    OpenConfig();
    EXPECT_TRUE(Config.optSpectrumSmoothMethod[0].Value());
    // This choice goes straight to the analyser without Apply. Cancel has nothing to take back,
    // and the window shows the new method when it opens again.
    Config.optSpectrumSmoothMethod[1].SetValue(true);
    EXPECT_EQ(A.SpectrumSmoothMethod(), 1);
    Config.cmdCancel_Click();
    EXPECT_EQ(A.SpectrumSmoothMethod(), 1);
    OpenConfig();
    EXPECT_TRUE(Config.optSpectrumSmoothMethod[1].Value());
}

TEST_F(ConfigOptions, SchemeColoursReachTheMainWindowAtApply) {
    OpenConfig();
    const Colours C = Distinct();
    SetSwatches(C);
    Config.cmdApply_Click();
    // A reference to the live scheme, not a copy, so the checks read what Apply has written.
    const auto& S = PublicVars::SDRColourSchemes;
    EXPECT_EQ(S.Background, C[ColourTheme::Background]);
    EXPECT_EQ(S.Label, C[ColourTheme::Label]);
    EXPECT_EQ(S.Tuning, C[ColourTheme::Tuning]);
    EXPECT_EQ(S.FrameNormal, C[ColourTheme::FrameNormal]);
    EXPECT_EQ(S.FrameFocus, C[ColourTheme::FrameFocus]);
    EXPECT_EQ(S.ScrollableLabelNormal, C[ColourTheme::ScrollLabelNormal]);
    EXPECT_EQ(S.ScrollableLabelFocus, C[ColourTheme::ScrollLabelFocus]);
    EXPECT_EQ(Main.BackColor(), static_cast<uint32_t>(C[ColourTheme::Background]));
    EXPECT_EQ(K().chkMute.ForeColor(), static_cast<uint32_t>(C[ColourTheme::Label])) << "recoloured";
    Config.cmdCancel_Click();
    Main.Unload();
    // Colours are stored as decimal numbers, and only once the main window unloads.
    EXPECT_EQ(Stored("SDRTuningColour"), std::to_string(C[ColourTheme::Tuning]));
}

TEST_F(ConfigOptions, DefaultsButtonsFillSwatchesOnly) {
    OpenConfig();
    // A copy by value, taken before any button is pressed. A reference would follow the live
    // scheme and could not reveal a change.
    const auto SchemeBefore = PublicVars::SDRColourSchemes;
    const int32_t CurveBefore = Analyser().FilterCurveColour();
    // Both boxes start opposite to the state the button gives them.
    Config.chkScollLabelHiliteBorder.SetValue(Ticked);
    Config.chkShowClock.SetValue(Clear);
    SetSwatches(Distinct());
    Config.cmdSDRControlDefaults.OnClick();
    EXPECT_EQ(Config.SwatchColours(), ColourTheme::ControlDefaults());
    EXPECT_EQ(Config.SwatchColours()[ColourTheme::FrameNormal], 0xBFBF00);
    // The two defaults buttons disagree on this colour: the control defaults give 0xC0C0C0, the
    // scope defaults further down 0xC0. That difference tells which set was applied.
    EXPECT_EQ(Config.SwatchColours()[ColourTheme::FilterCurve], 0xC0C0C0);
    EXPECT_EQ(Config.chkScollLabelHiliteBorder.Value(), Clear);
    EXPECT_EQ(Config.chkShowClock.Value(), Ticked);
    EXPECT_FALSE(Config.chkShowClock.Enabled());

    // None of these belongs to the scope defaults button, which changes colours alone. They must
    // come through the click as set here.
    Config.txtSpectrumDisplaySmoothingCount.SetText("9");
    Config.optSpectrumSmoothMethod[1].SetValue(true);
    Config.chkSpectrumDisplayHideToolTip.SetValue(Ticked);
    SetSwatches(Distinct());
    Config.cmdScopeDefaults.OnClick();
    // The expectation starts from the colours on show, because the scope defaults overwrite only
    // their own entries and leave the others.
    Colours Expected = Distinct();
    ColourTheme::ApplyScopeDefaults(Expected);
    EXPECT_EQ(Config.SwatchColours(), Expected);
    EXPECT_EQ(Config.SwatchColours()[ColourTheme::FilterCurve], 0xC0);
    EXPECT_EQ(Config.txtSpectrumDisplaySmoothingCount.Text(), "9");
    EXPECT_TRUE(Config.optSpectrumSmoothMethod[1].Value());
    EXPECT_EQ(Config.chkSpectrumDisplayHideToolTip.Value(), Ticked);

    EXPECT_EQ(PublicVars::SDRColourSchemes.Background, SchemeBefore.Background) << "the main window waits for Apply";
    EXPECT_EQ(PublicVars::SDRColourSchemes.Label, SchemeBefore.Label);
    EXPECT_EQ(Analyser().FilterCurveColour(), CurveBefore);
}

TEST_F(ConfigOptions, ColourButtonsPickIntoTheirSwatch) {
    OpenConfig();
    std::vector<ui::ColourDialogRequest> Asked;
    // A negative answer stands for a cancelled dialog, which leaves 0 and up free for real
    // colours, black included. The responder refers to these locals, so it is of use only until
    // the test ends; TearDown removes it.
    int32_t Answer = 0x123456;
    ui::SetColourDialogResponder([&](const ui::ColourDialogRequest& R) {
        Asked.push_back(R);
        ui::ColourDialogResult Res;
        Res.Accepted = Answer >= 0;
        Res.Colour = static_cast<uint32_t>(Answer);
        return Res;
    });
    const uint32_t Before = Config.shpScopeY2Colour.FillColor();
    Config.cmdScopeY2Colour.OnClick();
    ASSERT_EQ(Asked.size(), 1u);
    // The dialog has to open on the colour the swatch shows at that moment.
    EXPECT_EQ(Asked[0].Initial, Before);
    EXPECT_TRUE(Asked[0].FullOpen);
    EXPECT_EQ(Config.shpScopeY2Colour.FillColor(), 0x123456u);
    Answer = -1;
    Config.cmdScopeY2Colour.OnClick();
    EXPECT_EQ(Config.shpScopeY2Colour.FillColor(), 0x123456u) << "a cancel leaves the swatch";
    Answer = 0x00FF00;
    Config.cmdSDrBackGroundColour.OnClick();
    EXPECT_EQ(Config.shpSDRBackGroundColour.FillColor(), 0x00FF00u);
}

TEST_F(ConfigOptions, ThemeSaveAndLoadThroughTheWindow) {
    OpenConfig();
    Config.cmdSDRControlDefaults.OnClick();
    NextFile = (Themes / "Night.thm").string();
    Config.cmdSDRColoursSave.OnClick();
    ASSERT_EQ(FileRequests.size(), 1u);
    EXPECT_EQ(FileRequests[0].Title, "Save SDr Colour Theme Filename");
    EXPECT_EQ(FileRequests[0].InitialFolder, plat::DataDir().string());
    EXPECT_EQ(FileRequests[0].DefaultExtension, "thm") << "a name typed without extension gets .thm";
    EXPECT_TRUE(FileRequests[0].CreatePrompt);
    EXPECT_EQ(FileRequests[0].Filters.at(0).Pattern, "*.thm");
    const auto Lines = testsupport::SplitLines(testsupport::ReadFile(NextFile));
    // One section line, one name line and fifteen colours make 17.
    ASSERT_EQ(Lines.size(), 17u);
    EXPECT_EQ(Lines[0], "[SDRColours]");
    EXPECT_EQ(Lines[1], "Name=Night.thm");
    EXPECT_EQ(Lines[2], "shpSDRBackGroundColour=0");
    // Values are written in decimal: 16776960 on the next line is 0xFFFF00.
    EXPECT_EQ(Lines[3], "shpSDRFrameFocusColour=16776960");
    EXPECT_NE(testsupport::ReadFile(NextFile).find("\r\n"), std::string::npos);

    // The swatches are overwritten first, so the defaults seen after the load can have come only
    // from the file.
    SetSwatches(Distinct());
    Config.cmdSDRColoursLoad.OnClick();
    EXPECT_EQ(FileRequests.back().Title, "Load SDr Colour Theme Filename");
    EXPECT_TRUE(FileRequests.back().FileMustExist);
    EXPECT_EQ(Config.SwatchColours(), ColourTheme::ControlDefaults());
    EXPECT_EQ(PublicVars::SDRColourSchemes.Background, Config.SavedColours[ColourTheme::Background])
        << "only the swatches change";

    NextFile = (Themes / "Dawn.thm").string();
    Config.cmdSDRColoursSave.OnClick();
    // The load before it demanded an existing file. If that demand carried over to the save
    // dialog, a new name could not be entered.
    EXPECT_FALSE(FileRequests.back().FileMustExist) << "a new theme can still be named after a load";
    EXPECT_TRUE(std::filesystem::exists(NextFile));

    NextFile.clear();
    SetSwatches(Distinct());
    Config.cmdSDRColoursLoad.OnClick();
    Config.cmdSDRColoursSave.OnClick();
    EXPECT_EQ(Config.SwatchColours(), Distinct()) << "cancelled dialogs change nothing";
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(ConfigOptions, DamagedOrUnreadableThemes) {
    // Refused entries are reported in the trace, which the count below reads.
    TraceOn = true;
    OpenConfig();
    SetSwatches(Distinct());
    NextFile = (Themes / "Bad.thm").string();
    testsupport::WriteFile(NextFile,
                           "[SDRColours]\r\nshpSDRBackGroundColour=abc\r\nshpSDRLabelColour=\r\nshpSDRTuningColour=1.5\r\n"
                           "shpSDRFrameNormalColour=-1\r\nshpSDRFrameFocusColour=16777216\r\nshpScopeY1Colour=4660\r\n");
    Config.cmdSDRColoursLoad.OnClick();
    Colours Expected = Distinct();
    // The one valid line takes effect although five bad ones precede it: a word, an empty value, a
    // fraction, a negative number and 16777216, which is one above the largest colour 0xFFFFFF.
    // Each bad line leaves its own swatch as it was, with a trace line and no message box.
    Expected[ColourTheme::Y1] = 4660;
    EXPECT_EQ(Config.SwatchColours(), Expected);
    int Traced = 0;
    for (const std::string& L : TraceLines())
        if (L.find("is no colour") != std::string::npos) ++Traced;
    EXPECT_EQ(Traced, 5);
    EXPECT_TRUE(Boxes.empty());

    // Nothing usable in the file: the box names it and says why; no swatch changes.
    NextFile = (Themes / "Binary.thm").string();
    testsupport::WriteFile(NextFile, std::string("\x7F" "ELF\x02\x01\x01\x00\x00\x00\xFF\xFE=\n", 16));
    Config.cmdSDRColoursLoad.OnClick();
    EXPECT_EQ(Config.SwatchColours(), Expected);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "Unable to load the Colour Theme " + NextFile +
                            "\r\nIt holds no colour of a theme (section [SDRColours] with keys such as "
                            "shpSDRBackGroundColour).");

    // A folder carrying a theme's name can be picked but not read as a file. It must end in a
    // message naming the path, with the swatches unchanged.
    fs::create_directories(Themes / "Folder.thm");
    NextFile = (Themes / "Folder.thm").string();
    Config.cmdSDRColoursLoad.OnClick();
    EXPECT_EQ(Config.SwatchColours(), Expected);
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_NE(Boxes[1].find(NextFile), std::string::npos) << Boxes[1];
}

// A write that fails halfway (the file-size limit stops it) shows the file and the reason and
// leaves the old theme byte for byte.
TEST_F(ConfigOptions, FailedThemeSaveSaysSoAndKeepsTheOldFile) {
    OpenConfig();
    NextFile = (Themes / "Old.thm").string();
    // The old theme is 48 bytes long and fits below the limit of 64. A full theme does not, so the
    // save starts and then fails.
    const std::string Old = "[SDRColours]\r\nName=Old.thm\r\nshpScopeY1Colour=1\r\n";
    testsupport::WriteFile(NextFile, Old);
    {
        // The limit lasts only to the end of this block, so the later checks and tests run without
        // it.
        const testsupport::FileSizeLimit Limit(64);
        Config.cmdSDRColoursSave.OnClick();
    }
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].find(NextFile), std::string::npos) << Boxes[0];
    // The system's own text for a write beyond the size limit, which shows that the real cause
    // reaches the user.
    EXPECT_NE(Boxes[0].find("File too large"), std::string::npos) << Boxes[0];
    EXPECT_EQ(testsupport::ReadFile(NextFile), Old);
}

TEST_F(ConfigOptions, PreviewShowsTheSwatchesWhileHeld) {
    clsSpectrumAnalyser& A = Analyser();
    // Dimmed traces make the preview's full brightness distinguishable from the state it has to
    // restore.
    A.SetChannelBrightness(0, 40);
    A.SetChannelBrightness(1, 70);
    OpenConfig();
    const Colours Loaded = Config.SavedColours;
    // The drawn colours are noted apart from the base colours, since releasing the button must
    // bring back the dimming as well as the colour.
    const int32_t Y1Before = A.Y1Colour, Y2Before = A.Y2Colour;
    const Colours C = Distinct();
    SetSwatches(C);
    // Press and release are separate handlers: the first puts the swatches in force, the second
    // undoes it. The swatches themselves stay as they are.
    Config.cmdSDRPreviewColours.OnMouseDown(1, 0, 0, 0);
    EXPECT_EQ(PublicVars::SDRColourSchemes.Background, C[ColourTheme::Background]);
    EXPECT_EQ(PublicVars::SDRColourSchemes.FrameFocus, C[ColourTheme::FrameFocus]);
    EXPECT_EQ(Main.BackColor(), static_cast<uint32_t>(C[ColourTheme::Background]));
    EXPECT_EQ(A.ScopeBackColour(), C[ColourTheme::ScopeBack]);
    EXPECT_EQ(A.Y1Colour, C[ColourTheme::Y1]) << "full brightness";
    EXPECT_EQ(A.Y2Colour, C[ColourTheme::Y2]);
    Config.cmdSDRPreviewColours.OnMouseUp(1, 0, 0, 0);
    EXPECT_EQ(LiveColoursNow(), Loaded);
    EXPECT_EQ(A.Y1Colour, Y1Before) << "the traces at their brightness of before";
    EXPECT_EQ(A.Y2Colour, Y2Before);
    EXPECT_EQ(A.ChannelBrightness(0), 40);
    EXPECT_EQ(Main.BackColor(), static_cast<uint32_t>(Loaded[ColourTheme::Background]));

    // After an Apply the release returns to the applied colours, the ones now in force.
    Config.cmdApply_Click();
    // The swatches must differ from the applied colours, or the preview would look the same as the
    // state after release. This round uses button 2, so the preview is not tied to the left
    // button.
    SetSwatches(Loaded);
    Config.cmdSDRPreviewColours.OnMouseDown(2, 0, 0, 0);
    EXPECT_EQ(LiveColoursNow(), Loaded);
    Config.cmdSDRPreviewColours.OnMouseUp(2, 0, 0, 0);
    EXPECT_EQ(LiveColoursNow(), C);

    // The keyboard does not preview.
    const auto Before = LiveColoursNow();
    QWidget* Button = Config.cmdSDRPreviewColours.Widget();
    ASSERT_NE(Button, nullptr);
    // Space normally presses a focused button. The preview hangs on the mouse handlers, so both
    // key events must pass without touching the live colours.
    for (const auto Type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent Space(Type, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(Button, &Space);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(LiveColoursNow(), Before);
}

TEST_F(ConfigOptions, RecordingsFolderChooser) {
    SaveRecordingsPath = "/home/radio/rec";
    OpenConfig();
    EXPECT_EQ(Config.txtSaveRecordingsPath.Text(), "/home/radio/rec");
    // The path box is locked against typing, so the folder dialog is the way to change it.
    EXPECT_TRUE(Config.txtSaveRecordingsPath.Locked());
    NextFolder.clear();
    Config.cmdSavePath.OnClick();
    EXPECT_EQ(Config.txtSaveRecordingsPath.Text(), "/home/radio/rec") << "a cancel leaves it";
    ASSERT_EQ(FolderRequests.size(), 1u);
    EXPECT_EQ(FolderRequests[0].Title, "Select Path for Saving Recordings");
    EXPECT_EQ(FolderRequests[0].InitialFolder, "/home/radio/rec");
    NextFolder = "/data/takes";
    Config.cmdSavePath.OnClick();
    EXPECT_EQ(Config.txtSaveRecordingsPath.Text(), "/data/takes");
    // The chosen folder is so far only in the text box; the shared setting changes with Apply.
    EXPECT_EQ(SaveRecordingsPath, "/home/radio/rec") << "Apply takes it over";
    Config.cmdApply_Click();
    EXPECT_EQ(SaveRecordingsPath, "/data/takes");
}

// Pictures of the tabs filled here, for a person to look at.
TEST_F(ConfigOptions, PicturesOfTheOptionTabs) {
    OpenConfig();
    for (const int Tab : {1, 7, 8, 9}) {
        Config.TabStrip1.SetSelectedItem(Tab);
        // Lets the newly selected tab lay itself out and paint before the picture is taken.
        QCoreApplication::processEvents();
        // The file name comes from the tab's caption, with blanks turned into underscores.
        std::string Name = Config.TabStrip1.TabCaption(Tab);
        for (char& Ch : Name)
            if (Ch == ' ') Ch = '_';
        EXPECT_TRUE(testsupport::SaveWindowPicture(Config.Widget(),
                                                   testsupport::ScreenshotDir() / ("ConfigOptions_" + Name + ".png")));
    }
}

}  // namespace
