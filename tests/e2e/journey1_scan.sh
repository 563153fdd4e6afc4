#!/usr/bin/env bash
# Journey 1: the first start without set.ini, the Settings window, Create automatically, Scan.
# Afterwards every music folder has its playlist, set.ini holds what the user chose and what
# the scan found, a real player plays the playlists, and the next start shows the same list.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin

LIB=$T/music
make_mp3 "$LIB/top song.mp3"
make_mp3 "$LIB/Album One/10 Outro.mp3"
make_mp3 "$LIB/Album One/2 Intro.mp3"
make_wav "$LIB/Album One/1 First.wav"
make_other "$LIB/Album One/cover.jpg"
make_other "$LIB/Album One/notes.mp3.txt"
make_mp3 "$LIB/Album One/CD [2]/Ärger (live).mp3"
make_wav "$LIB/Album One/CD [2]/b side.WAV"
make_other "$LIB/empty folder/readme.txt"
make_wav "$LIB/Ünïcödé & Co/Straße.wav"
make_mp3 "$LIB/Ünïcödé & Co/Über [remix].mp3"
make_other "$LIB/Ünïcödé & Co/not ticked.wma"
install_standin player "$T/played.log" %f audio/x-mpegurl
INI=$T/app/set.ini

say "first start, without set.ini"
q_start
[ ! -e "$INI" ] || fail "set.ini exists before anything was stored"

say "Settings: the first start's kinds but WMA, Directories, the library's folder"
menu_options
click "$SETTINGS" 263 404   # WMA, ticked at a first start: unticked
click "$SETTINGS" 23 264    # Directories
click "$SETTINGS" 61 292    # Show (the folder picker)
click "$SETTINGS" 222 252   # the folder field
type_text "$LIB"
click "$SETTINGS" 451 254   # +
close_settings
wait_for "storing the Settings window" ini_has_section "$INI" Dirs
expect_section "$INI" Dirs "Dir0=$LIB"
for kind in MP3 WMA WAV MID MIDI KAR VOC SND FLAC OGG OGA OPUS M4A AAC AIF AIFF APE WV; do
    want=1
    case $kind in WMA | MID | MIDI | KAR | VOC | SND) want=0 ;; esac
    expect_eq "$kind in set.ini" "$want" "$(ini_get "$INI" Options "$kind")"
done

say "Create automatically (F9) widens the window; Scan"
[ "$(main_width)" -le $NARROW_LIMIT ] || fail "the main window starts $(main_width) wide"
show_scan_panel
press_scan
answer_box Return   # "Searching complete!"

say "the playlists"
expect_playlist "$LIB/PlayList.m3u" "$LIB/top song.mp3"
expect_playlist "$LIB/Album One/PlayList.m3u" \
    "$LIB/Album One/2 Intro.mp3" "$LIB/Album One/10 Outro.mp3" "$LIB/Album One/1 First.wav"
expect_playlist "$LIB/Album One/CD [2]/PlayList.m3u" \
    "$LIB/Album One/CD [2]/Ärger (live).mp3" "$LIB/Album One/CD [2]/b side.WAV"
expect_playlist "$LIB/Ünïcödé & Co/PlayList.m3u" "$LIB/Ünïcödé & Co/Über [remix].mp3" "$LIB/Ünïcödé & Co/Straße.wav"
[ ! -e "$LIB/empty folder/PlayList.m3u" ] || fail "a folder without music got a playlist"

say "the scanned list in set.ini"
expect_section "$INI" Common "l0=$LIB/" "l1=$LIB/Album One/" "l2=$LIB/Album One/CD [2]/" "l3=$LIB/Ünïcödé & Co/"
expect_section "$INI" CommonTitles "l1=music" "l2=Album One" "l3=CD [2]" "l4=Ünïcödé & Co"

# How the list looks now, with the focus in the left list so no entry of it is highlighted.
double_click_list left
scanned_look=$(list_sum scanned)
list_save scanned "$T/scanned-before.png"

say "Exit"
press_exit
q_exit_wait
expect_section "$INI" Common "l0=$LIB/" "l1=$LIB/Album One/" "l2=$LIB/Album One/CD [2]/" "l3=$LIB/Ünïcödé & Co/"
ini_has_section "$INI" list2 && fail "Exit stored a Left side that has no entries"

say "a real player plays every playlist in our order"
for list in "$LIB/PlayList.m3u" "$LIB/Album One/PlayList.m3u" "$LIB/Album One/CD [2]/PlayList.m3u" \
    "$LIB/Ünïcödé & Co/PlayList.m3u"; do
    expect_player_plays "$list"
done

say "second start: the same scanned list"
q_start
show_scan_panel
double_click_list left
wait_list_looks scanned "$scanned_look" "$T/scanned-before.png"
# The entries hold their folders too: ticked all at once and played, each opens its playlist.
double_click_list scanned
press_play
wait_for "four playlists opened" log_has_lines "$T/played.log" 4
expect_eq "the playlists Play opened (working folder, arguments)" \
    "$(printf '%s\t1\t%s\n' "$LIB" "$LIB/PlayList.m3u" "$LIB/Album One" "$LIB/Album One/PlayList.m3u" \
        "$LIB/Album One/CD [2]" "$LIB/Album One/CD [2]/PlayList.m3u" "$LIB/Ünïcödé & Co" "$LIB/Ünïcödé & Co/PlayList.m3u")" \
    "$(logged_in_order "$T/played.log")"
say "F9 again narrows the window"
focus "$MAIN"
keys F9
wait_width le $NARROW_LIMIT
keys ctrl+e
q_exit_wait
say "passed"
