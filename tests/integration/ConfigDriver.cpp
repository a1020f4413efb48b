// The program itself with a hand on the configuration window: once the main window has loaded
// it opens the configuration window with "Config", types ORVIK_DRIVER_IF into the IF frequency
// box key by key, presses "OK" and ends the program with the power switch's "&Close".
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "config/frmConfig.h"
#include "frame/core/SharedVars.h"
#include "mainwindow/MainControls.h"
#include "mainwindow/frmMain.h"
#include "platform/ui/Controls.h"

// A 20 ms timer polls a small state machine from the program's own event loop. Stage records how
// far the run has come and Since times its two pauses; a tick whose condition is not yet met
// changes nothing and the next one tries again.
int OrvikSDRMain(int argc, char** argv);

namespace {

constexpr int PowerClose = 2;
constexpr qint64 SettleMs = 800;

int Stage = 0;
QElapsedTimer Since;

// Only the key code falls back to space: Type still sends the real character as the event's text.
Qt::Key KeyOf(char C) {
    if (C >= '0' && C <= '9') return static_cast<Qt::Key>(Qt::Key_0 + (C - '0'));
    if (C >= 'a' && C <= 'z') return static_cast<Qt::Key>(Qt::Key_A + (C - 'a'));
    if (C == '.') return Qt::Key_Period;
    if (C == ',') return Qt::Key_Comma;
    if (C == '-') return Qt::Key_Minus;
    if (C == '+') return Qt::Key_Plus;
    return Qt::Key_Space;
}

void Type(QWidget* Into, const std::string& Text) {
    for (const char C : Text) {
        QKeyEvent Press(QEvent::KeyPress, KeyOf(C), Qt::NoModifier, QString(QChar(C)));
        QCoreApplication::sendEvent(Into, &Press);
        QKeyEvent Release(QEvent::KeyRelease, KeyOf(C), Qt::NoModifier, QString(QChar(C)));
        QCoreApplication::sendEvent(Into, &Release);
    }
}

void Step() {
    frmMain& Main = frmMain::Instance();
    if (!Main.IsLoaded() || FormLoading || !Main.Controls()) return;
    frmConfig& Config = frmConfig::Instance();
    if (Stage == 0) {
        Since.start();
        Stage = 1;
    } else if (Stage == 1 && Since.elapsed() >= SettleMs) {
        // Stage moves on before the click, so a Step entered during that call could not click
        // again.
        Stage = 2;
        Main.Controls()->cmdConfig.OnClick();
    } else if (Stage == 2 && Config.IsLoaded()) {
        Stage = 3;
        if (auto* Box = qobject_cast<QLineEdit*>(Config.txtIFFrequency.Widget())) {
            Box->setFocus();
            // With everything selected, the first typed character replaces the old frequency; an
            // unset variable types nothing and leaves it.
            Box->selectAll();
            const char* Text = std::getenv("ORVIK_DRIVER_IF");
            Type(Box, Text ? Text : "");
        }
        Config.cmdOK_Click();
        Since.start();
    } else if (Stage == 3 && Since.elapsed() >= SettleMs) {
        // No branch matches 4, so later ticks do nothing.
        Stage = 4;
        if (ui::OptionButtonArray* Power = Main.optPwr()) Power->Item(PowerClose).SetValue(true);
    }
}

void StartDriver() {
    auto* T = new QTimer(QCoreApplication::instance());
    QObject::connect(T, &QTimer::timeout, Step);
    T->start(20);
}

}  // namespace

// Qt calls this while constructing the application object, so StartDriver already has an instance
// to own its timer.
Q_COREAPP_STARTUP_FUNCTION(StartDriver)

int main(int argc, char** argv) { return OrvikSDRMain(argc, argv); }
