#!/usr/bin/env bash
# The Windows installer under Wine: a silent install puts both programs into Program Files, a
# Start-menu entry and an entry in the list of installed programs; the installed program starts
# and, as its folder is one the user may not write (as Program Files is for a user who is no
# administrator), keeps its settings under %APPDATA%; a silent uninstall takes the programs, the
# entry and the folder away and leaves the user's settings.
#
# Write permission is what tells the program where its settings go, and root may write any
# folder: run as root, the journey runs Wine as "nobody", in a prefix of its own.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
: "${QUAVETTE_WIN_SETUP:?QUAVETTE_WIN_SETUP must name the built installer}"
: "${QUAVETTE_WIN_ZIP:?QUAVETTE_WIN_ZIP must name the built zip}"
[ -f "$QUAVETTE_WIN_SETUP" ] || fail "no installer at $QUAVETTE_WIN_SETUP"
[ -f "$QUAVETTE_WIN_ZIP" ] || fail "no zip at $QUAVETTE_WIN_ZIP"
need_or_skip Xvfb xdotool openbox wine wineserver setpriv unzip

as_user=()
if [ "$(id -u)" = 0 ]; then as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --); fi
# Wine and its server as the user who owns the prefix.
W() { "${as_user[@]}" wine "$@"; }
stop_all() {
    [ -z "$Q_PID" ] || kill "$Q_PID" 2>/dev/null || true
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then "${as_user[@]}" wineserver -k </dev/null >/dev/null 2>&1 || true; fi
    [ -z "$WM_PID" ] || kill "$WM_PID" 2>/dev/null || true
    [ -z "$X_PID" ] || kill "$X_PID" 2>/dev/null || true
}

T=$(mktemp -d "${TMPDIR:-/tmp}/quavette-e2e-win.XXXXXX")
trap e2e_cleanup EXIT
trap 'exit 1' INT TERM HUP PIPE
export HOME=$T/home XDG_CONFIG_HOME=$T/home/.config XDG_DATA_HOME=$T/home/.local/share XDG_CACHE_HOME=$T/home/.cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
unset WAYLAND_DISPLAY SESSION_MANAGER || true
cp "$QUAVETTE_WIN_SETUP" "$T/setup.exe"
mkdir -p "$T/portable"
unzip -q "$QUAVETTE_WIN_ZIP" -d "$T/portable"
start_x
[ ${#as_user[@]} -eq 0 ] || chown -R nobody:nogroup "$T"
chmod 755 "$T"

export WINEPREFIX=$T/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
W wineboot -i </dev/null >>"$T/wine.log" 2>&1 || fail "wineboot could not make the prefix"
fonts=$WINEPREFIX/drive_c/windows/Fonts
"${as_user[@]}" find /usr/share/wine/fonts -maxdepth 1 \( -name '*.ttf' -o -name '*.fon' \) -exec cp -n {} "$fonts/" \;

# ---- A silent install.
(cd "$T" && W "$T/setup.exe" /S) </dev/null >>"$T/wine.log" 2>&1 || fail "the silent install failed"
DIR=$WINEPREFIX/drive_c/Program\ Files/Quavette
for f in quavette.exe quavette-scan.exe uninstall.exe; do [ -f "$DIR/$f" ] || fail "the install left no $f in Program Files"; done
LINK=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Quavette.lnk
[ -f "$LINK" ] || fail "the install made no Start-menu entry"
KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quavette'
W reg query "$KEY" /v UninstallString </dev/null 2>/dev/null | grep -q 'uninstall.exe' ||
    fail "the install left no entry in the list of installed programs"
say "installed into Program Files with a Start-menu entry"

# ---- The installed program, in a folder its user may not write.
chmod a-w "$DIR"
(cd "$T" && exec "${as_user[@]}" wine 'C:\Program Files\Quavette\quavette.exe') </dev/null >>"$T/wine.log" 2>&1 &
Q_PID=$!
MAIN=$(win_wait '^Quavette v1\.0$')
focus "$MAIN"
# Settings' close stores the preferences.
keys alt+o
S=$(win_wait '^Settings$')
focus "$S"
keys Escape
win_gone "$S"
focus "$MAIN"
keys ctrl+e
q_exit_wait
[ ! -e "$DIR/set.ini" ] || fail "the installed program wrote set.ini into Program Files"
SETTINGS=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Roaming/quavette/set.ini' | head -n1)
[ -n "$SETTINGS" ] && grep -q '^MP3=1' "$SETTINGS" || fail "the installed program kept no settings under %APPDATA%"
say "the installed program keeps its settings in ${SETTINGS#"$WINEPREFIX"/}"

# ---- A silent uninstall (as an administrator, who may write Program Files). Its copy of itself
# goes on working after the command has returned: what it leaves is awaited.
chmod u+w "$DIR"
W 'C:\Program Files\Quavette\uninstall.exe' /S </dev/null >>"$T/wine.log" 2>&1 || fail "the silent uninstall failed"
deadline=$((SECONDS + E2E_TIMEOUT))
while [ -e "$DIR" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the uninstall left $(ls -A "$DIR" | tr '\n' ' ')in Program Files"
    sleep 0.2
done
[ ! -e "$LINK" ] || fail "the uninstall left the Start-menu entry"
if W reg query "$KEY" </dev/null >/dev/null 2>&1; then fail "the uninstall left the entry in the list of installed programs"; fi
[ -f "$SETTINGS" ] || fail "the uninstall deleted the user's settings"
say "uninstalled; the user's settings stay"

# ---- The portable copy keeps its settings beside itself.
PORTABLE=$T/portable/Quavette
[ -f "$PORTABLE/quavette.exe" ] && [ -f "$PORTABLE/quavette-scan.exe" ] || fail "the zip holds no Quavette folder with both programs"
(cd "$PORTABLE" && exec "${as_user[@]}" wine "$PORTABLE/quavette.exe") </dev/null >>"$T/wine.log" 2>&1 &
Q_PID=$!
MAIN=$(win_wait '^Quavette v1\.0$')
focus "$MAIN"
keys alt+o
S=$(win_wait '^Settings$')
focus "$S"
keys Escape
win_gone "$S"
focus "$MAIN"
keys ctrl+e
q_exit_wait
grep -q '^MP3=1' "$PORTABLE/set.ini" || fail "the portable copy kept no set.ini beside itself"
say "the portable copy keeps its set.ini beside itself"
say "passed"
