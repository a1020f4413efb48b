// The Corvel plug-in's exports. The tuning thread's notice goes to an object on the host's Qt
// thread where there is one, else to stderr.
#include <cstdio>
#include <memory>

#include "plugins/corvel/Corvel.h"
#include "plugins/corvel/DataFileNotice.h"
#include "plugins/extio/ExtIO.h"
#include "plugins/extio/PluginSupport.h"

namespace {

// Host thread only; the tuning thread reads it while it runs, and it changes only when no
// thread runs.
std::unique_ptr<corvel::DataFileNotice> Notice;

void NotProgrammed(const std::string& Text) {
    if (Notice) Notice->Post(Text);
    else std::fprintf(stderr, "%s\n", Text.c_str());
}

// Destroyed at unload: a library unloaded without CloseHW still ends its thread.
struct Plugin {
    corvel::CorvelTuner Tuner{&NotProgrammed};
    ~Plugin() {
        Tuner.CloseHW();
        if (extio::GuiThread()) Notice.reset();
        else (void)Notice.release();  // another thread's object: left to its owner's exit
    }
};

Plugin& The() {
    static Plugin Instance;
    return Instance;
}

}  // namespace

bool InitHW(char* Name, char* Model, int32_t* Type) {
    The().Tuner.InitHW();
    if (Name) std::snprintf(Name, EXTIO_TEXT_BUFFER_SIZE, "%s", "ZQXB Corvel");
    if (Model) std::snprintf(Model, EXTIO_TEXT_BUFFER_SIZE, "%s", "Model 2008 V1");
    if (Type) *Type = EXTIO_HWTYPE_SOUNDCARD;
    return true;
}

bool OpenHW() { return true; }
int32_t StartHW(int32_t) { return 0; }
void StopHW() {}

void CloseHW() {
    The().Tuner.CloseHW();
    if (extio::GuiThread()) Notice.reset();
}

int32_t SetHWLO(int32_t LOFreq) {
    // No thread runs while the notice object is made (a running one may read the pointer).
    if (!Notice && extio::GuiThread() && !The().Tuner.TuningActive()) Notice = std::make_unique<corvel::DataFileNotice>();
    return The().Tuner.SetHWLO(LOFreq);
}

int32_t GetHWLO() { return The().Tuner.GetHWLO(); }
int32_t GetHWSR() { return 0; }
int32_t GetStatus() { return 0; }
void SetCallback(ExtIOCallback) {}
void ShowGUI() {}
void HideGUI() {}
void IFLimitsChanged(int32_t, int32_t) {}
void TuneChanged(int32_t) {}
void RawDataReady(int32_t, int32_t*, int32_t*, int32_t) {}
