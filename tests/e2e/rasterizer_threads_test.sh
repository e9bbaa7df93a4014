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

# rasterizer_threads ENV...: the program's llvmpipe threads once it has made its GL context
# (other tests' windows may share the display and the title, so its own threads are waited for).
rasterizer_threads() {
  env "$@" "${preload[@]}" "$bin" --seed 1 2>"$dir/stderr.txt" &
  pid=$!
  local n=0
  for _ in $(seq 200); do
    n=$(cat /proc/"$pid"/task/*/comm 2>/dev/null | grep -c '^llvmpipe-' || true)
    [ "$n" -gt 0 ] && break
    sleep 0.1
  done
  [ "$n" -gt 0 ] || fail "no rasterizer thread appeared in 20 s"
  # The rasterizer starts all its threads at once; a moment later they are all there.
  sleep 0.5
  cat /proc/"$pid"/task/*/comm | grep -c '^llvmpipe-' || true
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
