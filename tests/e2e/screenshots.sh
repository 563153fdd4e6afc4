#!/usr/bin/env bash
# Pictures of every window, taken in a private X server as the journeys drive the program:
#   tests/e2e/screenshots.sh [OUTPUT FOLDER]      (default: the build's e2e-artifacts/screenshots)
# The README's pictures are made with OUTPUT FOLDER = docs. QUAVETTE_EXE defaults to
# build/quavette, QUAVETTE_SCAN_EXE to build/quavette-scan.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
: "${QUAVETTE_EXE:=$root/build/quavette}"
export QUAVETTE_EXE
source "$here/lib.sh"
OUT=${1:-${E2E_ARTIFACTS:-$root/build/e2e-artifacts}/screenshots}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
e2e_begin

MUSIC=$T/Music
for album in "Jazz/Autumn Leaves" "Jazz/Blue in Green" "Jazz/So What" "Classical/Cello Suites" \
    "Classical/Préludes" "Classical/Goldberg [1981]" "Rock/Live at the Hall" "Rock/Demos"; do
    for track in "01 Opening" "02 Theme" "03 Variations" "04 Finale"; do make_mp3 "$MUSIC/$album/$track.mp3"; done
    make_wav "$MUSIC/$album/05 Bonus.wav"
done
INI=$T/app/set.ini
write_settings() {  # the catalogue the pictures show, and the folders a scan searches
    {
        printf '[list2]\r\nl0=%s/\r\nl1=%s/\r\nl2=%s/\r\n' "$MUSIC/Jazz/Autumn Leaves" "$MUSIC/Classical/Cello Suites" \
            "$MUSIC/Rock/Live at the Hall"
        printf '[edit1]\r\nl1=Sunday morning jazz\r\nl2=Bach: Cello Suites\r\nl3=Live at the Hall\r\n'
        printf '[list3]\r\nl0=%s/\r\nl1=%s/\r\n' "$MUSIC/Classical/Préludes" "$MUSIC/Jazz/So What"
        printf '[edit2]\r\nl1=Préludes\r\nl2=So What\r\n'
        printf '[Options]\r\nMP3=1\r\nWAV=1\r\n'
        printf '[Dirs]\r\nDir0=%s\r\n' "$1"
    } >"$INI"
}
shot() {  # shot WINDOW NAME
    import -silent -window "$1" "$OUT/$2.png"
    say "$OUT/$2.png"
}

write_settings "$MUSIC"
# The folder window opens on the user's music folder.
printf 'XDG_MUSIC_DIR="%s"\n' "$MUSIC/Jazz" >"$XDG_CONFIG_HOME/user-dirs.dirs"
q_start

# The main window with a ticked entry on each side.
tick_entries left 0
tick_entries right 1
press_exit_hover() { xdotool mousemove --window "$MAIN" 5 $((MENU_H + 404)); }  # the pointer out of the way
press_exit_hover
shot "$MAIN" main-window

# Settings, as journey 1 leaves it.
menu_options
click "$SETTINGS" 23 264    # Directories
click "$SETTINGS" 200 214   # the folder in the list
xdotool mousemove --window "$SETTINGS" 470 460
shot "$SETTINGS" settings
close_settings

# The scan panel after a scan.
show_scan_panel
press_scan
answer_box Return
click_first_entry scanned
keys Down space Down Down space
press_exit_hover
read_main_geometry
shot "$MAIN" main-window-scan

# The folder window on an album, and the name window for it.
focus "$MAIN"
keys ctrl+n
FOLDERS=$(win_wait '^Select directory$')
focus "$FOLDERS"
click "$FOLDERS" 60 56
keys End Up Return         # Blue in Green, the second of the three albums
xdotool mousemove --window "$FOLDERS" 480 5
shot "$FOLDERS" folder-window
click "$FOLDERS" 362 228    # OK
NAME=$(win_wait '^Specify name$')
focus "$NAME"
xdotool mousemove --window "$NAME" 180 5
shot "$NAME" name-window
click "$NAME" 35 83         # Left
click "$NAME" 96 80         # OK
win_gone "$NAME"

# About.
menu_about
xdotool mousemove --window "$ABOUT" 290 205
shot "$ABOUT" about
keys Return
win_gone "$ABOUT"
focus "$MAIN"
keys ctrl+e
q_exit_wait

# The wait window, over the main window, while a scan of many folders runs: the program is
# paused the moment the window shows, so the picture catches it.
BIG=$T/many
mkdir -p "$BIG"
albums=()
for i in $(seq -w 1 6000); do albums+=("$BIG/Album $i"); done
mkdir -- "${albums[@]}"
for album in "${albums[@]}"; do : >"$album/01 Track.mp3"; done
write_settings "$BIG"
q_start
menu_options
click "$SETTINGS" 23 264    # Directories: every start begins with Disk drives
close_settings
show_scan_panel
press_scan
WAIT=$(win_wait '^Please wait$')
# Some folders into the scan, so the list behind shows them.
# grep reads to the end (no -q): with pipefail, a reader that stopped early would make the
# pipeline fail with SIGPIPE however the section looked.
wait_for "thirty folders scanned" eval 'ini_section "$INI" CommonTitles | grep "^l30=" >/dev/null'
kill -STOP "$Q_PID"
read -r x y w h < <(win_geometry "$MAIN")
import -silent -window root -crop "${w}x${h}+${x}+${y}" +repage "$OUT/wait-window.png"
say "$OUT/wait-window.png"
# The rest of the scan is of no interest here.
kill -CONT "$Q_PID"
kill "$Q_PID"
wait "$Q_PID" || true
Q_PID=

for name in main-window main-window-scan settings folder-window name-window wait-window about; do
    [ -s "$OUT/$name.png" ] || fail "no picture $name.png"
done
expect_eq "size of the main window's picture" "423 $((408 + MENU_H))" "$(identify -format '%w %h' "$OUT/main-window.png")"
expect_eq "size of the Settings window's picture" "478 613" "$(identify -format '%w %h' "$OUT/settings.png")"
say "passed"
