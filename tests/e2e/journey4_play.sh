#!/usr/bin/env bash
# Journey 4: PLAY with entries ticked on all three sides hands each ticked entry's playlist to
# the desktop's default application for playlists, through xdg-open on a bare X session: Left
# entries first, then Right, then Scanned, each in its folder. With "Hide selection" on, the
# ticks are gone afterwards, so the next PLAY opens only what is ticked anew.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin
need xdg-open

LIB=$T/music
L0="$LIB/Left one"
L1="$LIB/Left two [not ticked]"
L2="$LIB/Ärzte & Co (live)"
R0="$LIB/Right zero"
R1="$LIB/Rock 'n' Roll \$HOME \`x\`"
S0="$LIB/scan/a  b"
S1="$LIB/scan/日本語"
S2="$LIB/scan/semi;colon"
n=0
for folder in "$L0" "$L1" "$L2" "$R0" "$R1" "$S0" "$S1" "$S2"; do
    make_mp3 "$folder/track.mp3"
    printf '%s\r\n' "$folder/track.mp3" >"$folder/PlayList.m3u"
done
INI=$T/app/set.ini
{
    printf '[list2]\r\nl0=%s/\r\nl1=%s/\r\nl2=%s/\r\n' "$L0" "$L1" "$L2"
    printf '[edit1]\r\nl1=one\r\nl2=two\r\nl3=Ärzte\r\n'
    printf '[list3]\r\nl0=%s/\r\nl1=%s/\r\n' "$R0" "$R1"
    printf '[edit2]\r\nl1=zero\r\nl2=Rock\r\n'
    printf '[Common]\r\nl0=%s/\r\nl1=%s/\r\nl2=%s/\r\n' "$S0" "$S1" "$S2"
    printf '[CommonTitles]\r\nl1=a b\r\nl2=日本語\r\nl3=semi;colon\r\n'
    printf '[Options]\r\nSelNone=1\r\n'
} >"$INI"
install_standin player "$T/played.log" %f audio/x-mpegurl
opened() {  # the log lines an opening of these folders' playlists gives, in this order
    local folder
    for folder; do printf '%s\t1\t%s\n' "$folder" "$folder/PlayList.m3u"; done
}

q_start
say "tick Left 0 and 2, Right 1, every scanned entry; PLAY"
tick_entries left 0 2
tick_entries right 1
show_scan_panel
double_click_list scanned
press_play
wait_opened "$T/played.log" 6
expect_eq "the playlists PLAY opened (working folder, arguments)" \
    "$(opened "$L0" "$L2" "$R1" "$S0" "$S1" "$S2")" "$(logged_in_order "$T/played.log")"

say "Hide selection cleared the ticks: PLAY opens only the newly ticked entry"
tick_entries right 0
press_play
wait_opened "$T/played.log" 7
expect_eq "the playlists the second PLAY opened" \
    "$(opened "$L0" "$L2" "$R1" "$S0" "$S1" "$S2" "$R0")" "$(logged_in_order "$T/played.log")"

say "a playlist deleted meanwhile: PLAY opens the others, then one message names it"
rm "$L2/PlayList.m3u"
tick_entries left 0 2
press_play
box=$(win_wait '^Quavette v1\.0$' "$MAIN")
wait_opened "$T/played.log" 8
expect_eq "the playlists the third PLAY opened" \
    "$(opened "$L0" "$L2" "$R1" "$S0" "$S1" "$S2" "$R0" "$L0")" "$(logged_in_order "$T/played.log")"
# The message comes once, after the others were opened (its text is the window test's).
[ "$(win_find '^Quavette v1\.0$' "$MAIN" | wc -l)" -eq 1 ] || fail "not one message about the playlist that is gone"
focus "$box"
keys Return
win_gone "$box"

focus "$MAIN"
keys ctrl+e
q_exit_wait
say "passed"
