#!/usr/bin/env bash
# Installs what the build and the tests need and is not there yet: Debian packages, then the
# page's libraries and the test tools from npm (as pinned by package-lock.json).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libcurl4-openssl-dev libssl-dev libsqlite3-dev libsodium-dev
  libcpp-httplib-dev libboost-dev nlohmann-json3-dev libgtest-dev libicu-dev
  libxlsxwriter-dev zlib1g-dev libqrencode-dev libjemalloc-dev
  librsvg2-bin imagemagick fonts-wqy-microhei fonts-noto-color-emoji
  xvfb xauth xdotool trayer openbox wmctrl x11-utils dbus-daemon dbus-x11 libglib2.0-bin curl xclip weston
  sqlite3
  openssl
  nginx wrk
  dpkg-dev file desktop-file-utils appstream systemd lintian patchelf
)
# A command that needs more than the build and the tests (the fuzzing command's clang) names it.
packages+=("$@")
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# npm keeps its own record of an install in node_modules/.package-lock.json.
if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi
