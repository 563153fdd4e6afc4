#!/usr/bin/env bash
# Journey 5: the day after a scan. The program starts with "Disk drives" chosen and no drive
# ticked; Scan is refused with "Specify location!" and changes nothing: set.ini, the scanned
# list and every playlist stay. A second start of the same copy, while the first runs, shows no
# window of its own: it calls the first window forward and ends. Once the first copy has ended,
# or been killed, the next start runs as usual.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin
: "${QUAVETTE_SCAN_EXE:?QUAVETTE_SCAN_EXE must name the built quavette-scan}"
need xmessage

LIB=$T/music
for name in Anna Bach Chopin; do make_mp3 "$LIB/$name/$name.mp3"; done
INI=$T/app/set.ini
# Yesterday: the Left side held Bach, the folders were chosen in the Settings window and scanned.
printf '[Options]\r\nMP3=1\r\n[Dirs]\r\nDir0=%s\r\n[list2]\r\nl0=%s/\r\n[edit1]\r\nl1=Bach on the left\r\n' \
    "$LIB" "$LIB/Bach" >"$INI"
"$QUAVETTE_SCAN_EXE" --ini "$INI" --kinds mp3 "$LIB" >/dev/null
expect_section "$INI" CommonTitles l1=Anna l2=Bach l3=Chopin
playlists() { for name in Anna Bach Chopin; do md5sum "$LIB/$name/PlayList.m3u" 2>/dev/null || echo "$name: none"; done; }
playlists_before=$(playlists)

say "restart: Scan with no drive ticked is refused and changes nothing"
q_start
show_scan_panel
double_click_list right        # the focus in the empty Right list: nothing highlighted anywhere
scanned_look=$(list_sum scanned)
list_save scanned "$T/scanned-before.png"
left_look=$(list_sum left)
list_save left "$T/left-before.png"
cp "$INI" "$T/before-scan.ini"
press_scan
answer_box Return              # "Specify location!"
cmp -s "$T/before-scan.ini" "$INI" || { diff <(tr -d '\r' <"$T/before-scan.ini") <(tr -d '\r' <"$INI") >&2 || true
    fail "a refused Scan changed set.ini"; }
expect_eq "the playlists after a refused Scan" "$playlists_before" "$(playlists)"
wait_list_looks scanned "$scanned_look" "$T/scanned-before.png"

say "a second start calls the first window forward and ends"
# Another program's window over ours, with the focus.
xmessage -geometry 700x600+100+50 "another program" >/dev/null 2>&1 &
OTHER_PID=$!
OTHER=$(win_wait '^xmessage$')
focus "$OTHER"
[ "$(list_sum left)" != "$left_look" ] || fail "the other window does not cover the main window"
rc=0
E2E_STARTED_BY="$T" timeout "$E2E_TIMEOUT" "$APP" >>"$T/quavette.log" 2>&1 || rc=$?
[ "$rc" -eq 0 ] || fail "the second start ended with status $rc"
q_alive || fail "the first copy ended"
expect_eq "the program's windows after the second start" "$MAIN" "$(win_find '^Quavette v1\.0$')"
# Raised over the other window: the part it covered shows again. (Without a window manager the
# X server keeps the focus where the user last put it; a desktop's window manager decides.)
wait_list_looks left "$left_look" "$T/left-before.png"
kill "$OTHER_PID" 2>/dev/null || true

say "the first copy goes on: Exit keeps the catalogue"
focus "$MAIN"
keys ctrl+e
q_exit_wait
expect_section "$INI" Common "l0=$LIB/Anna/" "l1=$LIB/Bach/" "l2=$LIB/Chopin/"
expect_section "$INI" list2 "l0=$LIB/Bach/"
expect_section "$INI" edit1 "l1=Bach on the left"
expect_eq "the playlists at the end" "$playlists_before" "$(playlists)"

say "after the first copy ended, and after one was killed, the next start runs"
q_start
kill -KILL "$Q_PID"
wait "$Q_PID" 2>/dev/null || true
Q_PID=
q_start
focus "$MAIN"
keys ctrl+e
q_exit_wait
expect_section "$INI" Common "l0=$LIB/Anna/" "l1=$LIB/Bach/" "l2=$LIB/Chopin/"
say "passed"
