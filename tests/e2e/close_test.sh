#!/usr/bin/env bash
# Ends the real program on the default world by each of the keys that end it, through the
# window manager (Alt+F4) or the window itself (Esc, Enter), and by the quit signals, Esc and
# Alt+F4 in the middle of a long step; each must exit with status 0. With the panel shown, Esc
# and Enter are the panel's and end nothing; hidden again, they end the program.
# Usage: close_test.sh PELVANTO_BINARY PELVANTO_SIM   (needs DISPLAY with a window manager, and xdotool)
set -uo pipefail
bin=$(realpath "$1")
sim=$(realpath "$2")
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

# Each of these ends it within a second even in the middle of a step that takes minutes
# (every ball starts in the one start square, so every pair touches): the quit signals, Esc
# and the window manager's close (the close box's message, here by Alt+F4). The final state
# and the recording's end are then those of tick 0, the last whole one.
echo "_cnt_pel 0 _cnt_balls 100000" > consts.ini
for how in TERM INT Escape alt+F4; do
  rm -f final.state run.replay
  if [ "$how" = INT ]; then
    # A background job of a script starts with SIGINT ignored; a user's program does not.
    env "${preload[@]}" perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV' "$bin" --final-state final.state \
      --record run.replay 2>"$dir/stderr.txt" &
    pid=$!
  else
    start_program --final-state final.state --record run.replay
  fi
  wait_for_window
  # Past the first frame of the crowd, well inside the first step: the caption shows how far
  # the step has got once it has run for a second.
  for _ in $(seq 100); do
    case $(xdotool getwindowname "$wid" 2>/dev/null) in *" substeps, "*) break ;; esac
    sleep 0.2
  done
  case $how in
    TERM | INT)
      start=$(date +%s%N)
      kill -"$how" "$pid" ;;
    *)
      xdotool windowactivate --sync "$wid" 2>/dev/null
      start=$(date +%s%N)
      xdotool key "$how" 2>/dev/null ;;
  esac
  # The window goes at once; the program ends once its files are written.
  took=
  for _ in $(seq 60); do
    [ -z "$took" ] && ! xdotool search --onlyvisible --name "$window_title" 2>/dev/null | grep -qx "$wid" &&
      took=$((($(date +%s%N) - start) / 1000000))
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  : "${took:=$((($(date +%s%N) - start) / 1000000))}"
  if kill -0 "$pid" 2>/dev/null; then
    echo "close_test: $how mid-step did not end the program within 3 s" >&2
    kill -KILL "$pid"; wait "$pid"; failed=1; continue
  fi
  wait "$pid"
  status=$?
  # A signal may also end it by its own action (the fallback), without the final state.
  signalled=-1
  case $how in TERM | INT) signalled=$((128 + $(kill -l "$how"))) ;; esac
  ended=$(tail -1 run.replay 2>/dev/null)
  whole=yes
  if [ "$status" -eq 0 ]; then
    "$sim" --replay run.replay >replayed.state 2>/dev/null
    { [ "$ended" = "end 0" ] && cmp -s final.state replayed.state; } || whole=no
  fi
  if [ -z "$wid" ] || { [ "$status" -ne 0 ] && [ "$status" -ne "$signalled" ]; } || [ "$took" -gt 1000 ] ||
     [ "$whole" = no ]; then
    echo "close_test: $how mid-step: window '${wid}', status $status, window gone in $took ms, recording ends '$ended'," \
         "the final state that of tick 0: $whole" >&2
    cat "$dir/stderr.txt" >&2; failed=1
  else
    echo "close_test: $how mid-step: the window gone in $took ms, the program ended with status $status"
  fi
done
rm consts.ini
exit "$failed"
