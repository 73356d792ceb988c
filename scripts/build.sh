#!/usr/bin/env bash
# Configures and builds everything into build/ (shipped files in build/bin/). Extra arguments
# go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build "$@" >/dev/null
cmake --build build -j"$(nproc)"
