#!/usr/bin/env bash
# Download throughput of update.exe beside the curl command line, 100 MB on loopback.
#   bench/updater/run.sh [build-dir]      (default: build; runs under xvfb-run when there is no
#                                          display, so the window's events are dispatched)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build}")
[[ -f $build/CMakeCache.txt ]] || cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target updater_bench -j2 >/dev/null
bench=$build/bench/updater/updater_bench
if [[ -z ${DISPLAY:-} ]] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a "$bench"
fi
exec "$bench"
