#!/usr/bin/env bash
# Configures and builds everything into a build folder (shipped files in <folder>/bin/).
#   scripts/build.sh [folder] [CMake configure arguments]   (folder defaults to build)
set -euo pipefail
cd "$(dirname "$0")/.."
folder=build
if [[ $# -gt 0 && $1 != -* ]]; then
  folder=$1
  shift
fi
cmake -S . -B "$folder" "$@" >/dev/null
cmake --build "$folder" -j"$(nproc)"
