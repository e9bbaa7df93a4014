#!/usr/bin/env bash
# The runner prints the same bytes whatever the CPU offers: with glibc told to use none of its
# FMA and AVX2 code (what an older CPU or many virtual machines get), the golden run and a world
# of chains on 1 and 4 threads match the normal run byte for byte. The step's one function
# that glibc chooses by CPU was its arc cosine, now the program's own.
set -uo pipefail
source "$(dirname "$0")/sim_test_lib.sh"

plain_cpu="glibc.cpu.hwcaps=-AVX2_Usable,-FMA_Usable,-AVX2,-FMA"
printf '_W 2000\n_H 1500\n_cnt_pel 50\n_cnt_nodes 20\n' >chains.ini
while IFS='|' read -r name args; do
  read -ra argv <<<"$args"
  expect_status "$name" 0 "${argv[@]}"
  mv out normal
  env GLIBC_TUNABLES="$plain_cpu" "${preload[@]}" "$sim" "${argv[@]}" >out 2>err </dev/null \
    || fail "$name without FMA: exit status $? ($(head -c 300 err))"
  cmp -s normal out || fail "$name: the bytes without FMA and AVX2 differ from the normal run ($(cmp normal out | head -n 1))"
done <<'CASES'
golden run|--ticks 200 --drag 5 600 450
chains on one thread|--config chains.ini --seed 3 --ticks 60 --drag 30 900 700 --threads 1
chains on four threads|--config chains.ini --seed 3 --ticks 60 --drag 30 900 700 --threads 4
CASES

[ "$failures" -eq 0 ] && echo "cpu features: all cases passed"
exit $((failures > 0))
