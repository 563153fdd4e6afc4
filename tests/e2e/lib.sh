# Shared by the end-to-end journeys: a private X server, a private copy of the program, a
# private home, and the mouse and keyboard driven from outside the process with xdotool.
#
# A journey sources this file, calls e2e_begin, and then drives the program. Everything lives in
# one temporary folder that is removed at the end (kept with E2E_KEEP=1). When a journey fails,
# a picture of the screen goes to $E2E_ARTIFACTS.
#
# Environment: QUAVETTE_EXE (the built program, required), QUAVETTE_SCAN_EXE (the headless
# scanner, for journeys that prepare a scanned list), E2E_ARTIFACTS (where failure pictures go).
# Exit status 77 means "skipped": only when the X server or xdotool is not installed.

set -euo pipefail

E2E_NAME=$(basename "$0" .sh)
E2E_TIMEOUT=${E2E_TIMEOUT:-20}   # seconds any single wait may take before the journey fails

# The main window's client area is 408 high; without a window manager the window has no frame,
# and its menu bar lies above the client area. It is at most 430 wide while the scan panel is
# hidden and at least 639 once F9 has revealed it.
readonly CLIENT_HEIGHT=408
readonly NARROW_LIMIT=430 WIDE_LIMIT=639

say() { printf '[%s %3ss] %s\n' "$E2E_NAME" "$SECONDS" "$*"; }

fail() {
    printf '[%s] FAILED: %s\n' "$E2E_NAME" "$*" >&2
    if [ -n "${DISPLAY:-}" ] && [ -n "${E2E_ARTIFACTS:-}" ]; then
        mkdir -p "$E2E_ARTIFACTS"
        if import -silent -window root "$E2E_ARTIFACTS/$E2E_NAME.png" 2>/dev/null; then
            printf '[%s] the screen at that moment: %s\n' "$E2E_NAME" "$E2E_ARTIFACTS/$E2E_NAME.png" >&2
        fi
    fi
    if [ -s "${T:-/nonexistent}/quavette.log" ]; then
        printf '[%s] the program said:\n' "$E2E_NAME" >&2
        sed 's/^/    /' "$T/quavette.log" >&2
    fi
    exit 1
}

need_or_skip() {
    local tool
    for tool; do
        command -v "$tool" >/dev/null 2>&1 || { say "SKIPPED: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
    done
}

need() {
    local tool
    for tool; do
        command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (scripts/setup.sh installs it)"
    done
}

X_PID=
Q_PID=
WATCH_PID=

# The processes the program started (and the program itself), by the mark q_start gives them.
started_pids() { grep -lsz -- "^E2E_STARTED_BY=$T\$" /proc/[0-9]*/environ | cut -d/ -f3; }

# Ends what this journey started: the program and what it started, then the X server.
stop_all() {
    local p
    for p in $(started_pids); do [ "$p" = "$$" ] || kill "$p" 2>/dev/null || true; done
    [ -z "$X_PID" ] || kill "$X_PID" 2>/dev/null || true
}

e2e_cleanup() {
    local rc=$?
    if [ -n "$Q_PID" ] && kill -0 "$Q_PID" 2>/dev/null; then
        kill "$Q_PID" 2>/dev/null || true
        wait "$Q_PID" 2>/dev/null || true
    fi
    [ -z "$WATCH_PID" ] || kill "$WATCH_PID" 2>/dev/null || true
    stop_all
    [ -z "$X_PID" ] || wait "$X_PID" 2>/dev/null || true
    if [ -n "${T:-}" ] && [ -d "$T" ]; then
        if [ "${E2E_KEEP:-0}" = 1 ]; then
            say "kept $T"
        else
            chmod -R u+rwx "$T" 2>/dev/null || true
            rm -rf "$T"
        fi
    fi
    exit "$rc"
}

# Starts the private X server and sets up the private home. Sets T, APP (the program's copy),
# DISPLAY, HOME and the XDG folders.
e2e_begin() {
    need_or_skip Xvfb xdotool
    need import md5sum xwininfo
    : "${QUAVETTE_EXE:?QUAVETTE_EXE must name the built quavette}"
    [ -x "$QUAVETTE_EXE" ] || fail "no program at $QUAVETTE_EXE"

    T=$(mktemp -d "${TMPDIR:-/tmp}/quavette-e2e.XXXXXX")
    trap e2e_cleanup EXIT
    trap 'exit 1' INT TERM HUP PIPE

    # The program keeps set.ini beside its executable (found through /proc/self/exe, links
    # resolved), so it runs from a copy of its own in the journey's folder.
    mkdir -p "$T/app"
    cp "$QUAVETTE_EXE" "$T/app/quavette"
    APP=$T/app/quavette

    # A home of our own: no desktop settings, default applications or autostart entries of the
    # machine's user get in, and none of ours get out.
    export HOME=$T/home
    export XDG_CONFIG_HOME=$T/home/.config XDG_DATA_HOME=$T/home/.local/share XDG_CACHE_HOME=$T/home/.cache
    export XDG_RUNTIME_DIR=$T/run
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications" "$XDG_CACHE_HOME"
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    # A bare X session: no desktop environment for xdg-open to hand over to, no browser variable.
    unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID \
          MATE_DESKTOP_SESSION_ID WAYLAND_DISPLAY BROWSER SESSION_MANAGER QT_STYLE_OVERRIDE || true
    export QT_QPA_PLATFORM=xcb

    start_x
}

# A display number nobody else holds: the server picks it and writes it to the descriptor, so
# journeys run side by side and beside other users of Xvfb on the machine. Without -noreset the
# server resets whenever its last client leaves (the program between two starts, or any
# xdotool call), and a program starting during a reset cannot connect.
start_x() {
    local screen=${E2E_SCREEN:-1024x768x24}
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$T/display" >"$T/xvfb.log" 2>&1 &
    X_PID=$!
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until grep -q '^[0-9]' "$T/display" 2>/dev/null; do
        kill -0 "$X_PID" 2>/dev/null || { cat "$T/xvfb.log" >&2; fail "the X server did not start"; }
        [ "$SECONDS" -lt "$deadline" ] || fail "the X server did not report its display"
        sleep 0.05
    done
    export DISPLAY=:$(head -n1 "$T/display")
    # Should this shell be killed outright (a test timeout), nothing it started stays behind.
    local shell=$$
    (
        trap '' INT TERM HUP
        while kill -0 "$shell" 2>/dev/null; do sleep 1; done
        stop_all
        rm -rf "$T"
    ) </dev/null >/dev/null 2>&1 &
    WATCH_PID=$!
}

# ----------------------------------------------------------------------------------------------
# The program

# q_start [working folder]: starts the copy and waits for its main window; sets Q_PID and MAIN.
q_start() {
    local cwd=${1:-$T}
    # The mark in the environment passes to everything the program starts (xdg-open and the
    # programs it opens), so openers_done can tell when they have all finished.
    (cd "$cwd" && E2E_STARTED_BY="$T" exec "$APP") >>"$T/quavette.log" 2>&1 &
    Q_PID=$!
    MAIN=$(win_wait '^Quavette v1\.0$')
    read_main_geometry
}

# q_exit_wait: the program must end by itself, with status 0.
q_exit_wait() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while kill -0 "$Q_PID" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the program did not end"
        sleep 0.05
    done
    local rc=0
    wait "$Q_PID" || rc=$?
    Q_PID=
    [ "$rc" -eq 0 ] || fail "the program ended with status $rc"
}

q_alive() { [ -n "$Q_PID" ] && kill -0 "$Q_PID" 2>/dev/null; }

# ----------------------------------------------------------------------------------------------
# Windows

# win_find REGEX [EXCLUDED ID...]: the visible windows whose title matches, less the excluded.
# A REGEX of "--menu" finds the program's open menus instead: they have no title, only the
# program's class.
win_find() {
    local re=$1
    shift
    local id ex skip found
    if [ "$re" = --menu ]; then
        found=$(xdotool search --onlyvisible --classname '^quavette$' 2>/dev/null || true)
    else
        found=$(xdotool search --onlyvisible --name "$re" 2>/dev/null || true)
    fi
    for id in $found; do
        [ "$re" = --menu ] && [ -n "$(xdotool getwindowname "$id" 2>/dev/null | grep -v '^Quavette$')" ] && continue
        skip=0
        for ex; do [ "$id" = "$ex" ] && skip=1; done
        [ "$skip" = 1 ] || echo "$id"
    done
}

# win_wait REGEX [EXCLUDED ID...]: waits for one visible window with that title and prints it.
win_wait() {
    local deadline=$((SECONDS + E2E_TIMEOUT)) ids
    while :; do
        ids=$(win_find "$@")
        if [ -n "$ids" ]; then
            echo "$ids" | head -n1
            return 0
        fi
        [ -z "$Q_PID" ] || q_alive || fail "the program ended while a window \"$1\" was awaited"
        [ "$SECONDS" -lt "$deadline" ] || fail "no window \"$1\" appeared"
        sleep 0.05
    done
}

# win_gone ID: waits until the window is no longer shown.
win_gone() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while xwininfo -id "$1" 2>/dev/null | grep 'Map State: IsViewable' >/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "window $1 stayed open"
        sleep 0.05
    done
}

# win_geometry ID: prints "x y width height".
win_geometry() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$X $Y $WIDTH $HEIGHT"
}

# The main window's size and where its client area begins (below the menu bar).
read_main_geometry() {
    read -r MAIN_X MAIN_Y MAIN_W MAIN_H < <(win_geometry "$MAIN")
    MENU_H=$((MAIN_H - CLIENT_HEIGHT))
    [ "$MENU_H" -gt 0 ] || fail "the main window is $MAIN_W x $MAIN_H: no room for the menu bar over a client area $CLIENT_HEIGHT high"
}

focus() { timeout "$E2E_TIMEOUT" xdotool windowfocus --sync "$1" || fail "could not give window $1 the focus"; }

# Keys go to the window that has the focus, as a user's would.
keys() { xdotool key --delay 40 "$@"; }
type_text() { xdotool type --delay 15 -- "$1"; }

# click ID X Y: a left click at X,Y within the window. Two clicks close together in place and
# time make a double click, which the lists take as "tick all": a click near the last one waits
# until the double-click time has passed.
LAST_CLICK=
click() {
    local now=${EPOCHREALTIME/./} w x y t
    if [ -n "$LAST_CLICK" ]; then
        read -r w x y t <<<"$LAST_CLICK"
        if [ "$w" = "$1" ] && [ $((x - $2)) -le 8 ] && [ $(($2 - x)) -le 8 ] && [ $((y - $3)) -le 8 ] &&
            [ $(($3 - y)) -le 8 ] && [ $((now - t)) -lt 700000 ]; then
            sleep "0.$(printf '%06d' $((700000 - (now - t))))"
        fi
    fi
    xdotool mousemove --window "$1" "$2" "$3" click 1
    LAST_CLICK="$1 $2 $3 ${EPOCHREALTIME/./}"
}
double_click() {
    xdotool mousemove --window "$1" "$2" "$3" click --repeat 2 --delay 60 1
    LAST_CLICK="$1 $2 $3 ${EPOCHREALTIME/./}"
}

# The same, at a point of the main window's client area.
main_click() { click "$MAIN" "$1" $(($2 + MENU_H)); }
main_double_click() { double_click "$MAIN" "$1" $(($2 + MENU_H)); }

# Controls of the main window's client area: the three lists and the three buttons.
readonly CLB1_X=16 CLB1_Y=15 CLB2_X=224 CLB2_Y=16 CLB3_X=432 CLB3_Y=16
list_x() { case $1 in left) echo $CLB1_X ;; right) echo $CLB2_X ;; scanned) echo $CLB3_X ;; esac; }
list_y() { case $1 in left) echo $CLB1_Y ;; right) echo $CLB2_Y ;; scanned) echo $CLB3_Y ;; esac; }
# The first entry's title (not its tick box): highlights it and gives the list the focus.
click_first_entry() { main_click $(($(list_x "$1") + 70)) $(($(list_y "$1") + 8)); }
# A double click below the entries ticks or unticks the whole list.
double_click_list() { main_double_click $(($(list_x "$1") + 90)) $(($(list_y "$1") + 320)); }
# tick_entries SIDE N...: ticks the entries at those positions (from 0, increasing) with the
# keyboard, from the first entry down.
tick_entries() {
    local side=$1 at=0 n
    shift
    click_first_entry "$side"
    for n; do
        while [ "$at" -lt "$n" ]; do keys Down; at=$((at + 1)); done
        keys space
    done
}
press_exit() { main_click 88 388; }
press_play() { main_click 297 388; }
press_scan() { main_click 524 388; }

# Menus. A click on the first title of the menu bar opens its menu; Escape closes the menu and
# leaves the menu bar in keyboard mode, where the arrow keys and Return go on. Each step waits
# for the menu it opens or closes, so no key reaches a menu that is not there yet.
open_menu_bar() {
    focus "$MAIN"
    click "$MAIN" 20 9
    POPUP=$(win_wait --menu "$MAIN")
    keys Escape
    win_gone "$POPUP"
}
menu_options() {
    open_menu_bar
    keys Right Return  # Options, which has no menu of its own
    SETTINGS=$(win_wait '^Settings$')
    focus "$SETTINGS"
}
menu_about() {
    open_menu_bar
    keys Right Right Return  # Help
    POPUP=$(win_wait --menu "$MAIN")
    keys Return  # About..., the first item
    ABOUT=$(win_wait '^About$')
    focus "$ABOUT"
}

# Closes the Settings window as its close box does.
close_settings() { keys Escape; win_gone "$SETTINGS"; }

# The main window's outer width, and waiting until it is at least (ge) or at most (le) a width.
main_width() { win_geometry "$MAIN" | cut -d' ' -f3; }
wait_width() {  # wait_width ge|le LIMIT
    local deadline=$((SECONDS + E2E_TIMEOUT)) w
    while :; do
        w=$(main_width)
        case $1 in ge) [ "$w" -ge "$2" ] && return 0 ;; le) [ "$w" -le "$2" ] && return 0 ;; esac
        [ "$SECONDS" -lt "$deadline" ] || fail "the main window stayed $w wide (wanted $1 $2)"
        sleep 0.05
    done
}
show_scan_panel() { focus "$MAIN"; keys F9; wait_width ge $WIDE_LIMIT; }

# answer_box KEY: waits for a message box of the program (captioned as the main window), answers
# it with the key, and waits until it has gone.
answer_box() {
    local box
    box=$(win_wait '^Quavette v1\.0$' "$MAIN")
    focus "$box"
    keys "$1"
    win_gone "$box"
}

# ----------------------------------------------------------------------------------------------
# Pictures

# region_sum ID X Y W H: a checksum of the pixels of that part of the window.
region_sum() {
    import -silent -window "$1" -crop "${4}x${5}+${2}+${3}" +repage -depth 8 rgb:- | md5sum | cut -d' ' -f1
}
region_save() {
    import -silent -window "$1" -crop "${4}x${5}+${2}+${3}" +repage "$6"
}
# list_sum SIDE: the pixels of a list with its frame and caption.
list_frame() { case $1 in left) echo "8 0 201 369" ;; right) echo "216 0 201 369" ;; scanned) echo "424 0 201 369" ;; esac; }
list_sum() { local x y w h; read -r x y w h <<<"$(list_frame "$1")"; region_sum "$MAIN" "$x" $((y + MENU_H)) "$w" "$h"; }
list_save() { local x y w h; read -r x y w h <<<"$(list_frame "$1")"; region_save "$MAIN" "$x" $((y + MENU_H)) "$w" "$h" "$2"; }

# wait_list_looks SIDE SUM PICTURE: the list must come to look as it did when SUM was taken
# (PICTURE is that earlier look, kept for the failure report).
wait_list_looks() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while [ "$(list_sum "$1")" != "$2" ]; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            if [ -n "${E2E_ARTIFACTS:-}" ]; then
                mkdir -p "$E2E_ARTIFACTS"
                cp "$3" "$E2E_ARTIFACTS/$E2E_NAME-$1-before.png"
                list_save "$1" "$E2E_ARTIFACTS/$E2E_NAME-$1-after.png"
            fi
            fail "the $1 list does not look as it did before (see $E2E_NAME-$1-before.png and -after.png)"
        fi
        sleep 0.1
    done
}

# ----------------------------------------------------------------------------------------------
# Files

# ini_section FILE SECTION: the section's key=value lines in file order (names without regard to
# case, line ends of either kind).
ini_section() {
    [ -f "$1" ] || return 0
    awk -v want="$(printf '%s' "$2" | tr '[:upper:]' '[:lower:]')" '
        { sub(/\r$/, "") }
        /^\[.*\]$/ { name = tolower(substr($0, 2, length($0) - 2)); inside = (name == want); next }
        inside && length($0) > 0 { print }' "$1"
}
ini_get() { ini_section "$1" "$2" | awk -v k="$(printf '%s' "$3" | tr '[:upper:]' '[:lower:]')" '
    { i = index($0, "="); if (i && tolower(substr($0, 1, i - 1)) == k) { print substr($0, i + 1); exit } }'; }
ini_has_section() { grep -qiE '^\['"$2"'\]'$'\r''?$' "$1" 2>/dev/null; }

# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
    [ "$2" == "$3" ] && return 0
    printf '[%s] %s:\n--- expected\n%s\n--- found\n%s\n---\n' "$E2E_NAME" "$1" "$2" "$3" >&2
    fail "$1 is not as expected"
}

# expect_section FILE SECTION LINE...: the section holds exactly these key=value lines, in order.
expect_section() {
    local file=$1 section=$2
    shift 2
    local want=
    [ $# -gt 0 ] && want=$(printf '%s\n' "$@")
    expect_eq "section [$section] of $(basename "$file")" "$want" "$(ini_section "$file" "$section")"
}

# wait_section FILE SECTION LINE...: waits until the section holds exactly these lines (a
# command's writes land a moment after its key or click), then expects them.
section_is() {
    local file=$1 section=$2
    shift 2
    local want=
    [ $# -gt 0 ] && want=$(printf '%s\n' "$@")
    [ "$(ini_section "$file" "$section")" == "$want" ]
}
wait_section() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until section_is "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || break
        sleep 0.05
    done
    expect_section "$@"
}

# wait_for WHAT COMMAND...: waits until the command succeeds (a file written, a line logged).
wait_for() {
    local what=$1 deadline=$((SECONDS + E2E_TIMEOUT))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$what did not happen"
        [ -z "$Q_PID" ] || q_alive || fail "the program ended before $what"
        sleep 0.05
    done
}

# expect_playlist FILE PATH...: the playlist holds exactly these paths, one a line, each line
# (the last too) ended by CR LF.
expect_playlist() {
    local file=$1
    shift
    [ -f "$file" ] || fail "no playlist $file"
    printf '%s\r\n' "$@" >"$T/expected.m3u"
    if ! cmp -s "$T/expected.m3u" "$file"; then
        printf '[%s] %s:\n--- expected\n' "$E2E_NAME" "$file" >&2
        cat -A "$T/expected.m3u" >&2
        printf -- '--- found\n' >&2
        cat -A "$file" >&2
        fail "playlist $file is not as expected"
    fi
}

# A real player reads the playlist: mpv, without sound or picture, must play every entry, in
# the playlist's order, and end without an error.
expect_player_plays() {
    local list=$1 out=$T/mpv.out rc=0
    need mpv
    timeout 60 mpv --no-config --ao=null --ao-null-untimed --vo=null --no-video --term-status-msg= \
        "$list" >"$out" 2>&1 || rc=$?
    local played want
    played=$(sed -n 's/^Playing: //p' "$out")
    want=$(tr -d '\r' <"$list")
    if [ "$rc" -ne 0 ] || [ "$played" != "$want" ]; then
        printf '[%s] mpv on %s ended with %s and said:\n' "$E2E_NAME" "$list" "$rc" >&2
        sed 's/^/    /' "$out" >&2
        expect_eq "what mpv played from $list" "$want" "$played"
        fail "mpv could not play every entry of $list"
    fi
}

# ----------------------------------------------------------------------------------------------
# Music: tiny files that real players decode.

_le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
_le32() { _le16 $(($1 & 65535)); _le16 $((($1 >> 16) & 65535)); }

# A tenth of a second of silence: 8 kHz, 8-bit, mono PCM.
make_wav() {
    local n=800
    mkdir -p "$(dirname "$1")"
    {
        printf 'RIFF'; _le32 $((36 + n)); printf 'WAVEfmt '; _le32 16
        _le16 1; _le16 1; _le32 8000; _le32 8000; _le16 1; _le16 8
        printf 'data'; _le32 $n
        head -c $n /dev/zero | tr '\0' '\200'
    } >"$1"
}

# Five frames of MPEG-1 Layer III silence, 128 kbit/s at 44.1 kHz: each frame is a header and
# 413 bytes of empty side information and data.
make_mp3() {
    mkdir -p "$(dirname "$1")"
    local i
    for i in 1 2 3 4 5; do printf '\xff\xfb\x90\x00'; head -c 413 /dev/zero; done >"$1"
}

# Files that are not music at all lie beside the music.
make_other() { mkdir -p "$(dirname "$1")"; printf 'not music\n' >"$1"; }

# ----------------------------------------------------------------------------------------------
# Stand-in default applications, registered in the private XDG folders

# install_standin NAME LOG FIELD-CODE MIME-TYPE...: a desktop entry NAME.desktop, default for
# those types, whose program appends one line per opening to LOG: the process id of the xdg-open
# that started it (they are started one after another, so the ids give the order of the calls
# whatever order the openings finish in), its working folder, its number of arguments and its
# arguments.
install_standin() {
    local name=$1 log=$2 code=$3
    shift 3
    mkdir -p "$T/bin"
    if [ ! -x "$T/bin/standin" ]; then
        cat >"$T/bin/standin" <<'EOF'
#!/bin/sh
log=$1
shift
opener=$$
p=$PPID
while [ -n "$p" ] && [ "$p" -gt 1 ]; do
    if [ "$(cat "/proc/$p/comm" 2>/dev/null)" = xdg-open ]; then opener=$p; break; fi
    p=$(sed -n 's/^PPid:[[:space:]]*//p' "/proc/$p/status" 2>/dev/null)
done
line=$(printf '%s\t%s\t%s' "$opener" "$(readlink "/proc/$$/cwd")" "$#")
for a in "$@"; do line=$(printf '%s\t%s' "$line" "$a"); done
printf '%s\n' "$line" >>"$log"
EOF
        chmod +x "$T/bin/standin"
    fi
    {
        printf '[Desktop Entry]\nType=Application\nName=Stand-in %s\nExec=%s %s %s\nNoDisplay=true\nMimeType=' \
            "$name" "$T/bin/standin" "$log" "$code"
        printf '%s;' "$@"
        printf '\n'
    } >"$XDG_DATA_HOME/applications/$name.desktop"
    local f=$XDG_CONFIG_HOME/mimeapps.list type
    [ -f "$f" ] || printf '[Default Applications]\n' >"$f"
    for type; do printf '%s=%s.desktop\n' "$type" "$name" >>"$f"; done
}

# openers_done: no process that the program started is running any more (the program itself
# aside). Once a command that opens files has run, this means every opening has been logged.
openers_done() {
    local p
    for p in $(started_pids); do
        [ "$p" = "$Q_PID" ] || [ "$p" = "$$" ] || return 1
    done
    return 0
}

# wait_opened LOG N: waits until the program has asked for N openings and all of them are
# logged, then expects exactly N lines in the log.
wait_opened() {
    wait_for "$2 openings" log_has_lines "$1" "$2"
    wait_for "the openers finishing" openers_done
    [ "$(log_lines "$1")" -eq "$2" ] || { cat "$1" >&2; fail "$(log_lines "$1") openings where $2 were expected"; }
}

# logged_in_order LOG: the log's lines in the order the openings were asked for, without the
# process ids. Ids wrap at pid_max (32768 on many machines, soon reached while compilers run
# beside the tests): when the ids span more than half the range, the low ones came after the wrap.
logged_in_order() {
    [ -f "$1" ] || return 1
    local max
    max=$(cat /proc/sys/kernel/pid_max 2>/dev/null || echo 32768)
    awk -F'\t' -v OFS='\t' -v max="$max" '
        { id[NR] = $1 + 0; line[NR] = $0; if (NR == 1 || id[NR] < lo) lo = id[NR]; if (id[NR] > hi) hi = id[NR] }
        END { wrapped = (hi - lo > max / 2)
              for (i = 1; i <= NR; i++) print (wrapped && id[i] < max / 2 ? id[i] + max : id[i]), line[i] }' "$1" |
        sort -n -k1,1 | cut -f3-
}
log_lines() { if [ -f "$1" ]; then wc -l <"$1"; else echo 0; fi; }
log_has_lines() { [ "$(log_lines "$1")" -ge "$2" ]; }

# ----------------------------------------------------------------------------------------------
# Desktop entries

# desktop_get FILE KEY: the key's value in the [Desktop Entry] group, escapes left as written.
desktop_get() {
    awk -v k="$2" '
        /^\[/ { inside = ($0 == "[Desktop Entry]"); next }
        inside { i = index($0, "="); if (i) { key = substr($0, 1, i - 1); sub(/[ \t]+$/, "", key)
                 if (key == k) { v = substr($0, i + 1); sub(/^[ \t]+/, "", v); print v; exit } } }' "$1"
}

# desktop_exec_argv VALUE: the program and arguments an Exec value stands for, each ended by a
# NUL, as a launcher reads them: first the escapes of a string value, then the quoting of the
# Exec key. Field codes (%f, %U...) are left out, "%%" gives "%".
desktop_exec_argv() {
    local v=$1 s= i c arg= quoted=0 have=0
    for ((i = 0; i < ${#v}; i++)); do
        c=${v:i:1}
        if [ "$c" = '\' ] && [ $((i + 1)) -lt ${#v} ]; then
            i=$((i + 1))
            case ${v:i:1} in s) s+=' ' ;; n) s+=$'\n' ;; t) s+=$'\t' ;; r) s+=$'\r' ;; '\') s+='\' ;; *) s+='\'${v:i:1} ;; esac
        else
            s+=$c
        fi
    done
    for ((i = 0; i < ${#s}; i++)); do
        c=${s:i:1}
        if [ "$quoted" = 1 ]; then
            if [ "$c" = '\' ]; then i=$((i + 1)); arg+=${s:i:1}
            elif [ "$c" = '"' ]; then quoted=0
            else arg+=$c; fi
        else
            case $c in
                ' ') [ "$have" = 1 ] && printf '%s\0' "$arg"; arg= have=0 ;;
                '"') quoted=1 have=1 ;;
                '%') i=$((i + 1)); [ "${s:i:1}" = % ] && { arg+=%; have=1; } ;;
                *) arg+=$c have=1 ;;
            esac
        fi
    done
    [ "$have" = 1 ] && printf '%s\0' "$arg"
    return 0
}

# expect_valid_desktop_entry FILE: desktop-file-validate finds nothing to say about it.
expect_valid_desktop_entry() {
    need desktop-file-validate
    local out rc=0
    out=$(desktop-file-validate "$1" 2>&1) || rc=$?
    [ "$rc" -eq 0 ] && [ -z "$out" ] || { printf '%s\n' "$out" >&2; fail "$1 is not a valid desktop entry"; }
}

# launch_entry FILE [WORKING FOLDER]: starts the program the way a launcher or the session's
# autostart does, from the entry's Exec, and waits for the main window (sets Q_PID and MAIN).
launch_entry() {
    local argv=()
    mapfile -d '' argv < <(desktop_exec_argv "$(desktop_get "$1" Exec)")
    [ ${#argv[@]} -gt 0 ] || fail "$1 has no Exec"
    (cd "${2:-$HOME}" && E2E_STARTED_BY="$T" exec "${argv[@]}") >>"$T/quavette.log" 2>&1 &
    Q_PID=$!
    MAIN=$(win_wait '^Quavette v1\.0$')
    read_main_geometry
}
