#include "plugins/corvel/DataFileNotice.h"

#include <QMessageBox>

namespace corvel {

DataFileNotice::DataFileNotice() = default;

DataFileNotice::~DataFileNotice() { delete Box_.data(); }

void DataFileNotice::Post() { QMetaObject::invokeMethod(this, [this] { Show(); }, Qt::QueuedConnection); }

void DataFileNotice::Show() {
    if (Box_) return;
    Box_ = new QMessageBox(QMessageBox::NoIcon, QString(), QString::fromUtf8(DataFileMissingText), QMessageBox::Ok);
    Box_->setAttribute(Qt::WA_DeleteOnClose);
    Box_->setModal(false);
    Box_->show();
}

}  // namespace corvel
