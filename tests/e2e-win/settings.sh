#!/usr/bin/env bash
# The Windows Settings window under Wine: it opens from Options at its designed size, a caption
# typed, a colour chosen, a drive ticked and a folder added reach the main window at once and
# set.ini when the window closes; a Scan then searches the folders of the location chosen (the
# listed folder alone, not the ticked drive). A folder picked in the folder tree (the drives at its
# top, hidden folders left out) is added with "+". "Add to StartUp" writes the per-user Run key's
# value and takes it away again; About shows the settings file in use.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
e2e_begin

RED=255,0,0
MUSIC=$T/music
mkdir -p "$MUSIC/Jazz" "$MUSIC/Rock" "$MUSIC/.cache"
for f in Jazz/a.mp3 Rock/c.mp3; do printf 'x' >"$MUSIC/$f"; done
ln -s "$MUSIC" "$WINEPREFIX/dosdevices/m:"
# Wine reads the drives when its server starts.
wineserver -k </dev/null >/dev/null 2>&1 || true
wineserver -p </dev/null >/dev/null 2>&1 || true

ini_has() { grep -q "^$1"$'\r$' "$INI"; }

q_start
keys alt+o
S=$(win_wait '^Settings$')
focus "$S"
read -r _ _ w h < <(win_geometry "$S")
expect_eq "the Settings window's size" "478 613" "$w $h"
sw() { xdotool mousemove --window "$S" "$1" "$2" click 1; sleep 0.3; }

# The Left caption: the field in the Font frame.
sw 380 58
keys End shift+Home
xdotool type --delay 40 'My music'
# The Left side's colour: the second colour list, Red is the tenth colour.
sw 230 111
keys Down Down Down Down Down Down Down Down Down Return
# The drive M: (the second row), then Directories and a folder.
sw 23 50
sw 24 264
sw 60 292
xdotool type --delay 40 'M:\Rock\'
keys Return
# A second folder, deleted again with Del in the list.
xdotool type --delay 40 'M:\Jazz\'
keys Return
sw 200 228
keys Delete
sleep 0.5
shot "$S" "$T/settings.png"
keys Escape
win_gone "$S"
# The main window wears the new look.
sleep 0.5
shot "$MAIN" "$T/main-after.png"
read -r _ _ _ mh < <(win_geometry "$MAIN")
expect_eq "the Left list's colour after Settings" "$RED" "$(pixel "$T/main-after.png" 100 $((mh - 408 + 200)))"
ini_has 'CaptionLeft=My music' || fail "set.ini has no Left caption: $(cat -A "$INI")"
ini_has 'LeftColor=255' || fail "set.ini has no red Left colour: $(cat -A "$INI")"
ini_has 'Drive1=1' || fail "set.ini has not the drive M: ticked: $(cat -A "$INI")"
grep -q $'^Dir0=M:\\\\Rock\\\\\r$' "$INI" || fail "set.ini has not the folder: $(cat -A "$INI")"
! grep -q '^Dir1=' "$INI" || fail "Del in the folder list left the second folder: $(cat -A "$INI")"
say "Settings stored the caption, the colour, the drive and the folder"

# Scan searches the folder alone: the location is Directories.
focus "$MAIN"
keys F9
wait_width ge 625
xdotool mousemove --window "$MAIN" 524 $((mh - 408 + 388)) click 1
box=$(win_wait '^Quavette v1\.0$' "$MAIN")
focus "$box"
keys Return
win_gone "$box"
[ -f "$MUSIC/Rock/PlayList.m3u" ] || fail "the scan wrote no playlist in the listed folder"
[ ! -e "$MUSIC/Jazz/PlayList.m3u" ] || fail "the scan searched the ticked drive, not the listed folder"
grep -q $'^l0=M:\\\\Rock\\\\\r$' "$INI" || fail "set.ini holds no scanned entry for M:\\Rock\\: $(cat -A "$INI")"
# ---- "Add to StartUp": the Run key of the user names this copy; the tick taken off removes it.
run_value() { wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Quavette 2>/dev/null | tr -d '\r' | grep -i 'quavette' || true; }
focus "$MAIN"
keys alt+o
S=$(win_wait '^Settings$')
focus "$S"
sw 24 448
sleep 0.5
value=$(run_value)
case $value in *'quavette.exe'*) ;; *) fail "the Run key holds no entry for the program: \"$value\"" ;; esac
ini_has "StartUp=1" || fail "set.ini has no StartUp tick: $(cat -A "$INI")"
sw 24 448
sleep 0.5
[ -z "$(run_value)" ] || fail "the Run key still holds the entry: $(run_value)"
say "Add to StartUp wrote the Run key's value and took it away"

# ---- The folder tree: its first row is the drive C:, the next M:; opened, M: shows Jazz first
# (the hidden .cache is not in the tree). The folder selected goes to the field, "+" adds it.
sw 60 292
sw 160 272
keys Down Right Down
sleep 0.5
shot "$S" "$T/settings-tree.png"
sw 451 252
keys Escape
win_gone "$S"
grep -q $'^Dir1=M:\\\\Jazz\r$' "$INI" || fail "set.ini has not the folder picked in the tree: $(cat -A "$INI")"
say "the folder picked in the tree was added"

# ---- About: its size, and Enter closes it.
focus "$MAIN"
keys alt+h
sleep 0.5
keys Return
A=$(win_wait '^About$')
read -r _ _ w h < <(win_geometry "$A")
expect_eq "the About window's size" "298 233" "$w $h"
focus "$A"
keys Return
win_gone "$A"
keys ctrl+e
q_exit_wait
say "passed"
