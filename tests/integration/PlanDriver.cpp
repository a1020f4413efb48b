// The program itself with a hand on the presets panel: once the main window has loaded and its
// sub-band timer has run a few times, it presses the sub-band button ORVIK_DRIVER_SUBBAND (when
// set), lets the timer run again and then ends the program with the power switch's "&Close".
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "controls/PresetsPanel.h"
#include "frame/core/SharedVars.h"
#include "mainwindow/frmMain.h"
#include "platform/ui/Controls.h"

int OrvikSDRMain(int argc, char** argv);

namespace {

constexpr int PowerClose = 2;
// The sub-band timer ticks every 300 ms: several ticks before and after the press.
constexpr qint64 SettleMs = 1500;

int Stage = 0;
QElapsedTimer Since;

void Step() {
    frmMain& Main = frmMain::Instance();
    if (!Main.IsLoaded() || FormLoading) return;
    if (Stage == 0) {
        Since.start();
        Stage = 1;
    } else if (Stage == 1 && Since.elapsed() >= SettleMs) {
        if (const char* N = std::getenv("ORVIK_DRIVER_SUBBAND")) PresetsPanel::optSubBand_MouseDown(std::atoi(N), 1, 0);
        Since.start();
        Stage = 2;
    } else if (Stage == 2 && Since.elapsed() >= SettleMs) {
        Stage = 3;
        if (ui::OptionButtonArray* Power = Main.optPwr()) Power->Item(PowerClose).SetValue(true);
    }
}

void StartDriver() {
    auto* T = new QTimer(QCoreApplication::instance());
    QObject::connect(T, &QTimer::timeout, Step);
    T->start(20);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriver)

int main(int argc, char** argv) { return OrvikSDRMain(argc, argv); }
