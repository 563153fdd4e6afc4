#!/usr/bin/env bash
# The Windows program's commands under Wine, checked on disk and on screen: Scan over a drive of
# music (the wait window, then the playlists in every folder that holds music and the Scanned side
# in set.ini, both in Windows form; a row's tooltip); A and Z move scanned entries to the Left and Right sides;
# PLAY hands the ticked playlist to the program registered for .m3u (a stand-in that notes what
# it was given); Del deletes the ticked entry and its playlist; Shift+Del asks and then empties the
# Left and Right sides; a restart shows what set.ini kept, the window where it was left; Select
# all, Select none and a double click tick and untick; Cancel in the wait window ends a long
# scan early; a second start ends at once and brings the first window to the front.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
e2e_begin

YELLOW=255,255,0

# The music, on a drive of its own (M:), so the scan searches it alone. Wine lists the drives
# C:, M: and Z: (the host's root), and the ticks go by position: only M: is ticked.
MUSIC=$T/music
mkdir -p "$MUSIC/Jazz" "$MUSIC/Rock" "$MUSIC/Classical/Bach" "$MUSIC/Empty"
for f in Jazz/a.mp3 Jazz/b.mp3 Rock/c.mp3 Classical/Bach/d.flac Empty/notes.txt; do printf 'x' >"$MUSIC/$f"; done
ln -s "$MUSIC" "$WINEPREFIX/dosdevices/m:"
# Wine reads the drives when its server starts.
wineserver -k </dev/null >/dev/null 2>&1 || true
wineserver -p </dev/null >/dev/null 2>&1 || true
# The stand-in player: cmd notes the file it was asked to open.
cat >"$T/player.reg" <<'REG'
REGEDIT4

[HKEY_CLASSES_ROOT\.m3u]
@="QuavetteTest.Playlist"

[HKEY_CLASSES_ROOT\QuavetteTest.Playlist\shell\open\command]
@="C:\\windows\\system32\\cmd.exe /c echo %1>>C:\\played.txt"
REG
wine regedit /S "$(winepath -w "$T/player.reg" 2>/dev/null)" </dev/null >>"$T/wine.log" 2>&1 || fail "regedit failed"
PLAYED=$WINEPREFIX/drive_c/played.txt

printf '[Options]\r\nDrive0=0\r\nDrive1=1\r\nDrive2=0\r\n' >"$INI"

# ini_get SECTION KEY: a value of set.ini, without its line end.
ini_get() {
    awk -v s="[$1]" -v k="$2" 'BEGIN{FS="="} {sub(/\r$/, "")} /^\[/{in_s = ($0 == s); next} in_s && $1 == k {print substr($0, length(k) + 2); exit}' "$INI"
}
section_keys() {
    awk -v s="[$1]" '{sub(/\r$/, "")} /^\[/{in_s = ($0 == s); next} in_s && /=/ {n++} END{print n + 0}' "$INI"
}
main_shot() {
    PIC=$T/commands-$1.png
    shot "$MAIN" "$PIC"
    read -r _ _ _ MAIN_H < <(win_geometry "$MAIN")
    MENU_H=$((MAIN_H - 408))
}
# rows_shown LIST_X: how many rows of the list whose rows start at that x show a title.
rows_shown() {
    local n=0 r
    for r in 0 1 2 3 4 5; do
        [ "$(count_color "$PIC" $(($1 + 14)) $((MENU_H + 18 + 13 * r)) 160 13 "$YELLOW")" -ge 10 ] && n=$((n + 1))
    done
    echo "$n"
}
click_at() { xdotool mousemove --window "$MAIN" "$1" $((MENU_H + $2)) click 1; sleep 0.3; }
# wait_ini SECTION KEY VALUE: waits until set.ini holds that value ("" for none) under that key.
wait_ini() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until [ "$(ini_get "$1" "$2")" = "$3" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "set.ini holds \"$(ini_get "$1" "$2")\" under [$1] $2, not \"$3\": $(cat -A "$INI")"
        sleep 0.1
    done
}

# ---- Scan, with the scan panel open.
q_start
main_shot start
keys F9
wait_width ge 625
click_at 524 388
box=$(win_wait '^Quavette v1\.0$' "$MAIN")
for d in Jazz Rock Classical/Bach; do
    [ -f "$MUSIC/$d/PlayList.m3u" ] || fail "the scan wrote no playlist in $d"
done
[ ! -e "$MUSIC/Empty/PlayList.m3u" ] || fail "the scan wrote a playlist in a folder without music"
expect_eq "the Jazz playlist" 'M:\Jazz\a.mp3^M$ M:\Jazz\b.mp3^M$' "$(cat -A "$MUSIC/Jazz/PlayList.m3u" | tr '\n' ' ' | sed 's/ $//')" ||
    fail "the Jazz playlist is not the folder's files with Windows line ends: $(cat -A "$MUSIC/Jazz/PlayList.m3u")"
focus "$box"
keys Return
win_gone "$box"
expect_eq "the scanned entries in set.ini" 3 "$(section_keys Common)"
grep -q $'^l[0-2]=M:\\\\Jazz\\\\\r$' "$INI" || fail "set.ini does not hold M:\\Jazz\\ in Windows form: $(cat -A "$INI")"
main_shot scanned
expect_eq "the Scanned rows on screen" 3 "$(rows_shown 432)"
say "Scan wrote three playlists and the Scanned side"
# Resting on a row shows its folder in a tooltip.
xdotool mousemove --window "$MAIN" 520 $((MENU_H + 24))
sleep 0.2
xdotool mousemove --window "$MAIN" 522 $((MENU_H + 25))
tip=$(menu_wait)
shot "$tip" "$T/tooltip.png"
read -r _ _ tw th < <(win_geometry "$tip")
[ "$tw" -ge 60 ] && [ "$th" -ge 10 ] && [ "$th" -le 40 ] || fail "the row's tooltip is $tw x $th, not one line of a folder ($T/tooltip.png)"
xdotool mousemove --window "$MAIN" 5 $((MENU_H + 404))
win_gone "$tip"

# ---- A moves the highlighted scanned entry to the Left side, Z the next one to the Right.
first=$(ini_get Common l0)
second=$(ini_get Common l1)
click_at 520 24
keys a
wait_ini list2 l0 "$first"
# The next click on the same row must not be the second half of a double click (which toggles
# the side's ticks and selects nothing): a user's next click comes later than that.
sleep 0.7
click_at 520 24
keys z
wait_ini list3 l0 "$second"
expect_eq "the scanned entries after A and Z" 1 "$(section_keys Common)"
main_shot moved
expect_eq "the Left rows on screen" 1 "$(rows_shown 16)"
expect_eq "the Right rows on screen" 1 "$(rows_shown 224)"
expect_eq "the Scanned rows on screen" 1 "$(rows_shown 432)"
say "A and Z moved $first to the Left and $second to the Right"

# ---- PLAY: the ticked Left entry goes to the player registered for .m3u.
click_at 21 23
click_at 297 388
deadline=$((SECONDS + E2E_TIMEOUT))
until [ -s "$PLAYED" ]; do [ "$SECONDS" -lt "$deadline" ] || fail "PLAY opened nothing"; sleep 0.2; done
sleep 0.5
grep -qi "${first//\\/\\\\}PlayList.m3u" "$PLAYED" || fail "PLAY opened $(cat "$PLAYED"), not ${first}PlayList.m3u"
expect_eq "the playlists PLAY opened" 1 "$(grep -c . "$PLAYED")"
say "PLAY opened $(tr -d '\r' <"$PLAYED")"

# ---- Del: the ticked Right entry goes, and with it its playlist; the Left one (ticked for PLAY,
# so untick it first) stays.
click_at 21 23
click_at 229 24
focus "$MAIN"
keys Delete
wait_ini list3 l0 ""
expect_eq "the Left folder after Del" "$first" "$(ini_get list2 l0)"
second_dir=$MUSIC/$(printf '%s' "${second#M:\\}" | tr '\\' /)
[ ! -e "${second_dir}PlayList.m3u" ] || fail "Del left the playlist of $second"
first_dir=$MUSIC/$(printf '%s' "${first#M:\\}" | tr '\\' /)
[ -f "${first_dir}PlayList.m3u" ] || fail "Del deleted the playlist of $first, which was not ticked"
say "Del deleted $second and its playlist"

# ---- Shift+Del asks, and Yes empties the Left and Right sides; the playlists stay.
keys shift+Delete
box=$(win_wait '^Quavette v1\.0$' "$MAIN")
focus "$box"
keys Return
win_gone "$box"
wait_ini list2 l0 ""
[ -f "${first_dir}PlayList.m3u" ] || fail "Delete all deleted a playlist"
main_shot emptied
expect_eq "the Left rows after Delete all" 0 "$(rows_shown 16)"
expect_eq "the Scanned rows after Delete all" 1 "$(rows_shown 432)"
say "Delete all emptied the sides"

# ---- Move the last scanned entry to the Left, close, and start again: set.ini kept it.
third=$(ini_get Common l0)
focus "$MAIN"
click_at 520 24
keys a
wait_ini list2 l0 "$third"
# The window moved by the user opens where it was left.
xdotool windowmove "$MAIN" 40 60
sleep 1
eval "$(xwininfo -id "$MAIN" | awk '/Absolute upper-left X/ {print "LX=" $4} /Absolute upper-left Y/ {print "LY=" $4}')"
keys ctrl+e
q_exit_wait
grep -q '^\[Window\]' "$INI" || fail "the moved window's place was not stored: $(cat -A "$INI")"
q_start
eval "$(xwininfo -id "$MAIN" | awk '/Absolute upper-left X/ {print "RX=" $4} /Absolute upper-left Y/ {print "RY=" $4}')"
expect_eq "the window's place after a restart" "$LX,$LY" "$RX,$RY"
main_shot restarted
expect_eq "the Left rows after a restart" 1 "$(rows_shown 16)"
expect_eq "the Left folder after a restart" "$third" "$(ini_get list2 l0)"
say "a restart shows $third on the Left"

# ---- Ctrl+A ticks every Left and Right entry and again takes the ticks off; a double click on a
# list ticks its side the same way.
tick_box() { "$IM" "$PIC[9x9+21+$((19 + MENU_H))]" +repage -depth 8 rgb:- | md5sum; }
unticked=$(tick_box)
keys ctrl+a
sleep 0.5
main_shot select-all
ticked=$(tick_box)
[ "$ticked" != "$unticked" ] || fail "Ctrl+A did not tick the Left entry ($PIC)"
keys ctrl+a
sleep 0.5
main_shot select-none
expect_eq "the Left tick after Select none" "$unticked" "$(tick_box)"
xdotool mousemove --window "$MAIN" 100 $((MENU_H + 200)) click --repeat 2 --delay 80 1
sleep 0.5
main_shot double-click
expect_eq "the Left tick after a double click" "$ticked" "$(tick_box)"
say "Select all, Select none and a double click tick and untick the side"

# ---- Cancel in the wait window ends a scan of many folders before it reaches the last one.
(cd "$MUSIC" && mkdir -p $(printf 'Tapes/%04d ' $(seq 1 4000)))
printf 'x' >"$MUSIC/Tapes/4000/z.mp3"
focus "$MAIN"
main_shot before-cancel
keys F9
wait_width ge 625
click_at 524 388
W=$(win_wait '^Please wait$')
eval "$(xwininfo -id "$W" | awk '/Absolute upper-left X/ {print "WX=" $4} /Absolute upper-left Y/ {print "WY=" $4} /Width:/ {print "WW=" $2} /Height:/ {print "WH=" $2}')"
xdotool mousemove $((WX + WW / 2)) $((WY + WH - 20)) click 1
box=$(win_wait '^Quavette v1\.0$' "$MAIN")
win_gone "$W"
focus "$box"
keys Return
win_gone "$box"
[ ! -e "$MUSIC/Tapes/4000/PlayList.m3u" ] || fail "Cancel did not end the scan: it reached the last folder"
q_alive || fail "the program ended after Cancel"
say "Cancel ended the scan early"

# ---- A second start of the same copy ends at once, and the first window comes to the front.
xdotool windowminimize "$MAIN"
sleep 0.5
(cd "$T/app" && exec wine "$APP") </dev/null >>"$T/wine.log" 2>&1 &
SECOND=$!
deadline=$((SECONDS + E2E_TIMEOUT))
while kill -0 "$SECOND" 2>/dev/null; do [ "$SECONDS" -lt "$deadline" ] || fail "the second start did not end"; sleep 0.1; done
wait "$SECOND" || fail "the second start ended with a failure"
deadline=$((SECONDS + E2E_TIMEOUT))
until [ "$(xdotool getactivewindow 2>/dev/null)" = "$MAIN" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the first window did not come to the front"
    sleep 0.1
done
expect_eq "the main windows shown" 1 "$(xdotool search --onlyvisible --name '^Quavette v1\.0$' | wc -l)"
say "a second start brought the first window forward"
keys ctrl+e
q_exit_wait
say "passed"
