#!/usr/bin/env bash
# The Debian package as a user meets it: `cpack -G DEB` builds it, dpkg installs it, a user who
# is not root starts the window (Settings, a kind ticked, Exit) and quavette-scan on a small
# tree, and the settings land in that user's ~/.config/quavette/set.ini; dpkg removes it again.
#
# dpkg -i changes the machine, so it runs only in CI (CI=true, as root, on a throwaway system)
# and only when no quavette package is installed already. Elsewhere the package's files are
# unpacked into a temporary root and used from there, with its bin folder as read-only as /usr/bin.
#
# Usage: tests/package/deb.sh BUILD_FOLDER   (a build that `cmake --build` has completed)
build=$(cd "${1:?usage: $0 BUILD_FOLDER}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
QUAVETTE_EXE=$build/quavette
source "$here/tests/e2e/lib.sh"
need cpack dpkg-deb setpriv

PKG=$(mktemp -d "${TMPDIR:-/tmp}/quavette-deb.XXXXXX")
trap 'chmod -R u+w "$PKG"; rm -rf "$PKG"' EXIT
INSTALLED=0
finish() {
    local rc=$?
    if [ "$INSTALLED" = 1 ]; then
        dpkg -r quavette >"$PKG/remove.log" 2>&1 || { cat "$PKG/remove.log" >&2; rc=1; }
        ! dpkg -s quavette >/dev/null 2>&1 || { echo "dpkg -r left quavette installed" >&2; rc=1; }
        [ ! -e /usr/bin/quavette ] || { echo "dpkg -r left /usr/bin/quavette" >&2; rc=1; }
    fi
    chmod -R u+w "$PKG"
    rm -rf "$PKG"
    (exit "$rc")
    e2e_cleanup
}

say "cpack -G DEB"
(cd "$build" && cpack -G DEB -B "$PKG/out") >"$PKG/cpack.log" 2>&1 || { cat "$PKG/cpack.log" >&2; fail "cpack failed"; }
DEB=$(ls "$PKG"/out/quavette_*.deb)
dpkg-deb -I "$DEB" >"$PKG/info" || fail "dpkg-deb cannot read $DEB"
deps=$(dpkg-deb -f "$DEB" Depends)
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 libc6; do
    [[ ",$deps," == *", $lib "* || ",$deps," == *",$lib "* ]] || fail "the package does not depend on $lib: $deps"
done
mkdir "$PKG/root"
dpkg-deb -x "$DEB" "$PKG/root"
for f in usr/bin/quavette usr/bin/quavette-scan usr/share/applications/quavette.desktop \
    usr/share/icons/hicolor/scalable/apps/quavette.svg usr/share/icons/hicolor/48x48/apps/quavette.png \
    usr/share/icons/hicolor/256x256/apps/quavette.png usr/share/man/man1/quavette.1 usr/share/man/man1/quavette-scan.1; do
    [ -s "$PKG/root/$f" ] || fail "the package does not hold /$f"
done
extra=$(cd "$PKG/root" && find . -type f | grep -v '^\./usr/' || true)
[ -z "$extra" ] || fail "the package puts files outside /usr: $extra"
expect_valid_desktop_entry "$PKG/root/usr/share/applications/quavette.desktop"
expect_eq "TryExec of the packaged menu entry" /usr/bin/quavette \
    "$(desktop_get "$PKG/root/usr/share/applications/quavette.desktop" TryExec)"

e2e_begin
trap finish EXIT
if [ "${CI:-}" = true ] && [ "$(id -u)" = 0 ] && ! dpkg -s quavette >/dev/null 2>&1; then
    say "dpkg -i $(basename "$DEB")"
    INSTALLED=1
    dpkg -i "$DEB" >"$PKG/install.log" 2>&1 || { cat "$PKG/install.log" >&2; fail "dpkg -i failed"; }
    ROOT=
else
    say "not installed with dpkg -i here (only in CI, as root, without a quavette package installed);"
    say "the package's files are used from an unpacked copy instead"
    ROOT=$PKG/root
    chmod -R a-w "$ROOT/usr/bin"
    chmod 755 "$PKG"
fi

# The user: "nobody" when we are root, else ourselves. Its home is the journey's private one,
# and XDG_CONFIG_HOME is unset, so its settings must go to ~/.config/quavette/.
unset XDG_CONFIG_HOME
chmod 755 "$T"
mkdir -p "$T/music/Album" "$T/music/Empty"
printf 'x' >"$T/music/Album/one.mp3"
as_user=()
user=$(id -un)
if [ "$(id -u)" = 0 ]; then
    user=nobody
    chown -R nobody:nogroup "$HOME" "$XDG_RUNTIME_DIR" "$T/music"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
USER_INI=$HOME/.config/quavette/set.ini
printf '#!/bin/sh\nexec %s "%s/usr/bin/quavette"\n' "${as_user[*]}" "$ROOT" >"$T/as-user"
chmod 755 "$T/as-user"
APP=$T/as-user

say "quavette-scan --help names the user's settings file"
help_end=$("${as_user[@]}" "$ROOT/usr/bin/quavette-scan" --help | tail -n1)
expect_eq "the last line of --help" "This copy uses: $USER_INI" "$help_end"

say "the window: Settings, MID ticked, closed, Exit"
q_start "$T"
menu_options
click "$SETTINGS" 263 449   # MID (MP3 is ticked at a first start)
close_settings
wait_for "set.ini in the user's ~/.config/quavette/" test -f "$USER_INI"
expect_eq "MID in the user's set.ini" 1 "$(ini_get "$USER_INI" Options MID)"
expect_eq "MP3 in the user's set.ini" 1 "$(ini_get "$USER_INI" Options MP3)"
focus "$MAIN"
keys ctrl+e
q_exit_wait

say "quavette-scan with the kinds the window stored"
"${as_user[@]}" "$ROOT/usr/bin/quavette-scan" "$T/music" >"$T/scan.log" 2>&1 ||
    { cat "$T/scan.log" >&2; fail "quavette-scan failed"; }
[ -s "$T/music/Album/PlayList.m3u" ] || fail "no playlist in the scanned album"
expect_eq "the scanned folder in the user's set.ini" "$T/music/Album/" "$(ini_get "$USER_INI" Common l0)"
expect_eq "the owner of set.ini" "$user" "$(stat -c %U "$USER_INI")"
stray=$(find "${ROOT:-/usr}/bin" -name 'set.ini*' 2>/dev/null || true)
[ -z "$stray" ] || fail "a settings file beside the installed programs: $stray"
say "passed"
