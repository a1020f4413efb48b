/*
 * Moves a notice from any thread to the object's own: Post queues a copy of the text, and Show
 * puts it in the open box or a new one.
 */
#include "plugins/corvel/DataFileNotice.h"

#include <QMessageBox>

namespace corvel {

DataFileNotice::DataFileNotice() = default;

DataFileNotice::~DataFileNotice() { delete Box_.data(); }

void DataFileNotice::Post(const std::string& Text) {
    QMetaObject::invokeMethod(this, [this, T = QString::fromStdString(Text)] { Show(T); }, Qt::QueuedConnection);
}

void DataFileNotice::Show(const QString& Text) {
    if (Box_) {
        Box_->setText(Text);
        return;
    }
    Box_ = new QMessageBox(QMessageBox::NoIcon, QString(), Text, QMessageBox::Ok);
    // Closing deletes the box, which clears the QPointer, so the next notice makes a new one.
    Box_->setAttribute(Qt::WA_DeleteOnClose);
    Box_->setModal(false);
    Box_->show();
}

}  // namespace corvel
