#!/bin/sh
# Account-centre list benchmark (not a test): first, middle and last pages of the lists as the
# server answers them and as the real client paints them after a pager click, and the order-list
# route under load, at 1,000 and 100,000 orders of the signed-in company (and 1,000,000 with
# MILLION=1). Prints figures.
#
#   bench/page/lists.sh [bin dir, default build/bin]
#
# The stand-in server listens on the address the client was built for (DRAYKO_TEST_HOST, default
# http://127.0.0.1:8848). Needs wrk. RUNS, CLICKS, CONNECTIONS and DURATION can be set.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
export DRAYKO_BIN_DIR="${1:-${DRAYKO_BIN_DIR:-$HERE/../../build/bin}}"
[ -x "$DRAYKO_BIN_DIR/drayko.exe" ] || { echo "no drayko.exe in $DRAYKO_BIN_DIR" >&2; exit 1; }
command -v wrk >/dev/null 2>&1 || { echo "missing wrk (apt-get install wrk)" >&2; exit 1; }
if [ -n "${DISPLAY:-}" ]; then
  exec node "$HERE/lists.mjs"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" node "$HERE/lists.mjs"
