// The main of every benchmark program: the build's program folder unless ORVIKSDR_HOME names
// another, a private settings store (the objects save their settings when they go, and a run
// must neither read nor write the user's) removed at the end, then Google Benchmark's usual
// command line.
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

std::vector<std::function<void()>>& EndSteps() {
    static std::vector<std::function<void()>> Steps;
    return Steps;
}

}  // namespace

void bench::AtEnd(std::function<void()> Step) { EndSteps().push_back(std::move(Step)); }

int main(int argc, char** argv) {
    setenv("ORVIKSDR_HOME", ORVIK_PROGRAM_DIR, 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Made once the command line is good, so a run that ends on it leaves nothing behind.
    char Template[] = "/tmp/orvik-bench-XXXXXX";
    const char* Settings = mkdtemp(Template);
    if (!Settings) return 1;
    setenv("ORVIKSDR_CONFIG_DIR", Settings, 1);
    // Without a runtime folder Qt and the sound server's client make their own in /tmp and
    // leave them there: one inside the private folder instead.
    const std::filesystem::path Runtime = std::filesystem::path(Settings) / "runtime";
    std::error_code Made;
    if (!getenv("XDG_RUNTIME_DIR") && std::filesystem::create_directory(Runtime, Made)) {
        std::filesystem::permissions(Runtime, std::filesystem::perms::owner_all, Made);
        setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto It = EndSteps().rbegin(); It != EndSteps().rend(); ++It) (*It)();
    EndSteps().clear();
    std::error_code Ec;
    std::filesystem::remove_all(Settings, Ec);
    return 0;
}
