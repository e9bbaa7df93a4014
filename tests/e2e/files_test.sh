#!/usr/bin/env bash
# The files of the desktop program's command line: a file the run reads or writes is never
# written over by another of its options, a write-protected file is refused, a second program
# cannot write into a file being written, a replay that is no regular file is refused at once,
# and a quit signal ends the program while it is still reading a long replay.
# Usage: files_test.sh PELVANTO_BINARY PELVANTO_SIM_BINARY   (needs DISPLAY and xdotool)
set -euo pipefail
bin=$(realpath "$1")
sim=$(realpath "$2")
dir=$(mktemp -d /tmp/pelvanto-files-XXXXXX)
. "$(dirname "$0")/../../tools/lib/window.sh"
cleanup_on_exit files_test
cd "$dir"
echo "_cnt_pel 1 _cnt_nodes 6 _cnt_balls 1" >consts.ini
printf 'pelvanto-replay 1\nseed 3\nat 0 press 2 400 300\nend 5\n' >run.replay
cp run.replay run.original
printf 'mine\n' >kept.state
chmod 444 kept.state

# Refused at start: status 2, one line with the reason, and the files as they were.
while IFS='|' read -r name says args; do
  read -ra words <<<"$args"
  status=0
  timeout 20 env "${preload[@]}" "$bin" "${words[@]}" >out.txt 2>err.txt || status=$?
  [ "$status" -eq 2 ] || fail "$name: status $status, expected 2 ($(cat err.txt))"
  [ "$(wc -l <err.txt)" -eq 1 ] && grep -qF -- "$says" err.txt || fail "$name: message '$(cat err.txt)'"
  cmp -s run.replay run.original || fail "$name: the replay file changed"
  [ "$(cat kept.state)" = mine ] && [ "$(cat consts.ini)" = "_cnt_pel 1 _cnt_nodes 6 _cnt_balls 1" ] \
    || fail "$name: a file of the user's changed"
  [ -e new.replay ] && fail "$name: left new.replay behind"
  echo "files_test: $name: ok"
done <<'CASES'
final state onto the recording|--record new.replay is also the --final-state file; one would overwrite the other|--record new.replay --final-state new.replay
final state onto the replay|--final-state run.replay is the --replay file; it would be overwritten|--replay run.replay --final-state run.replay
final state onto the replay by another name|--final-state ./run.replay is the --replay file|--replay run.replay --final-state ./run.replay
recording onto the constants|--record consts.ini is the constants file; it would be overwritten|--record consts.ini
final state onto a write-protected file|cannot write --final-state kept.state: it is write-protected; exiting|--final-state kept.state
replay of a device|/dev/zero: cannot read the replay file: it is a character device, not a regular file|--replay /dev/zero
CASES

# ends_by_term: SIGTERM to the running program, which must end with status 0 within 10 s.
ends_by_term() {
  kill -TERM "$pid"
  local status=0
  timeout 10 tail --pid="$pid" -s 0.05 -f /dev/null || fail "SIGTERM did not end the program"
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "SIGTERM: status $status ($(cat "$dir/stderr.txt"))"
}

# A second program cannot record, or write a final state, into a file the first is writing.
start_program --seed 4 --record shared.replay --final-state shared.state
for _ in $(seq 200); do grep -q '^_dt ' shared.replay 2>/dev/null && break; sleep 0.1; done
grep -q '^_dt ' shared.replay || fail "the first program wrote no header into shared.replay"
# Its window up, so that the signal at the end meets the running program, not its start-up.
for _ in $(seq 100); do xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && break; sleep 0.2; done
sleep 0.5
for args in "--seed 5 --record shared.replay" "--seed 5 --final-state shared.state"; do
  read -ra words <<<"$args"
  status=0
  timeout 20 env "${preload[@]}" "$bin" "${words[@]}" >out.txt 2>err.txt || status=$?
  [ "$status" -eq 2 ] || fail "second writer ($args): status $status, expected 2 ($(cat err.txt))"
  grep -qF 'another program is writing it; exiting' err.txt || fail "second writer ($args): '$(cat err.txt)'"
done
ends_by_term
"$sim" --replay shared.replay >replayed.txt 2>sim-err.txt || fail "the shared recording is broken: $(cat sim-err.txt)"
cmp -s replayed.txt shared.state || fail "the shared recording replays to another state than the first program's"
echo "files_test: second writers refused: ok"

# A quit signal while a long replay is read: the program ends within about a second, not
# once the whole file is read (several seconds).
{ printf 'pelvanto-replay 1\nseed 1\n'; yes '_kV 0.5' | head -n 15000000 || true; echo 'end 1'; } >long.replay
start_program --replay long.replay
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the program ended before the signal ($(cat stderr.txt))"
sent=$(date +%s%N)
kill -TERM "$pid"
timeout 10 tail --pid="$pid" -s 0.05 -f /dev/null || true
took=$((($(date +%s%N) - sent) / 1000000))
wait "$pid" || true
pid=
[ "$took" -lt 1500 ] || fail "SIGTERM while the replay was read: the program took $took ms to end"
echo "files_test: SIGTERM while a long replay is read: ended in $took ms"
