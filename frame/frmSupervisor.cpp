/*
 * Runs the program from start to end. Start loads the hidden form, Initialise takes the
 * single-instance lock and sets up the log, settings, DSP library and band plans, and then the
 * main window's hook runs. From there a one-second timer writes due settings and looks for the
 * main form; once that is gone, it unloads the other forms and calls End. Steps of higher layers
 * are reached through Hooks, each skipped when empty. End normally does not return; the -1 results
 * after it matter only when a replaced EndProcess does.
 */
#include "frame/frmSupervisor.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <syslog.h>
#include <unistd.h>

#include "dsp/Orvik.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "frame/DebugTools.h"
#include "frame/frmLog.h"
#include "frame/frmSplash1.h"
#include "frame/modIsProcessRunning.h"
#include "platform/process/AppPaths.h"
#include "platform/process/SingleInstance.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Pump.h"

namespace {

constexpr const char* LogPrefix = "frmSupervisor.Initialise";

// Text follows the prefix with nothing between them, so callers bring their own colon.
void Log(std::string_view Text) {
    std::string Line(LogPrefix);
    Line += Text;
    frmLog::AddLog(Line);
}

std::string Lower(std::string Text) {
    // The unsigned char parameter is needed: std::tolower is undefined for negative values, which
    // bytes above 127 give where char is signed.
    std::transform(Text.begin(), Text.end(), Text.begin(),
                   [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return Text;
}

// Short names are ruled out first, because size() - 4 would wrap round and substr would throw.
// "HF.BPL" passes, as its last four characters become ".bpl".
bool HasBandPlanExtension(const std::string& FileName) {
    return FileName.size() >= 4 && Lower(FileName.substr(FileName.size() - 4)) == ".bpl";
}

// The lock that marks this process as the running instance; held until the process ends.
std::unique_ptr<plat::SingleInstance> InstanceLock;

// Where the system's shared libraries live, named in the missing-library question.
constexpr const char* SystemLibraryFolder = "/usr/lib";

}  // namespace

frmSupervisor::frmSupervisor() : ui::Form("frmSupervisor") {}

frmSupervisor::~frmSupervisor() {
    // Reached only when the supervisor goes down some other way than the watchdog's end of
    // the process (for example the desktop session ending).
    if (!Ending) {
        ::openlog(ProductName, LOG_PID, LOG_USER);
        ::syslog(LOG_INFO, "End");
        ::closelog();
    }
}

// _exit writes out no stdio buffers and runs no exit handlers, so settings and streams are flushed
// by hand before it.
void frmSupervisor::DefaultEndProcess(int ExitCode) {
    plat::FlushSettings();
    std::fflush(nullptr);
    ::_exit(ExitCode);
}

void frmSupervisor::SaveSettingsAtEnd() {
    static bool Told = false;
    plat::FlushSettings();
    const auto Problem = plat::SettingsSaveProblem();
    // Told lasts as long as the process: a second End tries to save again but does not repeat the
    // message.
    if (!Problem || Told) return;
    Told = true;
    const std::string File = Problem->File.string();
    std::fprintf(stderr, "%s: settings could not be saved to %s: %s\n", ProductName, File.c_str(),
                 Problem->Reason.c_str());
    frmLog::AddLog("frmSupervisor.End: settings could not be saved to " + File + ": " + Problem->Reason);
    ui::MsgBox("The settings could not be saved to " + File + "\n" + Problem->Reason + "\n" +
                   "The file keeps the settings it held before; the changes of this session are lost.",
               ui::vbExclamation + ui::vbOKOnly, ProductName);
}

// Ending is set before anything else, so that the destructor writes no "End" line to the system
// log if EndProcess returns and the form is destroyed later.
void frmSupervisor::End(int ExitCode) {
    Ending = true;
    SaveSettingsAtEnd();
    if (EndProcess) EndProcess(ExitCode);
    else DefaultEndProcess(ExitCode);
}

void frmSupervisor::Form_Load() {
    SetCaption(ProductName);
    SetShowInTaskbar(false);
    SetControlBox(false);
    WatchdogTimer = std::make_unique<ui::Timer>(*this, "Timer1");
    WatchdogTimer->SetInterval(1000);
    // Off until Start has shown the main window. A tick during start-up, for instance while a
    // message box is open, would find no frmMain and end the program.
    WatchdogTimer->SetEnabled(false);
    WatchdogTimer->OnTimer = [this] { Timer1_Timer(); };
}

void frmSupervisor::Start(const std::vector<std::string>& Args) {
    CommandLine.clear();
    for (const auto& A : Args) {
        if (!CommandLine.empty()) CommandLine += ' ';
        CommandLine += A;
    }
    Load();  // hidden: the supervisor is never shown
    AppStatus = 4;
    frmMainIsLoaded = false;
    if (Initialise() < 0) return;  // the process has been ended (tests only get here)
    if (Hooks.ShowMainWindow) Hooks.ShowMainWindow();
    WatchdogTimer->SetInterval(1000);
    WatchdogTimer->SetEnabled(true);
}

int frmSupervisor::Initialise() {
    // Phase 1.
    InstanceLock = plat::SingleInstance::Acquire(ProductName);
    // A null lock means another copy is running. A lock that is not held means the check itself
    // failed, and Reason() tells why.
    if (!InstanceLock) {
        ui::MsgBox(std::string(ProductName) + " is already running", ui::vbOKOnly, ProductName);
        End(0);
        return -1;
    }
    if (!InstanceLock->Held()) {
        // Without the lock a second copy would share the settings unseen: the user decides,
        // and a reflex Enter quits.
        const std::string Prompt = "The check for another running copy of " + std::string(ProductName) +
                                   " cannot be made:\n" + InstanceLock->Reason() +
                                   "\nTwo copies at once would overwrite each other's settings.\n"
                                   "Go on without the single-instance check?";
        if (ui::MsgBox(Prompt, ui::vbYesNo + ui::vbExclamation + ui::vbDefaultButton2, ProductName) != ui::vbYes) {
            End(0);
            return -1;
        }
    }

    // A search for the word anywhere in the joined arguments, ignoring case, so "/TRACE" and
    // "--trace" both turn tracing on.
    if (Lower(CommandLine).find("trace") != std::string::npos) {
        TraceOn = true;
        frmLog::Instance().Show(false);
        ui::DoEvents();
    } else {
        TraceOn = false;
        frmLog::Instance().Load();
    }
    // From here on, notices of the settings layer go to the trace log, and changed settings wait
    // for a watchdog tick to write them once they are due.
    plat::SetSettingsNoticeHook([](const std::string& Text) { frmLog::AddLog("Settings: " + Text); });
    plat::SetSettingsWriteDelay(std::chrono::milliseconds(SettingsWriteDelayMs));

    RunningInIDE = DebugTools::InIDE();

    const std::filesystem::path ProgramFolder = plat::DataDir();
    std::error_code Ec;
    std::filesystem::current_path(ProgramFolder, Ec);  // a failure is skipped, as every later step
    // Reads the folder back instead of logging ProgramFolder, so the log shows the one really in
    // force when the change has failed.
    Log(" : Working Directory=" + std::filesystem::current_path(Ec).string());
    Log(" : app.Path=" + ProgramFolder.string());
    Log(" : app.EXEName=" + plat::ExecutableName());
    Log(" : app.Major=" + std::to_string(AppMajor));
    Log(" : app.Minor=" + std::to_string(AppMinor));
    Log(" : app.Revision=" + std::to_string(AppRevision));

    AppStatus = 1;

    // Phase 2: every step below is skipped when it fails; start-up goes on.
    frmSplash1::Instance().Show(false);
    // Gives the splash a chance to paint before the steps below keep this thread busy.
    ui::DoEvents();

    Log(" : Start");
    Log(" : Initialising Constants");
    PublicConstants::InitConstants();

    Log(" : Initialising Objects");
    if (Hooks.CreateReceiverObjects) Hooks.CreateReceiverObjects();

    CurrentIFOffset = PublicConstants::IFOffset;

    Log(" : Initialising Orvik.DLL : Orvik.INIT");
    Orvik::ProbeDspLibraries();
    Log(" : Orvik.DLL : Path=" + Orvik::OrvikDllPath);
    Log(" : Orvik.DLL : Ver=" + Orvik::OrvikDllVersion);

    const auto Blank = [](unsigned char C) { return C == ' '; };
    // all_of is also true for an empty string, so a version with no characters and one of spaces
    // alone both count as a library not found.
    const bool VersionEmpty = std::all_of(Orvik::OrvikDllVersion.begin(), Orvik::OrvikDllVersion.end(), Blank);
    if (VersionEmpty) {
        const std::string Prompt = std::string("FATAL ERROR - Unable to locate Orvik.DLL\n") +
                                   "Orvik.DLL should be located in " + plat::ProgramDir().string() + "\n" +
                                   "Or " + SystemLibraryFolder + "\n" + "Continue anyway ?";
        if (ui::MsgBox(Prompt, ui::vbYesNo, LogPrefix) == ui::vbNo) {
            End(1);
            return -1;
        }
    }
    // Asked independently of the question above, so going on without a library can lead to this
    // one too. With RequiredDspBuild at 330, build 329 asks and build 330 passes.
    if (Orvik::OrvikDllBuild < RequiredDspBuild) {
        const std::string Prompt = "FATAL ERROR - Incorrect Version of Orvik.DLL found at " + Orvik::OrvikDllPath +
                                   "\n" + "Version found is " + Orvik::OrvikDllVersion + "\n" +
                                   "Version must be 1.0.0." + std::to_string(RequiredDspBuild) + " or greater \n" +
                                   "Continue anyway ?";
        if (ui::MsgBox(Prompt, ui::vbYesNo, LogPrefix) == ui::vbNo) {
            End(1);
            return -1;
        }
    }

    Orvik::InitDspLibrary(30, 16, PublicConstants::BlockSize);

    Log(" : PublicVars.SDRColourSchemes.Defaults");
    PublicVars::SetDefaultColours();

    // On false, RegisterBandPlans has already told the user and called End.
    if (!RegisterBandPlans()) return -1;

    Log(":Initialising Digital Filter Objects");
    if (Hooks.CreateProcessingObjects) Hooks.CreateProcessingObjects();

    Log(":Initialising Tuning Step Array");
    BuildTuningStepArray();

    PathToDream.clear();
    DreamProgArgs.clear();

    if (Hooks.InitReceiverTables) Hooks.InitReceiverTables();

    Log(":End");
    frmSplash1::Instance().Unload();
    Log(" :Initialisation Completed");
    return 0;
}

bool frmSupervisor::RegisterBandPlans() {
    Log(":Initialising BandPlans");
    const std::filesystem::path Folder = plat::DataDir();
    std::vector<std::string> Files;
    std::error_code Ec;
    // The error-code forms keep an unreadable folder from throwing: the loop just ends, and the
    // files found so far are used. Names are collected before the hook sees one, because they must
    // be sorted first.
    for (std::filesystem::directory_iterator It(Folder, Ec), EndIt; !Ec && It != EndIt; It.increment(Ec)) {
        // Kept apart from Ec, so that an entry whose type cannot be read is skipped without ending
        // the scan.
        std::error_code TypeEc;
        if (!It->is_regular_file(TypeEc)) continue;
        const std::string FileName = It->path().filename().string();
        if (HasBandPlanExtension(FileName)) Files.push_back(FileName);
    }
    if (Files.empty()) {
        Log(":No BandPlans found in " + Folder.string());
        ui::MsgBox("No Bandplan (.bpl) files found - You must have at least 1 Bandplan \n"
                   "Please Re-Install Application or find a .BPL file",
                   ui::vbCritical + ui::vbOKOnly, std::string(ProductName) + " - No Bandplan found");
        End(1);
        return false;
    }
    // Name order, ignoring case: the folder's own order changes when a plan is saved, and a
    // stored plan index must keep naming the same plan across runs.
    std::stable_sort(Files.begin(), Files.end(), [](const std::string& A, const std::string& B) {
        const std::string La = Lower(A), Lb = Lower(B);
        // The exact comparison settles names that differ only in case: "A.bpl" comes before
        // "a.bpl" on every run, whichever the folder lists first.
        return La != Lb ? La < Lb : A < B;
    });
    for (const auto& FileName : Files) {
        Log(":Processing " + FileName);
        if (Hooks.RegisterBandPlan) Hooks.RegisterBandPlan((Folder / FileName).string(), FileName);
    }
    return true;
}

void frmSupervisor::Timer1_Timer() {
    plat::WriteDueSettings();
    for (ui::Form* F : ui::Forms()) {
        std::string Name = F->Name();
        std::transform(Name.begin(), Name.end(), Name.begin(),
                       [](unsigned char C) { return static_cast<char>(std::toupper(C)); });
        if (Name == "FRMMAIN") return;
    }
    // Stopped before the unloading, so that a form pumping events while it closes cannot start
    // this shutdown a second time.
    WatchdogTimer->SetEnabled(false);
    if (DreamCloseOnExit) modIsProcessRunning::CloseProcessWindows();
    // A local copy to walk, so that forms leaving the loaded list as they unload cannot disturb
    // the loop.
    const std::vector<ui::Form*> Loaded = ui::Forms();
    for (ui::Form* F : Loaded) {
        // This form owns the timer whose handler is running, so it is left out.
        if (F == this) continue;
        F->Unload();
    }
    End(0);
}
