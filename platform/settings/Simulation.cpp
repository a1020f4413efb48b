/*
 * Answers whether a device layer should run on its simulated backend, and in which condition. The
 * three public functions hand a device name and a mark to Listed, which scans the environment list
 * and then the stored setting with ListNames. Nothing is cached here, so a changed list counts
 * from the next call.
 */
#include "platform/settings/Simulation.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/settings/Settings.h"

namespace plat {

namespace {

// Trims blanks from A alone, so the list entry must be passed as A and the device name as B.
bool SameNameNoCase(std::string_view A, std::string_view B) {
    while (!A.empty() && std::isspace(static_cast<unsigned char>(A.front()))) A.remove_prefix(1);
    while (!A.empty() && std::isspace(static_cast<unsigned char>(A.back()))) A.remove_suffix(1);
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (std::tolower(static_cast<unsigned char>(A[I])) != std::tolower(static_cast<unsigned char>(B[I])))
            return false;
    return true;
}

constexpr std::string_view Marks[] = {":absent", ":denied"};

// Whether List names Device; with a Mark, only as Device followed by it ("serial:absent"),
// without one, plain or with any mark.
bool ListNames(std::string_view List, std::string_view Device, std::string_view Mark) {
    while (true) {
        const size_t Comma = List.find(',');
        const std::string_view Entry = List.substr(0, Comma);
        if (Mark.empty() && SameNameNoCase(Entry, Device)) return true;
        // With Device "serial" and no mark, the entry " Serial:Denied" fails the plain comparison
        // and matches here; asked with ":absent" it does not match.
        for (const std::string_view M : Marks)
            if ((Mark.empty() || M == Mark) && SameNameNoCase(Entry, std::string(Device) + std::string(M))) return true;
        if (Comma == std::string_view::npos) return false;
        List.remove_prefix(Comma + 1);
    }
}

// The two lists add up: an environment list that does not name Device still leaves the setting to
// be asked.
bool Listed(std::string_view Device, std::string_view Mark) {
    if (const char* Env = std::getenv("ORVIKSDR_SIMULATE"); Env != nullptr && ListNames(Env, Device, Mark)) return true;
    return ListNames(GetSetting("OrvikSDR", "Simulation", "Devices", ""), Device, Mark);
}

}  // namespace

bool SimulationRequested(std::string_view Device) { return Listed(Device, {}); }

bool SimulatedAbsent(std::string_view Device) { return Listed(Device, ":absent"); }

bool SimulatedDenied(std::string_view Device) { return Listed(Device, ":denied"); }

}  // namespace plat
