#!/usr/bin/env bash
# Runs a command with an X display: the caller's own when it has one, otherwise a private
# Xvfb server with the openbox window manager (minimising needs a window manager).
set -euo pipefail

if [ -n "${DISPLAY:-}" ] && [ -z "${PELVANTO_PRIVATE_DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi

for n in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
: "${display:?with_display: no free X display number}"

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/tmp/pelvanto-xvfb-$$.log 2>&1 &
xvfb=$!
cleanup() { kill "${wm:-}" "$xvfb" 2>/dev/null || true; wait 2>/dev/null || true; }
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
xdpyinfo >/dev/null 2>&1 || { echo "with_display: Xvfb did not start on $display" >&2; exit 1; }
openbox >/dev/null 2>&1 &
wm=$!
"$@"
