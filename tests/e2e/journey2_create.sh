#!/usr/bin/env bash
# Journey 2: playlists made by hand. Ctrl+N, a folder picked in the folder window, OK, a title in
# the name window, Left, OK; then one more on the Right. After a restart both entries are there
# with their titles and folders, and a real player plays what the folder window wrote.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin

LIB=$T/music
ALPHA="$LIB/Alpha [live]"
BETA="$LIB/Bêta ß"
make_mp3 "$ALPHA/b.mp3"
make_wav "$ALPHA/A.WAV"
make_mp3 "$ALPHA/c (1).mp3"
make_other "$ALPHA/x.wma"
make_wav "$BETA/song 10.wav"
make_mp3 "$BETA/song 9.mp3"
make_other "$BETA/cover.png"
INI=$T/app/set.ini
printf '[Options]\r\nMP3=1\r\nWAV=1\r\n' >"$INI"
install_standin player "$T/played.log" %f audio/x-mpegurl

# The folder window opens on the user's music folder (XDG_MUSIC_DIR), here the library, not
# on the program's working folder.
printf 'XDG_MUSIC_DIR="%s"\n' "$LIB" >"$XDG_CONFIG_HOME/user-dirs.dirs"
q_start "$T"

# pick_folder UP: in the folder window, from the last item of the folder list (the current
# folder's last subfolder, or the current folder itself when it has none) go UP items up and
# open that folder.
FOLDER_LIST_FIRST="60 56"   # the folder list at 8,48: a point in its first item
FOLDER_OK="362 228"         # OK at 248,216, 229 x 25
new_folder_window() {
    focus "$MAIN"
    keys ctrl+n
    FOLDERS=$(win_wait '^Select directory$')
    focus "$FOLDERS"
    click "$FOLDERS" $FOLDER_LIST_FIRST
}
open_item() {  # open_item UP: End, UP times Up, Return
    local i
    keys End
    for ((i = 0; i < $1; i++)); do keys Up; done
    keys Return
}
NAME_EDIT="92 50" NAME_LEFT="35 83" NAME_OK="96 80" NAME_RIGHT="155 83"

say "Create: Alpha [live] on the Left, titled by the user"
new_folder_window
open_item 1                     # the library's subfolders are Alpha [live], Bêta ß
click "$FOLDERS" $FOLDER_OK
NAME=$(win_wait '^Specify name$')
win_gone "$FOLDERS"
focus "$NAME"
click "$NAME" $NAME_EDIT
keys ctrl+a
type_text "Live at the Alpha"
click "$NAME" $NAME_LEFT
click "$NAME" $NAME_OK
win_gone "$NAME"
expect_playlist "$ALPHA/PlayList.m3u" "$ALPHA/A.WAV" "$ALPHA/b.mp3" "$ALPHA/c (1).mp3"
wait_for "the title stored" ini_has_section "$INI" edit1
expect_section "$INI" list2 "l0=$ALPHA/"
expect_section "$INI" edit1 "l1=Live at the Alpha"

say "Create: Bêta ß on the Right, with the title the window proposes"
new_folder_window               # opens where the last one was left: Alpha [live]
open_item 1                     # up to the library
open_item 0                     # its last subfolder, Bêta ß
click "$FOLDERS" $FOLDER_OK
NAME=$(win_wait '^Specify name$')
focus "$NAME"
click "$NAME" $NAME_RIGHT
click "$NAME" $NAME_OK
win_gone "$NAME"
expect_playlist "$BETA/PlayList.m3u" "$BETA/song 9.mp3" "$BETA/song 10.wav"
wait_for "the title stored" ini_has_section "$INI" edit2
expect_section "$INI" list2 "l0=$ALPHA/"
expect_section "$INI" list3 "l0=$BETA/"
expect_section "$INI" edit1 "l1=Live at the Alpha"
expect_section "$INI" edit2 "l1=Bêta ß"

# How the two lists look now. PLAY with nothing ticked opens nothing and takes the focus out of
# the lists, so neither shows a highlighted entry.
press_play
left_look=$(list_sum left)
right_look=$(list_sum right)
list_save left "$T/left-before.png"
list_save right "$T/right-before.png"

say "Exit and start again"
focus "$MAIN"
keys ctrl+e
q_exit_wait
expect_section "$INI" list2 "l0=$ALPHA/"
expect_section "$INI" list3 "l0=$BETA/"
q_start
press_play
wait_list_looks left "$left_look" "$T/left-before.png"
wait_list_looks right "$right_look" "$T/right-before.png"

say "both entries play their playlists, Left first"
double_click_list left
double_click_list right
press_play
wait_for "two playlists opened" log_has_lines "$T/played.log" 2
expect_eq "the playlists Play opened (working folder, arguments)" \
    "$(printf '%s\t1\t%s\n' "$ALPHA" "$ALPHA/PlayList.m3u" "$BETA" "$BETA/PlayList.m3u")" \
    "$(logged_in_order "$T/played.log")"
focus "$MAIN"
keys ctrl+e
q_exit_wait
expect_section "$INI" edit1 "l1=Live at the Alpha"
expect_section "$INI" edit2 "l1=Bêta ß"

say "a real player plays both playlists in our order"
expect_player_plays "$ALPHA/PlayList.m3u"
expect_player_plays "$BETA/PlayList.m3u"
say "passed"
