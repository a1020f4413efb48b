#include "platform/settings/Simulation.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/settings/Settings.h"

namespace plat {

namespace {

bool SameNameNoCase(std::string_view A, std::string_view B) {
    while (!A.empty() && std::isspace(static_cast<unsigned char>(A.front()))) A.remove_prefix(1);
    while (!A.empty() && std::isspace(static_cast<unsigned char>(A.back()))) A.remove_suffix(1);
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (std::tolower(static_cast<unsigned char>(A[I])) != std::tolower(static_cast<unsigned char>(B[I])))
            return false;
    return true;
}

constexpr std::string_view AbsentSuffix = ":absent";

// Whether List names Device; with Absent, only as "Device:absent".
bool ListNames(std::string_view List, std::string_view Device, bool Absent) {
    const std::string Marked = std::string(Device) + std::string(AbsentSuffix);
    while (true) {
        const size_t Comma = List.find(',');
        const std::string_view Entry = List.substr(0, Comma);
        if (SameNameNoCase(Entry, Marked) || (!Absent && SameNameNoCase(Entry, Device))) return true;
        if (Comma == std::string_view::npos) return false;
        List.remove_prefix(Comma + 1);
    }
}

bool Listed(std::string_view Device, bool Absent) {
    if (const char* Env = std::getenv("ORVIKSDR_SIMULATE"); Env != nullptr && ListNames(Env, Device, Absent)) return true;
    return ListNames(GetSetting("OrvikSDR", "Simulation", "Devices", ""), Device, Absent);
}

}  // namespace

bool SimulationRequested(std::string_view Device) { return Listed(Device, false); }

bool SimulatedAbsent(std::string_view Device) { return Listed(Device, true); }

}  // namespace plat
