#!/usr/bin/env bash
# Configures and builds OrvikSDR into ./build (the program folder is ./build/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja "$@"
cmake --build build --parallel "$(nproc)"
