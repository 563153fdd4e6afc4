# Shared by the journeys of the Windows program: a private X server with a window manager, a
# private Wine prefix made for the journey, a copy of quavette.exe of its own, and the keyboard
# driven from outside with xdotool.
#
# A journey sources this file, calls e2e_begin, and then drives the program. Everything lives in
# one temporary folder that is removed at the end (kept with E2E_KEEP=1). When a journey fails, a
# picture of the screen goes to $E2E_ARTIFACTS.
#
# Environment: QUAVETTE_WIN_EXE (the built quavette.exe, required), E2E_ARTIFACTS (where failure
# pictures go). Exit status 77 means "skipped": only when Xvfb, xdotool, openbox or Wine is not
# installed (scripts/setup.sh installs them for its test run).

set -euo pipefail

E2E_NAME=$(basename "$0" .sh)
E2E_TIMEOUT=${E2E_TIMEOUT:-30}   # seconds any single wait may take before the journey fails

# ImageMagick's own convert, by its package path: another convert may come first on PATH.
IM=/usr/bin/convert

say() { printf '[%s %3ss] %s\n' "$E2E_NAME" "$SECONDS" "$*"; }

fail() {
    printf '[%s] FAILED: %s\n' "$E2E_NAME" "$*" >&2
    if [ -n "${DISPLAY:-}" ] && [ -n "${E2E_ARTIFACTS:-}" ]; then
        mkdir -p "$E2E_ARTIFACTS"
        if import -silent -window root "$E2E_ARTIFACTS/$E2E_NAME.png" 2>/dev/null; then
            printf '[%s] the screen at that moment: %s\n' "$E2E_NAME" "$E2E_ARTIFACTS/$E2E_NAME.png" >&2
        fi
    fi
    if [ -s "${T:-/nonexistent}/wine.log" ]; then
        printf '[%s] Wine and the program said:\n' "$E2E_NAME" >&2
        tail -n 40 "$T/wine.log" | sed 's/^/    /' >&2
    fi
    exit 1
}

need_or_skip() {
    local tool
    for tool; do
        command -v "$tool" >/dev/null 2>&1 || { say "SKIPPED: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
    done
}

X_PID= WM_PID= Q_PID= WATCH_PID=

stop_all() {
    [ -z "$Q_PID" ] || kill "$Q_PID" 2>/dev/null || true
    # The journey's own Wine server, and with it every process of its prefix.
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then wineserver -k </dev/null >/dev/null 2>&1 || true; fi
    [ -z "$WM_PID" ] || kill "$WM_PID" 2>/dev/null || true
    [ -z "$X_PID" ] || kill "$X_PID" 2>/dev/null || true
}

e2e_cleanup() {
    local rc=$?
    stop_all
    [ -z "$WATCH_PID" ] || kill "$WATCH_PID" 2>/dev/null || true
    [ -z "$X_PID" ] || wait "$X_PID" 2>/dev/null || true
    if [ -n "${T:-}" ] && [ -d "$T" ]; then
        if [ "${E2E_KEEP:-0}" = 1 ]; then
            say "kept $T"
        else
            rm -rf "$T"
        fi
    fi
    exit "$rc"
}

# Starts the X server and the window manager, makes the prefix and copies the program. Sets T,
# APP (the copy of quavette.exe), INI (its set.ini), DISPLAY and the Wine variables.
e2e_begin() {
    need_or_skip Xvfb xdotool openbox wine wineserver
    local tool
    for tool in import xwininfo od; do command -v "$tool" >/dev/null || fail "$tool is not installed"; done
    [ -x "$IM" ] || fail "ImageMagick's convert is not installed"
    : "${QUAVETTE_WIN_EXE:?QUAVETTE_WIN_EXE must name the built quavette.exe}"
    [ -f "$QUAVETTE_WIN_EXE" ] || fail "no program at $QUAVETTE_WIN_EXE"

    T=$(mktemp -d "${TMPDIR:-/tmp}/quavette-e2e-win.XXXXXX")
    trap e2e_cleanup EXIT
    trap 'exit 1' INT TERM HUP PIPE
    export HOME=$T/home XDG_CONFIG_HOME=$T/home/.config XDG_DATA_HOME=$T/home/.local/share XDG_CACHE_HOME=$T/home/.cache
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
    unset WAYLAND_DISPLAY SESSION_MANAGER || true

    # The program keeps set.ini beside itself while its folder can be written.
    mkdir -p "$T/app"
    cp "$QUAVETTE_WIN_EXE" "$T/app/quavette.exe"
    APP=$T/app/quavette.exe
    INI=$T/app/set.ini

    start_x
    make_prefix
}

start_x() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$T/display" >"$T/xvfb.log" 2>&1 &
    X_PID=$!
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until grep -q '^[0-9]' "$T/display" 2>/dev/null; do
        kill -0 "$X_PID" 2>/dev/null || { cat "$T/xvfb.log" >&2; fail "the X server did not start"; }
        [ "$SECONDS" -lt "$deadline" ] || fail "the X server did not report its display"
        sleep 0.05
    done
    export DISPLAY=:$(head -n1 "$T/display")
    # Without a window manager there is no active window, and focus follows the pointer.
    openbox --sm-disable >"$T/openbox.log" 2>&1 &
    WM_PID=$!
    # Should this shell be killed outright (a test timeout), nothing it started stays behind.
    local shell=$$
    (
        trap '' INT TERM HUP
        while kill -0 "$shell" 2>/dev/null; do sleep 1; done
        stop_all
        [ "${E2E_KEEP:-0}" = 1 ] || rm -rf "$T"
    ) </dev/null >/dev/null 2>&1 &
    WATCH_PID=$!
}

# A prefix for this journey alone: made fresh (a cached one would carry one run's leftovers into
# the next), with the fonts the program asks for and a fixed 96 pixels per inch so positions and
# sizes are the designed ones.
make_prefix() {
    export WINEPREFIX=$T/prefix WINEARCH=win64 WINEDEBUG=-all
    # No Mono or Gecko prompts, no menu entries on the host.
    export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
    wineserver -p </dev/null >/dev/null 2>&1 || true
    wine wineboot -i </dev/null >>"$T/wine.log" 2>&1 || fail "wineboot could not make the prefix"
    # Wine does not look where Debian's fonts-wine puts its fonts (Tahoma, MS Sans Serif).
    local fonts=$WINEPREFIX/drive_c/windows/Fonts
    mkdir -p "$fonts"
    if [ -d /usr/share/wine/fonts ]; then
        find /usr/share/wine/fonts -maxdepth 1 \( -name '*.ttf' -o -name '*.fon' \) -exec cp -n {} "$fonts/" \;
    fi
    [ -f "$fonts/sserife.fon" ] || fail "MS Sans Serif (fonts-wine's sserife.fon) is not there"
    # Comic Sans MS is not free, and its free look-alike Comic Neue has no Cyrillic letters, which
    # the buttons' font asks for: under Wine they show in Liberation Sans Bold (no mapping of
    # names or of "name,charset" substitutes makes Wine take a font without that character set).
    cat >"$T/setup.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Control Panel\Desktop]
"LogPixels"=dword:00000060

[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts]
"LogPixels"=dword:00000060
REG
    wine regedit /S "$(winepath -w "$T/setup.reg" 2>/dev/null)" </dev/null >>"$T/wine.log" 2>&1 || fail "regedit failed"
}

# ----------------------------------------------------------------------------------------------
# The program

# q_start: starts the copy and waits for its main window; sets Q_PID and MAIN.
q_start() {
    (cd "$T/app" && exec wine "$APP") </dev/null >>"$T/wine.log" 2>&1 &
    Q_PID=$!
    MAIN=$(win_wait '^Quavette v1\.0$')
    focus "$MAIN"
}

# q_exit_wait: the program must end by itself, with status 0.
q_exit_wait() {
    local deadline=$((SECONDS + E2E_TIMEOUT)) rc=0
    while kill -0 "$Q_PID" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the program did not end"
        sleep 0.05
    done
    wait "$Q_PID" || rc=$?
    Q_PID=
    [ "$rc" -eq 0 ] || fail "the program ended with status $rc"
}

q_alive() { [ -n "$Q_PID" ] && kill -0 "$Q_PID" 2>/dev/null; }

# ----------------------------------------------------------------------------------------------
# Windows (found by title: WM_CLASS is the exe's name, not the window class)

# win_wait REGEX [EXCLUDED ID...]: waits for a visible window with that title, other than the
# excluded ones, and prints it.
win_wait() {
    local re=$1 deadline=$((SECONDS + E2E_TIMEOUT)) id ex skip
    shift
    while :; do
        for id in $(xdotool search --onlyvisible --name "$re" 2>/dev/null || true); do
            skip=0
            for ex; do [ "$id" = "$ex" ] && skip=1; done
            [ "$skip" = 1 ] || { echo "$id"; return 0; }
        done
        [ -z "$Q_PID" ] || q_alive || fail "the program ended while a window \"$re\" was awaited"
        [ "$SECONDS" -lt "$deadline" ] || fail "no window \"$re\" appeared"
        sleep 0.1
    done
}

# menu_wait: waits for an open menu of the program (a window of its class without a title) and
# prints it.
menu_wait() {
    local deadline=$((SECONDS + E2E_TIMEOUT)) id
    while :; do
        for id in $(xdotool search --onlyvisible --classname '^quavette\.exe$' 2>/dev/null || true); do
            [ -z "$(xdotool getwindowname "$id" 2>/dev/null)" ] && { echo "$id"; return 0; }
        done
        [ "$SECONDS" -lt "$deadline" ] || fail "no menu opened"
        sleep 0.1
    done
}

win_gone() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; do
        [ "$SECONDS" -lt "$deadline" ] || fail "window $1 stayed open"
        sleep 0.05
    done
}

# win_geometry ID: "x y width height" of the X window Wine shows the window's client area and
# menu bar in (the window manager draws the caption and border around it).
win_geometry() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$X $Y $WIDTH $HEIGHT"
}

# wait_width ge|le LIMIT: waits until the main window is at least (ge) or at most (le) that wide,
# then until the timer has stopped moving it.
wait_width() {
    local deadline=$((SECONDS + E2E_TIMEOUT)) w
    while :; do
        read -r _ _ w _ < <(win_geometry "$MAIN")
        case $1 in ge) [ "$w" -ge "$2" ] && break ;; le) [ "$w" -le "$2" ] && break ;; esac
        [ "$SECONDS" -lt "$deadline" ] || fail "the main window stayed $w wide (wanted $1 $2)"
        sleep 0.05
    done
    # Then until the timer has stopped moving it.
    local last=-1
    while [ "$w" != "$last" ]; do
        last=$w
        sleep 0.3
        read -r _ _ w _ < <(win_geometry "$MAIN")
    done
}

focus() {
    timeout "$E2E_TIMEOUT" xdotool windowactivate --sync "$1" >/dev/null 2>&1 || fail "could not activate window $1"
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "window $1 did not become the active window"
        sleep 0.05
    done
}

keys() { xdotool key --delay 40 "$@"; }

# ----------------------------------------------------------------------------------------------
# Pictures

# shot ID FILE: a picture of the window as the screen shows it.
shot() { import -silent -window "$1" "$2" || fail "could not take a picture of window $1"; }

# pixel FILE X Y: the colour at that point of a picture, as "r,g,b" in 0..255. The picture is
# turned into raw samples once (FILE.rgb, its width in FILE.w), and each point read from them.
pixel() {
    if [ ! -s "$1.rgb" ] || [ "$1.rgb" -ot "$1" ]; then
        "$IM" "$1" -depth 8 "rgb:$1.rgb" && /usr/bin/identify -format '%w' "$1" >"$1.w" ||
            fail "could not read the picture $1"
    fi
    od -An -tu1 -j $(( ($3 * $(cat "$1.w") + $2) * 3 )) -N3 "$1.rgb" | awk '{print $1 "," $2 "," $3}'
}

# count_color FILE X Y W H R,G,B: how many pixels of that rectangle have exactly that colour.
count_color() {
    "$IM" "$1[${4}x${5}+${2}+${3}]" +repage -fill black +opaque "rgb($6)" -fill white -opaque "rgb($6)" \
        -colorspace gray -format '%[fx:int(mean*w*h+0.5)]' info:
}

expect_eq() {
    [ "$2" == "$3" ] && return 0
    printf '[%s] %s: expected "%s", found "%s"\n' "$E2E_NAME" "$1" "$2" "$3" >&2
    fail "$1 is not as expected"
}
