/*
 * Compares a program name with the names in a fresh process snapshot, and closes the decoder by
 * offering the live children to EnumProcessWindowsProc, which fills ProcessWindowList for
 * CloseProcessWindows to work through.
 */
#include "frame/modIsProcessRunning.h"

#include "frame/core/SharedVars.h"
#include "platform/process/Process.h"

namespace modIsProcessRunning {

std::string TrimAtNul(std::string_view Text) {
    const size_t Nul = Text.find('\0');
    return std::string(Nul == std::string_view::npos ? Text : Text.substr(0, Nul));
}

int16_t IsProcessRunning(std::string_view ExeName) {
    plat::ReapChildren();  // a decoder of ours that has ended is not running
    std::vector<plat::ProcessEntry> Entries;
    if (!plat::TakeProcessSnapshot(Entries)) return -1;
    for (const plat::ProcessEntry& Entry : Entries) {
        for (const std::string* Name : {&Entry.Comm, &Entry.ExeName, &Entry.Argv0Name})
            if (plat::SameExecutableName(TrimAtNul(*Name), ExeName)) return 1;
    }
    return 0;
}

int32_t EnumProcessWindowsProc(int32_t Pid, int32_t /*Ignored*/) {
    // The test for a positive Pid keeps a DreamProcessId of 0 from matching anything.
    if (Pid > 0 && Pid == DreamProcessId && plat::IsLiveChild(Pid)) ProcessWindowList.push_back(Pid);
    return 1;
}

void CollectProcessWindows() {
    for (const int32_t Pid : plat::LiveChildren())
        if (EnumProcessWindowsProc(Pid, 0) == 0) break;
}

void CloseProcessWindows() {
    // Cleared first because the callback only appends; ids of an earlier call would otherwise be
    // asked to close again.
    ProcessWindowList.clear();
    CollectProcessWindows();
    for (const int32_t Pid : ProcessWindowList) plat::RequestCloseChild(Pid);
}

}  // namespace modIsProcessRunning
