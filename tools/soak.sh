#!/usr/bin/env bash
# Soaks the desktop program: for MINUTES minutes, random drags (in and out of the window, on
# every side), resizes from 1 x 1 to huge, minimising and restoring, zooms and pans with the
# wheel, the right button and Home, and the keys Space, N, R, F1, F5, V, F, T, D and P, with
# the resident memory read every 10 s. Fails on a crash, a sanitizer
# report, an unclean end, memory that keeps growing, or an xdotool command that fails (an
# action not done is a soak not run). Needs xdotool; without a display it makes its own.
# Usage: soak.sh MINUTES [PROGRAM]   (MINUTES a whole number, or seconds as in 20s; PROGRAM
# defaults to build/app/pelvanto)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
duration=${1:?usage: soak.sh MINUTES [PROGRAM]}
bin=$(realpath "${2:-$root/build/app/pelvanto}")
if [ -z "${DISPLAY:-}" ]; then exec bash "$root/tools/with_display.sh" bash "$0" "$duration" "$bin"; fi
if [[ $duration =~ ^[0-9]+$ ]]; then
  seconds=$((60 * 10#$duration))
elif [[ $duration =~ ^[0-9]+s$ ]]; then
  seconds=$((10#${duration%s}))
else
  echo "soak: '$duration' is neither whole minutes nor seconds like 20s" >&2; exit 2
fi

dir=$(mktemp -d /tmp/pelvanto-soak-XXXXXX)
trap 'kill "${pid:-}" 2>/dev/null; rm -rf "$dir"' EXIT
cd "$dir"
. "$root/tools/lib/window.sh"
# Leaks are the sanitizer suites' concern; here memory is watched over time instead, and a
# small quarantine keeps ASan's own holding from looking like growth.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:quarantine_size_mb=16:abort_on_error=1
export UBSAN_OPTIONS=${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1:halt_on_error=1
start_program
wait_for_window
[ -n "$wid" ] || { echo "soak: no window appeared" >&2; cat stderr.txt >&2; exit 1; }

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null; }
sizes=(1 2 17 200 640 1024 3000 32767)
pick() { echo $((RANDOM % $1)); }
# xdo ARGS...: runs xdotool ARGS; on failure says which command and why, and returns 1.
xdo() {
  local out
  out=$(xdotool "$@" 2>&1) && return 0
  echo "soak: xdotool $* failed: $out" >&2
  return 1
}
# Coordinates follow "--": after --window a negative one would be read as an option.
act() {
  case $(pick 7) in
    0|1)  # a drag from a point of the window to points in and out of it
      xdo mousemove --window "$wid" -- $(pick 900) $(pick 700) mousedown 1 || return 1
      for _ in 1 2 3; do
        xdo mousemove --window "$wid" -- $(($(pick 3000) - 1000)) $(($(pick 3000) - 1000)) || return 1
        sleep 0.05
      done
      xdo mouseup 1 ;;
    2) xdo windowsize "$wid" "${sizes[$(pick ${#sizes[@]})]}" "${sizes[$(pick ${#sizes[@]})]}" ;;
    3) xdo windowminimize "$wid" && sleep 0.2 && xdo windowmap "$wid" windowactivate "$wid" ;;
    4) xdo windowactivate "$wid" key "$(echo space n r F1 F5 v f t d p | tr ' ' '\n' | shuf -n 1)" ;;
    5) xdo windowsize "$wid" 800 600 ;;
    6)  # the view: the wheel a few steps either way, a right-button drag, now and then Home
      xdo mousemove --window "$wid" -- $(pick 900) $(pick 700) || return 1
      for _ in 1 2 3; do xdo click $((4 + $(pick 2))) || return 1; done
      xdo mousedown 3 mousemove --window "$wid" -- $(($(pick 3000) - 1000)) $(($(pick 3000) - 1000)) mouseup 3 ||
        return 1
      [ "$(pick 4)" -eq 0 ] && xdo key Home
      return 0 ;;
  esac
}

samples=()
end=$((SECONDS + seconds))
next=$SECONDS
actions=0
failed=0
while [ "$SECONDS" -lt "$end" ] && kill -0 "$pid" 2>/dev/null; do
  if [ "$SECONDS" -ge "$next" ]; then
    samples+=("$(rss)")
    echo "soak: $((SECONDS / 10 * 10)) s: RSS ${samples[-1]} kB"
    next=$((next + 10))
  fi
  act || { failed=1; break; }
  actions=$((actions + 1))
  sleep 0.1
done
echo "soak: $actions actions"

if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid"
  echo "soak: the program ended during the soak with status $?" >&2
  failed=1
else
  samples+=("$(rss)")
  # The session's request to quit ends it as the close box does, with status 0, whatever
  # state the window was left in (minimised, 1 x 1, the focus elsewhere).
  kill -TERM "$pid"
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "soak: SIGTERM did not end the program" >&2
    kill -KILL "$pid"
    failed=1
  fi
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || { echo "soak: exit status $status" >&2; failed=1; }
fi
if grep -qE 'ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer' stderr.txt; then
  echo "soak: sanitizer report:" >&2
  failed=1
fi
[ "$failed" -eq 0 ] || cat stderr.txt >&2

# Growing memory: after the first sample (start-up), every later one higher than the one
# before, by more than 16 MB in all. A plateau or any fall passes.
n=${#samples[@]}
echo "soak: RSS at start ${samples[0]:-?} kB, at end ${samples[n-1]:-?} kB over $seconds s (${samples[*]})"
if [ "$n" -ge 4 ]; then
  growing=1
  for ((i = 2; i < n; i++)); do [ "${samples[i]}" -gt "${samples[i-1]}" ] || growing=0; done
  if [ "$growing" -eq 1 ] && [ $((samples[n-1] - samples[1])) -gt 16384 ]; then
    echo "soak: RSS kept growing" >&2
    failed=1
  fi
fi
exit "$failed"
