// A stand-in for the PMSDR receiver's plug-in library, for the forwarding plug-in's tests.
// Every call is recorded with its arguments and the calling thread (thread-safe); InitHW's
// texts, type and result are scripted; a gate can hold SetHWLO until released. The tests load
// this same file, so they share its state with the forwarding plug-in.
// Built with STANDIN_WITHOUT_SETHWLO it lacks SetHWLO, a library missing one function.
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "plugins/extio/ExtIO.h"

EXTIO_EXPORT void StandInScriptInit(const char* Name, const char* Model, int32_t Type, bool Result);
EXTIO_EXPORT void StandInHoldSetHWLO(bool Hold);
EXTIO_EXPORT bool StandInWaitHeld(int TimeoutMs);
EXTIO_EXPORT int StandInRecord(char* Buffer, int Size);
EXTIO_EXPORT void StandInReset();
// Runs inside InitHW, as a host's handlers run inside the real library's dialogs.
EXTIO_EXPORT void StandInSetInitHook(void (*Hook)());

namespace {

std::mutex Lock;
std::condition_variable Changed;
std::string Record;
std::string InitName = "PMSDR", InitModel = "PMSDR V2.1";
int32_t InitType = 4;
bool InitResult = true;
bool Hold = false;
bool Held = false;
void (*InitHook)() = nullptr;

void Log(const std::string& Line) {
    std::lock_guard Guard(Lock);
    Record += std::to_string(static_cast<long>(syscall(SYS_gettid))) + " " + Line + "\n";
}

}  // namespace

void StandInScriptInit(const char* Name, const char* Model, int32_t Type, bool Result) {
    std::lock_guard Guard(Lock);
    InitName = Name;
    InitModel = Model;
    InitType = Type;
    InitResult = Result;
}

void StandInHoldSetHWLO(bool NewHold) {
    std::lock_guard Guard(Lock);
    Hold = NewHold;
    Changed.notify_all();
}

bool StandInWaitHeld(int TimeoutMs) {
    std::unique_lock Guard(Lock);
    return Changed.wait_for(Guard, std::chrono::milliseconds(TimeoutMs), [] { return Held; });
}

int StandInRecord(char* Buffer, int Size) {
    std::lock_guard Guard(Lock);
    if (Buffer && Size > 0) std::snprintf(Buffer, static_cast<size_t>(Size), "%s", Record.c_str());
    return static_cast<int>(Record.size());
}

void StandInSetInitHook(void (*Hook)()) { InitHook = Hook; }

void StandInReset() {
    std::lock_guard Guard(Lock);
    Record.clear();
    InitName = "PMSDR";
    InitModel = "PMSDR V2.1";
    InitType = 4;
    InitResult = true;
    Hold = false;
    Changed.notify_all();
}

bool InitHW(char* Name, char* Model, int32_t* Type) {
    Log("InitHW");
    if (InitHook) InitHook();
    std::lock_guard Guard(Lock);
    std::snprintf(Name, EXTIO_TEXT_BUFFER_SIZE, "%s", InitName.c_str());
    std::snprintf(Model, EXTIO_TEXT_BUFFER_SIZE, "%s", InitModel.c_str());
    *Type = InitType;
    return InitResult;
}

bool OpenHW() { Log("OpenHW"); return true; }
void CloseHW() { Log("CloseHW"); }
int32_t StartHW(int32_t Lo) { Log("StartHW " + std::to_string(Lo)); return 7; }
void StopHW() { Log("StopHW"); }

#ifndef STANDIN_WITHOUT_SETHWLO
int32_t SetHWLO(int32_t Lo) {
    Log("SetHWLO " + std::to_string(Lo));
    {
        std::unique_lock Guard(Lock);
        if (Hold) {
            Held = true;
            Changed.notify_all();
            Changed.wait(Guard, [] { return !Hold; });
            Held = false;
        }
    }
    Log("SetHWLO " + std::to_string(Lo) + " returns");
    return 0;
}
#endif

void TuneChanged(int32_t Freq) { Log("TuneChanged " + std::to_string(Freq)); }
void ShowGUI() { Log("ShowGUI"); }
void HideGUI() { Log("HideGUI"); }
int32_t GetStatus() { Log("GetStatus"); return 42; }
void IFLimitsChanged(int32_t Low, int32_t High) { Log("IFLimitsChanged " + std::to_string(Low) + " " + std::to_string(High)); }
void ModeChanged(char Mode) { Log("ModeChanged " + std::string(1, Mode)); }
// Offered by the real library too; the forwarding plug-in must not export or reach it.
int32_t GetHWLO() { Log("GetHWLO"); return 1; }
void SetCallback(ExtIOCallback) { Log("SetCallback"); }
