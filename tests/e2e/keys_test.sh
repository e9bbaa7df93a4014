#!/usr/bin/env bash
# The sandbox's keys pressed for real on the program's window: Space freezes the picture,
# N moves it on once, F12 saves the very pixels of the window, never over a file, and names it
# on standard error, R shows
# the tick-0 picture of the seed, Shift+R another seed, F1 shows and hides the panel, F5
# reads the constants again and refuses a missing file; F12 in a folder that cannot be
# written says so and the program goes on.
# Usage: keys_test.sh PELVANTO_BINARY   (needs DISPLAY with a window manager, xdotool, ImageMagick)
set -euo pipefail
bin=$(realpath "$1")
dir=$(mktemp -d /tmp/pelvanto-keys-XXXXXX)
. "$(dirname "$0")/../../tools/lib/window.sh"
cleanup_on_exit keys_test

mkdir "$dir/run"
cd "$dir/run"
echo "_cnt_pel 1 _cnt_nodes 8 _cnt_balls 3" > consts.ini
start_program --seed 7
wait_for_window
[ -n "$wid" ] || fail "no window appeared"
sleep 0.5
xdotool windowactivate --sync "$wid" 2>/dev/null

key() { xdotool key "$@"; sleep 0.4; }
# The window's pixels as the X server holds them, 8 bits a channel.
shot() { import -window "$wid" -depth 8 "$dir/$1.png"; }
# Number of pixels that differ between two pictures, colours only.
differ() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
same() { [ "$(differ "$dir/$1.png" "$dir/$2.png")" = 0 ] || fail "$3"; }
unlike() { [ "$(differ "$dir/$1.png" "$dir/$2.png")" != 0 ] || fail "$3"; }

key space
shot paused1; sleep 0.5; shot paused2
same paused1 paused2 "the picture still moves after Space"

key n
shot stepped1; sleep 0.5; shot stepped2
unlike paused2 stepped1 "N did not move the paused world on"
same stepped1 stepped2 "the world went on moving after one N"

# The saved picture is the window's own pixels, named by seed and tick.
key F12
saved=$(ls pelvanto-7-*.png 2>/dev/null | head -1)
[ -n "$saved" ] || fail "F12 wrote no pelvanto-7-TICK.png (folder: $(ls))"
grep -q "^pelvanto: saved $saved\$" "$dir/stderr.txt" || fail "F12 did not name $saved on standard error"
convert "$saved" -alpha off "$dir/saved.png"
same saved stepped2 "the F12 picture $saved differs from the window"
key F12
[ -f "${saved%.png}-1.png" ] || fail "a second F12 on the same tick did not write ${saved%.png}-1.png"

key r
shot restart1
unlike stepped2 restart1 "R did not change the picture"
key n; key n; key r
shot restart2
same restart1 restart2 "R does not show the same tick-0 picture twice"
key F12
[ -f pelvanto-7-0.png ] || fail "F12 after R did not save tick 0 (folder: $(ls))"

key F1
shot panel
unlike restart2 panel "F1 did not show the panel"
key F1
shot nopanel
same restart2 nopanel "a second F1 did not hide the panel"

# The panel opens clear of the start square; moved over it by its title bar (its figures
# over the square, no field), a press on the bodies of tick 0 under it is the panel's, not a
# drag.
drag_then_step() {  # a press on the start square, a move far away, one tick, the release
  xdotool mousemove --window "$wid" 110 382; sleep 0.3
  xdotool mousedown 1; sleep 0.2
  xdotool mousemove --window "$wid" 700 60; sleep 0.2
  key n
  xdotool mouseup 1; sleep 0.2
}
key r; key n
shot untouched
key r; key F1
xdotool mousemove --window "$wid" 494 16; sleep 0.2
xdotool mousedown 1; sleep 0.2
xdotool mousemove --window "$wid" 300 160; sleep 0.1
xdotool mousemove --window "$wid" 120 308; sleep 0.2
xdotool mouseup 1; sleep 0.3
drag_then_step
key F1
shot overpanel
same untouched overpanel "a press on the panel dragged a body"
key r
drag_then_step
shot dragged
unlike untouched dragged "a press on the start square without the panel dragged nothing"
xdotool mousemove --window "$wid" 700 560

# F5 reads the changed file: more balls, a new picture of tick 0.
echo "_cnt_pel 1 _cnt_nodes 8 _cnt_balls 9" > consts.ini
key F5
shot reread
unlike restart2 reread "F5 did not read the changed constants"
rm consts.ini
key F5
shot missing
same reread missing "F5 with no file changed the picture"
grep -q "cannot read consts.ini" "$dir/stderr.txt" || fail "F5 with no file said nothing on standard error"

key shift+r
key F12
others=$(ls pelvanto-*-0.png | grep -v '^pelvanto-7-' || true)
[ -n "$others" ] || fail "Shift+R kept the seed (folder: $(ls))"

kill -0 "$pid" 2>/dev/null || fail "the program ended during the keys"
key Escape
wait "$pid" || fail "the program did not end with status 0 after Esc"
pid=

# A working folder that is gone cannot take a picture, even for root: a message, no end.
mkdir "$dir/gone"
cd "$dir/gone"
start_program
wait_for_window
[ -n "$wid" ] || fail "no window appeared in the second run"
cd "$dir"
rmdir "$dir/gone"
sleep 0.5
xdotool windowactivate --sync "$wid" 2>/dev/null
key F12
grep -q "cannot write pelvanto-.*no picture saved" "$dir/stderr.txt" || fail "F12 in a missing folder gave no message"
kill -0 "$pid" 2>/dev/null || fail "the program ended after F12 failed"
key Escape
wait "$pid" || fail "the second run did not end with status 0"
pid=
echo "keys_test: ok"
