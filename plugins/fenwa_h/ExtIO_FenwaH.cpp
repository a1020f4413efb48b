// The FenwaH plug-in's exports: the edition chosen at build time, windows through the host's
// Qt application where there is one, prompts through the plug-in support routines.
#include "platform/ftdi/Ftdi.h"
#include "plugins/extio/ExtIO.h"
#include "plugins/extio/PluginSupport.h"
#include "plugins/fenwa_h/ControlPanelWindow.h"
#include "plugins/fenwa_h/FenwaPlugin.h"

namespace {

fenwah::FenwaPlugin::Ui Windows() {
    fenwah::FenwaPlugin::Ui Ui;
    Ui.MakeView = [](fenwah::TGuiControlPanel& Panel) -> std::unique_ptr<fenwah::PanelView> {
        if (!extio::GuiThread()) return nullptr;
        return fenwah::MakeControlPanelWindow(Panel);
    };
    Ui.ErrorBox = [](const std::string& Text, const std::string& Caption) {
        extio::Prompt({Caption, Text, extio::PromptButtons::Ok, extio::PromptIcon::Critical, extio::PromptAnswer::Ok});
    };
    return Ui;
}

// Made before the plug-in and destroyed after it: the adapter layer's driver goes with the
// library instead of staying behind, unreachable, once the library is unloaded.
struct DriverRelease {
    ~DriverRelease() { plat::SetFtdiDriver(nullptr); }
} ReleaseDriverAtUnload;

// Made at the first call, destroyed at unload: a library unloaded without CloseHW still
// closes its adapter and its window.
fenwah::FenwaPlugin& Plugin() {
#ifdef FENWAH_SECOND_EDITION
    static fenwah::FenwaPlugin Instance(fenwah::SecondEdition, Windows());
#else
    static fenwah::FenwaPlugin Instance(fenwah::MainEdition, Windows());
#endif
    return Instance;
}

}  // namespace

bool InitHW(char* Name, char* Model, int32_t* Type) { return Plugin().InitHW(Name, Model, Type); }
bool OpenHW() { return Plugin().OpenHW(); }
int32_t StartHW(int32_t LOFreq) { return Plugin().StartHW(LOFreq); }
void StopHW() {}
void CloseHW() { Plugin().CloseHW(); }
int32_t SetHWLO(int32_t LOFreq) { return Plugin().SetHWLO(LOFreq); }
int32_t GetHWLO() { return Plugin().GetHWLO(); }
int32_t GetHWSR() { return 0; }
int32_t GetStatus() { return 0; }
void SetCallback(ExtIOCallback Callback) { Plugin().SetCallback(Callback); }
void ShowGUI() { Plugin().ShowGUI(); }
void HideGUI() { Plugin().HideGUI(); }
void IFLimitsChanged(int32_t, int32_t) {}
void RawDataReady(int32_t, int32_t*, int32_t*, int32_t) {}
