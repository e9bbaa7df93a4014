#!/usr/bin/env bash
# Mesa's software rasterizer shares the cores with the step: unless LP_NUM_THREADS is set, the
# window starts it with half the cores the process may run on; a count given is kept.
# Usage: rasterizer_threads_test.sh PELVANTO_BINARY   (needs DISPLAY with Mesa's llvmpipe)
set -euo pipefail
bin=$(realpath "$1")
dir=$(mktemp -d /tmp/pelvanto-raster-XXXXXX)
. "$(dirname "$0")/../../tools/lib/window.sh"
cleanup_on_exit rasterizer_threads_test
cd "$dir"

# rasterizer_threads ENV...: the program's llvmpipe threads once its window shows.
rasterizer_threads() {
  env "$@" "${preload[@]}" "$bin" --seed 1 2>"$dir/stderr.txt" &
  pid=$!
  wait_for_window
  [ -n "$wid" ] || fail "no window titled $window_title appeared"
  grep -c '^llvmpipe-' /proc/"$pid"/task/*/comm | awk -F: '{ n += $2 } END { print n + 0 }'
  kill "$pid"
  wait "$pid" || true
  pid=
}

half=$(( $(nproc) / 2 ))
[ "$half" -ge 1 ] || half=1
got=$(rasterizer_threads -u LP_NUM_THREADS)
[ "$got" = "$half" ] || fail "$got rasterizer threads on $(nproc) cores, not $half"
got=$(rasterizer_threads LP_NUM_THREADS=3)
[ "$got" = 3 ] || fail "LP_NUM_THREADS=3 gave $got rasterizer threads"
echo "rasterizer_threads_test: $half of $(nproc) cores by default, 3 when asked"
