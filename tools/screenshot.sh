#!/usr/bin/env bash
# Starts the program on the default world in an empty folder, waits, and saves a picture of
# its window; with --panel, the sandbox panel open (F1); with --physics, docs/physics.replay
# (a ball held and thrown) with the panel's plots (P), velocity arrows, forces and trails
# (V, F, T). Uses the caller's display, or a private Xvfb one when there is none.
# Usage: bash tools/screenshot.sh [--panel | --physics] OUT.png [SECONDS]
set -euo pipefail
. "$(dirname "$0")/lib/build.sh"
keys=
replay=
if [ "${1:-}" = "--panel" ]; then keys=F1; shift; fi
if [ "${1:-}" = "--physics" ]; then keys="p v f t"; replay=$pelvanto_root/docs/physics.replay; shift; fi
out=$(realpath -m "${1:?usage: screenshot.sh [--panel | --physics] OUT.png [SECONDS]}")
seconds=${2:-4}
bin=$pelvanto_program
[ -x "$bin" ] || build_targets pelvanto

# Runs on the display, after tools/lib/window.sh is sourced.
shoot() {
  dir=$(mktemp -d /tmp/pelvanto-shot-XXXXXX)
  cd "$dir"
  if [ -n "$replay" ]; then start_program --replay "$replay"; else start_program; fi
  wait_for_window
  [ -n "$wid" ] || { echo "screenshot: the window did not appear" >&2; cat "$dir/stderr.txt" >&2; kill "$pid"; exit 1; }
  if [ -n "$keys" ]; then
    sleep 0.5
    # shellcheck disable=SC2086  # one key a word
    xdotool windowactivate --sync "$wid" key --delay 100 $keys 2>/dev/null
  fi
  sleep "$seconds"
  # Under Xvfb the GL window may have a DirectColor visual; -depth 8 keeps the PNG 8-bit.
  import -window "$wid" -depth 8 "$out"
  kill -TERM "$pid"
  wait "$pid" || true
  rm -rf "$dir"
  echo "screenshot: $out"
}
export -f shoot
export bin out seconds keys replay
exec bash "$pelvanto_root/tools/with_display.sh" bash -c '. "$0"; shoot' "$pelvanto_root/tools/lib/window.sh"
