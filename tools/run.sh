#!/usr/bin/env bash
# Installs what is missing, builds Pelvanto and starts it in the caller's working directory,
# where it reads consts.ini. Needs a desktop session (or tools/with_display.sh) to show it.
# Usage: bash tools/run.sh [OPTIONS]   (OPTIONS go to the program, for example --seed 7)
set -euo pipefail
here=$(pwd)
. "$(dirname "$0")/lib/build.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display to open the window on (DISPLAY is not set); start it from a desktop session, or headless with: bash tools/with_display.sh bash tools/run.sh" >&2
  exit 2
fi

bash "$pelvanto_root/tools/setup.sh"
build_targets pelvanto

if [ -n "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && ! xdpyinfo >/dev/null 2>&1; then
  echo "run: the X display $DISPLAY does not answer; start it from a desktop session, or headless with: bash tools/with_display.sh bash tools/run.sh" >&2
  exit 2
fi
cd "$here"
exec "$pelvanto_program" "$@"
