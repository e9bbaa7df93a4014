#!/usr/bin/env bash
# Builds the WebAssembly runner and checks that under node it prints exactly what the native
# runner prints: the same bytes on stdout and stderr and the same exit status, case by case.
# usage: tools/wasm_check.sh NATIVE_RUNNER [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
native=$(realpath "${1:?usage: tools/wasm_check.sh NATIVE_RUNNER [BUILD_DIR]}")
build=${2:-build-wasm}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Only the runner and the libraries it needs, so that the build stays short on two cores.
if ! { emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" --target pelvanto-sim -j"$(nproc)"; } >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  echo "wasm: the WebAssembly runner does not build" >&2
  exit 1
fi
wasm=$(realpath "$build/tools/pelvanto-sim.js")
replay=$(realpath docs/example.replay)
cd "$work"
printf '_cnt_pel 12\n_cnt_nodes 25\n_cnt_balls 40\n_kV 0.3\n' >chains.ini
printf '_cnt_pel 0\n_cnt_balls 2000\n' >balls.ini
# Reals the reader must round alike: many digits, a subnormal, one that underflows to zero,
# one past the largest double, a key it does not know.
printf '_kG 100.00000000000001421085\n_kV 1e-320\n_kA 1e-400\n_kN 1e400\n_kVx 0.1\n_zz 3\n' >numbers.ini
printf 'pelvanto-replay 1\nseed 3\nbogus line\n' >broken.replay
"$native" --config chains.ini --ticks 15 --drag 3 200 200 --save-state saved.state >/dev/null

# One case a line: a name, then the runner's arguments; a file a case writes is written.out,
# and it is compared too.
cases=(
  "golden world|--ticks 200 --drag 5 600 450"
  "chain world|--config chains.ini --seed 9 --ticks 150 --drag 30 100 500"
  "ball world on 1 thread|--config balls.ini --ticks 60 --threads 1 --drag 7 400 300"
  "ball world on 4 threads|--config balls.ini --ticks 60 --threads 4 --drag 7 400 300"
  "example replay|--replay $replay --threads 4"
  "constants read and written|--config numbers.ini --constants"
  "a saved state|--config chains.ini --ticks 40 --save-state written.out"
  "a run on from a saved state|--state saved.state --ticks 20 --threads 4"
  "energies and momentum|--replay $replay --series written.out --every 7"
  "broken replay|--replay broken.replay"
  "bad option|--ticks lots"
)
failed=0
for entry in "${cases[@]}"; do
  name=${entry%%|*}
  read -r -a args <<<"${entry#*|}"
  rm -f written.out native.file wasm.file
  status=0; "$native" "${args[@]}" >native.out 2>native.err || status=$?
  [ -e written.out ] && mv written.out native.file
  wstatus=0; node "$wasm" "${args[@]}" >wasm.out 2>wasm.err || wstatus=$?
  [ -e written.out ] && mv written.out wasm.file
  same_file=1
  if [ -e native.file ] || [ -e wasm.file ]; then cmp -s native.file wasm.file || same_file=0; fi
  if ! cmp -s native.out wasm.out || ! cmp -s native.err wasm.err || [ "$status" != "$wstatus" ] || [ "$same_file" = 0 ]; then
    echo "wasm: $name: the WebAssembly runner differs from the native one (status $wstatus, native $status)" >&2
    cmp native.out wasm.out >&2 || true
    [ -e native.file ] && { cmp native.file wasm.file >&2 || true; }
    diff native.err wasm.err >&2 || true
    failed=1
  fi
done
if [ "$failed" = 0 ]; then
  echo "wasm: the WebAssembly runner under node $(node --version) prints the native runner's bytes in all ${#cases[@]} cases"
fi
exit "$failed"
