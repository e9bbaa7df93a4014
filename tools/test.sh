#!/usr/bin/env bash
# Sets up a Debian machine, builds Pelvanto and runs every test, then checks its Debian
# package with lintian.
# Then builds the tests again with ASan and UBSan and runs them once more, soaks the ASan
# program for a minute, checks that Debug and Release trace the same bits and that the
# WebAssembly runner and the web page give the native runner's bytes, runs the core tests
# under ThreadSanitizer and runs each fuzzer for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
bash tools/with_display.sh ctest --test-dir build --output-on-failure -j"$jobs"

# The Debian package as Debian's own checker sees it: an error fails the run, warnings show.
rm -rf build/package
(cd build && cpack -G DEB -B package >/dev/null)
lintian --fail-on error build/package/pelvanto_*.deb

# Sanitizer reports abort the test that hit them, so any report fails the run.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPELVANTO_SANITIZE=ON -DPELVANTO_BUILD_BENCH=OFF
cmake --build build-asan -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
bash tools/with_display.sh ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE no-sanitize

# A minute of random drags, resizes, minimising and keys on the ASan program.
echo "test: soaking the ASan program for 1 minute"
bash tools/with_display.sh bash tools/soak.sh 1 build-asan/app/pelvanto

# Debug and Release builds trace the same trajectories to the last bit: the default world,
# and 400 balls on the contact grid, Release on one thread against Debug on eight.
grid_world=$(mktemp)
printf '_cnt_pel 0\n_cnt_balls 400\n_RB 6\n' >"$grid_world"
if cmp -s <(build/tools/pelvanto-sim --ticks 200 --drag 5 600 450) \
          <(build-asan/tools/pelvanto-sim --ticks 200 --drag 5 600 450) &&
   cmp -s <(build/tools/pelvanto-sim --config "$grid_world" --ticks 100 --drag 5 600 450 --threads 1) \
          <(build-asan/tools/pelvanto-sim --config "$grid_world" --ticks 100 --drag 5 600 450 --threads 8); then
  echo "determinism: Release and Debug runner outputs are identical"
else
  echo "determinism: Release and Debug runner outputs differ" >&2
  exit 1
fi
rm -f "$grid_world"

# The WebAssembly runner under node prints the native runner's bytes, case by case.
bash tools/wasm_check.sh build/tools/pelvanto-sim
# The web page in headless Chromium: the same bytes as the native runner, and its input.
bash tools/web_check.sh build/tools/pelvanto-sim

# ThreadSanitizer on the simulation tests: the parallel step, on up to 8 threads, shares
# nothing it does not synchronise. Optimised, so that it stays quick on a 2-core machine.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELVANTO_TSAN=ON -DPELVANTO_BUILD_APP=OFF -DPELVANTO_BUILD_BENCH=OFF
cmake --build build-tsan -j"$jobs"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir build-tsan --output-on-failure -j"$jobs"

# Each libFuzzer harness for a minute from its seeds, under ASan and UBSan; any finding (a
# crash, a sanitizer report, a leak, a timeout) ends it with a failure status and a reproducer
# in build-fuzz/findings/. New inputs go to a scratch corpus, never into the source tree.
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DPELVANTO_FUZZ=ON
cmake --build build-fuzz -j"$jobs"
mkdir -p build-fuzz/findings
fuzzers=(build-fuzz/tests/fuzz/*_fuzz)
echo "test: fuzzing ${#fuzzers[@]} harnesses for 1 minute each, about ${#fuzzers[@]} minutes"
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer" _fuzz)
  scratch=$(mktemp -d)
  "$fuzzer" -max_total_time=60 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/findings/ "$scratch" "tests/fuzz/corpus/$name"
  rm -rf "$scratch"
done
