#!/usr/bin/env bash
# Drags the one ball of a quiet world with the real mouse: press on it, move it inside the
# window and beyond its right edge, release out there; the ball must follow and then fall.
# Usage: drag_test.sh PELVANTO_BINARY   (needs DISPLAY, xdotool and ImageMagick)
set -euo pipefail
bin=$(realpath "$1")
dir=$(mktemp -d /tmp/pelvanto-e2e-XXXXXX)
. "$(dirname "$0")/../../tools/lib/window.sh"
. "$(dirname "$0")/ball_shots.sh"
cleanup_on_exit drag_test

cd "$dir"
# One ball, no chains, damped so that it comes to rest on the floor.
echo "_cnt_pel 0 _cnt_balls 1 _kV 5" > consts.ini
start_program
wait_for_window
[ -n "$wid" ] || fail "no window titled $window_title appeared"

read -r x y < <(on_floor) || fail "the ball does not come to rest on the floor: at $x,$y"

xdotool mousemove --window "$wid" "$x" "$y" mousedown 1
for step in 1 2 3 4 5 6 7 8; do
  xdotool mousemove --window "$wid" $((x + (400 - x) * step / 8)) $((y + (200 - y) * step / 8))
  sleep 0.05
done
sleep 1
read -r x1 y1 < <(ball)
near "$x1" "$y1" 400 200 12 || fail "the dragged ball is at $x1,$y1 (pressed where it rested, $x,$y), not near the mouse at 400,200"

# Beyond the right edge the mouse stays captured: the ball goes as far as the wall lets it.
xdotool mousemove --window "$wid" 900 150
sleep 0.1
xdotool mousemove --window "$wid" 950 150
sleep 1
read -r x2 y2 < <(ball)
[ "$x2" -ge 760 ] && near "$x2" "$y2" "$x2" 150 15 ||
  fail "with the mouse outside at 950,150 the ball is at $x2,$y2, not against the right wall"

xdotool mouseup 1
read -r x3 y3 < <(on_floor) || fail "released outside the window, the ball did not fall: at $x3,$y3"

xdotool windowactivate --sync "$wid" key Escape
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Esc did not end the program"
status=0; wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "drag_test: rest $x,$y; dragged to $x1,$y1; outside $x2,$y2; fell to $x3,$y3"
