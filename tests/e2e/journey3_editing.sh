#!/usr/bin/env bash
# Journey 3: the editing commands on a scanned list. A and Z move scanned entries to the Left
# and the Right side, Del removes the ticked ones (keeping a playlist another side still holds),
# Delete all answered No changes nothing and answered Yes empties the Left and Right sides.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin
: "${QUAVETTE_SCAN_EXE:?QUAVETTE_SCAN_EXE must name the built quavette-scan}"

LIB=$T/music
for name in Anna Bach Chopin Debussy Elgar; do make_mp3 "$LIB/$name/$name.mp3"; done
INI=$T/app/set.ini
# The Left side already holds Bach's folder under a title of its own; the scan then fills the
# scanned list, as the Scan button does.
printf '[list2]\r\nl0=%s/\r\n[edit1]\r\nl1=Bach on the left\r\n' "$LIB/Bach" >"$INI"
"$QUAVETTE_SCAN_EXE" --ini "$INI" --kinds mp3 "$LIB" >/dev/null
expect_section "$INI" CommonTitles l1=Anna l2=Bach l3=Chopin l4=Debussy l5=Elgar

q_start
show_scan_panel

say "A moves the highlighted scanned entry to the Left side"
click_first_entry scanned       # Anna
keys a
wait_section "$INI" Common "l0=$LIB/Bach/" "l1=$LIB/Chopin/" "l2=$LIB/Debussy/" "l3=$LIB/Elgar/"
expect_section "$INI" CommonTitles l1=Bach l2=Chopin l3=Debussy l4=Elgar
expect_section "$INI" list2 "l0=$LIB/Bach/" "l1=$LIB/Anna/"
expect_section "$INI" edit1 "l1=Bach on the left" "l2=Anna"
[ -f "$LIB/Anna/PlayList.m3u" ] || fail "the moved entry's playlist was deleted"

say "Z moves the highlighted scanned entry to the Right side"
click_first_entry scanned       # Bach
keys Down z                     # Chopin
wait_section "$INI" Common "l0=$LIB/Bach/" "l1=$LIB/Debussy/" "l2=$LIB/Elgar/"
expect_section "$INI" CommonTitles l1=Bach l2=Debussy l3=Elgar
expect_section "$INI" list3 "l0=$LIB/Chopin/"
expect_section "$INI" edit2 "l1=Chopin"
expect_section "$INI" list2 "l0=$LIB/Bach/" "l1=$LIB/Anna/"

say "Del removes the ticked entries"
tick_entries scanned 0 1        # Bach (also on the Left) and Debussy
keys Delete
wait_section "$INI" Common "l0=$LIB/Elgar/"
expect_section "$INI" CommonTitles l1=Elgar
expect_section "$INI" list2 "l0=$LIB/Bach/" "l1=$LIB/Anna/"
expect_section "$INI" edit1 "l1=Bach on the left" "l2=Anna"
expect_section "$INI" list3 "l0=$LIB/Chopin/"
expect_section "$INI" edit2 "l1=Chopin"
[ -f "$LIB/Bach/PlayList.m3u" ] || fail "Del deleted the playlist of a folder the Left side still holds"
[ ! -e "$LIB/Debussy/PlayList.m3u" ] || fail "Del kept the playlist of a folder no side holds any more"

say "Delete all, answered No, changes nothing"
cp "$INI" "$T/before-no.ini"
focus "$MAIN"
keys shift+Delete
answer_box n                    # "Are you sure to remove all?"
# The next question can only come once the first answer's command has ended.
focus "$MAIN"
keys shift+Delete
box=$(win_wait '^Quavette v1\.0$' "$MAIN")
cmp -s "$T/before-no.ini" "$INI" || fail "Delete all answered No changed set.ini"

say "Delete all, answered Yes, empties the Left and Right sides"
focus "$box"
keys y
win_gone "$box"
wait_for "Delete all erasing the Left side" eval '! ini_has_section "$INI" list2'
for section in list2 list3 edit1 edit2; do
    ini_has_section "$INI" $section && fail "Delete all left section [$section]"
done
expect_section "$INI" Common "l0=$LIB/Elgar/"
expect_section "$INI" CommonTitles l1=Elgar
for name in Anna Bach Chopin Elgar; do
    [ -f "$LIB/$name/PlayList.m3u" ] || fail "Delete all deleted $name's playlist"
done

say "Exit"
cp "$INI" "$T/before-exit.ini"
focus "$MAIN"
keys ctrl+e
q_exit_wait
cmp -s "$T/before-exit.ini" "$INI" || fail "Exit with empty Left and Right sides changed set.ini"
say "passed"
