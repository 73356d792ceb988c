#!/usr/bin/env bash
# Sets up, builds with sanitizers, and runs every test through CTest on a display of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh -DDRAYKO_SANITIZE=ON
exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
  ctest --test-dir build --output-on-failure --timeout 600 "$@"
