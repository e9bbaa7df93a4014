#!/usr/bin/env bash
# Runs the headless runner as a user would and checks its output, messages and exit codes.
set -uo pipefail
sim=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect_status NAME STATUS ARGS...: runs the runner, keeps stdout in out, stderr in err.
expect_status() {
  local name=$1 want=$2
  shift 2
  "$sim" "$@" >out 2>err </dev/null
  local got=$?
  [ "$got" -eq "$want" ] || fail "$name: exit status $got, expected $want ($(head -c 300 err))"
}

expect_status "no ticks" 0 --ticks 0
[ "$(wc -l <out)" -eq 42 ] || fail "no ticks: $(wc -l <out) bodies, expected 42"
awk '$1 != NR-1 || $2 < 100 || $2 > 120 || $3 < 200 || $3 > 220 || $4 != 0 || $5 != 0 { bad = 1 } END { exit bad }' out \
  || fail "no ticks: a body outside the start square or moving"

expect_status "thousand ticks" 0 --ticks 1000
awk '{ for (i = 2; i <= 7; i++) if ($i ~ /nan|inf/) bad = 1 } END { exit bad }' out || fail "thousand ticks: not finite"

expect_status "same seed twice" 0 --seed 9 --ticks 20
mv out first
expect_status "same seed twice" 0 --seed 9 --ticks 20
cmp -s first out || fail "same seed twice: outputs differ"
expect_status "dragged" 0 --seed 9 --ticks 20 --drag 41 700 500
cmp -s first out && fail "dragged: the drag changed nothing"
awk 'NR == 42 && ($2 < 600 || $3 < 400) { bad = 1 } END { exit bad }' out || fail "dragged: ball 41 did not follow"

printf '_cnt_pel 6 _cnt_balls 40 _W 1000\n' >grid.ini
expect_status "one thread" 0 --config grid.ini --seed 4 --ticks 15 --threads 1
mv out one
expect_status "eight threads" 0 --config grid.ini --seed 4 --ticks 15 --threads 8
cmp -s one out || fail "eight threads: output differs from one thread"

expect_status "constants" 0 --constants
[ "$(wc -l <out)" -eq 21 ] || fail "constants: $(wc -l <out) lines, expected 21"
[ "$(head -n 1 out)" = "_W 800" ] || fail "constants: first line '$(head -n 1 out)'"
grep -qx "nodeMass 4" out || fail "constants: no 'nodeMass 4'"
grep -qx "_kV2 0.99999000000000005" out || fail "constants: _kV2 not printed with 17 digits"

printf '_cnt_balls 5\r\n_W 1024\r\n' >consts.ini
expect_status "consts.ini in the working directory" 0 --ticks 0
[ "$(wc -l <out)" -eq 45 ] || fail "consts.ini: $(wc -l <out) bodies, expected 45"
rm consts.ini

printf '_mB 0\n' >zero_mass.ini
expect_status "zero ball mass" 0 --config zero_mass.ini --ticks 5
grep -q '_mB 0' err || fail "zero ball mass: no warning naming _mB ($(cat err))"
awk '{ for (i = 2; i <= 7; i++) if ($i ~ /nan|inf/) bad = 1 } END { exit bad }' out || fail "zero ball mass: not finite"

printf '_cnt_pel 100000 _cnt_nodes 100000\n' >huge.ini
expect_status "world too large" 1 --config huge.ini
grep -q '_cnt_pel' err || fail "world too large: message does not name the key ($(cat err))"
[ -s out ] && fail "world too large: printed bodies"

# Each bad command line: a message, the usage, status 2, nothing on standard output.
while IFS='|' read -r name args; do
  # shellcheck disable=SC2086
  expect_status "$name" 2 $args
  grep -q '^usage:' err || [ "$name" = "missing config file" ] || fail "$name: no usage on standard error"
  [ -s out ] && fail "$name: printed on standard output"
done <<'CASES'
unknown option|--fast
seed negative|--seed -1
seed too large|--seed 4294967296
ticks not a number|--ticks 1x
option without its value|--ticks
drag missing its target|--drag 3 100
drag target not a number|--drag 3 1e999 0
drag index out of range|--drag 42 0 0
threads not a number|--threads many
threads too many|--threads 257
missing config file|--config does-not-exist.ini
CASES
grep -q 'does-not-exist.ini' err || fail "missing config file: message does not name the file"

expect_status "help" 0 --help
grep -q '^usage:' out || fail "help: no usage on standard output"

[ "$failures" -eq 0 ] && echo "sim_cli: all cases passed"
exit $((failures > 0))
