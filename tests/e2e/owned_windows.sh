#!/usr/bin/env bash
# Windows that behave like desktop windows, on a real X server: the folder, name, Settings and
# About windows name their owner in their transient hint (a window manager keeps them above it
# and minimises them with it); no window of fixed size asks for a maximise button, and the main
# window, which can be resized, does; Enter is OK
# and Esc closes in the folder and name windows.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin
need xprop

LIB=$T/music
make_mp3 "$LIB/Album/a.mp3"
INI=$T/app/set.ini
printf '[Options]\r\nMP3=1\r\n' >"$INI"

# owner_of ID: the window the transient hint names, as a decimal id; empty when there is none.
owner_of() {
    local id
    id=$(xprop -id "$1" WM_TRANSIENT_FOR | sed -n 's/.*window id # \(0x[0-9a-fA-F]*\).*/\1/p')
    [ -n "$id" ] && printf '%d\n' "$id"
    return 0
}
expect_owner() {  # expect_owner WHAT ID OWNER
    expect_eq "the owner named by the $1's transient hint" "$3" "$(owner_of "$2")"
}

# no_maximise WHAT ID: the window's Motif hints ask for no maximise function or button.
no_maximise() {
    local hints flags functions decorations
    hints=$(xprop -id "$2" _MOTIF_WM_HINTS | sed -n 's/.*= //p')
    [ -n "$hints" ] || fail "the $1 gives the window manager no Motif hints"
    IFS=', ' read -r flags functions decorations _ <<<"$hints"
    # Functions: 0x10 is maximise; decorations: 0x40 is the maximise button.
    if (( (flags & 1) && (functions & 0x10) )) || (( (flags & 2) && (decorations & 0x40) )) ||
        (( (flags & 1) && (functions & 1) )) || (( (flags & 2) && (decorations & 1) )); then
        fail "the $1 asks for a maximise button (Motif hints $hints)"
    fi
}

# can_maximise WHAT ID: the window's Motif hints, if any, leave the maximise function and button.
can_maximise() {
    local hints flags functions decorations
    hints=$(xprop -id "$2" _MOTIF_WM_HINTS | sed -n 's/.*= //p')
    [ -n "$hints" ] || return 0
    IFS=', ' read -r flags functions decorations _ <<<"$hints"
    # A set first bit means "all but those named".
    if (( flags & 1 )) && { (( functions & 1 )) && (( functions & 0x10 )) || ! (( functions & 1 )) && ! (( functions & 0x10 )); }; then
        fail "the $1 asks for no maximise function (Motif hints $hints)"
    fi
    if (( flags & 2 )) && { (( decorations & 1 )) && (( decorations & 0x40 )) || ! (( decorations & 1 )) && ! (( decorations & 0x40 )); }; then
        fail "the $1 asks for no maximise button (Motif hints $hints)"
    fi
}

# The folder window opens on the user's music folder: here the album.
printf 'XDG_MUSIC_DIR="%s"\n' "$LIB/Album" >"$XDG_CONFIG_HOME/user-dirs.dirs"
q_start "$T"
# The main window can be resized, so it offers to be maximised.
can_maximise "main window" "$MAIN"
expect_eq "the main window's transient hint" "" "$(owner_of "$MAIN")"

say "Settings and About are owned by the main window"
menu_options
expect_owner "Settings window" "$SETTINGS" "$MAIN"
no_maximise "Settings window" "$SETTINGS"
close_settings
menu_about
expect_owner "About window" "$ABOUT" "$MAIN"
no_maximise "About window" "$ABOUT"
keys Escape
win_gone "$ABOUT"

say "The folder window is owned by the main window; Enter is OK"
focus "$MAIN"
keys ctrl+n
FOLDERS=$(win_wait '^Select directory$')
expect_owner "folder window" "$FOLDERS" "$MAIN"
no_maximise "folder window" "$FOLDERS"
focus "$FOLDERS"
click "$FOLDERS" 362 32          # the file list's first item: a.mp3
keys Return
NAME=$(win_wait '^Specify name$')
expect_playlist "$LIB/Album/PlayList.m3u" "$LIB/Album/a.mp3"

say "The name window is owned by the folder window; Esc closes it"
expect_owner "name window" "$NAME" "$FOLDERS"
no_maximise "name window" "$NAME"
focus "$NAME"
keys Escape
win_gone "$NAME"
# Closed before a side was chosen: no entry.
ini_has_section "$INI" list2 && fail "Esc in the name window stored an entry"

say "Esc closes a folder window without writing anything"
rm "$LIB/Album/PlayList.m3u"
focus "$MAIN"
keys ctrl+n
FOLDERS=$(win_wait '^Select directory$')
focus "$FOLDERS"
keys Escape
win_gone "$FOLDERS"
[ -e "$LIB/Album/PlayList.m3u" ] && fail "Esc in the folder window wrote a playlist"

say "Alt+P opens the Play List menu"
focus "$MAIN"
keys alt+p
POPUP=$(win_wait --menu "$MAIN")
keys Escape
win_gone "$POPUP"

focus "$MAIN"
keys ctrl+e
q_exit_wait
say "passed"
