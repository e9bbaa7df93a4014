#!/usr/bin/env bash
# Saved states in the headless runner: a state saved at tick T and run on N ticks prints the
# very bytes of the run of T + N ticks, and a broken state file is refused in one line.
set -uo pipefail
source "$(dirname "$0")/sim_test_lib.sh"

# run NAME ARGS...: the runner with stdout in out, stderr in err; a failure is reported.
run() {
  local name=$1
  shift
  env "${preload[@]}" "$sim" "$@" >out 2>err </dev/null || fail "$name: exit status $? ($(head -c 300 err))"
}

printf '_pel_circle 1 _cnt_pel 3\n' >rings.ini
printf '_cnt_pel 50\n' >chains.ini
printf '_cnt_pel 0 _cnt_balls 10000\n' >balls.ini
: >default.ini
# world | config | seed | T | N | threads | drag held across the save ("-" for none)
while IFS='|' read -r name config seed t n threads drag; do
  dragArgs=()
  [ "$drag" = - ] || read -r -a dragArgs <<<"--drag $drag"
  common=(--config "$config" --threads "$threads")
  run "$name: the whole run" "${common[@]}" --seed "$seed" --ticks $((t + n)) "${dragArgs[@]}" --save-state whole.state
  mv out whole
  run "$name: saved" "${common[@]}" --seed "$seed" --ticks "$t" "${dragArgs[@]}" --save-state part.state
  mv out part
  run "$name: printed" --state part.state --ticks 0
  cmp -s out part || fail "$name: --ticks 0 does not print the saved state"
  run "$name: run on" --state part.state --threads "$threads" --ticks "$n" --save-state on.state
  cmp -s out whole || fail "$name: saved at $t and run on $n differs from the run of $((t + n))"
  cmp -s on.state whole.state || fail "$name: the state saved after running on differs from the whole run's"
  grep -qx "tick $((t + n))" on.state || fail "$name: the state run on is not at tick $((t + n))"
done <<'CASES'
default world|default.ini|3|40|25|0|-
default world, a drag held|default.ini|3|40|25|0|41 700 500
rings|rings.ini|5|60|30|2|-
rings, a drag held|rings.ini|5|60|30|2|10 300 100
50 chains|chains.ini|2|30|15|0|-
50 chains, a drag held|chains.ini|2|30|15|0|500 400 550
10000 balls on 4 threads|balls.ini|1|12|6|4|-
10000 balls on 4 threads, a drag held|balls.ini|1|12|6|4|9999 700 300
CASES

# A recording's end saved and run on is the recording that goes on that far; a drag given to
# the run on takes the body from the one the state holds.
printf 'pelvanto-replay 1\nseed 4\nat 0 press 3 600 400\nat 20 release\nend 30\n' >short.replay
printf 'pelvanto-replay 1\nseed 4\nat 0 press 3 600 400\nat 20 release\nend 45\n' >long.replay
run "replay saved" --replay short.replay --save-state replayed.state
run "replay run long" --replay long.replay
mv out long
run "replay run on" --state replayed.state --ticks 15
cmp -s out long || fail "replay saved at its end and run on differs from the longer recording"
printf 'pelvanto-replay 1\nseed 4\nat 0 press 3 600 400\nat 20 release\nat 30 press 41 100 500\nend 45\n' >later.replay
run "replay later drag" --replay later.replay
mv out later
run "replay run on with a drag" --state replayed.state --ticks 15 --drag 41 100 500
cmp -s out later || fail "--drag with --state differs from the press at that tick"

# Broken state files: one line naming the file (and the line), status 2, nothing printed.
run "a state" --ticks 5 --save-state good.state
head -n 30 good.state >cut.state
sed '1s/ 1$/ 2/' good.state >version.state
sed 's/^_cnt_balls 2$/_cnt_balls 3/' good.state >count.state
printf '\177ELF\002\001\001\000\377\376\n\000\234\022\n' >garbage.state
mkdir folder.state
mkfifo fifo.state
while IFS='|' read -r name file message; do
  timeout 10 env "${preload[@]}" "$sim" --state "$file" >out 2>err </dev/null
  got=$?
  [ "$got" -eq 2 ] || fail "$name: status $got, expected 2"
  [ -s out ] && fail "$name: printed on standard output"
  [ "$(wc -l <err)" -eq 1 ] || fail "$name: $(wc -l <err) lines on standard error, expected one"
  grep -qF -- "$message" err || fail "$name: message '$(cat err)' lacks '$message'"
done <<'CASES'
cut short|cut.state|cut.state:30: the state is cut short: the file ends after 5 of its 42 bodies
another version|version.state|version.state:1: state version '2' is not known
a body count not fitting|count.state|count.state:25: bodies 42 does not fit the constants above, which make 43 bodies
garbage|garbage.state|garbage.state:1: not a state file
a directory|folder.state|folder.state: cannot read the state file: it is a directory
a FIFO|fifo.state|fifo.state: cannot read the state file: it is a FIFO, not a regular file
an endless file|/dev/zero|/dev/zero: cannot read the state file: it is a character device, not a regular file
missing|no-such.state|no-such.state: cannot open the state file: No such file or directory
CASES

# A state brings its seed and constants: the options that give them are usage errors beside it.
while IFS='|' read -r name args; do
  # shellcheck disable=SC2086
  env "${preload[@]}" "$sim" $args >out 2>err </dev/null
  got=$?
  [ "$got" -eq 2 ] || fail "$name: status $got, expected 2"
  grep -q '^usage:' err || fail "$name: no usage on standard error"
  [ -s out ] && fail "$name: printed on standard output"
done <<'CASES'
state with config|--state good.state --config default.ini
state with seed|--seed 3 --state good.state
state with replay|--state good.state --replay short.replay
save-state without a file|--save-state
CASES

# A state that cannot be saved: one message before the first tick, status 2, nothing printed.
env "${preload[@]}" "$sim" --ticks 2 --save-state no/such/dir/a.state >out 2>err </dev/null
got=$?
[ "$got" -eq 2 ] || fail "save into a missing folder: status $got, expected 2"
grep -q 'no/such/dir/a.state' err || fail "save into a missing folder: message '$(cat err)'"
[ -s out ] && fail "save into a missing folder: printed on standard output"

[ "$failures" -eq 0 ] && echo "state_cli: all cases passed"
exit $((failures > 0))
