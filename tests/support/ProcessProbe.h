#pragma once
// What a test can see of its own process: its threads and the files mapped into it, to show a
// loaded library has gone and taken its threads along.
#include <cstddef>
#include <filesystem>

namespace testsupport {

// Threads of this process now.
size_t ThreadCount();
// True while a line of /proc/self/maps ends with File (the library is still loaded).
bool IsMapped(const std::filesystem::path& File);

}  // namespace testsupport
