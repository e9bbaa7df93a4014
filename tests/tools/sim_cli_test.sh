#!/usr/bin/env bash
# Runs the headless runner as a user would and checks its output, messages and exit codes.
set -uo pipefail
source "$(dirname "$0")/sim_test_lib.sh"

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
grep -qx "_kV2 0.99999" out || fail "constants: _kV2 not printed in the fewest digits that read back"

expect_status "world list" 0 --world list
[ "$(grep -c '^  ' out)" -eq 6 ] || fail "world list: $(cat out)"
expect_status "an example world" 0 --world rings --constants
grep -qx "_pel_circle 1" out || fail "an example world: rings are not rings ($(cat out))"
expect_status "no such world" 2 --world nowhere
grep -q "no example world; there are ball-pit" err || fail "no such world: $(cat err)"
[ -s out ] && fail "no such world: printed on standard output"

expect_status "quiet" 0 --ticks 3 --quiet --save-state quiet.state
[ -s out ] && fail "quiet: printed the state"
[ -s quiet.state ] || fail "quiet: --save-state wrote nothing beside it"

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
world with a config file|--world rings --config grid.ini
world with a replay|--world rings --replay run.replay
missing config file|--config does-not-exist.ini
CASES
grep -q 'does-not-exist.ini' err || fail "missing config file: message does not name the file"

expect_status "help" 0 --help
grep -q '^usage:' out || fail "help: no usage on standard output"
for word in --replay --png --frames --every --size 'at T press I X Y' 'end T'; do
  grep -qF -- "$word" out || fail "help: does not mention $word"
done

# A hand-written recording: a press before the first tick and the end is the --drag run.
printf 'pelvanto-replay 1\nseed 9\nat 0 press 41 700 500\nend 20\n' >drag.replay
expect_status "replay of a drag" 0 --replay drag.replay
mv out replayed
expect_status "replay of a drag" 0 --seed 9 --ticks 20 --drag 41 700 500
cmp -s replayed out || fail "replay of a drag: differs from --drag 41 700 500 --ticks 20"
# Its constants, not those of consts.ini, on any thread count.
printf '_cnt_balls 9\n' >consts.ini
expect_status "replay ignores consts.ini" 0 --replay drag.replay --threads 3
cmp -s replayed out || fail "replay ignores consts.ini: consts.ini changed the replayed run"
rm consts.ini
# Press, move and release in turn, the body let go half-way.
printf 'pelvanto-replay 1\nseed 2\n_cnt_pel 1\n_kV 0.5\nat 0 press 3 300 400\nat 10 move 600 100\nat 15 release\nend 40\n' >steps.replay
expect_status "replay of three events" 0 --replay steps.replay
[ "$(wc -l <out)" -eq 22 ] || fail "replay of three events: $(wc -l <out) bodies, expected 22"
expect_status "replay to its end only" 0 --replay steps.replay --constants
grep -qx '_cnt_pel 1' out || fail "replay --constants: not the file's constants"

# Broken recordings: one message naming the file and the line, nothing on standard output.
printf 'pelvanto-replay 1\nseed 2\nat 3 press 1 10 10\n' >cut.replay
printf 'pelvanto-replay 1\nseed 2\nat 3 press 42 10 10\nend 9\n' >index.replay
printf 'pelvanto-replay 1\nseed 2\nat 3 release\nat 2 release\nend 9\n' >back.replay
# Binary bytes with line ends among them, the same every run (random bytes may hold no line end).
printf '\177ELF\002\001\001\000\377\376\n\000\234\022\n\351\n' >garbage.replay
: >empty.replay
while IFS='|' read -r name file message; do
  expect_status "$name" 2 --replay "$file"
  [ -s out ] && fail "$name: printed on standard output"
  [ "$(wc -l <err)" -eq 1 ] || fail "$name: $(wc -l <err) lines on standard error, expected one"
  grep -qF -- "$message" err || fail "$name: message '$(cat err)' lacks '$message'"
done <<'CASES'
cut short|cut.replay|cut.replay:3: the recording is cut short: there is no 'end' line; the last tick it reached is 3
index out of range|index.replay|index.replay:3: body index 42 is out of range
tick going back|back.replay|back.replay:4: tick 2 is smaller than the tick 3 before it
binary garbage|garbage.replay|garbage.replay:1: not a replay file
empty file|empty.replay|empty.replay:1: the file is empty
missing file|no-such.replay|no-such.replay: cannot open the replay file
CASES

# A recording brings its own run: the options that describe one are usage errors beside it.
while IFS='|' read -r name args; do
  # shellcheck disable=SC2086
  expect_status "$name" 2 $args
  grep -q '^usage:' err || fail "$name: no usage on standard error"
  [ -s out ] && fail "$name: printed on standard output"
done <<'CASES'
replay with seed|--replay drag.replay --seed 3
replay with ticks|--replay drag.replay --ticks 3
replay with drag|--drag 1 2 3 --replay drag.replay
replay with config|--replay drag.replay --config consts.ini
every without frames|--every 2
size without a picture|--size 10x10
size not a size|--png a.png --size 10
size zero|--png a.png --size 0x10
size too large|--png a.png --size 8193x10
every zero|--frames f --every 0
draw without a picture|--draw velocity
draw an unknown word|--png a.png --draw velocity,speed
draw a trailing comma|--png a.png --draw velocity,
CASES

if [ "$pictures" = pictures ]; then
  expect_status "frames" 0 --replay drag.replay --frames 'new dir/frames' --every 3 --size 64x48
  cmp -s replayed out || fail "frames: pictures changed the printed state"
  names=$(cd 'new dir/frames' && ls | tr '\n' ' ')
  want="frame-000003.png frame-000006.png frame-000009.png frame-000012.png frame-000015.png frame-000018.png "
  [ "$names" = "$want" ] || fail "frames: wrote '$names', expected '$want'"
  expect_status "png" 0 --seed 9 --ticks 2 --png shot.png
  file shot.png | grep -q 'PNG image data, 804 x 592' || fail "png: $(file shot.png)"
  # Each drawing over the picture changes it; the state printed stays the same.
  expect_status "png of a drag" 0 --seed 9 --ticks 20 --drag 41 700 500 --png plain.png
  mv out dragged
  for what in velocity forces trails drag velocity,forces,trails,drag; do
    expect_status "png --draw $what" 0 --seed 9 --ticks 20 --drag 41 700 500 --png drawn.png --draw "$what"
    cmp -s dragged out || fail "png --draw $what: the printed state changed"
    cmp -s plain.png drawn.png && fail "png --draw $what: the same picture as without it"
  done
  expect_status "png into a missing folder" 2 --ticks 2 --png no/such/dir/shot.png
  grep -q 'no/such/dir' err || fail "png into a missing folder: message '$(cat err)'"
  [ -s out ] && fail "png into a missing folder: printed on standard output"
  : >plain-file
  expect_status "frames under a file" 2 --ticks 2 --frames plain-file/frames
  grep -q 'plain-file/frames' err || fail "frames under a file: message '$(cat err)'"

  # A --png that cannot take the picture: refused before the first tick, and what was there
  # stays as it was, a device or a FIFO too (the device: /dev/full's numbers, made here).
  printf 'mine\n' >kept.png
  chmod 444 kept.png
  mkfifo unread.png
  ln -s drag.replay replay-link.png
  made=("kept.png|it is write-protected" "unread.png|it is a FIFO that no program opened for reading"
        "drag.replay|is the --replay file; it would be overwritten" "replay-link.png|is the --replay file")
  if [ "$(id -u)" -eq 0 ] && mknod full.png c 1 7; then made+=("full.png|No space left on device"); fi
  for row in "${made[@]}"; do
    IFS='|' read -r target says <<<"$row"
    before=$(stat -c '%F %i %s' "$target")
    if [ "$target" = drag.replay ] || [ "$target" = replay-link.png ]; then set -- --replay drag.replay; else set -- --ticks 2; fi
    timeout 20 env "${preload[@]}" "$sim" "$@" --png "$target" >out 2>err </dev/null
    got=$?
    [ "$got" -eq 2 ] || fail "png onto $target: status $got, expected 2"
    grep -qF -- "$says" err || fail "png onto $target: message '$(cat err)'"
    [ "$(stat -c '%F %i %s' "$target")" = "$before" ] || fail "png onto $target: it was changed or removed"
  done
  [ "$(cat kept.png)" = mine ] || fail "png onto a write-protected file: its text changed"
  ls ./*.tmp-* >/dev/null 2>&1 && fail "png: a temporary file was left: $(ls ./*.tmp-*)"
  # Through a link: the link stays, its target takes the picture.
  mkdir pictures
  ln -s pictures/final.png final-link.png
  expect_status "png through a link" 0 --ticks 2 --png final-link.png
  [ -L final-link.png ] && file pictures/final.png | grep -q 'PNG image data' || fail "png through a link: $(ls -l final-link.png pictures)"
else
  expect_status "png without OpenGL" 2 --ticks 2 --png shot.png
  grep -q 'not available' err || fail "png without OpenGL: message '$(cat err)'"
  [ -e shot.png ] && fail "png without OpenGL: wrote a picture"
fi

# Output that cannot be written: one message and status 1, whatever was being printed.
for args in "--ticks 1" "--constants" "--help" "--version"; do
  # shellcheck disable=SC2086
  "$sim" $args >/dev/full 2>err </dev/null
  got=$?
  [ "$got" -eq 1 ] || fail "$args to a full disk: status $got, expected 1"
  [ "$(wc -l <err)" -eq 1 ] && grep -q 'cannot write the output: No space left on device' err \
    || fail "$args to a full disk: message '$(cat err)'"
done

# Standard descriptors closed at start are held by /dev/null, so a file the run opens (a
# frame being written) never takes number 1 or 2; the state then fails to print as it would
# on the closed descriptor, with status 1.
if [ "$pictures" = pictures ]; then
  env "${preload[@]}" "$sim" --ticks 1000 --frames held --every 1 --size 64x48 >&- 2>&- </dev/null &
  run=$!
  taken=
  while kill -0 "$run" 2>/dev/null; do
    for fd in 1 2; do
      target=$(readlink "/proc/$run/fd/$fd" 2>/dev/null) || true
      [[ "$target" == */held/* ]] && taken="$fd: $target"
    done
  done
  got=0
  wait "$run" || got=$?
  [ -z "$taken" ] || fail "closed descriptors: a frame took descriptor $taken"
  [ "$got" -eq 1 ] || fail "closed descriptors: status $got, expected 1"
fi

# A replay that is no regular file, or has no line ends, is refused at once, never read on.
head -c 3000000 /dev/zero >zeros.replay
mkfifo replay-fifo
while IFS='|' read -r name path says; do
  timeout 10 env "${preload[@]}" "$sim" --replay "$path" >out 2>err </dev/null
  got=$?
  [ "$got" -eq 2 ] || fail "replay $name: status $got, expected 2"
  grep -qF -- "$says" err || fail "replay $name: message '$(cat err)'"
done <<'CASES'
of a device that never ends|/dev/zero|/dev/zero: cannot read the replay file: it is a character device, not a regular file
of a FIFO|replay-fifo|replay-fifo: cannot read the replay file: it is a FIFO, not a regular file
without line ends|zeros.replay|zeros.replay:1: the line is longer than 1000 bytes
CASES

# A coordinate too small to be a normal double is still a number, as the recorder writes it.
printf 'pelvanto-replay 1\nseed 9\nat 0 press 41 700 1e-310\nend 20\n' >tiny.replay
expect_status "replay of a subnormal target" 0 --replay tiny.replay
mv out replayed-tiny
expect_status "drag to a subnormal target" 0 --seed 9 --ticks 20 --drag 41 700 1e-310
cmp -s replayed-tiny out || fail "subnormal target: the replay differs from the --drag run"

# A --config that is no regular file is refused at once, by name and kind, with status 2;
# consts.ini in that state gives a word and the defaults. Never a wait on the file.
mkdir folder
mkfifo fifo
ln -s /dev/zero zero.ini
while IFS='|' read -r name path kind; do
  timeout 10 "$sim" --config "$path" --ticks 0 >out 2>err </dev/null
  got=$?
  [ "$got" -eq 2 ] || fail "$name: status $got, expected 2"
  grep -q -- "--config $path: $kind; stopping" err || fail "$name: message '$(cat err)'"
done <<'CASES'
a directory|folder|is a directory
a FIFO|fifo|is a FIFO, not a regular file
a device that never ends|/dev/zero|is a character device, not a regular file
a link to it|zero.ini|is a character device, not a regular file
CASES
ln -s fifo consts.ini
timeout 10 "$sim" --ticks 0 >out 2>err </dev/null
got=$?
[ "$got" -eq 0 ] && [ "$(wc -l <out)" -eq 42 ] || fail "consts.ini a FIFO: status $got, $(wc -l <out) bodies"
grep -q 'consts.ini: is a FIFO, not a regular file; using the defaults' err || fail "consts.ini a FIFO: '$(cat err)'"
rm consts.ini

# Notes name the file read, and change nothing that is read.
printf '_cnt_Balls 9 _mB 0\n_W = 800\n' >other.ini
expect_status "notes" 0 --config other.ini --constants
grep -q '^other.ini:1: _cnt_Balls is not a key; did you mean _cnt_balls?$' err || fail "notes: no typo note ($(cat err))"
grep -q '^other.ini:2: reading stopped at "="' err || fail "notes: no stop note ($(cat err))"
grep -q '^other.ini: _mB 0 is not a mass' err || fail "notes: no mass warning ($(cat err))"
grep -q 'consts.ini' err && fail "notes: a message names consts.ini ($(cat err))"
grep -qx '_cnt_balls 2' out && grep -qx '_W 800' out || fail "notes: values changed"

# A world that blows up is told once, with its tick; its numbers are printed as they are.
printf '_cnt_balls 200 _RB 25\n' >burst.ini
expect_status "blow-up" 0 --config burst.ini --ticks 5
[ "$(grep -c 'blew up at tick 1: ' err)" -eq 1 ] || fail "blow-up: notice '$(cat err)'"
expect_status "no blow-up" 0 --ticks 50
[ -s err ] && fail "no blow-up: '$(cat err)'"

# A target far beyond the range of the cubic pull still pulls, with finite numbers.
for far in 1e60 1e110 1e300; do
  expect_status "drag to $far" 0 --ticks 3 --drag 41 "$far" "$far"
  awk '{ for (i = 2; i <= 7; i++) if ($i ~ /nan|inf/) bad = 1 } END { exit bad }' out || fail "drag to $far: not finite"
  awk 'NR == 42 && !($2 > 400 && $3 > 400) { bad = 1 } END { exit bad }' out || fail "drag to $far: no pull"
done

# A signal ends a run in the middle of a long step within a second.
printf '_cnt_pel 0 _cnt_balls 100000\n' >crowd.ini
"$sim" --config crowd.ini --ticks 1 >out 2>err </dev/null &
pid=$!
sleep 1
start=$(date +%s%N)
kill -TERM "$pid"
wait "$pid"
took=$((($(date +%s%N) - start) / 1000000))
[ "$took" -lt 1000 ] || fail "SIGTERM mid-step: took $took ms"

[ "$failures" -eq 0 ] && echo "sim_cli: all cases passed"
exit $((failures > 0))
