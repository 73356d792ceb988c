#!/bin/sh
# Render benchmark of the rate list (not a test): a 500-row price reply rendered in the real
# client. Prints the median and slowest figures.
#
#   bench/page/run.sh [bin dir, default build/bin]
#
# Runs on $DISPLAY, or on an Xvfb display of its own when there is none. ROWS and RUNS can be set.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
export DRAYKO_BIN_DIR="${1:-${DRAYKO_BIN_DIR:-$HERE/../../build/bin}}"
[ -x "$DRAYKO_BIN_DIR/drayko.exe" ] || { echo "no drayko.exe in $DRAYKO_BIN_DIR" >&2; exit 1; }
if [ -n "${DISPLAY:-}" ]; then
  exec node "$HERE/render.mjs"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" node "$HERE/render.mjs"
