/*
 * Stores callables in FFTMessageHook and in the supervisor's static hooks, and creates no object
 * itself. The program's main calls it before Supervisor.Start, and each stored step does its work
 * only when its hook is called.
 */
#include "app/Startup.h"

#include "controls/modBandPlan.h"
#include "cy27ee16/clsCY27EE16.h"
#include "dsp/clsFFT.h"
#include "frame/ProcessingObjects.h"
#include "frame/frmLog.h"
#include "frame/frmSupervisor.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/modRigList.h"
#include "mainwindow/frmMain.h"
#include "platform/ui/MsgBox.h"

namespace {

void CreateReceiverObjects() {
    ReceiverObjects::Create([] {
        // The global smart pointer keeps ownership. The raw pointer returned below dangles once
        // that global is reset or assigned again.
        CY27EE16 = std::make_unique<clsCY27EE16>();
        CY27EE16Hooks::Trace = frmLog::AddLog;  // the clock generator's folder has no trace log of its own
        return CY27EE16.get();                  // the set-up reaches it through hardware/
    });
}

}  // namespace

void InstallStartupHooks() {
    FFTMessageHook = [](const std::string& Text) { ui::MsgBox(Text, ui::vbOKOnly); };
    auto& Hooks = frmSupervisor::Hooks;
    Hooks.CreateReceiverObjects = CreateReceiverObjects;
    Hooks.RegisterBandPlan = modBandPlan::RegisterBandPlan;
    Hooks.CreateProcessingObjects = ProcessingObjects::CreateProcessingObjects;
    Hooks.InitReceiverTables = [] {
        RXDefinitions::Initialise();
        modRigList::InitRigList();
    };
    Hooks.ShowMainWindow = [] { frmMain::Instance().Show(false); };
}
