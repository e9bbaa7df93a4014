#!/usr/bin/env bash
# Starts the program on the default world in an empty folder, waits, and saves a picture of
# its window; with --panel, the sandbox panel open (F1). Uses the caller's display, or a
# private Xvfb one when there is none.
# Usage: bash tools/screenshot.sh [--panel] OUT.png [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
keys=
if [ "${1:-}" = "--panel" ]; then keys=F1; shift; fi
out=$(realpath -m "${1:?usage: screenshot.sh [--panel] OUT.png [SECONDS]}")
seconds=${2:-4}
bin="$root/build/app/pelvanto"
if [ ! -x "$bin" ]; then
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release --log-level=WARNING
  cmake --build "$root/build" -j"$(nproc)" --target pelvanto
fi

shoot() {
  local dir pid wid=
  dir=$(mktemp -d /tmp/pelvanto-shot-XXXXXX)
  cd "$dir"
  "$bin" &
  pid=$!
  for _ in $(seq 100); do
    wid=$(xdotool search --onlyvisible --name '"Pelvanto THE GAME"' 2>/dev/null | head -1) || true
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || { echo "screenshot: the window did not appear" >&2; kill "$pid"; exit 1; }
  if [ -n "$keys" ]; then
    sleep 0.5
    xdotool windowactivate --sync "$wid" key $keys 2>/dev/null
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
export bin out seconds keys
exec bash "$root/tools/with_display.sh" bash -c shoot
