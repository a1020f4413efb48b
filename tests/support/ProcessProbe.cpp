/*
 * Answers from /proc/self, where task holds one folder for each thread and a line of maps ends
 * with the path of the mapped file.
 */
#include "tests/support/ProcessProbe.h"

#include <fstream>
#include <string>

namespace testsupport {

size_t ThreadCount() {
    size_t Count = 0;
    for ([[maybe_unused]] const auto& E : std::filesystem::directory_iterator("/proc/self/task")) ++Count;
    return Count;
}

bool IsMapped(const std::filesystem::path& File) {
    std::ifstream Maps("/proc/self/maps");
    std::string Line;
    while (std::getline(Maps, Line))
        if (Line.ends_with(File.string())) return true;
    return false;
}

}  // namespace testsupport
