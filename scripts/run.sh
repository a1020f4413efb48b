#!/usr/bin/env bash
# Installs what is missing, builds, and starts OrvikSDR. Extra arguments go to the program
# (for example "trace" to write the trace log).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec ./build/bin/OrvikSDR "$@"
