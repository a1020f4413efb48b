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

bool ListNames(std::string_view List, std::string_view Device) {
    while (true) {
        const size_t Comma = List.find(',');
        if (SameNameNoCase(List.substr(0, Comma), Device)) return true;
        if (Comma == std::string_view::npos) return false;
        List.remove_prefix(Comma + 1);
    }
}

}  // namespace

bool SimulationRequested(std::string_view Device) {
    if (const char* Env = std::getenv("ORVIKSDR_SIMULATE"); Env != nullptr && ListNames(Env, Device)) return true;
    return ListNames(GetSetting("OrvikSDR", "Simulation", "Devices", ""), Device);
}

}  // namespace plat
