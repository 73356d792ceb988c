#!/usr/bin/env bash
# Start-up benchmark of the client beside a bare web engine showing a blank page (not a test).
#   bench/client/run.sh [build dir, default build]
# Runs on $DISPLAY, or on an Xvfb display of its own when there is none. The client is built for
# its platform address (127.0.0.1:8848 by default), where the benchmark puts a recording proxy:
# run it where nothing else listens there (e.g. in a network namespace of its own). RUNS can be set.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build}")
[[ -x $build/bin/drayko.exe ]] || { echo "no drayko.exe in $build/bin" >&2; exit 1; }
cmake --build "$build" --target blank_page_bench -j2 >/dev/null
export DRAYKO_BIN_DIR=$build/bin BLANK_PAGE_BENCH=$build/bench/client/blank_page_bench
if [[ -z ${DISPLAY:-} ]]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" node "$root/bench/client/startup.mjs"
fi
exec node "$root/bench/client/startup.mjs"
