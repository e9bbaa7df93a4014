#!/usr/bin/env bash
# The step natively, in WebAssembly under node and in the web page under headless Chromium,
# on one thread: milliseconds a tick after 10 warm-up ticks, the median of three runs, for the
# default world, 50 chains of 20 nodes and 10,000 balls (the worlds of pelvanto-bench). Then
# the page served cross-origin isolated, on the threads it picks (one a 100 bodies, up to the
# cores), beside the native runner on as many.
# A runner's time is that of a run of 10 + N ticks less that of a run of 10 ticks.
# usage: bench/wasm_step.sh NATIVE_RUNNER WASM_RUNNER_JS SITE_DIR
set -euo pipefail
native=$1 wasm=$2 site=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N); calc "$end - $start"; }

# ms a tick of a runner on T threads: the median over three of (time of 10 + N ticks - time of 10) / N.
runnerMs() {
  local threads=$1 ticks=$2; shift 2
  local runs=()
  for _ in 1 2 3; do
    local long short
    long=$(seconds "$@" --ticks $((10 + ticks)) --threads "$threads")
    short=$(seconds "$@" --ticks 10 --threads "$threads")
    runs+=("$(calc "1000 * ($long - $short) / $ticks")")
  done
  printf '%s\n' "${runs[@]}" | sort -g | sed -n 2p | xargs printf '%.3f'
}

printf '| world | native | node | Chromium | node / native | Chromium / native | threads | native on them | Chromium on them | Chromium / native on them |\n'
printf '|---|---|---|---|---|---|---|---|---|---|\n'
while IFS='|' read -r name ini ticks; do
  printf '%s\n' $ini | paste -d' ' - - >"$work/$name.ini"
  query=$(printf '%s\n' $ini | paste -d'=' - - | paste -sd'&')
  n=$(runnerMs 1 "$ticks" "$native" --config "$work/$name.ini")
  w=$(runnerMs 1 "$ticks" node "$wasm" --config "$work/$name.ini")
  plain=$(node "$here/web_step.mjs" "$site" "$ticks" "$query")
  isolated=$(node "$here/web_step.mjs" "$site" "$ticks" "$query" --isolated)
  read -r c _ <<<"$plain"
  read -r ct threads <<<"$isolated"
  nt=$(runnerMs "$threads" "$ticks" "$native" --config "$work/$name.ini")
  printf '| %s | %s | %s | %s | %.2f | %.2f | %s | %s | %s | %.2f |\n' "$name" "$n" "$w" "$c" "$(calc "$w / $n")" \
    "$(calc "$c / $n")" "$threads" "$nt" "$ct" "$(calc "$ct / $nt")"
done <<'WORLDS'
default|_W 800 _H 600|2000
chains1000|_W 2000 _H 1500 _cnt_pel 50 _cnt_nodes 20|100
balls10000|_W 4000 _H 3000 _cnt_pel 0 _cnt_balls 10000 _RB 6|30
WORLDS
