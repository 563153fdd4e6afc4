#!/usr/bin/env bash
# Journey 6: quavette-scan rescans while the window is open (as a scheduled rescan would). The
# window must not write its old list back: A in the window afterwards moves one entry of the
# command's scan, and set.ini holds that scan with the one entry moved.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_begin
: "${QUAVETTE_SCAN_EXE:?QUAVETTE_SCAN_EXE must name the built quavette-scan}"

LIB=$T/music
for name in Anna Bach Chopin Debussy Elgar; do make_mp3 "$LIB/$name/$name.mp3"; done
INI=$T/app/set.ini
"$QUAVETTE_SCAN_EXE" --ini "$INI" --kinds mp3 "$LIB" >/dev/null
expect_section "$INI" CommonTitles l1=Anna l2=Bach l3=Chopin l4=Debussy l5=Elgar

q_start
show_scan_panel

say "quavette-scan rescans beside the open window: Bach has gone, Franck is new"
rm -r "$LIB/Bach"
make_mp3 "$LIB/Franck/Franck.mp3"
"$QUAVETTE_SCAN_EXE" --ini "$INI" --kinds mp3 "$LIB" >/dev/null
expect_section "$INI" CommonTitles l1=Anna l2=Chopin l3=Debussy l4=Elgar l5=Franck

say "A in the window moves Anna and keeps the command's scan"
click_first_entry scanned       # Anna
keys a
wait_section "$INI" list2 "l0=$LIB/Anna/"
wait_section "$INI" Common "l0=$LIB/Chopin/" "l1=$LIB/Debussy/" "l2=$LIB/Elgar/" "l3=$LIB/Franck/"
expect_section "$INI" CommonTitles l1=Chopin l2=Debussy l3=Elgar l4=Franck
expect_section "$INI" edit1 "l1=Anna"

say "Z moves the next entry of the new list: Debussy"
click_first_entry scanned       # Chopin
keys Down z
wait_section "$INI" list3 "l0=$LIB/Debussy/"
expect_section "$INI" Common "l0=$LIB/Chopin/" "l1=$LIB/Elgar/" "l2=$LIB/Franck/"

say "an editor takes Anna off the Left side; Exit writes nothing back over it"
sed -i "\\#^l0=$LIB/Anna/\r\$#d" "$INI"
expect_section "$INI" list2
cp "$INI" "$T/before-exit.ini"
focus "$MAIN"
keys ctrl+e
q_exit_wait
cmp -s "$T/before-exit.ini" "$INI" || { diff "$T/before-exit.ini" "$INI" >&2; fail "Exit changed what the editor wrote"; }
say "passed"
