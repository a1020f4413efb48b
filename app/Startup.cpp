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
    using namespace ReceiverObjects;
    VFO = std::make_unique<clsVFO>();
    DDSSerialIF = std::make_unique<clsDDSSerialIF>();
    DDSParallelIF = std::make_unique<clsDDSParallelIF>();
    DDSNullIF = std::make_unique<clsDDSNullIF>();
    FTDIDRB30 = std::make_unique<clsFTDIDRB30>();
    FTDIUS232C = std::make_unique<clsFTDIUS232C>();
    FT232IF = std::make_unique<clsFT232IF>();
    FTDIUSB = std::make_unique<clsFTDIUSB>();
    AD9834 = std::make_unique<clsAD9834>();
    AD9835 = std::make_unique<clsAD9835>();
    AD9850 = std::make_unique<clsAD9850>();
    AD9851 = std::make_unique<clsAD9851>();
    AD9951 = std::make_unique<clsAD9951>();
    CY27EE16 = std::make_unique<clsCY27EE16>();
    CY27EE16Hooks::Trace = frmLog::AddLog;  // the clock generator's folder has no trace log of its own
    CY27EE16Oscillator = CY27EE16.get();  // the set-up reaches it through hardware/
    SoftDDS = std::make_unique<clsSoftDDS>();
    Hamlib = std::make_unique<clsHamlib>();
    EXTIODDS = std::make_unique<clsEXTIODDS>();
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
