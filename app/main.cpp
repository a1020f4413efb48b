// OrvikSDR: starts through the hidden supervisor, which shows the main window and ends the
// process once the main window has gone.
#include <QApplication>
#include <clocale>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Startup.h"
#include "frame/frmSupervisor.h"
#include "mainwindow/frmMain.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Style.h"

namespace {

int SignalPipe[2] = {-1, -1};

void OnTerminationSignal(int Signal) {
    const char Byte = static_cast<char>(Signal);
    [[maybe_unused]] const ssize_t N = ::write(SignalPipe[1], &Byte, 1);
}

bool MainWindowReady = false;
bool CloseRequested = false;
frmSupervisor* TheSupervisor = nullptr;

// A termination request closes the main window as its "&Close" does, so settings are saved
// and devices released; the watchdog then ends the process.
void CloseMainWindow() {
    if (!MainWindowReady) {
        CloseRequested = true;  // acted on once the main window's load has finished
        return;
    }
    // The handler that asked a closed box has not yet seen its answer; the window goes once
    // that handler has returned.
    if (ui::OpenModalDialogs() > 0) {
        QTimer::singleShot(10, CloseMainWindow);
        return;
    }
    frmMain& Main = frmMain::Instance();
    if (Main.IsLoaded()) Main.Unload();
    // The watchdog looks at once instead of at its next tick: the session that sent the
    // signal may not wait long before it kills the process.
    if (TheSupervisor != nullptr) QTimer::singleShot(0, [] { TheSupervisor->Timer1_Timer(); });
}

void OnTerminationRequest() {
    // Nobody may be there to answer a box (a logout, a service stop): every box is closed
    // with its cancel or default answer, so the close goes on and the settings are saved.
    ui::CloseMessageBoxesForExit();
    QTimer::singleShot(0, CloseMainWindow);
}

void InstallSignalHandlers(QApplication& App) {
    // A write to a closed pipe or socket (a rig daemon that went away) fails with EPIPE instead.
    ::signal(SIGPIPE, SIG_IGN);
    // A write past a file-size limit fails with EFBIG instead, and takes the paths of a full
    // disk: the recording is finalised and the settings and band plans are saved or reported.
    ::signal(SIGXFSZ, SIG_IGN);
    if (::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction Action {};
    Action.sa_handler = OnTerminationSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    // A closed terminal (SIGHUP) ends the program as a termination request does.
    for (const int Signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(Signal, &Action, nullptr);
    auto* Notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &App);
    QObject::connect(Notifier, &QSocketNotifier::activated, [] {
        char Buffer[16];
        while (::read(SignalPipe[0], Buffer, sizeof Buffer) > 0) {
        }
        OnTerminationRequest();
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    // The application object takes the user's locale for everything; numbers (settings, typed
    // values, the rig library's protocol) are read and written with a point whatever it is.
    // Set once, before the program starts any thread of its own: setlocale is not safe beside
    // threads that use the locale. (The application object may already run Qt's event thread
    // for the display, which reads and writes no numbers.)
    std::setlocale(LC_NUMERIC, "C");
    App.setApplicationName("OrvikSDR");
    ui::InstallStyle();
    App.setQuitOnLastWindowClosed(false);  // the watchdog ends the process
    InstallSignalHandlers(App);
    InstallStartupHooks();

    std::vector<std::string> Args;
    for (int I = 1; I < argc; ++I) Args.emplace_back(argv[I]);

    static frmSupervisor Supervisor;
    TheSupervisor = &Supervisor;
    Supervisor.Start(Args);
    MainWindowReady = true;
    if (CloseRequested) CloseMainWindow();
    // The event loop ends only when something outside quits it: end as the watchdog does, so
    // no static object's destructor runs after the application is gone.
    const int Code = App.exec();
    Supervisor.End(Code);
    return Code;
}
