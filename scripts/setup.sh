#!/usr/bin/env bash
# Set-up on Debian 12: installs what is missing, builds, then starts the program ("run") or runs
# every test ("test"). Safe to run again; it installs only what is not there yet.
set -euo pipefail

mode=${1:-run}
case "$mode" in run|test) ;; *) echo "usage: $0 run|test" >&2; exit 2 ;; esac

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUAVETTE_BUILD_DIR:-$here/build}

packages=(cmake ninja-build g++ qt6-base-dev libgtest-dev libbenchmark-dev
          xvfb xauth xdotool imagemagick x11-utils openbox xdg-utils libfile-mimeinfo-perl desktop-file-utils dex mpv tmux
          dpkg-dev fonts-liberation2 fonts-comic-neue libtag1-dev libsqlite3-dev pkg-config vlc-bin vlc-plugin-base)
# The Windows build of the core, quavette-scan and the Win32 windows, tested under 64-bit Wine:
# mingw-w64's compilers, Wine, and GoogleTest's sources to build it for Windows; for the windows'
# journeys a window manager, the fonts Windows programs ask for, and the clipboard for typing;
# NSIS for the Windows installer and unzip to check the portable zip. And Clang, which builds
# the core and its tests a second time so the code stays C++ that both compilers take.
[ "$mode" = test ] && packages+=(g++-mingw-w64-x86-64 wine wine64 googletest openbox fonts-wine xclip nsis unzip clang)
. "$here/scripts/ensure-packages.sh"
ensure_packages "${packages[@]}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

if [ "$mode" = test ]; then
  cmake --build "$build" -j"$(nproc)"
  status=0
  (cd "$build" && ctest --output-on-failure -j"$(nproc)") || status=$?
  # The core and its tests built with Clang (no windows: they are GCC's build above) and run.
  clang_build=${QUAVETTE_CLANG_BUILD_DIR:-$here/build-clang}
  {
    CC=clang CXX=clang++ cmake -S "$here" -B "$clang_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUAVETTE_BUILD_GUI=OFF -DQUAVETTE_BUILD_BENCH=OFF >/dev/null &&
    cmake --build "$clang_build" -j"$(nproc)" &&
    (cd "$clang_build" && ctest --output-on-failure -j"$(nproc)")
  } || status=1
  # The Debian package, built, installed and used by a user who is not root.
  "$here/tests/package/deb.sh" "$build" || status=1

  # The same core and quavette-scan built for Windows, their tests run under Wine, and the Win32
  # windows driven under Wine on a private X display (tests/e2e-win). A failure here fails the
  # whole run as a Linux failure does.
  win_build=${QUAVETTE_WIN_BUILD_DIR:-$here/build-win64}
  export QUAVETTE_WINEPREFIX=${QUAVETTE_WINEPREFIX:-${TMPDIR:-/tmp}/quavette-wine-$(id -u)}
  win_start=$(date +%s)
  win_status=0
  # The prefix is made once, before the build runs the test programs to list their tests; one
  # Wine server then serves the whole run, its streams kept away from ninja's and ctest's pipes
  # (or they wait for the server to close them), and is stopped at the end.
  "$here/scripts/wine-run.sh" cmd /c exit </dev/null >/dev/null 2>&1 || true
  WINEPREFIX=$QUAVETTE_WINEPREFIX wineserver -p </dev/null >/dev/null 2>&1 || true
  {
    cmake -S "$here" -B "$win_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
      -DQUAVETTE_BUILD_GUI=OFF -DQUAVETTE_BUILD_WIN32_GUI=ON -DQUAVETTE_BUILD_BENCH=OFF >/dev/null &&
    cmake --build "$win_build" -j"$(nproc)" &&
    (cd "$win_build" && ctest --output-on-failure -j"$(nproc)")
  } || win_status=$?
  WINEPREFIX=$QUAVETTE_WINEPREFIX wineserver -k </dev/null >/dev/null 2>&1 || true
  echo "Windows build and tests under Wine: $(( $(date +%s) - win_start )) s, $([ $win_status -eq 0 ] && echo passed || echo FAILED)"
  [ $status -ne 0 ] && exit $status
  exit $win_status
fi

# Running needs the two programs only, not the tests and benchmarks.
cmake --build "$build" -j"$(nproc)" --target quavette quavette-scan
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Built $build/quavette. There is no display here: Quavette is a desktop program and needs"
  echo "a desktop session. In a terminal of your desktop, run this command again or start"
  echo "$build/quavette."
  exit 1
fi
exec "$build/quavette"
