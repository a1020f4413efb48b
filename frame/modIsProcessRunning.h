#pragma once
// Is a program running, and closing the DRM decoder we started.
//
// Linux has no foreign top-level windows to send a close message to. A "window" of the
// decoder's process here is the process itself, and the close request is a terminate request
// (SIGTERM) sent only to a decoder this program started and whose exit has not been collected
// yet: never to a process we did not start, never to an id that may have been reused.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace modIsProcessRunning {

// The decoder processes collected by the latest CloseProcessWindows.
inline std::vector<int32_t> ProcessWindowList;

// The text before the first NUL character (all of it when there is none).
std::string TrimAtNul(std::string_view Text);

// 1 when a running process has the executable name ExeName, 0 when none has, -1 when the
// process list cannot be read. Letter case is ignored and ".exe" is optional on both sides,
// so "DREAM.exe" finds a process "dream". A process counts when its kernel name (comm), the
// file name of its executable or the file name in its argv[0] matches.
int16_t IsProcessRunning(std::string_view ExeName);

// Adds Pid to ProcessWindowList when it is DreamProcessId and a live child we started.
// Always 1 (go on).
int32_t EnumProcessWindowsProc(int32_t Pid, int32_t Ignored);

// Offers every live child process we started to EnumProcessWindowsProc.
void CollectProcessWindows();

// Sends the terminate request to the decoder DreamProcessId when it is our live child; does not
// wait for it to end. With DreamProcessId 0 nothing happens.
void CloseProcessWindows();

}  // namespace modIsProcessRunning
