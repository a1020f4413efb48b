#include "hardware/DeviceNotice.h"

#include <QCoreApplication>
#include <QTimer>
#include <set>

#include "platform/ui/MsgBox.h"

namespace DeviceNotice {

namespace {

std::set<std::string>& Told() {
    static std::set<std::string> Devices;
    return Devices;
}

}  // namespace

void TellUnusable(const std::string& Device, const std::string& Why) {
    if (!Told().insert(Device).second) return;
    const std::string Text = "The receiver cannot reach its tuning hardware: " + Device + " cannot be used (" + Why +
                             ").\nThe receiver does not follow the tuning until it can; sound, the display and "
                             "recording work as before. Connect the device, or choose another model in Config.";
    if (QCoreApplication* App = QCoreApplication::instance())
        QTimer::singleShot(0, App, [Text] { ui::MsgBox(Text, ui::vbExclamation + ui::vbOKOnly); });
}

void Reset() { Told().clear(); }

}  // namespace DeviceNotice
