#!/usr/bin/env bash
# `cmake --install` gives a menu entry and an icon that desktops accept, and the installed
# program, started from its menu entry, keeps its set.ini beside itself.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
: "${QUAVETTE_BUILD_DIR:?QUAVETTE_BUILD_DIR must name the build tree}"
: "${CMAKE_COMMAND:=cmake}"
e2e_begin

PREFIX="$T/inst/my apps"
say "cmake --install --prefix \"$PREFIX\""
"$CMAKE_COMMAND" --install "$QUAVETTE_BUILD_DIR" --prefix "$PREFIX" >"$T/install.log" 2>&1 ||
    { cat "$T/install.log" >&2; fail "cmake --install failed"; }
for f in bin/quavette bin/quavette-scan share/applications/quavette.desktop \
    share/icons/hicolor/scalable/apps/quavette.svg share/icons/hicolor/48x48/apps/quavette.png \
    share/icons/hicolor/256x256/apps/quavette.png; do
    [ -s "$PREFIX/$f" ] || fail "cmake --install did not install $f"
done
[ -x "$PREFIX/bin/quavette" ] || fail "the installed program is not executable"
ENTRY=$PREFIX/share/applications/quavette.desktop
expect_valid_desktop_entry "$ENTRY"
expect_eq "Icon of the menu entry" quavette "$(desktop_get "$ENTRY" Icon)"
expect_eq "TryExec of the menu entry" "$PREFIX/bin/quavette" "$(desktop_get "$ENTRY" TryExec)"
mapfile -d '' argv < <(desktop_exec_argv "$(desktop_get "$ENTRY" Exec)")
expect_eq "the command of the menu entry" "$PREFIX/bin/quavette" "$(printf '%s\n' "${argv[@]}")"
for size in 48 256; do
    expect_eq "size of the ${size}x$size icon" "$size $size" \
        "$(identify -format '%w %h' "$PREFIX/share/icons/hicolor/${size}x$size/apps/quavette.png")"
done

say "started from its menu entry, the installed program keeps set.ini beside itself"
APP=$PREFIX/bin/quavette
launch_entry "$ENTRY" "$HOME"
menu_options
click "$SETTINGS" 263 449   # MID (MP3 is ticked at a first start)
close_settings
wait_for "set.ini beside the installed program" test -f "$PREFIX/bin/set.ini"
expect_eq "MID in the installed program's set.ini" 1 "$(ini_get "$PREFIX/bin/set.ini" Options MID)"
expect_eq "MP3 in the installed program's set.ini" 1 "$(ini_get "$PREFIX/bin/set.ini" Options MP3)"
[ ! -e "$HOME/set.ini" ] || fail "the installed program wrote set.ini into its working folder"
focus "$MAIN"
keys ctrl+e
q_exit_wait
say "passed"
