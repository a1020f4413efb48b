// The recording ExtIO plug-in the host's tests drive. It has no hardware: every call is
// appended, name and arguments, as one line to the file named by ORVIK_EXTIO_TEST_LOG, so the
// record survives the library being unloaded and loaded again. ORVIK_EXTIO_TEST_OPTIONS holds
// comma-separated switches, read at every call:
//   InitFails  InitHW writes its texts and type but returns false
//   LongTexts  InitHW fills all 257 bytes of both buffers, with no terminating zero
//   Cwd        every line ends with " in " and the current directory
//   Grid=N     SetHWLO puts the LO on the next multiple of N Hz above the one asked for, as a
//              radio with a coarse synthesiser does; GetHWLO reports it
// Built with EXTIO_TEST_MINIMAL it leaves out the entry points not every plug-in has
// (TuneChanged, ModeChanged, GetTune, GetFilters, GetMode).
//
// ExtIOTestMoveLO moves the LO as the plug-in's own window would and tells the host through the
// callback it registered (status 101), if any.
//
// ExtIOTestSetHook registers a routine that each entry point calls after recording itself,
// while the call is still in progress: the tests run host code there, as the host's message
// pump would during a plug-in's dialog.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plugins/extio/ExtIO.h"

using ExtIOTestHook = void (*)(const char* Export, void* Context);
EXTIO_EXPORT void ExtIOTestSetHook(ExtIOTestHook Hook, void* Context);
EXTIO_EXPORT void ExtIOTestMoveLO(int32_t LOFreq);

namespace {

ExtIOTestHook Hook = nullptr;
void* HookContext = nullptr;
int32_t LastLO = 0;
ExtIOCallback HostCallback = nullptr;
#ifndef EXTIO_TEST_MINIMAL
int32_t LastTune = 0;
#endif

bool HasOption(const char* Option) {
    const char* Options = std::getenv("ORVIK_EXTIO_TEST_OPTIONS");
    if (!Options) return false;
    const std::string List = std::string(",") + Options + ",";
    return List.find(std::string(",") + Option + ",") != std::string::npos;
}

// The number after "Name=" in the options, 0 when absent.
long OptionValue(const char* Name) {
    const char* Options = std::getenv("ORVIK_EXTIO_TEST_OPTIONS");
    if (!Options) return 0;
    const std::string List = std::string(",") + Options;
    const size_t At = List.find(std::string(",") + Name + "=");
    if (At == std::string::npos) return 0;
    return std::strtol(List.c_str() + At + std::strlen(Name) + 2, nullptr, 10);
}

void Record(const std::string& Line) {
    const char* LogFile = std::getenv("ORVIK_EXTIO_TEST_LOG");
    if (!LogFile || !*LogFile) return;
    std::string Text = Line;
    if (HasOption("Cwd")) {
        char Cwd[4096];
        Text += " in ";
        Text += getcwd(Cwd, sizeof Cwd) ? Cwd : "?";
    }
    Text += '\n';
    if (std::FILE* F = std::fopen(LogFile, "a")) {
        std::fwrite(Text.data(), 1, Text.size(), F);
        std::fclose(F);
    }
}

void Called(const char* Export, const std::string& Arguments = {}) {
    Record(Arguments.empty() ? std::string(Export) : std::string(Export) + " " + Arguments);
    if (Hook) Hook(Export, HookContext);
}

int ZeroBytes(const char* Buffer) {
    int Count = 0;
    for (int i = 0; i < EXTIO_TEXT_BUFFER_SIZE; ++i) Count += Buffer[i] == 0;
    return Count;
}

void PutText(char* Buffer, const char* Text, char Filler) {
    if (HasOption("LongTexts")) std::memset(Buffer, Filler, EXTIO_TEXT_BUFFER_SIZE);
    else std::snprintf(Buffer, EXTIO_TEXT_BUFFER_SIZE, "%s", Text);
}

// Written at unload, so the tests see when the library really goes.
__attribute__((destructor)) void Unloaded() { Record("Unload"); }

}  // namespace

void ExtIOTestSetHook(ExtIOTestHook NewHook, void* Context) {
    Hook = NewHook;
    HookContext = Context;
}

bool InitHW(char* Name, char* Model, int32_t* Type) {
    // How many of the 257 bytes of each buffer were zero on arrival.
    const std::string Zeros = std::to_string(ZeroBytes(Name)) + " " + std::to_string(ZeroBytes(Model));
    PutText(Name, "Orvik Test", 'N');
    PutText(Model, "Recorder", 'M');
    *Type = EXTIO_HWTYPE_SOUNDCARD;
    Called("InitHW", Zeros);
    return !HasOption("InitFails");
}

bool OpenHW() { Called("OpenHW"); return true; }
int32_t StartHW(int32_t LOFreq) { Called("StartHW", std::to_string(LOFreq)); return 0; }
void StopHW() { Called("StopHW"); }
void CloseHW() { Called("CloseHW"); }

void ExtIOTestMoveLO(int32_t LOFreq) {
    LastLO = LOFreq;
    Record("MoveLO " + std::to_string(LOFreq));
    if (HostCallback) HostCallback(-1, EXTIO_STATUS_LO_CHANGED, 0.0F, nullptr);
}

int32_t SetHWLO(int32_t LOFreq) {
    const long Grid = OptionValue("Grid");
    LastLO = Grid > 0 ? static_cast<int32_t>((LOFreq / Grid + 1) * Grid) : LOFreq;
    Called("SetHWLO", std::to_string(LOFreq));
    return LOFreq < 0 ? 1 : 0;
}

int32_t GetHWLO() { Called("GetHWLO"); return LastLO; }
int32_t GetHWSR() { Called("GetHWSR"); return 48000; }
int32_t GetStatus() { Called("GetStatus"); return 0; }
void SetCallback(ExtIOCallback Callback) {
    HostCallback = Callback;
    Called("SetCallback", Callback ? "set" : "null");
}
void ShowGUI() { Called("ShowGUI"); }
void HideGUI() { Called("HideGUI"); }

void IFLimitsChanged(int32_t Low, int32_t High) {
    Called("IFLimitsChanged", std::to_string(Low) + " " + std::to_string(High));
}

void RawDataReady(int32_t SampleRate, int32_t* Left, int32_t* Right, int32_t NumSamples) {
    Called("RawDataReady", std::to_string(SampleRate) + " " + std::to_string(Left ? Left[0] : 0) + " " +
                               std::to_string(Right ? Right[0] : 0) + " " + std::to_string(NumSamples));
}

#ifndef EXTIO_TEST_MINIMAL
void TuneChanged(int32_t Freq) {
    LastTune = Freq;
    Called("TuneChanged", std::to_string(Freq));
}

void ModeChanged(char Mode) { Called("ModeChanged", std::to_string(static_cast<unsigned char>(Mode))); }
int32_t GetTune() { Called("GetTune"); return LastTune; }

void GetFilters(int32_t* LoCut, int32_t* HiCut, int32_t* Pitch) {
    Called("GetFilters");
    *LoCut = 300;
    *HiCut = 2700;
    *Pitch = 700;
}

char GetMode() { Called("GetMode"); return 'U'; }
#endif
