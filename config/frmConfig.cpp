/*
 * Builds the configuration window once, fills it at each load and writes it back through one
 * ordered run of steps. The constructor creates the pages and attaches the handlers; Form_Load
 * sizes the window, fills the controls with Loading set and shows the tab last used. The Apply and
 * OK buttons both lead to Apply, which holds Busy for its whole length so that clicks and unloads
 * arriving through its message pump are turned away. RetryPending is shared by postponed clicks
 * and postponed unloads, so at most one retry is queued at a time.
 */
#include "config/frmConfig.h"

#include <QTimer>

#include "frame/core/CFileVersionInfo.h"
#include "frame/core/SharedVars.h"
#include "frame/frmSupervisor.h"
#include "dsp/Orvik.h"
#include "platform/process/AppPaths.h"
#include "platform/ui/Pump.h"

namespace {

// Twips.
constexpr int TabLeft = 120, TabTop = 120, TabWidth = 11175, TabHeight = 375;
constexpr int PageHeight = 4455;
constexpr int ButtonWidth = 1095, ButtonHeight = 375;

struct TabText {
    const char* Caption;
    const char* ToolTip;
};
constexpr TabText Tabs[frmConfig::TabCount] = {
    {"General", "Configure the SDR"},
    {"Soundcard", "Configure Soundcard Items"},
    {"VFO", "Configure VFO Items"},
    {"DDS", "Configure DDS Items"},
    {"Serial I/F", "Configure Serial Interface items"},
    {"Parallel I/F", "Configure Parallel I/F Items"},
    {"DREAM", "Configure Parameters for DREAM.EXE - DRM Decoder"},
    {"Spectrum Display", "Configure Spectrum Display"},
    {"Controls", "Configure Colour Themes of OrvikSDR Display"},
    {"About", "About the OrvikSDR"},
};

}  // namespace

frmConfig::frmConfig() : ui::Form("frmConfig") {
    SetBorderStyle(ui::BorderStyle::FixedToolWindow);
    SetMinButton(false);
    SetMaxButton(false);
    SetControlBox(false);  // "&OK" and "&Cancel" close it
    SetShowInTaskbar(false);
    SetStartUpPosition(ui::StartUpPosition::CenterOwner);
    Build();
}

frmConfig::~frmConfig() = default;

// Never destroyed, like the main window: nothing of it may run after the other layers.
frmConfig& frmConfig::Instance() {
    static auto* Window = new frmConfig;
    return *Window;
}

void frmConfig::Build() {
    TabStrip1.Move(TabLeft, TabTop, TabWidth, TabHeight);
    TabStrip1.SetFont("", 8, false);
    for (const TabText& T : Tabs) TabStrip1.AddTab(T.Caption, T.ToolTip);
    for (int I = 0; I < TabCount; ++I) {
        ui::Frame& F = Page(I);
        // The page starts at 120 + 375 - 10 = 485 twips, overlapping the strip's lower edge by 10
        // so that no gap shows.
        F.Move(TabLeft, TabTop + TabHeight - 10, TabWidth, PageHeight);
        F.SetVisible(I == 0);
    }
    cmdOK.SetCaption("&OK");
    cmdApply.SetCaption("&Apply");
    cmdCancel.SetCaption("&Cancel");
    // Only the size is settled here; LayOut gives the buttons their places at load.
    for (ui::CommandButton* B : {&cmdOK, &cmdApply, &cmdCancel}) B->Move(0, 0, ButtonWidth, ButtonHeight);
    lblAbout.SetAlignment(ui::Alignment::Center);
    lblAbout.Move(120, 240, TabWidth - 240, PageHeight - 480);

    BuildReceiverTabs();
    BuildOptionTabs();

    TabStrip1.OnClick = [this] { TabStrip1_Click(); };
    cmdOK.OnClick = [this] { cmdOK_Click(); };
    cmdApply.OnClick = [this] { cmdApply_Click(); };
    cmdCancel.OnClick = [this] { cmdCancel_Click(); };
    WireReceiverHandlers();
    WireOptionHandlers();
}

// The window's size and the buttons below the frames, from the strip and the first frame.
void frmConfig::LayOut() {
    SetWidth(TabStrip1.Width() + 3 * TabStrip1.Left());
    ui::Frame& First = frConfigs[0];
    First.Move(TabStrip1.Left(), TabStrip1.Top() + TabStrip1.Height() - 10, TabStrip1.Width(), First.Height());
    SetHeight(TabStrip1.Top() + TabStrip1.Height() + First.Height() + 3 * cmdApply.Height());
    // One and a half button heights above the inner bottom edge (562 twips for a height of 375),
    // which leaves half a height free below. It reads ScaleHeight, so it must come after
    // SetHeight.
    const int Top = ScaleHeight() - cmdApply.Height() * 3 / 2;
    // The free width is split in quarters: with an inner width of 11495 and buttons of 1095, 10400
    // is free, and OK, Apply and Cancel start at 2600, 5200 and 7800.
    cmdApply.Move((ScaleWidth() - cmdApply.Width()) / 2, Top);
    cmdOK.Move((ScaleWidth() - cmdOK.Width()) / 4, Top);
    cmdCancel.Move(3 * (ScaleWidth() - cmdCancel.Width()) / 4, Top);
    for (int I = 1; I < TabCount; ++I) frConfigs[I].Move(First.Left(), First.Top(), First.Width(), First.Height());
}

std::string frmConfig::AboutText(const std::filesystem::path& Exe) {
    const std::string Nl = "\r\n";
    std::string Text = std::string(frmSupervisor::ProductName) + " Executable=" + plat::ProgramDir().string() + "/" +
                       Exe.filename().string() + ",  Ver=" + std::to_string(frmSupervisor::AppMajor) + "." +
                       std::to_string(frmSupervisor::AppMinor) + "." + std::to_string(frmSupervisor::AppRevision);
    Text += Nl + Nl + " Orvik.DLL=" + Orvik::OrvikDllPath + ",  Ver=" + Orvik::OrvikDllVersion;
    CFileVersionInfo Info;
    Info.FullPathName(Exe.string());
    Text += Nl + Nl + Info.LegalCopyright();
    Text += Nl + Nl + Info.Comments();
    Text += Nl + Nl + "Support and updates: https://orviksdr.example.org/support";
    return Text;
}

void frmConfig::Form_Load() {
    ConfigOpen = true;
    Loading = true;
    SetCaption(std::string(frmSupervisor::ProductName) + " - Configuration");
    lblAbout.SetCaption(AboutText(plat::ExecutablePath()));
    LayOut();
    frConfigs[0].SetVisible(true);
    LoadReceiverSettings();
    LoadOptionSettings();
    Loading = false;
    // Tabs count from 1 while pages count from 0. A remembered 0 or 11 falls back to the first
    // tab.
    if (ConfigLastTabShown < 1 || ConfigLastTabShown > TabCount) ConfigLastTabShown = 1;
    // If the strip already stands on the wanted tab, the handler is called directly instead of
    // relying on a selection that changes nothing.
    if (TabStrip1.SelectedItem() == ConfigLastTabShown) TabStrip1_Click();
    else TabStrip1.SetSelectedItem(ConfigLastTabShown);
}

void frmConfig::TabStrip1_Click() {
    const int K = TabStrip1.SelectedItem();
    if (K < 1 || K > TabCount) return;
    for (int I = 0; I < TabCount; ++I) frConfigs[I].SetVisible(I == K - 1);
}

void frmConfig::SetButtonsEnabled(bool Value) {
    cmdOK.SetEnabled(Value);
    cmdApply.SetEnabled(Value);
    cmdCancel.SetEnabled(Value);
}

// True means the click is dealt with for now and the caller must return at once. The first click
// is posted again; further ones are swallowed while it waits. The repeated click passes this test
// again, so it keeps being re-posted until no main-window handler is running.
bool frmConfig::DeferWhileHandlersRun(void (frmConfig::*Click)()) {
    if (!MainHooks.MainHandlersRunning || !MainHooks.MainHandlersRunning()) return false;
    if (!RetryPending) {
        RetryPending = true;
        QTimer::singleShot(RetryMs, [this, Click] {
            // Cleared before the call, or the repeated click could not post itself again.
            RetryPending = false;
            if (IsLoaded()) (this->*Click)();
        });
    }
    return true;
}

void frmConfig::cmdApply_Click() {
    if (Busy || !IsLoaded()) return;
    if (DeferWhileHandlersRun(&frmConfig::cmdApply_Click)) return;
    Apply();
}

void frmConfig::cmdOK_Click() {
    if (Busy || !IsLoaded()) return;
    if (DeferWhileHandlersRun(&frmConfig::cmdOK_Click)) return;
    Apply();
    // Apply pumps messages, so the loaded state is asked again before closing.
    if (!IsLoaded()) return;
    Hide();
    ConfigOpen = false;
    Unload();
}

void frmConfig::cmdCancel_Click() {
    if (Busy || !IsLoaded()) return;
    Hide();
    ConfigOpen = false;
    Unload();
}

void frmConfig::Apply() {
    if (Busy) return;
    Busy = true;
    SetButtonsEnabled(false);
    // The lambda confines the early returns: a false from step 4 or 6 skips the later steps, yet
    // the buttons and Busy are still restored below. Steps already done are not undone.
    [this] {
        Step01_SaveSettings();
        Step02_ModelChange();
        Step03_HamlibRig();
        if (!Step04_IFOffset()) return;
        Step05_AutoRefresh();
        if (!Step06_Clock()) return;
        Step07_SoundDevices();
        Step08_ADCBitCorrection();
        Step09_TransportType();
        Step10_ParallelPort();
        Step11_SerialPort();
        Step12_IntelLibrary();
        Step13_Options();
        Step14_SpectrumAnalyser();
        Step15_MainWindowSettings();
        Step16_RestyleMain();
        Step17_InitialValues();
        Step18_MainCaption();
        Step19_RunPriority();
        Step20_FTDIClose();
    }();
    SetButtonsEnabled(true);
    Busy = false;
}

// A close request acts as "&Cancel"; nothing unloads the window under a running Apply (a
// later request from code is tried again once it has finished).
void frmConfig::Form_QueryUnload(int& Cancel, int UnloadMode) {
    if (!Busy) return;
    Cancel = 1;
    if (UnloadMode == ui::vbFormControlMenu || RetryPending) return;
    RetryPending = true;
    QTimer::singleShot(RetryMs, [this] {
        RetryPending = false;
        if (IsLoaded()) Unload();
    });
}

void frmConfig::Form_Unload(int& /*Cancel*/) {
    // Also covers unloads that came by neither OK nor Cancel. The tab is kept for the next
    // Form_Load.
    ConfigOpen = false;
    ConfigLastTabShown = TabStrip1.SelectedItem();
}
