#!/usr/bin/env bash
# Pictures of the Windows windows under Wine, as docs/ shows them (the main window, its Play List
# menu, the window with the scan panel, Settings, About, the folder and name windows of Create,
# the wait window of a scan):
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
    printf '[Options]\r\nDrive0=0\r\nDrive1=1\r\nDrive2=0\r\n'
} >"$INI"
# Music on a drive of its own for Create's windows; Wine reads the drives when its server starts.
mkdir -p "$T/music/Jazz/Autumn Leaves" "$T/music/Rock"
for f in "01 Autumn Leaves.mp3" "02 So What.mp3" "03 Blue in Green.mp3" "04 All Blues.flac"; do
    printf 'x' >"$T/music/Jazz/Autumn Leaves/$f"
done
# Enough folders for the wait window to stay a moment.
(cd "$T/music" && mkdir -p $(printf 'Tapes/%04d ' $(seq 1 1500)))
ln -s "$T/music" "$WINEPREFIX/dosdevices/m:"
wineserver -k </dev/null >/dev/null 2>&1 || true
wineserver -p </dev/null >/dev/null 2>&1 || true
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

# framed ID FILE: a picture of a window with the window manager's frame.
framed() { import -silent -frame -window "$1" "$2" && say "$2"; }

keys alt+o
S=$(win_wait '^Settings$')
sleep 0.5
framed "$S" "$OUT/win-settings.png"
keys Escape
win_gone "$S"
focus "$MAIN"
keys alt+h
sleep 0.5
keys Return
A=$(win_wait '^About$')
sleep 0.5
framed "$A" "$OUT/win-about.png"
keys Escape
win_gone "$A"

# Create: the folder window at M:\Jazz\Autumn Leaves, then the name window.
focus "$MAIN"
keys ctrl+n
F=$(win_wait '^Select directory$')
focus "$F"
xdotool mousemove --window "$F" 100 33 click 1
sleep 0.3
keys m Return
sleep 0.5
xdotool mousemove --window "$F" 100 60 click 1
keys Home Down Return
sleep 0.5
keys Down Return
sleep 0.5
framed "$F" "$OUT/win-folder-window.png"
xdotool mousemove --window "$F" 362 228 click 1
N=$(win_wait '^Specify name$')
sleep 0.5
framed "$N" "$OUT/win-name-window.png"
keys Escape
win_gone "$N"

# The wait window of a scan over M:, then Cancel.
focus "$MAIN"
xdotool mousemove --window "$MAIN" 524 $((427 - 408 + 388)) click 1
W=$(win_wait '^Please wait$')
sleep 0.3
eval "$(xwininfo -id "$MAIN" | awk '/Absolute upper-left X/ {print "AX=" $4} /Absolute upper-left Y/ {print "AY=" $4}')"
read -r _ _ w h < <(win_geometry "$MAIN")
import -silent -window root -crop "$((w + 2))x$((h + 22))+$((AX - 1))+$((AY - 21))" +repage "$OUT/win-wait-window.png"
say "$OUT/win-wait-window.png"
if info=$(xwininfo -id "$W" 2>/dev/null); then
    eval "$(awk '/Absolute upper-left X/ {print "WX=" $4} /Absolute upper-left Y/ {print "WY=" $4} /Width:/ {print "WW=" $2} /Height:/ {print "WH=" $2}' <<<"$info")"
    xdotool mousemove $((WX + WW / 2)) $((WY + WH - 20)) click 1
fi
box=$(win_wait '^Quavette v1\.0$' "$MAIN")
focus "$box"
keys Return
win_gone "$box"
keys ctrl+e
q_exit_wait
