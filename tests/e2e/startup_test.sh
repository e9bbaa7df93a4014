#!/usr/bin/env bash
# How the program starts where it cannot show a picture: each case prints one clear line on
# standard error and ends with the status it names.
# Usage: startup_test.sh PELVANTO_BINARY RUN_SCRIPT
set -uo pipefail
bin=$(realpath "$1")
run=$(realpath "$2")
dir=$(mktemp -d /tmp/pelvanto-start-XXXXXX)
. "$(dirname "$0")/../../tools/lib/window.sh"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
failed=0
check() {  # check NAME WANT_STATUS GOT_STATUS STDERR_FILE WANT_TEXT
  local lines
  lines=$(wc -l < "$4")
  if [ "$3" -ne "$2" ] || ! grep -q -- "$5" "$4" || [ "$lines" -ne 1 ]; then
    echo "startup_test: $1: status $3 (want $2), stderr ($lines lines, want 1 with \"$5\"):" >&2
    cat "$4" >&2
    failed=1
  else
    echo "startup_test: $1: ok: $(cat "$4")"
  fi
}

# No display at all: the window cannot be made.
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "${preload[@]}" "$bin" 2>err1.txt
check "no display" 1 $? err1.txt "cannot open the main window"

# A display that does not answer, though DISPLAY names it: one line that says so.
for n in $(seq 150 199); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { silent=":$n"; break; }; done
env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY="$silent" "${preload[@]}" "$bin" 2>err5.txt
check "a display that does not answer" 1 $? err5.txt "the X display $silent named by DISPLAY cannot be opened"

# A window system without OpenGL: the program runs without a picture and ends cleanly on
# the session's request to quit.
SDL_VIDEODRIVER=dummy env "${preload[@]}" "$bin" 2>err2.txt &
pid=$!
sleep 1.5
kill -TERM "$pid"
wait "$pid"
check "no OpenGL" 0 $? err2.txt "OpenGL set-up failed"

# Constants that cannot be read: one line naming the file actually given, then the defaults;
# a FIFO in place of consts.ini never holds up the start. Runs without a picture, as above.
# Usage: without_a_picture NAME WANT_TEXT ARGS...
without_a_picture() {
  local name=$1 want=$2
  shift 2
  SDL_VIDEODRIVER=dummy env "${preload[@]}" "$bin" "$@" 2>err6.txt &
  pid=$!
  sleep 1.5
  kill -TERM "$pid"
  wait "$pid"
  local status=$?
  grep -v "OpenGL set-up failed" err6.txt > err7.txt
  check "$name" 0 "$status" err7.txt "$want"
}
mkdir folder
without_a_picture "--config a directory" "cannot read --config folder: is a directory; using the defaults" --config folder
mkfifo consts.ini
without_a_picture "consts.ini a FIFO" "cannot read consts.ini: is a FIFO, not a regular file; using the defaults"
rm consts.ini
printf '_cnt_Balls 9\n' > other.ini
without_a_picture "notes name the file read" "^other.ini:1: _cnt_Balls is not a key; did you mean _cnt_balls?$" --config other.ini

# A world too large to build: refused before it is built.
echo "_cnt_pel 2000000 _cnt_nodes 1000" > consts.ini
SDL_VIDEODRIVER=dummy timeout 20 env "${preload[@]}" "$bin" 2>err3.txt
check "world too large" 1 $? err3.txt "."
rm consts.ini

# The run script on a machine without a display says so before doing anything else.
env -u DISPLAY -u WAYLAND_DISPLAY bash "$run" >/dev/null 2>err4.txt
status=$?
[ "$status" -ne 0 ] && status=2
check "run script without a display" 2 "$status" err4.txt "no display"

exit "$failed"
