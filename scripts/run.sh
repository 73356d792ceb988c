#!/usr/bin/env bash
# Sets up, builds and runs the product: the client pointed at the demo's stand-ins on loopback
# (scripts/demo.sh), which stop when the client ends.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The product as shipped: no sanitizers, whatever an earlier configure of build/ asked for.
scripts/build.sh build -DDRAYKO_SANITIZE=OFF
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run: no display found (DISPLAY is not set). drayko is a desktop program: start it from a graphical session." >&2
  exit 1
fi

exec scripts/demo.sh build build/bin/drayko.exe
