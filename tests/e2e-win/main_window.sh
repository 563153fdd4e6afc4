#!/usr/bin/env bash
# The Windows program's main window under Wine: the first start without set.ini shows the window
# at its designed size, place, colours and captions (checked pixel by pixel) and its menu with
# pictures; F9 slides the scan panel into view and F9 again out of it; Ctrl+E ends the program. A
# start with a set.ini of two Left entries and a red Left colour shows those entries on red, a
# click ticks one, and Ctrl+E writes the Left side back. A save that Windows refuses (set.ini
# read-only) is reported in an error box owned by the main window, and the window stays open; the
# close box then ends it.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
e2e_begin

readonly CLIENT_W=423 CLIENT_H=408
BLACK=0,0,0 YELLOW=255,255,0 RED=255,0,0

# The window's client area in a picture of the X window: Wine shows the menu bar above it, and
# the window manager draws the caption and border outside.
main_shot() {
    PIC=$T/main-$1.png
    shot "$MAIN" "$PIC"
    read -r _ _ MAIN_W MAIN_H < <(win_geometry "$MAIN")
    MENU_H=$((MAIN_H - CLIENT_H))
}
at() { pixel "$PIC" "$1" $(($2 + MENU_H)); }
# expect_pixels LINE...: each line "x y want" within the client area; want is a colour, or
# "edge" for anything but black (the lines of frames, list borders and buttons).
expect_pixels() {
    local line x y want got
    for line; do
        read -r x y want <<<"$line"
        got=$(at "$x" "$y")
        if [ "$want" = edge ]; then
            [ "$got" != "$BLACK" ] || fail "at $x,$y of the client area: black, where a line should be (picture $PIC)"
        else
            expect_eq "the colour at $x,$y of the client area" "$want" "$got"
        fi
    done
}
# yellow_in X Y W H: how many yellow pixels that rectangle of the client area holds.
yellow_in() { count_color "$PIC" "$1" $(($2 + MENU_H)) "$3" "$4" "$YELLOW"; }
# ---- First start, no set.ini.
q_start
main_shot first
say "main window $MAIN_W x $MAIN_H, menu bar $MENU_H high"
expect_eq "the client width" "$CLIENT_W" "$MAIN_W"
[ "$MENU_H" -ge 15 ] && [ "$MENU_H" -le 30 ] || fail "the window is $MAIN_H high: no client area $CLIENT_H high below a menu bar"
# Centred on the 1024 x 768 screen.
eval "$(xwininfo -id "$MAIN" | awk '/Absolute upper-left X/ {print "AX=" $4} /Absolute upper-left Y/ {print "AY=" $4}')"
cx=$((AX + MAIN_W / 2)) cy=$((AY + MAIN_H / 2))
[ $((cx - 512)) -le 8 ] && [ $((512 - cx)) -le 8 ] && [ $((cy - 384)) -le 30 ] && [ $((384 - cy)) -le 30 ] ||
    fail "the window's centre is at $cx,$cy, not near the screen's 512,384"

# Every edge of the frames, lists and buttons, one pixel inside and one outside: positions and
# sizes as designed. The window, the frames and the lists are black; the captions yellow.
expect_pixels \
    "7 200 $BLACK" "8 200 edge" "208 200 edge" "209 200 $BLACK" \
    "215 200 $BLACK" "216 200 edge" "416 200 edge" "417 200 $BLACK" \
    "15 200 $BLACK" "16 200 edge" "200 200 edge" "201 200 $BLACK" \
    "100 14 $BLACK" "100 15 edge" "100 360 edge" "100 361 $BLACK" \
    "223 200 $BLACK" "224 200 edge" "408 200 edge" "409 200 $BLACK" \
    "300 15 $BLACK" "300 16 edge" "300 360 edge" "300 361 $BLACK" \
    "100 200 $BLACK" "300 200 $BLACK" "212 200 $BLACK" "212 404 $BLACK" \
    "7 388 $BLACK" "8 388 edge" "168 388 edge" "169 388 $BLACK" \
    "88 375 $BLACK" "88 376 edge" "88 400 edge" "88 401 $BLACK" \
    "175 388 $BLACK" "176 388 edge" "418 388 edge" "419 388 $BLACK"
for caption in "16 0 120 14 Left" "224 0 120 14 Right"; do
    read -r x y w h name <<<"$caption"
    n=$(yellow_in "$x" "$y" "$w" "$h")
    [ "$n" -ge 40 ] || fail "the $name frame's caption shows $n yellow pixels (picture $PIC)"
done
[ "$(yellow_in 20 20 170 330)" = 0 ] || fail "the empty Left list shows yellow (picture $PIC)"

# ---- Alt+P opens the Play List menu, each item with its picture (among them Select all's green
# tick and Create automatically's orange bolt); Escape closes it.
keys alt+p
POPUP=$(menu_wait)
shot "$POPUP" "$T/menu.png"
[ "$(count_color "$T/menu.png" 0 0 48 200 20,150,40)" -ge 10 ] || fail "the menu shows no picture for Select all ($T/menu.png)"
[ "$(count_color "$T/menu.png" 0 0 48 200 250,160,20)" -ge 10 ] || fail "the menu shows no picture for Create automatically ($T/menu.png)"
keys Escape Escape
win_gone "$POPUP"

# ---- F9 slides the scan panel into view, F9 again out of it.
keys F9
wait_width ge 625
main_shot wide
say "with the scan panel: $MAIN_W wide"
[ "$MAIN_W" -le 640 ] || fail "the window grew to $MAIN_W, past the scan panel"
expect_pixels "423 200 $BLACK" "424 200 edge" "624 200 edge" "432 200 edge" "616 200 edge" "500 200 $BLACK" \
    "424 388 edge" "624 388 edge" "500 375 $BLACK"
n=$(yellow_in 432 0 180 14)
[ "$n" -ge 100 ] || fail "the scan panel's caption \"List of the scanned songs\" shows $n yellow pixels (picture $PIC)"
keys F9
wait_width le 424
main_shot narrow
say "without the scan panel: $MAIN_W wide"
[ "$MAIN_W" -ge 420 ] || fail "the window narrowed to $MAIN_W, past its designed width"

# ---- Ctrl+E ends the program; nothing was there to write.
keys ctrl+e
q_exit_wait
say "Ctrl+E ended the program"
[ ! -s "$INI" ] || [ -z "$(tr -d '\r\n' <"$INI")" ] || fail "a first start with empty sides wrote $(cat "$INI")"

# ---- A set.ini of two Left entries, a caption and a red Left colour.
printf '[list2]\r\nl0=C:\\Music\\Jazz\\\r\nl1=C:\\Music\\Rock\\\r\n[edit1]\r\nl1=Sunday jazz\r\nl2=Rock at the Hall\r\n[Options]\r\nCaptionLeft=My music\r\nLeftColor=255\r\n' >"$INI"
q_start
main_shot stored
expect_pixels "100 200 $RED" "300 200 $BLACK" "212 200 $BLACK"
# Rows are 13 pixels high from the list's inside (the list's border is 2 pixels): two rows with
# titles, the third empty.
row_yellow() { yellow_in 34 $((17 + 13 * $1)) 160 13; }
[ "$(row_yellow 0)" -ge 20 ] || fail "the first Left row shows no title (picture $PIC)"
[ "$(row_yellow 1)" -ge 20 ] || fail "the second Left row shows no title (picture $PIC)"
[ "$(row_yellow 2)" = 0 ] || fail "a third Left row shows text (picture $PIC)"
[ "$(yellow_in 16 0 120 14)" -ge 40 ] || fail "the Left caption is not shown (picture $PIC)"
# A click on the first row's tick box ticks it: the box's inside changes.
before=$("$IM" "$PIC[9x9+21+$((19 + MENU_H))]" +repage -depth 8 rgb:- | md5sum)
xdotool mousemove --window "$MAIN" 24 $((MENU_H + 23)) click 1
sleep 0.5
main_shot ticked
after=$("$IM" "$PIC[9x9+21+$((19 + MENU_H))]" +repage -depth 8 rgb:- | md5sum)
[ "$before" != "$after" ] || fail "a click on the first row's tick box changed nothing (picture $PIC)"
keys ctrl+e
q_exit_wait
# The Left side is written back as it was loaded.
grep -q $'^l0=C:\\\\Music\\\\Jazz\\\\\r$' "$INI" || fail "set.ini lost the first Left folder: $(cat -A "$INI")"
grep -q $'^l1=C:\\\\Music\\\\Rock\\\\\r$' "$INI" || fail "set.ini lost the second Left folder: $(cat -A "$INI")"

# ---- A refused save keeps the window open. The Left folder stored under a key other than l0
# makes the save change the file, and the file is read-only.
printf '[list2]\r\nl7=C:\\Music\\Jazz\\\r\n' >"$INI"
chmod a-w "$INI"
before=$(md5sum <"$INI")
q_start
keys ctrl+e
box=$(win_wait '^Quavette v1\.0$' "$MAIN")
xprop -id "$box" WM_TRANSIENT_FOR | grep -q "window id # $(printf '0x%x' "$MAIN")" ||
    fail "the error box is not owned by the main window: $(xprop -id "$box" WM_TRANSIENT_FOR)"
focus "$box"
keys Return
win_gone "$box"
q_alive || fail "the program ended although its save was refused"
expect_eq "the read-only set.ini" "$before" "$(md5sum <"$INI")"
say "a refused save was reported and kept the window open"
# Writable again, the close box (the window manager's Alt+F4) saves and ends the program.
chmod u+w "$INI"
focus "$MAIN"
keys alt+F4
q_exit_wait
grep -q $'^l0=C:\\\\Music\\\\Jazz\\\\\r$' "$INI" || fail "the close box did not save the Left side: $(cat -A "$INI")"
say "passed"
