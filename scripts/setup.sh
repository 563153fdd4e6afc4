#!/usr/bin/env bash
# Set-up on Debian 12: installs what is missing, builds, then starts the program ("run") or runs
# every test ("test"). Safe to run again; it installs only what is not there yet.
set -euo pipefail

mode=${1:-run}
case "$mode" in run|test) ;; *) echo "usage: $0 run|test" >&2; exit 2 ;; esac

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUAVETTE_BUILD_DIR:-$here/build}

packages=(cmake ninja-build g++ qt6-base-dev libgtest-dev libbenchmark-dev
          xvfb xauth xdotool imagemagick x11-utils xdg-utils libfile-mimeinfo-perl desktop-file-utils mpv)
. "$here/scripts/ensure-packages.sh"
ensure_packages "${packages[@]}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

if [ "$mode" = test ]; then
  cd "$build"
  exec ctest --output-on-failure -j"$(nproc)"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Built $build/quavette, but there is no display to show it on."
  echo "Run it on a desktop, or under a virtual X server:  xvfb-run -a $build/quavette"
  exit 0
fi
exec "$build/quavette"
