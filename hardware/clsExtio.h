#pragma once
// The host's typed face of one ExtIO hardware plug-in library: one member per export of the
// interface. Each member looks its export up by name just before the call, so an export that
// the plug-in lacks, or a missing plug-in, is simply not called: the member then returns 0,
// false, empty texts or a type of 0. Nothing is shown and nothing is logged; the call
// object's LastErrorCode tells what was missing.
//
// GUI thread only. A plug-in export may pump window messages, so a handler may reach this
// object while an export call is in progress: SetHWLO ignores such a nested call, the other
// members have no guard.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hardware/clsDllCall.h"
#include "plugins/extio/ExtIO.h"

class clsExtio {
public:
    struct PluginEntry {
        std::string FileName;
        std::string Name;
        std::string Model;
        int32_t Type = 0;
    };

    clsExtio();
    clsExtio(const clsExtio&) = delete;
    clsExtio& operator=(const clsExtio&) = delete;

    // Unloads the plug-in held and loads the named file from the program folder.
    void LetLibraryName(std::string_view Name) { Dll.LetLibraryName(Name); }
    // The loaded file name; empty when none is loaded.
    const std::string& LibraryName() const { return Dll.LibraryName(); }

    // True when the plug-in reports its hardware present; then Name and Model get its texts
    // (each up to its first zero byte, all 257 bytes when there is none) and Type what it
    // wrote. Otherwise Name and Model become empty and Type 0.
    bool InitHW(std::string& Name, std::string& Model, int32_t& Type);
    bool OpenHW();
    int32_t StartHW(int32_t Freq);  // Hz
    void StopHW();
    void CloseHW();
    // Makes the program folder the current directory first, so the plug-in may open its data
    // files by relative names. A nested call returns 0 at once without calling the plug-in.
    int32_t SetHWLO(int32_t Freq);  // Hz
    int32_t GetHWLO();
    int32_t GetHWSR();
    int32_t GetTune();
    void GetFilters(int32_t& LoCut, int32_t& HiCut, int32_t& Pitch);
    // The character of the low 8 bits of the plug-in's result, as a one-character text.
    std::string GetMode();
    // Passes the code of the first character; an empty text passes nothing.
    void ModeChanged(std::string_view Mode);
    int32_t GetStatus();
    void ShowGui();  // export "ShowGUI"
    void HideGUI();
    void IFLimitsChanged(int32_t Low, int32_t High);
    // Skipped when the plug-in lacks the export.
    void TuneChanged(int32_t Freq);  // Hz
    void SetCallback(ExtIOCallback Callback);
    void RawDataReady(int32_t SampleRate, std::span<int32_t> Left, std::span<int32_t> Right, int32_t NumSamples);

    // Lists the "EXTIO_*.so" files of the program folder (letter case ignored) with what each
    // reports from InitHW, replaces List by it and returns the count. Each file is loaded,
    // asked, stopped and closed, and unloaded; a plug-in held before is stopped, closed and
    // unloaded first. Nothing in the program calls it: it runs every plug-in's set-up.
    int32_t EnumeratePlugins(std::vector<PluginEntry>& List);
    // A copy of the list the last EnumeratePlugins made.
    std::vector<PluginEntry> Plugins() const { return Found; }

    // The call object, for reading what the last call found missing.
    const clsDllCall& DllCall() const { return Dll; }

private:
    clsDllCall Dll;
    bool SetHWLOBusy = false;
    std::vector<PluginEntry> Found;
};
