#!/usr/bin/env bash
# Measures the share of one core the program uses while paused: starts it on the default
# world (or with the given options), presses Space (and F1 with --panel), waits for the frame
# to settle, then reads the process's CPU time over SECONDS.
# Usage: paused_cpu.sh [--panel] [SECONDS] [PELVANTO_BINARY [ARGS...]]
#        (needs DISPLAY with a window manager and xdotool; tools/with_display.sh gives both)
set -euo pipefail
panel=
if [ "${1:-}" = --panel ]; then panel=1; shift; fi
seconds=${1:-10}
bin=$(realpath "${2:-build/app/pelvanto}")
shift $(($# > 2 ? 2 : $#))
dir=$(mktemp -d /tmp/pelvanto-cpu-XXXXXX)
. "$(dirname "$0")/lib/window.sh"
cleanup_on_exit paused_cpu
cd "$dir"
start_program "$@"
wait_for_window
[ -n "$wid" ] || fail "no window appeared"
sleep 1
xdotool windowactivate --sync "$wid" key space 2>/dev/null
[ -n "$panel" ] && xdotool key F1
sleep 1
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(ticks)
sleep "$seconds"
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "paused_cpu: %.2f %% of a core over %d s (%d clock ticks of 1/%d s)\n", 100 * t / hz / s, s, t, hz }'
