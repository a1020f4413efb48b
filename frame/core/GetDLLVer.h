#pragma once
// Finds a library in the program folder and reads its fixed file version.
#include <cstdint>
#include <string>
#include <string_view>

namespace GetDLLVer {

// Loads LibraryName (e.g. "Orvik.dll", resolved as platform/dynlib resolves names), sets Path
// to the loaded file's full path and the four numbers to its file version, then unloads it.
// The numbers are set to -1 first. False when the library cannot be loaded (Path unchanged) or
// carries no version information (Path filled, numbers -1).
bool GetDllVersion(std::string_view LibraryName, std::string& Path, int32_t& Major, int32_t& Minor,
                   int32_t& Revision, int32_t& Build);

}  // namespace GetDLLVer
