#!/usr/bin/env bash
# Installs what is missing, builds what running needs (the program folder, without the tests
# and benchmarks), and starts OrvikSDR. Extra arguments go to the program (for example "trace"
# to write the trace log).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja
cmake --build build --parallel "$(nproc)" --target program
exec ./build/bin/OrvikSDR "$@"
