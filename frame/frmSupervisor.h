#pragma once
// The hidden start-up supervisor: runs the start-up sequence, shows the main window, and
// ends the process once the main window has gone (the watchdog).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/version/ProgramVersion.h"

class frmSupervisor : public ui::Form {
public:
    // Steps that create objects of the subsystems above the frame; app/ installs them.
    struct StartupHooks {
        std::function<void()> CreateReceiverObjects;       // tuning core, transports, oscillators
        std::function<void(const std::string& FullPath, const std::string& FileName)> RegisterBandPlan;
        std::function<void()> CreateProcessingObjects;     // filters, LMS, noise blanker, stopwatches
        std::function<void()> InitReceiverTables;          // receiver-model table and rig list
        std::function<void()> ShowMainWindow;              // returns once the main window's load is done
    };
    static inline StartupHooks Hooks;

    // Ends the process at once: settings and log are on disk first, no destructor runs.
    // Tests replace it to observe the end without losing their process.
    static inline std::function<void(int ExitCode)> EndProcess;
    static void DefaultEndProcess(int ExitCode);

    // The version information written into the executable holds the same values.
    static constexpr const char* ProductName = plat::ProgramProductName;
    // Settings changed while the program runs are collected and written together, at most
    // this often (the watchdog writes them), and at the end.
    static constexpr int SettingsWriteDelayMs = 2000;
    static constexpr int AppMajor = plat::ProgramVersionMajor, AppMinor = plat::ProgramVersionMinor,
                         AppRevision = plat::ProgramVersionRevision;
    static constexpr int32_t RequiredDspBuild = 330;

    frmSupervisor();
    ~frmSupervisor() override;

    // The supervisor's load: the program's entry. Args are the command-line words after the
    // program name.
    void Start(const std::vector<std::string>& Args);

    int Initialise();
    void Timer1_Timer();
    // Saves what is collected and ends the process (EndProcess): the watchdog's end, and the
    // end when the event loop stops for another reason.
    void End(int ExitCode);

    int32_t AppStatus = 0;
    bool frmMainIsLoaded = false;
    ui::Timer* Timer1() { return WatchdogTimer.get(); }

    // Set by EndProcess's caller paths: the process is ending through the watchdog or a
    // start-up failure, not through a shutdown of the session.
    bool Ending = false;

protected:
    void Form_Load() override;

private:
    bool RegisterBandPlans();
    // Writes the collected settings; when any change of the run could not be stored, says
    // so once (stderr, trace log and a message box naming the file and the reason).
    void SaveSettingsAtEnd();

    std::string CommandLine;
    std::unique_ptr<ui::Timer> WatchdogTimer;
};
