/*
 * Looks up the class for a stored number, asks the platform to set it and compares what was
 * granted with what was requested.
 */
#include "mainwindow/PowerPriority.h"

#include "frame/core/Convert.h"
#include "frame/frmLog.h"
#include "platform/process/Priority.h"

namespace PowerPriority {

bool Apply(int32_t StoredClass) {
    plat::PriorityClass Class = plat::PriorityClass::Normal;
    // Normal is assigned again so nothing a failed lookup left in Class is used.
    if (!plat::PriorityClassFromValue(StoredClass, Class)) Class = plat::PriorityClass::Normal;
    const plat::PriorityResult R = plat::SetPriorityClass(Class, false);
    if (R.Ok && !R.Limited) return true;
    frmLog::AddLog("optPwr_click : priority class " + Str(StoredClass) + " asks for nice " + Str(R.RequestedNice) +
                   ", running at " + Str(R.AppliedNice));
    return false;
}

}  // namespace PowerPriority
