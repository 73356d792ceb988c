#!/bin/sh
# Account-centre list benchmark (not a test): pager click to painted rows in the real client and
# the order-list route under load, with 100,000 orders for the signed-in company. Prints figures.
#
#   bench/page/lists.sh [bin dir, default build/bin]
#
# The stand-in server listens on the address the client was built for (DRAYKO_TEST_HOST, default
# http://127.0.0.1:8848). Needs wrk. ORDERS, CONNECTIONS and DURATION can be set.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
export DRAYKO_BIN_DIR="${1:-${DRAYKO_BIN_DIR:-$HERE/../../build/bin}}"
[ -x "$DRAYKO_BIN_DIR/drayko.exe" ] || { echo "no drayko.exe in $DRAYKO_BIN_DIR" >&2; exit 1; }
command -v wrk >/dev/null 2>&1 || { echo "missing wrk (apt-get install wrk)" >&2; exit 1; }
if [ -n "${DISPLAY:-}" ]; then
  exec node "$HERE/lists.mjs"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" node "$HERE/lists.mjs"
