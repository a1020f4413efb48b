// ExtIO_TZ4's exports. No exception may reach the host: each entry point catches everything
// and answers as if nothing had happened.
#include "plugins/extio/ExtIO.h"
#include "plugins/tz4/ExtIO_TZ4.h"
#include "plugins/tz4/TZ4Plugin.h"

namespace {

template <typename Result, typename Work>
Result Guarded(Result Fallback, Work&& Run) noexcept {
    try {
        return Run(tz4::App());
    } catch (...) {
        return Fallback;
    }
}

}  // namespace

bool InitHW(char* Name, char* Model, int32_t* Type) {
    // A host that keeps the library loaded after CloseHW and starts it again gets a fresh
    // plug-in, as it would from a new load.
    return Guarded(false, [&](CExtIOTZ4App& A) {
        if (!A.Closed()) return A.InitHW(Name, Model, Type);
        tz4::ReloadApp();
        return tz4::App().InitHW(Name, Model, Type);
    });
}
bool OpenHW() { return Guarded(false, [](CExtIOTZ4App& A) { return A.OpenHW(); }); }
int32_t StartHW(int32_t LOFreq) { return Guarded(0, [&](CExtIOTZ4App& A) { return A.StartHW(LOFreq); }); }
void StopHW() {}
void CloseHW() {
    Guarded(0, [](CExtIOTZ4App& A) {
        A.CloseHW();
        return 0;
    });
}
int32_t SetHWLO(int32_t LOFreq) { return Guarded(0, [&](CExtIOTZ4App& A) { return A.SetHWLO(LOFreq); }); }
int32_t GetHWLO() { return Guarded(0, [](CExtIOTZ4App& A) { return A.GetHWLO(); }); }
int32_t GetHWSR() { return Guarded(0, [](CExtIOTZ4App& A) { return A.GetHWSR(); }); }
int32_t GetStatus() { return 0; }
int32_t GetTune() { return 0; }
void SetCallback(ExtIOCallback Callback) {
    Guarded(0, [&](CExtIOTZ4App& A) {
        A.SetCallback(Callback);
        return 0;
    });
}
void ShowGUI() {
    Guarded(0, [](CExtIOTZ4App& A) {
        A.ShowGUI();
        return 0;
    });
}
void HideGUI() {
    Guarded(0, [](CExtIOTZ4App& A) {
        A.HideGUI();
        return 0;
    });
}
void IFLimitsChanged(int32_t, int32_t) {}
void TuneChanged(int32_t) {}
void GetFilters(int32_t*, int32_t*, int32_t*) {}
char GetMode() { return 'U'; }
void RawDataReady(int32_t, int32_t*, int32_t*, int32_t) {}

int32_t CallDlg() { return Guarded(0, [](CExtIOTZ4App& A) { return A.CallDlg(); }); }
bool GetDeviceList() { return Guarded(false, [](CExtIOTZ4App& A) { return A.GetDeviceList(); }); }
bool SelectDevice() { return Guarded(false, [](CExtIOTZ4App& A) { return A.SelectDevice(); }); }
int32_t OpenHWStandalone() { return Guarded(0, [](CExtIOTZ4App& A) { return A.OpenHWStandalone(); }); }
TZ4_iobuf* GetIobufPtr(TZ4_iobuf* Record) { return Record; }
