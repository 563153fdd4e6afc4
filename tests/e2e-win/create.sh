#!/usr/bin/env bash
# Create on Windows under Wine: Ctrl+N opens the folder window, which lists the drives, the
# folders and the music files of the folder shown; OK writes the folder's playlist and opens the
# name window with the title it proposes; a lamp chooses the side and OK adds the entry. Once on
# the Left with a title typed, once on the Right with the proposal kept; the second folder window
# opens where the first was left. Checked in set.ini, in the playlists and on screen.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
e2e_begin

YELLOW=255,255,0
MUSIC=$T/music
mkdir -p "$MUSIC/Jazz" "$MUSIC/Rock"
for f in Jazz/a.mp3 "Jazz/b 10.mp3" "Jazz/b 9.mp3" Jazz/cover.jpg Rock/c.flac; do printf 'x' >"$MUSIC/$f"; done
ln -s "$MUSIC" "$WINEPREFIX/dosdevices/m:"
wineserver -k </dev/null >/dev/null 2>&1 || true
wineserver -p </dev/null >/dev/null 2>&1 || true

ini_get() {
    awk -v s="[$1]" -v k="$2" 'BEGIN{FS="="} {sub(/\r$/, "")} /^\[/{in_s = ($0 == s); next} in_s && $1 == k {print substr($0, length(k) + 2); exit}' "$INI"
}
wait_ini() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until [ "$(ini_get "$1" "$2")" = "$3" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "set.ini holds \"$(ini_get "$1" "$2")\" under [$1] $2, not \"$3\": $(cat -A "$INI")"
        sleep 0.1
    done
}
in_win() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }

q_start
# ---- Jazz to the Left, with a title of the user's.
keys ctrl+n
F=$(win_wait '^Select directory$')
focus "$F"
read -r _ _ w h < <(win_geometry "$F")
expect_eq "the folder window's size" "485 249" "$w $h"
# The drive M: from the drive selector, then its folder Jazz from the folder list.
in_win "$F" 100 33
keys m Return
sleep 0.5
in_win "$F" 100 60
keys Home Down Return
sleep 0.5
shot "$F" "$T/folder-window.png"
# The music files of Jazz in natural order, the cover left out: three rows of text in the file list.
rows=0
for r in 0 1 2 3; do
    [ "$("$IM" "$T/folder-window.png[200x12+252+$((27 + 13 * r))]" +repage -fill black +opaque "rgb($YELLOW)" -fill white -opaque "rgb($YELLOW)" -colorspace gray -format '%[fx:int(mean*w*h+0.5)]' info:)" -ge 5 ] && rows=$((rows + 1))
done
expect_eq "the music files listed for Jazz" 3 "$rows"
in_win "$F" 362 228
N=$(win_wait '^Specify name$')
focus "$N"
read -r _ _ w h < <(win_geometry "$N")
expect_eq "the name window's size" "186 96" "$w $h"
[ -f "$MUSIC/Jazz/PlayList.m3u" ] || fail "OK in the folder window wrote no playlist"
expect_eq "the Jazz playlist" 'M:\Jazz\a.mp3 M:\Jazz\b 9.mp3 M:\Jazz\b 10.mp3' "$(tr -d '\r' <"$MUSIC/Jazz/PlayList.m3u" | tr '\n' ' ' | sed 's/ $//')"
keys ctrl+a
xdotool type --delay 40 'Sunday jazz'
in_win "$N" 35 83
shot "$N" "$T/name-window.png"
# A side chosen: OK is enabled, its caption red.
[ "$(count_color "$T/name-window.png" 56 72 81 17 255,0,0)" -ge 5 ] || fail "the name window's OK shows no red caption ($T/name-window.png)"
keys Return
win_gone "$N"
win_gone "$F"
wait_ini list2 l0 'M:\Jazz\'
wait_ini edit1 l1 'Sunday jazz'
say "Jazz went to the Left as \"Sunday jazz\""

# ---- Rock to the Right, the proposed title kept; the window opens in Jazz, where it was left.
focus "$MAIN"
keys ctrl+n
F=$(win_wait '^Select directory$')
focus "$F"
in_win "$F" 100 60
# The levels M:\ and Jazz come first: the drive's root is the first row.
keys Home Return
sleep 0.5
keys Down Down Return
sleep 0.5
in_win "$F" 362 228
N=$(win_wait '^Specify name$')
focus "$N"
in_win "$N" 155 83
keys Return
win_gone "$N"
wait_ini list3 l0 'M:\Rock\'
wait_ini edit2 l1 'Rock'
[ -f "$MUSIC/Rock/PlayList.m3u" ] || fail "no playlist in Rock"
say "Rock went to the Right as \"Rock\""

# Both show on screen.
sleep 0.5
shot "$MAIN" "$T/main.png"
read -r _ _ _ mh < <(win_geometry "$MAIN")
menu=$((mh - 408))
for side in "16 Left" "224 Right"; do
    read -r x name <<<"$side"
    n=$(count_color "$T/main.png" $((x + 14)) $((menu + 18)) 160 13 "$YELLOW")
    [ "$n" -ge 10 ] || fail "the $name side shows no entry ($T/main.png)"
done
keys ctrl+e
q_exit_wait
say "passed"
