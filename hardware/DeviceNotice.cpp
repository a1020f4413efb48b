#include "hardware/DeviceNotice.h"

#include <QCoreApplication>
#include <QPointer>
#include <set>

#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "platform/ui/MsgBox.h"

namespace DeviceNotice {

namespace {

std::set<std::string>& Told() {
    static std::set<std::string> Devices;
    return Devices;
}

// Owns the boxes not shown yet: Reset drops them with it.
QPointer<QObject>& Poster() {
    static QPointer<QObject> Object;
    return Object;
}

// A device fails during the main window's load, whose pumps would show a box posted now over
// a window not yet finished: the box waits until the load is over.

// After the main window's load (which holds posted boxes back), from the event loop.
void ShowWhenLoaded(const std::string& Text, const std::string& Device) {
    QCoreApplication* App = QCoreApplication::instance();
    if (App == nullptr) return;
    if (Poster().isNull()) Poster() = new QObject(App);
    ui::PostMsgBox(Text, ui::vbExclamation + ui::vbOKOnly, {}, Poster().data(), [Device] {
        frmLog::AddLog("DeviceNotice: telling the user that " + Device + " cannot be used");
    });
}

}  // namespace

void TellUnusable(const std::string& Device, const std::string& Why, const std::string& Heading,
                  const std::string& Advice) {
    if (!Told().insert(Device).second) return;
    const std::string Text = (Heading.empty() ? std::string() : Heading + "\n") +
                             "The receiver cannot reach its tuning hardware: " + Device + " cannot be used (" + Why +
                             ").\nThe receiver does not follow the tuning until it can; sound, the display and "
                             "recording work as before. " +
                             (Advice.empty() ? std::string("Connect the device, or choose another model in Config.") : Advice);
    ShowWhenLoaded(Text, Device);
}

void Reset() {
    Told().clear();
    delete Poster().data();
}

}  // namespace DeviceNotice
