#!/usr/bin/env bash
# Going back and forward in the run's history with the real keys: paused, Left x5 shows the
# very tick the run had five ticks before (its F12 picture is pelvanto-sim's picture of the
# recording cut at that tick), Right x2 the tick two later; F6 saves that moment and
# pelvanto-sim --state runs on from it to the bytes of the uninterrupted run; resumed there,
# the recording forgets the old future and still replays to the state the program ends with.
# Usage: time_machine_test.sh PELVANTO_BINARY PELVANTO_SIM_BINARY   (needs DISPLAY with a
# window manager, xdotool and ImageMagick)
set -euo pipefail
bin=$(realpath "$1")
sim=$(realpath "$2")
dir=$(mktemp -d /tmp/pelvanto-time-XXXXXX)
. "$(dirname "$0")/../../tools/lib/window.sh"
. "$(dirname "$0")/ball_shots.sh"
cleanup_on_exit time_machine_test

cd "$dir"
# One ball and a short chain, the ball damped so that it comes to rest and can be found.
echo "_cnt_pel 1 _cnt_nodes 6 _cnt_balls 1 _kV 5" > consts.ini

key() { xdotool key "$@"; sleep 0.3; }
# The only F12 picture or F6 state of tick TICK: its name, waited for up to 10 s (a loaded
# machine may take a while to answer the key).
saved() {
  local name
  for _ in $(seq 100); do
    name=$(ls pelvanto-7-"$1".$2 2>/dev/null | head -1)
    [ -n "$name" ] && { echo "$name"; return; }
    sleep 0.1
  done
}
# The tick of the newest F12 picture, waited for as saved() waits.
newest_picture() {
  local tick
  for _ in $(seq 100); do
    tick=$(ls pelvanto-7-*.png 2>/dev/null | sed 's/pelvanto-7-\([0-9]*\)\.png/\1/' | sort -n | tail -1)
    [ -n "$tick" ] && { echo "$tick"; return; }
    sleep 0.1
  done
}
# cut_at TICK: the recording so far, its events up to TICK and an end line there.
cut_at() {
  awk -v t="$1" '$1 == "at" && $2 > t { next } $1 == "end" { next } { print } END { print "end " t }' run.replay
}
# Pixels that differ between two pictures, colours only, but for their bottom rows: Mesa's
# window and pbuffer surfaces now and then cover a pixel of a disk that crosses that edge
# differently (the F6 state, compared bit for bit, shows the moment is the same).
differ() {
  convert "$1" -gravity South -chop 0x1 +repage differ-a.png
  convert "$2" -gravity South -chop 0x1 +repage differ-b.png
  compare -metric AE differ-a.png differ-b.png null: 2>&1 || true
}

start_program --seed 7 --record run.replay --final-state final.txt
wait_for_window
[ -n "$wid" ] || fail "no window titled \"Pelvanto THE GAME\" appeared"
xdotool windowactivate --sync "$wid" 2>/dev/null
read -r x y < <(on_floor) || fail "the ball does not come to rest on the floor: at $x,$y"
# Paused with the ball held mid-drag, then let go: the release is the run's newest event.
xdotool mousemove --window "$wid" "$x" "$y" mousedown 1
for step in 1 2 3 4; do
  xdotool mousemove --window "$wid" $((x + (500 - x) * step / 4)) $((y + (200 - y) * step / 4))
  sleep 0.05
done
# The last move reaches a step some ticks before the pause: the F6 state below holds the mouse
# as it was then, for the 3 ticks it is run on.
sleep 0.2
key space
xdotool mouseup 1
sleep 0.3
key F12
tip=$(newest_picture)
[ -n "$tip" ] || fail "F12 wrote no picture (folder: $(ls))"
grep -q "^at $tip release" run.replay || fail "the release is not recorded at the paused tick $tip: $(tail -n 2 run.replay)"

for _ in 1 2 3 4 5; do key Left; done
key F12
back=$(saved $((tip - 5)) png)
[ -n "$back" ] || fail "after Left x5, F12 did not save tick $((tip - 5)) (folder: $(ls))"
cut_at $((tip - 5)) >cut5.replay
size=$(identify -format '%wx%h' "$back")
env "${preload[@]}" "$sim" --replay cut5.replay --png sim5.png --size "$size" >/dev/null || fail "pelvanto-sim cannot draw cut5.replay"
convert "$back" -alpha off f12-5.png
convert sim5.png -alpha off sim5-rgb.png
# The moment shown is the run's to the bit; then its picture is the runner's picture of it.
key F6
state5=$(saved $((tip - 5)) state)
[ -n "$state5" ] || fail "after Left x5, F6 did not save tick $((tip - 5)) (folder: $(ls))"
"$sim" --state "$state5" --ticks 0 >state5.txt || fail "pelvanto-sim cannot read $state5"
"$sim" --replay cut5.replay >run5.txt
cmp -s state5.txt run5.txt || fail "the state after Left x5 is not the run's tick $((tip - 5))"
pixels=$(differ f12-5.png sim5-rgb.png)
[ "$pixels" = 0 ] || fail "the picture after Left x5 differs from the run's tick $((tip - 5)) in $pixels pixels, its state not"

key Right
key Right
key F12
key F6
ahead=$(saved $((tip - 3)) png)
[ -n "$ahead" ] || fail "after Right x2, F12 did not save tick $((tip - 3)) (folder: $(ls))"
cut_at $((tip - 3)) >cut3.replay
env "${preload[@]}" "$sim" --replay cut3.replay --png sim3.png --size "$size" >/dev/null || fail "pelvanto-sim cannot draw cut3.replay"
convert "$ahead" -alpha off f12-3.png
convert sim3.png -alpha off sim3-rgb.png
[ "$(differ f12-3.png sim3-rgb.png)" = 0 ] || fail "the picture after Right x2 is not the run's tick $((tip - 3))"

# The moment F6 saved runs on to the run's bytes: 3 ticks to the paused tick, 20 past it.
state=$(saved $((tip - 3)) state)
[ -n "$state" ] || fail "F6 did not save tick $((tip - 3)) (folder: $(ls))"
"$sim" --state "$state" --ticks 3 >from-state.txt || fail "pelvanto-sim --state $state failed"
cut_at "$tip" >cut0.replay
"$sim" --replay cut0.replay >run-tip.txt
cmp -s from-state.txt run-tip.txt || fail "the F6 state run on 3 ticks is not the run's tick $tip"

# Resumed at tick tip-3, the ball still held as it was then: the release and anything after
# it leave the recording, which replays to the state the program ends with.
key space
sleep 0.7
key Escape
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
grep -q "^at $tip release" run.replay && fail "the release of the old future is still in the recording"
"$sim" --replay run.replay >replayed.txt || fail "pelvanto-sim cannot replay run.replay: $(tail -n 3 run.replay)"
cmp -s replayed.txt final.txt || fail "the recording does not replay to the final state"
echo "time_machine_test: paused at tick $tip, back 5, forward 2, exact; resumed and replayed"
