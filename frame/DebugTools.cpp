/*
 * Tells whether the running executable's path ends in the development host's name, by comparing
 * the tail of the path letter by letter.
 */
#include "frame/DebugTools.h"

#include <string>

#include "platform/process/AppPaths.h"

namespace DebugTools {

namespace {

char ToUpperAscii(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }

}  // namespace

bool IsHostedBy(std::string_view ModulePath, std::string_view HostName) {
    constexpr size_t MaxModulePath = 255;
    ModulePath = ModulePath.substr(0, MaxModulePath);
    // The length check keeps the subtraction below from wrapping round; an empty name would
    // otherwise match every path.
    if (HostName.empty() || HostName.size() > ModulePath.size()) return false;
    const std::string_view Tail = ModulePath.substr(ModulePath.size() - HostName.size());
    for (size_t I = 0; I < HostName.size(); ++I)
        if (ToUpperAscii(Tail[I]) != ToUpperAscii(HostName[I])) return false;
    return true;
}

bool InIDE() { return IsHostedBy(plat::ExecutablePath().string(), DevelopmentHostName); }

}  // namespace DebugTools
