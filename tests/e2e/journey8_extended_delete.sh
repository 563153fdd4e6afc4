#!/usr/bin/env bash
# Journey 8: Delete selected and the playlists in the extended form. The program's own extended
# playlist goes with its entry, also once its lines no longer match the tags (the song was
# replaced by a longer one since the scan: only the tag cache's memory knows the file for the
# program's); a hand-made extended playlist stays.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin
: "${QUAVETTE_SCAN_EXE:?QUAVETTE_SCAN_EXE must name the built quavette-scan}"

LIB=$T/music
make_mp3 "$LIB/Ours/song.mp3"
make_mp3 "$LIB/Mine/tune.mp3"
mine=$(printf '#EXTM3U\r\n#EXTINF:1,My favourite tune\r\n%s\r\n' "$LIB/Mine/tune.mp3")
printf '%s' "$mine" >"$LIB/Mine/PlayList.m3u"
INI=$T/app/set.ini
# The Left side holds the hand-made list's folder; the scan (with the journey's own tag cache,
# as the window will have it) writes the other folder's playlist in the extended form.
printf '[list2]\r\nl0=%s/\r\n[edit1]\r\nl1=Mine\r\n' "$LIB/Mine" >"$INI"
"$QUAVETTE_SCAN_EXE" --ini "$INI" --kinds mp3 --lines extended "$LIB" >/dev/null 2>"$T/scan.err" || true
expect_section "$INI" CommonTitles l1=Ours
grep -q '^#EXTINF:' "$LIB/Ours/PlayList.m3u" || fail "the scan wrote no extended playlist"
[ -s "$XDG_CACHE_HOME/quavette/tags.sqlite" ] || fail "the scan kept no tag cache"
# The song replaced by one of two seconds: its line in the playlist no longer says what the tags do.
for i in $(seq 80); do printf '\xff\xfb\x90\x00'; head -c 413 /dev/zero; done >"$LIB/Ours/song.mp3"

q_start
show_scan_panel

say "Del removes both entries, the program's playlist and not the hand-made one"
tick_entries left 0
tick_entries scanned 0
keys Delete
wait_for "the entries leaving set.ini" eval '! ini_has_section "$INI" Common && ! ini_has_section "$INI" list2'
[ ! -e "$LIB/Ours/PlayList.m3u" ] || fail "Del kept the program's own extended playlist"
[ "$(cat "$LIB/Mine/PlayList.m3u")" = "$mine" ] || fail "Del changed the hand-made playlist"
[ -f "$LIB/Ours/song.mp3" ] && [ -f "$LIB/Mine/tune.mp3" ] || fail "Del touched a music file"
import -window root "$T/after-delete.png"   # kept with E2E_KEEP=1

say "Exit"
focus "$MAIN"
keys ctrl+e
q_exit_wait
say "passed"
