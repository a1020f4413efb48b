/*
 * Runs pending Qt handlers before returning, so a caller's state may change meanwhile.
 */
#include "platform/ui/Pump.h"

#include <QCoreApplication>

namespace ui {

void DoEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace ui
