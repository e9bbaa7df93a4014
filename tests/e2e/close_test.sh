#!/usr/bin/env bash
# Ends the real program on the default world by each of the keys that end it, through the
# window manager (Alt+F4) or the window itself (Esc, Enter); each must exit with status 0.
# Usage: close_test.sh PELVANTO_BINARY   (needs DISPLAY with a window manager, and xdotool)
set -uo pipefail
bin=$(realpath "$1")
dir=$(mktemp -d /tmp/pelvanto-close-XXXXXX)
. "$(dirname "$0")/../../tools/lib/window.sh"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
failed=0
for key in Escape Return alt+F4; do
  start_program
  wait_for_window
  if [ -z "$wid" ]; then
    echo "close_test: $key: no window appeared" >&2
    kill "$pid"; wait "$pid"; failed=1; continue
  fi
  sleep 0.5
  xdotool windowactivate --sync "$wid" key "$key" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "close_test: $key did not end the program" >&2
    kill "$pid"; wait "$pid"; failed=1; continue
  fi
  wait "$pid"
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "close_test: $key: exit status $status" >&2; cat "$dir/stderr.txt" >&2; failed=1
  else
    echo "close_test: $key: ended with status 0"
  fi
done
exit "$failed"
