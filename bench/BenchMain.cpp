// The main of every benchmark program: the build's program folder unless ORVIKSDR_HOME names
// another, then Google Benchmark's usual command line.
#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("ORVIKSDR_HOME", ORVIK_PROGRAM_DIR, 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
