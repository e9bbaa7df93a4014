#!/usr/bin/env bash
# Records a run of the real program driven by the real mouse, ended by SIGTERM, and checks
# that pelvanto-sim replays it to the bits of the state the program wrote on exit; then the
# program replays the recording itself, recording again, and a run ended by SIGINT too.
# Usage: record_replay_test.sh PELVANTO_BINARY PELVANTO_SIM_BINARY   (needs DISPLAY, xdotool
# and ImageMagick)
set -euo pipefail
bin=$(realpath "$1")
sim=$(realpath "$2")
dir=$(mktemp -d /tmp/pelvanto-replay-XXXXXX)
. "$(dirname "$0")/../../tools/lib/window.sh"
. "$(dirname "$0")/ball_shots.sh"
cleanup_on_exit record_replay_test

cd "$dir"
# One ball and a short chain, the ball damped so that it comes to rest and can be found.
echo "_cnt_pel 1 _cnt_nodes 6 _cnt_balls 1 _kV 5" > consts.ini

# ends_by SIGNAL: sends it and waits for status 0 within 10 s.
ends_by() {
  kill -"$1" "$pid"
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "SIG$1 did not end the program"
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "SIG$1: the program ended with status $status ($(cat "$dir/stderr.txt"))"
}

# replays_to FILE STATE: pelvanto-sim's replay of FILE prints exactly STATE.
replays_to() {
  "$sim" --replay "$1" >replayed.txt 2>sim-err.txt || fail "pelvanto-sim --replay $1 failed: $(cat sim-err.txt)"
  cmp -s replayed.txt "$2" || fail "the replay of $1 differs from the live state $2 ($(diff replayed.txt "$2" | head -4))"
}

started=$(date +%s%N)
start_program --seed 7 --record live.replay --final-state live-state.txt
wait_for_window
[ -n "$wid" ] || fail "no window titled \"Pelvanto THE GAME\" appeared"
read -r x y < <(on_floor) || fail "the ball does not come to rest on the floor: at $x,$y"
xdotool mousemove --window "$wid" "$x" "$y" mousedown 1
for step in 1 2 3 4 5 6; do
  xdotool mousemove --window "$wid" $((x + (500 - x) * step / 6)) $((y + (150 - y) * step / 6))
  sleep 0.05
done
sleep 0.3
xdotool mouseup 1
sleep 0.3
# A press on empty space writes nothing.
xdotool mousemove --window "$wid" 700 60 click 1
sleep 0.5
live_ms=$((($(date +%s%N) - started) / 1000000))
ends_by TERM

[ "$(head -n 2 live.replay)" = "$(printf 'pelvanto-replay 1\nseed 7')" ] || fail "header: $(head -n 2 live.replay)"
grep -qx '_cnt_nodes 6' live.replay || fail "the constants of consts.ini are not in the recording"
[ "$(grep -c ' press 6 ' live.replay)" -eq 1 ] || fail "not one press on the ball (body 6): $(grep press live.replay)"
grep -q ' move ' live.replay || fail "no move recorded"
[ "$(grep -c ' release$' live.replay)" -eq 1 ] || fail "not one release: $(grep -c release live.replay)"
tail -n 1 live.replay | grep -Eq '^end [0-9]+$' || fail "SIGTERM: the last line is '$(tail -n 1 live.replay)', not the end"
# At most one move a tick.
dup=$(awk '$3 == "move" { if (seen[$2]++) print $2 }' live.replay | head -1)
[ -z "$dup" ] || fail "two moves at tick $dup"
replays_to live.replay live-state.txt
end_tick=$(tail -n 1 live.replay | cut -d' ' -f2)

# The program replays the recording and goes on live; recorded again, the run begins with
# the same events, and the mouse during the replay changes nothing.
# The replay runs at the live run's pace: given as long again and two seconds, it has passed
# its end tick.
started=$(date +%s%N)
start_program --replay live.replay --record again.replay --final-state again-state.txt
wait_for_window
[ -n "$wid" ] || fail "replay: no window appeared"
elapsed_ms() { echo $((($(date +%s%N) - started) / 1000000)); }
# Clicks where the ball came to rest, well before the end tick, must change nothing.
while [ "$(elapsed_ms)" -lt $((live_ms * 6 / 10)) ]; do
  xdotool mousemove --window "$wid" "$x" "$y" click 1
  sleep 0.3
done
while [ "$(elapsed_ms)" -lt $((live_ms + 2000)) ]; do sleep 0.1; done
ends_by TERM
diff <(grep '^at' live.replay) <(grep '^at' again.replay) >/dev/null || fail "replay: the events recorded again differ"
again_tick=$(tail -n 1 again.replay | cut -d' ' -f2)
[ "$again_tick" -gt "$end_tick" ] || fail "replay: ended at tick $again_tick, before the recording's end $end_tick"
replays_to again.replay again-state.txt

# SIGINT ends a run without mouse input with its end line too. A script's background jobs
# start with SIGINT ignored unless job control is on, as Ctrl+C in a terminal never finds it.
set -m
start_program --record quiet.replay --final-state quiet-state.txt
set +m
wait_for_window
[ -n "$wid" ] || fail "SIGINT: no window appeared"
sleep 0.5
ends_by INT
tail -n 1 quiet.replay | grep -Eq '^end [1-9][0-9]*$' || fail "SIGINT: the last line is '$(tail -n 1 quiet.replay)'"
replays_to quiet.replay quiet-state.txt
echo "record_replay_test: $(grep -c '^at' live.replay) events over $end_tick ticks replayed to the same bits"
