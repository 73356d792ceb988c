#!/usr/bin/env bash
# Sets up, builds and runs the client.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run: no display found (DISPLAY is not set). drayko is a desktop program: start it from a graphical session." >&2
  exit 1
fi
exec build/bin/drayko.exe
