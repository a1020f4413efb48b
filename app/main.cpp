// OrvikSDR: starts through the hidden supervisor, which shows the main window and ends the
// process once the main window has gone.
#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Startup.h"
#include "frame/frmSupervisor.h"
#include "mainwindow/frmMain.h"

namespace {

int SignalPipe[2] = {-1, -1};

void OnTerminationSignal(int Signal) {
    const char Byte = static_cast<char>(Signal);
    [[maybe_unused]] const ssize_t N = ::write(SignalPipe[1], &Byte, 1);
}

bool MainWindowReady = false;
bool CloseRequested = false;

// A termination request closes the main window as its "&Close" does, so settings are saved
// and devices released; the watchdog then ends the process.
void CloseMainWindow() {
    if (!MainWindowReady) {
        CloseRequested = true;  // acted on once the main window's load has finished
        return;
    }
    frmMain& Main = frmMain::Instance();
    if (Main.IsLoaded()) Main.Unload();
}

void InstallSignalHandlers(QApplication& App) {
    if (::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction Action {};
    Action.sa_handler = OnTerminationSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &Action, nullptr);
    ::sigaction(SIGINT, &Action, nullptr);
    auto* Notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &App);
    QObject::connect(Notifier, &QSocketNotifier::activated, [] {
        char Buffer[16];
        while (::read(SignalPipe[0], Buffer, sizeof Buffer) > 0) {
        }
        CloseMainWindow();
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    App.setApplicationName("OrvikSDR");
    App.setQuitOnLastWindowClosed(false);  // the watchdog ends the process
    InstallSignalHandlers(App);
    InstallStartupHooks();

    std::vector<std::string> Args;
    for (int I = 1; I < argc; ++I) Args.emplace_back(argv[I]);

    static frmSupervisor Supervisor;
    Supervisor.Start(Args);
    MainWindowReady = true;
    if (CloseRequested) CloseMainWindow();
    return App.exec();
}
