#pragma once
// The Corvel plug-in's notice that a run left the tuner unset (its files missing or wrong). A
// tuning thread may not touch widgets and must not wait for the user (CloseHW joins it on the
// GUI thread), so it posts the notice to this object, which lives on the host's Qt thread and
// shows one box at a time, without waiting; a notice arriving while the box is open puts its
// text in that box. Deleting the object drops a notice still queued and closes its box.
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <string>

#include "plugins/corvel/Corvel.h"

namespace corvel {

class DataFileNotice final : public QObject {
public:
    DataFileNotice();
    ~DataFileNotice() override;
    // Any thread: shows the box on the object's thread unless one is open already.
    void Post(const std::string& Text);
    QMessageBox* Box() const { return Box_.data(); }

private:
    void Show(const QString& Text);
    QPointer<QMessageBox> Box_;
};

}  // namespace corvel
