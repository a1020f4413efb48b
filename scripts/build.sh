#!/usr/bin/env bash
# Installs what building and running need, configures and builds OrvikSDR into ./build (the
# program folder is ./build/bin); the tests are built where GoogleTest is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja "$@"
cmake --build build --parallel "$(nproc)"
