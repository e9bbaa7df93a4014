#!/usr/bin/env bash
# Ends the real program on the default world by each of the keys that end it, through the
# window manager (Alt+F4) or the window itself (Esc, Enter), and by the quit signals in the
# middle of a long step; each must exit with status 0. With the panel shown, Esc and Enter
# are the panel's and end nothing; hidden again, they end the program.
# Usage: close_test.sh PELVANTO_BINARY   (needs DISPLAY with a window manager, and xdotool)
set -uo pipefail
bin=$(realpath "$1")
dir=$(mktemp -d /tmp/pelvanto-close-XXXXXX)
. "$(dirname "$0")/../../tools/lib/window.sh"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
failed=0
# ends_with_status_0 WHAT: the program ends within 5 s with status 0, or the test fails.
ends_with_status_0() {
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "close_test: $1 did not end the program" >&2
    kill "$pid"; wait "$pid"; failed=1; return
  fi
  wait "$pid"
  local status=$?
  if [ "$status" -ne 0 ]; then
    echo "close_test: $1: exit status $status" >&2; cat "$dir/stderr.txt" >&2; failed=1
  else
    echo "close_test: $1 ended the program with status 0"
  fi
}

# start_and_show: starts the program and waits for its window, false when none shows.
start_and_show() {
  start_program
  wait_for_window
  if [ -z "$wid" ]; then
    echo "close_test: no window appeared" >&2
    kill "$pid"; wait "$pid"; failed=1; return 1
  fi
  sleep 0.5
}

for key in Escape Return alt+F4; do
  start_and_show || continue
  xdotool windowactivate --sync "$wid" key "$key" 2>/dev/null
  ends_with_status_0 "$key"
done

for key in Escape Return; do
  start_and_show || continue
  xdotool windowactivate --sync "$wid" key F1 2>/dev/null
  sleep 0.5
  xdotool key "$key"; sleep 0.3; xdotool key "$key"; sleep 1
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "close_test: $key ended the program with the panel shown" >&2; failed=1; wait "$pid"; continue
  fi
  xdotool key F1; sleep 0.5; xdotool key "$key"
  ends_with_status_0 "$key after the panel was shown and hidden again"
done

# SIGTERM and SIGINT end it within a second even in the middle of a step that takes minutes:
# every ball starts in the one start square, so every pair touches.
echo "_cnt_pel 0 _cnt_balls 100000" > consts.ini
for signal in TERM INT; do
  if [ "$signal" = INT ]; then
    # A background job of a script starts with SIGINT ignored; a user's program does not.
    env "${preload[@]}" perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV' "$bin" 2>"$dir/stderr.txt" &
    pid=$!
  else
    start_program
  fi
  wait_for_window
  # Past the first frame of the crowd, well inside the first step.
  sleep 5
  start=$(date +%s%N)
  kill -"$signal" "$pid"
  for _ in $(seq 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  took=$((($(date +%s%N) - start) / 1000000))
  if kill -0 "$pid" 2>/dev/null; then
    echo "close_test: SIG$signal mid-step did not end the program within 3 s" >&2
    kill -KILL "$pid"; wait "$pid"; failed=1; continue
  fi
  wait "$pid"
  status=$?
  # Status 0 when the step ended between substeps in time; otherwise the signal's own end.
  want=$((128 + $(kill -l "$signal")))
  if [ -z "$wid" ] || { [ "$status" -ne 0 ] && [ "$status" -ne "$want" ]; } || [ "$took" -gt 1000 ]; then
    echo "close_test: SIG$signal mid-step: window '${wid}', status $status, $took ms" >&2
    cat "$dir/stderr.txt" >&2; failed=1
  else
    echo "close_test: SIG$signal mid-step: ended with status $status in $took ms"
  fi
done
rm consts.ini
exit "$failed"
