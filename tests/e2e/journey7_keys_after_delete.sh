#!/usr/bin/env bash
# Journey 7: the keyboard goes on working after Delete selected. Its wait window keeps every
# input away while it works; once it has gone, Ctrl+N, F9, Alt+O and Shift+Del must work at
# once, without a click into the window first.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin
# A window manager, as on a desktop: it is the one that moves the focus between windows.
need openbox
openbox --sm-disable --config-file /dev/null >"$T/openbox.log" 2>&1 &
WM_PID=$!
trap 'rc=$?; kill $WM_PID 2>/dev/null || true; (exit $rc); e2e_cleanup' EXIT
wait_for "the window manager" eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'

LIB=$T/music
names=(A B C D E)
for name in "${names[@]}"; do
    make_mp3 "$LIB/$name/$name.mp3"
    printf '%s\r\n' "$LIB/$name/$name.mp3" >"$LIB/$name/PlayList.m3u"
done
INI=$T/app/set.ini
{
    printf '[list2]\r\n'
    for i in "${!names[@]}"; do printf 'l%d=%s/\r\n' "$i" "$LIB/${names[$i]}"; done
    printf '[edit1]\r\n'
    for i in "${!names[@]}"; do printf 'l%d=%s\r\n' $((i + 1)) "${names[$i]}"; done
    printf '[Options]\r\nMP3=1\r\n'
} >"$INI"

q_start
left=("${names[@]}")
# delete_first: ticks the Left side's first entry and deletes it with Del.
delete_first() {
    tick_entries left 0
    keys Delete
    left=("${left[@]:1}")
    local want=() i
    for i in "${!left[@]}"; do want+=("l$i=$LIB/${left[$i]}/"); done
    wait_section "$INI" list2 "${want[@]}"
    # The wait window has gone once the file is written and the playlist deleted.
    wait_for "the wait cursor and window going" eval '[ ! -e "$LIB/${names[$((${#names[@]} - ${#left[@]} - 1))]}/PlayList.m3u" ]'
    sleep 0.3
}

say "Del, then Ctrl+N opens the folder window"
delete_first
keys ctrl+n
FOLDERS=$(win_wait '^Select directory$')
focus "$FOLDERS"
keys Escape
win_gone "$FOLDERS"

say "Del, then F9 opens the scan panel"
delete_first
narrow=$(main_width)
keys F9
wait_width ge $((narrow + 200))  # the window manager's frame counts towards the designed width

say "Del, then Alt+O opens the Settings window"
delete_first
keys alt+o
SETTINGS=$(win_wait '^Settings$')
focus "$SETTINGS"
close_settings

say "Del, then Shift+Del asks about Delete all"
delete_first
keys shift+Delete
answer_box n
expect_section "$INI" list2 "l0=$LIB/E/"

focus "$MAIN"
keys ctrl+e
q_exit_wait
say "passed"
