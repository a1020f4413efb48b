#pragma once
// The Corvel plug-in's notice that "fqdata.dat" will not open. A tuning thread may not touch
// widgets and must not wait for the user (CloseHW joins it on the GUI thread), so it posts the
// notice to this object, which lives on the host's Qt thread and shows one box at a time,
// without waiting. Deleting the object drops a notice still queued and closes its box.
#include <QMessageBox>
#include <QObject>
#include <QPointer>

namespace corvel {

inline constexpr const char* DataFileMissingText = "Fehler beim \xC3\x96" "ffnen der FQ-Daten!";

class DataFileNotice final : public QObject {
public:
    DataFileNotice();
    ~DataFileNotice() override;
    // Any thread: shows the box on the object's thread unless one is open already.
    void Post();
    QMessageBox* Box() const { return Box_.data(); }

private:
    void Show();
    QPointer<QMessageBox> Box_;
};

}  // namespace corvel
