#!/usr/bin/env bash
# Pictures of the Windows main window under Wine, as docs/ shows them (the window, its Play List
# menu, the window with the scan panel):
#   tests/e2e-win/screenshots.sh [OUTPUT FOLDER]   (default: build-win64/e2e-artifacts/screenshots)
# QUAVETTE_WIN_EXE defaults to build-win64/quavette.exe. The pictures include the window manager's
# frame (openbox), which stands where Windows would draw its own.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
: "${QUAVETTE_WIN_EXE:=$root/build-win64/quavette.exe}"
export QUAVETTE_WIN_EXE
source "$here/lib.sh"
OUT=${1:-$root/build-win64/e2e-artifacts/screenshots}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
e2e_begin

{
    printf '[list2]\r\nl0=C:\\Music\\Jazz\\Autumn Leaves\\\r\nl1=C:\\Music\\Classical\\Cello Suites\\\r\nl2=C:\\Music\\Rock\\Live at the Hall\\\r\n'
    printf '[edit1]\r\nl1=Sunday morning jazz\r\nl2=Bach: Cello Suites\r\nl3=Live at the Hall\r\n'
    printf '[list3]\r\nl0=C:\\Music\\Classical\\Preludes\\\r\nl1=C:\\Music\\Jazz\\So What\\\r\n'
    printf '[edit2]\r\nl1=Preludes\r\nl2=So What\r\n'
    printf '[Common]\r\nl0=C:\\Music\\Jazz\\Blue in Green\\\r\nl1=C:\\Music\\Rock\\Demos\\\r\nl2=C:\\Music\\Classical\\Goldberg [1981]\\\r\n'
    printf '[CommonTitles]\r\nl1=Blue in Green\r\nl2=Demos\r\nl3=Goldberg [1981]\r\n'
} >"$INI"
q_start
# A tick on each side: the first row's box on the left, the second's on the right.
xdotool mousemove --window "$MAIN" 24 $((427 - 408 + 23)) click 1
sleep 0.3
xdotool mousemove --window "$MAIN" 232 $((427 - 408 + 37)) click 1
sleep 0.3
xdotool mousemove --window "$MAIN" 5 424   # the pointer out of the way
sleep 0.5
import -silent -frame -window "$MAIN" "$OUT/win-main-window.png"
say "$OUT/win-main-window.png"
# The Play List menu, opened with Alt+P: a picture of the screen around the window, since the
# menu is a window of its own.
keys alt+p
sleep 1
eval "$(xwininfo -id "$MAIN" | awk '/Absolute upper-left X/ {print "AX=" $4} /Absolute upper-left Y/ {print "AY=" $4}')"
read -r _ _ w h < <(win_geometry "$MAIN")
import -silent -window root -crop "$((w + 2))x$((h + 22))+$((AX - 1))+$((AY - 21))" +repage "$OUT/win-main-menu.png"
say "$OUT/win-main-menu.png"
keys Escape Escape
sleep 0.5
keys F9
wait_width ge 625
xdotool mousemove --window "$MAIN" 5 424
sleep 0.3
import -silent -frame -window "$MAIN" "$OUT/win-main-window-scan.png"
say "$OUT/win-main-window-scan.png"
keys ctrl+e
q_exit_wait
