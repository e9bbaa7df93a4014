#!/usr/bin/env bash
# The pace keys pressed for real: ] three times runs many more ticks a second than [ three
# times (as the stats line counts them), and a run recorded at either pace, a drag with the
# real mouse in slow motion among it, replays to the very state the program ends with.
# Usage: speed_test.sh PELVANTO_BINARY PELVANTO_SIM_BINARY   (needs DISPLAY with a window
# manager, xdotool and ImageMagick)
set -euo pipefail
bin=$(realpath "$1")
sim=$(realpath "$2")
dir=$(mktemp -d /tmp/pelvanto-speed-XXXXXX)
. "$(dirname "$0")/../../tools/lib/window.sh"
. "$(dirname "$0")/ball_shots.sh"
cleanup_on_exit speed_test

cd "$dir"
echo "_cnt_pel 1 _cnt_nodes 6 _cnt_balls 1 _kV 5" > consts.ini

# run_at KEY NAME: a recorded run with KEY pressed three times, then SECONDS of it (and the
# drag when NAME is slow), ended by Esc; sets rate to its ticks a second.
run_at() {
  local key=$1 name=$2
  PELVANTO_STATS=1 start_program --seed 3 --record "$name.replay" --final-state "$name.txt"
  wait_for_window
  [ -n "$wid" ] || fail "$name: no window appeared"
  xdotool windowactivate --sync "$wid" 2>/dev/null
  for _ in 1 2 3; do xdotool key "$key"; sleep 0.1; done
  sleep 1.5
  if [ "$name" = slow ]; then
    read -r x y < <(ball)
    xdotool mousemove --window "$wid" "$x" "$y" mousedown 1
    for step in 1 2 3 4; do
      xdotool mousemove --window "$wid" $((x + (500 - x) * step / 4)) $((y + (200 - y) * step / 4))
      sleep 0.1
    done
    xdotool mouseup 1
    sleep 0.5
    grep -q ' press ' "$name.replay" || fail "slow: the drag was not recorded"
  fi
  xdotool key Escape
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "$name: the program ended with status $status"
  rate=$(sed -n 's/.* ticks in [0-9.]* s, \([0-9.]*\) ticks\/s.*/\1/p' "$dir/stderr.txt")
  [ -n "$rate" ] || fail "$name: no stats line"
  "$sim" --replay "$name.replay" >replayed.txt || fail "$name: pelvanto-sim cannot replay the recording"
  cmp -s replayed.txt "$name.txt" || fail "$name: the recording does not replay to the final state"
}

run_at bracketright fast
fast=${rate%.*}
run_at bracketleft slow
slow=${rate%.*}
# The window's pace is about 64 ticks a second: 8 times that, and an eighth.
[ "$fast" -gt 150 ] || fail "at 8x only $fast ticks a second"
[ "$slow" -lt 40 ] || fail "at 1/8x still $slow ticks a second"
echo "speed_test: $fast ticks/s fast, $slow ticks/s slow, both recordings replay exactly"
