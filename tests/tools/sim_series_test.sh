#!/usr/bin/env bash
# The runner's --series table: its header, its rows, its values against the state the runner
# prints, and what a bad file or option gets.
set -uo pipefail
source "$(dirname "$0")/sim_test_lib.sh"

header=tick,time,kinetic,gravity,links,contacts,dissipated,mouse_work,bending_work,balance,momentum_x,momentum_y,centre_x,centre_y,largest_speed,non_finite

# A run with a series steps to the very same state as one without.
expect_status "plain run" 0 --seed 9 --ticks 20 --drag 41 700 500
mv out plain
expect_status "series to a file" 0 --seed 9 --ticks 20 --drag 41 700 500 --series run.csv
cmp -s plain out || fail "series to a file: the state differs from the run without a series"
[ "$(head -n 1 run.csv)" = "$header" ] || fail "series header: '$(head -n 1 run.csv)'"
[ "$(wc -l <run.csv)" -eq 22 ] || fail "series rows: $(wc -l <run.csv) lines, expected a header and ticks 0 to 20"
awk -F, 'NR > 1 && ($1 != NR - 2 || NF != 16) { bad = 1 } END { exit bad }' run.csv || fail "series rows: ticks not 0, 1, ... or not 16 fields"
awk -F, 'NR == 2 && ($2 != 0 || $3 != 0 || $7 != 0 || $8 != 0) { bad = 1 } NR == 22 && ($2 != 6 || $8 == 0 || $7 <= 0) { bad = 1 } END { exit bad }' run.csv \
  || fail "series values: tick 0 not at rest with no work, or tick 20 not at time 6 with the mouse's work ($(sed -n '2p;22p' run.csv))"

# "-" puts the table on standard output in place of the state; --every keeps every N-th row.
expect_status "series to standard output" 0 --seed 9 --ticks 20 --drag 41 700 500 --series - --every 7
[ "$(cut -d, -f1 out | tr '\n' ' ')" = "tick 0 7 14 " ] || fail "--every 7: ticks $(cut -d, -f1 out | tr '\n' ' ')"
grep -Fx -f <(sed -n '9p' run.csv) out >/dev/null || fail "--every 7: tick 7 differs from the full table's"

# The last row against sums over the state the runner prints (nodes of mass 4, balls of 50,
# _g 10), for a replay with three events; reals read back to 1e-12 of their scale.
printf 'pelvanto-replay 1\nseed 2\n_kV 0.5\nat 0 press 3 300 400\nat 10 move 600 100\nat 15 release\nend 40\n' >steps.replay
expect_status "replay state" 0 --replay steps.replay
mv out state
expect_status "replay series" 0 --replay steps.replay --series - --every 40
[ "$(wc -l <out)" -eq 3 ] || fail "replay series: $(wc -l <out) lines, expected header, tick 0 and tick 40"
tail -n 1 out | tr , ' ' >last
awk 'NR == FNR { for (i = 1; i <= NF; i++) row[i] = $i; next }
     { m = $1 < 40 ? 4 : 50; k += m * ($4 * $4 + $5 * $5) / 2; g += m * 10 * $3; px += m * $4; py += m * $5
       cx += m * $2; cy += m * $3; mass += m; s = sqrt($4 * $4 + $5 * $5); if (s > top) top = s }
     function near(got, want, scale) { return (got - want) ^ 2 <= (1e-12 * (scale + 1)) ^ 2 }
     END { scale = k + g
           exit !(row[1] == 40 && near(row[2], 40 * 30 * 0.01, 1) && near(row[3], k, scale) && near(row[4], g, scale) &&
                  near(row[11], px, scale) && near(row[12], py, scale) && near(row[13], cx / mass, 1000) &&
                  near(row[14], cy / mass, 1000) && near(row[15], top, top) && row[16] == 0) }' last state \
  || fail "replay series: the last row $(cat last) does not match the sums over the printed state"

# Run on from a saved state: rows go on from its tick, the same as the whole run's but for the
# works, which count from the state on.
expect_status "state saved" 0 --seed 9 --ticks 12 --drag 41 700 500 --save-state at12.state
expect_status "series from a state" 0 --state at12.state --ticks 8 --series - --every 4
[ "$(cut -d, -f1 out | tr '\n' ' ')" = "tick 12 16 20 " ] || fail "series from a state: ticks $(cut -d, -f1 out | tr '\n' ' ')"
[ "$(tail -n 1 out | cut -d, -f1-6,11-16)" = "$(tail -n 1 run.csv | cut -d, -f1-6,11-16)" ] \
  || fail "series from a state: tick 20 differs from the whole run's ($(tail -n 1 out))"
awk -F, 'NR == 2 && ($7 != 0 || $8 != 0 || $9 != 0) { bad = 1 } END { exit bad }' out || fail "series from a state: works do not start at 0"

# A file that cannot be made stops the run before its first tick, with one line.
for bad in no-such-folder/run.csv .; do
  expect_status "series into $bad" 2 --ticks 1000000000 --series "$bad"
  [ "$(wc -l <err)" -eq 1 ] && grep -q -- "--series $bad" err || fail "series into $bad: message '$(cat err)'"
  [ -s out ] && fail "series into $bad: printed a state"
done
expect_status "series without a name" 2 --series ''
expect_status "every without frames or series" 2 --every 2
grep -q -- '--every needs --frames or --series' err || fail "every alone: message '$(cat err)'"

[ "$failures" -eq 0 ] && echo "sim_series: all cases passed"
exit $((failures > 0))
