#!/usr/bin/env bash
# The program on a bare X session (no desktop environment, only the freedesktop mechanisms):
# the About window's links open in the default browser and mail program through xdg-open, and
# "Add to StartUp" writes an autostart entry that starts the program as a session would, and
# takes it away again; once the program is removed, the entry starts nothing and says nothing.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin
need xdg-open
: "${QUAVETTE_SOURCE_DIR:?QUAVETTE_SOURCE_DIR must name the source tree}"

# The addresses the About window carries, as its source states them.
unit2=$QUAVETTE_SOURCE_DIR/src/windows/Unit2.h
mail=$(sed -n 's/.*kContactAddress = "\(.*\)";.*/\1/p' "$unit2")
home=$(sed -n 's/.*kHomePage = "\(.*\)";.*/\1/p' "$unit2")
[ -n "$mail" ] && [ -n "$home" ] || fail "no contact address or home page in $unit2"
install_standin browser "$T/links.log" %u x-scheme-handler/http x-scheme-handler/https x-scheme-handler/mailto
INI=$T/app/set.ini
ENTRY=$XDG_CONFIG_HOME/autostart/Quavette.desktop

q_start
say "About: the three links"
menu_about
click "$ABOUT" 36 64     # HomePage, at 8,48 in the panel at 8,8
click "$ABOUT" 125 116   # the contact address, at 67,102 or further right
click "$ABOUT" 126 142   # the home page address, at 68,128
wait_opened "$T/links.log" 3
expect_eq "the addresses the links opened (working folder, arguments)" \
    "$(printf '%s\t1\t%s\n' "$T" "$home" "$T" "mailto:$mail" "$T" "$home")" "$(logged_in_order "$T/links.log")"
keys Return              # OK
win_gone "$ABOUT"

say "Add to StartUp writes an autostart entry"
[ ! -e "$ENTRY" ] || fail "an autostart entry exists before Add to StartUp was ticked"
menu_options
click "$SETTINGS" 23 449  # Add to StartUp
wait_for "the autostart entry" test -f "$ENTRY"
close_settings
expect_eq "StartUp in set.ini" 1 "$(ini_get "$INI" Options StartUp)"
expect_valid_desktop_entry "$ENTRY"
mapfile -d '' argv < <(desktop_exec_argv "$(desktop_get "$ENTRY" Exec)")
expect_eq "the command of the autostart entry" "$APP" "$(printf '%s\n' "${argv[@]}")"
focus "$MAIN"
keys ctrl+e
q_exit_wait

say "the next log-in starts the program from the entry"
# Started with the tick stored, the program renews the entry with its own path: taken away
# here, it must come back as it was.
mv "$ENTRY" "$T/entry-before"
launch_entry "$T/entry-before" "$HOME"
wait_for "the renewed autostart entry" test -f "$ENTRY"
cmp -s "$T/entry-before" "$ENTRY" || fail "the renewed autostart entry differs from the first"
[ ! -e "$HOME/set.ini" ] || fail "the program wrote set.ini into its working folder"

say "unticking Add to StartUp takes the entry away"
menu_options
click "$SETTINGS" 23 449
wait_for "the autostart entry removed" eval '[ ! -e "$ENTRY" ]'
close_settings
expect_eq "StartUp in set.ini" 0 "$(ini_get "$INI" Options StartUp)"
focus "$MAIN"
keys ctrl+e
q_exit_wait

say "once the program is removed, the session's autostart starts nothing from its entry and says nothing"
need dex
# The entry the program wrote; the session's autostart run by dex, on this home's entries only
# (the machine's own, in /etc/xdg/autostart, stay out).
cp "$T/entry-before" "$ENTRY"
expect_eq "TryExec of the autostart entry" "$APP" "$(desktop_get "$ENTRY" TryExec)"
mkdir -p "$T/no-system-entries"
autostart() { (cd "$HOME" && XDG_CONFIG_DIRS=$T/no-system-entries E2E_STARTED_BY="$T" dex --autostart "$@" 2>&1); }
dry=$(autostart --dry-run) || fail "dex --autostart --dry-run failed: $dry"
[[ $dry == *"$APP"* ]] || fail "the session's autostart would not start the program while it is there: $dry"
# Removed as a package removal removes it: the file is gone, its entry in the home stays.
mv "$APP" "$T/app/removed"
before=$(started_pids || true)
out=$(autostart) || fail "dex --autostart failed: $out"
expect_eq "what the session's autostart says" "" "$out"
expect_eq "the processes of this journey after the session's autostart" "$before" "$(started_pids || true)"
mv "$T/app/removed" "$APP"
say "passed"
