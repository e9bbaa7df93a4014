#!/usr/bin/env bash
# The desktop program's command line, as a table: each row's exit status, the stream that
# speaks and its first line; --help also lists the window's keys. Run without a display, so a row that made a window would end
# with status 1 and "cannot open the main window" instead.
# Usage: command_line_test.sh PELVANTO_BINARY
set -uo pipefail
bin=$(realpath "$1")
preload=(${PELVANTO_PRELOAD:+"LD_PRELOAD=$PELVANTO_PRELOAD"})
dir=$(mktemp -d /tmp/pelvanto-cli-XXXXXX)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
help=$("$bin" --help)
# A refused command line is followed by the usage alone, without the keys --help adds.
usage=$(sed '/^keys in the window:$/,$d' <<<"$help")
failed=0
grep -q '^  F1  ' <<<"$help" || { echo "command_line_test: --help lists no keys" >&2; failed=1; }

# status | stream | first line | arguments
rows=(
  "0|out|usage: pelvanto [--config FILE] [--seed N]|--help"
  "0|out|usage: pelvanto [--config FILE] [--seed N]|-h"
  "0|out|pelvanto 0.3.0|--version"
  "0|out|usage: pelvanto|--seed 5 --help"
  "2|err|pelvanto: unknown option --bogus|--bogus"
  "2|err|pelvanto: unknown option seed|seed 5"
  "2|err|pelvanto: --seed needs an argument|--seed"
  "2|err|pelvanto: --config needs an argument|--config"
  "2|err|pelvanto: --seed -1 is not a number from 0 to 4294967295|--seed -1"
  "2|err|pelvanto: --seed 4294967296 is not a number from 0 to 4294967295|--seed 4294967296"
  "2|err|pelvanto: --seed 12x is not a number from 0 to 4294967295|--seed 12x"
  "2|err|pelvanto: --seed  is not a number from 0 to 4294967295|--seed="
  "2|err|pelvanto: unknown option --bogus|--help --bogus"
  "0|out|example worlds in |--world list"
  "2|err|pelvanto: --world nowhere is no example world; there are ball-pit|--world nowhere"
  "2|err|pelvanto: --world names the constants; --config cannot go with it|--world rings --config c.ini"
  "2|err|pelvanto: --state takes the seed, the constants and the tick from its file; --seed cannot go with it|--state a.state --seed 3"
  "2|err|pelvanto: --state takes the seed, the constants and the tick from its file; --record cannot go with it|--record r.replay --state a.state"
  "2|err|pelvanto: --state needs an argument|--state"
  "1|err|pelvanto: cannot open the main window|--seed 4294967295 --config none.ini"
)
for row in "${rows[@]}"; do
  IFS='|' read -r want stream line args <<<"$row"
  # "--seed=" stands for --seed with an empty value.
  if [ "$args" = "--seed=" ]; then set -- --seed ""; else read -ra words <<<"$args"; set -- "${words[@]}"; fi
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "${preload[@]}" "$bin" "$@" >out.txt 2>err.txt
  got=$?
  speaks=$([ "$stream" = out ] && echo out.txt || echo err.txt)
  quiet=$([ "$stream" = out ] && echo err.txt || echo out.txt)
  problem=
  [ "$got" -eq "$want" ] || problem="status $got, want $want"
  [[ "$(head -1 "$speaks")" == "$line"* ]] || problem="$problem; first line \"$(head -1 "$speaks")\""
  [ -s "$quiet" ] && problem="$problem; the other stream says \"$(head -1 "$quiet")\""
  # A refused command line says one line, then the usage.
  if [ "$want" -eq 2 ] && [ "$(tail -n +2 err.txt)" != "$usage" ]; then problem="$problem; no usage after the line"; fi
  if [ -n "$problem" ]; then
    echo "command_line_test: pelvanto $args: $problem" >&2; failed=1
  else
    echo "command_line_test: pelvanto $args: ok"
  fi
done

# Output that cannot be written: one line on standard error and status 1.
for args in --help --version; do
  env -u DISPLAY "${preload[@]}" "$bin" "$args" >/dev/full 2>err.txt
  got=$?
  if [ "$got" -ne 1 ] || [ "$(cat err.txt)" != "pelvanto: cannot write the output: No space left on device" ]; then
    echo "command_line_test: pelvanto $args >/dev/full: status $got, standard error \"$(cat err.txt)\"" >&2; failed=1
  else
    echo "command_line_test: pelvanto $args >/dev/full: ok"
  fi
done
exit "$failed"
