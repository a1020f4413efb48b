#pragma once
// Whether the program runs hosted by its development environment.
#include <string_view>

namespace DebugTools {

// The development environment's executable name: a module path ending in it (letter case
// ignored) is the environment hosting the program. The program always runs as its own
// executable, so InIDE is False for it.
inline constexpr std::string_view DevelopmentHostName = "QTCREATOR";

// True when ModulePath (up to its first 255 characters) ends with HostName, letter case ignored.
bool IsHostedBy(std::string_view ModulePath, std::string_view HostName);

// True only when the program runs hosted by its development environment.
bool InIDE();

}  // namespace DebugTools
