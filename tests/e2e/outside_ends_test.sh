#!/usr/bin/env bash
# What comes from outside the window and must still end the run whole: the terminal closed
# (SIGHUP), a --record pipe whose reader has left, and standard descriptors closed at start.
# Each run records and writes its final state; no mouse, no keys, no focus.
# Usage: outside_ends_test.sh PELVANTO_BINARY PELVANTO_SIM_BINARY   (needs DISPLAY)
set -euo pipefail
bin=$(realpath "$1")
sim=$(realpath "$2")
dir=$(mktemp -d /tmp/pelvanto-outside-XXXXXX)
. "$(dirname "$0")/../../tools/lib/window.sh"
cleanup_on_exit outside_ends_test
cd "$dir"
echo "_cnt_pel 1 _cnt_nodes 6 _cnt_balls 1" > consts.ini
# A mistyped key: its note goes to standard error after the display is open.
echo "_cnt_pel 1 _cnt_nodes 6 _cnt_Balls 1" > typo.ini

# ticking FILE: waits until the program has written the recording's header, then gives it
# a second of ticks. Other tests' windows share the title, so the window is not searched.
ticking() {
  for _ in $(seq 100); do [ -s "$1" ] && break; sleep 0.1; done
  [ -s "$1" ] || fail "no recording header in $1"
  sleep 1
}

# ends_by SIGNAL STATUS: sends it and waits up to 10 s for the program to end with STATUS.
ends_by() {
  kill -"$1" "$pid"
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && { kill -KILL "$pid"; fail "SIG$1 did not end the program within 10 s"; }
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq "$2" ] || fail "SIG$1: the program ended with status $status, want $2"
}

# whole NAME: NAME.replay ends with its end line and replays to the bits of NAME-state.txt.
whole() {
  tail -n 1 "$1.replay" | grep -Eq '^end [1-9][0-9]*$' || fail "$1: the last line is '$(tail -n 1 "$1.replay")'"
  "$sim" --replay "$1.replay" >replayed.txt 2>sim-err.txt || fail "$1: pelvanto-sim --replay failed: $(cat sim-err.txt)"
  cmp -s replayed.txt "$1-state.txt" || fail "$1: the replay differs from the final state"
}

# The terminal closed: the same end as SIGTERM's, status 0 with the run whole.
start_program --record hup.replay --final-state hup-state.txt
ticking hup.replay
ends_by HUP 0
whole hup
echo "outside_ends_test: SIGHUP: the run ended whole with status 0"

# A recording into a pipe whose reader has left after the header: the first event written
# after that (a press the replay makes at tick 40) says one line, the run goes on, and the
# end is status 1 with the final state written.
{ sed '$d' hup.replay; echo "at 40 press 6 100 100"; echo "at 80 release"; echo "end 100000"; } >press.replay
mkfifo pipe
head -c 1 pipe >/dev/null &
start_program --replay press.replay --record pipe --final-state pipe-state.txt
for _ in $(seq 100); do grep -q -- '--record' "$dir/stderr.txt" && break; sleep 0.1; done
grep -qx -- 'pelvanto: cannot write --record pipe: Broken pipe; the recording stops here' "$dir/stderr.txt" ||
  fail "pipe: no line for the broken pipe"
sleep 0.5
kill -0 "$pid" 2>/dev/null || { wait "$pid" || status=$?; pid=; fail "pipe: the program ended with status ${status:-0}"; }
ends_by TERM 1
[ "$(grep -c -- '--record' "$dir/stderr.txt")" -eq 1 ] || fail "pipe: more than one line for the recording"
[ "$(wc -l <pipe-state.txt)" -eq 7 ] || fail "pipe: the final state has $(wc -l <pipe-state.txt) lines, want 7"
echo "outside_ends_test: a --record pipe left by its reader: one line, status 1 and the final state"

# Closed standard descriptors: the display connection must not take one of their numbers,
# where the start-up note about the mistyped key would go into it.
for closed in "2>&-" "<&- >&- 2>&-"; do
  rm -f closed.replay closed-state.txt
  eval 'env "${preload[@]}" "$bin" --config typo.ini --record closed.replay --final-state closed-state.txt' "$closed" '&'
  pid=$!
  : >"$dir/stderr.txt"
  ticking closed.replay
  ends_by TERM 0
  whole closed
  echo "outside_ends_test: started with $closed: the run ended whole with status 0"
done
