#!/usr/bin/env bash
# Sets up, builds with sanitizers into build-test/ (kept apart from the product build in build/,
# which the run command and the benchmarks use), and runs every test through CTest on a display
# of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build-test -DDRAYKO_SANITIZE=ON -DDRAYKO_WERROR=ON
exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
  ctest --test-dir build-test --output-on-failure --timeout 600 "$@"
